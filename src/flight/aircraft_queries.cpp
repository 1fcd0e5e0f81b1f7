// The values other parts read from the fixed-wing flight model: the numbered parameters,
// the stick for a load factor, the engine gauges and the crash-immunity test.
#include <algorithm>
#include <cmath>

#include "flight/aircraft_motion.h"
#include "flight/player_options.h"
#include "kernel/uplink.h"

namespace {

constexpr float g = AircraftParameters::kGravity;
constexpr float kKnotsPerMetrePerSecond = 1.9427955f;
// The reciprocal of the factor above, so converting to knots and back returns the same speed.
constexpr float kMetresPerSecondPerKnot = 0.5147222f;
constexpr std::int32_t kCommandTakeOff = 9;
constexpr std::int32_t kCommandDogchase = 17;

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

float AircraftMotion::alphaAt(const SimTime& t) const {
  const HoldingTurnProfile& alpha = _curState->_alphaProfile;
  return alpha.angleAt(alpha.elapsed(t));
}

float AircraftMotion::stickCentre(float speed) const {
  const AircraftParameters& r = aircraftData();
  // The map reaches 1 at the centre speed, so the centre does not jump where the constant takes
  // over.
  return speed < r._stickCenterSpeed ? r._stickCenterMap.at(speed) : 1.0f;
}

// Gives the stick position for a load factor, with pull negative. With a centre of 1, MaxG 9 and
// MinG -3, a load of 5 gives -(5 - 1) / 8 = -0.5, a load of 10 is held at -1, and a load of -1
// gives -2 / -4 = 0.5.
float AircraftMotion::stickForG(float speed, float loadFactor) const {
  const AircraftParameters& r = aircraftData();
  const float k = stickCentre(speed);
  if (loadFactor > k) {
    // A type without a pull range needs the full pull for any load above the centre.
    if (!(r._maxGOffset > 0.0f)) return -1.0f;
    const float s = (loadFactor - k) / r._maxGOffset;
    return s > 1.0f ? -1.0f : -s;
  }
  // The distance from the centre down to MinG, normally negative, so a load below the centre gives
  // a positive stick. It is 0 when MinG equals the centre, and the next line then avoids the
  // division.
  const float range = r._minGOffset + 1.0f - k;
  if (range == 0.0f) return loadFactor == k ? 0.0f : 1.0f;
  return std::min((loadFactor - k) / range, 1.0f);
}

float AircraftMotion::liftLoad(const SimTime& t) const {
  const AircraftState& s = *_curState;
  const double dt = s._fuel.elapsed(t);
  // The mass is added up afresh because fuel changes along its ramp.
  const float mass = s._fuel.valueAt(dt) + s._storesWeight + aircraftData()._emptyWeight;
  // The lift channel read at the fuel channel's elapsed time, as the gauges always have.
  const float lift = s._liftForce.valueAt(dt);
  // 98060 N on 10000 kg gives 1 g; without a positive mass the load is 0.
  return mass > 0.0f ? lift / mass / g : 0.0f;
}

float AircraftMotion::commandedLoad(const SimTime& t) {
  const AircraftParameters& r = aircraftData();
  const float k = stickCentre(absVelocity(t));
  const float d = _curState->_pitchDemand;
  // Pull is positive here, the opposite of stickForG: a demand of 0.5 with a centre of 1 and MaxG
  // 9 asks for 5 g.
  if (d > 0.0f) return k + r._maxGOffset * d;
  return k + (r._minGOffset + 2.0f - k) * -d;
}

float AircraftMotion::indicatedAirspeed(const SimTime& t) {
  const float speed = absVelocity(t);
  const float v = speed * kKnotsPerMetrePerSecond;
  const AcceleratedValue& z = _curState->_posZ;
  const float h = z.valueAt(z.elapsed(t));
  const float ias = v * (1.0017f + 3.2808f * h * (3.1825e-9f * v - 1.305e-5f)) - 3.122f;
  // The fit is trusted only from 50 to 999 knots; outside that the uncorrected speed is returned.
  // At altitude 0, 100 m/s is about 194.3 knots, which the fit makes 191.5, or 98.6 m/s.
  return ias >= 50.0f && ias <= 999.0f ? ias * kMetresPerSecondPerKnot : speed;
}

float AircraftMotion::parameter(std::int32_t id, const SimTime& t) {
  const AircraftState& s = *_curState;
  const AircraftParameters& r = aircraftData();
  // Each channel has its own start time, so the elapsed time is taken per channel and not shared.
  auto ramp = [&t](const RampValue& c) { return c.valueAt(c.elapsed(t)); };
  auto profile = [&t](const TurnProfile& c) { return c.angleAt(c.elapsed(t)); };
  CEntity* entity = ownerEntity();
  AircraftServices* services = UpLink<AircraftServices>::get();
  float value = 0.0f;
  switch (id) {
    case 0: value = liftLoad(t); break;
    // Pitch and yaw are converted to degrees, while the bank, alpha and sideslip cases return
    // their profiles' values unchanged.
    case 1: value = AngleDeg(angLocation(t).pitch.value() * 180.0f / kPiF).value(); break;
    case 2: value = AngleDeg(angLocation(t).yaw.value() * 180.0f / kPiF).value(); break;
    // Bank, speed brake, gear and case 26 are read from the next state; the other channels here
    // come from the current one.
    case 3: value = profile(_nextState->_rollProfile); break;
    case 4: value = alphaAt(t); break;
    case 5: value = absVelocity(t); break;
    case 6: {
      const Vector3 v = linVelocity(t);
      value = std::hypot(v.x, v.y);
      break;
    }
    case 7: value = linVelocity(t).z; break;
    case 8: value = profile(s._betaProfile); break;
    case 10: value = s._throttle; break;
    case 11: value = r._maxRollRate; break;
    case 12: value = r._maxGOffset + 1.0f; break;
    case 13: value = r._minGOffset + 1.0f; break;
    case 14: {
      float mach = 0.0f, density = 0.0f;
      r.atmosphere(s._posZ.valueAt(s._posZ.elapsed(t)), absVelocity(t), mach, 0.0f, density);
      value = mach;
      break;
    }
    case 15: value = commandedLoad(t); break;
    case 16: value = indicatedAirspeed(t); break;
    case 17: value = ramp(s._engineRpm); break;
    case 18: value = s._aeroValue18; break;
    case 19:
      value = s._onGround != 0 ? 0.0f
                               : r.alphaForLiftUnlimited(absVelocity(t), linLocation(t).z, ramp(s._liftForceAoa), 0);
      break;
    case 20: value = static_cast<float>(s._engineOn); break;
    case 21:
    // Both numbers give the same value, half per afterburner stage, so stage 2 reads 1.
    case 22: value = services && entity ? 0.5f * static_cast<float>(services->afterburnerStage(*entity)) : 0.0f; break;
    case 23: value = ramp(_nextState->_speedBrake) > 0.0f ? 1.0f : 0.0f; break;
    case 24: value = ramp(s._flaps) > 0.0f ? 1.0f : 0.0f; break;
    // The ramp may end a hair away from zero, so a small tolerance replaces an exact comparison.
    case 25: value = std::fabs(ramp(_nextState->_gear)) < 1.0e-5f ? 1.0f : 0.0f; break;
    case 26: value = static_cast<float>(_nextState->_onGround); break;
    case 27: value = r._overGThresh; break;
    case 28: value = r._fuelFlowAtMaxThrust * 0.25f; break;
    default: break;
  }
  // A number without a case gives 0, and so does a result that is infinite or NaN.
  return finiteOr(value, 0.0f);
}

float AircraftMotion::engineValue(const SimTime& t, int failure) const {
  CEntity* entity = ownerEntity();
  AircraftServices* services = UpLink<AircraftServices>::get();
  // Each afterburner stage adds 12.5 to a base of 75, so stages 1 and 2 read 87.5 and 100.
  // Otherwise the engine speed scaled by 0.74 is shown.
  float v = services && entity ? 12.5f * static_cast<float>(services->afterburnerStage(*entity)) : 0.0f;
  // A set failure cancels the afterburner reading, and the gauge falls back to engine speed. A
  // positive v implies that services and entity exist.
  if (v > 0.0f && services->failureSet(*entity, failure)) v = 0.0f;
  if (v > 0.0f) return v + 75.0f;
  const RampValue& rpm = _curState->_engineRpm;
  return rpm.valueAt(rpm.elapsed(t)) * 0.74f;
}

// The two gauges differ only in the failure number they test; stage and engine speed are common to
// both.
float AircraftMotion::engineValue1(const SimTime& t) const { return engineValue(t, 8); }
float AircraftMotion::engineValue2(const SimTime& t) const { return engineValue(t, 9); }

int AircraftMotion::isDogChasing(std::int32_t a, std::int32_t b) { return _autopilot ? _autopilot->isDogChasing(a, b) : 0; }

int AircraftMotion::isCrashImmune(const SimTime& t) const {
  CEntity* entity = ownerEntity();
  AircraftServices* services = UpLink<AircraftServices>::get();
  if (!services || !entity || services->controlMode(*entity) == 0) return 0;
  const std::int32_t command = autopilotCommand();
  // The start time is asked for only while a command is active, so _autopilot is not touched for
  // command 0.
  const bool longCommand = command != 0 && t - _autopilot->commandStartTime() > 3.5;
  const bool spared = crashImmunityOption() && command == 0;
  const RampValue& fuelRamp = _curState->_fuel;
  const float fuel = fuelRamp.valueAt(fuelRamp.elapsed(t));
  const float damage = services->damageFraction(*entity);
  const bool chaseOk = !services->hostileToPlayer(*entity) || command != kCommandDogchase;
  if (spared) return 1;
  // Take-off needs fuel but neither the 3.5 second wait nor the damage limit.
  if (command == kCommandTakeOff && fuel > 0.0f) return 1;
  // Another command held for 4 s with fuel and damage of 0.05 gives 1; damage of 0.2 gives 0, as
  // does a hostile aircraft on the dogchase command.
  return longCommand && fuel > 0.0f && damage <= 0.1f && chaseOk ? 1 : 0;
}

// Pose queries: the regime of the read side answers ----------------------------------------

SixDegFreedom AircraftMotion::location(const SimTime& t) {
  return SixDegFreedom{_curState->_regime->linLocation(t), _curState->_regime->angLocation(t)};
}

Vector3 AircraftMotion::linLocation(const SimTime& t) { return _curState->_regime->linLocation(t); }
Orientation AircraftMotion::angLocation(const SimTime& t) { return _curState->_regime->angLocation(t); }
Vector3 AircraftMotion::linVelocity(const SimTime& t) { return _curState->_regime->linVelocity(t); }
int AircraftMotion::inMotion(const SimTime& t) { return _curState->_regime->inMotion(t) ? 1 : 0; }

// The cap comes first because std::min returns its first argument when the comparison fails, so a
// NaN length also gives the cap.
float AircraftMotion::absVelocity(const SimTime& t) { return std::min(kMaxReportedSpeed, linVelocity(t).length()); }

SimTime AircraftMotion::timeToPass(const SimTime& t, float distance) {
  const float speed = absVelocity(t);
  // An aircraft at rest never passes.
  if (!(speed > 0.0f)) return kNever;
  // This is a time span, not a moment: 500 m at 100 m/s gives 5 s.
  return distance / speed;
}

Orientation AircraftMotion::angVelocity(const SimTime& t) {
  constexpr float kRateSpeedFloor = 1.0e-3f;
  const AircraftState& s = *_curState;
  const double dt = s._rollProfile.elapsed(t);
  const Vector3 v = linVelocity(t);
  const float bank = s._rollProfile.angleAt(dt);
  float speed = 0.0f;
  const Orientation a = s._regime->attitude(static_cast<float>(dt), v, bank, 0.0f, 0.0f, s, speed);
  const double up = std::cos(a.pitch.value()) * std::cos(a.roll.value());
  // Lift acceleration less gravity's share along the lift direction. In steady level flight at 1 g
  // it is 0; at 60 degrees of bank, level, with 2 g of lift it is 19.61 - 4.90 = 14.71, a pitch
  // rate of 0.147 rad/s at 100 m/s.
  const double normal = (s._mass > 0.0f ? s._liftForce.valueAt(dt) / s._mass : 0.0f) - g * up;
  const double horizontal = std::hypot(v.x, v.y);
  // Near standstill the turn rates of the lift have no meaning.
  const float pitchRate = speed > kRateSpeedFloor ? static_cast<float>(normal / speed) : 0.0f;
  const float yawRate = horizontal > kRateSpeedFloor ? static_cast<float>(std::sin(bank) * normal / horizontal) : 0.0f;
  return Orientation(pitchRate, s._rollProfile.rateAt(dt), yawRate);
}

Vector3 AircraftMotion::linAcceleration(const SimTime&) {
  // The time is not needed because each channel holds one acceleration for the whole of the
  // current state.
  return {_curState->_posX.accel, _curState->_posY.accel, _curState->_posZ.accel};
}

Orientation AircraftMotion::angAcceleration(const SimTime&) { return Orientation(0.0f, _curState->_rollProfile.accel, 0.0f); }

float* AircraftMotion::vibrationLevels(float* first, float* second) {
  // Either pointer may be null and is then skipped; the return value is simply the first pointer,
  // null included.
  if (first) *first = _curState->_shakePitch;
  if (second) *second = _curState->_shakeRoll;
  return first;
}
