// AI commands handed to the autopilot, re-placing the aircraft into free flight or onto
// the ground, and the kinematic ground turn.
#include <cmath>

#include "flight/aircraft_motion.h"
#include "flight/flight_net_state.h"
#include "flight/player_options.h"
#include "flight/rotation_matrix.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

constexpr float g = AircraftParameters::kGravity;
constexpr float kTwoPi = 2.0f * kPiF;
// Sideways distance from the aircraft to the centre of a ground turn, and so the turn's radius.
constexpr float kPivotOffset = 30.0f;
// Every ground turn, whatever its angle, takes this long (s).
constexpr float kGroundTurnTime = 3.0f;
// Height above terrain and model size within which placeAircraft still puts the aircraft on the
// ground.
constexpr float kGroundMargin = 5.0f;
constexpr float kEngineRpmRate = 15.0f;

// The codes the autopilot starts; every other one stops it.
bool startsAutopilot(std::int32_t code) {
  return code == 1 || code == 3 || (code >= 7 && code <= 20) || (code >= 22 && code <= 24);
}

// Zero gives 0, so a turn with no heading change gets radius 0 and its centre at the aircraft.
float sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

}  // namespace

// Stores the command, ends a ground turn if the code is 0, then starts or stops the autopilot. In
// a networked game relayAiCommand does that last part and also sends the command.
void AircraftMotion::handleAiCommand(std::int32_t code, std::int32_t parameter, const float* values) {
  static const float kNone[6] = {};
  // A null pointer becomes six zeros, so the code below can read the values without testing it
  // again.
  const float* floats = values ? values : kNone;
  // A command the autopilot already holds is dropped here, before it can be sent or started again.
  if (_autopilot && _autopilot->holdsCommand(code, parameter, floats)) return;
  // Commands count only while the flight model runs.
  if (_ratesEventId == 0) return;
  const SimTime now = currentSimTime();
  if (_autopilot) _autopilot->storeCommand(code, parameter, floats);
  // Code 0 during a ground turn puts the aircraft back into the flight regime along its present
  // heading. Control then continues, so the command is still relayed or handled below.
  if (_nextState->_regime == regime(kGroundTurn) && code == 0) {
    if (_autopilot) _autopilot->stop(now);
    placeAlongHeading(now);
  }
  // Returning here keeps the local branch from starting the same command a second time.
  if (networkedGame()) {
    relayAiCommand(now, code, parameter, floats, true);
    return;
  }
  if (!_autopilot) return;
  if (startsAutopilot(code)) {
    _autopilot->startCommand(now, code, parameter, floats);
  } else {
    _autopilot->stop(now);
    // Replaces the code stored above with command 0, so the autopilot no longer keeps the one that
    // stopped it.
    _autopilot->storeCommand(0, 0, kNone);
  }
}

void AircraftMotion::relayAiCommand(const SimTime& t, std::int32_t code, std::int32_t parameter,
                                    const float* floats, bool send) {
  // With send false, or with no network installed, just the local part at the end runs.
  FlightStateNetwork* network = send ? UpLink<FlightStateNetwork>::get() : nullptr;
  if (network) {
    flightnet::FlightMessage m;
    m.type = flightnet::kAiCommandType;
    m.entityKey = entityKey();
    m.commandCode = code;
    // The signed parameter travels as its unsigned bit pattern: -1 becomes 4294967295.
    m.targetKey = static_cast<std::uint32_t>(parameter);
    // The message carries the first three values; the local autopilot gets the whole array.
    for (int i = 0; i < 3; ++i) m.floats[i] = floats[i];
    m.position = linLocation(t);
    m.velocity = linVelocity(t);
    m.bankDegrees = Angle(_curState->_rollProfile.angleAt(_curState->_rollProfile.elapsed(t))).value() * 180.0f / kPiF;
    // The argument named parameter hides the member function, hence this->. The settings are read
    // one second ahead of t, and a nonzero value becomes 1.
    m.speedBrake = this->parameter(23, t + 1.0) != 0.0f ? 1 : 0;
    m.flaps = this->parameter(24, t + 1.0) != 0.0f ? 1 : 0;
    m.gearDown = this->parameter(25, t + 1.0) != 0.0f ? 1 : 0;
    network->sendNetMessage(flightnet::packFlightMessage(m), t);
  }
  if (!_autopilot) return;
  _autopilot->storeCommand(code, parameter, floats);
  // A code that does not start the autopilot is stored here without stopping it, unlike in
  // handleAiCommand.
  if (startsAutopilot(code)) _autopilot->startCommand(t, code, parameter, floats);
}

