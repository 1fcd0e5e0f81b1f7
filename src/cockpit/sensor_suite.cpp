/*
 * Holds one sensor per radar mode, all working on one shared contact table, and decides which of
 * them is current. Mode 0 is none, 1 standby, 2 the lock, 3 to 6 air modes, and 7 and 8 ground
 * modes. Commands act on the current sensor and mark the suite changed; update() moves into or out
 * of the lock as targets come and go, then publishes. The cold flag records that the suite was
 * stopped, so the next wake() does a full start. createSensors() must run before any mode can be
 * chosen.
 */
#include "cockpit/sensor_suite.h"

#include <cmath>

#include "cockpit/cockpit_display_data.h"
#include "cockpit/mcockpit.h"
#include "cockpit/sensor_kinds.h"
#include "cockpit/sensor_radar.h"
#include "kernel/sim_unit.h"

namespace {

// Per cockpit type: range steps and detection range (nm) of modes 4, 5, 6, 3, 8 and 7.
struct TypeTable {
  SensorSuite::ModeEntry m4, m5, m6, m3, m8, m7;
};
// Entries are positional, in the order of the fields above, with mode 3 after 6 and mode 8 before
// 7. A pair of zeros means the type lacks that mode: type 4 has no mode 5.
constexpr TypeTable kTables[9] = {
    {{6, 90}, {4, 40}, {2, 10}, {2, 10}, {4, 40}, {4, 20}}, {{5, 45}, {4, 35}, {2, 10}, {2, 10}, {4, 40}, {4, 30}},
    {{5, 55}, {4, 40}, {2, 10}, {2, 10}, {5, 60}, {5, 40}}, {{6, 90}, {4, 40}, {2, 10}, {2, 10}, {5, 60}, {5, 40}},
    {{2, 8}, {0, 0}, {1, 5}, {1, 5}, {2, 10}, {2, 10}},     {{4, 25}, {0, 0}, {2, 10}, {2, 10}, {2, 10}, {2, 10}},
    {{2, 8}, {0, 0}, {1, 5}, {1, 5}, {2, 10}, {2, 10}},     {{5, 45}, {4, 35}, {2, 10}, {2, 10}, {2, 10}, {2, 10}},
    {{4, 25}, {0, 0}, {2, 10}, {2, 10}, {4, 40}, {4, 25}},
};

// One correction of 2 pi at most.
float wrapOnce(float a) {
  if (a > kPiF) return a - 2.0f * kPiF;
  if (a < -kPiF) return a + 2.0f * kPiF;
  return a;
}

}  // namespace

SensorSuite::ModeEntry SensorSuite::modeEntry(std::int32_t cockpitType, std::int32_t mode) {
  if (cockpitType < 0 || cockpitType > 8) return {0, 0};
  const TypeTable& t = kTables[cockpitType];
  switch (mode) {
    case 3: return t.m3;
    case 4: return t.m4;
    case 5: return t.m5;
    case 6: return t.m6;
    case 7: return t.m7;
    case 8: return t.m8;
    // Zero steps tell createSensors() to build nothing. Mode 2 ends here too, as its ranges are
    // borrowed from another mode.
    default: return {0, 0};
  }
}

SensorSuite::SensorSuite() = default;
SensorSuite::~SensorSuite() = default;

void SensorSuite::refreshStores() {
  if (MCockpit* c = cockpit()) c->sms().dropMissileGuidance();
}

Sensor* SensorSuite::sensorOf(std::int32_t mode) const {
  // Slot 0 belongs to mode 2, so mode 8 sits in slot 6. Modes 0 and 1 have no sensor and give
  // null.
  return mode >= 2 && mode <= 8 ? _sensors[static_cast<std::size_t>(mode - 2)].get() : nullptr;
}

