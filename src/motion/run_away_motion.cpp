/*
 * Carries an entity away from a threat by extending a reference pose between updates. A full start
 * saves pose and speed, queues a repeating update event if the threat can be found, and runs one
 * update at once. Each update first works out the pose reached so far, makes it the new reference
 * and then turns the flee direction; location() runs on from that reference, with the speed taken
 * from the time since the start. The threat is held as a key and looked up anew, so its motion may
 * vanish during the flight. A stop holds the pose, forgets the threat and cancels the event.
 */
#include "motion/run_away_motion.h"

#include <cmath>
#include <memory>

#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "motion/kinematic_motion.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"

namespace {

class runAwayStateUpdateEvent final : public SimEvent {
 public:
  explicit runAwayStateUpdateEvent(RunAwayMotion* motion) : _motion(motion) {}
  void execute() override { _motion->runAwayStateUpdate(currentSimTime()); }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<runAwayStateUpdateEvent>(_motion); }
  std::string describe() const override {
    return describeEventClass("..\\GlobalSimIncludes\\mmt.RunAwayMotion", "runAwayStateUpdateEvent");
  }

 private:
  RunAwayMotion* _motion;  // the motion cancels this event before it goes
};

// Only these kinds get heightAboveTerrain measured at the start; for the others the start leaves
// the field as it was, 0 in a new motion.
bool keepsHeight(int kind) { return isFlyingKind(kind) || kind == EK_WEAPON; }

}  // namespace

RunAwayMotion::~RunAwayMotion() { cancelUpdateEvent(); }

// Id 0 stands for no queued event. Clearing the id lets the destructor, a new start and a stop all
// call this without cancelling the same id twice.
void RunAwayMotion::cancelUpdateEvent() {
  if (_updateEventId != 0) cancelSimEvent(_updateEventId);
  _updateEventId = 0;
}

void RunAwayMotion::setMotionParams(CEntity* threat) {
  if (threat) setThreat(entityKeyOf(threat));
}

void RunAwayMotion::setThreat(std::uint32_t threatKey) {
  if (threatKey != 0) _threatKey = threatKey;
}

// Moves only the start stamp. Reference pose, acceleration time and update event come from the
// start that takes a location.
void RunAwayMotion::startModelMotion(const SimTime& t) { _state.startTime = t; }

void RunAwayMotion::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  startModelMotion(t, pose.linVec, pose.angVec, velocity);
}

void RunAwayMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                     const Vector3& velocity) {
  RunAwayMotionState& s = _state;
  s.startTime = t;
  s.lastUpdateTime = t;
  s.startSpeed = Vector3(velocity.x, velocity.y, 0.0f).length();
  s.startPose = SixDegFreedom{location, orientation};
  s.lastPose = s.startPose;
  _stopped = false;
  cancelUpdateEvent();
  // With no threat found there is nothing to aim away from, so no update is queued and the entity
  // keeps the direction set below.
  if (motionOfKey(_threatKey)) {
    _updateEventId = scheduleSimEvent(std::make_unique<runAwayStateUpdateEvent>(this), t, kUpdatePeriod);
  }
  // From 50 m/s the gap of 50.00009 m/s takes about 5.1 s.
  s.accelDuration = std::fabs(kTargetSpeed - s.startSpeed) / kAcceleration;
  // Straight along +y, which is yaw 0; it stays in force if the threat is not found or stands at
  // the same horizontal place.
  s.fleeDirection = Vector3(0.0f, 1.0f, 0.0f);
  // Needed before the update below, whose call of location() already places the pose with this
  // height.
  if (keepsHeight(_entityKind)) s.heightAboveTerrain = location.z - terrainHeightUnder(s.startPose);
  runAwayStateUpdate(t);
}

void RunAwayMotion::runAwayStateUpdate(const SimTime& t) {
  RunAwayMotionState& s = _state;
  // Must come first: location() still needs the old direction and the old update time. With
  // lastUpdateTime renewed before it, dt would be 0 and the way made since the last update would
  // be lost.
  s.lastPose = location(t);
  // The threat is found again each time; once it is gone the entity keeps its direction.
  if (MMotion* threat = motionOfKey(_threatKey)) {
    Vector3 d = s.lastPose.linVec - threat->location(t).linVec;
    d.z = 0.0f;
    const float length = d.length();
    // At zero distance there is no direction to scale, so the last one stays.
    if (length != 0.0f) s.fleeDirection = d.scaled(1.0f / length);
  }
  s.lastUpdateTime = t;
  if (MMotion* unit = owner()) unit->placeShape(t, s.lastPose);
}

