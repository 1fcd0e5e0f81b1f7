/*
 * Builds and flies a whole landing as a fixed row of sub-loops. LandingCL::initTarget lays four
 * points beside and before the runway and appends the stages in flying order; advance then steps
 * through them and sets flaps, gear and brakes at given steps. FinalApproachCL steers down the
 * glide path in a frame tilted along it, and StopPlaneCL levels the aircraft, rolls it out and
 * reports the landing. The step numbers count the appended stages, so adding or moving a stage
 * shifts them.
 */
#include "autopilot/landing.h"

#include <algorithm>
#include <cmath>

#include "autopilot/autopilot.h"
#include "autopilot/autopilot_gains.h"
#include "autopilot/navigation_links.h"
#include "flight/aircraft_motion.h"
#include "flight/aircraft_services.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_targets.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

constexpr float kDegrees = kPiF / 180.0f;
constexpr float kMaxBank = 1.3962634f;
constexpr float kLateralGain = 0.0013962634f;
constexpr float kDriftGain = 0.01f;
constexpr int kLoadFactorParameter = 0;
constexpr int kOnGroundParameter = 26;
constexpr std::int32_t kDragChuteInput = 23;
constexpr int kAutopilotKey = 16;
constexpr float kCeiling = 5000.0f;
constexpr float kStopOnGoHome = 25.736111f;
constexpr float kStopOnRunway = 1.0294444f;
constexpr float kTurnSpeed = 72.061111f;

// Null when the plant or its owner is missing, so the result needs a test before it is
// dereferenced.
CEntity* entityOf(AircraftMotion* plant) {
  MMotion* unit = plant ? plant->owner() : nullptr;
  return unit ? unit->owner() : nullptr;
}

// Without a terrain the ground counts as height 0.
float terrainHeight(float x, float y) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(x, y) : 0.0f;
}

float headingOf(const AirbaseTowerLayout* tower) {
  return tower ? AngleDeg(static_cast<float>(tower->runwayHeading)).value() * kDegrees : 0.0f;
}

// An offset a to the right of the landing direction and b along it, in world axes.
Vector3 runwayOffset(float headingDegrees, float a, float b) {
  // The heading turns clockwise from +y. At 0 degrees a runs along +x and b along +y; at 90
  // degrees b runs along +x and a along -y.
  const float h = headingDegrees * kDegrees;
  return {a * std::cos(h) + b * std::sin(h), -a * std::sin(h) + b * std::cos(h), 0.0f};
}

// A yaw of whole degrees, brought below 360 once, in radians.
float patternYaw(std::int32_t degrees) {
  // One subtraction is enough for a heading below 360 plus at most 270: 300 + 270 = 570 becomes
  // 210.
  if (degrees >= 360) degrees -= 360;
  return AngleDeg(static_cast<float>(degrees)).value() * kDegrees;
}

void dragChute(AircraftMotion* plant, SimTime t) {
  MotionInput in;
  in.type = kDragChuteInput;
  in.time = t;
  plant->handleMotionInput(&in);
}

}  // namespace

std::int32_t RadiusOrAltitudeCondition::test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                                             const SixDegFreedom* target) {
  // The radius goes first, so its stored inside flag is refreshed on every test; the altitude is
  // asked only outside the radius.
  if (radius.test(now, pose, argument, target) != 0) return 1;
  return altitude.test(now, pose, argument, target);
}

// FinalApproachCL ---------------------------------------------------------------------

Vector3 FinalApproachCL::approachFrame(float runwayHeading, const Vector3& offset) {
  // Two rotations: first about the vertical onto the runway heading, then by the glide slope. With
  // heading 0, a point 1000 m short and 105 m up has across 0, along about -1005.5 and above about
  // -0.1, so it lies practically on the path.
  const float s = std::sin(runwayHeading), c = std::cos(runwayHeading);
  const float across = offset.x * c - offset.y * s;
  const float ahead = offset.x * s + offset.y * c;
  const float gs = std::sin(kGlideSlope * kDegrees), gc = std::cos(kGlideSlope * kDegrees);
  return {across, ahead * gc - offset.z * gs, ahead * gs + offset.z * gc};
}