void SensorSuite::createSensors() {
  const std::int32_t type = cockpit() ? cockpit()->cockpitType() : 1;
  CEntity* owner = cockpit() ? cockpit()->owner() : nullptr;
  // The old sensors are destroyed here, so a pointer taken from sensorOf() earlier must not be
  // used afterwards.
  for (auto& s : _sensors) s.reset();
  auto place = [&](std::int32_t mode, std::unique_ptr<Sensor> sensor) {
    sensor->setOwner(owner);
    _sensors[static_cast<std::size_t>(mode - 2)] = std::move(sensor);
  };
  // The order sets the default: the first mode that exists becomes the air mode, so search comes
  // before boresight. A mode already chosen is kept unless reset() has zeroed it.
  for (const std::int32_t mode : {4, 5, 6, 3}) {
    const ModeEntry e = modeEntry(type, mode);
    if (e.steps <= 0) continue;
    switch (mode) {
      case 4: place(mode, std::make_unique<AirSearchSensor>(&_table, e.steps, e.rangeNm)); break;
      case 5: place(mode, std::make_unique<AirTrackSensor>(&_table, e.steps, e.rangeNm)); break;
      case 6: place(mode, std::make_unique<AutoAcquireSensor>(&_table, e.steps, e.rangeNm)); break;
      default: place(mode, std::make_unique<BoresightSensor>(&_table, e.steps, e.rangeNm)); break;
    }
    if (_airMode == 0) _airMode = mode;
  }
  // The lock follows with the search sensor's ranges, else the auto-acquire sensor's.
  const ModeEntry lock = modeEntry(type, 4).steps > 0 ? modeEntry(type, 4) : modeEntry(type, 6);
  if (lock.steps > 0) place(2, std::make_unique<LockSensor>(&_table, lock.steps, lock.rangeNm));
  // Mode 7 comes first and so is the default ground mode where the type has it.
  for (const std::int32_t mode : {7, 8}) {
    const ModeEntry e = modeEntry(type, mode);
    if (e.steps <= 0) continue;
    if (mode == 7)
      place(mode, std::make_unique<MovingGroundSensor>(&_table, e.steps, e.rangeNm));
    else
      place(mode, std::make_unique<GroundSensor>(&_table, e.steps, e.rangeNm));
    if (_groundMode == 0) _groundMode = mode;
  }
  setState(kReset);
}

void SensorSuite::reset() {
  _mode = _airMode = _groundMode = 0;
  _airBand = 1;
  _cold = 1;
  _off = _pointFlag = _pointDesignated = _boresight = 0;
  setState(kReset);
}

void SensorSuite::start() {
  // A cold suite is not started from here; wake() clears the flag before it calls this.
  if (_cold) return;
  if (Sensor* s = currentSensor()) {
    s->clearTracks();
    s->onStart();
    setState(kStarted);
    scanNow();
  }
  // Kept so that leaveBoresight() has a mode to return to.
  _previousMode = _mode;
}

void SensorSuite::publish(Sensor& sensor, std::int32_t kind, bool withPoint, float sectorWidth) {
  if (!cockpitDisplayDataPtr) return;
  std::array<TrackSource, TrackTableBlock::kRecords> sources{};
  // The block is held by reference, so its count and the copied sources come from the same call.
  const TrackTableBlock& block = sensor.trackTable();
  trackSources(block, sources.data(), static_cast<int>(sources.size()));
  cockpitDisplayDataPtr->setAirTracks(sources.data(), static_cast<std::int32_t>(block.count), kind, sensor.rangeIndex(),
                                      withPoint ? _pointFlag : 0, withPoint ? _pointDesignated : 0,
                                      withPoint && hasTarget() ? 1 : 0, sectorWidth);
  publishMapMode(withPoint ? kind : 0);
}

void SensorSuite::publishMapMode(std::int32_t kind) {
  // The ground map shows its expanded picture while the point flag is up, and the picked
  // point's cross while a point is designated; every other picture shows neither.
  if (!cockpitDisplayDataPtr) return;
  const bool map = kind == kGroundMapMode;
  cockpitDisplayDataPtr->setRadarMapMode(map ? _pointFlag : 0, map ? _pointDesignated : 0);
}

void SensorSuite::stop() {
  // The emptied picture is sent before the mode is zeroed below, since a mode under 2 counts as
  // having no sensor.
  if (!_off && _mode >= 2) {
    for (auto& s : _sensors)
      if (s) s->clearTracks();
    if (Sensor* s = currentSensor()) publish(*s, 0, false, 0.0f);
  }
  _pointFlag = _pointDesignated = 0;
  _cold = 1;
  _mode = 0;
  _airBand = 1;
  setState(kStopped);
}

bool SensorSuite::hasTarget() const {
  // This guard stands before each use of the current sensor: off, no mode and standby all behave
  // as having no target.
  const Sensor* s = (_off || _mode < 2) ? nullptr : currentSensor();
  return s && s->hasTrack();
}

CEntity* SensorSuite::currentTarget() const {
  const Sensor* s = (_off || _mode < 2) ? nullptr : currentSensor();
  return s ? s->currentEntity() : nullptr;
}

ContactRecord* SensorSuite::currentRecord() const {
  const Sensor* s = (_off || _mode < 2) ? nullptr : currentSensor();
  return s ? s->currentTrack() : nullptr;
}

void SensorSuite::wake(bool wasStandby) {
  // A running suite only rescans and keeps its tracks. After a stop or standby the full start
  // clears them first.
  if (!_cold && !wasStandby) {
    scanNow();
    return;
  }
  _cold = 0;
  start();
}

