/*
 * Flies a player aircraft that can cruise along a turning path or hover, steered by stick steps
 * and a collective lever. Changes go into a write record, which advanceState first brings up to
 * the time of the change; handleStateChanged then swaps the records and notifies. Pose, velocity
 * and acceleration queries read the other record, taking horizontal motion from the turn path or
 * the hover control and height from the climb profile. For the player's own aircraft a repeating
 * event calls the motion mode check, whose rules tell flying from landed, crashed and drowned.
 */
#include "flight/player_flight_motion.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "kernel/message_stream.h"
#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"
#include "motion/motion_targets.h"
#include "platform/checked_number.h"

namespace {

constexpr float kNeutralLever = 70.0f;
constexpr float kAirborneHeight = 0.3f;
constexpr float kLandingSpeed = 10.2888f;       // 20 knots
constexpr float kGentleLandingSpeed = 1.02888f;  // 2 knots
constexpr float kLandingRoll = 0.261f;
constexpr float kCrashSinkRate = -6.08f;
constexpr float kPitchPerAccel = 1.04718f;
// At maximum speed this share tilts the nose by 0.1309 radians, or 7.5 degrees; at half speed by
// half of that.
constexpr float kPitchPerSpeed = 0.1309f;

// The periodic update of a player flight model.
class PlayerFlightUpdateEvent final : public SimEvent {
 public:
  // The event keeps plain pointers: the motion must cancel it before it dies, and the two names
  // must outlive it, as the string literals passed by scheduleUpdateEvent do.
  PlayerFlightUpdateEvent(PlayerFlightMotion* motion, const char* header, const char* name)
      : _motion(motion), _header(header), _name(name) {}
  void execute() override { _motion->checkMotionMode(currentSimTime()); }
  std::unique_ptr<SimEvent> clone() const override {
    return std::make_unique<PlayerFlightUpdateEvent>(_motion, _header, _name);
  }
  std::string describe() const override { return describeEventClass(_header, _name); }

 private:
  PlayerFlightMotion* _motion;
  const char* _header;
  const char* _name;
};

}  // namespace

PlayerFlightState::PlayerFlightState(float upGain, float downGain, float minTurnRadius, float timeToIntermidPt)
    : _climbProfile(70.0f, 350.0f, -0.1f, 70.0f, 0.5f, 0.15f, upGain, downGain),
      _bank(0.0f, 0.0f, 0.0f, 20.0f, 1.0471976f, -1.0471976f, 0.01f),
      _pitch(0.0f, 0.0f, 0.0f, timeToIntermidPt, 1.5f, 0.5f, 0.785398f, -0.785398f, 0.01f),
      _yawOffset(0.0f, 0.0f, 0.0f, 0.0f, 0.348f, 0.0f, 0, 0.0035f),
      _minTurnRadius(minTurnRadius) {}

// The byte is read as signed, so 0xFB means -5. A value out of range fails and leaves the output
// untouched, though the byte has been consumed.
bool readSmallInt(MessageStream& in, int lowest, int highest, std::int32_t& value) {
  std::uint8_t byte = 0;
  if (!in.readByte(byte)) return false;
  const int v = static_cast<std::int8_t>(byte);
  if (v < lowest || v > highest) return false;
  value = v;
  return true;
}

// From 30 to 50 at 4 takes 5 seconds. An acceleration pointing away from the target gives 0, while
// no acceleration gives kNever even if the target is already met.
float timeToTargetSpeed(float target, float speed, float accel) {
  if (accel == 0.0f) return PlayerFlightState::kNever;
  return std::max((target - speed) / accel, 0.0f);
}

PlayerFlightMotion::PlayerFlightMotion(int motionType, int entityKind, MMotion* owner, bool controlled)
    : ModelMotion(motionType, entityKind, owner), _controlled(controlled) {
  _collective.setOwner(this);
}

// The pending event holds a pointer to this object and must not run once it is gone.
PlayerFlightMotion::~PlayerFlightMotion() { cancelUpdateEvent(); }

bool PlayerFlightMotion::fliesPlayerAircraft() const {
  CEntity* entity = _owner ? _owner->owner() : nullptr;
  return entity && isPlayerAircraftKey(entityKeyOf(entity));
}

