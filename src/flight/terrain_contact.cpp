// Where the aircraft stands against the terrain: touchdown and lift-off, crashes on
// contact, the surface it rolls on and, for the player's aircraft, the world edge with its
// warning zone and the storm beyond it.
#include <cmath>

#include "flight/aircraft_motion.h"
#include "flight/player_options.h"
#include "kernel/force_feedback.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

constexpr float kTwoPi = 2.0f * kPiF;
// Rolling over rough ground faster than 50 knots breaks the aircraft.
constexpr float kRoughCrashSpeed = 25.7361107f;
// Ten knots, a fifth of the rough ground limit; below it the off-runway shaking stops.
constexpr float kTaxiCueSpeed = 5.14722252f;
constexpr float kLiftOffClimb = 0.001f;
constexpr float kCosTenDegrees = 0.984807729721f;
constexpr float kDegrees = kPiF / 180.0f;

namespace TerrainBits {
constexpr int kRough = 1 | 8;
constexpr int kFatal = 2 | 4;
constexpr int kRunway = 16 | 32;
constexpr int kStorm = 64 | 128;
constexpr int kWarning = 256 | 512;
}  // namespace TerrainBits

// The warning is given once until the player's aircraft leaves both edge zones.
int endWorldWarned = 0;

void effect(ForceFeedbackEffect e, bool start) {
  if (ForceFeedback* ff = UpLink<ForceFeedback>::get()) {
    if (start)
      ff->startForceEffect(e);
    else
      ff->stopForceEffect(e);
  }
}

}  // namespace

// The text is looked up on the first call and kept, so the returned reference stays valid and a
// later change of the setting is not seen.
const std::string& endWorldWarningText() {
  static const std::string text = getProfileStdString(
      "Localization", "EndWorld",
      "You are about to enter a storm. Strong winds and turbulence are ahead of you. Turn back now!");
  return text;
}

// Returns 1 when a single limit is broken: nose too low, bank too large, sinking too fast or
// ground too steep. A high nose alone is not hard. An immune aircraft gets 0 before anything is
// measured.
int AircraftMotion::isHardContact(double dt, float verticalSpeed) {
  const SimTime now = currentSimTime();
  if (isCrashImmune(now) != 0) return 0;
  const AircraftState& s = *_nextState;
  const bool lenient = networkedGame() || playerOption(PlayerOption::kBellyLanding) != 0;
  float pitchLimit = (lenient ? 10.0f : 5.0f) * kDegrees;
  float bankLimit = (lenient ? 20.0f : 10.0f) * kDegrees;
  float climbLimit = lenient ? -80.0f : -40.0f;
  // A gear value away from zero tightens the limits: 5 degrees of pitch, 10 of bank and a sink
  // rate of 40 become 1, 2 and 10; the lenient set becomes 2, 4 and 20.
  if (std::fabs(s._gear.valueAt(dt)) >= 1.0e-5f) {
    pitchLimit *= 0.2f;
    bankLimit *= 0.2f;
    climbLimit *= 0.25f;
  }
  bool steep = false;
  if (BrixAPI* terrain = motionTerrain()) {
    const Vector3 p = linLocation(now);
    float h = 0.0f, nx = 0.0f, ny = 0.0f, nz = 1.0f;
    if (terrain->GetHeightAndNormal(p.x, p.y, &h, &nx, &ny, &nz) != 0) {
      // The normal need not have unit length. Its vertical share is the cosine of the slope, so a
      // value under the cosine of 10 degrees means steeper ground. Without terrain data the slope
      // does not count.
      float length = std::sqrt(nx * nx + ny * ny + nz * nz);
      if (!(length > 0.0f)) length = 1.0f;
      steep = std::fabs(nz) / length < kCosTenDegrees;
    }
  }
  const float pitch = s._orientation.pitch.value();
  const float roll = s._orientation.roll.value();
  return pitch < -pitchLimit || std::fabs(roll) > bankLimit || verticalSpeed < climbLimit || steep ? 1 : 0;
}

