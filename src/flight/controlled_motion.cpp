/*
 * Flies the player's type 16 model by changing the plan in the write record, from which height and
 * climb rate are worked out for a given time. Stick steps advance the state to the input time and
 * then replan speed, path, pitch and bank. Pedals take that same route in forward flight and drive
 * the hover control in a hover. checkMotionMode follows the terrain first and then tests whether
 * flight has ended. The last two functions write and read the record in one fixed field order.
 */
#include "flight/controlled_motion.h"

#include <cmath>

#include "kernel/message_stream.h"
#include "kernel/uplink.h"
#include "motion/motion_geometry.h"
#include "platform/checked_number.h"

namespace {

constexpr float kNeutralLever = 70.0f;
constexpr float kPedalHoverSpeed2 = 59.54f;  // squared, about 15 knots

// The cast is unchecked. It holds because this class keeps its records as ControlledMotionState,
// so a plain PlayerFlightState must not be passed in.
const ControlledMotionState& asControlled(const PlayerFlightState& s) {
  return static_cast<const ControlledMotionState&>(s);
}

}  // namespace

ControlledMotion::ControlledMotion(int entityKind, MMotion* owner)
    : PlayerFlightMotion(MT_CONTROLLED, entityKind, owner, true) {}

void ControlledMotion::setFlightLimits() {
  ControlledMotionState& s = writeRecord();
  s._minSpeed = 0.0f;
  s._maxSpeed = 100.00009f;
  s._minTurnRadius = 17.5f;
  s._accelGain = 35.955f;
  s._decelGain = 35.955f;
}

// While terrain following is on, a straight line in time is added to the climb profile, starting
// at _terrainTime.
float ControlledMotion::heightAt(const PlayerFlightState& base, const SimTime& t) const {
  const ControlledMotionState& s = asControlled(base);
  const float h = s._climbProfile.valueAt(t);
  if (!s._terrainFollow) return h;
  return h + s._terrainOffset + s._terrainRate * static_cast<float>(t - static_cast<double>(s._terrainTime));
}

// This is the slope of heightAt, so a term added to one of them must be added to the other.
float ControlledMotion::climbRateAt(const PlayerFlightState& base, const SimTime& t) const {
  const ControlledMotionState& s = asControlled(base);
  return s._climbProfile.rateAt(t) + (s._terrainFollow ? s._terrainRate : 0.0f);
}

void ControlledMotion::stopModelMotion(const SimTime& t) {
  ControlledMotionState& s = writeRecord();
  advanceState(t, s._pitchStep);
  s._accel = 0.0f;
  s._speed = 0.0f;
  holdAttitude(s, t);
  s._turnPath.updateFromPose(t, s._pose, 0.0f, 0.0f, s._speed, 0.0f, s._targetSpeed, 0.0f, s._timeToTargetSpeed);
  finishStop();
}

// A model at zero speed still counts as moving while its bank is changing, or while an
// acceleration is set and its planned time has not run out. A frozen model reports 0 whatever its
// speed.
int ControlledMotion::inMotion(const SimTime& t) {
  const ControlledMotionState& s = readRecord();
  if (s._freezeTime != 0.0) return 0;
  const bool still = absVelocity(t) == 0.0f && s._bank.isDone(t) &&
                     (s._accel == 0.0f || t - s._refTime > s._timeToTargetSpeed);
  return still ? 0 : 1;
}

void ControlledMotion::handleMotionInput(const MotionInput* input) {
  if (input && input->type == MI_PEDALS) {
    // A NaN fails both comparisons below and would otherwise be taken as a pedal release. Only the
    // sign counts, so 0.2 and 1.0 yaw alike.
    if (!std::isfinite(input->value1)) return;
    if (input->value1 > 0.0f) {
      yawRight(input->time);
    } else if (input->value1 < 0.0f) {
      yawLeft(input->time);
    } else {
      stopYaw(input->time);
    }
    return;
  }
  PlayerFlightMotion::handleMotionInput(input);
}