float FinalApproachCL::pathAngle(float lz, float ly, float pitchRate, bool transport) {
  // The correction is much stronger above the path than below it, so the aircraft is pushed down
  // firmly but raised gently. For a non-transport 2000 m out with no pitch rate, 10 m too high
  // gives -0.3 * 10 - 6 = -9 degrees, and 10 m too low gives 0.3 - 6 = -5.7.
  const float kz = lz < 0.0f ? 0.03f : (transport ? 0.05f : 0.3f);
  // Over the last 1000 m the wanted descent eases from 6 to 4 degrees. The frame stays tilted by
  // 6, so lz grows on the flatter path and its term steepens the descent again a little.
  const float c = ly < kFlareStart ? kGlideSlope : kFlareSlope;
  const float degrees = -kz * lz - 0.5f * pitchRate / kDegrees - c;
  return AngleDeg(degrees).value() * kDegrees;
}

float FinalApproachCL::bankFor(float headingError, float across, float yawRate, float gain, float damping) {
  // The heading term turns the aircraft onto the runway heading, the across term leans it back to
  // the centre line and the yaw rate damps both. Being 100 m to the right takes about 0.14 rad, or
  // 8 degrees, off the bank.
  return std::clamp(gain * headingError / 3.0f - kLateralGain * across - damping * yawRate, -kMaxBank, kMaxBank);
}

// A slowest speed of 50 gives 60.3, which the floor raises to 72.06; one of 70 gives 80.3 and
// stands.
float FinalApproachCL::approachSpeed(float slowest) { return std::max(slowest + kSpeedMargin, kLowestSpeed); }

void FinalApproachCL::onFirstExecute(SimTime now) {
  // The final ticks every 0.1 s; execute puts the default period back when the approach ends.
  schedule(now, static_cast<double>(0.1f));
  _tower = nearestAirbaseTower(_plant->linLocation(now));
  // The approach descends to the ground on purpose, so the ground watch is switched off for it.
  if (Autopilot* pilot = autopilot()) pilot->setGroundWatch(0);
}

void FinalApproachCL::execute(SimTime now) {
  ControlLoop::execute(now);
  const SixDegFreedom l = _plant->location(now);
  // Without a tower the yaw of the target pose stands in for the runway heading; LandingCL passes
  // the runway pose here.
  const float h = _tower ? headingOf(_tower) : _target.angVec.yaw.value();
  const Vector3 local = approachFrame(h, l.linVec - _target.linVec);
  // Past the touchdown point wide of the radius the approach is over as well: flown on, the
  // law would hold the aircraft on the runway without ever starting the roll-out.
  if (checkCondition(now, &l) != 0 || local.y >= 0.0f) {
    schedule(now, ControlLoop::kDefaultPeriod);
    sendRudder(0.0f);
    finished(now, 0);
    return;
  }
  const Orientation rates = _plant->angVelocity(now);
  const FlightEnvelope& envelope = _plant->aircraftData()._envelope;
  float slowest = envelope.velocityAt(l.linVec.z, _plant->parameter(kLoadFactorParameter, now), kCeiling);
  // std::max in approachSpeed would pass a NaN on to the throttle. With 0 the speed falls back to
  // the floor of 72.06.
  if (!std::isfinite(slowest)) slowest = 0.0f;
  const float va = approachSpeed(slowest);
  const float throttle = std::min(speedThrottle(&now, va, _plant->absVelocity(now), &l.angVec), kThrottleCap);
  sendThrottle(throttle);
  const float dHead = angleDifference(l.angVec.yaw.value(), h);
  // The drift across the runway line damps the line's capture: without it the aircraft
  // swings through the line and touches down beside the runway.
  const Vector3 velocity = _plant->linVelocity(now);
  // The part of the velocity to the right of the runway line, with the same sign as local.x. A
  // drift of 5 m/s to the right takes 0.05 rad, about 3 degrees, off the bank.
  const float drift = velocity.x * std::cos(h) - velocity.y * std::sin(h);
  // Clamped again because the drift is subtracted after bankFor has applied its own limit.
  const float bank = std::clamp(
      bankFor(dHead, local.x, rates.yaw.value(), gains().changeHeadK, gains().changeHeadBeta) - kDriftGain * drift,
      -kMaxBank, kMaxBank);
  // The law asks for a flight-path angle; the nose sits the angle of attack above it, or
  // the aircraft sinks below the path.
  const bool transport = _plant->aircraftType() == LandingCL::kTransportType;
  float alpha = _plant->alphaAt(now);
  // A non-finite angle of attack would spread through theta into the pitch stick, so it counts as
  // 0.
  if (!std::isfinite(alpha)) alpha = 0.0f;
  const float theta = pathAngle(local.z, local.y, rates.pitch.value(), transport) + alpha;
  const float roll = rollStick(now, bank, l, rates);
  const float pitch = pitchStick(now, theta, l, rates);
  sendJoystick(pitch, roll);
}

