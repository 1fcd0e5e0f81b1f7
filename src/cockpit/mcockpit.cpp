#include "cockpit/mcockpit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "kernel/force_feedback.h"
#include "kernel/game_events.h"
#include "kernel/settings.h"
#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "platform/kov_assert.h"

CockpitMessageList* cockpitMessageListPtr = nullptr;
MCockpit* playerCockpitPtr = nullptr;
OverlayTarget overlayTargetRecord;
std::int32_t cockpitColourStep = 0;
std::int32_t textMessagesOn = 1;

CockpitMessageList::CockpitMessageList() {
  for (int i = 0; i < kLines; ++i) order[static_cast<std::size_t>(i)] = i;
}

void CockpitMessageList::addLine(std::string_view text) {
  // The oldest slot sits at the end of the order; it becomes the newest.
  int slot = order[kLines - 1];
  std::rotate(order.begin(), order.end() - 1, order.end());
  auto& buffer = lines[static_cast<std::size_t>(slot)];
  std::size_t n = std::min(text.size(), buffer.size() - 1);
  std::memcpy(buffer.data(), text.data(), n);
  buffer[n] = '\0';
}

void CockpitMessageList::addWrapped(std::string_view text, int width) {
  std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 1;
  while (!text.empty()) {
    if (text.size() <= w) {
      addLine(text);
      return;
    }
    std::size_t cut = text.rfind(' ', w);
    if (cut == std::string_view::npos || cut == 0) cut = w;
    addLine(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
}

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
constexpr int kSelectionSteps = 11;

}  // namespace

void MCockpit::postCockpitMessage(const char* const* text) {
  if (!textMessagesOn || !text || !*text || !cockpitMessageListPtr) return;
  // Callers hand literals and shared texts: the capital goes into a copy.
  std::string message(*text);
  if (!message.empty()) message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
  constexpr std::size_t kWidth = 40;
  if (message.size() < kWidth) {
    cockpitMessageListPtr->addLine(message);
    return;
  }
  std::size_t cut = kWidth - 1;
  for (std::size_t i = kWidth - 1; i >= 1; --i) {
    if (message[i] == ' ') {
      cut = i;
      break;
    }
  }
  cockpitMessageListPtr->addLine(std::string_view(message).substr(0, cut + 1));
  cockpitMessageListPtr->addWrapped(std::string_view(message).substr(cut + 1), static_cast<int>(kWidth));
}

MCockpit::MCockpit(CEntity* owner) : _owner(owner) {
  CockpitSubsystem* parts[] = {&_sensors,           &_sms,          &_navigation, &_failures, &_lights,
                               &_specialIndicators, &_engineGauges, &_contacts,   &_offViewContacts};
  for (CockpitSubsystem* part : parts) part->setCockpit(this);
  _targetMarker.setCockpit(this);
  _radar.bind(this);
  _mfdPages = {kRadarPage, kStoresPage, kPage9};
  _modeIndex = 0;
  _systemMode = 0;
  _overlayIndex = 0;
  _colourStep = cockpitColourStep;
}

MCockpit::~MCockpit() {
  cancelPeriodicEvents();
  for (std::uint32_t& id : _eventIds)
    if (id) cancelSimEvent(id);
  if (playerCockpitPtr == this) playerCockpitPtr = nullptr;
}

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
  setState(kReset);
}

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
    _mfdPages[1] = _cockpitInfo2 != 0 ? kStoresPage : kPage7;
  }
  CockpitSubsystem* parts[] = {&_sms,   &_navigation,        &_failures, &_engineGauges,  &_contacts,
                               &_radar, &_specialIndicators, &_lights,   &_offViewContacts};
  for (CockpitSubsystem* part : parts) part->reset();
  _aircraftName.clear();
  setState(kReset);
  _damageAccumulator = 0.0f;
  _sensors.switchOn();
  for (int i = 0; i < 2 && !_sensors.inAirBand(); ++i) _sensors.toggleBand();
}

bool MCockpit::airborne(const SimTime& t) const {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (!link || !_owner || !link->flying(*_owner)) return false;
  return link->motionParameter(*_owner, kOnGroundParameter, t) == 0.0f;
}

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
    for (int i = 0; i < kSelectionSteps && _sensors.mode() != _savedSensorMode && _sensors.mode() <= 6; ++i)
      _sensors.nextMode();
  }
  _radar.start();
  _radar.setChanged();
  _offViewContacts.start();
  _offViewContacts.setChanged();
  // A start over a running start replaces its periodic events.
  cancelPeriodicEvents();
  quickUpdate();
  slowUpdate();
  _quickEventId = scheduleSimEvent(std::make_unique<MCockpitQuickUpdateEvent>(this), now + kQuickPeriod, kQuickPeriod);
  _slowEventId = scheduleSimEvent(std::make_unique<CockpitSlowUpdateEvent>(this), now + kSlowPeriod, kSlowPeriod);
  if (cockpitDisplayDataPtr) {
    cockpitDisplayDataPtr->setCockpitType(_cockpitType);
    cockpitDisplayDataPtr->setEngineCount(_twinEngine ? 2 : 1);
  }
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
    for (int i = 0; i < kSelectionSteps && _sms.currentWeaponModel() != kGunModel; ++i) {
      _sms.selectNextAirToAir();
      _sms.update();
    }
  } else if (inAir && _sensors.mode() == 0 && _savedSensorMode != 0) {
    _sensors.toggleBand();
  }
  if (link && _owner) link->setCockpitView(*_owner, now);
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setViewMode(kCockpitViewMode);
  _overlayFullView = 0;
  _flirPod = _sms.hasFlirPod() ? 1 : 0;
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setFlirPodFitted(_flirPod);
  setState(kStarted);
}