// The old event goes first, so repeated starts never leave two running. Both kinds of event do the
// same work and differ in their descriptions alone.
void PlayerFlightMotion::scheduleUpdateEvent(const SimTime& t) {
  cancelUpdateEvent();
  if (!fliesPlayerAircraft()) return;
  auto event = _controlled ? std::make_unique<PlayerFlightUpdateEvent>(
                                  this, "GlobalSimIncludes/mmt.ControlledMotion", "CyclicUpdateEvent")
                            : std::make_unique<PlayerFlightUpdateEvent>(
                                  this, "GlobalSimIncludes/mmt.RealFlightMotion", "CyclicRealUpdateEvent");
  _cyclicUpdateEventId = scheduleSimEvent(std::move(event), t + kUpdatePeriod, kUpdatePeriod);
}

void PlayerFlightMotion::cancelUpdateEvent() {
  if (_cyclicUpdateEventId != 0) cancelSimEvent(_cyclicUpdateEventId);
  _cyclicUpdateEventId = 0;
}

void PlayerFlightMotion::handleStateChanged() {
  if (!_stateChanged) return;
  // Swapped before the notification, so that a query made in response already reads the new
  // record.
  swapStates();
  notifyChanged();
  _stateChanged = 0;
}

void PlayerFlightMotion::initNonStateMemebers() {
  // The id is forgotten without cancelling its event, so this belongs to a moment when none is
  // scheduled.
  _cyclicUpdateEventId = 0;
  _airborne = 1;
  _stateChanged = 0;
}

// The pitch step matters for hovering: a step above 0 leaves the hover, and one below 1 lets a
// nearly stopped aircraft enter it. The uncontrolled model passes 0 and so stays in a hover.
void PlayerFlightMotion::startModelMotion(const SimTime& t) {
  advanceState(t, _controlled ? writeRecord()._pitchStep : 0);
  _airborne = 0;
  _stateChanged = 1;
  handleStateChanged();
}

void PlayerFlightMotion::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  startFromPose(t, pose, velocity);
}

void PlayerFlightMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                          const Vector3& velocity) {
  // A new pose replaces the frozen one, so a pending freeze must not shift the reference time
  // later.
  writeRecord()._freezeTime = 0.0;
  startFromPose(t, SixDegFreedom{location, orientation}, velocity);
}

void PlayerFlightMotion::startFromPose(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  PlayerFlightState& s = writeRecord();
  s._pose = pose;
  const float ground = terrainHeightUnder(pose);
  // A start at or below the terrain is lifted: height 98 over ground at 100 becomes 105. The climb
  // profile below takes its start height from the result, so this has to come first.
  if (s._pose.linVec.z - ground <= 0.0f) s._pose.linVec.z = ground + 5.0f;
  s._pitchStep = s._rollStep = s._rollStepOffset = 0;
  s._accel = 0.0f;
  s._timeToTargetSpeed = PlayerFlightState::kNever;
  s._climbProfile.setLeverFrom(t, s._pose.linVec.z, kNeutralLever);
  // The bank profile has the opposite sign to the body's roll; location() negates it again on the
  // way out.
  s._bank.restart(t, -s._pose.angVec.roll.value(), 0.0f);
  s._hoverState = 0;
  s._motionMode = PFM_FLYING;
  s._refTime = t;
  // The start speed is held to the target speed already in the record, even if the given velocity
  // is higher.
  s._speed = std::min(velocity.length(), s._targetSpeed);
  s._pathAngle = static_cast<float>(safeAtan2(velocity.z, std::hypot(velocity.x, velocity.y)));
  s._course = kPiF / 2.0f - s._pose.angVec.yaw.value();
  s._hoverControl.stop(t);
  s._pitch.restart(t, s._pose.angVec.pitch.value(), 0.0f, -(kPitchPerSpeed / readRecord()._maxSpeed) * s._speed,
                   s._timeToTargetSpeed);
  s._turnPath.updateFromPose(t, s._pose, 0.0f, 0.0f, s._speed, 0.0f, s._targetSpeed, 0.0f, s._timeToTargetSpeed);
  scheduleUpdateEvent(t);
  // The cameras and the cockpit read the player aircraft's pose from its cache.
  if (fliesPlayerAircraft())
    if (PlayerFlightCockpit* cockpit = UpLink<PlayerFlightCockpit>::get()) cockpit->setPlayerPose(t, s._pose);
  _airborne = 0;
  _stateChanged = 1;
  handleStateChanged();
}

// The stamp of the freeze lets resumeMotion take the pause out of the elapsed time.
void PlayerFlightMotion::freezeMotion(const SimTime& t) {
  writeRecord()._freezeTime = t;
  stopModelMotion(t);
}

