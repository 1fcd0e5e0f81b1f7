/*
 * Computes a pose in closed form as the start location plus a unit direction times the distance
 * covered since the start time, so queries need no stepping and may come in any order. The full
 * start derives direction and acceleration from the velocity and the parameters, so
 * setMotionParams has to come before it. The line itself ignores the ground; location fits the
 * result to the terrain at each query.
 */
#include "motion/straight_line_motion.h"

#include <algorithm>
#include <cmath>

#include "motion/motion_geometry.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

void StraightLineMotion::setMotionParams(double accelDuration, float finalSpeed) {
  _state._accelDuration = accelDuration;
  _state._finalSpeed = finalSpeed;
  _state._endTime = kSimTimeNever;
}

void StraightLineMotion::startModelMotion(const SimTime& t) { _state._startTime = t; }

void StraightLineMotion::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  startModelMotion(t, pose.linVec, pose.angVec, velocity);
}

void StraightLineMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                          const Vector3& velocity) {
  _state._startTime = t;
  _state._startLocation = location;
  _state._startOrientation = orientation;
  _state._startSpeed = velocity.length();
  // Without a time to change the speed in (no parameters, or a zero duration) the line
  // runs at the final speed from the start.
  if (_state._accelDuration > 0.0) {
    // Going from 100 to 160 over 20 seconds gives an acceleration of 3.
    _state._acceleration =
        static_cast<float>((_state._finalSpeed - _state._startSpeed) / _state._accelDuration);
  } else {
    // This also turns a negative duration into 0, so that location adds no ramp distance.
    _state._accelDuration = 0.0;
    _state._acceleration = 0.0f;
  }
  if (_state._startSpeed > 0.0f) {
    _state._direction = velocity.scaled(1.0f / _state._startSpeed);
    // Yaw is measured from +y toward +x, hence atan2(x, y). A moving start takes its heading from
    // the velocity and drops the orientation passed in; the clamp keeps rounding from pushing the
    // asin argument past 1.
    const float yaw = static_cast<float>(safeAtan2(velocity.x, velocity.y));
    const float pitch =
        static_cast<float>(std::asin(std::clamp(static_cast<double>(velocity.z / _state._startSpeed), -1.0, 1.0)));
    _state._startOrientation = Orientation(pitch, 0.0f, yaw);
  } else {
    const double pitch = orientation.pitch.value();
    const double yaw = orientation.yaw.value();
    // Scaling the horizontal part by the cosine of the pitch keeps the direction at unit length,
    // so distances along it stay true. Pitch 0 and yaw pi/2 give (1, 0, 0).
    const double c = std::fabs(std::cos(pitch));
    _state._direction = Vector3(static_cast<float>(std::sin(yaw) * c), static_cast<float>(std::cos(yaw) * c),
                                static_cast<float>(std::sin(pitch)));
  }
}

void StraightLineMotion::freezeMotion(const SimTime& t) { _state._freezeTime = t; }

void StraightLineMotion::resumeMotion(const SimTime& t) {
  // Shifting the start by the frozen span leaves the elapsed time as it was: started at 10, frozen
  // at 15 and resumed at 40, the start becomes 35 and 5 seconds have again elapsed.
  const SimTime frozen = t - _state._freezeTime;
  _state._startTime += frozen;
  _state._endTime += frozen;
}

void StraightLineMotion::stopModelMotion(const SimTime& t) {
  // The pose must be read before the fields it is computed from are overwritten. With both speeds
  // and the acceleration at 0, either branch of location then adds no distance.
  const SixDegFreedom p = location(t);
  _state._startTime = t;
  _state._startLocation = p.linVec;
  _state._startOrientation = p.angVec;
  _state._startSpeed = 0.0f;
  _state._acceleration = 0.0f;
  _state._finalSpeed = 0.0f;
}

SixDegFreedom StraightLineMotion::location(const SimTime& t) {
  const double dt = t - _state._startTime;
  float s = 0.0f;
  if (accelerating(dt)) {
    s = static_cast<float>(_state._startSpeed * dt + _state._acceleration * dt * dt / 2.0);
  } else {
    const double T = _state._accelDuration;
    // The whole ramp plus the rest at the final speed: from 100 to 160 in 20 seconds covers 2600,
    // and 10 seconds more add 1600.
    s = static_cast<float>(_state._startSpeed * T + _state._acceleration * T * T / 2.0 + (dt - T) * _state._finalSpeed);
  }
  SixDegFreedom pose{_state._startLocation + _state._direction.scaled(s), _state._startOrientation};
  float keep = 0.0f;
  if (_entityKind == EK_AIRCRAFT || _entityKind == EK_HELICOPTER) {
    // A height above the terrain, not an altitude: at 110 over ground of 100 the 10 is raised to
    // 25. The stored line is untouched, so the lift ends once the ground falls away.
    keep = std::max(pose.linVec.z - terrainHeightUnder(pose), kMinFlyingHeight);
  }
  return placeOnTerrain(_entityKind, pose, keep);
}

float StraightLineMotion::absVelocity(const SimTime& t) {
  const double dt = t - _state._startTime;
  if (accelerating(dt)) return static_cast<float>(_state._startSpeed + _state._acceleration * dt);
  return _state._finalSpeed;
}

Vector3 StraightLineMotion::linVelocity(const SimTime& t) { return _state._direction.scaled(absVelocity(t)); }

Vector3 StraightLineMotion::linAcceleration(const SimTime& t) {
  if (accelerating(t - _state._startTime)) return _state._direction.scaled(_state._acceleration);
  return zeroVector();
}

Orientation StraightLineMotion::angVelocity(const SimTime&) { return zeroOrientation(); }
Orientation StraightLineMotion::angAcceleration(const SimTime&) { return zeroOrientation(); }
int StraightLineMotion::inMotion(const SimTime& t) { return t < _state._endTime ? 1 : 0; }
SimTime StraightLineMotion::lastTimeToUse() { return kSimTimeNever; }
SimTime StraightLineMotion::timeLeftToUse(const SimTime&) { return kSimTimeNever; }

SimTime StraightLineMotion::timeToPass(const SimTime& t, float distance) {
  if (!accelerating(t - _state._startTime)) {
    // A line that rests at speed 0 never covers the distance; this also avoids dividing by zero.
    if (_state._finalSpeed == 0.0f) return kSimTimeNever;
    return distance / _state._finalSpeed;
  }
  return timeToCover(absVelocity(t), _state._acceleration, distance);
}

void StraightLineMotion::setLocation(const SimTime& t, const Vector3& location) {
  // Location and start time change together, or the distance already covered would be added to the
  // new location.
  _state._startLocation = location;
  _state._startTime = t;
  stateChanged();
}

void StraightLineMotion::setOrientation(const SimTime& t, const Orientation& orientation) {
  _state._startOrientation = orientation;
  _state._startTime = t;
  stateChanged();
}

void StraightLineMotion::ignoreTimedValue(const SimTime&, const void*) {}

float StraightLineMotion::heightAboveGround(const SimTime& t) {
  const Vector3 at = location(t).linVec;
  BrixAPI* terrain = motionTerrain();
  return at.z - (terrain ? terrain->GetHeight(at.x, at.y) : 0.0f);
}
