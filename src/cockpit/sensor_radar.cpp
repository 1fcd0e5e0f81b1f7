/*
 * Runs the ground-emitter sensor as a cockpit subsystem and copies its track table into display
 * records. Commands change the tracks and raise the changed state; update() then publishes once
 * and lowers it. Between publications update() sends only how far the nose has turned since the
 * last one, so the display can shift a picture that is not redrawn. The off flag gates almost
 * every entry point.
 */
#include "cockpit/sensor_radar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "cockpit/mcockpit.h"
#include "kernel/sim_unit.h"

namespace {

// One correction of 2 pi at most, as the display expects.
float wrapOnce(float a) {
  // Remembered yaw 3.0 minus current yaw -3.0 gives 6.0, which becomes about -0.28: the short way
  // round.
  if (a > kPiF) return a - 2.0f * kPiF;
  if (a < -kPiF) return a + 2.0f * kPiF;
  return a;
}

}  // namespace

int trackSources(const TrackTableBlock& block, TrackSource* out, int max) {
  SensorWorld* world = sensorWorld();
  // The smallest of the three limits wins, so neither the block nor the caller's array is overrun.
  const int n = std::min({static_cast<int>(block.count), max, TrackTableBlock::kRecords});
  const SimTime now = currentSimTime();
  for (int i = 0; i < n; ++i) {
    const ContactRecord& r = block.records[static_cast<std::size_t>(i)];
    TrackSource& s = out[i];
    s = TrackSource{};
    s.position = {r.x, r.y, r.z};
    s.heading = r.heading;
    s.designated = r.designated;
    s.locked = r.locked;
    s.enemy = r.enemy;
    s.entityKey = static_cast<std::int32_t>(r.key);
    s.relativeBearing = r.bearing;
    s.azimuth = r.azimuth;
    s.elevation = r.elevation;
    s.distance = r.distance;
    // A record without an entity keeps the default model, type and speed from the reset above.
    if (world && r.entity) {
      s.modelNumber = world->typeCode(*r.entity);
      s.objectType = world->objectType(*r.entity);
      s.trueAirspeed = world->speed(*r.entity, now);
    }
  }
  return n;
}

RadarSubsystem::RadarSubsystem() : Sensor(nullptr, 15, false) {
  setRanges(kRangeSteps, kRangeSteps, kRangeNm);
  setHalfAngle(kHalfAngleDegrees);
}

void RadarSubsystem::bind(MCockpit* cockpit) {
  setCockpit(cockpit);
  setOwner(cockpit ? cockpit->owner() : nullptr);
}

// Full width in radians: the half angle of 15 degrees gives 30 degrees, about 0.52.
float RadarSubsystem::sectorWidth() const { return 2.0f * std::acos(halfAngleCos()); }

bool RadarSubsystem::accept(CEntity& entity) {
  SensorWorld* world = sensorWorld();
  if (!world) return false;
  const std::int32_t type = world->objectType(entity);
  if (type == 9 || type == 10 || type == 11) return true;
  // Type 8 covers more than emitters, so it counts only when its name contains RADAR in capitals.
  return type == 8 && world->name(entity).find("RADAR") != std::string_view::npos;
}

void RadarSubsystem::scanNow() {
  if (_off) return;
  setAirFlag(0);
  scan();
  setState(kChanged);
}

void RadarSubsystem::rangeStep(bool up) {
  if (_off) return;
  Sensor::rangeStep(up);
  setState(kChanged);
  scanNow();
}

void RadarSubsystem::nextTarget(bool forward) {
  if (_off) return;
  Sensor::nextTarget(forward);
  setState(kChanged);
}

void RadarSubsystem::selectKey(std::uint32_t key) {
  if (_off) return;
  setState(kChanged);
  selectByKey(key, false);
}

void RadarSubsystem::selectType() {
  setAirFlag(0);
  setState(kReset);
}

void RadarSubsystem::start() {
  if (_off) return;
  onStart();
  setState(kStarted);
  // The scan raises the state from started to changed, which is what makes the next update()
  // publish.
  scanNow();
}

void RadarSubsystem::stop() {
  if (state() == kStopped) return;
  if (!_off) clearTracks();
  publish(false, 1);
  setState(kStopped);
}

void RadarSubsystem::switchOn() {
  if (!_off) return;
  _off = 0;
  start();
  scanNow();
}

void RadarSubsystem::switchOff() {
  if (_off) return;
  _off = 1;
  // Being off already, the stop keeps the tracks.
  stop();
  // stop() returns early when the state is already stopped; this call hides the page in that case
  // too.
  publish(false, 1);
}

void RadarSubsystem::publish(bool hasTrack, std::int32_t hidden) {
  if (!cockpitDisplayDataPtr) return;
  std::array<TrackSource, TrackTableBlock::kRecords> sources{};
  const int n = trackSources(trackTable(), sources.data(), static_cast<int>(sources.size()));
  (void)n;
  cockpitDisplayDataPtr->setGroundTracks(sources.data(), static_cast<std::int32_t>(trackTable().count),
                                         hasTrack ? 1 : 0, sectorWidth(), hidden);
}

std::int32_t RadarSubsystem::update() {
  if (_off) return 0;
  // With no stores on the current station the page is hidden, but the state is not touched, so a
  // pending change is still published once a station has stores again.
  if (cockpit() && cockpit()->sms().currentStationCount() == 0) {
    if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setGroundTracks(nullptr, 0, 0, sectorWidth(), 1);
    return 0;
  }
  SensorWorld* world = sensorWorld();
  SixDegFreedom pose;
  if (world && owner() && world->pose(*owner(), currentSimTime(), &pose)) {
    const float yaw = pose.angVec.yaw;
    const float pitch = pose.angVec.pitch;
    // The first pose becomes the reference; otherwise the first change would be measured from
    // zero.
    if (!_rememberedAngles) {
      _rememberedAngles = true;
      _yaw = yaw;
      _pitch = pitch;
    }
    if (cockpitDisplayDataPtr) {
      cockpitDisplayDataPtr->setGroundYawChange(wrapOnce(_yaw - yaw));
      cockpitDisplayDataPtr->setGroundPitchChange(wrapOnce(_pitch - pitch));
    }
    if (state() != kChanged) return 0;
    publish(hasTrack(), 0);
    if (cockpitDisplayDataPtr) {
      // The tracks just sent match the present attitude, so the shift returns to zero and this
      // attitude becomes the new reference.
      cockpitDisplayDataPtr->setGroundYawChange(0.0f);
      cockpitDisplayDataPtr->setGroundPitchChange(0.0f);
    }
    _yaw = yaw;
    _pitch = pitch;
  } else {
    // Without a pose the tracks still go out; only the turn angles are left alone.
    if (state() != kChanged) return 0;
    publish(hasTrack(), 0);
  }
  setState(kPublished);
  return 1;
}