void SensorSuite::nextMode() {
  if (_off) return;
  const bool wasStandby = _mode == 1;
  if (_airBand) {
    if (!hasMode(4) && !hasMode(5) && !hasMode(6)) return;
    // From 6 the count wraps to 0 and is lifted to 4; a type without mode 5 goes from 4 straight
    // to 6. The test above guarantees that some mode ends the loop.
    do {
      _airMode = (_airMode + 1) % 7;
      if (_airMode < 4) _airMode = 4;
    } while (!hasMode(_airMode));
    // The lock is released while the mode is still 2, so the release reaches the lock's own
    // sensor.
    if (_mode == 2) releaseLock();
    _mode = _airMode;
  } else {
    if (!hasMode(7) && !hasMode(8)) return;
    do {
      _groundMode = (_groundMode + 1) % 9;
      if (_groundMode < 7) _groundMode = 7;
    } while (!hasMode(_groundMode));
    _mode = _groundMode;
  }
  wake(wasStandby);
  refreshStores();
  setChanged();
}

void SensorSuite::prevMode() {
  if (_off) return;
  const bool wasStandby = _mode == 1;
  if (_airBand) {
    if (!hasMode(4) && !hasMode(5) && !hasMode(6)) return;
    std::int32_t m = _mode;
    do {
      // Counting starts from the actual mode, not the remembered air mode: from the lock, 2 goes
      // to 1 and wraps to 6.
      m = m - 1;
      if (m < 4) m = 6;
    } while (!hasMode(m));
    _mode = _airMode = m;
  } else {
    if (!hasMode(7) && !hasMode(8)) return;
    std::int32_t m = _mode;
    do {
      m = m - 1;
      // The count is held at 7, so without the second loop condition a type lacking mode 7 would
      // never leave the loop. The line after it then picks 8.
      if (m < 7) m = 7;
    } while (!hasMode(m) && m != 7);
    if (!hasMode(m)) m = 8;
    _mode = _groundMode = m;
  }
  wake(wasStandby);
  refreshStores();
  setChanged();
}

Sensor* SensorSuite::setMode(std::int32_t m) {
  if (_off) return nullptr;
  if (m == 2) {
    auto* lock = dynamic_cast<LockSensor*>(sensorOf(2));
    // The lock finds no target by itself: it takes over the record of the sensor being left. When
    // the lock is already current, its record stays as it is.
    if (Sensor* from = currentSensor(); lock && from && from != lock) {
      lock->setTrack(from->currentTrack());
      lock->designateCurrent();
    }
  } else if (_mode == 2) {
    refreshStores();
  }
  // A mode the type lacks leaves the current one in place, and the result is then null.
  if (hasMode(m)) _mode = m;
  setChanged();
  return sensorOf(m);
}

void SensorSuite::toggleBand() {
  if (_off) return;
  const bool wasStandby = _mode == 1;
  // From cold the suite comes up in the air band, whichever band was last used.
  if (!_airBand || _cold) {
    if (_airMode != 0) {
      releaseLock();
      _airBand = 1;
      _mode = _airMode;
      if (Sensor* s = currentSensor()) s->setAirFlag(1);
    }
  } else if (_groundMode != 0) {
    releaseLock();
    _airBand = 0;
    _mode = _groundMode;
    if (Sensor* s = currentSensor()) s->setAirFlag(0);
  }
  wake(wasStandby);
  refreshStores();
  setChanged();
}

void SensorSuite::standby() {
  if (_off) return;
  // A cold suite has nothing to clear, so only the mode changes; the next wake() does the full
  // start.
  if (_cold) {
    _mode = 1;
    return;
  }
  if (_mode == 1) return;
  stop();
  // Must follow stop(), which sets the mode to 0.
  _mode = 1;
  refreshStores();
  if (cockpitDisplayDataPtr)
    cockpitDisplayDataPtr->setAirTracks(nullptr, 0, 1, 0, _pointFlag, _pointDesignated, 0, 0.0f);
  publishMapMode(1);
}

void SensorSuite::switchOn() {
  if (!_off) return;
  start();
  _off = 0;
  setChanged();
}

void SensorSuite::switchOff() {
  if (state() == kStopped) return;
  stop();
  _off = 1;
  setChanged();
}

void SensorSuite::rangeStep(bool up) {
  Sensor* s = (_off || _mode < 2) ? nullptr : currentSensor();
  if (!s) return;
  s->rangeStep(up);
  setChanged();
  // The scan follows the step so that the table is filled for the new range.
  scanNow();
}

void SensorSuite::nextTarget(bool forward) {
  Sensor* s = (_off || _mode < 2) ? nullptr : currentSensor();
  if (!s) return;
  s->nextTarget(forward);
  refreshStores();
  setChanged();
}