// Acceleration grows with the square of the step: p = 2 gives 6 * 0.03333, about a fifth of the
// gain, and p = 5 gives 30 * 0.03333, practically all of it. Negative steps mirror this with the
// deceleration gain. A step outside -5 .. 5 leaves the current plan as it is.
void ControlledMotion::speedPlanForStep(const SimTime& t, int p, int r) {
  if (p < -5 || p > 5) return;
  ControlledMotionState& s = writeRecord();
  if (s._hoverState != 0 || p == 0) {
    s._accel = 0.0f;
    s._targetSpeed = s._speed;
  } else if (p >= 1) {
    s._accel = s._accelGain * static_cast<float>(p * p + p) * 0.03333f;
    s._targetSpeed = s._maxSpeed;
  } else {
    // Once the computed mode is no longer flying, the braking is nearly instant: at 1000 per
    // second, a speed of 50 is gone in 0.05 s. With a roll step held, the target stays at 5
    // instead of 0.
    s._accel = calcAircraftMotionMode(t) == PFM_FLYING ? -s._decelGain * static_cast<float>(p * p - p) * 0.03333f
                                                       : -1000.0f;
    s._targetSpeed = r != 0 ? 5.0f : 0.0f;
  }
}

void ControlledMotion::applyStickSteps(const SimTime& t, int pitchStep, int rollStep) {
  _stateChanged = 1;
  ControlledMotionState& s = writeRecord();
  int p = 0, r = 0;
  stickSteps(s, pitchStep, rollStep, p, r);
  // Unchanged steps return before any replanning, and so does every mode but flying. _stateChanged
  // is already set by then.
  if ((p == s._pitchStep && r == s._rollStep) || s._motionMode != PFM_FLYING) return;
  // The state is brought to t before the plan is replaced, so the new plan starts from where the
  // old one had got to.
  advanceState(t, p);
  float bank = bankForRollStep(s, r, 6);
  const float sb = std::sin(bank);
  if (s._hoverState == 0) {
    speedPlanForStep(t, p, r);
    const float radius = turnRadiusFor(s, s._climbProfile.lever() * sb, r);
    // Step 0 holds the present speed, so there is no moment at which a target is reached.
    s._timeToTargetSpeed = p == 0 ? PlayerFlightState::kNever : timeToTargetSpeed(s._targetSpeed, s._speed, s._accel);
    replanPath(s, t, p, r, radius);
    retargetFlightPitch(s, t, p, r);
  } else {
    // In a hover the bank is halved and the hover control takes the steps in place of the speed
    // plan and turn path.
    bank *= 0.5f;
    s._hoverControl.handleJoystickChange(t, p, r, s._rollStepOffset);
    if (s._hoverControl.turning()) s._hoverState = 2;
    retargetHoverPitch(s, t);
  }
  s._bank.retarget(t, bank);
  // Stored last, as the test for unchanged steps above compares against the previous values.
  s._rollStep = r;
  s._pitchStep = p;
}

void ControlledMotion::internalSetCollective(const SimTime& t, float c) {
  _stateChanged = 1;
  ControlledMotionState& s = writeRecord();
  s._climbProfile.setLever(t, c);
  // Only a lever above neutral starts flight; exactly 70 does not, and checkMotionMode counts 70
  // as low enough to land.
  if (c > 70.00001f) s._motionMode = PFM_FLYING;
  advanceState(t, s._pitchStep);
}

void ControlledMotion::endFlight(const SimTime& t) {
  ControlledMotionState& s = writeRecord();
  _stateChanged = 1;
  s._bank.retarget(t, 0.0f);
  if (s._hoverState != 0) {
    applyStickSteps(t, 0, 0);
  } else {
    // If the step is already -5, asking for -5 again with the same roll step could be dropped as
    // unchanged, so -6 is requested instead.
    applyStickSteps(t, s._pitchStep != -5 ? -5 : -6, s._rollStep);
  }
}

void ControlledMotion::checkMotionMode(const SimTime& t) {
  followTerrain(t);
  ControlledMotionState& s = writeRecord();
  if (s._motionMode == PFM_FLYING && s._climbProfile.lever() <= kNeutralLever) {
    const int mode = calcAircraftMotionMode(t);
    if (mode != PFM_FLYING) {
      if (PlayerFlightCockpit* cockpit = UpLink<PlayerFlightCockpit>::get()) cockpit->postCockpitMessage("Landing");
      // endFlight must come before the mode changes: applyStickSteps ignores steps once the mode
      // is not PFM_FLYING.
      endFlight(t);
      s._motionMode = mode;
      _stateChanged = 1;
    }
  }
  handleStateChanged();
}