void PlayerFlightMotion::resumeMotion(const SimTime& t) {
  PlayerFlightState& s = writeRecord();
  if (s._freezeTime != 0.0) {
    // Frozen at 100 and resumed at 130, a reference time of 90 moves to 120, so the aircraft goes
    // on with the same 10 seconds elapsed. A freeze time of 0 means it was not frozen.
    s._refTime += t - s._freezeTime;
    s._freezeTime = 0.0;
  }
  startModelMotion(t);
  // The stop of the freeze cancelled the landing test; a resumed flight needs it again.
  scheduleUpdateEvent(t);
}

// Start and target are set to the same angle, so bank and pitch stay where the record has them.
void PlayerFlightMotion::holdAttitude(PlayerFlightState& s, const SimTime& t) {
  const float bank = s._pose.angVec.roll.value();
  s._bank.restart(t, bank, bank);
  const float pitch = s._pose.angVec.pitch.value();
  s._pitch.restart(t, pitch, pitch, pitch, PlayerFlightState::kNever);
}

void PlayerFlightMotion::finishStop() {
  cancelUpdateEvent();
  swapStates();
}

// Carries the write record forward to t and makes t the new reference time. The curves are
// evaluated against the old reference, so _refTime changes last. p is the pitch step, which
// decides on entering or leaving the hover.
void PlayerFlightMotion::advanceState(const SimTime& t, int p) {
  PlayerFlightState& s = writeRecord();
  const float e = static_cast<float>(t - s._refTime);
  s._pose.angVec.roll = Angle(s._bank.valueAt(t));
  s._pose.angVec.pitch = Angle(s._pitch.getCurrentPoint(t));
  if (s._hoverState == 0) {
    // From 20 at 2 per second with 5 seconds to a target of 30, 3 seconds give 26 and 6 seconds
    // give exactly 30. Ending on the target avoids overshoot when the update comes late.
    s._speed = e <= s._timeToTargetSpeed ? s._speed + s._accel * e : s._targetSpeed;
    s._turnPath.locationAt(t, s._pose);
    const float offset = s._yawOffset.valueAt(t);
    // Once stopped, the yaw offset is folded into the heading and cleared; without the clearing,
    // location() would add it a second time.
    if (s._speed == 0.0f) {
      s._pose.angVec.yaw = Angle(s._pose.angVec.yaw.value() + offset);
      s._yawOffset.setDirectionFrom(t, 0.0f, 0.0f, 0.0f, 0);
    } else {
      s._yawOffset.setSpeeds(t, s._speed, s._targetSpeed);
    }
    if (_controlled) {
      s._course = s._pose.angVec.yaw.value();
      // The reference time moves to t below, so the remaining time has to shrink with it: 5
      // seconds less 3 elapsed leaves 2.
      s._timeToTargetSpeed = e > s._timeToTargetSpeed ? 0.0f : s._timeToTargetSpeed - e;
    } else {
      s._course = s._turnPath.yawAt(t);
    }
    // Below 0.2 without a forward step the aircraft hands over to the hover control, and the path
    // speeds are zeroed so that leaving the hover starts from rest.
    if (p < 1 && s._speed < 0.2f) {
      s._hoverState = 1;
      s._accel = s._targetSpeed = s._speed = 0.0f;
      s._timeToTargetSpeed = PlayerFlightState::kNever;
      s._hoverControl.start(t, s._pose);
    }
  } else {
    s._hoverControl.locationAt(t, s._pose);
    s._course = s._hoverControl.headingAt(t);
    // The hover motion is rebased after its pose and heading have been read at t, and before a
    // forward step can end it.
    s._hoverControl.rebase(t);
    if (p > 0) {
      s._hoverState = 0;
      s._hoverControl.stop(t);
    }
  }
  // Set after both branches, because the height belongs to the climb profile whichever control
  // moved the aircraft.
  s._pose.linVec.z = s._climbProfile.valueAt(t);
  s._refTime = t;
}

// Turns the raw steps into those to fly. With an offset of 1, p = 1 and r = 3 become 0 and 4. With
// p = -4 and r = 2 the roll result is 0 whatever the offset, since the test looks at the raw roll
// step.
void PlayerFlightMotion::stickSteps(const PlayerFlightState& s, int p, int r, int& pOut, int& rOut) const {
  pOut = p;
  // Repeated pedal offsets would grow the stored step without end; beyond 7 every law
  // answers as at its end step already.
  rOut = std::clamp(r + s._rollStepOffset, -7, 7);
  if (std::abs(p) <= 1) {
    pOut = 0;
  } else if (p <= -2 && std::abs(r) <= 2) {
    rOut = 0;  // a hard climb with little roll is flown wings level
  }
}

