/*
 * Flies a weapon along a straight line in closed form, and for the fixed weapon adds a periodic
 * check against its targets and the ground. Setters and starts fill the write state, and
 * swapStates publishes it to the read state, from which the queries answer. The expected order is
 * an aim through initForTarget or initForTargets, which loads the parameters, then a start, which
 * computes the flight and schedules checkImpact. A new aim, a stop or the destructor cancels the
 * check.
 */
#include "motion/fixed_weapon_motion.h"

#include <algorithm>
#include <cmath>

#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"
#include "net/net_game.h"

namespace {

constexpr float kMinRange = 100.0f;
// The simulation option that keeps the full hit radius in single-player play.
constexpr int kFullHitRadiusOption = 16;

using GunBulletUpdateEvent = WeaponUpdateEvent<FixedWeaponMotion, &FixedWeaponMotion::checkImpact>;

}  // namespace

// ---- the trajectory ----

double WeaponTrajectoryMotion::elapsed(const SimTime& t) const {
  const WeaponTrajectoryState& s = *_rStt;
  return std::clamp(t - s._startTime, 0.0, std::max(0.0, s._endTime - s._startTime));
}

// Writers such as freezeMotion or the short start change only a few fields, so they rely on the
// write state still holding the last published values after a flip.
void WeaponTrajectoryMotion::swapStates() {
  flipStates(_states, _readIndex, _rStt, _wStt);
  notifyChanged();
}

void WeaponTrajectoryMotion::computeTrajectory(WeaponTrajectoryState& s) const {
  const SimTime t = s._startTime;
  // Only the magnitude of the launch velocity counts; its direction is replaced below by the line
  // to the aim point. A launch at 200 m/s with a speed jump of 50 leaves at 250.
  const float v = s._launchVelocity.length() + s._speedJump;
  Vector3 d = s._aimPoint - s._startPosition;
  float dist = d.length();
  // Default for a flight without an acceleration phase: trajectoryLocation then measures the
  // cruise from the start position.
  s._switchPosition = s._startPosition;
  // Start and aim coincide, so the flight ends as it begins and the division below is avoided.
  // stopModelMotion uses this exit on purpose by setting both to the same point.
  if (dist == 0.0f) {
    s._endTime = t;
    return;
  }
  const Vector3 u = d.scaled(1.0f / dist);
  if (dist > kMaxDistance) {
    // The aim point itself is pulled in, because from the end time on trajectoryLocation returns
    // it as the final position.
    s._aimPoint = s._startPosition + u.scaled(kMaxDistance);
    dist = kMaxDistance;
  }
  // The nose points along the line of flight, with pitch from the climb and yaw from x and y. Roll
  // stays zero here and is added from the roll rate during the flight.
  s._orientation = Orientation(static_cast<float>(safeAtan2(u.z, std::sqrt(u.x * u.x + u.y * u.y))), 0.0f,
                               static_cast<float>(safeAtan2(u.x, u.y)));
  s._launchVelocity = u.scaled(v);
  s._cruiseVelocity = s._launchVelocity;
  s._endTime = t;

  if (s._mode == kAccelerate) {
    float a = s._acceleration;
    const float limit = s._speedLimit;
    float cruiseSpeed = limit;
    // The limit can be reached only if the acceleration has the sign of the speed difference. From
    // 250 m/s to a limit of 1000 at 100 m/s² the phase lasts 7.5 s.
    if ((limit > v && a > 0.0f) || (limit < v && a < 0.0f)) {
      s._accelEndTime = t + (limit - v) / a;
    } else {
      // The limit is the launch speed, or cannot be reached: no acceleration phase, the
      // weapon cruises at its launch speed.
      if (limit != v) cruiseSpeed = v;
      a = 0.0f;
      s._accelEndTime = t;
    }
    s._accelerationVector = u.scaled(a);
    const double T = s._accelEndTime - t;
    float D = 0.0f;
    if (T > 0.0) {
      const float tf = static_cast<float>(T);
      s._switchPosition = s._startPosition + s._launchVelocity.scaled(tf) + s._accelerationVector.scaled(tf * tf / 2.0f);
      D = distance(s._switchPosition, s._startPosition);
    }
    // Distance left for the cruise. In the example above the acceleration covers 4687.5 m, so a
    // line of 10000 m leaves 5312.5 m, or 5.3 s at 1000 m/s.
    float R = dist - D;
    double remaining = cruiseSpeed > 0.0f ? R / cruiseSpeed : kSimTimeNever;
    // The aim point is reached while still accelerating, so the phase is cut to the full distance
    // and no cruise is left. _accelEndTime then stays later than the end time, which is why the
    // queries test the end time as well.
    if (R < 0.0f) {
      D = dist;
      R = 0.0f;
      remaining = 0.0;
    }
    if (a > 0.1f || (a < -0.01f && D > 0.0f)) {
      // Speed squared after covering D, from which the time to cover it follows. With v = 250, a =
      // 100 and D = 4687.5, q is 1000000 and the cover time 7.5 s. A negative q means that the
      // weapon would stop before D, and there is no root to take.
      const float q = v * v + 2.0f * a * D;
      if (q >= 0.0f) {
        const float cover = (std::sqrt(q) - v) / a;
        s._endTime = t + cover + remaining;
        s._cruiseVelocity = s._launchVelocity + s._accelerationVector.scaled(cover);
      }
    } else if (R > 0.0f) {
      // Constant speed over the whole line. The minimum keeps the end time from passing
      // kSimTimeNever when the cruise speed is zero and the remaining time is already that value.
      s._endTime = std::min(t + remaining, kSimTimeNever);
      s._cruiseVelocity = s._launchVelocity;
    }
  } else if (s._mode == kArrive) {
    const double T = s._arrivalTime - t;
    if (T <= 0.0) {
      s._endTime = t;
      return;
    }
    const float tf = static_cast<float>(T);
    // Solves dist = v * T + a * T * T / 2 for a. For 1000 m in 5 s from 100 m/s this gives 40 m/s²
    // and a final speed of 300, whose mean with the launch speed covers the distance exactly.
    s._acceleration = 2.0f * (dist - v * tf) / (tf * tf);
    s._accelerationVector = u.scaled(s._acceleration);
    s._cruiseVelocity = s._launchVelocity + s._accelerationVector.scaled(tf);
    s._endTime = s._accelEndTime = s._arrivalTime;
    s._switchPosition = s._aimPoint;
  } else {
    s._endTime = kSimTimeNever;
    s._cruiseVelocity = s._launchVelocity;
  }
}

