/*
 * Flies a leg toward the point in _target by holding bank and pitch, and ticks less often while
 * the leg is long and uneventful. Each tick turns the bearing and elevation of the point into
 * stick commands, lets the ground watch correct them, and then picks the next period from the
 * result. The speed-holding variant wraps the same tick and adds a throttle.
 */
#include "autopilot/keep_attitude.h"

#include <algorithm>
#include <cmath>

#include "autopilot/change_heading.h"
#include "flight/aircraft_motion.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

constexpr float kMaxBank = kPiF / 4.0f;
constexpr float kLongLeg = 1854.0f;
constexpr float kVeryLongLeg = 3708.0f;
constexpr float kQuietStick = 0.01f;
constexpr float kFarLookAhead = 3.4f;
constexpr float kNearLookAhead = 1.9f;
constexpr double kFarPeriod = 3.0;
constexpr double kNearPeriod = 1.5;

bool clearBetween(const Vector3& from, const Vector3& to) {
  BrixAPI* terrain = motionTerrain();
  float hx = 0.0f, hy = 0.0f, hz = 0.0f;
  return !terrain || terrain->LineOfSight(from.x, from.y, from.z, to.x, to.y, to.z, &hx, &hy, &hz) != 0;
}

bool quietLongLeg(float distance, float pitch, float roll) {
  return distance >= kLongLeg && std::fabs(pitch) < kQuietStick && std::fabs(roll) < kQuietStick;
}

}  // namespace

// A quiet stick and clear terrain give 3 s from 3708 m on and 1.5 s from 1854 m; otherwise the
// default period applies.
double KeepAttitude2Pt::legPeriod(float distance, float pitch, float roll, bool clearAhead) {
  if (!quietLongLeg(distance, pitch, roll) || !clearAhead) return kDefaultPeriod;
  return distance >= kVeryLongLeg ? kFarPeriod : kNearPeriod;
}

void KeepAttitude2Pt::stretchPeriod(const SimTime* now, float distance, float pitch, float roll,
                                    const Vector3* position, const Vector3* velocity) {
  bool clear = false;
  // The terrain is asked only where the answer matters.
  if (quietLongLeg(distance, pitch, roll)) {
    // The distance checked reaches slightly past the next tick: 3.4 s of flight for a 3 s period,
    // 1.9 s for 1.5 s.
    const float ahead = distance >= kVeryLongLeg ? kFarLookAhead : kNearLookAhead;
    clear = clearBetween(*position, *position + velocity->scaled(ahead));
  }
  schedule(*now, legPeriod(distance, pitch, roll, clear));
}

void KeepAttitude2Pt::execute(SimTime now) {
  float pitch = 0.0f, roll = 0.0f;
  ControlLoop::execute(now);
  const SixDegFreedom pose = _plant->location(now);
  const Vector3 d = _target.linVec - pose.linVec;
  const float error = angleDifference(pose.angVec.yaw, Angle(bearingOf(d.x, d.y)));
  if (checkCondition(now, &pose) != 0) {
    // A leg that ends gives the tree back its default period.
    schedule(now, kDefaultPeriod);
    finished(now, 0);
    return;
  }
  const Orientation rates = _plant->angVelocity(now);
  // The bank equals the heading error up to 45 degrees: 10 degrees off asks for 10, 60 degrees off
  // for 45.
  const float bank = std::clamp(error, -kMaxBank, kMaxBank);
  const float horizontal = std::hypot(d.x, d.y);
  const float elevation = d.z == 0.0f && horizontal == 0.0f ? 0.0f : std::atan2(d.z, horizontal);
  float alpha = _holdFlightPath != 0 ? _plant->alphaAt(now) : 0.0f;
  if (!std::isfinite(alpha)) alpha = 0.0f;
  // The nose sits above the flight path by the angle of attack, so a path of 5 degrees at an alpha
  // of 3 needs 8 degrees of pitch.
  pitch = pitchStick(now, elevation + alpha, pose, rates);
  roll = rollStick(now, bank, pose, rates);
  const Vector3 velocity = _plant->linVelocity(now);
  float unusedThrottle = 0.0f;
  groundWatch(now, &roll, &pitch, &unusedThrottle, pose, rates, velocity.length(), 0.0f);
  // Comes after the ground watch, so a stick it has moved counts as not quiet and brings back the
  // default period.
  stretchPeriod(&now, d.length(), pitch, roll, &pose.linVec, &velocity);
  sendJoystick(pitch, roll);
}

void KeepAttitude2PtAtSpeed::execute(SimTime now) {
  const SixDegFreedom pose = _plant->location(now);
  const float throttle = speedThrottle(&now, _wantedSpeed, _plant->absVelocity(now), &pose.angVec);
  KeepAttitude2Pt::execute(now);
  // The base tick discards the ground watch's throttle, so the speed law alone decides what is
  // sent.
  sendThrottle(throttle);
}