// StopPlaneCL -------------------------------------------------------------------------

void StopPlaneCL::onFirstExecute(SimTime now) {
  schedule(now, static_cast<double>(0.2f));
  _tower = nearestAirbaseTower(_plant->linLocation(now));
  // Arms the single drag chute input of the roll-out, which execute sends at the first ground
  // contact.
  _reportPending = 1;
  _stopped = 0;
}

void StopPlaneCL::stopSequence(SimTime now) {
  schedule(now, ControlLoop::kDefaultPeriod);
  sendRudder(0.0f);
  dragChute(_plant, now);
  Autopilot* pilot = autopilot();
  CEntity* entity = entityOf(_plant);
  AircraftServices* services = UpLink<AircraftServices>::get();
  // Read once at the start, so the choice between the landed event and the autopilot key does not
  // change while the loop finishes.
  const std::int32_t command = pilot ? pilot->currentCommand() : 0;
  // The brain counts the aircraft as landed (and re-forms its wingman the first time).
  if (command != 0 && entity && services && _stopped == 0) services->flightEvent(*entity, FlightEvent::kLanded);
  // Set only after the event test above, so the landed event goes out at most once between two
  // first executes, even if the sequence runs again.
  _stopped = 1;
  scheduleSimEvent(std::make_unique<FlightControllerLandedReport>(entityKeyOf(entity)),
                   currentSimTime() + kReportDelay, 0.0);
  finished(now, 0);
  // Only without an AI command: the autopilot key is then sent to the cockpit, after the loop has
  // finished.
  if (command == 0 && entity && services) services->cockpitCommand(*entity, kAutopilotKey, 0);
}

void StopPlaneCL::execute(SimTime now) {
  ControlLoop::execute(now);
  const SixDegFreedom p = _plant->location(now);
  const Orientation a = _plant->angLocation(now);
  if (checkCondition(now, &p) != 0) {
    stopSequence(now);
    return;
  }
  const Orientation rates = _plant->angVelocity(now);
  CEntity* entity = entityOf(_plant);
  AircraftServices* services = UpLink<AircraftServices>::get();
  const float size = services && entity ? std::fabs(services->modelSize(*entity)) : 0.0f;
  // The model's size is added to the terrain height, so a larger aircraft counts as down at a
  // greater height; without services or an entity it adds nothing.
  const float ground = terrainHeight(p.linVec.x, p.linVec.y) + size;
  const float h = _tower ? headingOf(_tower) : _target.angVec.yaw.value();
  const float dHead = angleDifference(p.angVec.yaw.value(), h);
  // Rolling means the nose within 0.2 degrees of level and the height less than 5 m above ground
  // plus model size. Both must hold, otherwise the levelling at the end of the method goes on.
  if (std::fabs(a.pitch.value()) <= kLevelNose && p.linVec.z < ground + kOnRunway) {
    sendRudder(0.0f);
    sendThrottle(0.0f);
    if (_reportPending != 0 && _plant->parameter(kOnGroundParameter, now) != 0.0f) {
      dragChute(_plant, now);
      _reportPending = 0;
    }
    // Within 0.1 degree of the runway heading no stick command is sent on this tick.
    if (std::fabs(dHead) > 0.10000000149011612f * kDegrees) {
      // The heading and yaw-rate terms of bankFor without the across term: the roll-out corrects
      // direction, not its distance from the centre line.
      const float bank = std::clamp(gains().changeHeadK * dHead / 3.0f - gains().changeHeadBeta * rates.yaw.value(),
                                    -kMaxBank, kMaxBank);
      const float pitch = pitchStickMirrored(now, 0.0f, p, rates);
      const float roll = rollStick(now, bank, p, rates);
      sendJoystick(pitch, roll);
    }
    return;
  }
  // Not settled yet: throttle closed, wings level and nose brought to the horizon until the test
  // above holds.
  sendThrottle(0.0f);
  const float roll = rollStick(now, 0.0f, p, rates);
  const float pitch = pitchStick(now, 0.0f, p, rates);
  sendJoystick(pitch, roll);
}

// LandingCL ---------------------------------------------------------------------------