void SensorSuite::auxCommand() {
  Sensor* s = (_off || _mode < 2) ? nullptr : currentSensor();
  if (!s) return;
  s->auxCommand();
  setChanged();
}

void SensorSuite::scanNow() {
  Sensor* s = (_off || _mode < 2) ? nullptr : currentSensor();
  if (!s) return;
  s->scan();
  setChanged();
}

bool SensorSuite::lockByKey(std::uint32_t key) {
  Sensor* s = (_off || _mode < 2) ? nullptr : currentSensor();
  if (!s) return false;
  setChanged();
  refreshStores();
  const bool found = s->selectByKey(key, true);
  // Only mode 5 goes to the lock here, because autoModeSwitch() leaves it out. The other air modes
  // are moved by the next update().
  if (found && _mode == 5) setMode(2);
  return found;
}

bool SensorSuite::selectByKey(std::uint32_t key) {
  Sensor* s = (_off || _mode < 2) ? nullptr : currentSensor();
  if (!s) return false;
  setChanged();
  return s->selectByKey(key, false);
}

void SensorSuite::releaseLock() {
  Sensor* s = (_off || _mode < 2) ? nullptr : currentSensor();
  // A target takes precedence over a designated point, so with both present one call drops only
  // the target.
  if (s && hasTarget()) {
    s->releaseDesignation();
    refreshStores();
    // With the target gone, this takes the suite out of mode 2 and back to searching.
    autoModeSwitch();
  } else if (_pointDesignated) {
    _designatedPoint.x = _designatedPoint.y = 0.0f;
    _pointDesignated = 0;
  }
}

void SensorSuite::designatePoint(std::int32_t x, std::int32_t y) {
  // A point and a target are not held together, so the target is given up first.
  if (hasTarget()) releaseLock();
  SensorWorld* world = sensorWorld();
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  // The height comes from the terrain, or is 0 without a world.
  _designatedPoint = {fx, fy, world ? world->terrainHeight(fx, fy) : 0.0f};
  _pointDesignated = 1;
  setChanged();
}

void SensorSuite::togglePointFlag() {
  // The flag can be raised only while a point is designated.
  if (!_pointDesignated) return;
  _pointFlag = _pointFlag ? 0 : 1;
  setChanged();
}

void SensorSuite::enterBoresight() {
  if (_off || _mode < 3 || _mode > 8) return;
  _previousMode = _mode;
  _boresight = 1;
  setMode(3);
}

void SensorSuite::leaveBoresight() {
  if (_off || _mode < 2) return;
  // If boresight has already led to a lock, the lock is kept. Clearing the flag then makes a later
  // loss of the target return to the air mode instead of mode 3.
  if (_mode != 2) setMode(_previousMode);
  _boresight = 0;
}

void SensorSuite::autoModeSwitch() {
  // Mode 5 is left out because its hasTrack() is true for any current track, which would force a
  // lock on the first contact.
  if (_airBand && _mode != 5 && _mode != 2 && hasTarget()) {
    setMode(2);
  } else if (_mode == 2 && !hasTarget()) {
    refreshStores();
    setMode(_boresight ? 3 : _airMode);
    scanNow();
  }
}

std::int32_t SensorSuite::update() {
  if (_off || _mode < 2) return 0;
  Sensor* s = currentSensor();
  if (!s) return 0;
  SensorWorld* world = sensorWorld();
  CEntity* owner = cockpit() ? cockpit()->owner() : nullptr;
  SixDegFreedom pose;
  const bool havePose = world && owner && world->pose(*owner, currentSimTime(), &pose);
  // Without a pose the remembered yaw stands in, so the change sent to the display is zero.
  const float yaw = havePose ? static_cast<float>(pose.angVec.yaw) : _yaw;
  if (!_rememberedYaw && havePose) {
    _rememberedYaw = true;
    _yaw = yaw;
  }
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setYawChange(wrapOnce(_yaw - yaw));
  float horizontal = 0.0f;
  float bar = 0.0f;
  s->sweepPosition(&horizontal, &bar);
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setSweep(horizontal, bar);
  autoModeSwitch();
  // Other modes publish only after a change; the lock goes on every time, as its target keeps
  // moving.
  if (state() != kChanged && _mode != 2) return 0;
  if (_mode == 2) scanNow();
  // autoModeSwitch() may have changed the mode, so the pointer fetched at the top may belong to
  // the mode just left.
  s = currentSensor();
  if (!s) return 0;
  // The width is the whole sector: a half angle of 60 degrees gives 120, about 2.09 radians.
  publish(*s, s->kind(), true, 2.0f * std::acos(s->halfAngleCos()));
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setYawChange(0.0f);
  // The picture just sent was taken at this yaw, so later changes are measured from it.
  _yaw = yaw;
  setState(kPublished);
  return 1;
}
