/*
 * Levels the wings and, in two of the three loops, also brings the aircraft to a wanted speed.
 * Each execute finishes without sending commands once its tolerances are met; otherwise the
 * commands pass through the ground watch before they are sent. The speed loops share
 * flyWingsLevelAtSpeed and atSpeed, and LevelWingsPitch0Accel carries its pitch target from tick
 * to tick.
 */
#include "autopilot/level_wings.h"

#include <cmath>

#include "autopilot/autopilot_gains.h"
#include "flight/aircraft_motion.h"

namespace {

constexpr int kTransportType = 225;
constexpr float kRollTolerance = kPiF * 0.01f;
constexpr float kPitch0RollTolerance = kPiF / 180.0f;
constexpr float kAccelPitchTolerance = kPiF * 0.02f;
constexpr float kNoseDown = -11.0f * kPiF / 180.0f;
// The low-speed nose-down holds until this far above the 1.2 g envelope speed (m/s).
constexpr float kRecoveryMargin = 15.0f;

// Wings level at a pitch with the throttle for a speed, through the ground watch; 1 when
// the watch took over.
std::int32_t flyWingsLevelAtSpeed(ControlLoop& loop, SimTime now, const SixDegFreedom& pose, float speed,
                                  float pitchTarget, float wantedSpeed) {
  const Orientation rates = loop.plant()->angVelocity(now);
  float roll = loop.rollStick(now, 0.0f, pose, rates);
  float pitch = loop.pitchStick(now, pitchTarget, pose, rates);
  float throttle = loop.speedThrottle(&now, wantedSpeed, speed, &pose.angVec);
  const std::int32_t took = loop.groundWatch(now, &roll, &pitch, &throttle, pose, rates, speed, 0.0f);
  loop.sendJoystick(pitch, roll);
  loop.sendThrottle(throttle);
  return took;
}

}  // namespace

// Too fast passes at once. For a wanted 180 the transport passes from 174, others from 177.
bool atSpeed(float speed, float wanted, int aircraftType) {
  const float tolerance = aircraftType == kTransportType ? 6.0f : 3.0f;
  return speed > wanted || std::fabs(speed - wanted) <= tolerance;
}

void LevelWingsPitch0::execute(SimTime now) {
  ControlLoop::execute(now);
  const SixDegFreedom pose = _plant->location(now);
  if (std::fabs(pose.angVec.pitch) <= _pitchTolerance && std::fabs(pose.angVec.roll) <= kPitch0RollTolerance) {
    finished(now, 0);
    return;
  }
  const Orientation rates = _plant->angVelocity(now);
  float roll = rollStick(now, 0.0f, pose, rates);
  float pitch = pitchStick(now, 0.0f, pose, rates);
  float throttle = 0.0f;
  // The watch needs a throttle to write to, but this loop does not send it.
  groundWatch(now, &roll, &pitch, &throttle, pose, rates, _plant->absVelocity(now), 0.0f);
  sendJoystick(pitch, roll);
}

void LevelWingsPitch0Accel::execute(SimTime now) {
  ControlLoop::execute(now);
  const SixDegFreedom pose = _plant->location(now);
  const float v = _plant->absVelocity(now);
  const int type = _plant->aircraftType();
  if (type != kTransportType) {
    const FlightEnvelope& envelope = _plant->aircraftData()._envelope;
    const float slowest = envelope.velocityAt(pose.linVec.z, 1.2f, envelope.ceilingAt(1.2f));
    // Between the two limits the old target stays, so the nose does not hunt up and down. With a
    // slowest speed of 90 it is lowered at 90 and raised again only at 105.
    if (v <= slowest)
      _pitchTarget = gains().fpmPitchReqAtLowVels;
    else if (v >= slowest + kRecoveryMargin)
      _pitchTarget = 0.0f;
  }
  if (std::fabs(pose.angVec.pitch - _pitchTarget) <= kAccelPitchTolerance &&
      std::fabs(pose.angVec.roll) <= kRollTolerance && atSpeed(v, _speed, type)) {
    finished(now, 0);
    return;
  }
  // Once the watch steps in, the nose-down target is dropped; the next tick lowers it again only
  // if the speed is still too low.
  if (flyWingsLevelAtSpeed(*this, now, pose, v, _pitchTarget, _speed) != 0) _pitchTarget = 0.0f;
}

void LevelWingsAccel::execute(SimTime now) {
  ControlLoop::execute(now);
  const SixDegFreedom pose = _plant->location(now);
  const float v = _plant->absVelocity(now);
  // Pitch is not tested, as the nose is held 11 degrees down to gain speed.
  if (std::fabs(pose.angVec.roll) <= kRollTolerance && atSpeed(v, _speed, _plant->aircraftType())) {
    finished(now, 0);
    return;
  }
  flyWingsLevelAtSpeed(*this, now, pose, v, kNoseDown, _speed);
}