// Overwrites position, velocity and bank at the current time and passes gear, flaps and brakes on
// as cockpit commands. Pitch, yaw and the engine are not set here.
void AircraftMotion::setFlightState(const Vector3& position, const Vector3& velocity, float bank, std::int32_t brakes,
                                    std::int32_t flaps, std::int32_t gear) {
  const SimTime now = currentSimTime();
  // A running ground turn is ended through the normal input path before the new values are
  // written.
  if (_nextState->_regime == regime(kGroundTurn)) {
    MotionInput end;
    end.type = 22;
    end.time = now;
    handleMotionInput(&end);
  }
  AircraftState& s = *_nextState;
  AcceleratedValue* channels[3] = {&s._posX, &s._posY, &s._posZ};
  for (int i = 0; i < 3; ++i) {
    AcceleratedValue& c = *channels[i];
    const std::size_t axis = static_cast<std::size_t>(i);
    const float p = position.component(axis);
    // A coordinate outside the channel's range, or NaN, is skipped: that axis goes on from its
    // present value but still takes the new velocity.
    if (p >= c.min && p <= c.max) {
      c.value = p;
      c.time = now;
    }
    c.set(now, c.valueAt(c.elapsed(now)), std::isfinite(velocity.component(axis)) ? velocity.component(axis) : 0.0f,
          0.0f);
  }
  s._rollProfile.set(now, std::isfinite(bank) ? bank : 0.0f, 0.0f, 0.0f);
  s._betaProfile.set(now, 0.0f, s._betaProfile.rate, s._betaProfile.targetRate);
  // The ramp is reset to zero only if its range includes zero.
  if (0.0f >= s._betaRamp.min && 0.0f <= s._betaRamp.max) {
    s._betaRamp.time = now;
    s._betaRamp.value = s._betaRamp.target = 0.0f;
    s._betaRamp.timeToTarget = 0.0f;
  }
  s._alphaProfile.set(now, 0.0f, 0.0f, 0.0f);
  CEntity* entity = ownerEntity();
  if (AircraftServices* services = UpLink<AircraftServices>::get(); services && entity) {
    services->cockpitCommand(*entity, 14, gear);
    services->cockpitCommand(*entity, 12, flaps);
    services->cockpitCommand(*entity, 17, brakes);
  }
  markChanged();
  commitState();
}

void AircraftMotion::placeAlongHeading(const SimTime& t) {
  const SixDegFreedom pose = location(t);
  const Vector3 v = linVelocity(t);
  const float s = v.length();
  const float yaw = pose.angVec.yaw.value();
  // Yaw 0 points along +y: a velocity of (3, 4, 0) at yaw 0 becomes (0, 5, 0).
  placeAircraft(t, pose, Vector3(std::sin(yaw) * s, std::cos(yaw) * s, v.z));
}

