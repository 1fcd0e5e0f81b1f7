// The aerodynamic and engine model of an aircraft type: standard atmosphere, thrust and
// fuel flow, the load the stick demands within the flight envelope, lift split into the
// normal force and the angle-of-attack force, drag, sideslip and roll commands, and the
// acceleration the forces give in the air.
#include <algorithm>
#include <cmath>

#include "flight/aircraft_parameters.h"
#include "flight/ground_handling.h"
#include "flight/player_options.h"
#include "flight/rotation_matrix.h"

namespace {

// The thrust table is interpolated in pounds-force and converted once at the end, so 1000 from the
// table leaves engineThrust as about 4448 N.
constexpr float kPoundsForceToNewtons = 4.44790363f;
// Flap settings are divided by this value, so a setting of 0.29275 applies the full flap
// coefficients and half of it applies half.
constexpr float kFullFlaps = 0.29275f;
// Below this speed the flaps add lift without adding angle of attack.
constexpr float kFlapsLiftSpeed = 125.0f;
// The load factor an aircraft keeps when the envelope would give it none and no limits bind.
constexpr float kUnlimitedLoadFloor = 0.4f;
constexpr float kStallExcess = 1.2f;

float unitFactor(float x, float scale) {
  if (x < 0.0f) return 0.0f;
  const float f = x * scale;
  return f > 1.0f ? 1.0f : f;
}

bool bit(std::int32_t flags, std::int32_t mask) { return (flags & mask) != 0; }

// Thrust table corner from its dry and afterburner values at a power setting.
float corner(const float* table, int index, float power) {
  // Values lie in pairs, so index 2 reads entries 4 and 5; power 0 gives the first of them and
  // power 1 the second.
  return table[2 * index] + (table[2 * index + 1] - table[2 * index]) * power;
}

}  // namespace

// Faults change the local throttle before anything else uses it, because the engine demand and
// fuel flow at the end are computed from the same variable as the power setting.
float AircraftParameters::engineThrust(float altitude, float mach, float throttle, std::int32_t engineOn,
                                       bool linearLaw, std::int32_t flags, EngineOutput& out) const {
  const float altitudeFactor = unitFactor(altitude, 5.0e-5f);
  const float machFactor = unitFactor(mach, 0.8333333f);
  if (bit(flags, AeroFlag::kOutOfFuel)) throttle = 0.0f;
  const bool firstOut = bit(flags, AeroFlag::kFirstEngineOut);
  const bool secondOut = bit(flags, AeroFlag::kSecondEngineOut);
  // One failed engine does not count as dead; it halves the power further down.
  const bool dead = bit(flags, AeroFlag::kOutOfFuel) || engineOn == 0 || (firstOut && secondOut);

  float thrust = 0.0f;
  float power = 0.0f;
  out.afterburnerStage = 0;
  if (dead) {
    throttle = 0.0f;
  } else {
    // Holding the throttle at 0.74 keeps it just under the 0.75 detent, which gives a power of 0.6
    // in the detent law. Losing a single afterburner changes nothing here.
    if (bit(flags, AeroFlag::kFirstAfterburnerOut) && bit(flags, AeroFlag::kSecondAfterburnerOut) &&
        throttle >= 0.75f)
      throttle = 0.74f;
    if (linearLaw) {
      // Throttle 0.2 maps to power 0, 0.6 to 0.5 and 1.0 to 1. The stage is reported at the same
      // throttle detents as in the other law.
      power = (throttle - 0.2f) * 1.25f;
      out.afterburnerStage = throttle >= 0.875f ? 2 : (throttle >= 0.75f ? 1 : 0);
    } else if (throttle < 0.75f) {
      // Power runs from 0.05 at idle to 0.6 at throttle 0.74, then jumps to the fixed afterburner
      // settings 0.875 and 1.
      power = 0.05f + throttle * 0.743243277f;
    } else if (throttle < 0.875f) {
      power = 0.875f;
      out.afterburnerStage = 1;
    } else {
      power = 1.0f;
      out.afterburnerStage = 2;
    }
    // This halves the power setting, not the thrust, and leaves the afterburner stage as chosen.
    // Full power drops to 0.5, which also brings the quarter fuel rate below into play.
    if (firstOut != secondOut) power *= 0.5f;
    // Corners: (MinMach, MinAlt), (MinMach, MaxAlt), (MaxMach, MinAlt), (MaxMach, MaxAlt).
    const float minMachLow = corner(_thrustTable, 0, power);
    const float minMachHigh = corner(_thrustTable, 1, power);
    const float maxMachLow = corner(_thrustTable, 2, power);
    const float maxMachHigh = corner(_thrustTable, 3, power);
    // Bilinear interpolation: first along Mach at each altitude edge, then between the two edges
    // by altitude.
    const float low = minMachLow + (maxMachLow - minMachLow) * machFactor;
    const float high = minMachHigh + (maxMachHigh - minMachHigh) * machFactor;
    thrust = (low + (high - low) * altitudeFactor) * kPoundsForceToNewtons;
  }

  const float base = dead ? 0.0f : 0.6f;
  // A running engine gives 0.6 at zero throttle, 1.0 at 0.74 and about 1.14 at full throttle; a
  // dead one gives 0, since its throttle was zeroed.
  out.demand = base + (1.0f - base) * throttle * 1.35135138f;
  out.fuelFlow = throttle * _fuelFlowAtMaxThrust;
  // Settings without afterburner burn a quarter of the rate: throttle 0.5 in the detent law gives
  // power 0.42 and so 0.125 of the maximum flow.
  if (power <= 0.6f) out.fuelFlow *= 0.25f;
  // The leak is added after the quarter factor, so it drains at its full rate even when the engine
  // is dead. Unlimited fuel is applied last and cancels the leak too.
  if (bit(flags, AeroFlag::kFuelLeak)) out.fuelFlow += 0.25f * _fuelFlowAtMaxThrust;
  if (!networkedGame() && playerOption(PlayerOption::kUnlimitedFuel) != 0) out.fuelFlow = 0.0f;
  return thrust;
}

