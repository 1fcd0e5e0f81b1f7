/*
 * Runs one aircraft's cockpit: it keeps the sensor, stores, navigation, failure, lamp and gauge
 * parts in step and writes their combined picture into the shared display record. The life cycle
 * is selectType or reset, then start, then update each frame until stop; the state value carries
 * this order, so start can tell a first start from a resumed one. Two periodic events do the
 * slower work between frames. Aircraft and world data come through UpLink interfaces that may be
 * absent, so callers test them and fall back to neutral values. A separate message list holds
 * wrapped text lines for the crew.
 */
#include "cockpit/mcockpit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "cockpit/roster_map_objects.h"
#include "kernel/force_feedback.h"
#include "kernel/game_events.h"
#include "kernel/settings.h"
#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/mission_roster.h"
#include "net/multiplayer_session.h"
#include "net/net_game.h"
#include "platform/kov_assert.h"

// While this is null, postCockpitMessage drops its text.
CockpitMessageList* cockpitMessageListPtr = nullptr;
MCockpit* playerCockpitPtr = nullptr;
OverlayTarget overlayTargetRecord;
// The constructor and reset copy this into the cockpit; selectType passes the copy on to the
// display record.
std::int32_t cockpitColourStep = 0;
std::int32_t textMessagesOn = 1;

// The order table holds slot numbers, newest first. It starts as 0, 1, 2 and so on, and addLine
// only rotates it, so each slot stays in it exactly once.
CockpitMessageList::CockpitMessageList() {
  for (int i = 0; i < kLines; ++i) order[static_cast<std::size_t>(i)] = i;
}

void CockpitMessageList::addLine(std::string_view text) {
  // The oldest slot sits at the end of the order; it becomes the newest.
  int slot = order[kLines - 1];
  // Only the slot numbers move, not the texts. With four lines, an order of 0 1 2 3 becomes 3 0 1
  // 2, and slot 3 is then overwritten.
  std::rotate(order.begin(), order.end() - 1, order.end());
  auto& buffer = lines[static_cast<std::size_t>(slot)];
  // One byte is kept back for the terminator, because line() finds the end of the text by it.
  // Longer text is cut.
  std::size_t n = std::min(text.size(), buffer.size() - 1);
  std::memcpy(buffer.data(), text.data(), n);
  buffer[n] = '\0';
}

