/*
 * Flies the loops that hold a captured attitude or pull hard up. Each execute runs the base tick,
 * reads the pose once and checks the stop condition; if it holds, the loop finishes and sends no
 * stick on that tick. Otherwise errors and rates become stick and throttle commands.
 * KeepOrientation steers toward the state onFirstExecute stored.
 */
#include "autopilot/keep_orientation.h"

#include <algorithm>
#include <cmath>

#include "autopilot/autopilot.h"
#include "flight/aircraft_motion.h"

// One radian of bank per radian of heading error up to the limit: 0.2 asks for 0.2, while 1.0 is
// cut to about 0.524.
float KeepOrientation::wantedBank(float headingError) { return std::clamp(headingError, -kPiF / 6.0f, kPiF / 6.0f); }

void KeepOrientation::onFirstExecute(SimTime now) {
  _heldOrientation = _plant->location(now).angVec;
  _heldSpeed = _plant->absVelocity(now);
}

void KeepOrientation::execute(SimTime now) {
  float roll = 0.0f, pitch = 0.0f, throttle = 0.0f;
  ControlLoop::execute(now);
  const SixDegFreedom pose = _plant->location(now);
  const float headingError = angleDifference(pose.angVec.yaw, _heldOrientation.yaw);
  if (checkCondition(now, &pose) != 0) {
    finished(now, 0);
    return;
  }
  const Orientation rates = _plant->angVelocity(now);
  pitch = pitchStick(now, _heldOrientation.pitch, pose, rates);
  roll = rollStick(now, wantedBank(headingError), pose, rates);
  const float speed = _plant->absVelocity(now);
  Autopilot* pilot = autopilot();
  // Under the player's autopilot the throttle stays the pilot's.
  const bool aiCommand = pilot && pilot->currentCommand() != 0;
  if (aiCommand) throttle = speedThrottle(&now, _heldSpeed, speed, &pose.angVec);
  // The watch takes the commands by pointer, so it must run before they are sent. If it took over,
  // the throttle goes out even under the player's autopilot.
  const std::int32_t took = groundWatch(now, &roll, &pitch, &throttle, pose, rates, speed, 0.0f);
  if (took != 0 || aiCommand) sendThrottle(throttle);
  sendJoystick(pitch, roll);
}

void PullGFullThrottle::execute(SimTime now) {
  ControlLoop::execute(now);
  const SixDegFreedom pose = _plant->location(now);
  if (checkCondition(now, &pose) != 0) {
    finished(now, 0);
    return;
  }
  const Orientation rates = _plant->angVelocity(now);
  const float roll = rollStick(now, 0.0f, pose, rates);
  // Flown as commanded: the pull is not second-guessed by the ground watch.
  const float pitch = clampedStickForG(kLoadFactor, _plant->absVelocity(now));
  sendJoystick(pitch, roll);
  sendThrottle(kThrottle);
}

std::int32_t PitchPassedCondition::test(SimTime, const SixDegFreedom* pose, std::int32_t, const SixDegFreedom*) {
  const float error = std::fabs(pose->angVec.pitch.value() - reference);
  // Errors of 0.30, 0.20 and 0.25 give 0, 0 and 1.
  const std::int32_t result = lastError >= 0.0f && error > lastError ? 1 : 0;
  lastError = error;
  return result;
}