// The stick sets a wanted load factor n, the envelope may cut it, and the result times weight
// becomes the forces. The angle-of-attack force excludes the extra lift of the flaps; the normal
// force includes it.
LoadDemand AircraftParameters::demandedLoad(float speed, float altitude, float mass, float pitchDemand, float pitch,
                                            float roll, const AeroConfiguration& configuration,
                                            std::int32_t recentStall, bool autopilotFlown, bool hostile) const {
  LoadDemand out;
  const int level = hostileLevel();
  const bool enforced = flightLimitsEnforced(autopilotFlown, hostile);
  if (recentStall != 0 && enforced) {
    out.envelopeExcess = kStallExcess;
    return out;
  }

  const float centre = speed < _stickCenterSpeed ? _stickCenterMap.at(speed) : 1.0f;
  const float minG = _minGOffset + 1.0f;
  // Full pull gives centre plus _maxGOffset and full push gives minG. With centre 1 and minG -3, a
  // demand of -0.5 gives 1 + (-4)(0.5) = -1.
  float n = pitchDemand > 0.0f ? centre + _maxGOffset * pitchDemand : centre + (minG - centre) * -pitchDemand;
  // A centred stick in a gentle bank holds level flight.
  if (std::fabs(n - 1.0f) < 1.0e-5f && std::fabs(roll) < _levelBankLimit)
    n = static_cast<float>(std::cos(pitch) / std::cos(roll));

  float load = n;
  // These starting values let n pass unchanged when the envelope is switched off, and keep the
  // buffet test below false.
  int code = 3;
  float limit = n;
  if (_useFlightLimits != 0) {
    code = _envelope.loadLimit(altitude, speed, n, limit);
    switch (code) {
      case 0:
      case 2:
        out.envelopeExcess = kStallExcess;
        if (enforced) {
          load = 0.0f;
          out.stall = 1;
        } else {
          // Without enforced limits the aircraft keeps some load instead of stalling. Code 0 still
          // lets a lower demand through, so n = -1 stays -1, while code 2 gives 0.4 whatever the
          // stick asks.
          load = code == 0 ? std::min(n, kUnlimitedLoadFloor) : kUnlimitedLoadFloor;
        }
        break;
      case 3:
        load = n;
        break;
      case 4:
        if (n > 0.0f) {
          if (limit > n) {
            load = n;
          } else {
            const float maxG = _maxGOffset + 1.0f;
            // The excess is the part of the demand beyond the limit as a share of the maximum
            // load: n = 7, limit 5 and maxG 8 give 0.25.
            out.envelopeExcess = maxG != 0.0f ? (n - limit) / maxG : 0.0f;
            load = limit;
            if (!enforced) {
              // The floor must not exceed what the stick asks, hence the second test: limit 0.1
              // and n = 0.3 give 0.4 first and then 0.3.
              if (load < kUnlimitedLoadFloor) load = kUnlimitedLoadFloor;
              if (n < kUnlimitedLoadFloor) load = n;
            }
          }
        } else {
          // For a push the limit bounds the load from below: n = -4 with limit -2 gives -2.
          load = std::max(n, limit);
        }
        break;
      default:
        load = 0.0f;
        break;
    }
  }

  // Weak opponents cannot sustain the hardest turns.
  if (level == 0 && autopilotFlown && hostile && !networkedGame() && load > 4.3f) load = 4.0f + 0.02f * load * load;

  out.aoaForce = load * mass * kGravity;
  // Buffet depends on the envelope's limit, not on the load reached, so it can start before the
  // demand is cut.
  out.buffet = (code == 4 && limit <= _startVibsG && n > 0.0f && _limitsActive != 0 && !autopilotFlown) ? 1 : 0;
  out.normalForce = out.aoaForce;
  // The absolute value makes the flaps push upward even under negative load, given a positive
  // coefficient.
  if (speed < kFlapsLiftSpeed)
    out.normalForce += std::fabs(out.aoaForce) * _flapsLiftCoef * configuration.flaps / kFullFlaps;
  return out;
}