// The caller passes the altitude in and gets speed, altitude and sideslip back. In the air it
// returns early; a touchdown runs on into the rolling code within the same call.
void AircraftMotion::checkTerrainContact(const SimTime& t, float& speed, float& altitude, float& sideslip) {
  CEntity* entity = ownerEntity();
  AircraftServices* services = UpLink<AircraftServices>::get();
  auto tell = [&](FlightEvent e) {
    if (services && entity) services->flightEvent(*entity, e);
  };
  const bool player = isPlayerAircraft();
  auto crash = [&]() {
    tell(FlightEvent::kCrash);
    if (player) effect(ForceFeedbackEffect::kCrash, true);
  };
  auto cue = [&](ForceFeedbackEffect e, bool start) {
    if (player) effect(e, start);
  };

  const double dt = _nextState->_posZ.elapsed(t);
  // Taken while the channel still has its sink rate; the touchdown below sets that rate to zero.
  const float vz = static_cast<float>(_nextState->_posZ.rate + _nextState->_posZ.accel * dt);
  const float x = _nextState->_posX.valueAt(_nextState->_posX.elapsed(t));
  const float y = _nextState->_posY.valueAt(_nextState->_posY.elapsed(t));
  BrixAPI* terrain = motionTerrain();
  const float size = services && entity ? std::fabs(services->modelSize(*entity)) : 0.0f;
  // The contact height lies above the terrain by the model size: terrain at 120 and a size of 3
  // put the aircraft on the ground at 123.
  const float ground = (terrain ? terrain->GetHeight(x, y) : 0.0f) + size;
  speed = absVelocity(t);
  const int bits = terrain ? terrain->GetTerrainType(static_cast<int>(x), static_cast<int>(y), nullptr) : 0;
  const int hard = isHardContact(dt, vz);
  const bool rough = (bits & TerrainBits::kRough) != 0;
  const bool runway = (bits & TerrainBits::kRunway) != 0;

  if (player) {
    const bool storming = _nextState->_regime == regime(kTornado);
    // The warning zone is tested first, so ground marked with both kinds of bits warns and does
    // not start the storm.
    if ((bits & TerrainBits::kWarning) != 0) {
      if (!storming && endWorldWarned == 0) {
        tell(FlightEvent::kWorldEdgeWarning);
        endWorldWarned = 1;
      }
    } else if ((bits & TerrainBits::kStorm) != 0) {
      if (!storming) {
        const Orientation o = angLocation(t);
        startTornado(t, o.pitch.value(), o.roll.value(), o.yaw.value());
      }
    } else {
      endWorldWarned = 0;
    }
  }

  // Altitude is reported as the contact height even when the channel's range keeps the position
  // from being moved there.
  auto settleOnGround = [&]() {
    AcceleratedValue& z = _nextState->_posZ;
    if (ground >= z.min && ground <= z.max) {
      z.time = t;
      z.value = ground;
    }
    altitude = ground;
  };

  if (_nextState->_onGround == 0) {
    if (altitude > ground) {
      sideslip = std::fmod(_nextState->_betaProfile.angleAt(_nextState->_betaProfile.elapsed(t)), kTwoPi);
      return;
    }
    // Touchdown.
    _nextState->_onGround = 1;
    if (hard != 0) crash();
    AcceleratedValue& z = _nextState->_posZ;
    // Stops the sinking before settleOnGround runs. The order matters: dt counts from the
    // channel's old time, which settleOnGround replaces.
    z.set(t, z.valueAt(dt), 0.0f, z.accel);
    settleOnGround();
    updateAeroData(t);
    AircraftState& s = *_nextState;
    if (rough && speed > kRoughCrashSpeed && isCrashImmune(t) == 0) crash();
    // Fatal ground decides before the gear does. Only the effect starts here; the test at the end
    // of the method reports the crash in this same call. The rolling code leaves types 4 and 2
    // alone, so they last until lift-off.
    if ((bits & TerrainBits::kFatal) != 0) {
      cue(ForceFeedbackEffect::kCrash, true);
      s._surfaceType = 4;
    } else if (std::fabs(s._gear.valueAt(s._gear.elapsed(t))) >= 1.0e-5f) {
      s._surfaceType = 2;
      if (player && hard == 0) {
        effect(ForceFeedbackEffect::kCrash, true);
        effect(ForceFeedbackEffect::kOutRunway, true);
        if (runway) tell(FlightEvent::kScreechSound);
      }
    } else if (player && hard == 0) {
      effect(ForceFeedbackEffect::kLand, true);
      if (!runway) effect(ForceFeedbackEffect::kOutRunway, true);
      tell(FlightEvent::kTouchdownSound);
      tell(FlightEvent::kLanded);
    }
    // A chute pulled in the air opens as the wheels touch.
    if (s._chuteState == 1) s._chuteState = 2;
    markChanged();
  }

  AircraftState& s = *_nextState;
  // After a touchdown altitude equals ground, so the aircraft cannot lift off again in the same
  // call. Height alone is not enough; it must also be climbing.
  if (altitude > ground && vz > kLiftOffClimb) {
    if (s._surfaceType == 1 || s._surfaceType == 2) cue(ForceFeedbackEffect::kOutRunway, false);
    s._onGround = 0;
    updateAeroData(t);
    AircraftState& air = *_nextState;
    TurnProfile& bank = air._rollProfile;
    // Flight begins with level wings, while the roll rate carries over.
    bank.set(t, 0.0f, bank.rateAt(bank.elapsed(t)), bank.targetRate);
    altitude = air._posZ.valueAt(air._posZ.elapsed(t));
    speed = absVelocity(t);
    sideslip = std::fmod(air._betaProfile.angleAt(air._betaProfile.elapsed(t)), kTwoPi);
    air._surfaceType = 0;
    tell(FlightEvent::kAirborne);
    markChanged();
    return;
  }

  if (rough && speed > kRoughCrashSpeed && isCrashImmune(t) == 0) crash();
  if (s._surfaceType != 4 && s._surfaceType != 2) {
    // Even on a runway, an attitude, sink rate or slope past the limits counts as type 1.
    if (runway && hard == 0) {
      s._surfaceType = 0;
      cue(ForceFeedbackEffect::kOutRunway, false);
    } else {
      s._surfaceType = 1;
      cue(ForceFeedbackEffect::kOutRunway, true);
    }
  }
  RampValue& betaRamp = s._betaRamp;
  // On the ground sideslip comes from the ramp, not from the profile used in the air. Restarting
  // the ramp at its present value toward the same target causes no jump.
  sideslip = betaRamp.valueAt(betaRamp.elapsed(t));
  betaRamp.setTarget(t, betaRamp.valueAt(betaRamp.elapsed(t)), betaRamp.target);
  // Must follow the surface choice above, which starts the shaking again on every call off the
  // runway.
  if (speed < kTaxiCueSpeed) cue(ForceFeedbackEffect::kOutRunway, false);
  markChanged();
  if (s._surfaceType == 4 && isCrashImmune(t) == 0) {
    crash();
    return;
  }
  settleOnGround();
}