void WeaponTrajectoryMotion::setTrajectoryParams(float acceleration, float speedLimit, float range, float speedJump,
                                                 const Vector3& aim, std::int32_t mode, const SimTime& arrivalTime,
                                                 float rollRate) {
  WeaponTrajectoryState& w = *_wStt;
  w._acceleration = acceleration;
  w._speedLimit = speedLimit;
  w._range = range;
  w._speedJump = speedJump;
  w._aimPoint = aim;
  w._arrivalTime = arrivalTime;
  w._mode = mode;
  w._rollRate = rollRate;
  swapStates();
}

// Uses the start position, launch velocity and aim point already held in the write state; only the
// time and the roll rate are set here.
void WeaponTrajectoryMotion::startModelMotion(const SimTime& t) {
  WeaponTrajectoryState& w = *_wStt;
  w._startTime = t;
  w._rollRate *= random01();
  computeTrajectory(w);
  swapStates();
}

void WeaponTrajectoryMotion::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  WeaponTrajectoryState& w = *_wStt;
  w._orientation = pose.angVec;
  w._startPosition = pose.linVec;
  w._launchVelocity = velocity;
  w._startTime = t;
  w._rollRate *= random01();
  computeTrajectory(w);
  // Takes the aim point from the write state after the computation, since that may have pulled it
  // in and the swap has not yet published it.
  if (_owner) _owner->placeShape(t, SixDegFreedom{w._aimPoint, Orientation()});
  swapStates();
}

void WeaponTrajectoryMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                              const Vector3& velocity) {
  WeaponTrajectoryState& w = *_wStt;
  w._orientation = orientation;
  w._startPosition = location;
  w._launchVelocity = velocity;
  w._startTime = t;
  w._rollRate *= random01();
  computeTrajectory(w);
  swapStates();
}

void WeaponTrajectoryMotion::stopModelMotion(const SimTime& t) {
  // Read through the virtual location before the state changes, so a weapon riding with a target
  // it has hit stops at that target's position.
  const Vector3 p = location(t).linVec;
  WeaponTrajectoryState& w = *_wStt;
  w._startTime = t;
  w._startPosition = w._aimPoint = p;
  w._acceleration = w._speedLimit = w._speedJump = 0.0f;
  w._arrivalTime = t;
  w._launchVelocity = zeroVector();
  w._mode = kArrive;
  w._rollRate = 0.0f;
  w._freezeTime = t;
  computeTrajectory(w);
  swapStates();
}

void WeaponTrajectoryMotion::freezeMotion(const SimTime& t) {
  _wStt->_freezeTime = t;
  swapStates();
}

void WeaponTrajectoryMotion::resumeMotion(const SimTime& t) {
  WeaponTrajectoryState& w = *_wStt;
  const double f = t - w._freezeTime;
  // The whole law moves, the end of the acceleration with it, so the weapon goes on from
  // where it was frozen.
  w._startTime += f;
  w._endTime += f;
  w._accelEndTime += f;
  swapStates();
}