float AircraftParameters::dragForce(float loadFactor, float dynamic, float alpha,
                                    const AeroConfiguration& configuration, float storesDrag, bool autopilotFlown,
                                    float mass) const {
  float cd = _planeDrag + storesDrag;
  // The autopilot flies its approaches without the gear's drag.
  if (configuration.gearDown != 0 && !autopilotFlown) cd += _landingGearDrag;
  if (configuration.hook != 0) cd += _landingHookDrag;
  if (configuration.speedBrake != 0) cd += _speedBrakesDrag;
  cd += configuration.flaps * _flapsDrag / kFullFlaps;
  // Without airflow the induced drag would divide by zero, and the product returned is zero
  // anyway.
  if (dynamic > 0.0f) {
    const double aspect = static_cast<double>(_wingSpan) * _wingSpan / _wingArea;
    const double cl = std::cos(alpha) * mass * loadFactor * kGravity / dynamic;
    // Induced drag grows with the square of the lift coefficient and falls with aspect ratio (span
    // squared over area); 0.85 stands in the place of the span efficiency.
    cd += static_cast<float>(cl * cl / (3.14159265358979 * aspect * 0.85));
  }
  return cd * dynamic;
}

float AircraftParameters::sideslipTarget(float rudderDemand, float storesDragSplit) const {
  // Uneven stores act like rudder: a split of 0.05 adds half of _maxBeta. The sum is not clamped
  // here.
  return (rudderDemand + 10.0f * storesDragSplit) * _maxBeta;
}

AeroResults AircraftParameters::aeroForces(const AeroInputs& in) const {
  if (in.onGround != 0) return groundForces(in);
  const bool autopilotFlown = in.autopilotCommand != 0;
  // Waypoint and go-home flights use the afterburner detents like a pilot.
  const bool linearLaw =
      _hasAfterBurner == 0 || (autopilotFlown && in.autopilotCommand != 7 && in.autopilotCommand != 8);
  float dynamic = 0.0f;
  // This call must come first: it fills the mass and forces used below and writes the dynamic
  // pressure through its last argument.
  AeroResults out = engineAndLoad(in, linearLaw, in.recentStall, dynamic);

  float alpha = 0.0f;
  // A stall leaves the angle of attack at zero; the other two tests guard the division.
  if (out.stall == 0 && dynamic > 0.0f && _liftPerAlpha != 0.0f) {
    // Solves lift = (_liftAtZeroAlpha + _liftPerAlpha * alpha) * dynamic for alpha.
    alpha = (out.aoaForce - _liftAtZeroAlpha * dynamic) / (_liftPerAlpha * dynamic);
    // std::clamp needs its lower bound not above its upper one, which the min ensures whatever the
    // type record holds.
    alpha = std::clamp(alpha, std::min(_maxNegAlpha, _maxPosAlpha), _maxPosAlpha);
  }
  const float weight = out.mass * kGravity;
  // The normal force is used here, so lift from the flaps also costs induced drag.
  const float loadFactor = weight > 0.0f ? out.normalForce / weight : 0.0f;
  out.drag = dragForce(loadFactor, dynamic, alpha, in.configuration, in.storesDrag, autopilotFlown, out.mass);
  out.side = sideslipTarget(in.rudderDemand, in.storesDragSplit);
  out.rollCommand = _maxRollRate * in.rollDemand;
  return out;
}