void MCockpit::stop() {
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
  _savedSensorMode = mode == 0 || mode == 1 ? mode : (_sensors.inAirBand() ? _sensors.airMode() : _sensors.groundMode());
  _sensors.stop();
  _offViewContacts.stop();
  cancelPeriodicEvents();
  _offViewDisplay = 0;
  if (cockpitDisplayDataPtr) {
    cockpitDisplayDataPtr->setQueueDisplayOn(0);
    cockpitDisplayDataPtr->setViewMode(kStoppedViewMode);
  }
  if (link && _owner) link->showExterior(*_owner);
  setState(kStopped);
}

std::int32_t MCockpit::update() {
  const std::int32_t s = state();
  if (s != kStarted && s != kPublished && s != kChanged) return 0;
  publishDisplayState(currentSimTime());
  _navigation.update();
  _sms.update();
  _sensors.update();
  _targetMarker.update();
  _contacts.update();
  _radar.update();
  _engineGauges.update();
  _failures.update();
  _specialIndicators.update();
  _lights.update();
  setState(kPublished);
  return 1;
}

void MCockpit::quickUpdate() {
  ++_quickUpdates;
  if (_offViewDisplay) _offViewContacts.setChanged();
}

void MCockpit::slowUpdate() {
  ++_slowUpdates;
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  SixDegFreedom pose;
  if (link && _owner && link->pose(*_owner, currentSimTime(), &pose)) _navigation.checkCapture(pose.linVec);
  _contacts.refresh();
  _sensors.scanNow();
  _radar.scanNow();
}

void MCockpit::publishDisplayState(const SimTime& t) {
  CockpitDisplayData* record = cockpitDisplayDataPtr;
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (!record || !link || !_owner) return;
  CEntity& aircraft = *_owner;
  record->setTargetPilotName("");
  SixDegFreedom pose;
  if (link->pose(aircraft, t, &pose)) {
    const float values[6] = {pose.linVec.x,          pose.linVec.y,         pose.linVec.z,
                             pose.angVec.pitch.value(), pose.angVec.roll.value(), pose.angVec.yaw.value()};
    record->setOwnState(values, link->terrainHeight(pose.linVec.x, pose.linVec.y), std::fabs(link->modelSize(aircraft)));
  }
  auto value = [&](int parameter) {
    const float v = link->motionParameter(aircraft, parameter, t);
    return std::isfinite(v) ? v : 0.0f;
  };
  record->setSpeeds(value(5), value(6), value(7), value(16));
  record->setTargetBearing(0.0f);
  record->setClosureRate(0.0f);
  record->setFlightValueB(value(8));
  record->setFlightValueA(value(8));
  record->setFrameZeroWord(0);
  record->setFlightValue4(value(4));
  record->setMfdPages(_mfdPages.data());
  record->setSystemMode(_systemMode);
  record->setViewMode(link->viewMode(0));
  record->setLoadFactor(value(0));
  record->setAutopilotState(_autopilotState);
  record->setFrameTime(t);
  record->setAircraftName(_aircraftName.c_str());
  record->setTimeCompression(static_cast<float>(link->timeCompression()));
}

void MCockpit::receiveCheat(const Command&) {}

void MCockpit::motionValueForView(float* value, int* applies) const {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  const bool own = link && _owner && playerCockpitPtr == this && link->playerControlled(*_owner);
  if (value) *value = own ? link->motionParameter(*_owner, 0, currentSimTime()) : 0.0f;
  if (applies) *applies = own ? 1 : 0;
}

void MCockpit::onHit(float, const EntityId&) { ++_hits; }

void MCockpit::storeReleased(CEntity* weapon, std::int32_t typeCode, const SimTime& t) {
  if (!weapon || typeCode == kChaff || typeCode == kFlare || typeCode == kGunRound) return;
  _lastWeapon = weapon;
  if (typeCode != kDesignatedA && typeCode != kDesignatedB) return;
  if (CockpitAircraft* link = UpLink<CockpitAircraft>::get()) link->setWeaponView(*weapon, t);
}