SixDegFreedom WeaponTrajectoryMotion::trajectoryLocation(const SimTime& t) const {
  const WeaponTrajectoryState& s = *_rStt;
  SixDegFreedom pose{s._aimPoint, s._orientation};
  // Must come before the phase tests: beyond the end the cruise law would carry the weapon past
  // its aim point.
  if (t >= s._endTime) return pose;
  const float tau = static_cast<float>(elapsed(t));
  if (t >= s._accelEndTime) {
    pose.linVec = s._switchPosition + s._cruiseVelocity.scaled(static_cast<float>(t - s._accelEndTime));
  } else {
    pose.linVec = s._startPosition + s._launchVelocity.scaled(tau) + s._accelerationVector.scaled(tau * tau / 2.0f);
  }
  pose.angVec.roll = Angle(tau * s._rollRate);
  keepAboveBurialDepth(pose.linVec);
  return pose;
}

SixDegFreedom WeaponTrajectoryMotion::location(const SimTime& t) { return trajectoryLocation(t); }

Vector3 WeaponTrajectoryMotion::linVelocity(const SimTime& t) {
  const WeaponTrajectoryState& s = *_rStt;
  if (t >= s._endTime) return zeroVector();
  if (t < s._accelEndTime) return s._launchVelocity + s._accelerationVector.scaled(static_cast<float>(elapsed(t)));
  return s._cruiseVelocity;
}

float WeaponTrajectoryMotion::absVelocity(const SimTime& t) {
  return t < _rStt->_endTime ? linVelocity(t).length() : 0.0f;
}

Orientation WeaponTrajectoryMotion::angVelocity(const SimTime&) { return zeroOrientation(); }
Orientation WeaponTrajectoryMotion::angAcceleration(const SimTime&) { return zeroOrientation(); }

Vector3 WeaponTrajectoryMotion::linAcceleration(const SimTime& t) {
  const WeaponTrajectoryState& s = *_rStt;
  // Both times are needed, because a weapon that arrives early has an acceleration phase reaching
  // beyond its end.
  return t < s._accelEndTime && t < s._endTime ? s._accelerationVector : zeroVector();
}

int WeaponTrajectoryMotion::inMotion(const SimTime& t) {
  if (t >= _rStt->_endTime) return 0;
  return linVelocity(t) == zeroVector() ? 0 : 1;
}

Vector3 WeaponTrajectoryMotion::fireEnvelope(const SixDegFreedom*, const Vector3*, CEntity*) {
  return {_rStt->_range, _rStt->_range, kMinRange};
}

SimTime WeaponTrajectoryMotion::lastTimeToUse() { return _rStt->_endTime; }
SimTime WeaponTrajectoryMotion::timeLeftToUse(const SimTime& t) { return _rStt->_endTime - t; }

SimTime WeaponTrajectoryMotion::timeToPass(const SimTime& t, float distanceToPass) {
  // Covers a finished flight and a weapon at zero speed, so timeToCover is asked only while the
  // weapon moves.
  if (!inMotion(t)) return kSimTimeNever;
  const float a = t < _rStt->_accelEndTime ? _rStt->_acceleration : 0.0f;
  return timeToCover(absVelocity(t), a, distanceToPass);
}

// ---- the fixed weapon ----

FixedWeaponMotion::FixedWeaponMotion(int motionType, MMotion* owner)
    : WeaponTrajectoryMotion(motionType, owner), _weapon(owner) {
  // Loads the weapon parameters without a target, so the hit radius, check period and trajectory
  // values are set before the first real aim.
  initForTarget(nullptr, zeroVector());
}

FixedWeaponMotion::~FixedWeaponMotion() {
  // The events refer to this motion by plain pointer and must not outlive it.
  cancelMotionEvent(_checkEventId);
  cancelMotionEvent(_impactEventId);
}

void FixedWeaponMotion::aim(const Vector3& point) {
  const WeaponMotionParams& r = _weapon.params();
  // For this weapon _spiralAccel serves as the hit radius and, below, _timeConstOrientation as the
  // period of the impact check, whatever their names suggest. The radius is halved in a network
  // game or when the option is off, so 10 becomes 5.
  _hitRadius = r._spiralAccel;
  const bool fullRadius = netGameActive == 0 && SimPreferences::instance().word(kFullHitRadiusOption) != 0;
  if (!fullRadius) _hitRadius *= 0.5f;
  _checkPeriod = r._timeConstOrientation;
  setTrajectoryParams(r._absAcceleration, r._limitVel, r._limitDist, r._velocityJump, point, kAccelerate, kSimTimeNever,
                      r._rollRate);
}

