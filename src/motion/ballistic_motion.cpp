/*
 * Flies a falling weapon along a parabola solved at launch and checks it every half second until
 * it arrives or touches the ground and detonates. State lives in two records: methods change the
 * write record, swapStates publishes it, and the queries answer from the read record. A start
 * stores the launch values, calls computeTrajectory, swaps and runs update, which then schedules
 * itself again. The aim point has to be set by initForPoint before a start, because the solution
 * reads it.
 */
#include "motion/ballistic_motion.h"

#include <algorithm>
#include <cmath>

#include "kernel/sim_unit.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"
#include "net/net_game.h"

namespace {

constexpr float kGravity = 9.806f;
constexpr float kMinRange = 100.0f;
// A fall shorter than this is no fall: the weapon is where it aims.
constexpr double kShortestFall = 0.001;
// Ground contact is this close above the terrain.
constexpr float kContactHeight = 1.0f;

using BallisticStateUpdateEvent = WeaponUpdateEvent<BallisticMotion, &BallisticMotion::update>;

}  // namespace

BallisticMotion::BallisticMotion(int motionType, MMotion* owner) : ModelMotion(motionType, EK_WEAPON, owner), _weapon(owner) {
  // Loads the weapon's parameters into the state; the aim stays the origin until initForPoint is
  // called with another point.
  initForPoint(zeroVector());
}

// The pending event holds a pointer to this object, so it must not outlive it.
BallisticMotion::~BallisticMotion() { cancelMotionEvent(_updateEventId); }

void BallisticMotion::swapStates() {
  flipStates(_states, _readIndex, _rStt, _wStt);
  notifyChanged();
}

void BallisticMotion::initForPoint(const Vector3& aim) {
  const WeaponMotionParams& r = _weapon.params();
  BallisticState& w = *_wStt;
  w._accelParam = r._absAcceleration;
  w._accelParamBeta = r._absAccelerationBeta;
  w._range = r._limitDist;
  // The parameter named _velocityJump serves here as the height above the terrain at which update
  // hides the visuals.
  w._hideHeight = r._velocityJump;
  w._hiddenFlag = 0;
  w._aimPoint = aim;
  w._rollParam = r._rollRate;
  w._stoppedFlag = 0;
  swapStates();
}

// Solves the time T of the fall to the aim height, then picks the horizontal acceleration that
// makes up the missing distance. Dropped level at 100 m/s from 490.3 m above the aim with 1200 m
// to go, q is 9615.76, T is 98.06 / 9.806 = 10 s and a is 2 * (1200 - 1000) / 100 = 4. A negative
// a slows a weapon that would overshoot.
void BallisticMotion::computeTrajectory(const SimTime& t) {
  BallisticState& w = *_wStt;
  const Vector3 toAim(w._aimPoint.x - w._startPosition.x, w._aimPoint.y - w._startPosition.y, 0.0f);
  const float D = toAim.length();
  const Vector3 horizontal(w._launchVelocity.x, w._launchVelocity.y, 0.0f);
  const float h = horizontal.length();
  // Straight above the aim point there is no direction to turn to: the launch keeps its own.
  const Vector3 u = D > 0.0f ? toAim.scaled(1.0f / D) : unitOrZero(horizontal);
  w._launchVelocity.x = u.x * h;
  w._launchVelocity.y = u.y * h;
  const float vz = w._launchVelocity.z;
  // q is negative when the aim lies above the highest point of the climb; the end time then stays
  // t and a stays zero, so only gravity acts.
  const float q = vz * vz + 2.0f * kGravity * (w._startPosition.z - w._aimPoint.z);
  float a = 0.0f;
  w._endTime = t;
  if (q >= 0.0f) {
    const double T = (vz + std::sqrt(q)) / kGravity;
    if (T >= kShortestFall) {
      w._endTime = t + T;
      if (D > 0.0f) a = static_cast<float>(2.0 * (D - h * T) / (T * T));
    }
  }
  if (netGameActive == 0 && _weapon.launchedByLocalPlayer()) {
    // Where the limit cuts a down, the weapon no longer reaches the aim height right above the aim
    // point.
    const float limit = std::fabs(weaponDebugParam(16));
    a = std::clamp(a, -limit, limit);
  }
  w._accelerationVector = Vector3(u.x * a, u.y * a, -kGravity);
}

SixDegFreedom BallisticMotion::pose(const SimTime& t) const {
  const BallisticState& s = *_rStt;
  if (s._stoppedFlag) return {s._lastPosition, s._orientation};
  const float tau = static_cast<float>(std::max(t - s._startTime, 0.0));
  SixDegFreedom p;
  p.linVec = s._startPosition + s._launchVelocity.scaled(tau) + s._accelerationVector.scaled(tau * tau / 2.0f);
  const Vector3 v = s._launchVelocity + s._accelerationVector.scaled(tau);
  const float speed = v.length();
  // Without speed there is no direction: the weapon keeps its last pitch.
  const float pitch = speed > 0.0f ? std::asin(std::clamp(v.z / speed, -1.0f, 1.0f)) : s._orientation.pitch.value();
  p.angVec = Orientation(pitch, 0.0f, static_cast<float>(safeAtan2(v.x, v.y)));
  keepAboveBurialDepth(p.linVec);
  return p;
}

// Besides answering, notes the pose in the write record. The orientation matters later: pose takes
// its pitch from there when the weapon has no speed.
SixDegFreedom BallisticMotion::location(const SimTime& t) {
  const SixDegFreedom p = pose(t);
  _wStt->_orientation = p.angVec;
  _wStt->_lastPosition = p.linVec;
  return p;
}

