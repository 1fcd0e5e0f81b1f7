/*
 * Lets the player hang weapons on the stations of a flight's aircraft and holds the result to a
 * weight and balance rule. Entering the state picks a flight, and showFlight loads its layout and
 * picture; mouse events then move entries between the list, the pointer and the working loadout,
 * which draw reads back. Drags and right clicks edit the working copy, and finishLeaving either
 * commits it or restores it from the committed one. leave runs the weight check before
 * finishLeaving. In a network game, going to fly locks the screen instead of closing the menu.
 */
#include "menu/arming_screen.h"

#include <cstdio>
#include <cstring>

#include "kernel/uplink.h"
#include "menu/custom_mission.h"
#include "menu/game_settings.h"
#include "menu/menu_utils.h"
#include "menu/menu_wnd.h"
#include "mission/mission_roster.h"
#include "net/multiplayer_session.h"
#include "platform/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// The whitespace-separated words of the text.
std::vector<std::string_view> wordsOf(std::string_view text) {
  // The words are views into the caller's text and hold no copy, so that text must outlive them;
  // readFile keeps its string alive until parse returns.
  std::vector<std::string_view> words;
  std::size_t i = 0;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (i < text.size()) {
    while (i < text.size() && space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !space(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// False means that no number starts the word. A word such as "12abc" reads as 12, and "-5", "nan"
// or "inf" succeeds with 0.
bool readFloat(std::string_view word, float* out) {
  // strtof needs a terminated string, which a view into the middle of the text is not.
  const std::string s(word);
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (end == s.c_str()) return false;
  *out = std::isfinite(v) && v >= 0.0f ? v : 0.0f;
  return true;
}

// Same contract as readFloat but without its range rule: negative numbers pass through, and one
// too large for a long comes back as the nearest limit.
bool readInt(std::string_view word, long* out) {
  const std::string s(word);
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str()) return false;
  *out = v;
  return true;
}

}  // namespace

// For example "15000 37500 1 5 200 140" gives a base weight of 15000, a limit of 37500 and one
// station, number 5, stored at index 4 with its corner at 200, 140.
HardPointLayout HardPointLayout::parse(std::string_view text) {
  HardPointLayout layout;
  const std::vector<std::string_view> words = wordsOf(text);
  std::size_t at = 0;
  // Takes the next word and moves on even when the reader rejects it; false when the words have
  // run out or the word is no number.
  const auto next = [&](auto* value, auto reader) { return at < words.size() && reader(words[at++], value); };
  long n = 0;
  // Without a station count the weights read so far are kept and no station is placed.
  if (!next(&layout.baseWeight, readFloat) || !next(&layout.weightLimit, readFloat) || !next(&n, readInt)) return layout;
  // The count from the file is not trusted as a size: a negative one skips the loop, and one too
  // large ends at the break when the words run out.
  for (long i = 0; i < n; ++i) {
    long number = 0, x = 0, y = 0;
    if (!next(&number, readInt) || !next(&x, readInt) || !next(&y, readInt)) break;
    // The aircraft has nine stations; any other number names none of them.
    if (number < 1 || number > CMissionWeapons::kStations) continue;
    // Clamping before the cast keeps later sums of a station's place and cell size from
    // overflowing an int.
    constexpr long kSpan = 100000;  // far beyond any picture, well inside an int
    Station& s = layout.stations[static_cast<std::size_t>(number - 1)];
    // A station number that comes twice keeps its last position.
    s = {true, static_cast<int>(std::clamp(x, -kSpan, kSpan)), static_cast<int>(std::clamp(y, -kSpan, kSpan))};
  }
  return layout;
}

HardPointLayout HardPointLayout::readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives the empty layout: no stations, and both weights 0.
  if (!in) return {};
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  return parse(text);
}

// Doubles as the test for an armable model, since flightArmable asks whether the name is empty.
// The name is the stem of both the layout file and the picture, so a new model needs both.
std::string armingFileOfModel(int model) {
  switch (model) {
    case 100: return "F-16";
    case 110: return "F-15";
    case 120: return "F4e";
    case 130: return "Kestrel";
    case 140: return "Lynx2";
    case 160: return "Mig23";
    case 180: return "Mig29";
    case 190: return "Mirage";
    case 200: return "Phantom";
    default: return {};
  }
}

// Adds count times unit weight for each loaded station. Stations 0 to 3 count as left and 5 to 8
// as right; the base weight goes into the total alone.
LoadoutWeights loadoutWeights(const CMissionWeapons& weapons, int flight, float baseWeight) {
  LoadoutWeights w;
  w.total = baseWeight;
  // Index 0 is not a flight on this screen, so it yields the bare base weight like an index past
  // the end.
  if (flight < 1 || flight >= CMissionWeapons::kFlights) return w;
  for (int s = 0; s < CMissionWeapons::kStations; ++s) {
    const LoadoutEntry& e = weapons.workingLoadout[static_cast<std::size_t>(CMissionWeapons::cell(flight, s))];
    const MissionWeaponRecord* r = weapons.findRecord(e.weaponId);
    // An entry whose weapon id has no record weighs nothing, as draw shows nothing for it.
    if (!r || e.count == 0) continue;
    const float weight = static_cast<float>(e.count) * r->unitWeight;
    w.total += weight;
    // Station 4 is the centre line: on neither side.
    if (s < 4) w.left += weight;
    else if (s > 4) w.right += weight;
  }
  return w;
}

// Excess weight is tested first and hides any imbalance; a total equal to the limit passes. The
// sides may differ by 5 percent of the total: at 20000 the tolerance is 1000, so left 3000 against
// right 1500 gives 52, while right 2500 passes.
int weightAndBalanceBox(const LoadoutWeights& w, float weightLimit) {
  if (w.total > weightLimit) return 50;
  const float tolerance = w.total * 0.05f;
  if (w.right + tolerance < w.left) return 52;
  if (w.right > w.left + tolerance) return 51;
  return 0;
}

// ---- the screen ------------------------------------------------------------------------

namespace {

constexpr const char* kFlightButtons[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
constexpr const char* kCategoryButtons[] = {"AA", "AG", "Misc"};
constexpr kov::platform::Rgb kGreenText{0, 255, 0}, kRedText{255, 0, 0};

// May be null, so callers test the result before use.
MenuShell* armShell() { return UpLink<MenuShell>::get(); }

// Both edges count as inside, so cells that touch share a line of pixels and the caller's loop
// order decides which one wins.
bool inCell(int x, int y, const HardPointLayout::Station& s) {
  return s.present && x >= s.x && x <= s.x + CArmingScreen::kCellWidth && y >= s.y && y <= s.y + CArmingScreen::kCellHeight;
}

void centredText(kov::platform::DeviceContext& dc, const std::string& text, kov::platform::Rect r) {
  dc.drawText(text, &r, kov::platform::DT_CENTER | kov::platform::DT_VCENTER | kov::platform::DT_SINGLELINE);
}

// %g drops trailing zeros and keeps six significant digits, so 1500 prints as "1500 Lb".
std::string pounds(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g Lb", static_cast<double>(value));
  return text;
}

}  // namespace

CArmingScreen::CArmingScreen(CMenuWnd* menu, int left, int top, int right, int bottom, const std::string& screenName)
    : CMenuScreen(menu, left, top, right, bottom, screenName) {
  _hiBox = loadMenuPicture("Bmp\\Arm\\hiBox.bmp");
  _item = loadMenuPicture("Bmp\\Arm\\Item.bmp");
  _hiItem = loadMenuPicture("Bmp\\Arm\\hiItem.bmp");
  _font = createFittedFont(8, 400);
  _nameFont = createFittedFont(11, 500);
}

// The window is destroyed here, while this class's members and overrides still exist.
CArmingScreen::~CArmingScreen() { destroy(); }

bool CArmingScreen::networked() const { return armShell() && armShell()->networked(); }

// The roster is indexed by the flight number itself, without subtracting one. The wingman's type
// stands in when the leader's is 0; a result of 0 means no aircraft and therefore a flight that
// cannot be armed.
int CArmingScreen::modelOfFlight(int flight) const {
  if (flight < 1 || flight > 6) return 0;
  const RosterFormation& f = MissionRoster::instance().formations()[static_cast<std::size_t>(flight)];
  if (!f.used) return 0;
  return static_cast<int>(f.leaderType != 0 ? f.leaderType : f.wingmanType);
}

bool CArmingScreen::flightArmable(int flight) const { return !armingFileOfModel(modelOfFlight(flight)).empty(); }

// In a network game the shown flight is the one button left enabled, provided it can be armed; a
// locked screen disables all six.
void CArmingScreen::refreshFlightButtons() {
  if (!_menu) return;
  const bool net = networked();
  for (int f = 1; f <= 6; ++f) {
    const bool enabled = flightArmable(f) && (!net || f == _flight) && !_locked;
    _menu->setButtonDisabled(kFlightButtons[f - 1], enabled ? 0 : 1);
    _menu->setButtonState(kFlightButtons[f - 1], f == _flight ? 1 : 0);
  }
}

// _flight is set first because the button refresh and the drawing read it. The choice is also
// written to the game settings, where the screen looks for it on entry.
void CArmingScreen::showFlight(int flight) {
  _flight = flight;
  gameSettings().selectedFlight = static_cast<std::uint32_t>(flight);
  missionWeapons().reset(flight);
  setCategory(_category);
  const std::string file = armingFileOfModel(modelOfFlight(flight));
  // A flight that cannot be armed gets an empty layout and no picture, so no data of the previous
  // flight stays behind and draw stops after the background.
  _layout = file.empty() ? HardPointLayout{} : HardPointLayout::readFile(menuPath("Bmp\\Arm\\Jets\\" + file + ".trx"));
  _jet = file.empty() ? Picture{} : loadMenuPicture("Bmp\\Arm\\Jets\\" + file + ".bmp");
  refreshFlightButtons();
  redraw();
}

void CArmingScreen::setCategory(int category) {
  _category = category;
  // Cleared before the list is refilled, so that a record of the former category does not keep its
  // stations framed.
  _hover = nullptr;
  _weaponsFrame.fill(missionWeapons().records(), category);
  _weaponsFrame.list().setSelection(0);
  if (_menu)
    for (int c = 0; c < 3; ++c) _menu->setButtonState(kCategoryButtons[c], c == category ? 1 : 0);
  redraw();
}

void CArmingScreen::setHoverRecord(const MissionWeaponRecord* record) {
  _hover = record;
  redraw();
}

bool CArmingScreen::stationFramed(int station) const {
  if (station < 0 || station >= CMissionWeapons::kStations || !_hover) return false;
  const auto s = static_cast<std::size_t>(station);
  return _layout.stations[s].present && _hover->stationLimit[s] > 0;
}

// Returns an index from 0, one less than the station number in the layout file. With loadedOnly an
// empty cell is passed over, so a loaded station overlapping it can still be found.
int CArmingScreen::stationAt(int x, int y, bool loadedOnly) const {
  CMissionWeapons& w = missionWeapons();
  for (int s = 0; s < CMissionWeapons::kStations; ++s) {
    if (!inCell(x, y, _layout.stations[static_cast<std::size_t>(s)])) continue;
    if (loadedOnly && w.working(_flight, s).count == 0) continue;
    return s;
  }
  return -1;
}

// Picks up the weapon of a loaded station. The station is emptied at once, so letting go where no
// station accepts the weapon takes it off the aircraft.
void CArmingScreen::mouseDown(int x, int y) {
  const int s = stationAt(x, y, true);
  if (s < 0 || _locked) return;
  CMissionWeapons& w = missionWeapons();
  // A copy, because the station's entry is cleared below while the id and count are still needed.
  const LoadoutEntry picked = w.working(_flight, s);
  const MissionWeaponRecord* r = w.findRecord(picked.weaponId);
  if (r) {
    // The list shows the weapon picked up.
    if (r->category != _category) setCategory(r->category);
    _weaponsFrame.selectByName(r->name);
  }
  // The station empties; the weapon follows the pointer.
  w.working(_flight, s) = {};
  const HardPointLayout::Station& place = _layout.stations[static_cast<std::size_t>(s)];
  // The grab offset is the pointer's distance from the cell's corner, so the picture does not jump
  // when picked up. Capture keeps the moves and the button release coming here when the pointer
  // leaves the screen.
  if (r && beginDrag(r, picked.count, x - place.x, y - place.y, x, y)) kov::platform::windowSystem().setCapture(handle());
  redraw();
}

void CArmingScreen::mouseMove(int x, int y) {
  if (dragging()) dragTo(x, y);
}

void CArmingScreen::mouseUp(int x, int y) {
  if (!dragging()) return;
  kov::platform::WindowSystem& ws = kov::platform::windowSystem();
  // Capture is given up only if this window holds it, since beginDrag itself takes none.
  if (ws.capture() == handle()) ws.releaseCapture();
  endDrag(x, y);
}

// The count serves the label of the dragged picture; drop ignores it and loads the station's
// limit.
bool CArmingScreen::beginDrag(const MissionWeaponRecord* record, int count, int grabX, int grabY, int x, int y) {
  if (_locked || !record) return false;
  _dragRecord = record;
  _dragCount = count;
  _dragX = grabX;
  _dragY = grabY;
  // The record must be set by now, because dragTo redraws only while a drag is on.
  dragTo(x, y);
  return true;
}

void CArmingScreen::dragTo(int x, int y) {
  _mouseX = x;
  _mouseY = y;
  if (dragging()) redraw();
}

void CArmingScreen::endDrag(int x, int y) {
  // Clearing the record first ends the drag before the drop and the redraw, and makes a second
  // call do nothing.
  const MissionWeaponRecord* record = std::exchange(_dragRecord, nullptr);
  if (!record) return;
  drop(record, x, y);
  redraw();
}

// Takes one unit off each loaded station under the point, so overlapping cells lose one apiece.
// The test against 0 keeps the count from going below empty.
void CArmingScreen::rightClick(int x, int y) {
  if (_locked) return;
  CMissionWeapons& w = missionWeapons();
  for (int s = 0; s < CMissionWeapons::kStations; ++s)
    if (inCell(x, y, _layout.stations[static_cast<std::size_t>(s)]) && w.working(_flight, s).count != 0)
      --w.working(_flight, s).count;
  redraw();
}

void CArmingScreen::drop(const MissionWeaponRecord* r, int x, int y) {
  CMissionWeapons& w = missionWeapons();
  for (int s = 0; s < CMissionWeapons::kStations; ++s) {
    if (!inCell(x, y, _layout.stations[static_cast<std::size_t>(s)])) continue;
    // A station that does not take the weapon is passed over, so one overlapping it may still
    // accept the drop. If none does, the loadout stays as it is.
    if (r && r->stationLimit[static_cast<std::size_t>(s)] <= 0) continue;
    // A dropped weapon fills the station to its limit.
    w.working(_flight, s) = r ? LoadoutEntry{r->weaponId, r->stationLimit[static_cast<std::size_t>(s)]} : LoadoutEntry{};
    return;
  }
}

// Judges the shown flight alone. The box number is returned even when there is no shell to show
// it, so callers still refuse.
int CArmingScreen::checkWeightAndBalance() {
  const int box = weightAndBalanceBox(loadoutWeights(missionWeapons(), _flight, _layout.baseWeight), _layout.weightLimit);
  if (box != 0)
    if (MenuShell* s = armShell()) s->askBox(box, MenuShell::kOkBox);
  return box;
}

// A failed check keeps the player here, and refreshing the flight buttons restores their states.
// Otherwise the question is asked only when something changed.
void CArmingScreen::leave(Destination destination) {
  if (checkWeightAndBalance() != 0) {
    refreshFlightButtons();
    return;
  }
  CMissionWeapons& w = missionWeapons();
  // Both loadouts are equal here, so the restore done for a "no" changes nothing and no box is
  // needed.
  if (w.workingLoadout == w.committedLoadout) return finishLeaving(destination, MenuShell::kNo);
  MenuShell* s = armShell();
  // A network game offers no cancel. With no shell to ask, the answer counts as "no" and the
  // changes are dropped.
  const int answer = s ? s->askBox(35, networked() ? MenuShell::kYesNoBox : MenuShell::kYesNoCancelBox) : MenuShell::kNo;
  finishLeaving(destination, answer);
}

void CArmingScreen::finishLeaving(Destination destination, int answer) {
  CMissionWeapons& w = missionWeapons();
  const bool net = networked();
  // Cancel returns before either loadout is touched, so editing goes on where it was.
  if (answer == MenuShell::kCancel) return;
  if (answer == MenuShell::kYes) {
    w.committedLoadout = w.workingLoadout;
    if (!net) w.update(_flight);
  } else {
    // Any answer other than yes or cancel discards the edits, for all flights and not just the
    // shown one.
    w.workingLoadout = w.committedLoadout;
  }
  if (!_menu) return;
  // The map and Back share this exit: both ask the menu for state 30.
  if (destination != kToFlight) {
    _menu->pendingState = 30;
    return;
  }
  if (net) {
    // Nothing in this class clears the lock again. The drag, right click, button and Back handlers
    // test it, so the loadout stays as it was when readiness is reported.
    _locked = true;
    for (const char* name : kFlightButtons) _menu->setButtonDisabled(name, 1);
    for (const char* name : {"AA", "AG", "Misc", "Fly", "TacticalDisplay"}) _menu->setButtonDisabled(name, 1);
    _defaultButton.enable(false);
    _weaponsFrame.list().enable(false);
    _menu->exitCode = 2;
    if (multiplayerSessionPtr) multiplayerSessionPtr->reportReadyToFly();
    return;
  }
  // Outside a network game the seat is taken first, then the flight starts, and the exit code is
  // set before the menu closes.
  MissionRoster::instance().takeSeatOfEntry(_flight);
  if (MenuShell* s = armShell()) s->startFlight();
  CMenuWnd* menu = _menu;
  menu->exitCode = 2;
  menu->close();
}

void CArmingScreen::defaultLoadout() {
  CMissionWeapons& w = missionWeapons();
  // The working loadout of all flights is replaced, including flights not on display.
  w.workingLoadout = w.defaultLoadout;
  if (!networked())
    for (int f = 0; f < CMissionWeapons::kFlights; ++f) w.applyFlightLoadout(f);
  redraw();
}

// Category buttons act at once, a flight button has to pass the weight check of the flight being
// left, and the two exits go through leave.
int CArmingScreen::onPaletteButton(int palette, int index) {
  if (!_menu || _locked) return 0;
  for (int c = 0; c < 3; ++c)
    if (_menu->isButton(palette, index, kCategoryButtons[c])) {
      setCategory(c);
      return 0;
    }
  for (int f = 1; f <= 6; ++f)
    if (_menu->isButton(palette, index, kFlightButtons[f - 1])) {
      // A refused check, or the shown flight again, only restores the pressed states.
      if (checkWeightAndBalance() == 0 && f != _flight) showFlight(f);
      else refreshFlightButtons();
      return 0;
    }
  if (_menu->isButton(palette, index, "TacticalDisplay")) leave(kToMap);
  else if (_menu->isButton(palette, index, "Fly")) leave(kToFlight);
  return 0;
}

// The answer is 0 in any case: going back happens through leave, which sets the menu's pending
// state when the loadout may go.
int CArmingScreen::canGoBack() {
  if (!_locked) leave(kBack);
  return 0;
}

void CArmingScreen::draw(kov::platform::Surface& target, int x, int y) {
  CMenuScreen::draw(target, x, y);
  // Without an aircraft picture there is nothing to place stations on, so the weights and labels
  // are left out too.
  if (!_jet) return;
  namespace pf = kov::platform;
  copyPicture(target, x, y, *_jet);
  pf::DeviceContext dc(target);
  dc.setBkMode(pf::BackgroundMode::Transparent);
  dc.selectFont(_nameFont);
  dc.setTextColor(kGreenText);
  const RosterFormation& f = MissionRoster::instance().formations()[static_cast<std::size_t>(std::clamp(_flight, 0, 6))];
  // At most 15 characters are read, so a call sign filling its array without a terminator cannot
  // run on.
  dc.textOut(x + 22, y + 18, std::string(f.callSign.data(), strnlen(f.callSign.data(), 15)));
  dc.selectFont(_font);
  const LoadoutWeights weights = loadoutWeights(missionWeapons(), _flight, _layout.baseWeight);
  centredText(dc, pounds(_layout.weightLimit), pf::Rect{x + 377, y + 333, x + 431, y + 352});
  // Red follows the same comparison as box 50, so the number turns red exactly when the weight
  // check would refuse it.
  dc.setTextColor(weights.total > _layout.weightLimit ? kRedText : kGreenText);
  centredText(dc, pounds(weights.total), pf::Rect{x + 126, y + 333, x + 182, y + 352});
  dc.setTextColor(kGreenText);
  CMissionWeapons& w = missionWeapons();
  for (int s = 0; s < CMissionWeapons::kStations; ++s) {
    const HardPointLayout::Station& place = _layout.stations[static_cast<std::size_t>(s)];
    if (!place.present) continue;
    if (stationFramed(s) && _hiBox) {
      // A frame: the box with the aircraft drawn again inside it, 2 pixels in.
      copyPicture(target, x + place.x - 1, y + place.y - 1, *_hiBox);
      // With a box 54 wide and a station at x 200, the box covers 199 to 253 and the aircraft is
      // copied back over 201 to 251. This has to come before the weapon's picture, which it would
      // otherwise paint over.
      const pf::Rect inside{place.x + 1, place.y + 1, place.x + _hiBox->width() - 3, place.y + _hiBox->height() - 3};
      if (!inside.empty()) copyPicture(target, x + inside.left, y + inside.top, *_jet, &inside);
    }
    const LoadoutEntry& e = w.working(_flight, s);
    const MissionWeaponRecord* r = w.findRecord(e.weaponId);
    // The frame is already drawn by now, so an empty station that fits the selected weapon still
    // shows as a target.
    if (e.count == 0 || !r) continue;
    if (r->bitmap) copyPicture(target, x + place.x + 1, y + place.y + 1, *r->bitmap);
    char label[128];
    std::snprintf(label, sizeof label, "%dx%s", e.count, r->name.c_str());
    centredText(dc, label, pf::Rect{x + place.x + 2, y + place.y + 23, x + place.x + 51, y + place.y + 32});
    std::snprintf(label, sizeof label, "%g", static_cast<double>(static_cast<float>(e.count) * r->unitWeight));
    centredText(dc, label, pf::Rect{x + place.x + 2, y + place.y + 33, x + place.x + 51, y + place.y + 42});
  }
}

void CArmingScreen::drawDrag(kov::platform::Surface& target, int x, int y) {
  if (!_dragRecord) return;
  namespace pf = kov::platform;
  // The pointer is in this screen's coordinates; the layer may lie elsewhere.
  pf::WindowSystem& ws = pf::windowSystem();
  int sx = 0, sy = 0, lx = 0, ly = 0;
  ws.clientOrigin(handle(), &sx, &sy);
  ws.clientOrigin(_dragLayer.handle(), &lx, &ly);
  const MissionWeaponRecord& r = *_dragRecord;
  // Converts the pointer from the screen's coordinates to the layer's. With the screen's origin at
  // 150, the layer's at 0 and x 0, a pointer at 60 held 10 from the corner puts the picture at
  // 200.
  const int left = x + sx - lx + _mouseX - _dragX, top = y + sy - ly + _mouseY - _dragY;
  if (_item) copyPicture(target, left, top, *_item);
  if (r.bitmap) copyPicture(target, left + 1, top + 1, *r.bitmap);
  pf::DeviceContext dc(target);
  dc.setBkMode(pf::BackgroundMode::Transparent);
  dc.selectFont(_font);
  dc.setTextColor(kGreenText);
  // From a station the units go with the name; from the list the name alone.
  char label[128];
  if (_dragCount > 0) std::snprintf(label, sizeof label, "%dx%s", _dragCount, r.name.c_str());
  else std::snprintf(label, sizeof label, "%s", r.name.c_str());
  centredText(dc, label, pf::Rect{left + 2, top + 23, left + 51, top + 32});
}

kov::platform::LRESULT CArmingScreen::windowProc(unsigned message, kov::platform::WPARAM wParam,
                                                 kov::platform::LPARAM lParam) {
  namespace pf = kov::platform;
  switch (message) {
    case CMenuWnd::kStateEnteredMessage:
      // The setup runs on the first entry alone; later ones would create the child windows again.
      if (!_shown) {
        _shown = true;
        const CGameSettings& settings = gameSettings();
        int flight = static_cast<int>(settings.selectedFlight);
        // Else the first flight that can be armed; flight 1 when none can.
        if (flight < 1 || flight > 6 || !flightArmable(flight)) {
          // Counting down lets the lowest armable flight overwrite the others, and 1 remains if
          // none is found.
          flight = 1;
          for (int f = 6; f >= 1; --f)
            if (flightArmable(f)) flight = f;
        }
        // A custom mission of air-to-air weapons offers nothing else.
        if ((settings.missionId == 666 || settings.missionId == 531) && customMission().weapons == CCustomMission::kAirToAir && _menu) {
          _menu->setButtonDisabled("AG", 1);
          _menu->setButtonDisabled("Misc", 1);
        }
        _category = 0;
        // The list's frame stands in the menu window's left column, beside the screen.
        pf::Window* column = _menu ? static_cast<pf::Window*>(_menu) : this;
        // The list must exist before showFlight, which fills it through setCategory.
        _weaponsFrame.create(column, _font, _item, _hiItem);
        showFlight(flight);
        _defaultButton.create(this, 198, 330, "Bmp\\Arm\\DefBut");
        // Last, so that it paints over the other windows: a weapon is dragged from the
        // column onto the screen.
        _dragLayer.createChild(column, column->clientRect(), pf::WS_DISABLED, "KovArmDrag");
      }
      return 0;
    case pf::WM_LBUTTONDOWN: mouseDown(mouseX(lParam), mouseY(lParam)); return 0;
    case pf::WM_MOUSEMOVE: mouseMove(mouseX(lParam), mouseY(lParam)); return 0;
    case pf::WM_LBUTTONUP: mouseUp(mouseX(lParam), mouseY(lParam)); return 0;
    case pf::WM_RBUTTONDOWN: rightClick(mouseX(lParam), mouseY(lParam)); return 0;
    case pf::WM_COMMAND:
      if (static_cast<pf::WindowHandle>(lParam) == _defaultButton.handle() &&
          pf::hiWord(static_cast<std::uintptr_t>(wParam)) == SkinNotify::kClicked && !_locked)
        defaultLoadout();
      return 0;
    default: return CMenuScreen::windowProc(message, wParam, lParam);
  }
}