// With a maximum bank of 0.5 and 5 steps per side, step 3 gives -0.3 and step 8 counts as 5.
// stepsPerSide must be above zero.
float PlayerFlightMotion::bankForRollStep(const PlayerFlightState& s, int r, int stepsPerSide) const {
  const int clamped = std::clamp(r, -stepsPerSide, stepsPerSide);
  return -static_cast<float>(clamped) * s._maxBank / static_cast<float>(stepsPerSide);
}

float PlayerFlightMotion::turnRadiusFor(const PlayerFlightState& s, float x, int r) const {
  if (s._hoverState != 0 || r == 0) return 0.0f;
  if (s._targetSpeed > 0.0f && s._targetSpeed < 40.0f) return turnRadiusForStep(r, s._targetSpeed);
  if (x == 0.0f) return 0.0f;
  float radius = 0.75f * s._targetSpeed * s._targetSpeed / (0.2f * x);
  // The limit keeps the direction of the turn: with a minimum of 300, 200 becomes 300 and -200
  // becomes -300. Zero stays zero and so remains straight.
  if (radius > 0.0f && radius < s._minTurnRadius) radius = s._minTurnRadius;
  if (radius < 0.0f && radius > -s._minTurnRadius) radius = -s._minTurnRadius;
  return radius;
}

void PlayerFlightMotion::replanPath(PlayerFlightState& s, const SimTime& t, int p, int r, float radius) {
  // Straightening out is planned over half a second; a turn is spread over 85 percent of the time
  // to the target speed, so 4 seconds give 3.4.
  const float horizon = r == 0 ? 0.5f : 0.85f * s._timeToTargetSpeed;
  const float slowing = p < 0 ? s._targetSpeed : 0.0f;
  // The path starts from the radius it has at t, so the curve continues without a step. Its radius
  // has the opposite sign to the one passed in.
  s._turnPath.updateFromPose(t, s._pose, s._turnPath.radiusAt(t), -radius, s._speed, slowing, s._maxSpeed, s._accel,
                             horizon);
}

void PlayerFlightMotion::retargetFlightPitch(PlayerFlightState& s, const SimTime& t, int p, int r) {
  const float g = pitchAccelerationScale();
  const float m = readRecord()._maxSpeed;
  const float final = -(kPitchPerSpeed / m) * s._targetSpeed;
  // The pitch first follows the acceleration, then settles at the share for the target speed: an
  // acceleration of 2 on a scale of 10 gives -0.209. Slowing down in a turn beyond step 2 uses the
  // present speed instead.
  const float intermediate =
      std::abs(r) <= 2 || p >= 0 ? -(kPitchPerAccel / g) * s._accel : -(kPitchPerSpeed / m) * s._speed;
  s._pitch.retarget(t, intermediate, final, s._timeToTargetSpeed);
}

// Same two shares as in flight, but with positive signs, larger factors and a fixed half second to
// the first angle.
void PlayerFlightMotion::retargetHoverPitch(PlayerFlightState& s, const SimTime& t) {
  const float a = s._hoverControl.accelerationMagnitude(t);
  const float speed = s._hoverControl.speedAt(t);
  s._pitch.retarget(t, (kPitchPerAccel / pitchAccelerationScale()) * 1.25f * a,
                    (kPitchPerSpeed / readRecord()._maxSpeed) * 2.5f * speed, 0.5f);
}

void PlayerFlightMotion::handleJoystickChange(const SimTime& t, int pitchStep, int rollStep) {
  applyStickSteps(t, pitchStep, rollStep);
  handleStateChanged();
}

void PlayerFlightMotion::setCollective(const SimTime& t, float value) {
  // Values of -1 and below are not lever positions: they ask for the present lever setting to be
  // applied again.
  if (value <= -1.0f) {
    internalSetCollective(t, _collective.lever());
    handleStateChanged();
  } else {
    _collective.set(t, value);
  }
}

