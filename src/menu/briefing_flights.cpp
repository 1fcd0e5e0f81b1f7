// The briefing map's flight choice: the flight buttons, "Arm", "Fly", "Visit", the double
// click on an aircraft, and in a network game the seat requests and their answers.
#include <algorithm>

#include "kernel/uplink.h"
#include "menu/briefing_frames.h"
#include "menu/briefing_map.h"
#include "menu/custom_mission.h"
#include "menu/game_settings.h"
#include "menu/menu_utils.h"
#include "menu/menu_wnd.h"
#include "platform/paths.h"

namespace pf = kov::platform;
using namespace briefing;

namespace {

constexpr const char* kFlightButtons[kFlights] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};

bool sameId(const RecordEntityId& a, const RecordEntityId& b) { return a == b; }

// An id counts as empty only when all four parts are zero, so one non-zero part is enough to mark
// a place in the flight as taken.
bool hasMember(const RecordEntityId& id) { return id.ObjTyp != 0 || id.SeqNm != 0 || id.PrntTyp != 0 || id.PrntNum != 0; }

// The flight's type: the leader's, or the wingman's without one.
int flightType(const RosterFormation& f) {
  // A leader type of 0 falls through to the wingman's type, and with both 0 the result is 0.
  return static_cast<int>(f.leaderType != 0 ? f.leaderType : f.wingmanType);
}

}  // namespace

// Flights count from 1 and slot 0 is never answered, so a selected flight of 0 gives null just
// like an unused slot or a number out of range. Callers rely on this as their only range check.
const RosterFormation* CBriefingMapScreen::presentFlight(int flight) const {
  if (flight < 1 || flight >= static_cast<int>(MissionRoster::kSlots)) return nullptr;
  const RosterFormation& f = rosterView().formations()[static_cast<std::size_t>(flight)];
  return f.used ? &f : nullptr;
}

// The map's stored key is preferred because highlight and selection are compared with the keys of
// the map objects. The key inside the id serves only when no object on the map has that id.
std::uint32_t CBriefingMapScreen::keyOf(const RosterFormation& f, bool leader) const {
  const RecordEntityId& id = leader ? f.leader : f.wingman;
  for (const MapObject& o : rosterView().objects())
    if (sameId(o.id, id)) return o.storedKey;
  return id.key;
}

void CBriefingMapScreen::onCreated() {
  CGameSettings& s = gameSettings();
  const bool fromArming = _menu && _menu->previousState() == 31;
  // Coming back from arming, or opening the map in flight, keeps the chosen aircraft and the
  // pending seat; any other opening starts without them.
  if (!_inFlight && !fromArming) {
    _pendingSeat = kNoSeat;
    selectedObjectKey = -1;
  }
  if (!fromArming) {
    if (!networked()) {
      s.selectedFlight = static_cast<std::uint32_t>(rosterView().playerFlight());
    } else {
      const bool seated = sessionSeats().localSeat() >= 0;
      // In a network game a flight stays selected only while the chosen aircraft is still on the
      // map and this player holds a seat; otherwise the selection becomes 0, no flight.
      s.selectedFlight =
          objectIndexOfKey(selectedObjectKey) >= 0 && seated ? static_cast<std::uint32_t>(rosterView().playerFlight()) : 0;
    }
  }
  if (_inFlight) {
    // In flight the highlight survives a reopening of the map, unless its object has gone in the
    // meantime.
    if (objectIndexOfKey(highlightedObjectKey) < 0) highlightedObjectKey = -1;
  } else if (!networked()) {
    chooseInitialFlight();
  } else {
    highlightedObjectKey = -1;
  }
  // Both calls read the selected flight, so they come after it has been settled above.
  restoreFlightButtons();
  updateArm();
  if (_menu) {
    _menu->setButtonDisabled("Briefing", fileExists(pf::resolvePath(briefingFilePath(s.missionId))) ? 0 : 1);
    _menu->setButtonState("Briefing", _frames->briefingOpen() ? 1 : 0);
  }
}