AeroResults AircraftParameters::engineAndLoad(const AeroInputs& in, bool linearLaw, std::int32_t recentStall,
                                              float& dynamic) const {
  AeroResults out;
  float mach = 0.0f, density = 0.0f;
  atmosphere(in.altitude, in.speed, mach, 0.0f, density);
  dynamic = dynamicForce(in.speed, density);
  EngineOutput engine;
  out.thrust = engineThrust(in.altitude, mach, in.throttle, in.engineOn, linearLaw, in.flags, engine);
  out.engineDemand = engine.demand;
  out.fuelFlow = engine.fuelFlow;
  out.afterburnerStage = engine.afterburnerStage;
  // The mass must be known before demandedLoad, which multiplies the load factor by it.
  out.mass = _emptyWeight + in.storesAndFuel;
  const LoadDemand load = demandedLoad(in.speed, in.altitude, out.mass, in.pitchDemand, in.pitch, in.roll,
                                       in.configuration, recentStall, in.autopilotCommand != 0, in.hostile);
  out.normalForce = load.normalForce;
  out.aoaForce = load.aoaForce;
  out.envelopeExcess = load.envelopeExcess;
  out.stall = load.stall;
  out.buffet = load.buffet;
  return out;
}

// Finds the angle of attack for a given lift with the same lift line as aeroForces. The negative
// limit is applied last, so it wins if the limits cross, and a result that is not finite becomes
// 0.
float AircraftParameters::liftAlpha(float speed, float altitude, float lift, std::int32_t onGround,
                                    bool visualLimit) const {
  if (onGround != 0) return 0.0f;
  float mach = 0.0f, density = 0.0f;
  atmosphere(altitude, speed, mach, 0.0f, density);
  const float dynamic = dynamicForce(speed, density);
  // Without airflow no angle of attack makes lift.
  if (!(dynamic > 0.0f) || _liftPerAlpha == 0.0f) return 0.0f;
  float alpha = (lift - _liftAtZeroAlpha * dynamic) / (_liftPerAlpha * dynamic);
  if (alpha > _maxPosAlpha) alpha = _maxPosAlpha;
  if (visualLimit && alpha > _limitAlphaVisual) alpha = _limitAlphaVisual;
  if (alpha < _maxNegAlpha) alpha = _maxNegAlpha;
  return std::isfinite(alpha) ? alpha : 0.0f;
}

float AircraftParameters::alphaForLift(float speed, float altitude, float lift, std::int32_t onGround) const {
  return liftAlpha(speed, altitude, lift, onGround, true);
}

// Skips the visual cap only; _maxPosAlpha and _maxNegAlpha still apply.
float AircraftParameters::alphaForLiftUnlimited(float speed, float altitude, float lift,
                                                std::int32_t onGround) const {
  return liftAlpha(speed, altitude, lift, onGround, false);
}

Vector3 AircraftParameters::worldAcceleration(float lift, float thrust, float drag, float mass, float speed,
                                              float sideslip, float alpha, float pitch, float roll, float yaw,
                                              std::int32_t onGround, Vector3* bodyAcceleration) const {
  // On the ground the aircraft is treated as level, so only the heading turns the axes.
  const RotationMatrix matrix = onGround != 0 ? RotationMatrix(0.0f, 0.0f, yaw) : RotationMatrix(pitch, roll, yaw);
  // Zero, negative or NaN mass gives no acceleration, which keeps the divisions below valid.
  if (!(mass > 0.0f)) return zeroVector();
  if (onGround != 0) return groundAcceleration(thrust, lift, drag, mass, sideslip, speed, bodyAcceleration, matrix);
  const double sa = std::sin(alpha), ca = std::cos(alpha);
  const double sb = std::sin(sideslip), cb = std::cos(sideslip);
  // Body axes are x sideways, y along the nose and z up. With alpha and sideslip at zero this
  // reduces to (0, thrust - drag, lift).
  const Vector3 body(static_cast<float>(drag * sb + 5.0 * speed * speed * sideslip),
                     static_cast<float>(thrust + lift * sa - drag * ca * cb),
                     static_cast<float>(lift * ca + drag * sa * cb));
  Vector3 world;
  matrix.transformBack(body, world);
  // Gravity acts along world z, so it is taken off after the rotation; level lift equal to the
  // weight gives zero vertical acceleration.
  return {world.x / mass, world.y / mass, (world.z - kGravity * mass) / mass};
}
