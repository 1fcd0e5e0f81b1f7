// The reference screen (menu state 5): the database refers.ref of the game's aircraft,
// vehicles and weapons, filtered by side ("Allies", "Enemy") and by the category chosen in
// a list, walked with "Next" and "Prev", the current entry shown in one of four views: its
// description, its picture, its video or its 3D model.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "menu/menu_screen.h"
#include "menu/reference_file.h"
#include "platform/font.h"

class CRichTextView;
class CPictureView;
class CVideoView;
class CModelView;
class CSkinTextList;

class CReferenceScreen : public CMenuScreen {
 public:
  enum View { kNoView = -1, kDescription = 0, kPictures = 1, kVideo = 2, k3DView = 3 };
  static constexpr int kTitleHeight = 34;

  CReferenceScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName);
  ~CReferenceScreen() override;

  int onPaletteButton(int palette, int index) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

  // The category of a list row's text (case ignored); -1 for another text.
  static int categoryOfRow(const std::string& text);
  bool matches(int index) const;
  // Fills the existing view with entry index; false outside the entries or when it does
  // not match.
  bool showEntry(int index);

  const std::vector<ReferenceEntry>& entries() const { return _entries; }
  int currentIndex() const { return _current; }
  int category() const { return _category; }
  int sideFilter() const { return _side; }
  View view() const;
  CRichTextView* descriptionView() const { return _description.get(); }
  CPictureView* pictureView() const { return _picture.get(); }
  CVideoView* videoView() const { return _video.get(); }
  CModelView* modelView() const { return _model.get(); }
  CSkinTextList* categoryList() const { return _list.get(); }
  // The entry whose title the strip shows, -1 before the first.
  int titleShown() const { return _titleShown; }
  // The entry files found missing, in order (each shown in a "Not exists" box).
  const std::vector<std::string>& missingFiles() const { return _missing; }

 private:
  void loadDatabase();
  void onShown();
  void fillList(const std::vector<const char*>& rows);
  void onListSelection(int row);
  void showNextFrom();
  void showPrevFrom();
  void updateNextPrev();
  void drawTitle(const ReferenceEntry& entry);
  void chooseView(View view);
  void createView(View view);
  void deleteViews();
  kov::platform::Rect viewRect() const;
  bool checkFile(const std::string& path);
  std::string entryFile(const ReferenceEntry& entry, const char* suffix) const;

  std::string _root;
  std::string _objectsFolder;
  std::vector<ReferenceEntry> _entries;
  int _current = 0;
  std::unique_ptr<CSkinTextList> _list;
  Picture _rowPicture, _listPicture;
  Picture _titleStrip;
  std::shared_ptr<kov::platform::Font> _listFont, _titleFont;
  std::unique_ptr<CPictureView> _picture;
  std::unique_ptr<CRichTextView> _description;
  std::unique_ptr<CVideoView> _video;
  std::unique_ptr<CModelView> _model;
  int _category = ReferenceEntry::kFighters;
  int _side = 1;
  int _titleShown = -1;
  std::vector<std::string> _missing;
};