void LandingCL::layPattern(const Vector3& home, const Vector3& runway, std::int32_t h, bool transport,
                           SixDegFreedom points[4]) {
  // A negative side lies left of the landing direction. For heading 0 and a non-transport, with
  // home and runway both at the origin, the points are (-5562, 0), (-5562, -7416), (0, -7416) and
  // (0, -3708).
  const float side = transport ? -9270.0f : -5562.0f;
  const float hT = runway.z;
  const Vector3 p1 = home + runwayOffset(static_cast<float>(h), side, 0.0f);
  const Vector3 p2 = runway + runwayOffset(static_cast<float>(h), side, -7416.0f);
  const Vector3 p3 = runway + runwayOffset(static_cast<float>(h), 0.0f, -7416.0f);
  const Vector3 p4 = runway + runwayOffset(static_cast<float>(h), 0.0f, transport ? -1854.0f : -3708.0f);
  // Each yaw is the direction of the leg that ends at the point: h + 180 runs against the landing
  // direction, h + 90 crosses to the centre line and h is the landing direction. Heights are
  // measured from the runway's terrain height, not from the ground below each point.
  points[0] = {Vector3(p1.x, p1.y, hT + 700.0f), Orientation(0.0f, 0.0f, patternYaw(h + 270))};
  points[1] = {Vector3(p2.x, p2.y, hT + (transport ? 600.0f : 500.0f)), Orientation(0.0f, 0.0f, patternYaw(h + 180))};
  points[2] = {Vector3(p3.x, p3.y, hT + (transport ? 350.0f : 300.0f)), Orientation(0.0f, 0.0f, patternYaw(h + 90))};
  points[3] = {Vector3(p4.x, p4.y, hT + 250.0f), Orientation(0.0f, 0.0f, patternYaw(h))};
}

