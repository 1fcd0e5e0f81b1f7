/*
 * Steers to a target height by pitch, holding the wings level. Height error and climb rate give a
 * wanted pitch, which the stick law then follows; a tick that meets the stop condition finishes
 * the loop before any stick is computed.
 */
#include "autopilot/change_alt.h"

#include <algorithm>

#include "autopilot/autopilot_gains.h"
#include "flight/aircraft_motion.h"

namespace {
constexpr int kTransportType = 225;
}

// With gain 6 and damping 0.005, an aircraft other than the transport that is 100 m low and
// climbing at 10 m/s gets 0.157 - 0.05 = 0.107 rad, about 6 degrees.
float ChangeAlt::pitchTarget(float heightError, float climbRate, float gain, float damping, bool transport) {
  // The transport climbs and descends at half the rate and within a narrower band.
  const float e = heightError * gain * (kPiF / 12.0f) * (transport ? 0.002f : 0.001f);
  const float lower = transport ? -kPiF / 12.0f : -kPiF / 6.0f;
  const float upper = transport ? kPiF / 18.0f : kPiF / 12.0f;
  return std::clamp(e - climbRate * damping, lower, upper);
}

void ChangeAlt::execute(SimTime now) {
  ControlLoop::execute(now);
  const SixDegFreedom pose = _plant->location(now);
  const float climbRate = _plant->linVelocity(now).z;
  if (checkCondition(now, &pose) != 0) {
    finished(now, 0);
    return;
  }
  const Orientation rates = _plant->angVelocity(now);
  float roll = rollStick(now, 0.0f, pose, rates);
  const AutopilotGains& g = gains();
  const float wanted = pitchTarget(_target.linVec.z - pose.linVec.z, climbRate, g.changeAltK, g.changeAltBeta,
                                   _plant->aircraftType() == kTransportType);
  float pitch = pitchStick(now, wanted, pose, rates);
  float throttle = 0.0f;
  // The throttle only fills the call's argument and is not sent.
  groundWatch(now, &roll, &pitch, &throttle, pose, rates, _plant->absVelocity(now), 0.0f);
  sendJoystick(pitch, roll);
}
