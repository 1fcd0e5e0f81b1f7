/*
 * Shows the result of a flight on up to three pages (summary, kills, losses) and leads on to the
 * next, a new or the same mission. debriefPageContent works out texts and positions, CDebriefPage
 * draws them, and CDebriefScreen keeps one page open at a time. A button press settles the mission
 * in onPaletteButton; offline, proceed follows at once, while in a network session the press is
 * reported and proceed waits for message 1226. In the modes named after a button no pages are
 * built and a timer presses that button.
 */
#include "menu/debriefing_screen.h"

#include <cstring>

#include "kernel/uplink.h"
#include "menu/game_settings.h"
#include "menu/menu_utils.h"
#include "menu/menu_wnd.h"
#include "menu/pilot_records.h"
#include "mission/debriefing_unit.h"
#include "net/multiplayer_session.h"
#include "net/net_game.h"
#include "platform/gdi.h"

namespace pf = kov::platform;

namespace {

constexpr pf::Rgb kGreen{0, 255, 0};
constexpr pf::Rgb kRed{255, 0, 0};

bool isTeamOrFreeForAll(int id) { return id == 531 || id == 541; }

// Missions whose points are not the pilot's to keep: every count shows "N/A".
bool withoutCounts(int id) { return id == 531 || id == 541 || id == 666 || CGameSettings::isNetMission(id); }

MenuShell* shell() { return UpLink<MenuShell>::get(); }
bool networked() {
  const MenuShell* s = shell();
  return s && s->networked();
}
// Also false offline, so code looking for a guest has to test networked() as well.
bool hosting() {
  const MenuShell* s = shell();
  return s && s->networked() && s->hosting();
}

std::string resultText(const std::array<char, DebriefResults::kTextSize>& text) {
  // The length is bounded by the array, so a text that fills it without a closing zero is read no
  // further.
  return std::string(text.data(), strnlen(text.data(), text.size()));
}

// The icon of a ground or naval target type in the icon strip.
int groundIcon(int type) {
  // Columns 1 to 4 of the six-column strip; the caller uses 0 for aircraft and 5 for structures.
  if (type >= 20 && type <= 25) return 3;
  if (type >= 26 && type <= 28) return 4;
  if (type >= 29 && type <= 30) return 2;
  return 1;
}

// The lines of a text word-wrapped to a width in a key font ('\n' breaks a line).
std::vector<std::string> wrapText(const KeyFont& font, const std::string& text, int width) {
  // Words join a line until the next one would pass the width; a word wider than that stays whole
  // on a line of its own. A space at the start of a paragraph disappears, since an empty line
  // takes the next word without a separator.
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= gives an empty text one empty line, and a closing '\n' one more line.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string paragraph = text.substr(start, end - start);
    std::string line;
    std::size_t at = 0;
    while (at < paragraph.size()) {
      const std::size_t space = paragraph.find(' ', at);
      const std::string word = paragraph.substr(at, space == std::string::npos ? std::string::npos : space - at);
      const std::string longer = line.empty() ? word : line + " " + word;
      if (!line.empty() && font.textWidth(longer) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = longer;
      }
      if (space == std::string::npos) break;
      at = space + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

DebriefPageContent debriefPageContent(int kind, int missionId, const DebriefResults& results) {
  DebriefPageContent out;
  const CPilotRecords& records = pilotRecords();
  if (kind == CDebriefPage::kKills || kind == CDebriefPage::kLosses) {
    static constexpr std::pair<int, int> kAir[] = {{75, 7},  {165, 7},  {255, 7},  {75, 37}, {165, 37},
                                                   {255, 37}, {75, 67}, {165, 67}, {255, 67}};
    static constexpr std::pair<int, int> kGround[] = {{75, 105}, {165, 105}, {255, 105},
                                                      {75, 135}, {165, 135}, {255, 135}};
    static constexpr std::pair<int, int> kStructure[] = {{75, 190}, {165, 190}, {75, 220}, {165, 220}};
    const auto& table = kind == CDebriefPage::kKills ? records.lastKills : records.lastLosses;
    // Slots taken per group. Types are placed in table order, and those beyond 9 air, 6 ground or
    // 4 structure slots get no icon; the sums further down come from the summary and do not depend
    // on the icons.
    std::array<std::size_t, 3> used{};
    for (int t = 0; t < kTargetTypes; ++t) {
      const TallyEntry& e = table[static_cast<std::size_t>(t)];
      if (e.count == 0 || e.group < 0 || e.group > 2) continue;
      const std::size_t g = static_cast<std::size_t>(e.group);
      const std::pair<int, int>* slots = g == 0 ? kAir : g == 1 ? kGround : kStructure;
      const std::size_t slotCount = g == 0 ? std::size(kAir) : g == 1 ? std::size(kGround) : std::size(kStructure);
      if (used[g] >= slotCount) continue;
      const auto [x, y] = slots[used[g]++];
      std::string label = targetTypeName(t);
      // A count of 3 puts "X3" behind the type's name; a single one stands without a number.
      if (e.count > 1) label.append("X").append(std::to_string(e.count));
      out.icons.push_back({x, y, g == 0 ? 0 : g == 1 ? groundIcon(t) : 5, std::move(label)});
    }
  } else {
    out.summary = resultText(results.resultText) + "\n " + resultText(results.reportText);
  }

  const bool na = withoutCounts(missionId);
  const auto number = [&](int row, long long value, pf::Rgb colour) {
    out.numbers.push_back({row, na ? std::string("N/A") : std::to_string(value), colour});
  };
  const AttemptSummary& s = records.lastSummary;
  static constexpr int kRows[3] = {58, 128, 184};
  const std::int32_t kills[3] = {s.airKills, s.groundKills, s.structureKills};
  const std::int32_t losses[3] = {s.airLosses, s.groundLosses, s.structureLosses};
  for (int g = 0; g < 3; ++g) {
    // The kills and losses pages leave out a group at zero, while the summary shows the difference
    // even then: 2 kills and 5 losses give a red -3. The values are widened before the negation
    // and the subtraction, so neither can overflow 32 bits.
    if (kind == CDebriefPage::kKills) {
      if (kills[g] != 0) number(kRows[g], kills[g], kGreen);
    } else if (kind == CDebriefPage::kLosses) {
      if (losses[g] != 0) number(kRows[g], -static_cast<long long>(losses[g]), kRed);
    } else {
      const long long net = static_cast<long long>(kills[g]) - losses[g];
      number(kRows[g], net, net < 0 && !na ? kRed : kGreen);
    }
  }
  // Missions without counts leave these four rows out instead of filling them with "N/A".
  if (!na) {
    number(204, results.bonus, results.bonus < 0 ? kRed : kGreen);
    number(219, s.totalKills, kGreen);
    number(234, -static_cast<long long>(s.totalLosses), kRed);
    number(250, s.net, kGreen);
  }
  // Bypasses number(), so the pilot's points appear as a figure even where the counts read "N/A".
  out.numbers.push_back({269, std::to_string(records.totals.points), kGreen});
  return out;
}

// ---- the page --------------------------------------------------------------------------

CDebriefPage::CDebriefPage(int kind, const std::string& picturePath)
    : CBitmapPanel(picturePath), _kind(kind), _keyFontPath(menuPath("Fnt\\key.fnt")) {
  _keyFont = installFont(_keyFontPath);
  _numberFont = createFittedFont(11, 500);
  // The summary page loads no strip; render copes with an empty _icons.
  if (kind == kKills) _icons = loadMenuPicture("Bmp\\Deb\\EnemyIc.bmp");
  if (kind == kLosses) _icons = loadMenuPicture("Bmp\\Deb\\KovIc.bmp");
}

CDebriefPage::~CDebriefPage() {
  destroy();
  removeFont(_keyFontPath);
}

int CDebriefPage::create(pf::Window* parent, int x, int y) {
  // Taken afresh at each create, so reopening a page through its tab picks up the records as they
  // are then. render reads _content, so this has to come first.
  _content = debriefPageContent(_kind, gameSettings().missionId, DebriefingUnit::instance().getResults());
  if (!CBitmapPanel::create(parent, x, y)) return 0;
  render();
  return 1;
}

void CDebriefPage::render() {
  if (!_surface) return;
  pf::DeviceContext dc(*_surface);
  dc.setBkMode(pf::BackgroundMode::Transparent);
  // Without the key font the labels are drawn in a plain one.
  std::shared_ptr<pf::Font> plain = _keyFont ? nullptr : createFittedFont(11, 400);
  const auto label = [&](int cx, int top, const std::string& text) {
    if (_keyFont) {
      _keyFont->drawText(*_surface, cx - _keyFont->textWidth(text) / 2, top, text, kGreen);
    } else if (plain) {
      dc.selectFont(plain);
      dc.setTextColor(kGreen);
      dc.setTextAlign(pf::TA_CENTER | pf::TA_TOP);
      dc.textOut(cx, top, text);
    }
  };
  // Six equal columns: a strip 180 wide gives 30 each, and icon 3 is cut from x 90 to 120. Without
  // the strip both sizes are 0 and the labels are still drawn, centred on the slot's x.
  const int iconWidth = _icons ? _icons->width() / 6 : 0;
  const int iconHeight = _icons ? _icons->height() : 0;
  for (const DebriefPageContent::Icon& icon : _content.icons) {
    if (_icons) {
      const pf::Rect area{icon.icon * iconWidth, 0, (icon.icon + 1) * iconWidth, iconHeight};
      copyPicture(*_surface, icon.x, icon.y, *_icons, &area);
    }
    label(icon.x + iconWidth / 2, icon.y + iconHeight, icon.label);
  }
  if (_kind == kSummary) {
    const pf::Rect box{10, 10, 310, 175};
    if (_keyFont) {
      int y = box.top;
      for (const std::string& line : wrapText(*_keyFont, _content.summary, box.width())) {
        _keyFont->drawText(*_surface, box.left, y, line, kGreen);
        y += _keyFont->cellHeight();
      }
    } else if (plain) {
      dc.selectFont(plain);
      dc.setTextColor(kGreen);
      pf::Rect r = box;
      dc.drawText(_content.summary, &r, pf::DT_LEFT | pf::DT_WORDBREAK);
    }
  }
  if (!_numberFont) return;
  dc.selectFont(_numberFont);
  dc.setTextAlign(pf::TA_RIGHT | pf::TA_TOP);
  for (const DebriefPageContent::Number& n : _content.numbers) {
    dc.setTextColor(n.colour);
    // row is the middle of the line: with a line height of 12, row 58 is drawn from y 52. The
    // numbers end at x 378.
    dc.textOut(378, n.row - _numberFont->lineHeight() / 2, n.text);
  }
}

// ---- the screen ------------------------------------------------------------------------

std::string CDebriefScreen::modeOfState(int state) {
  // The first three results are also button names, which onTimer matches against the left palette.
  // Any other state gives an empty mode, which shows the pages.
  switch (state) {
    case 35: return "Replay_Mission";
    case 36: return "Next_Mission";
    case 37: return "New_Mission";
    case 38: return "From_Multiplayer";
    default: return {};
  }
}

CDebriefScreen::CDebriefScreen(CMenuWnd* menu, int left, int top, int right, int bottom,
                               const std::string& screenName, const std::string& mode)
    : CMenuScreen(menu, left, top, right, bottom, screenName), _mode(mode) {
  // The menu window entered the flight into the pilot's history as it opened the state.
  if (networked() && multiplayerSessionPtr) multiplayerSessionPtr->clearMissionState();
  // Worked out before the early return below, since the button the timer presses may be
  // Next_Mission.
  _next = nextMissionId();
  if (actionMode()) {
    if (_menu)
      for (const char* name : {"Next_Mission", "New_Mission", "Replay_Mission"}) _menu->setButtonDisabled(name, 1);
    return;
  }
  const int id = gameSettings().missionId;
  const bool net = CGameSettings::isNetMission(id);
  const bool teamGame = isTeamOrFreeForAll(id);
  const std::string pages[3] = {net || teamGame ? "MPDebrief" : "Debrief", net ? "MPKills" : "Kills",
                                net ? "MPLosses" : "Losses"};
  const std::string tabs[3] = {teamGame ? "MPaowB" : net ? "MPDebriefB" : "DebriefB", net ? "MPKillsB" : "KillsB",
                               net ? "MPLossesB" : "LossesB"};
  for (int k = 0; k < 3; ++k) {
    // Team and free-for-all missions get the summary alone, so hasPage is false for the other two.
    if (k > 0 && teamGame) break;
    const auto i = static_cast<std::size_t>(k);
    _pages[i] = std::make_unique<CDebriefPage>(k, menuPath("Bmp\\Deb\\" + pages[i] + ".bmp"));
    _tabs[i] = loadMenuPicture("Bmp\\Deb\\" + tabs[i] + ".bmp");
  }
  if (!_menu) return;
  // Later rules override earlier ones: a guest gets Next_Mission back even when _next is 0, as a
  // guest's press is just reported, and From_Multiplayer leaves New_Mission as the one enabled
  // button of the three.
  if (_next == 0) _menu->setButtonDisabled("Next_Mission", 1);
  if (networked() && !hosting()) {
    _menu->setButtonDisabled("Next_Mission", 0);
    _menu->setButtonDisabled("New_Mission", 1);
    _menu->setButtonDisabled("Replay_Mission", 1);
  }
  if (_mode == "From_Multiplayer") {
    _menu->setButtonDisabled("Next_Mission", 1);
    _menu->setButtonDisabled("Replay_Mission", 1);
    _menu->setButtonDisabled("New_Mission", 0);
  }
}

CDebriefScreen::~CDebriefScreen() {
  if (exists()) pf::windowSystem().killTimer(handle(), kAutoPressTimer);
  for (auto& p : _pages)
    if (p) p->destroy();
}

bool CDebriefScreen::actionMode() const {
  return _mode == "Replay_Mission" || _mode == "Next_Mission" || _mode == "New_Mission";
}

bool CDebriefScreen::teamOrFreeForAll() const { return isTeamOrFreeForAll(gameSettings().missionId); }

bool CDebriefScreen::hasPage(int page) const { return this->page(page) != nullptr; }

const CDebriefPage* CDebriefScreen::page(int page) const {
  return page >= 0 && page < 3 ? _pages[static_cast<std::size_t>(page)].get() : nullptr;
}

int CDebriefScreen::nextMissionId() {
  const int id = gameSettings().missionId;
  const bool net = networked();
  // A result of 0 means there is no next mission. Three series jump from their end to the start of
  // another; 217, 227, 237 and 326 match no line and so give 0.
  if (id == 117) return 121;
  if (id == 127) return 131;
  if (id == 137) return 211;
  if ((id >= 111 && id <= 116) || (id >= 121 && id <= 126) || (id >= 131 && id <= 136)) return id + 1;
  // These go on if the pilot is an unlock pilot or has a passed count other than 0 for this
  // mission.
  if ((id >= 211 && id <= 216) || (id >= 221 && id <= 226) || (id >= 231 && id <= 236))
    return gameSettings().isUnlockPilot() || pilotRecords().passedCount(id) != 0 ? id + 1 : 0;
  if (id == 315) return 321;
  if ((id >= 311 && id <= 314) || (id >= 321 && id <= 325)) return id + 1;
  if (id >= 401 && id <= 407) return gameSettings().pickScrambleMission(pilotRecords());
  // Offline, 511 to 516 lead to 1, which is not 0 and so keeps Next_Mission enabled.
  if (id >= 511 && id <= 515) return net ? id + 1 : 1;
  if (id == 516) return net ? 0 : 1;
  return 0;
}

int CDebriefScreen::newMissionState(const std::string& mode) {
  // The session outranks both the mode and the mission number.
  if (networked()) return 24;
  if (mode == "From_Multiplayer") {
    // The connection screen again, with the transport the game was played over.
    if (netGameManagerPtr && netGameManagerPtr->transport()) {
      if (MenuShell* s = shell()) s->startCommThread();
      return 22;
    }
    return 1;
  }
  // Still the mission just flown, because onPaletteButton leaves missionId alone for New_Mission.
  // 224 lies in 221..227 and gives state 18; an id outside the ranges gives state 1.
  const int id = gameSettings().missionId;
  const auto in = [&](int low, int high) { return id >= low && id <= high; };
  if (in(111, 117)) return 14;
  if (in(121, 127)) return 15;
  if (in(131, 137)) return 16;
  if (in(211, 217)) return 17;
  if (in(221, 227)) return 18;
  if (in(231, 237)) return 19;
  if (in(311, 315)) return 7;
  if (in(321, 326)) return 8;
  if (id == 531 || id == 666) return 20;
  return 1;
}

void CDebriefScreen::draw(pf::Surface& target, int x, int y) {
  CMenuScreen::draw(target, x, y);
  // kNone stands for no open page and is no valid index, so it is ruled out before _shown is used
  // on the array.
  if (_tabsShown && _shown < kNone && _tabs[static_cast<std::size_t>(_shown)])
    copyPicture(target, x + kTabX, y + kTabY, *_tabs[static_cast<std::size_t>(_shown)]);
}

void CDebriefScreen::setBackground(const std::string& path) {
  CMenuScreen::setBackground(path);
  // The tab pictures belong to the debriefing's own background; another picture hides them for
  // good, as no method here turns them on again.
  _tabsShown = false;
}

void CDebriefScreen::showPage(int page) {
  // page must be 0 to 2, which is not checked. The old page goes first, so one page window exists
  // at a time, and _shown moves on even when the new page was not built.
  if (_shown < kNone && _pages[static_cast<std::size_t>(_shown)]) _pages[static_cast<std::size_t>(_shown)]->destroy();
  _shown = page;
  if (CDebriefPage* p = _pages[static_cast<std::size_t>(page)].get()) p->create(this, kPageX, kPageY);
  redraw();
}

void CDebriefScreen::onShown() {
  if (actionMode()) {
    pf::windowSystem().setTimer(handle(), kAutoPressTimer, kAutoPressMs);
  } else {
    showPage(kSummary);
  }
  // The rest is for network sessions: the chat frame is opened unless it is there already, and a
  // guest also gets box 39.
  if (!networked() || !_menu) return;
  if (!_menu->chatFrame()) _menu->openChatFrame();
  if (!hosting())
    if (MenuShell* s = shell()) s->showBox(39, 5, 0, 0, 0);
}

void CDebriefScreen::onTimer(unsigned id) {
  if (id != kAutoPressTimer) return;
  // Makes the press happen once: a tick already in the queue would otherwise still arrive after
  // the timer has stopped.
  pf::windowSystem().killTimer(handle(), kAutoPressTimer);
  pf::windowSystem().removeMessages(handle(), pf::WM_TIMER, pf::WM_TIMER);
  const CMenuPalette* left = _menu ? _menu->palette(CMenuWnd::kLeft) : nullptr;
  if (!left) return;
  for (std::size_t k = 0; k < left->buttons.size(); ++k)
    if (_menu->isButton(CMenuWnd::kLeft, static_cast<int>(k), _mode)) {
      // The same handler as for a player's press, called directly, so it works although the
      // constructor disabled these buttons.
      onPaletteButton(CMenuWnd::kLeft, static_cast<int>(k));
      return;
    }
}

void CDebriefScreen::onLButtonDown(int x, int y) {
  if (actionMode()) return;
  static constexpr int kTabs[3][4] = {{45, 38, 121, 63}, {121, 38, 192, 63}, {193, 38, 269, 63}};
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && teamOrFreeForAll()) return;
    const int* r = kTabs[k];
    // A click on the open page's tab does nothing, not even a sound.
    if (k == _shown || !pointInRect(x, y, r[0], r[1], r[2], r[3])) continue;
    if (SkinClickSounds* sounds = UpLink<SkinClickSounds>::get()) sounds->playClick(true);
    showPage(k);
    return;
  }
}

int CDebriefScreen::onPaletteButton(int palette, int index) {
  if (!_menu) return 0;
  setFocus();
  _newMission = false;
  const bool net = networked();
  if (_menu->isButton(palette, index, "New_Mission")) {
    _newMission = true;
  } else if (_menu->isButton(palette, index, "Next_Mission")) {
    // A guest's press leaves missionId as it is. So does Replay_Mission, which is why proceed then
    // starts the same mission again.
    if (!net || hosting()) {
      // A mission without a next one goes back to its list rather than to mission 0.
      if (_next == 0) _newMission = true;
      else gameSettings().missionId = _next;
    }
  } else if (!_menu->isButton(palette, index, "Replay_Mission")) {
    return 0;
  }
  // Disabled before going on, so that a second press cannot change the choice while the menu or
  // the session acts on it.
  for (const char* name : {"Next_Mission", "New_Mission", "Replay_Mission"}) _menu->setButtonDisabled(name, 1);
  if (net) {
    if (multiplayerSessionPtr) multiplayerSessionPtr->reportNextMission();
  } else {
    proceed();
  }
  return 0;
}

// The states are entered at the menu's next idle pass: this screen is the one they replace.
void CDebriefScreen::proceed() {
  CMenuWnd* menu = _menu;
  if (!menu) return;
  if (_newMission) {
    if (multiplayerSessionPtr) multiplayerSessionPtr->resetSides();
    menu->pendingState = newMissionState(_mode);
    return;
  }
  const int id = gameSettings().missionId;
  // Missions in the 300s open a state instead of launching. missionId already holds the next
  // mission here, so going on from 315 to 321 gives state 10.
  if (id >= 300 && id <= 399) {
    if (id >= 311 && id <= 319) menu->pendingState = 9;
    else if (id >= 321 && id <= 329) menu->pendingState = 10;
    return;
  }
  if (!networked()) {
    menu->launchMission();
    // Offline missions in the 400s also close the menu with exit code 1; the others go on to state
    // 30.
    if (id >= 400 && id <= 499) {
      menu->exitCode = 1;
      menu->close();
    } else {
      menu->pendingState = 30;
    }
    return;
  }
  if (id == 541) menu->pendingState = 27;
  else menu->launchMission();
}

pf::LRESULT CDebriefScreen::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case CMenuWnd::kStateEnteredMessage: onShown(); return 0;
    case pf::WM_TIMER: onTimer(static_cast<unsigned>(wParam)); return 0;
    case pf::WM_LBUTTONDOWN: onLButtonDown(mouseX(lParam), mouseY(lParam)); return 0;
    case 1226:
      // The network session's way into proceed, after the press was reported; other values of
      // wParam are swallowed without effect.
      if (wParam == 3) proceed();
      return 0;
    default: return CMenuScreen::windowProc(message, wParam, lParam);
  }
}