void FixedWeaponMotion::initForTarget(const CEntity* target, const Vector3& point) {
  const CEntity* list[1] = {target};
  initForTargets(list, target ? 1 : 0, point.x, point.y, point.z);
  // Corrects the flag that initForTargets has just set to 1. Without a target scheduleCheck then
  // schedules nothing, whereas a direct call of initForTargets keeps the check running even with
  // an empty list.
  _hasTargetFlag = target ? 1 : 0;
}

void FixedWeaponMotion::initForTargets(const CEntity* const* targets, int count, float x, float y, float z) {
  // A new aim replaces the flight: events of the old one go first.
  cancelMotionEvent(_checkEventId);
  cancelMotionEvent(_impactEventId);
  _hitFlag = 0;
  _belowGroundFlag = 0;
  _offsetsKnown = 0;
  _hasTargetFlag = 1;
  _targetKeys.fill(0);
  _targetCount = targets ? std::clamp(count, 0, kMaxTargets) : 0;
  // Keeps keys instead of pointers, so a target is looked up afresh at each use and one that no
  // longer resolves is skipped.
  for (int i = 0; i < _targetCount; ++i) _targetKeys[static_cast<std::size_t>(i)] = entityKeyOf(targets[i]);
  aim(Vector3(x, y, z));
}

void FixedWeaponMotion::scheduleCheck(const SimTime& t) {
  // Offsets from an earlier flight must not be joined to the first one of this flight, or a
  // passage that never happened could count as a hit.
  _offsetsKnown = 0;
  if (!_hasTargetFlag) return;
  cancelMotionEvent(_checkEventId);
  _checkEventId = scheduleSimEvent(
      std::make_unique<GunBulletUpdateEvent>(this, "..\\GlobalSimIncludes\\mmt.FixedWeaponMotion", "GunBulletUpdateEvent"),
      t + _checkPeriod, _checkPeriod);
}

void FixedWeaponMotion::startModelMotion(const SimTime& t) {
  WeaponTrajectoryMotion::startModelMotion(t);
  scheduleCheck(t);
}

void FixedWeaponMotion::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  WeaponTrajectoryMotion::startModelMotion(t, pose, velocity);
  scheduleCheck(t);
}

void FixedWeaponMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                         const Vector3& velocity) {
  WeaponTrajectoryMotion::startModelMotion(t, location, orientation, velocity);
  scheduleCheck(t);
}

void FixedWeaponMotion::stopModelMotion(const SimTime& t) {
  cancelMotionEvent(_checkEventId);
  WeaponTrajectoryMotion::stopModelMotion(t);
}

SixDegFreedom FixedWeaponMotion::targetPose(int i, const SimTime& t, const SixDegFreedom& fallback) const {
  MMotion* unit = i >= 0 && i < _targetCount ? motionOfKey(_targetKeys[static_cast<std::size_t>(i)]) : nullptr;
  return unit ? unit->location(t) : fallback;
}

// Once hit the weapon rides with its target; a target that is gone leaves it on its line.
SixDegFreedom FixedWeaponMotion::location(const SimTime& t) {
  const SixDegFreedom own = trajectoryLocation(t);
  return _hitFlag ? targetPose(_hitTargetIndex, t, own) : own;
}

void FixedWeaponMotion::checkImpact(const SimTime& t) {
  const SixDegFreedom p = location(t);
  // Ends at the first hit, so with several targets in reach the one earliest in the list wins.
  for (int i = 0; i < _targetCount && !_hitFlag; ++i) {
    MMotion* unit = motionOfKey(_targetKeys[static_cast<std::size_t>(i)]);
    if (!unit) continue;
    const Vector3 offset = unit->location(t).linVec - p.linVec;
    const float r = offset.length();
    if (_targetCount == 1 && r < weaponDebugParam(10)) _weapon.notifyNearTarget(t);
    Vector3& last = _lastOffsets[static_cast<std::size_t>(i)];
    const std::uint32_t bit = 1u << i;
    // The weapon can pass a target between two checks with both offsets outside the radius, so the
    // passage from the last offset to the current one is judged. On a target's first check there
    // is no last offset, and the plain distance is used.
    const float closest = (_offsetsKnown & bit) != 0 ? closestApproach(last, offset) : r;
    last = offset;
    _offsetsKnown |= bit;
    if (closest < _hitRadius) {
      _hitFlag = 1;
      _hitTargetIndex = i;
    }
  }
  _belowGroundFlag = p.linVec.z <= terrainHeightAt(p.linVec) ? 1 : 0;
  if ((_belowGroundFlag || _hitFlag) && _impactEventId != 0) {
    cancelMotionEvent(_impactEventId);
    // For a hit found in this run, p was taken before the flag was set and lies on the weapon's
    // own line; calling location now would give the target's pose instead.
    _weapon.detonate(t, p);
  }
}
