/*
 * Flies toward the point in _target, with one shared steering step and two ways of handling the
 * throttle. steer reads the motion, checks the end condition and fills in the stick values; when
 * it returns false the loop has finished and the caller sends nothing. The callers then apply the
 * ground watch and send the commands.
 */
#include "autopilot/fly_to_point.h"

#include "flight/aircraft_motion.h"

namespace {
constexpr float kDefaultThrottle = 0.75f;
// The delicate formation mode flies without the ground watch.
constexpr std::int32_t kDelicateMode = 4;
}  // namespace

bool Fly2PtXYZ::steer(SimTime now, std::int32_t rollMode, SixDegFreedom& pose, Orientation& rates, float& speed,
                      float& pitch, float& roll) {
  pitch = roll = 0.0f;
  ControlLoop::execute(now);
  pose = _plant->location(now);
  if (checkCondition(now, &pose) != 0) {
    finished(now, 0);
    return false;
  }
  rates = _plant->angVelocity(now);
  speed = _plant->absVelocity(now);
  steerToPoint(pose, rates, _target, rollMode, speed, &pitch, &roll);
  return true;
}

void Fly2PtXYZ::execute(SimTime now) {
  SixDegFreedom pose;
  Orientation rates;
  float speed = 0.0f, pitch = 0.0f, roll = 0.0f;
  if (!steer(now, 0, pose, rates, speed, pitch, roll)) return;
  float throttle = 0.0f;
  // The throttle is sent just when the ground watch reports that it acted; otherwise the present
  // setting stands.
  if (groundWatch(now, &roll, &pitch, &throttle, pose, rates, speed, 0.0f) != 0) sendThrottle(throttle);
  sendJoystick(pitch, roll);
}

void Fly2TargetXyzSt::execute(SimTime now) {
  SixDegFreedom pose;
  Orientation rates;
  float speed = 0.0f, pitch = 0.0f, roll = 0.0f;
  if (!steer(now, _rollMode, pose, rates, speed, pitch, roll)) return;
  float throttle = kDefaultThrottle;
  // A wanted speed takes precedence over a fixed throttle, and with neither above 0 the throttle
  // is 0.75.
  if (_wantedSpeed > 0.0f)
    throttle = speedThrottle(&now, _wantedSpeed, speed, &pose.angVec);
  else if (_fixedThrottle > 0.0f)
    throttle = _fixedThrottle;
  if (_rollMode != kDelicateMode) groundWatch(now, &roll, &pitch, &throttle, pose, rates, speed, 0.0f);
  sendThrottle(throttle);
  sendJoystick(pitch, roll);
}

void Fly2TargetXyzSt::flyToPoint(SimTime now, const Vector3* point) {
  _target = SixDegFreedom{*point, Orientation()};
  execute(now);
}