// Restarts the motion channels at t from the pose and velocity, then chooses ground or air by
// height. The state is committed before the events are restarted.
void AircraftMotion::placeAircraft(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  AircraftState& s = *_nextState;
  const AircraftParameters& record = aircraftData();
  s._regime = regime(kFlight);
  s._hasRemoteAttitude = 1;
  s._posX.set(t, pose.linVec.x, velocity.x, 0.0f);
  s._posY.set(t, pose.linVec.y, velocity.y, 0.0f);
  s._posZ.set(t, pose.linVec.z, velocity.z, 0.0f);
  s._rollProfile.set(t, pose.angVec.roll.value(), 0.0f, 0.0f);
  s._betaProfile.set(t, 0.0f, 0.0f, record._betaRate);
  s._betaRamp.setTargetAndRate(t, 0.0f, 0.0f, record._betaRate);
  s._alphaProfile.set(t, 0.0f, 0.0f, 0.0f);
  s._pitchDemand = s._rollDemand = 0.0f;
  s._spinStart = s._stallShakeStart = -1.0;

  CEntity* entity = ownerEntity();
  AircraftServices* services = UpLink<AircraftServices>::get();
  BrixAPI* terrain = motionTerrain();
  const float size = services && entity ? std::fabs(services->modelSize(*entity)) : 0.0f;
  // Missing terrain or model size counts as 0. Terrain at 100 and size 3 give 108, and a height of
  // exactly 108 still counts as ground.
  const float ground = (terrain ? terrain->GetHeight(pose.linVec.x, pose.linVec.y) : 0.0f) + size + kGroundMargin;
  const float yaw = pose.angVec.yaw.value();
  if (pose.linVec.z <= ground) {
    s._onGround = 1;
    setAttitude(pose.angVec.pitch.value(), 0.0f, yaw, s);
    // Drops the vertical speed but keeps the height; the aircraft is not moved down to the
    // terrain.
    s._posZ.set(t, s._posZ.valueAt(s._posZ.elapsed(t)), 0.0f, 0.0f);
    s._throttle = 0.0f;
    s._engineOn = 1;
    s._engineRpm.setTargetAndRate(t, 0.0f, 0.0f, kEngineRpmRate);
    s._liftForce.setTarget(t, 0.0f, 0.0f);
    s._liftForceAoa.setTarget(t, 0.0f, 0.0f);
  } else {
    s._onGround = 0;
    float pitch = 0.0f;
    const float speed = velocity.length();
    if (!(speed > 0.0f)) {
      // At rest in the air it moves off along its nose at 10 m/s.
      Vector3 forward;
      // The nose direction comes from the orientation held before setAttitude below replaces it.
      RotationMatrix(s._orientation.pitch.value(), s._orientation.roll.value(), s._orientation.yaw.value())
          .transformBack(Vector3(0.0f, 1.0f, 0.0f), forward);
      s._posX.set(t, s._posX.value, forward.x * 10.0f, 0.0f);
      s._posY.set(t, s._posY.value, forward.y * 10.0f, 0.0f);
      s._posZ.set(t, s._posZ.value, forward.z * 10.0f, 0.0f);
    } else {
      // In the air the nose follows the flight path, not the pose's pitch: climbing at 50 with
      // speed 100 gives 30 degrees. The clamp keeps rounding from pushing asin out of its domain.
      pitch = std::asin(std::clamp(velocity.z / speed, -1.0f, 1.0f));
    }
    setAttitude(pitch, pose.angVec.roll.value(), yaw, s);
    s._throttle = 0.7f;
    s._engineOn = 1;
    s._engineRpm.setTargetAndRate(t, 70.0f, 70.0f, kEngineRpmRate);
    // Both lift forces start at the weight of the type's maximum mass, not of the present load.
    const float oneG = record._maxWeight * g;
    s._liftForce.setTarget(t, oneG, oneG);
    s._liftForceAoa.setTarget(t, oneG, oneG);
  }
  markChanged();
  commitState();
  restartEvents(t);
}

// A zero word1 ends the turn; otherwise value1 is the goal heading in radians. The turn is stored
// as a heading ramp, a centre, a signed radius and a speed.
void AircraftMotion::handleGroundTurn(const MotionInput& input) {
  const SimTime now = currentSimTime();
  if (input.word1 == 0) {
    placeAlongHeading(now);
    return;
  }
  if (!std::isfinite(input.value1)) return;
  const SixDegFreedom pose = location(now);
  const float speed = linVelocity(now).length();
  const float yaw = pose.angVec.yaw.value();
  AircraftState& s = *_nextState;
  RampValue& heading = s._turnHeading;
  // The ramp needs more than half a turn each way, because its ends may lie past pi so that it
  // does not jump at the wrap.
  heading.min = -kTwoPi;
  heading.max = kTwoPi;
  const float goal = Angle(input.value1).value();
  const float d = angleDifference(yaw, goal);
  float start = input.value1 - d, end = input.value1;
  // With yaw 3.0, goal -3.0 and d = 0.283, the ramp runs from 3.0 to 3.283 instead of from -3.283
  // to -3.0.
  if (input.value1 < 0.0f && yaw > 0.0f) {
    start = yaw;
    end = yaw + d;
  }
  if (start >= heading.min && start <= heading.max) {
    heading.time = now;
    heading.value = heading.target = start;
    heading.timeToTarget = 0.0f;
  }
  // Dividing by the turn time gives the rate: a change of 1.5 rad runs at 0.5 rad/s.
  heading.setTargetAndRate(now, heading.valueAt(heading.elapsed(now)), end, std::fabs(d) / kGroundTurnTime);
  const RotationMatrix headingAxes(0.0f, 0.0f, yaw);
  Vector3 local;
  headingAxes.transform(pose.linVec, local);
  // The centre is shifted sideways in heading axes and turned back: at yaw 0 and position (100,
  // 200), a positive d puts it at (130, 200).
  local.x += kPivotOffset * sign(d);
  headingAxes.transformBack(local, s._turnCentre);
  s._turnRadius = kPivotOffset * sign(d);
  s._turnSpeed = speed;
  s._regime = regime(kGroundTurn);
  markChanged();
  commitState();
}
