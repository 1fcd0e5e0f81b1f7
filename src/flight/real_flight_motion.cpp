/*
 * Turns stick steps and the collective setting into plans for bank, pitch, height, speed and path,
 * all kept in the write record. An input first advances that record to its time, then takes the
 * target angles and derives lift, target speed and acceleration from them. The periodic check ends
 * a flight through the same stick path and then publishes what changed. The two stream functions
 * at the end carry the record in one fixed field order, so they must change together.
 */
#include "flight/real_flight_motion.h"

#include <cmath>

#include "kernel/message_stream.h"
#include "motion/motion_geometry.h"
#include "platform/checked_number.h"

namespace {

constexpr float kNeutralLever = 70.0f;
// In radians: five steps give 0.5233, just under 30 degrees.
constexpr float kPitchPerStep = 0.10466f;

}  // namespace

RealFlightMotion::RealFlightMotion(int entityKind, MMotion* owner)
    : PlayerFlightMotion(MT_REAL_FLIGHT, entityKind, owner, false) {}

void RealFlightMotion::setFlightLimits() {
  RealFlightMotionState& s = writeRecord();
  s._minSpeed = 0.0f;
  s._maxSpeed = 100.00009f;
  s._minTurnRadius = 50.0f;
  s._gravity = 9.806f;
  s._maxAccel = 19.612f;
}

// The advance comes first so that the distance flown up to t is in the pose before the speeds are
// cleared.
void RealFlightMotion::stopModelMotion(const SimTime& t) {
  advanceState(t, 0);
  RealFlightMotionState& s = writeRecord();
  s._accel = 0.0f;
  s._speed = 0.0f;
  s._climbProfile.reset(t);
  holdAttitude(s, t);
  finishStop();
}

int RealFlightMotion::inMotion(const SimTime& t) {
  const RealFlightMotionState& s = readRecord();
  if (s._freezeTime != 0.0) return 0;
  const float e = static_cast<float>(t - s._refTime);
  float speed = s._targetSpeed;
  // Speed is linear until the target time and constant after it: from 10 to 30 at 4 per second it
  // is 22 after 3 seconds and 30 from 5 seconds on.
  if (e <= s._timeToTargetSpeed) speed = std::fabs(s._speed) <= s._minSpeed ? 0.0f : s._speed + s._accel * e;
  return speed != 0.0f ? 1 : 0;
}

// A positive step gives a negative angle. A step outside -5 to 5 keeps the angle of the step still
// stored in the write record, which endFlight relies on.
float RealFlightMotion::pitchAngleForStep(int p) const {
  if (p >= -5 && p <= 5) return -static_cast<float>(p) * kPitchPerStep;
  return -static_cast<float>(_records.write()._pitchStep) * kPitchPerStep;
}

// Negative x asks for forward speed, more with height: x = -50 at height 1000 gives 50 * 1.8 = 90.
// Positive x brakes to a standstill, or to 5 while a roll step is held.
float RealFlightMotion::targetSpeedFor(float x, float height, int r) const {
  if (x < 0.0f) return -x * (0.0002f * height + 1.6f);
  if (x == 0.0f) return _records.write()._speed;
  return r != 0 ? 5.0f : 0.0f;
}

// Reads _targetSpeed, so that must be set first. With x = -30, k is -6: the result is 6 below the
// target speed and -4 above it. Positive x brakes, at 16 for x = 30 in flight and at 1000 once the
// aircraft is no longer flying.
float RealFlightMotion::accelerationFor(const SimTime& t, float x) {
  const RealFlightMotionState& s = _records.write();
  if (s._hoverState != 0) return 0.0f;
  const float k = 0.2f * x;
  if (x < 0.0f) {
    if (s._targetSpeed > s._speed) return -k;
    if (s._targetSpeed < s._speed) return -(k + 10.0f);
    return 0.0f;
  }
  if (s._speed == 0.0f || x == 0.0f) return 0.0f;
  return calcAircraftMotionMode(t) == PFM_FLYING ? -(k + 10.0f) : -1000.0f;
}

