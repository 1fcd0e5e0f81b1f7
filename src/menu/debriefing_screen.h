// The debriefing after a flight (menu states 34 to 38): CDebriefScreen shows the summary,
// kills and losses pages of the flight the menu has just entered into the pilot's history,
// and its three buttons replay the mission, go on to the next one of its series or return
// to the list it came from. In the action modes (the flight's end menu chose already) the
// screen presses the chosen button itself 50 ms after it is shown.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "menu/key_font.h"
#include "menu/menu_screen.h"
#include "menu/skin_button.h"
#include "platform/font.h"

struct DebriefResults;
class CDebriefScreen;

// What one debriefing page shows, worked out apart from the drawing.
struct DebriefPageContent {
  struct Icon {
    int x = 0, y = 0, icon = 0;
    std::string label;  // centred under the icon
  };
  struct Number {
    int row = 0;
    std::string text;
    kov::platform::Rgb colour{};
  };
  std::vector<Icon> icons;
  std::vector<Number> numbers;
  std::string summary;  // the summary page's two result texts
};

// The page of a kind (0 summary, 1 kills, 2 losses) for a mission, from the pilot's newest
// flight, the mission's results and the pilot's total points.
DebriefPageContent debriefPageContent(int kind, int missionId, const DebriefResults& results);

class CDebriefPage : public CBitmapPanel {
 public:
  enum Kind { kSummary = 0, kKills = 1, kLosses = 2 };
  CDebriefPage(int kind, const std::string& picturePath);
  ~CDebriefPage() override;

  // Shows the page in its parent and draws its contents.
  int create(kov::platform::Window* parent, int x, int y) override;
  int kind() const { return _kind; }
  const DebriefPageContent& content() const { return _content; }

 private:
  void render();
  int _kind;
  std::string _keyFontPath;
  std::shared_ptr<KeyFont> _keyFont;
  std::shared_ptr<kov::platform::Font> _numberFont;
  Picture _icons;
  DebriefPageContent _content;
};

class CDebriefScreen : public CMenuScreen {
 public:
  enum Page { kSummary = 0, kKills = 1, kLosses = 2, kNone = 3 };
  static constexpr int kPageX = 45, kPageY = 63, kTabX = 45, kTabY = 38;
  static constexpr unsigned kAutoPressTimer = 1;
  static constexpr std::uint32_t kAutoPressMs = 50;

  // mode: "Replay_Mission", "Next_Mission", "New_Mission", "From_Multiplayer" or empty.
  CDebriefScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName,
                 const std::string& mode);
  ~CDebriefScreen() override;

  // The mode of a debriefing state (35 to 38); empty for 34 and any other.
  static std::string modeOfState(int state);
  // The mission after this one in its series, 0 when there is none.
  static int nextMissionId();
  // The state "New_Mission" returns to after a flight in a mode (starts the transport again
  // after a network game).
  static int newMissionState(const std::string& mode);

  void draw(kov::platform::Surface& target, int x, int y) override;
  void setBackground(const std::string& path) override;
  int onPaletteButton(int palette, int index) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

  int shownPage() const { return _shown; }
  int nextMission() const { return _next; }
  bool hasPage(int page) const;
  const CDebriefPage* page(int page) const;
  bool actionMode() const;

 private:
  void onShown();
  void onTimer(unsigned id);
  void onLButtonDown(int x, int y);
  void showPage(int page);
  void proceed();
  bool teamOrFreeForAll() const;

  int _next = 0;
  int _shown = kNone;
  std::array<std::unique_ptr<CDebriefPage>, 3> _pages{};
  std::string _mode;
  std::array<Picture, 3> _tabs{};
  bool _tabsShown = true;
  bool _newMission = false;
};