void LandingCL::initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                           LoopCondition* condition) {
  // The base call comes first, because _home is copied from _target below.
  ControlLoop::initTarget(now, plant, target, parent, condition);
  const bool transport = plant->aircraftType() == kTransportType;
  const float f = transport ? 2.0f : 1.0f;
  _home = _target;
  AirbaseTowerLayout* tower = nearestAirbaseTower(_home.linVec);
  // Without a tower the landing is laid out at the home point with heading 0.
  const std::int32_t h = tower ? tower->runwayHeading : 0;
  const Vector3 lineup = tower ? tower->lineup : _home.linVec;
  const Vector3 runway(lineup.x, lineup.y, terrainHeight(lineup.x, lineup.y));
  _runwayPose = {runway, Orientation(0.0f, 0.0f, AngleDeg(static_cast<float>(h)).value() * kDegrees)};
  layPattern(_home.linVec, runway, h, transport, _patternPoints);

  const AutopilotGains& g = gains();
  const float radii[5] = {g.allowedErrPt2, g.allowedErrPt3, g.allowedErrPt4, g.allowedErrPt5, g.allowedErrPt6};
  for (int i = 0; i < 5; ++i) {
    _radiusConds[i].reset();
    // The transport gets twice the capture radius at each point.
    _radiusConds[i].radius = f * radii[i];
  }
  _transportAltCond.radius.reset();
  _transportAltCond.radius.radius = f * g.allowedErrPt2;
  _altitudeConds[0].tolerance = 50.0f;
  _altitudeConds[1].tolerance = 50.0f;
  _altitudeConds[3].tolerance = 50.0f;
  Autopilot* pilot = autopilot();
  const bool goHome = pilot && pilot->currentCommand() == APC_GO_HOME;
  _stopCond.plant = plant;
  // Under go-home the roll-out ends while still moving at about 25.7 m/s, since taxiing follows;
  // otherwise it lasts until about 1 m/s.
  _stopCond.threshold = goHome ? kStopOnGoHome : kStopOnRunway;

  _turns[0]._tolerance = (transport ? 2.0f : 1.0f) * kDegrees;
  _turns[1]._tolerance = (transport ? 1.0f : 0.5f) * kDegrees;
  for (int i = 2; i < 5; ++i) _turns[i]._tolerance = 0.5f * kDegrees;
  for (ChangeHeading2PtAcu& turn : _turns) turn._freezeHeading = 0;
  _turns[2]._maxBank = 60.0f * kDegrees;
  _turns[3]._maxBank = 60.0f * kDegrees;
  _turns[4]._maxBank = 20.0f * kDegrees;
  // Each later turn gets the pattern point before its own target: turn 4, toward the runway,
  // refers to point 3. The first starts wherever the aircraft is and gets none.
  for (int i = 1; i < 5; ++i) _turns[i].setReference(_patternPoints[i - 1]);
  for (int i = 3; i < 5; ++i) {
    _turns[i]._speed = kTurnSpeed;
    _turns[i]._speedGiven = 1;
  }
  _levelOffs[0]._speed = transport ? 113.23889f : 128.68056f;
  _levelOffs[1]._speed = 102.94444f;
  _legs[0]._wantedSpeed = transport ? 113.23889f : 128.68056f;
  _legs[1]._wantedSpeed = 102.94444f;
  _legs[2]._wantedSpeed = 87.502778f;
  for (KeepAttitude2PtAtSpeed& leg : _legs) leg._holdFlightPath = 1;

  auto pose = [](const SixDegFreedom& p, float out[6]) {
    // The six target floats are x, y, z, then pitch, roll, yaw.
    const float v[6] = {p.linVec.x, p.linVec.y, p.linVec.z, p.angVec.pitch, p.angVec.roll, p.angVec.yaw};
    std::copy(v, v + 6, out);
  };
  float pts[4][6];
  for (int i = 0; i < 4; ++i) pose(_patternPoints[i], pts[i]);
  float runwayTarget[6];
  pose(_runwayPose, runwayTarget);
  float homeTarget[6];
  pose(_home, homeTarget);
  // Appending fixes the stage's step number, so the calls below must stay in flying order.
  auto stage = [&](ControlLoop& loop, const float* at, LoopCondition* stop) {
    loop.initTarget(now, plant, at, this, stop);
    appendSubLoop(&loop);
  };
  for (PassedPointCondition& passed : _turnPassed) passed.reset();
  stage(_turns[0], pts[0], &_turnPassed[0]);
  stage(_altChanges[0], pts[0], transport ? static_cast<LoopCondition*>(&_transportAltCond) : &_altitudeConds[0]);
  // No stop condition: this leaf finishes by itself once it is level and at speed.
  stage(_levelOffs[0], pts[0], nullptr);
  stage(_legs[0], pts[0], &_radiusConds[0]);
  stage(_turns[1], pts[1], &_turnPassed[1]);
  stage(_altChanges[1], pts[1], &_altitudeConds[1]);
  stage(_levelOffs[1], pts[1], nullptr);
  stage(_legs[1], pts[1], &_radiusConds[1]);
  stage(_turns[2], pts[2], &_turnPassed[2]);
  stage(_altChanges[2], pts[2], &_altitudeConds[2]);
  stage(_legs[2], pts[2], &_radiusConds[2]);
  stage(_turns[3], pts[3], &_turnPassed[3]);
  // This extra stage moves the transport's later stages up by one.
  if (transport) stage(_altChanges[3], pts[3], &_altitudeConds[3]);
  stage(_turns[4], runwayTarget, &_turnPassed[4]);
  stage(_finalApproach, runwayTarget, &_radiusConds[4]);
  stage(_stopPlane, homeTarget, &_stopCond);
  if (goHome) {
    stage(_taxi, homeTarget, nullptr);
    _taxi._taxiIn = 1;
    stage(_park, homeTarget, nullptr);
    _park.setTaxi(&_taxi);
  }
  // Counted from 0, step 7 is the leg to the second point for both kinds, as the transport's extra
  // stage comes after it.
  _downwindStep = 7;
  _finalStep = 13;
  // advance increments before use, so its first call starts stage 0.
  _step = -1;
}

void LandingCL::advance(SimTime now) {
  ++_step;
  if (_step == _downwindStep) {
    setFlaps(&now, 1);
    setGear(&now, 1);
  }
  if (_step == _finalStep) {
    setBrakes(&now, 1);
    if (Autopilot* pilot = autopilot()) pilot->setGroundWatch(0);
  }
  if (_step >= 0 && _step <= _lastSub) {
    _currentSub = static_cast<std::int16_t>(_step);
    // Advancing the stage in turn lets one with sub-loops of its own start them.
    if (ControlLoop* stage = subLoop(_step)) stage->advance(now);
    return;
  }
  // Past the last stage: the default period returns, the throttle closes and the whole landing
  // finishes.
  schedule(now, ControlLoop::kDefaultPeriod);
  sendThrottle(0.0f);
  finished(now, 0);
}
