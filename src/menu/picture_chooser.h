// A small skinned file chooser: a frame window listing the pictures (.bmp) of one folder,
// with Open and Cancel. Open hands the chosen file's path to the caller; the frame then
// hides and is deleted when the next chooser opens or the owner closes it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menu/skin_button.h"
#include "menu/skin_frame_wnd.h"
#include "menu/skin_list_box.h"

class CPictureChooser : public SkinWnd {
 public:
  using Chosen = std::function<void(const std::string& path)>;

  // Which files it lists: the pictures (.bmp) or every file.
  enum class Files { kPictures, kAny };
  // The .bmp files of a folder, by name (case ignored for the extension).
  static std::vector<std::string> picturesOf(const std::filesystem::path& folder, Files files = Files::kPictures);
  // Opens the chooser over parent; false when it cannot be shown.
  static bool open(kov::platform::Window* parent, const std::filesystem::path& folder, Chosen chosen,
                   Files files = Files::kPictures);
  // The chooser that is open, if any; close() deletes it.
  static CPictureChooser* current();
  static void close();

  // Chooses row index (Open on a selected row).
  void choose(int index);
  void cancel();
  CSkinListBox& list() { return _list; }
  CSkinButton& openButton() { return _open; }
  CSkinButton& cancelButton() { return _cancel; }

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  void finish();
  std::filesystem::path _folder;
  std::vector<std::string> _names;
  Chosen _chosen;
  CSkinListBox _list;
  CSkinButton _open, _cancel;
  Picture _background;
};