void CBriefingMapScreen::chooseInitialFlight() {
  const int flight = static_cast<int>(gameSettings().selectedFlight);
  if (presentFlight(flight)) highlightFlight(flight);
}

// The leader is highlighted if there is one, else the wingman. A flight with neither leaves the
// old highlight in place.
void CBriefingMapScreen::highlightFlight(int flight) {
  const RosterFormation* f = presentFlight(flight);
  if (!f) return;
  if (hasMember(f->leader)) highlightedObjectKey = keyOf(*f, true);
  else if (hasMember(f->wingman)) highlightedObjectKey = keyOf(*f, false);
}

// A button can be used only when the flight is present, its type can be armed and the mission
// allows it to this side.
void CBriefingMapScreen::refreshFlightButtons() {
  if (!_menu) return;
  const CGameSettings& s = gameSettings();
  for (int f = 1; f <= kFlights; ++f) {
    const RosterFormation* r = presentFlight(f);
    const bool on = r && isArmableModel(flightType(*r)) &&
                    flightAllowed(s.missionId, static_cast<int>(s.side), f, rosterView().objects(), *r);
    _menu->setButtonDisabled(kFlightButtons[f - 1], on ? 0 : 1);
  }
}

void CBriefingMapScreen::restoreFlightButtons() {
  if (!_menu) return;
  for (int f = 1; f <= kFlights; ++f)
    _menu->setButtonState(kFlightButtons[f - 1], static_cast<int>(gameSettings().selectedFlight) == f ? 1 : 0);
}

// Besides setting the "Arm" button this scrolls the map to the selected flight, so each call may
// move the view.
void CBriefingMapScreen::updateArm() {
  const CGameSettings& s = gameSettings();
  const int selected = static_cast<int>(s.selectedFlight);
  bool disabled = !presentFlight(selected);
  // A custom mission flown with guns only has nothing to arm.
  if ((s.missionId == 666 || s.missionId == 531) && customMission().weapons == 0) disabled = true;
  // Even seats are leaders and odd ones wingmen: in a network game only a seated leader may arm.
  if (networked() && (sessionSeats().localSeat() < 0 || sessionSeats().localSeat() % 2 != 0)) disabled = true;
  if (_menu) _menu->setButtonDisabled("Arm", disabled ? 1 : 0);
  centreOnFlight(presentFlight(selected) ? selected : 1);
}

void CBriefingMapScreen::centreOnFlight(int flight) {
  const RosterFormation* f = presentFlight(flight);
  if (!f) return;
  const bool leader = hasMember(f->leader);
  if (!leader && !hasMember(f->wingman)) return;
  const int index = objectIndexOfKey(keyOf(*f, leader));
  if (index < 0) return;
  CGameSettings& s = gameSettings();
  const MapPoint& p = objectPoint(index);
  // The offset grows by the point less half the window in map units. With p.x 500, a width of 800
  // and a zoom of 2 it grows by 500 - 400 / 2 = 300; a point at 200 would add nothing. Clamping
  // follows, so a flight near the edge may end up off centre.
  s.mapOffsetX += static_cast<float>(static_cast<int>(p.x)) - static_cast<float>(_width / 2) / s.mapZoom;
  s.mapOffsetY += static_cast<float>(static_cast<int>(p.y)) - static_cast<float>(_height / 2) / s.mapZoom;
  clampOffsets();
  refreshSnapshot();
  setupScrollBarsPositions();
}

// Alone, the choice takes effect at once. In a network game nothing is selected here: the leader's
// seat is asked for, or the wingman's in a flight without a leader, and onSeatAnswer makes the
// selection.
void CBriefingMapScreen::chooseFlight(int flight) {
  const RosterFormation* f = presentFlight(flight);
  if (!networked()) {
    gameSettings().selectedFlight = static_cast<std::uint32_t>(flight);
    highlightFlight(flight);
    restoreFlightButtons();
    updateArm();
    return;
  }
  if (!f || _locked) return;
  if (hasMember(f->leader)) askSeat(flight, true, false);
  else if (hasMember(f->wingman)) askSeat(flight, false, false);
}

