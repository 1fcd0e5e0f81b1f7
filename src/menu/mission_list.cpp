/*
 * Reads a list text into records, turns them into the pictures and entries of a selection screen,
 * and answers the palette's hover and press calls. The constructor does the whole build: texts are
 * painted on the normal and lit pictures, then each entry's area of the normal one is copied to
 * the background and its button is disabled if the entry is locked. Hovering later copies the same
 * area from the lit or normal picture, so all three share one coordinate system. The course screen
 * reuses this build but replaces the press handling with a choice of aircraft.
 */
#include "menu/mission_list.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "kernel/uplink.h"
#include "menu/game_settings.h"
#include "menu/menu_utils.h"
#include "menu/menu_wnd.h"
#include "menu/pilot_records.h"
#include "platform/file_io.h"
#include "platform/gdi.h"

namespace pf = kov::platform;

namespace {

// The reader keeps only a view, so the text must outlive it. A failed number or word has already
// consumed its token, so a caller has to give up and cannot try another type.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : _text(text) {}
  std::optional<std::string_view> next() {
    while (_at < _text.size() && std::isspace(static_cast<unsigned char>(_text[_at]))) ++_at;
    if (_at >= _text.size()) return std::nullopt;
    const std::size_t start = _at;
    while (_at < _text.size() && !std::isspace(static_cast<unsigned char>(_text[_at]))) ++_at;
    return _text.substr(start, _at - start);
  }
  bool number(int* out, int low, int high) {
    const auto t = next();
    if (!t) return false;
    long long v = 0;
    // from_chars accepts no leading blank or plus sign, and the end test refuses leftovers such as
    // "12x". Reading into a long long lets the range be tested before the value is narrowed to
    // int.
    const auto [end, ec] = std::from_chars(t->data(), t->data() + t->size(), v);
    if (ec != std::errc{} || end != t->data() + t->size() || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
  }
  bool word(std::string* out, std::size_t maxLength) {
    const auto t = next();
    if (!t || t->size() > maxLength) return false;
    *out = std::string(*t);
    return true;
  }
  bool rect(pf::Rect* r) {
    constexpr int m = MissionListLimits::kMaxCoordinate;
    return number(&r->left, -m, m) && number(&r->top, -m, m) && number(&r->right, -m, m) &&
           number(&r->bottom, -m, m);
  }

 private:
  std::string_view _text;
  std::size_t _at = 0;
};

// Text names become file names under Txt\Mis: nothing that leaves the folder.
bool plainName(const std::string& name) {
  return name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

bool sameName(const std::string& a, const std::string& b) {
  // The sizes must be compared first, because std::equal reads as many characters of b as a has.
  // The unsigned char casts are needed since tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::vector<MissionListRecord>> parseMissionList(std::string_view text) {
  using L = MissionListLimits;
  constexpr int m = L::kMaxCoordinate;
  Tokens in(text);
  int count = 0;
  if (!in.number(&count, INT32_MIN, INT32_MAX)) return std::nullopt;
  std::vector<MissionListRecord> out;
  if (count <= 0) return out;
  if (count > L::kMaxEntries) return std::nullopt;
  for (int i = 0; i < count; ++i) {
    MissionListRecord r;
    // The order of these reads is the file format: five numbers, the button, its area, then a
    // rectangle and a name for the title and again for the description, 20 tokens in all.
    // Positions may be negative, width and height may not.
    const bool ok = in.number(&r.missionId, INT32_MIN, INT32_MAX) && in.number(&r.prerequisite, INT32_MIN, INT32_MAX) &&
                    in.number(&r.launch, INT32_MIN, INT32_MAX) && in.number(&r.maxPlayers, INT32_MIN, INT32_MAX) &&
                    in.number(&r.clientLock, INT32_MIN, INT32_MAX) && in.word(&r.button, L::kMaxButtonName) &&
                    in.number(&r.left, -m, m) && in.number(&r.top, -m, m) && in.number(&r.width, 0, m) &&
                    in.number(&r.height, 0, m) && in.rect(&r.titleRect) && in.word(&r.titleName, L::kMaxTextName) &&
                    in.rect(&r.descriptionRect) && in.word(&r.descriptionName, L::kMaxTextName);
    if (!ok || !plainName(r.titleName) || !plainName(r.descriptionName)) return std::nullopt;
    out.push_back(std::move(r));
  }
  return out;
}

std::string missionText(const std::string& name) {
  if (!plainName(name)) return {};
  const auto text = pf::readFileText(menuPath("Txt\\Mis\\" + name + ".trx"));
  if (!text) return {};
  std::string line = text->substr(0, text->find_first_of("\r\n"));
  if (line.size() > MissionListLimits::kMaxTextLine) line.resize(MissionListLimits::kMaxTextLine);
  return line;
}

CMissionListScreen::CMissionListScreen(CMenuWnd* menu, int left, int top, int right, int bottom,
                                       const std::string& screenName)
    : CMenuScreen(menu, left, top, right, bottom, screenName) {
  build(screenName);
}

CMissionListScreen::~CMissionListScreen() = default;

void CMissionListScreen::build(const std::string& screenName) {
  _descriptionFont = createFittedFont(10, 400);
  _titleFont = createFittedFont(11, 500);
  _highlight = true;
  const bool multiplayer = _menu && _menu->getState() == 27;
  const std::string stem = multiplayer ? "Bmp\\Mis\\MisMp_" : "Bmp\\Mis\\Mis_";
  _base = loadMenuPicture(stem + "0.bmp");
  _normal = loadMenuPicture(stem + "1.bmp");
  _lit = loadMenuPicture(stem + "2.bmp");
  // The background is drawn on, so it must not be a picture another screen holds.
  if (_background) _background = copyPicture(_background);
  if (_base && _background) copyPicture(*_background, 0, 0, *_base);

  // A missing or malformed list leaves the screen without entries, and hover and press then match
  // nothing.
  const auto text = pf::readFileText(menuPath("Dat\\" + screenName + ".trx"));
  if (!text) return;
  const auto records = parseMissionList(*text);
  if (!records) return;
  int previousId = -1;
  for (const MissionListRecord& r : *records) {
    // The texts have to be on _normal before its area is copied to the background below.
    drawEntryTexts(r);
    Entry e{r.missionId, r.launch, r.button, r.left, r.top, r.width, r.height};
    if (_normal && _background) {
      const pf::Rect area{e.left, e.top, e.left + e.width, e.top + e.height};
      copyPicture(*_background, e.left, e.top, *_normal, &area);
    }
    // The lock looks at the entry just before this one in the file, so previousId may be updated
    // only afterwards. The first entry is checked against -1.
    lockEntry(r, previousId);
    previousId = r.missionId;
    _entries.push_back(std::move(e));
  }
}

void CMissionListScreen::drawEntryTexts(const MissionListRecord& r) {
  const std::string title = missionText(r.titleName);
  const std::string description = missionText(r.descriptionName);
  const auto paint = [&](const Picture& picture, pf::Rgb descriptionColour) {
    if (!picture) return;
    pf::DeviceContext dc(*picture);
    dc.setBkMode(pf::BackgroundMode::Transparent);
    if (_titleFont && !title.empty()) {
      dc.selectFont(_titleFont);
      dc.setTextColor({0, 255, 0});
      pf::Rect rect = r.titleRect;
      dc.drawText(title, &rect, pf::DT_SINGLELINE | pf::DT_BOTTOM);
    }
    if (_descriptionFont && !description.empty()) {
      dc.selectFont(_descriptionFont);
      dc.setTextColor(descriptionColour);
      pf::Rect rect = r.descriptionRect;
      dc.drawText(description, &rect, pf::DT_WORDBREAK);
    }
  };
  paint(_normal, {0, 128, 0});
  paint(_lit, {0, 255, 0});
}

void CMissionListScreen::lockEntry(const MissionListRecord& r, int previousId) {
  if (!_menu) return;
  // The prerequisite value serves only as a flag; what counts is a pass of the preceding entry. If
  // the list holds 301 then 302, and 302 has prerequisite 1, it stays locked until 301 is passed,
  // unless isUnlockPilot holds.
  if (r.prerequisite && !gameSettings().isUnlockPilot() && pilotRecords().passedCount(previousId) == 0)
    _menu->setButtonDisabled(r.button, 1);
  const MenuShell* shell = UpLink<MenuShell>::get();
  if (shell && shell->networked()) {
    // With maxPlayers 4, a session of 4 keeps the button and one of 5 loses it, for host and
    // clients alike; clientLock concerns clients only.
    if ((!shell->hosting() && r.clientLock) || shell->sessionPlayers() > r.maxPlayers)
      _menu->setButtonDisabled(r.button, 1);
  }
}

void CMissionListScreen::disableEntry(std::size_t position) {
  if (_menu && position < _entries.size()) _menu->setButtonDisabled(_entries[position].button, 1);
}

void CMissionListScreen::setBackground(const std::string& path) {
  CMenuScreen::setBackground(path);
  // Copying entry areas on hover would draw over the new background. Only build sets the flag to
  // true, so it stays off from here on.
  _highlight = false;
}

void CMissionListScreen::showArea(const Entry& e, const Picture& from) {
  if (!from || !_background) return;
  const pf::Rect area{e.left, e.top, e.left + e.width, e.top + e.height};
  copyPicture(*_background, e.left, e.top, *from, &area);
  redraw();
}

int CMissionListScreen::onPaletteHover(int palette, int index, int entered) {
  if (!_highlight || _entries.empty() || !_menu) return 1;
  for (const Entry& e : _entries)
    if (_menu->isButton(palette, index, e.button)) {
      showArea(e, entered ? _lit : _normal);
      break;
    }
  return 1;
}

int CMissionListScreen::onPaletteButton(int palette, int index) {
  if (!_menu) return 1;
  CMenuWnd* menu = _menu;
  // A launch may replace what this screen holds; work on a copy of the list.
  const std::vector<Entry> entries = _entries;
  for (const Entry& e : entries) {
    // There is no break after a match: entries sharing a button are all handled, and the id is
    // stored before the launch. After launchMission the loop uses only the local copies of the
    // menu pointer and the list.
    if (!menu->isButton(palette, index, e.button)) continue;
    if (e.missionId != -1) gameSettings().missionId = e.missionId;
    if (e.launch) {
      for (const Entry& other : entries) menu->setButtonDisabled(other.button, 1);
      menu->launchMission();
    }
  }
  return 1;
}

kov::platform::LRESULT CMissionListScreen::windowProc(unsigned message, kov::platform::WPARAM wParam,
                                                      kov::platform::LPARAM lParam) {
  if (message == pf::WM_LBUTTONDOWN) return 0;
  return CMenuScreen::windowProc(message, wParam, lParam);
}

CJetCourseScreen::CJetCourseScreen(CMenuWnd* menu, int left, int top, int right, int bottom,
                                   const std::string& screenName)
    : CMissionListScreen(menu, left, top, right, bottom, screenName) {
  for (int position : disabledPositions(gameSettings().missionId)) disableEntry(static_cast<std::size_t>(position));
}

// Positions count from 0 in file order, as build stores one entry per record; 322, for example,
// disables the first, second and fifth. disableEntry ignores a position past the end of a short
// list.
std::vector<int> CJetCourseScreen::disabledPositions(int missionId) {
  switch (missionId) {
    case 314: return {0, 1};
    case 322: return {0, 1, 4};
    case 323: return {0, 1, 2, 4};
    case 325: return {0, 1, 2, 5, 6};
    default: return {};
  }
}

int CJetCourseScreen::aircraftOfButton(const std::string& name) {
  static const std::array<const char*, 7> kJets = {"F15", "F16", "F4", "F4X", "Lynx", "Kestrel", "Mirage"};
  // The table index is itself the aircraft type, so "f16" gives 1, and reordering the names would
  // change the stored types.
  for (std::size_t k = 0; k < kJets.size(); ++k)
    if (sameName(name, kJets[k])) return static_cast<int>(k);
  return 16;
}

int CJetCourseScreen::onPaletteButton(int palette, int index) {
  if (!_menu) return 1;
  const CMenuPalette* p = palette >= 0 && palette < 3 ? _menu->palette(palette) : nullptr;
  if (!p || index < 0 || static_cast<std::size_t>(index) >= p->buttons.size()) return 1;
  const int type = aircraftOfButton(p->buttons[static_cast<std::size_t>(index)].name);
  // Unlike the base class, this stores no mission id and disables no buttons. A name outside the
  // jet table stores 16 and launches nothing.
  gameSettings().aircraftType = static_cast<std::uint32_t>(type);
  if (type != 16) _menu->launchMission();
  return 1;
}