Vector3 BallisticMotion::linVelocity(const SimTime& t) {
  const BallisticState& s = *_rStt;
  return s._launchVelocity + s._accelerationVector.scaled(static_cast<float>(std::max(t - s._startTime, 0.0)));
}

float BallisticMotion::absVelocity(const SimTime& t) { return t < _rStt->_endTime ? linVelocity(t).length() : 0.0f; }
Orientation BallisticMotion::angVelocity(const SimTime&) { return zeroOrientation(); }
Orientation BallisticMotion::angAcceleration(const SimTime&) { return zeroOrientation(); }
Vector3 BallisticMotion::linAcceleration(const SimTime&) { return _rStt->_accelerationVector; }

int BallisticMotion::inMotion(const SimTime& t) {
  if (t >= _rStt->_endTime) return 0;
  return linVelocity(t) == zeroVector() ? 0 : 1;
}

// In metres, like every other weapon motion's envelope: the fire decisions of the brains,
// the weapon handler and the cockpit compare it with distances in metres.
Vector3 BallisticMotion::fireEnvelope(const SixDegFreedom*, const Vector3*, CEntity*) {
  return {_rStt->_range, _rStt->_range, kMinRange};
}

SimTime BallisticMotion::lastTimeToUse() { return _rStt->_endTime; }
SimTime BallisticMotion::timeLeftToUse(const SimTime& t) { return _rStt->_endTime - t; }

SimTime BallisticMotion::timeToPass(const SimTime& t, float distanceToPass) {
  if (!inMotion(t)) return kSimTimeNever;
  return timeToCover(absVelocity(t), 0.0f, distanceToPass);
}

void BallisticMotion::startFrom(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                const Vector3& velocity) {
  BallisticState& w = *_wStt;
  w._orientation = orientation;
  w._startPosition = location;
  w._launchVelocity = velocity;
  w._startTime = t;
  w._stoppedFlag = 0;
  w._rollParam *= random01();
  computeTrajectory(t);
  // update works from the read record, so the solution must be published before it runs. That
  // first update can already detonate a weapon started at its aim point or on the ground.
  swapStates();
  update(t);
  if (_owner) _owner->placeShape(t, SixDegFreedom{_rStt->_aimPoint, Orientation()});
  notifyChanged();
}

void BallisticMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                       const Vector3& velocity) {
  _wStt->_hiddenFlag = 0;
  startFrom(t, location, orientation, velocity);
}

void BallisticMotion::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  startFrom(t, pose.linVec, pose.angVec, velocity);
}

void BallisticMotion::startModelMotion(const SimTime& t) {
  _wStt->_stoppedFlag = 0;
  location(t);
  _wStt->_startTime = t;
  _wStt->_rollParam *= random01();
  computeTrajectory(t);
  swapStates();
  update(t);
  notifyChanged();
}

void BallisticMotion::update(const SimTime& t) {
  // When the event makes this call its id is spent, and a later cancel must not use it.
  _updateEventId = 0;
  const SixDegFreedom p = location(t);
  const Vector3 v = linVelocity(t);
  BallisticState& w = *_wStt;
  // Restarts the curve at the present point with the same acceleration, so the path is unchanged
  // and only its base moves. A weapon released level has a vertical speed of -4.903 m/s after the
  // first 0.5 s and falls on from there.
  w._launchVelocity = v;
  w._startPosition = p.linVec;
  w._startTime = t;
  const float ground = terrainHeightAt(p.linVec);
  const bool contact = p.linVec.z <= ground + kContactHeight;
  if (p.linVec.z <= ground + w._hideHeight && !w._hiddenFlag) {
    _weapon.hideVisuals();
    w._hiddenFlag = 1;
  }
  const float r = distance(w._aimPoint, p.linVec);
  if (r < weaponDebugParam(10)) _weapon.notifyNearTarget(t);
  const bool arrived = r < kArrivalDistance;
  if (!arrived && !contact) {
    swapStates();
    scheduleMotionEvent(_updateEventId,
                        std::make_unique<BallisticStateUpdateEvent>(this, "..\\GlobalSimIncludes\\mmt.BallisticMotion",
                                                                    "BallisticStateUpdateEvent"),
                        t + kUpdatePeriod);
    return;
  }
  w._stoppedFlag = 1;
  w._lastPosition = p.linVec;
  w._orientation = p.angVec;
  // The final pose is published before the detonation, so location answers the fixed pose while
  // detonate runs. No further update is scheduled on this path.
  swapStates();
  _weapon.detonate(t, p);
}

void BallisticMotion::stopModelMotion(const SimTime& t) {
  const SixDegFreedom p = location(t);
  BallisticState& w = *_wStt;
  w._startTime = t;
  w._startPosition = w._aimPoint = p.linVec;
  w._launchVelocity = zeroVector();
  w._accelParam = w._accelParamBeta = w._rollParam = 0.0f;
  w._freezeTime = t;
  swapStates();
}

void BallisticMotion::freezeMotion(const SimTime& t) {
  _wStt->_freezeTime = t;
  swapStates();
}

void BallisticMotion::resumeMotion(const SimTime& t) {
  BallisticState& w = *_wStt;
  // Shifts both times by the pause to keep the elapsed fall: started at 10, frozen at 12 and
  // resumed at 20, f is 8 and the start becomes 18, so 2 s have passed, as before.
  const double f = t - w._freezeTime;
  w._startTime += f;
  w._endTime += f;
  swapStates();
}
