/*
 * Changes the height above the terrain in three equal phases, speeding up, holding and slowing to
 * no vertical speed, while the horizontal velocity stays as at the start. setMotionParams() has to
 * come before startModelMotion(), which solves the two accelerations from the height change and
 * duration. profileAt() then gives height, speed and acceleration for any time, and the pose and
 * velocity methods build on it.
 */
#include "motion/vertical_profile_motion.h"

#include <cmath>

namespace {
// Slower than this horizontally the profile keeps the nose level.
constexpr float kPitchSpeed = 1.0f;
}  // namespace

void VerticalProfileMotion::setMotionParams(float heightChange, const SimTime& duration) {
  _state._heightChange = heightChange;
  _state._duration = duration;
  // The profile runs until a stop, like the other kinematic motions.
  _state._endTime = kSimTimeNever;
}

void VerticalProfileMotion::startModelMotion(const SimTime& t, const Vector3& at, const Orientation&,
                                             const Vector3& velocity) {
  VerticalProfileMotionState& s = _state;
  s._startTime = t;
  s._startVelocity = velocity;
  // Stored relative to the ground because location() adds the terrain height back at the current
  // point.
  s._startLocation = Vector3(at.x, at.y, at.z - terrainHeightOrZero(at));
  s._startOrientation = Orientation(0.0f, 0.0f, static_cast<float>(safeAtan2(velocity.x, velocity.y)));
  s._startVerticalVelocity = velocity.z;
  const float T = static_cast<float>(s._duration / 3.0);
  if (T != 0.0f) {
    const float H = s._heightChange;
    const float w0 = s._startVerticalVelocity;
    // Solved so that the last phase ends at the wanted height with no vertical speed. For a change
    // of 100 in 30 s with a vertical speed of 2, T is 10, the acceleration (200 - 100) / 400 =
    // 0.25 and the deceleration 0.2 + 0.25 = 0.45. The phases end at heights 32.5, 77.5 and 100
    // above the start.
    s._verticalAcceleration = (2.0f * H - 5.0f * w0 * T) / (4.0f * T * T);
    s._verticalDeceleration = w0 / T + s._verticalAcceleration;
  } else {
    // No time for a profile: the change is done at once and the flight level.
    s._verticalAcceleration = 0.0f;
    s._verticalDeceleration = 0.0f;
  }
  onMotionStarted();
}

VerticalProfileMotion::Profile VerticalProfileMotion::profileAt(double dt) const {
  const VerticalProfileMotionState& s = _state;
  // Rounded to float as in startModelMotion(), so the phases match the T the accelerations were
  // solved for.
  const double T = static_cast<float>(s._duration / 3.0);
  const double D = s._duration;
  const double z0 = s._startLocation.z;
  const double w0 = s._startVerticalVelocity;
  const double a = s._verticalAcceleration;
  const double b = s._verticalDeceleration;
  Profile p;
  // Tested first, so a duration of 0 gives the final height at once.
  if (dt >= D) {
    p.height = static_cast<float>(z0 + s._heightChange);
  } else if (dt < T) {
    p.height = static_cast<float>(z0 + w0 * dt + a * dt * dt / 2.0);
    p.speed = static_cast<float>(w0 + a * dt);
    p.acceleration = static_cast<float>(a);
  } else if (dt < 2.0 * T) {
    p.height = static_cast<float>(z0 + w0 * dt + a * T * (dt - T / 2.0));
    p.speed = static_cast<float>(w0 + a * T);
  } else {
    const double e = dt - 2.0 * T;
    p.height = static_cast<float>(z0 + w0 * dt + 1.5 * a * T * T + a * T * e - b * e * e / 2.0);
    p.speed = static_cast<float>(w0 + a * T - b * e);
    p.acceleration = e > 0.0 ? static_cast<float>(-b) : 0.0f;
  }
  return p;
}

SixDegFreedom VerticalProfileMotion::location(const SimTime& t) {
  const double dt = t - _state._startTime;
  const Profile p = profileAt(dt);
  SixDegFreedom pose;
  pose.linVec = _state._startLocation +
                Vector3(_state._startVelocity.x, _state._startVelocity.y, 0.0f).scaled(static_cast<float>(dt));
  // The ground is sampled after the horizontal move, so the path follows the terrain under the
  // current point.
  pose.linVec.z = p.height + terrainHeightOrZero(pose.linVec);
  pose.angVec = _state._startOrientation;
  if (dt < _state._duration) {
    const float horizontal = std::hypot(_state._startVelocity.x, _state._startVelocity.y);
    // A climb of 4.5 at a horizontal speed of 10 pitches the nose up by about 24 degrees.
    if (horizontal >= kPitchSpeed) pose.angVec.pitch = Angle(static_cast<float>(safeAtan2(p.speed, horizontal)));
  }
  return pose;
}

Vector3 VerticalProfileMotion::linVelocity(const SimTime& t) {
  return Vector3(_state._startVelocity.x, _state._startVelocity.y, profileAt(t - _state._startTime).speed);
}

Vector3 VerticalProfileMotion::linAcceleration(const SimTime& t) {
  return Vector3(0.0f, 0.0f, profileAt(t - _state._startTime).acceleration);
}

void VerticalProfileMotion::stopModelMotion(const SimTime& t) {
  // The pose is taken before the fields it depends on change. With no height change and no
  // duration, profileAt() then returns the stored height from t on.
  const SixDegFreedom p = location(t);
  VerticalProfileMotionState& s = _state;
  s._startLocation = Vector3(p.linVec.x, p.linVec.y, p.linVec.z - terrainHeightOrZero(p.linVec));
  s._startOrientation = p.angVec;
  s._startTime = t;
  s._heightChange = 0.0f;
  s._duration = 0.0;
  s._endTime = kSimTimeNever;
  onMotionStopped();
}