void RealFlightMotion::planSpeedAndPath(const SimTime& t, float g, float b, int p, int r) {
  RealFlightMotionState& s = writeRecord();
  // The target speed uses a fixed 100 and the acceleration the real lever, so the collective
  // changes how quickly the target is reached, not the target itself.
  s._targetSpeed = targetSpeedFor(100.0f * std::sin(g), s._pose.linVec.z, r);
  s._accel = accelerationFor(t, s._collectiveSetting * std::sin(g));
  s._timeToTargetSpeed = timeToTargetSpeed(s._targetSpeed, s._speed, s._accel);
  const float radius = turnRadiusFor(s, s._collectiveSetting * std::sin(b), r);
  replanPath(s, t, p, r, radius);
}

void RealFlightMotion::applyStickSteps(const SimTime& t, int pitchStep, int rollStep) {
  _stateChanged = 1;
  RealFlightMotionState& s = writeRecord();
  int p = 0, r = 0;
  stickSteps(s, pitchStep, rollStep, p, r);
  if ((p == s._pitchStep && r == s._rollStep) || s._motionMode != PFM_FLYING) return;
  advanceState(t, p);
  float bank = bankForRollStep(s, r, 5);
  if (s._hoverState >= 1) bank *= 0.5f;
  s._bank.retarget(t, bank);
  const float g = pitchAngleForStep(p);
  const float b = s._bank.to();
  // The cosine is of the product of the angles, so lift is reduced only when both pitch and bank
  // are non-zero: 0.5233 and 1.0472 give about 0.85.
  const float f = std::cos(std::fabs(g) * std::fabs(b));
  const float ground = terrainHeightUnder(s._pose);
  const float lift = f * s._collectiveSetting;
  if (s._pose.linVec.z <= ground && lift <= kNeutralLever) s._climbProfile.setLeverFrom(t, ground, kNeutralLever);
  s._climbProfile.setLever(t, lift);
  if (s._hoverState != 0) {
    s._hoverControl.handleJoystickChange(t, p, r, s._rollStepOffset);
    if (s._hoverControl.turning()) s._hoverState = 2;
    retargetHoverPitch(s, t);
  } else {
    planSpeedAndPath(t, g, b, p, r);
    retargetFlightPitch(s, t, p, r);
  }
  // The steps are stored last because pitchAngleForStep may need the previous pitch step.
  s._rollStep = r;
  s._pitchStep = p;
}

void RealFlightMotion::internalSetCollective(const SimTime& t, float c) {
  _stateChanged = 1;
  RealFlightMotionState& s = writeRecord();
  advanceState(t, s._pitchStep);
  const float g = s._pitch.finalPt();
  const float b = s._bank.to();
  const float f = std::cos(std::fabs(g) * std::fabs(b));
  s._collectiveSetting = c;
  const float ground = terrainHeightUnder(s._pose);
  if (ground < s._pose.linVec.z || c > kNeutralLever) {
    s._climbProfile.setLever(t, c * f);
  } else {
    // On or under the ground with a low lever: the height starts again on the ground.
    s._climbProfile.setLeverFrom(t, ground, kNeutralLever);
  }
  // In hover the speed and path plans are left alone; only the height follows the lever.
  if (s._hoverState == 0) planSpeedAndPath(t, g, b, s._pitchStep, s._rollStep);
  if (c > 70.00001f) s._motionMode = PFM_FLYING;
}

void RealFlightMotion::endFlight(const SimTime& t) {
  RealFlightMotionState& s = writeRecord();
  if (s._hoverState != 0) {
    applyStickSteps(t, 0, 0);
  } else {
    // Step -5 is the full positive pitch, which brakes to zero. If -5 is already held, -6 differs
    // from it, so applyStickSteps does not return early as unchanged, and pitchAngleForStep falls
    // back to the stored -5.
    applyStickSteps(t, s._pitchStep != -5 ? -5 : -6, 0);
  }
  _stateChanged = 1;
  // Repeated here because applyStickSteps returns before its own bank change when the steps are
  // the same.
  s._bank.retarget(t, 0.0f);
}