// Looks one second ahead. Following starts with the lever at neutral or above, at most 50 m over
// the ground there, and at least 5 m/s horizontal speed (25 squared). It ends when one of these
// fails.
void ControlledMotion::followTerrain(const SimTime& t) {
  ControlledMotionState& s = writeRecord();
  const float lever = _collective.lever();
  const SixDegFreedom ahead = location(t + 1.0);
  const float h1 = terrainHeightUnder(ahead);
  const float clearance = ahead.linVec.z - h1;
  const Vector3 v = linVelocity(t);
  const float s2 = v.x * v.x + v.y * v.y;
  const bool wanted = lever >= kNeutralLever && clearance <= 50.0f && s2 >= 25.0f;
  if (!s._terrainFollow && !wanted) return;
  const float now = static_cast<float>(t);
  if (!s._terrainFollow) {
    // The first pass only switches following on, with no offset and no rate, so the height does
    // not jump. The slope is worked out from the next pass on.
    s._terrainFollow = 1;
    s._terrainOffset = 0.0f;
    s._terrainRate = 0.0f;
  } else if (wanted) {
    // The height gained at the old rate is added to the offset before the rate changes, which
    // keeps the height continuous: offset 2 at rate 3 for 0.5 s becomes 3.5.
    s._terrainOffset += s._terrainRate * (now - s._terrainTime);
    // The ground's rise over the coming second is directly a rate in m/s. With the default limits
    // a rise of 20 m is held to 16.5 and a drop of 8 m to -5.
    const float d = h1 - terrainHeightUnder(location(t));
    s._terrainRate = d <= 0.0f ? std::fmax(d, s._maxTerrainDescent) : std::fmin(d, s._maxTerrainClimb);
  } else {
    const float height = location(t).linVec.z;
    s._terrainFollow = 0;
    // The climb profile restarts from the height flown now, so clearing the offset causes no step.
    s._climbProfile.setLeverFrom(t, height, lever);
    s._terrainOffset = 0.0f;
    s._terrainRate = 0.0f;
  }
  s._terrainTime = now;
  _stateChanged = 1;
}

void ControlledMotion::yaw(const SimTime& t, int direction) {
  ControlledMotionState& s = writeRecord();
  if (s._motionMode != PFM_FLYING) return;
  if (s._hoverState == 0) {
    const Vector3 v = linVelocity(t);
    // Below about 7.7 m/s a pedal asks for a hover. The state is tested again afterwards because
    // startHover may have changed it.
    if (v.x * v.x + v.y * v.y < kPedalHoverSpeed2) startHover(t);
  } else {
    advanceState(t, s._pitchStep);
  }
  if (s._hoverState == 0) {
    // In forward flight a pedal shifts the roll step by one, only below a speed of 200. Holding
    // the same pedal does not replan again.
    if (s._speed < 200.0f && s._rollStepOffset != direction) {
      s._rollStepOffset = direction;
      s._yawOffset.setDirection(t, s._speed, s._targetSpeed, direction);
      applyStickSteps(t, s._pitchStep, s._rollStep);
    }
  } else if (direction > 0) {
    s._hoverControl.turnRight(t);
    s._hoverState = 2;
  } else {
    s._hoverControl.turnLeft(t);
    s._hoverState = 2;
  }
  _stateChanged = 1;
  handleStateChanged();
}

// Clears both the hover turn and the forward-flight offset, whichever was in use. Unlike yaw it
// does not test the mode, so a release also counts after flight has ended.
void ControlledMotion::stopYaw(const SimTime& t) {
  ControlledMotionState& s = writeRecord();
  advanceState(t, s._pitchStep);
  s._hoverControl.stopTurn(t);
  s._yawOffset.setDirection(t, s._speed, s._targetSpeed, 0);
  s._rollStepOffset = 0;
  _stateChanged = 1;
  handleStateChanged();
}