// Brings a slow aircraft into a hover, or centres the steps of one already hovering, and returns
// the lever to neutral. It only flags the change; the caller swaps the records.
void PlayerFlightMotion::startHover(const SimTime& t) {
  PlayerFlightState& s = writeRecord();
  // These are squared speeds, 7.716 and 5.144 metres per second or 15 and 10 knots, so no square
  // root is needed. A faster aircraft ignores the request.
  const float limit = _controlled ? 59.54f : 26.46f;
  if (s._hoverState == 0) {
    const Vector3 v = linVelocity(t);
    if (v.x * v.x + v.y * v.y > limit) return;
    if (t > 5.0) {
      applyStickSteps(t, -5, s._rollStep);
    } else {
      applyStickSteps(t, 0, 0);
    }
  } else if (s._rollStep != 0 || s._pitchStep != 0) {
    applyStickSteps(t, 0, 0);
  }
  if (_controlled) s._bank.retarget(t, 0.0f);
  internalSetCollective(t, kNeutralLever);
  if (!_controlled) s._bank.retarget(t, 0.0f);
  _collective.set(t, kNeutralLever);
  s._motionMode = calcAircraftMotionMode(t);
  _stateChanged = 1;
}

void PlayerFlightMotion::handleMotionInput(const MotionInput* input) {
  // An input with a NaN or infinity in either value is dropped whole, even if its type uses just
  // one of them.
  if (!input || !std::isfinite(input->value1) || !std::isfinite(input->value2)) return;
  const SimTime& t = input->time;
  switch (input->type) {
    case MI_JOYSTICK: {
      using kov::platform::floatToInt;
      using kov::platform::OutOfRange;
      // Steps beyond 6 act like 6 everywhere; held there they fit the state stream's range.
      const int p = *floatToInt<std::int32_t>(input->value1 * 5.0, -6, 6, OutOfRange::kClamp);
      const int r = *floatToInt<std::int32_t>(input->value2 * 5.0, -6, 6, OutOfRange::kClamp);
      handleJoystickChange(t, p, r);
      break;
    }
    case MI_THROTTLE:
      setCollective(t, input->value1 * 100.0f);
      break;
    case MI_THROTTLE_UP:
      // The guards keep the steps in range: the last one up ends at 100 at most, and the last one
      // down no lower than 10.
      if (_collective.lever() <= 98.0f) setCollective(t, _collective.lever() + 2.0f);
      break;
    case MI_THROTTLE_DOWN:
      if (_collective.lever() >= 12.0f) setCollective(t, _collective.lever() - 2.0f);
      break;
    case MI_START_HOVER:
      startHover(t);
      handleStateChanged();
      break;
    default:
      break;
  }
}

float PlayerFlightMotion::heightAt(const PlayerFlightState& s, const SimTime& t) const {
  return s._climbProfile.valueAt(t);
}

float PlayerFlightMotion::climbRateAt(const PlayerFlightState& s, const SimTime& t) const {
  return s._climbProfile.rateAt(t);
}

// Works on a copy of the stored pose, so a query changes nothing. The yaw offset is added to the
// heading the path or hover control has just set, and the terrain is looked up at the new
// position. The result may sink at most 0.1 below it.
SixDegFreedom PlayerFlightMotion::location(const SimTime& t) {
  const PlayerFlightState& s = readRecord();
  SixDegFreedom pose = s._pose;
  if (s._hoverState != 0) {
    s._hoverControl.locationAt(t, pose);
  } else {
    s._turnPath.locationAt(t, pose);
  }
  pose.angVec.roll = Angle(-s._bank.valueAt(t));
  pose.angVec.pitch = Angle(s._pitch.getCurrentPoint(t));
  pose.angVec.yaw = Angle(pose.angVec.yaw.value() + s._yawOffset.valueAt(t));
  pose.linVec.z = heightAt(s, t);
  const float floor = terrainHeightUnder(pose) - 0.1f;
  if (pose.linVec.z < floor) pose.linVec.z = floor;
  return pose;
}

Vector3 PlayerFlightMotion::linVelocity(const SimTime& t) {
  const PlayerFlightState& s = readRecord();
  Vector3 v = s._hoverState != 0 ? s._hoverControl.velocityAt(t) : s._turnPath.velocityAt(t);
  v.z = climbRateAt(s, t);
  return v;
}

// Speed of the path or hover control alone; the climb rate that linVelocity reports is not added.
float PlayerFlightMotion::absVelocity(const SimTime& t) {
  const PlayerFlightState& s = readRecord();
  return s._hoverState != 0 ? s._hoverControl.speedAt(t) : s._turnPath.speedAt(t);
}