void CBriefingMapScreen::showBox(int box, int buttons, unsigned replyMessage, int param) {
  if (MenuShell* s = UpLink<MenuShell>::get())
    s->showBox(box, buttons, handle(), replyMessage, static_cast<pf::WPARAM>(param));
}

// Seat, object key and origin of the request are stored before the session is asked, because
// onSeatAnswer works from them alone. A seat already held is not requested again. A refusal on the
// spot, a held seat and a host's request are answered within this call; otherwise the screen stays
// locked until the answer comes.
void CBriefingMapScreen::askSeat(int flight, bool leader, bool fromDoubleClick) {
  const RosterFormation* f = presentFlight(flight);
  if (!f) return;
  SeatView& seats = sessionSeats();
  _seatFromDoubleClick = fromDoubleClick;
  _pendingSeat = leader ? leaderSeat(flight) : wingmanSeat(flight);
  pendingObjectKey = keyOf(*f, leader);
  const bool local = seats.localSeat() == _pendingSeat;
  if (!local && !seats.requestSeat(_pendingSeat)) {
    onSeatAnswer(false);
    return;
  }
  if (local || seats.host()) {
    onSeatAnswer(true);
    return;
  }
  // A client waits for the host's answer.
  pf::windowSystem().setCursor(pf::WindowSystem::Cursor::Wait);
  lock(true, true);
}

void CBriefingMapScreen::onSeatAnswer(bool granted) {
  // Unlocking comes first, since launch may lock the screen again further down and a later unlock
  // would undo that.
  if (_locked) {
    pf::windowSystem().setCursor(pf::WindowSystem::Cursor::Arrow);
    lock(false);
  }
  // With no request pending the answer is ignored.
  if (_pendingSeat >= kNoSeat) return;
  // Two seats make a flight: seat 4 gives 4 / 2 + 1 = flight 3 as leader, seat 5 the same flight
  // as wingman.
  const int flight = _pendingSeat / 2 + 1, seat = _pendingSeat;
  // One answer per request: the session's later notice of a seat granted at once is no second.
  _pendingSeat = kNoSeat;
  if (granted) {
    selectedObjectKey = pendingObjectKey;
    gameSettings().selectedFlight = static_cast<std::uint32_t>(flight);
    if (_seatFromDoubleClick) {
      launch();
      return;
    }
    highlightFlight(flight);
    restoreFlightButtons();
    updateArm();
    return;
  }
  // A refused double click shows no box. In flight the view goes to the highlighted aircraft
  // instead and the menu closes; on the ground nothing happens.
  if (_seatFromDoubleClick) {
    const int index = objectIndexOfKey(highlightedObjectKey);
    if (_inFlight && index >= 0) {
      rosterView().focusMapObject(rosterView().objects()[static_cast<std::size_t>(index)].id);
      closeMenu(4);
    }
    return;
  }
  const RosterFormation* f = presentFlight(flight);
  // A refused leader's seat leads to the offer of the wingman's, if the flight has one. The flight
  // number goes with the reply, as the pending seat is already cleared.
  if (seat % 2 == 0 && f && hasMember(f->wingman)) {
    showBox(31, 3, kWingmanAnswerMessage, flight);
  } else {
    showBox(30, 2);
    restoreFlightButtons();
  }
}

// The new request is for an odd seat, so a second refusal ends in the plain notice and cannot
// bring this question back.
void CBriefingMapScreen::onWingmanAnswer(int flight, int answer) {
  if (answer == MenuShell::kYes) askSeat(flight, false, false);
  else if (answer == MenuShell::kNo) restoreFlightButtons();
}

// A granted seat from a double click, or "Fly" in a network game: the flight starts.
void CBriefingMapScreen::launch() {
  // The exit code is stored now because onAllFlying reads it when it closes the menu, which before
  // the flight happens only after the ready report.
  if (_menu) _menu->exitCode = _inFlight ? 4 : 2;
  restoreFlightButtons();
  if (!_inFlight) {
    lock(true);
    sessionSeats().reportReadyToFly();
    return;
  }
  onAllFlying();
}

