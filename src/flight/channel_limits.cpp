/*
 * Fills in the limits of one aircraft's channels from its type's parameters. Small helpers store
 * accelerations as magnitudes, rates as a symmetric range, and damping with gain;
 * applyAircraftParameters then derives each channel's bounds, scaling roll figures down for the
 * channels that have no parameters of their own.
 */
#include "flight/channel_limits.h"

#include <cmath>

namespace {

void setAccelerations(TurnProfile& p, float start, float stop) {
  p.startAccel = std::fabs(start);
  p.stopAccel = std::fabs(stop);
}

// maxRate must not be negative: no absolute value is taken here, so the lower bound would end up
// above the upper one.
void setRateRange(TurnProfile& p, float maxRate) {
  p.minRate = -maxRate;
  p.maxRate = maxRate;
}

void setHold(HoldingTurnProfile& p, float damping, float gain) {
  p.damping = damping;
  p.gain = gain;
}

}  // namespace

void applyAircraftParameters(const AircraftParameters& r, AircraftState& s) {
  const float g = AircraftParameters::kGravity;
  setRateRange(s._rollProfile, r._maxRollRate);
  setAccelerations(s._rollProfile, r._rollAccel, r._stopAccel);

  // Both lift channels share these force bounds and differ only in rate. A weight of 10000 with a
  // G offset of 6 gives 60000 times g.
  const float liftMin = r._maxWeight * r._minGOffset * g;
  const float liftMax = r._maxWeight * r._maxGOffset * g;
  s._liftForce.rate = std::fabs(r._maxWeight * r._gRate * g);
  s._liftForce.min = liftMin;
  s._liftForce.max = liftMax;
  s._liftForceAoa.rate = std::fabs(r._maxWeight * r._gRateForAoa * g);
  s._liftForceAoa.min = liftMin;
  s._liftForceAoa.max = liftMax;

  s._betaRamp.rate = std::fabs(r._betaRate);
  s._betaRamp.min = -r._maxBeta;
  s._betaRamp.max = r._maxBeta;

  setAccelerations(s._alphaProfile, r._alphaStartAccel, r._alphaStopAccel);
  s._alphaProfile.minRate = -r._maxAlphaRate;
  s._alphaProfile.maxRate = r._maxAlphaRate;
  setHold(s._alphaProfile, r._alphaBeta, r._alphaK);

  setAccelerations(s._betaProfile, r._rudderStartAccel, r._rudderStopAccel);
  setRateRange(s._betaProfile, r._betaRate);
  setHold(s._betaProfile, r._rudderBeta, r._rudderK);

  s._fuel.rate = std::fabs(r._fuelFlowAtMaxThrust);
  s._fuel.min = 0.0f;
  s._fuel.max = r._fuelWeight;

  s._engineRpm.rate = 15.0f;  // per cent per second
  s._engineRpm.min = 0.0f;
  s._engineRpm.max = 100.0f;

  s._pitchRamp.min = -kPiF / 2.0f;
  s._pitchRamp.max = kPiF / 2.0f;
  // A twentieth of the roll rate: 4 rad/s gives 0.2 rad/s.
  s._pitchRamp.rate = std::fabs(0.05f * r._maxRollRate);

  setAccelerations(s._yawProfile, 0.4f * r._rollAccel, 0.2f * r._stopAccel);
  setRateRange(s._yawProfile, 0.4f * r._maxRollRate);

  s._rollRamp.min = -kPiF;
  s._rollRamp.max = kPiF;
  s._rollRamp.rate = std::fabs(0.05f * r._maxRollRate);

  setAccelerations(s._remoteRoll, r._rollAccel, r._stopAccel);
  setRateRange(s._remoteRoll, r._maxRollRate);
  setHold(s._remoteRoll, r._multiplayerRollBeta, r._multiplayerRollK);

  // Remote pitch and yaw share one pair of gains and, unlike remote roll, stop with the same
  // acceleration they start with.
  for (HoldingTurnProfile* p : {&s._remotePitch, &s._remoteYaw}) {
    setAccelerations(*p, r._rollAccel, r._rollAccel);
    setRateRange(*p, r._maxRollRate);
    setHold(*p, r._multiplayerPitchBeta, r._multiplayerPitchK);
  }
}
