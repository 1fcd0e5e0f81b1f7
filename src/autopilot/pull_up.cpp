/*
 * Flies the pull one tick at a time: the stop condition is tested first, and once it holds the
 * loop finishes without sending stick or throttle.
 */
#include "autopilot/pull_up.h"

#include "flight/aircraft_motion.h"

void PullGFullThrottle::execute(SimTime now) {
  ControlLoop::execute(now);
  const SixDegFreedom pose = _plant->location(now);
  if (checkCondition(now, &pose) != 0) {
    finished(now, 0);
    return;
  }
  const Orientation rates = _plant->angVelocity(now);
  const float roll = rollStick(now, 0.0f, pose, rates);
  const float pitch = clampedStickForG(kLoadFactor, _plant->absVelocity(now));
  sendJoystick(pitch, roll);
  sendThrottle(kThrottleInput);
}