// If the chosen aircraft has left the map, no seat is taken and the menu stays open.
void CBriefingMapScreen::onAllFlying() {
  const int index = objectIndexOfKey(selectedObjectKey);
  if (index < 0) return;
  rosterView().takeSeat(rosterView().objects()[static_cast<std::size_t>(index)].id);
  closeMenu(_menu ? _menu->exitCode : 2);
}

void CBriefingMapScreen::onDoubleClick(int x, int y) {
  if (_locked) return;
  _doubleClicked = true;
  const int hit = hitObject(x, y);
  highlightedObjectKey = hit >= 0 ? rosterView().objects()[static_cast<std::size_t>(hit)].storedKey : -1;
  redraw();
  if (hit < 0) return;
  // A copy, so that the object stays usable whatever the calls below do to the roster's list.
  const MapObject o = rosterView().objects()[static_cast<std::size_t>(hit)];
  const RosterFormation* f = presentFlight(o.flightNumber);
  const CGameSettings& s = gameSettings();
  const bool flyable = o.objectClass == 28 && isArmableModel(static_cast<int>(o.typeCode)) && f &&
                       flightAllowed(s.missionId, static_cast<int>(s.side), o.flightNumber, rosterView().objects(), *f);
  if (networked()) {
    // In a network game a double click asks only for a leader's seat; alone, any active member of
    // the flight can be taken.
    if (flyable && o.activeLeader) {
      askSeat(o.flightNumber, true, true);
      return;
    }
  } else if (flyable && o.activeMember) {
    gameSettings().selectedFlight = static_cast<std::uint32_t>(o.flightNumber);
    rosterView().takeSeat(o.id);
    if (!_inFlight)
      if (MenuShell* shell = UpLink<MenuShell>::get()) shell->startFlight();
    closeMenu(_inFlight ? 4 : 2);
    return;
  }
  if (_inFlight) {
    rosterView().focusMapObject(o.id);
    closeMenu(4);
  }
}

void CBriefingMapScreen::fly() {
  if (_locked) return;
  const CGameSettings& s = gameSettings();
  if (networked()) {
    if (objectIndexOfKey(selectedObjectKey) >= 0 && sessionSeats().localSeat() >= 0) {
      _seatFromDoubleClick = false;
      launch();
    } else {
      showBox(25, 7);
    }
    return;
  }
  const int flight = static_cast<int>(s.selectedFlight);
  if (flight == 0 || !presentFlight(flight)) {
    showBox(25, 4);
    return;
  }
  rosterView().takeSeatOfEntry(flight);
  if (!_inFlight)
    if (MenuShell* shell = UpLink<MenuShell>::get()) shell->startFlight();
  closeMenu(_inFlight ? 4 : 2);
}

// The menu closes even when the highlighted object has gone; only the change of view is left out.
void CBriefingMapScreen::visit() {
  if (!_inFlight || highlightedObjectKey < 0) return;
  if (const int index = objectIndexOfKey(highlightedObjectKey); index >= 0)
    rosterView().focusMapObject(rosterView().objects()[static_cast<std::size_t>(index)].id);
  closeMenu(4);
}

void CBriefingMapScreen::lock(bool on, bool pending) {
  _locked = on;
  if (!_menu) return;
  // A pending request leaves the pictures as they are; a lock greys the buttons.
  const auto set = [&](const char* name) {
    if (on && pending) {
      _menu->setButtonEnabled(name, 0);
    } else {
      _menu->setButtonEnabled(name, 1);
      _menu->setButtonDisabled(name, on ? 1 : 0);
    }
  };
  for (const char* name : kFlightButtons) set(name);
  for (const char* name : {"Fly", "Visit", "Arm"}) set(name);
  _menu->backButton().enable(!on);
  // Unlocking has just cleared the disabled mark of every button, so the flights that may not be
  // flown and "Arm" must be worked out again.
  if (!on) {
    refreshFlightButtons();
    updateArm();
  }
}

// This only stores the code and marks the screen as closing; without a menu it does neither.
void CBriefingMapScreen::closeMenu(int code) {
  if (!_menu) return;
  _menu->exitCode = code;
  _closing = true;
}
