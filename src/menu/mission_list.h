// The mission lists of the selection screens: the list file "Dat\<screen>.trx" (an entry
// count, then twenty blank-separated tokens per entry) read into records, and the screens
// that show them. CMissionListScreen draws each entry's title and description into its
// area, lights it while its palette button is hovered, locks it until its predecessor has
// been passed (or when it does not suit the session) and sets or launches its mission when
// picked; CJetCourseScreen chooses the jet a training course is flown in.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_screen.h"
#include "menu/mission_list_format.h"
#include "platform/font.h"

// The first line of a mission text "Txt\Mis\<name>.trx" (empty when it is missing).
std::string missionText(const std::string& name);

class CMissionListScreen : public CMenuScreen {
 public:
  CMissionListScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName);
  ~CMissionListScreen() override;

  void setBackground(const std::string& path) override;
  int onPaletteButton(int palette, int index) override;
  int onPaletteHover(int palette, int index, int entered) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

  struct Entry {
    int missionId = -1;
    int launch = 0;
    std::string button;
    int left = 0, top = 0, width = 0, height = 0;
  };
  const std::vector<Entry>& entries() const { return _entries; }
  bool highlighting() const { return _highlight; }

 protected:
  void disableEntry(std::size_t position);

 private:
  void build(const std::string& screenName);
  void drawEntryTexts(const MissionListRecord& record);
  void lockEntry(const MissionListRecord& record, int previousId);
  void showArea(const Entry& entry, const Picture& from);

  std::shared_ptr<kov::platform::Font> _descriptionFont, _titleFont;
  bool _highlight = true;
  Picture _base, _normal, _lit;
  std::vector<Entry> _entries;
};

class CJetCourseScreen : public CMissionListScreen {
 public:
  CJetCourseScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName);
  int onPaletteButton(int palette, int index) override;
  // The aircraft type of a jet button's name (case ignored), 16 for another name.
  static int aircraftOfButton(const std::string& name);
  // The list positions a course mission cannot be flown with.
  static std::vector<int> disabledPositions(int missionId);
};