// Breaks at the last space that fits and drops the spaces at the break. With width 10, "alpha
// bravo charlie" gives "alpha", "bravo" and "charlie". An empty text adds no line.
void CockpitMessageList::addWrapped(std::string_view text, int width) {
  // A width of 0 or less counts as 1, so each pass takes at least one character and the loop ends.
  std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 1;
  while (!text.empty()) {
    if (text.size() <= w) {
      addLine(text);
      return;
    }
    // The search starts at index w, not w - 1: a space there leaves a piece of exactly w
    // characters, which still fits.
    std::size_t cut = text.rfind(' ', w);
    // A word longer than the width is split hard at w. A space at index 0 is treated the same way,
    // since cutting there would add an empty line.
    if (cut == std::string_view::npos || cut == 0) cut = w;
    addLine(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
}

// A text of up to 39 characters goes in as one line. From 40 on, the first line is cut here and
// the rest goes through addWrapped.
void CockpitMessageList::addMessage(std::string_view text) {
  constexpr std::size_t kWidth = 40;
  if (text.size() < kWidth) {
    addLine(text);
    return;
  }
  // This cut stands if no space is found, giving a first line of 40 characters. A 40-character
  // text without spaces then leaves an empty rest, for which addWrapped adds nothing.
  std::size_t cut = kWidth - 1;
  for (std::size_t i = kWidth - 1; i >= 1; --i) {
    if (text[i] == ' ') {
      cut = i;
      break;
    }
  }
  // The space at the cut stays at the end of the first line, so the rest starts with the next
  // word.
  addLine(text.substr(0, cut + 1));
  addWrapped(text.substr(cut + 1), static_cast<int>(kWidth));
}

// Cuts to the buffer size in the same way as addLine, but leaves the line order alone.
void CockpitMessageList::setPending(std::string_view text) {
  const std::size_t n = std::min(text.size(), pending.size() - 1);
  std::memcpy(pending.data(), text.data(), n);
  pending[n] = '\0';
}

// Index 0 is the newest line, and an index out of range gives an empty view. The view points into
// the slot's buffer, so it must not be kept across a later addLine, which may overwrite that slot.
std::string_view CockpitMessageList::line(int newestIndex) const {
  if (newestIndex < 0 || newestIndex >= kLines) return {};
  const auto& buffer = lines[static_cast<std::size_t>(order[static_cast<std::size_t>(newestIndex)])];
  return std::string_view(buffer.data());
}

namespace {

// Released weapons the weapon camera does not follow (chaff, flares, gun rounds), and the
// designated weapons the second camera shows.
constexpr std::int32_t kChaff = 540;
constexpr std::int32_t kFlare = 550;
constexpr std::int32_t kGunRound = 565;
constexpr std::int32_t kDesignatedA = 635;
constexpr std::int32_t kDesignatedB = 640;
// The flight model's ground-contact value.
constexpr int kOnGroundParameter = 26;

// Only the type and time are filled in; the caller sets the data words it needs.
MotionInput input(std::int32_t type, const SimTime& t) {
  MotionInput in;
  in.type = type;
  in.time = t;
  return in;
}

}  // namespace

namespace {

// The two periodic events of a started cockpit.
class MCockpitQuickUpdateEvent final : public SimEvent {
 public:
  // The event holds a plain pointer and does not own the cockpit, so the cockpit has to cancel it
  // before it is destroyed.
  explicit MCockpitQuickUpdateEvent(MCockpit* cockpit) : _cockpit(cockpit) {}
  void execute() override {
    if (_cockpit) _cockpit->quickUpdate();
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<MCockpitQuickUpdateEvent>(_cockpit); }
  std::string describe() const override { return describeEventClass("mcockpit.h", "MCockpitQuickUpdateEvent"); }

 private:
  MCockpit* _cockpit;
};

class CockpitSlowUpdateEvent final : public SimEvent {
 public:
  explicit CockpitSlowUpdateEvent(MCockpit* cockpit) : _cockpit(cockpit) {}
  void execute() override {
    if (_cockpit) _cockpit->slowUpdate();
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<CockpitSlowUpdateEvent>(_cockpit); }
  std::string describe() const override { return describeEventClass("mcockpit.h", "CockpitSlowUpdateEvent"); }

 private:
  MCockpit* _cockpit;
};

// One row ties an aircraft model to its cockpit. The type selects the cockpit description and is
// sent to the display, and a nonzero twinEngine makes the display show two engines. Several models
// share a type, as 150, 170 and 210 share type 3.
struct CockpitTypeRow {
  std::int32_t model;
  std::int32_t type;
  std::int32_t twinEngine;
  std::int32_t bettyCalls;
};

// The cockpit of each aircraft model.
constexpr CockpitTypeRow kCockpitTypes[] = {
    {100, 1, 0, 1}, {110, 0, 1, 1}, {120, 5, 1, 0}, {130, 4, 0, 0}, {140, 3, 0, 1}, {150, 3, 0, 0},
    {170, 3, 0, 0}, {210, 3, 0, 0}, {220, 3, 0, 0}, {225, 3, 0, 0}, {160, 8, 0, 0}, {180, 7, 1, 1},
    {190, 6, 0, 0}, {200, 2, 1, 1},
};

// The default MFD pages.
constexpr std::int32_t kRadarPage = 2;
constexpr std::int32_t kStoresPage = 3;
constexpr std::int32_t kPage7 = 7;
constexpr std::int32_t kPage9 = 9;
// The view modes the cockpit sets when it starts and stops.
constexpr std::int32_t kCockpitViewMode = 1;
constexpr std::int32_t kStoppedViewMode = 25;
// The gun's model number and the bound of the steps that look for it.
constexpr std::int32_t kGunModel = 565;
// Bounds the stepping loops in start, so a mode or gun that never comes up cannot hang it.
constexpr int kSelectionSteps = 11;

}  // namespace

// Takes a pointer to the text pointer, and a null at either level is ignored.
void MCockpit::postCockpitMessage(const char* const* text) {
  if (!textMessagesOn || !text || !*text || !cockpitMessageListPtr) return;
  // Callers hand literals and shared texts: the capital goes into a copy.
  std::string message(*text);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  if (!message.empty()) message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
  cockpitMessageListPtr->addMessage(message);
}

MCockpit::MCockpit(CEntity* owner) : _owner(owner) {
  // Each part gets its pointer back to this cockpit here; the radar takes it through bind instead.
  CockpitSubsystem* parts[] = {&_sensors,           &_sms,          &_navigation, &_failures, &_lights,
                               &_specialIndicators, &_engineGauges, &_contacts,   &_offViewContacts};
  for (CockpitSubsystem* part : parts) part->setCockpit(this);
  _radar.bind(this);
  _mfdPages = {kRadarPage, kStoresPage, kPage9};
  _modeIndex = 0;
  _systemMode = 0;
  _overlayIndex = 0;
  _colourStep = cockpitColourStep;
}

// Scheduled events and calls refer to this object, so they are cancelled before it goes away.
MCockpit::~MCockpit() {
  cancelPeriodicEvents();
  cancelCall(_lowAltitudeCall);
  cancelCall(_diveCall);
  for (std::uint32_t& id : _eventIds)
    if (id) cancelSimEvent(id);
  // Another cockpit may have become the player's meanwhile, so the pointer is cleared only if it
  // still names this one.
  if (playerCockpitPtr == this) playerCockpitPtr = nullptr;
}

// An id of 0 means nothing is scheduled. Clearing the ids afterwards makes a repeated call
// harmless, which start, stop and the destructor rely on.
void MCockpit::cancelPeriodicEvents() {
  if (_quickEventId) cancelSimEvent(_quickEventId);
  if (_slowEventId) cancelSimEvent(_slowEventId);
  if (_spareEventId) cancelSimEvent(_spareEventId);
  _quickEventId = _slowEventId = _spareEventId = 0;
}

std::int32_t MCockpit::mfdPage(int mfd) const {
  KOV_ASSERT(mfd >= 0 && mfd < 3);
  return _mfdPages[static_cast<std::size_t>(mfd)];
}

// Finds the table row for the owner's model; model 180, for example, gives type 7, two engines and
// voice calls on. A model without a row, or no aircraft link, leaves the earlier type in place.
void MCockpit::selectType() {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  const std::int32_t model = link && _owner ? link->modelNumber(*_owner) : -1;
  for (const CockpitTypeRow& row : kCockpitTypes) {
    if (row.model != model) continue;
    _cockpitType = row.type;
    _twinEngine = row.twinEngine;
    _bettyCalls = row.bettyCalls;
    break;
  }
  CockpitSubsystem* parts[] = {&_sensors,      &_sms,      &_navigation, &_failures,          &_engineGauges,
                               &_contacts,     &_radar,    &_specialIndicators, &_lights, &_offViewContacts};
  for (CockpitSubsystem* part : parts) part->selectType();
  _aircraftName.clear();
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setColourStep(_colourStep);
  _cockpitDebug = getProfileInt("Misc", "CockpitDebug", 0);
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setStoresBusy(_cockpitDebug);
  // This state makes the next start set up the default pages and select the gun.
  setState(kReset);
}

// If there is no description, or its MFD count is refused, the earlier layout values stay in
// force.
void MCockpit::readCockpitInfo() {
  CockpitDescriptions* descriptions = UpLink<CockpitDescriptions>::get();
  CockpitDescription d;
  if (!descriptions || !descriptions->describe(_cockpitType, &d)) return;
  // A description with an MFD count outside 1..3 is not one the cockpit can lay out.
  if (d.mfdCount < 1 || d.mfdCount > 3) return;
  _mfdCount = d.mfdCount;
  _cockpitInfo2 = d.second;
  _cockpitInfo3 = d.third;
}

// Puts the cockpit back to its defaults without starting it. The description is read before the
// pages are set, because the MFD count decides which pages are filled.
void MCockpit::reset() {
  _modeIndex = 0;
  _systemMode = 0;
  _overlayIndex = 0;
  _offViewDisplay = 0;
  _viewTarget = nullptr;
  _target = nullptr;
  _savedSensorMode = 0;
  _safetyOverride = 0;
  _colourStep = cockpitColourStep;
  readCockpitInfo();
  _mfdPages[0] = kRadarPage;
  if (_mfdCount == 3) {
    _mfdPages[1] = kPage7;
    _mfdPages[2] = kStoresPage;
  } else if (_mfdCount == 2) {
    // With two MFDs, the second page depends on the description's second value: nonzero gives the
    // stores page, zero page 7.
    _mfdPages[1] = _cockpitInfo2 != 0 ? kStoresPage : kPage7;
  }
  CockpitSubsystem* parts[] = {&_sms,   &_navigation,        &_failures, &_engineGauges,  &_contacts,
                               &_radar, &_specialIndicators, &_lights,   &_offViewContacts};
  for (CockpitSubsystem* part : parts) part->reset();
  _modeHandlers.resetAll();
  _aircraftName.clear();
  setState(kReset);
  _damageAccumulator = 0.0f;
  _sensors.switchOn();
  // At most two toggles are tried, so sensors that do not reach the air band cannot trap the loop.
  for (int i = 0; i < 2 && !_sensors.inAirBand(); ++i) _sensors.toggleBand();
}

bool MCockpit::airborne(const SimTime& t) const {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (!link || !_owner || !link->flying(*_owner)) return false;
  // Value 26 must be exactly 0 for the aircraft to count as airborne. A NaN compares unequal, so
  // it counts as on the ground.
  return link->motionParameter(*_owner, kOnGroundParameter, t) == 0.0f;
}

// Null data is read as two zero arguments, and the result is 0 in every case.
int MCockpit::handleCommand(MCockpit* cockpit, int code, const std::int32_t* data, int flag) {
  if (!cockpit) return 0;
  cockpit->receiveCommand(Command{code, data ? data[0] : 0, data ? data[1] : 0, flag});
  return 0;
}

int MCockpit::cheatCommands(MCockpit* cockpit, const std::int32_t* data) {
  if (!cockpit) return 0;
  cockpit->receiveCheat(Command{110, data ? data[0] : 0, data ? data[1] : 0, 0});
  return 0;
}


// Brings the parts up in a fixed order, then schedules the periodic events and restores or chooses
// pages, sensor mode and weapon. It may be called on a cockpit that is already started.
void MCockpit::start() {
  const SimTime now = currentSimTime();
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  _sounds.fill(0);
  for (std::uint32_t& id : _eventIds)
    if (id) cancelSimEvent(id);
  _eventIds.fill(0);
  CockpitSubsystem* first[] = {&_sms, &_navigation, &_failures, &_engineGauges, &_contacts};
  for (CockpitSubsystem* part : first) {
    part->start();
    part->setChanged();
  }
  _specialIndicators.start();
  _specialIndicators.setChanged();
  _lights.start();
  _lights.setChanged();
  // In the air the autopilot holds the aircraft until the player takes over.
  const bool inAir = airborne(now);
  _autopilotState = inAir ? 1 : 0;
  _lights.set(IndicatorLights::kAutopilot, inAir);
  // The flight model gets the same autopilot state as the lamp, including 0 on the ground, so the
  // two agree from the first frame.
  if (link && _owner) {
    MotionInput in = input(MI_AUTOPILOT, now);
    in.word1 = _autopilotState;
    in.word2 = 0;
    link->motionInput(*_owner, in);
  }
  _sensors.start();
  _sensors.setChanged();
  if (_savedSensorMode >= 4) {
    if ((_savedSensorMode < 4 || _savedSensorMode > 6) && _sensors.inAirBand()) {
      _sensors.toggleBand();
      if (_sensors.inAirBand()) _sensors.toggleBand();
    }
    // The step count is bounded, so a saved mode that nextMode does not reach cannot hang the
    // start.
    for (int i = 0; i < kSelectionSteps && _sensors.mode() != _savedSensorMode && _sensors.mode() <= 6; ++i)
      _sensors.nextMode();
  }
  _radar.start();
  _radar.setChanged();
  _offViewContacts.start();
  _offViewContacts.setChanged();
  _modeHandlers.startAll();
  // A start over a running start replaces its periodic events.
  cancelPeriodicEvents();
  // Both updates run once now, because the events scheduled below first fire a full period later.
  quickUpdate();
  slowUpdate();
  _quickEventId = scheduleSimEvent(std::make_unique<MCockpitQuickUpdateEvent>(this), now + kQuickPeriod, kQuickPeriod);
  _slowEventId = scheduleSimEvent(std::make_unique<CockpitSlowUpdateEvent>(this), now + kSlowPeriod, kSlowPeriod);
  if (cockpitDisplayDataPtr) {
    cockpitDisplayDataPtr->setCockpitType(_cockpitType);
    cockpitDisplayDataPtr->setEngineCount(_twinEngine ? 2 : 1);
  }
  // The MFD count must be current before the page layout below uses it.
  readCockpitInfo();
  if (state() == kReset) {
    // The first start after selectType or reset: the default pages, the air band in the
    // air, and the gun selected.
    applySystemMode();
    if (_mfdCount == 3) {
      _mfdPages = {kRadarPage, 0, kStoresPage};
    } else if (_mfdCount == 2) {
      _mfdPages[0] = kRadarPage;
      _mfdPages[1] = kStoresPage;
    } else {
      _mfdPages[0] = kStoresPage;
    }
    if (inAir) _sensors.toggleBand();
    // Steps through the air-to-air weapons until the gun comes up, with the stores updated after
    // each step before the model is compared again. An aircraft without a gun ends on whatever the
    // eleventh step selected.
    for (int i = 0; i < kSelectionSteps && _sms.currentWeaponModel() != kGunModel; ++i) {
      _sms.selectNextAirToAir();
      _sms.update();
    }
  } else if (inAir && _sensors.mode() == 0 && _savedSensorMode != 0) {
    _sensors.toggleBand();
  }
  // The roster is refreshed first so the display gets its current objects. A negative count is
  // raised to 0, since casting it to size_t would give a huge length.
  MissionRoster& roster = MissionRoster::instance();
  roster.refresh();
  if (cockpitDisplayDataPtr)
    copyRosterMapObjects(roster.mapObjects().data(), static_cast<std::size_t>(std::max(roster.mapObjectCount(), 0)),
                         *cockpitDisplayDataPtr);
  if (link && _owner) link->setCockpitView(*_owner, now);
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setViewMode(kCockpitViewMode);
  _overlayFullView = 0;
  _flirPod = _sms.hasFlirPod() ? 1 : 0;
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setFlirPodFitted(_flirPod);
  // Set last, because the test for kReset above needs the old state. From here on update does its
  // work.
  setState(kStarted);
}

void MCockpit::stop() {
  // A second stop must not run on, or it would save the mode of sensors that are already stopped
  // over the good one.
  if (state() == kStopped) return;
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  CockpitSubsystem* parts[] = {&_sms,   &_navigation,        &_failures, &_engineGauges, &_contacts,
                               &_radar, &_specialIndicators, &_lights};
  for (CockpitSubsystem* part : parts) part->stop();
  _sounds.fill(0);
  for (std::uint32_t& id : _eventIds)
    if (id) cancelSimEvent(id);
  _eventIds.fill(0);
  const std::int32_t mode = _sensors.mode();
  // Read before the sensors stop, so the next start can restore it. Modes 0 and 1 are saved as
  // they are; for others the chosen mode of the active band is saved.
  _savedSensorMode = mode == 0 || mode == 1 ? mode : (_sensors.inAirBand() ? _sensors.airMode() : _sensors.groundMode());
  _sensors.stop();
  _offViewContacts.stop();
  _modeHandlers.stopAll();
  cancelCall(_lowAltitudeCall);
  cancelCall(_diveCall);
  cancelPeriodicEvents();
  _offViewDisplay = 0;
  if (cockpitDisplayDataPtr) {
    cockpitDisplayDataPtr->setQueueDisplayOn(0);
    cockpitDisplayDataPtr->setViewMode(kStoppedViewMode);
  }
  if (link && _owner) link->showExterior(*_owner);
  setState(kStopped);
}

// Does nothing and returns 0 unless the cockpit is started. The own state is published first, then
// the parts, the handler of the current mode and the overlay's camera add theirs.
std::int32_t MCockpit::update() {
  const std::int32_t s = state();
  if (s != kStarted && s != kPublished && s != kChanged) return 0;
  publishDisplayState(currentSimTime());
  _navigation.update();
  _sms.update();
  _sensors.update();
  if (CockpitModeHandler* handler = _modeHandlers.handler(_modeIndex)) handler->update();
  // Null when the overlay index names no camera.
  CockpitModeHandler* camera = _modeHandlers.camera(_overlayIndex);
  if (camera) {
    camera->setChanged();
    camera->update();
  }
  // The pod camera publishes the laser page itself; when it is not the overlay, the page has to be
  // switched off here.
  if (camera != &_modeHandlers.podCamera()) PodCamera::laserOff();
  _contacts.update();
  _radar.update();
  _engineGauges.update();
  _failures.update();
  _specialIndicators.update();
  _lights.update();
  setState(kPublished);
  return 1;
}

// Only marks the off-view contacts as changed; publishDisplayState updates them on the next frame.
void MCockpit::quickUpdate() {
  ++_quickUpdates;
  if (_offViewDisplay) _offViewContacts.setChanged();
}

void MCockpit::slowUpdate() {
  ++_slowUpdates;
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  SixDegFreedom pose;
  // The capture check needs a real position, so it is skipped when the pose cannot be read.
  if (link && _owner && link->pose(*_owner, currentSimTime(), &pose)) _navigation.checkCapture(pose.linVec);
  // The navigation's bingo figures compare the way home with the fuel's endurance.
  _navigation.setEndurance(_engineGauges.endurance());
  _contacts.refresh();
  _sensors.scanNow();
  _radar.scanNow();
}

// Starts a sound when its condition becomes true and stops it when it becomes false, so it can be
// called each frame without restarting the sound. The slot holds the sound's id, and 0 means
// silent; if playSound returns 0, the next call tries again.
void MCockpit::holdSound(int slot, bool on, const SoundKey& key) {
  int& held = _sounds[static_cast<std::size_t>(slot)];
  if (on && held == 0) {
    held = static_cast<int>(playSound(key));
  } else if (!on && held != 0) {
    stopSound(static_cast<std::uint32_t>(held));
    held = 0;
  }
}

void MCockpit::publishDisplayState(const SimTime& t) {
  CockpitDisplayData* record = cockpitDisplayDataPtr;
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  // Runs before the test below, so the threat lamps are kept up even without a display record or
  // aircraft link.
  updateThreatLamps();
  if (!record || !link || !_owner) return;
  CEntity& aircraft = *_owner;
  // A value that is not finite is shown as 0 rather than passed to the display.
  auto value = [&](int parameter) {
    const float v = link->motionParameter(aircraft, parameter, t);
    return std::isfinite(v) ? v : 0.0f;
  };
  record->setTargetPilotName(targetPilotName().c_str());
  const OwnFlightState& own = ownFlight(t);
  const SixDegFreedom& pose = own.pose;
  const float terrain = own.valid ? link->terrainHeight(pose.linVec.x, pose.linVec.y) : 0.0f;
  if (own.valid) {
    // The flight-path marker: 200 velocity units ahead of the point a third of the way up.
    const Vector3 base(pose.linVec.x, pose.linVec.y, pose.linVec.z > 0.0f ? pose.linVec.z / 3.0f : 0.0f);
    // An aircraft at rest has no direction of travel, so its nose direction is used. At a height
    // of 3000 the base lies at 1000, and a velocity of 150 along x puts the point 30000 units
    // ahead.
    const bool moving = own.velocity.lengthSquared() > 0.0f;
    const Vector3 ahead = base + (moving ? own.velocity : ImpactPredictor::noseDirection(pose.angVec)).scaled(200.0f);
    ScreenPoint fpm;
    projectClamped(ahead, &fpm);
    record->setFlightPathMarker(fpm.x, fpm.y);
    const float values[6] = {pose.linVec.x,          pose.linVec.y,         pose.linVec.z,
                             pose.angVec.pitch.value(), pose.angVec.roll.value(), pose.angVec.yaw.value()};
    record->setOwnState(values, terrain, std::fabs(link->modelSize(aircraft)));
  }
  // Gear overspeed: above 450 kt with the gear down the gear is damaged, once.
  constexpr float kGearOverspeedKt = 450.0f;
  // The preferences may exempt the gear, except in a network game whose preferences do not apply.
  const bool exempt = (!isNetworkSession() || preferencesApply != 0) && SimPreferences::instance().word(7) != 0;
  // The factor turns m/s into knots, so the limit is reached at about 231.6 m/s. An invalid own
  // state has a speed of 0 and cannot trip it, and a gear failure already set prevents a repeat.
  if (own.trueAirspeed * 1.9427955f > kGearOverspeedKt && !exempt &&
      _lights.isOn(IndicatorLights::kGearDown) && !_failures.isSet(FailureFlags::kGear) && _specialIndicators.position(1) == 2)
    applyGearDamage();
  record->setSpeeds(value(5), value(6), value(7), value(16));
  // Without a target, bearing and closure rate are published as 0.
  CEntity* target = _sensors.hasTarget() ? sensorTarget() : nullptr;
  record->setTargetBearing(target ? relativeBearing(target, nullptr) : 0.0f);
  record->setClosureRate(target ? closureRate(target) : 0.0f);
  record->setFlightValueB(value(8));
  record->setFlightValueA(value(8));
  record->setFrameZeroWord(0);
  record->setFlightValue4(value(4));
  const bool inAir = airborne(t);
  // The warning tone (slot 0) while flight value 18 passes 0.5 in the air.
  holdSound(0, value(18) > 0.5f && inAir, SoundKey{24, 17, 0});
  int enable = _lights.isOn(IndicatorLights::kGearDown) ? 0 : 1;
  record->setWarningCue(own.valid ? updateCues(pose, terrain, t, &enable) : 0);
  record->setMfdPages(_mfdPages.data());
  record->setSystemMode(_systemMode);
  // The overlay fills the main view only while its camera shows something.
  if (overlayGuidanceState() == 0) _overlayFullView = 0;
  // Comes after the overlay flag may have been cleared, so the published view matches what the
  // camera can show.
  record->setViewMode(link->viewMode(_overlayFullView ? 1 : 0));
  float angles[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  link->viewAngles(t, angles);
  record->setViewAngles(angles);
  Vector3 at;
  if (link->viewMode(0) == 22 && _viewTarget && entityPosition(*_viewTarget, &at)) {
    ScreenPoint screen;
    projectClamped(at, &screen);
    record->setWeaponCameraScreen(screen.x, screen.y);
  }
  const float g = value(0);
  record->setLoadFactor(g);
  record->setAutopilotState(_autopilotState);
  // The over-g call every 4 s past the aircraft's limit, the high-g sound every 17 s past 6 g.
  if (g > value(27)) {
    // The call starts on a due frame only if the slot is empty. A frame that is not due empties
    // the slot, so the next due frame can call again.
    if (_overGTimer.due(t)) {
      if (_sounds[5] == 0) _sounds[5] = static_cast<int>(playSound(SoundKey{44, 9, 0}));
    } else {
      _sounds[5] = 0;
    }
  }
  if (g > 6.0f) {
    if (_highGTimer.due(t)) {
      if (_sounds[6] == 0) _sounds[6] = static_cast<int>(playSound(SoundKey{19, 0, 0}));
    } else {
      _sounds[6] = 0;
    }
  }
  if (_lights.isOn(IndicatorLights::kSpeedBrakes)) holdSound(2, inAir, SoundKey{28, 0, 0});
  record->setFrameTime(t);
  record->setAircraftName(_aircraftName.c_str());
  if (_offViewDisplay) _offViewContacts.update();
  publishWeaponCameraPoint(*record);
  record->setTimeCompression(static_cast<float>(link->timeCompression()));
  record->setWeaponModeFlag(isWeaponMode() ? 1 : 0);
}

// Without tracking, the record holds the look point and no entity. With tracking, the sensor
// target rule fills it and decides the result.
bool MCockpit::weaponCameraRecord(OverlayTarget* out) {
  KOV_ASSERT(out != nullptr);
  *out = OverlayTarget{};
  if (!_overlayTracking) {
    out->point = lookPoint();
    return true;
  }
  return sensorTargetRule(out);
}

void MCockpit::publishWeaponCameraPoint(CockpitDisplayData& record) {
  const std::int32_t noPoint[2] = {0, 0};
  OverlayTarget target;
  if (!_pointDesignation || !isWeaponMode() || !weaponCameraRecord(&target)) {
    // A flag of 0 tells the display that there is no point to draw.
    record.setWeaponCameraPoint(noPoint, 0);
    return;
  }
  Vector3 at = target.point;
  // The entity's present position is preferred over the recorded point. The point is assigned
  // again on failure because entityPosition may already have written unusable coordinates into the
  // variable.
  if (target.entity && !entityPosition(*target.entity, &at)) at = target.point;
  ScreenPoint screen;
  projectClamped(at, &screen);
  const std::int32_t point[2] = {screen.x, screen.y};
  record.setWeaponCameraPoint(point, _pointDesignation);
}

// Gives a name only in a networked session and only for a target whose seat belongs to a player;
// otherwise the string is empty.
std::string MCockpit::targetPilotName() const {
  const MultiplayerSession* session = multiplayerSessionPtr;
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (!_target || !session || !session->isNetworked() || !link) return {};
  const std::uint32_t key = link->entityKey(*_target);
  const int player = key != 0 ? session->getSeatOwner(key) : 0;
  return player > 0 ? session->getPlayerName(player) : std::string();
}

void MCockpit::applyGearDamage() { applyFailure(FailureFlags::kGear); }

std::uint32_t MCockpit::ownerKey() const {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  return link && _owner ? link->entityKey(*_owner) : 0;
}

// Rebuilds the single stored state on each call and returns a reference to it, so an earlier
// reference sees the new values. Copy the result if it must outlast another call; lookPoint may
// make one too.
const OwnFlightState& MCockpit::ownFlight(const SimTime& t) {
  _own = OwnFlightState{};
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (!link || !_owner || !link->pose(*_owner, t, &_own.pose)) return _own;
  const Vector3& p = _own.pose.linVec;
  // A position that is not finite leaves valid false, and callers must test that before using the
  // pose.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return _own;
  Vector3 v;
  // A bad velocity does not make the state invalid; it just stays at its default.
  if (link->velocity(*_owner, t, &v) && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) _own.velocity = v;
  auto value = [&](int parameter, float fallback) {
    const float x = link->motionParameter(*_owner, parameter, t);
    return std::isfinite(x) ? x : fallback;
  };
  _own.trueAirspeed = value(5, 0.0f);
  _own.groundSpeed = value(6, 0.0f);
  // The fallback is 1 g, the load of level flight, not 0.
  _own.loadFactor = value(0, 1.0f);
  _own.angleOfAttack = value(4, 0.0f);
  _own.valid = true;
  return _own;
}

int MCockpit::viewMode() const {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  return link ? link->viewMode(0) : 0;
}

bool MCockpit::cameraPose(SixDegFreedom* out) const {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  return link && out && link->cameraPose(0, currentSimTime(), out);
}

bool MCockpit::screenPointInView(std::int32_t x, std::int32_t y) const {
  CockpitScreen* screen = UpLink<CockpitScreen>::get();
  // Without a screen interface, a 640 by 480 view is assumed, so x runs from 0 to 639 and y from 0
  // to 479.
  return screen ? screen->pointInView(x, y) : x >= 0 && x < 640 && y >= 0 && y < 480;
}

bool MCockpit::pointInOutsideView(std::int32_t x, std::int32_t y) const {
  CockpitScreen* screen = UpLink<CockpitScreen>::get();
  return screen && screen->pointInOutsideView(x, y);
}

ScreenPoint MCockpit::referenceScreenPoint() const {
  CockpitScreen* screen = UpLink<CockpitScreen>::get();
  return screen ? screen->referencePoint() : ScreenPoint{320, 240};
}

ScreenPoint MCockpit::panelCursor() const {
  CockpitScreen* screen = UpLink<CockpitScreen>::get();
  return screen ? screen->cursor() : ScreenPoint{320, 240};
}

// Prefers the screen's aim point in the listed views or with the overlay filling the main view.
// Otherwise it takes a point ten million units along the camera's nose, which serves as a
// direction rather than a place on the ground. Without a camera pose, the own aircraft's is used.
Vector3 MCockpit::lookPoint() {
  CockpitScreen* screen = UpLink<CockpitScreen>::get();
  const int mode = viewMode();
  Vector3 aim;
  if ((mode == 1 || mode == 22 || mode == 18 || _overlayFullView) && screen && screen->aimPoint(&aim) &&
      std::isfinite(aim.x) && std::isfinite(aim.y) && std::isfinite(aim.z))
    return aim;
  SixDegFreedom camera;
  if (!cameraPose(&camera)) {
    const OwnFlightState& own = ownFlight(currentSimTime());
    camera = own.pose;
  }
  return camera.linVec + ImpactPredictor::noseDirection(camera.angVec).scaled(1.0e7f);
}

// The result is written only once all three values are known to be finite, so a false return
// leaves it untouched.
bool MCockpit::weaponEnvelope(CEntity* target, WeaponEnvelope* out) {
  StoreWeapons* link = UpLink<StoreWeapons>::get();
  CEntity* weapon = _sms.stations().selectNext();
  if (!link || !weapon || !out) return false;
  float e[3] = {0.0f, 0.0f, 0.0f};
  if (!link->envelope(*weapon, target, e) || !std::isfinite(e[0]) || !std::isfinite(e[1]) || !std::isfinite(e[2]))
    return false;
  *out = {e[0], e[1], e[2]};
  return true;
}

// The record's spare field has two meanings: for a missile it is the seeker class, for other
// stores the speed loss read by selectedWeaponSpeedLoss. Each method returns 0 for the other kind
// and for an empty station.
int MCockpit::selectedSeekerClass() const {
  const StoreStation* s = _sms.stations().currentStation();
  if (!s || s->rounds() <= 0 || !StoreKind::isMissile(s->recordKind())) return 0;
  const float c = s->record().spare;
  // The fraction is dropped, so 2.7 gives class 2, while 0.9 and 5.0 give 0. The range test comes
  // before the cast because converting an oversized float to int is undefined.
  return std::isfinite(c) && c >= 1.0f && c < 5.0f ? static_cast<int>(c) : 0;
}

float MCockpit::selectedWeaponSpeedLoss() const {
  const StoreStation* s = _sms.stations().currentStation();
  if (!s || s->rounds() <= 0 || StoreKind::isMissile(s->recordKind())) return 0.0f;
  const float loss = s->record().spare;
  return std::isfinite(loss) && loss > 0.0f ? loss : 0.0f;
}

// On false the output may still hold coordinates that are not finite, so callers must not use it.
bool MCockpit::entityPosition(CEntity& entity, Vector3* out) const {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  return link && out && link->entityPosition(entity, currentSimTime(), out) && std::isfinite(out->x) &&
         std::isfinite(out->y) && std::isfinite(out->z);
}

Vector3 MCockpit::entityVelocity(CEntity& entity) const {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  const Vector3 v = link ? link->entityVelocity(entity, currentSimTime()) : Vector3();
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? v : Vector3();
}

// A mode without a handler is ignored and the current one stays. Setting the mode that is already
// active still restarts its handler.
void MCockpit::setCurrentMode(std::int32_t mode) {
  CockpitModeHandler* handler = _modeHandlers.handler(mode);
  if (!handler) return;
  _modeIndex = mode;
  handler->restart();
}

// Picks the entity drawn closest to the cursor, in the listed views only. There is no limit on the
// distance from the cursor, so a lone pickable entity in view is chosen even from the far side of
// the screen.
CEntity* MCockpit::pickEntityUnderCursor(CEntity* exclude) {
  const int mode = viewMode();
  SensorWorld* world = sensorWorld();
  SixDegFreedom camera;
  if ((mode != 1 && mode != 18 && mode != 22 && mode != 5) || !world || !cameraPose(&camera)) return nullptr;
  constexpr float kHalfRange = 4635.0f;
  // The centre lies one search radius ahead of the camera, so the searched space begins at the
  // camera and reaches 9270 units along its nose.
  const Vector3 centre = camera.linVec + ImpactPredictor::noseDirection(camera.angVec).scaled(kHalfRange);
  std::vector<CEntity*> near;
  world->entitiesNear(centre, kHalfRange, near);
  const ScreenPoint cursor = panelCursor();
  std::int64_t best = 2147483647;
  CEntity* picked = nullptr;
  std::vector<CEntity*> seen;
  for (CEntity* e : near) {
    // The search may return an entity more than once; repeats are skipped, as is the excluded one.
    if (!e || e == exclude || std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
    seen.push_back(e);
    const std::int32_t type = world->objectType(*e);
    const bool pickable = type == 1 || type == 2 || type == 3 || type == 5 || type == 6 || (type >= 8 && type <= 13) ||
                          type == 15 || type == 16 || type == 28 || type == 29 || type == 30;
    Vector3 at;
    ScreenPoint screen;
    if (!pickable || !entityPosition(*e, &at) || !projectPoint(at, &screen)) continue;
    const std::int64_t dx = screen.x - cursor.x, dy = screen.y - cursor.y;
    // Compares squared pixel distances, which avoids a square root: 3 across and 4 down gives 25.
    // On a tie the earlier entity stays.
    if (dx * dx + dy * dy < best) {
      best = dx * dx + dy * dy;
      picked = e;
    }
  }
  return picked;
}

// Looks in order at the sensors' target, the designation handler's target in modes 1 and 8, and
// the stored target. The first one found wins.
CEntity* MCockpit::designatedTarget() {
  if (CEntity* t = _sensors.hasTarget() ? sensorTarget() : nullptr) return t;
  if (_modeIndex == 1 || _modeIndex == 8) {
    auto* designation = dynamic_cast<DesignationHandler*>(_modeHandlers.handler(_modeIndex));
    if (CEntity* t = designation ? designation->target() : nullptr) return t;
  }
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (!_target) return nullptr;
  const std::int32_t status = link ? link->entityStatus(*_target) : -1;
  // Status 4 or 5 rules out the stored target. Without an aircraft link the status is -1, so the
  // target is returned unchecked.
  return status == 4 || status == 5 ? nullptr : _target;
}


// Gives the load factor only for the player's own cockpit while the player controls the aircraft;
// otherwise both outputs are 0. Either pointer may be null.
void MCockpit::motionValueForView(float* value, int* applies) const {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  const bool own = link && _owner && playerCockpitPtr == this && link->playerControlled(*_owner);
  if (value) *value = own ? link->motionParameter(*_owner, 0, currentSimTime()) : 0.0f;
  if (applies) *applies = own ? 1 : 0;
}

void MCockpit::storeReleased(CEntity* weapon, std::int32_t typeCode, const SimTime& t) {
  if (!weapon || typeCode == kChaff || typeCode == kFlare || typeCode == kGunRound) return;
  // Every store that gets past the filter becomes the last weapon, but only the two designated
  // types below also move the weapon view.
  _lastWeapon = weapon;
  if (typeCode != kDesignatedA && typeCode != kDesignatedB) return;
  if (CockpitAircraft* link = UpLink<CockpitAircraft>::get()) link->setWeaponView(*weapon, t);
}