void RealFlightMotion::checkMotionMode(const SimTime& t) {
  RealFlightMotionState& s = writeRecord();
  if (s._motionMode == PFM_FLYING && s._collectiveSetting <= kNeutralLever) {
    const int mode = calcAircraftMotionMode(t);
    if (mode != PFM_FLYING) {
      // Must run before the mode is stored, since applyStickSteps ignores input unless the mode is
      // PFM_FLYING.
      endFlight(t);
      s._motionMode = mode;
      _stateChanged = 1;
    }
  }
  handleStateChanged();
}

void writeRealFlightMotionState(MessageStream& out, const RealFlightMotionState& s) {
  out.writeSimTime(s._refTime).writeSimTime(s._freezeTime).writeSixDegFreedom(s._pose);
  out.writeByte(static_cast<std::uint8_t>(s._rollStepOffset));
  out.writeFloat(s._course).writeFloat(s._pathAngle).writeFloat(s._speed);
  out.writeByte(static_cast<std::uint8_t>(s._hoverState));
  out.writeFloat(s._accel);
  s._turnPath.write(out);
  s._hoverControl.write(out);
  out.writeFloat(s._targetSpeed);
  s._climbProfile.write(out);
  s._bank.write(out);
  s._pitch.write(out);
  out.writeFloat(s._collectiveSetting).writeFloat(s._limit1000);
  s._yawOffset.write(out);
  out.writeByte(static_cast<std::uint8_t>(s._motionMode));
  out.writeFloat(s._timeToTargetSpeed);
  out.writeByte(static_cast<std::uint8_t>(s._pitchStep));
  out.writeByte(static_cast<std::uint8_t>(s._rollStep));
}

bool readRealFlightMotionState(MessageStream& in, RealFlightMotionState& result) {
  using kov::platform::finiteWithin;
  // Fields that are not sent, such as _maxSpeed and _minTurnRadius, keep the values of a newly
  // built record. The caller's record is assigned only after the last check.
  RealFlightMotionState s;
  if (!in.readSimTime(s._refTime) || !in.readSimTime(s._freezeTime) || !in.readSixDegFreedom(s._pose)) return false;
  if (!readSmallInt(in, -1, 1, s._rollStepOffset)) return false;
  if (!in.readFloat(s._course) || !in.readFloat(s._pathAngle) || !in.readFloat(s._speed)) return false;
  if (!readSmallInt(in, 0, 2, s._hoverState) || !in.readFloat(s._accel)) return false;
  if (!s._turnPath.read(in) || !s._hoverControl.read(in) || !in.readFloat(s._targetSpeed)) return false;
  if (!s._climbProfile.read(in) || !s._bank.read(in) || !s._pitch.read(in)) return false;
  if (!in.readFloat(s._collectiveSetting) || !in.readFloat(s._limit1000) || !s._yawOffset.read(in)) return false;
  if (!readSmallInt(in, PFM_FLYING, PFM_DROWNED, s._motionMode) || !in.readFloat(s._timeToTargetSpeed)) return false;
  // The pitch range includes the -6 that endFlight can pass.
  if (!readSmallInt(in, -6, 6, s._pitchStep) || !readSmallInt(in, -7, 7, s._rollStep)) return false;
  // The time limit of 1.0e9 leaves room for kNever, 1.0e8, which is a normal value when there is
  // no acceleration.
  if (!finiteWithin(s._speed, -1000.0, 1000.0) || !finiteWithin(s._targetSpeed, -1000.0, 1000.0) ||
      !finiteWithin(s._accel, -1.0e4, 1.0e4) || !finiteWithin(s._timeToTargetSpeed, 0.0, 1.0e9) ||
      !finiteWithin(s._collectiveSetting, 0.0, 100.0))
    return false;
  result = s;
  return true;
}