// The order and widths must match readControlledMotionState field by field. Signed steps go out as
// one byte, -5 as 251. The terrain climb and descent limits are not sent.
void writeControlledMotionState(MessageStream& out, const ControlledMotionState& s) {
  out.writeSimTime(s._refTime).writeSimTime(s._freezeTime).writeSixDegFreedom(s._pose);
  out.writeFloat(s._course).writeFloat(s._pathAngle).writeFloat(s._speed).writeFloat(s._accel);
  s._turnPath.write(out);
  s._hoverControl.write(out);
  out.writeByte(static_cast<std::uint8_t>(s._pitchStep));
  s._climbProfile.write(out);
  s._bank.write(out);
  s._pitch.write(out);
  out.writeByte(static_cast<std::uint8_t>(s._hoverState));
  out.writeFloat(s._targetSpeed);
  s._yawOffset.write(out);
  out.writeByte(static_cast<std::uint8_t>(s._motionMode));
  out.writeByte(static_cast<std::uint8_t>(s._rollStepOffset));
  out.writeFloat(s._timeToTargetSpeed).writeFloat(s._maxSpeed).writeFloat(s._minTurnRadius).writeFloat(s._maxBank);
  out.writeByte(static_cast<std::uint8_t>(s._rollStep));
  out.writeFloat(s._accelGain).writeFloat(s._decelGain).writeFloat(s._minSpeed);
  out.writeByte(static_cast<std::uint8_t>(s._terrainFollow));
  out.writeFloat(s._terrainOffset).writeFloat(s._terrainRate).writeFloat(s._terrainTime);
}

// Everything is read into a local record, so a short or out-of-range message leaves result
// untouched. On success the whole record is replaced, which sets the terrain climb and descent
// limits back to their defaults.
bool readControlledMotionState(MessageStream& in, ControlledMotionState& result) {
  using kov::platform::finiteWithin;
  ControlledMotionState s;
  if (!in.readSimTime(s._refTime) || !in.readSimTime(s._freezeTime) || !in.readSixDegFreedom(s._pose)) return false;
  if (!in.readFloat(s._course) || !in.readFloat(s._pathAngle) || !in.readFloat(s._speed) || !in.readFloat(s._accel))
    return false;
  if (!s._turnPath.read(in) || !s._hoverControl.read(in) || !readSmallInt(in, -6, 6, s._pitchStep)) return false;
  if (!s._climbProfile.read(in) || !s._bank.read(in) || !s._pitch.read(in)) return false;
  if (!readSmallInt(in, 0, 2, s._hoverState) || !in.readFloat(s._targetSpeed) || !s._yawOffset.read(in)) return false;
  if (!readSmallInt(in, PFM_FLYING, PFM_DROWNED, s._motionMode) || !readSmallInt(in, -1, 1, s._rollStepOffset))
    return false;
  if (!in.readFloat(s._timeToTargetSpeed) || !in.readFloat(s._maxSpeed) || !in.readFloat(s._minTurnRadius) ||
      !in.readFloat(s._maxBank))
    return false;
  if (!readSmallInt(in, -7, 7, s._rollStep) || !in.readFloat(s._accelGain) || !in.readFloat(s._decelGain) ||
      !in.readFloat(s._minSpeed))
    return false;
  if (!readSmallInt(in, 0, 1, s._terrainFollow) || !in.readFloat(s._terrainOffset) || !in.readFloat(s._terrainRate) ||
      !in.readFloat(s._terrainTime))
    return false;
  // The pitch law divides by the speed and deceleration scales.
  if (!finiteWithin(s._speed, -1000.0, 1000.0) || !finiteWithin(s._targetSpeed, -1000.0, 1000.0) ||
      !finiteWithin(s._accel, -1.0e4, 1.0e4) || !finiteWithin(s._timeToTargetSpeed, 0.0, 1.0e9) ||
      !finiteWithin(s._maxSpeed, 1.0, 1000.0) || !finiteWithin(s._decelGain, 0.1, 1000.0) ||
      !finiteWithin(s._accelGain, 0.0, 1000.0) || !finiteWithin(s._minTurnRadius, 0.0, 1.0e4) ||
      !finiteWithin(s._maxBank, 0.0, 1.6) || !finiteWithin(s._terrainRate, -100.0, 100.0))
    return false;
  result = s;
  return true;
}