SixDegFreedom RunAwayMotion::location(const SimTime& t) {
  const RunAwayMotionState& s = _state;
  if (_stopped) return s.lastPose;
  const double e = t - s.startTime;
  if (e == 0.0) {
    SixDegFreedom pose = s.startPose;
    return placeOnTerrain(_entityKind, pose, s.heightAboveTerrain);
  }
  const float dt = static_cast<float>(t - s.lastUpdateTime);
  // x goes before y because yaw counts from +y towards +x: fleeing along +x gives a quarter turn.
  const float yaw = static_cast<float>(safeAtan2(s.fleeDirection.x, s.fleeDirection.y));
  const float a = e < s.accelDuration ? kAcceleration : 0.0f;
  // The speed at the last update, not at t, because the a * dt * dt / 2 term adds the gain since
  // then. Half a second after a start at 50 m/s the way is 25 + 1.23 = 26.23 m.
  const float v = absVelocity(s.lastUpdateTime);
  const float distance = v * dt + a * dt * dt / 2.0f;
  const Vector3 position = s.lastPose.linVec + s.fleeDirection.scaled(distance);
  return placeByEntityKind(_entityKind, position, Orientation(0.0f, 0.0f, yaw), s.fleeDirection, s.heightAboveTerrain);
}

// The speed rises at one g for as long as the start speed was away from the flee speed
// and is the flee speed from then on; a start above it therefore first rises further and
// then drops to the flee speed when the phase ends.
float RunAwayMotion::absVelocity(const SimTime& t) {
  if (_stopped) return 0.0f;
  const double e = t - _state.startTime;
  if (e >= _state.accelDuration) return kTargetSpeed;
  // Two seconds after a start at 50 m/s this gives 50 + 19.6 = 69.6 m/s.
  return _state.startSpeed + kAcceleration * static_cast<float>(e);
}

Vector3 RunAwayMotion::linVelocity(const SimTime& t) {
  return forwardVector(location(t).angVec).scaled(absVelocity(t));
}

Vector3 RunAwayMotion::linAcceleration(const SimTime& t) {
  if (!_stopped && _state.startTime + _state.accelDuration > t) return _state.fleeDirection.scaled(kAcceleration);
  return zeroVector();
}

Orientation RunAwayMotion::angVelocity(const SimTime&) { return zeroOrientation(); }
Orientation RunAwayMotion::angAcceleration(const SimTime&) { return zeroOrientation(); }
int RunAwayMotion::inMotion(const SimTime& t) { return t < _state.lastUseTime ? 1 : 0; }
SimTime RunAwayMotion::lastTimeToUse() { return _state.lastUseTime; }
SimTime RunAwayMotion::timeLeftToUse(const SimTime& t) { return _state.lastUseTime - t; }

SimTime RunAwayMotion::timeToPass(const SimTime& t, float distance) {
  // Counts with the speed at t alone, without further acceleration: 200 m at 50 m/s gives 4 s.
  const float speed = absVelocity(t);
  return speed == 0.0f ? kSimTimeNever : distance / speed;
}

void RunAwayMotion::freezeMotion(const SimTime& t) { _state.freezeTime = t; }

// Every stamp of the law moves on, so the pose continues from where the freeze left it.
void RunAwayMotion::resumeMotion(const SimTime& t) {
  const SimTime frozen = t - _state.freezeTime;
  _state.startTime += frozen;
  _state.lastUseTime += frozen;
  _state.lastUpdateTime += frozen;
}

// A stopped flight holds the pose it had at the stop.
void RunAwayMotion::stopModelMotion(const SimTime& t) {
  // Read before the fields below change, since location() works from them.
  const SixDegFreedom here = location(t);
  _state.startTime = t;
  _state.lastUpdateTime = t;
  _state.lastPose = here;
  _state.startPose = here;
  _stopped = true;
  _state.startSpeed = 0.0f;
  _state.accelDuration = 0.0;
  // The threat has to be set again before a later start can flee from it.
  _threatKey = 0;
  cancelUpdateEvent();
}

void RunAwayMotion::setLocation(const SimTime& t, const Vector3& location) {
  _state.lastPose.linVec = location;
  _state.startTime = t;
}

void RunAwayMotion::setOrientation(const SimTime& t, const Orientation& orientation) {
  _state.lastPose.angVec = orientation;
  _state.startTime = t;
}

void RunAwayMotion::ignoreTimedValue(const SimTime&, const void*) {}
Vector3 RunAwayMotion::velocity(const SimTime& t) { return linVelocity(t); }

float RunAwayMotion::heightAboveGround(const SimTime& t) {
  const Vector3 at = location(t).linVec;
  return at.z - terrainHeightOrZero(at);
}