Orientation PlayerFlightMotion::angVelocity(const SimTime& t) {
  const PlayerFlightState& s = readRecord();
  // While hovering the heading changes at the turn ramp's rate.
  const float yawRate = s._hoverState != 0 ? s._hoverControl.turnAccelerationAt(t) : s._turnPath.turnRateAt(t);
  return Orientation(s._pitch.rateAt(t), -s._bank.rateAt(t), yawRate);
}

Vector3 PlayerFlightMotion::linAcceleration(const SimTime& t) {
  const PlayerFlightState& s = readRecord();
  if (s._hoverState != 0) return s._hoverControl.accelerationVector(t);
  if (s._freezeTime != 0.0) return zeroVector();
  // Along the path and across it toward the turn centre, in the horizontal plane.
  const float h = s._turnPath.yawAt(t);
  const float v = s._turnPath.speedAt(t);
  const float radius = s._turnPath.radiusAt(t);
  // The pull toward the turn centre is v squared over the radius: 20 on a radius of 200 gives 2. A
  // radius within 0.01 of zero means straight flight and would otherwise blow up the division.
  const float k = std::fabs(radius) > 0.01f ? v * v / radius : 0.0f;
  return {std::sin(h) * s._accel + std::cos(h) * k, std::cos(h) * s._accel - std::sin(h) * k, 0.0f};
}

Orientation PlayerFlightMotion::angAcceleration(const SimTime& t) {
  const PlayerFlightState& s = readRecord();
  if (s._hoverState != 0 || s._freezeTime != 0.0) return zeroOrientation();
  const float radius = s._turnPath.radiusAt(t);
  const bool accelerating = t - s._refTime <= s._timeToTargetSpeed;
  if (!accelerating || std::fabs(radius) <= 0.01f) return zeroOrientation();
  // On a fixed radius the turn rate is speed over radius, so it grows by acceleration over radius:
  // 2 on 200 gives 0.01.
  return Orientation(0.0f, 0.0f, s._accel / radius);
}

int PlayerFlightMotion::isInHover(const SimTime&) { return readRecord()._hoverState != 0 ? 1 : 0; }

SimTime PlayerFlightMotion::timeToPass(const SimTime& t, float distance) {
  // A still aircraft never covers the distance, so a very long time stands in for the answer.
  if (!inMotion(t)) return 1.0e8;
  const PlayerFlightState& s = readRecord();
  const float accel = s._hoverState != 0 ? s._hoverControl.accelerationMagnitude(t) : s._accel;
  return timeToCover(absVelocity(t), accel, distance);
}

// Decides the motion mode from height, speed and roll, and also leaves notes for later calls:
// while airborne it stores the vertical speed and sets _airborne. The sink rate judged at
// touchdown is therefore the last one seen in the air.
int PlayerFlightMotion::calcAircraftMotionMode(const SimTime& t) {
  const PlayerFlightState& s = readRecord();
  const float roll = Angle(-s._bank.valueAt(t)).value();
  const float ground = terrainHeightAt(location(t).linVec);
  // Uses the unlimited height of the climb profile, because location() has already lifted its pose
  // to the terrain.
  const float height = heightAt(s, t) - ground;
  const Vector3 v = linVelocity(t);
  const float horizontal = std::hypot(v.x, v.y);
  if (height > kAirborneHeight) {
    writeRecord()._vzCrashTest = v.z;
    _airborne = 1;
    return PFM_FLYING;
  }
  if (_landingTestMode != 0) {
    // An aircraft that has not flown since its start or landing cannot crash by standing on the
    // ground.
    if (!_airborne) return PFM_LANDED;
    if (ground == 0.0f) return PFM_DROWNED;  // height 0 is the sea
    if (horizontal <= kLandingSpeed) return std::fabs(roll) > kLandingRoll ? PFM_CRASHED : PFM_LANDED;
    return PFM_CRASHED;
  }
  // Outside the landing test mode a touchdown is judged more strictly: a last sink rate of -7, a
  // roll beyond 0.261 either way or more than 2 knots across the ground is hard, whereas a sink
  // rate of -5 passes.
  const bool hard = writeRecord()._vzCrashTest < kCrashSinkRate || roll > kLandingRoll || roll < -kLandingRoll ||
                    horizontal > kGentleLandingSpeed;
  if (!hard) return PFM_LANDED;
  if (!_airborne) return PFM_LANDED;
  return ground == 0.0f ? PFM_DROWNED : PFM_CRASHED;
}
