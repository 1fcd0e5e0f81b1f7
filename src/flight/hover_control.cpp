/*
 * Plans linear ramps of side speed, forward speed and turn rate from stick steps, and answers
 * heading, position, velocity and acceleration at a queried time by evaluating those ramps in
 * closed form. A new command samples its ramp at t before planning from there, so the speed does
 * not jump. Re-planning restarts the ramp's integral at zero, so rebase(t) has to fold the heading
 * and distance covered so far into the start pose before a command at the same t. The _turning
 * flag decides whether the turn ramp counts toward the heading.
 */
#include "flight/hover_control.h"

#include <algorithm>
#include <cmath>

#include "flight/flight_profiles.h"
#include "kernel/message_stream.h"

namespace {

// Far below RateRamp::kNever, so a ramp with that duration cannot run out.
constexpr double kMaxElapsed = 3600.0;
// 72 degrees per second squared, and 3 degrees per second per unit of amount: turnRight's amount
// of 10 asks for 30 degrees per second, reached from rest in 30 / 72 = 0.42 s.
const float kTurnAcceleration = 2.0f * kPiF / 5.0f;
const float kTurnUnit = kPiF / 60.0f;

// Steps -6 .. 6; the entry of step 0 is never read.
constexpr float kStepBank[13] = {0.5235978f,  0.4363323f,  0.2094385f,  0.1047198f,  0.0523598f,
                                 0.0174533f,  0.0f,        -0.0174533f, -0.0523598f, -0.1047198f,
                                 -0.2094385f, -0.4363323f, -0.5235978f};

float clampedElapsed(const SimTime& t, float startTime) {
  return static_cast<float>(std::clamp(t - static_cast<double>(startTime), 0.0, kMaxElapsed));
}

// Area under the ramp: within the duration d the start value plus the growing triangle, afterwards
// the whole trapezoid plus the rest at the target. From 0 to 8 at rate 6, d is 1.33 s, and after 2
// s the area is 5.33 + 0.67 * 8 = 10.67.
float rampIntegral(float e, float d, float startValue, float rate, float target) {
  if (e <= d) return startValue * e + rate * e * e / 2.0f;
  return (startValue + target) / 2.0f * d + (e - d) * target;
}

}  // namespace

float bankForStep(int step) {
  if (step == 0) return 0.0f;
  return kStepBank[std::clamp(step, -6, 6) + 6];
}

// The sign is opposite to the step's: step 3 at speed 10 gives 10 / -0.1047 = -95.5. Every step
// other than 0 has a nonzero bank, so the division is defined.
float turnRadiusForStep(int step, float speed) {
  if (step == 0 || speed <= 0.0f) return 0.0f;
  return speed / bankForStep(step);
}

// --- RateRamp ---

RateRamp::RateRamp(float time, float rate, float step, float startValue, float target, float max, float min)
    : _rate(rate),
      _step(step),
      _target(target),
      _startValue(startValue),
      _max(max),
      _min(min),
      _duration(rate != 0.0f ? (target - startValue) / rate : kNever),
      _startTime(time) {}

float RateRamp::elapsed(const SimTime& t) const { return clampedElapsed(t, _startTime); }

float RateRamp::valueAt(const SimTime& t) const {
  const float e = elapsed(t);
  if (e > _duration) return _target;
  return _duration == kNever ? _startValue : _startValue + _rate * e;
}

float RateRamp::integralAt(const SimTime& t) const {
  return rampIntegral(elapsed(t), _duration, _startValue, _rate, _target);
}

float RateRamp::rateAt(const SimTime& t) const { return elapsed(t) <= _duration ? _rate : 0.0f; }

void RateRamp::setSteps(const SimTime& t, int steps) {
  const int n = std::clamp(steps, -5, 5);
  // Must come first, since valueAt still needs the old rate, target, duration and start time. With
  // a step size of 2 and a maximum of 8, three steps from 0 give rate 6 and a duration of 1.33 s.
  _startValue = valueAt(t);
  _rate = static_cast<float>(n) * _step;
  _target = _rate > 0.0f ? _max : (_rate < 0.0f ? _min : 0.0f);
  if (_rate != 0.0f) {
    _duration = (_target - _startValue) / _rate;
  } else if (_startValue != 0.0f) {
    _rate = -_startValue / 4.0f;
    _duration = 4.0f;
  } else {
    _duration = kNever;
  }
  _startTime = static_cast<float>(t);
  if (_duration < 0.0f) _duration = 1.0f;  // already beyond the target: one more second at the rate
}

void RateRamp::rebase(const SimTime& t) {
  const float e = elapsed(t);
  _startValue = valueAt(t);
  if (e <= _duration) {
    // kNever stays exact because valueAt recognises a resting ramp by comparing with it; a finite
    // duration shrinks to what remains.
    if (_duration != kNever) _duration -= e;
  } else {
    _duration = 0.0f;
  }
  _startTime = static_cast<float>(t);
}

void RateRamp::write(MessageStream& out) const {
  out.writeFloat(_rate).writeFloat(_duration).writeFloat(_startTime).writeFloat(_target).writeFloat(_startValue);
}

bool RateRamp::read(MessageStream& in) {
  float v[5] = {};
  // The order must match write. The members are assigned after both checks, so a rejected record
  // leaves the ramp as it was. Step size and limits are not in the record and keep their
  // constructed values.
  if (!readFloats(in, v, 5)) return false;
  if (v[1] < 0.0f) return false;
  _rate = v[0];
  _duration = v[1];
  _startTime = v[2];
  _target = v[3];
  _startValue = v[4];
  return true;
}

// --- TurnRateRamp ---

TurnRateRamp::TurnRateRamp(float time, float rate, float startValue, float target, float acceleration,
                           float returnAcceleration, float upUnit, float downUnit)
    : _rate(rate),
      _target(target),
      _startValue(startValue),
      _startTime(time),
      _acceleration(acceleration),
      _returnAcceleration(returnAcceleration),
      _upUnit(upUnit),
      _downUnit(downUnit) {
  // A zero rate gives duration 0, so the value is the target at any later time, whereas a RateRamp
  // with zero rate holds its start value.
  _duration = rate != 0.0f ? std::fabs((target - startValue) / rate) : 0.0f;
}

float TurnRateRamp::elapsed(const SimTime& t) const { return clampedElapsed(t, _startTime); }

float TurnRateRamp::valueAt(const SimTime& t) const {
  const float e = elapsed(t);
  return e <= _duration ? _startValue + _rate * e : _target;
}

float TurnRateRamp::integralAt(const SimTime& t) const {
  return rampIntegral(elapsed(t), _duration, _startValue, _rate, _target);
}

float TurnRateRamp::rateAt(const SimTime& t) const { return elapsed(t) <= _duration ? _rate : 0.0f; }

// Expects _rate and _target to be set already, with the rate pointing at the target: fabs would
// hide a wrong sign. The caller samples the old value before changing either.
void TurnRateRamp::begin(const SimTime& t, float startValue) {
  _startValue = startValue;
  _duration = _rate != 0.0f ? std::fabs((_target - _startValue) / _rate) : 0.0f;
  _startTime = static_cast<float>(t);
}

void TurnRateRamp::rampUp(const SimTime& t, float amount, float acceleration) {
  const float from = valueAt(t);
  _acceleration = acceleration;
  _target = _upUnit * amount;
  // The present rate may already exceed the new target, for instance when the stick eases from
  // step 5 to step 3, and then the ramp has to run downward.
  _rate = _target < from ? -acceleration : acceleration;
  begin(t, from);
}

void TurnRateRamp::rampDown(const SimTime& t, float amount, float acceleration) {
  const float from = valueAt(t);
  _acceleration = acceleration;
  _target = _downUnit * amount;
  _rate = from < _target ? acceleration : -acceleration;
  begin(t, from);
}

void TurnRateRamp::rampToZero(const SimTime& t) {
  const float from = valueAt(t);
  _target = 0.0f;
  _rate = from > 0.0f ? -_returnAcceleration : (from < 0.0f ? _returnAcceleration : 0.0f);
  begin(t, from);
}

void TurnRateRamp::rebase(const SimTime& t) { begin(t, valueAt(t)); }

void TurnRateRamp::write(MessageStream& out) const {
  out.writeFloat(_rate).writeFloat(_target).writeFloat(_startValue).writeFloat(_duration).writeFloat(_startTime);
}

bool TurnRateRamp::read(MessageStream& in) {
  float v[5] = {};
  if (!readFloats(in, v, 5)) return false;
  if (v[3] < 0.0f) return false;
  _rate = v[0];
  _target = v[1];
  _startValue = v[2];
  _duration = v[3];
  _startTime = v[4];
  return true;
}

// --- JoystickAttitudeControl ---

JoystickAttitudeControl::JoystickAttitudeControl()
    : _turnRamp(0.0f, 0.0f, 0.0f, 0.0f, kTurnAcceleration, kTurnAcceleration, kTurnUnit, -kTurnUnit),
      _sideRamp(0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 8.0f, -8.0f),
      _forwardRamp(0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 0.0f, -25.7f) {}

void JoystickAttitudeControl::start(const SimTime& t, const SixDegFreedom& pose) {
  _startTime = t;
  _startHeading = pose.angVec.yaw.value();
  _startPosition = pose.linVec;
  _turning = 0;
  _moving = 0;
}

void JoystickAttitudeControl::handleJoystickChange(const SimTime& t, int forwardSteps, int sideSteps,
                                                   int sideOffset) {
  const int d = sideSteps - sideOffset;
  _sideRamp.setSteps(t, d);
  // The bank is negative for positive steps, so -a is a positive amount there, and a is positive
  // for negative steps. Step 3 gives 20 * 0.1047 = 2.09 units, a turn rate of 0.11 rad/s. Steps 1
  // and 2 either way use a tenth of the acceleration.
  const float a = 20.0f * bankForStep(d);
  if (d >= 3) {
    _turnRamp.rampUp(t, -a, kTurnAcceleration);
  } else if (d >= 1) {
    _turnRamp.rampUp(t, -a, kTurnAcceleration / 10.0f);
  } else if (d <= -3) {
    _turnRamp.rampDown(t, a, kTurnAcceleration);
  } else if (d <= -1) {
    _turnRamp.rampDown(t, a, kTurnAcceleration / 10.0f);
  }
  if (d != 0) {
    _turning = 1;
  } else {
    // Clearing the flag freezes the heading at once, although the ramp still runs down; a turn
    // begun meanwhile starts from the ramp's remaining value.
    _turnRamp.rampToZero(t);
    _turning = 0;
  }
  // Only negative steps command a forward speed, which the ramp limits at -25.7; zero or positive
  // steps let it fade to 0 in 4 s.
  if (forwardSteps >= 0) {
    _forwardRamp.setSteps(t, 0);
    _moving = 0;
  } else {
    _forwardRamp.setSteps(t, forwardSteps);
    _moving = 1;
  }
}

void JoystickAttitudeControl::turnRight(const SimTime& t) {
  _turnRamp.rampUp(t, 10.0f, kTurnAcceleration);
  _turning = 1;
}

void JoystickAttitudeControl::turnLeft(const SimTime& t) {
  _turnRamp.rampDown(t, 10.0f, kTurnAcceleration);
  _turning = 1;
}

void JoystickAttitudeControl::stopTurn(const SimTime& t) {
  _turnRamp.rampToZero(t);
  _turning = 0;
}

void JoystickAttitudeControl::rebase(const SimTime& t) {
  // Heading and position are both read before anything changes, because they depend on the old
  // start pose and on the integrals that the ramp rebases reset.
  const float heading = headingAt(t);
  const Vector3 position = positionAt(t);
  _startTime = t;
  _startHeading = heading;
  _turnRamp.rebase(t);
  _startPosition = position;
  _forwardRamp.rebase(t);
  _sideRamp.rebase(t);
}

// The side and forward speeds fade over the next 4 s, so the position keeps moving after this
// call: a side speed of 8 still covers 16.
void JoystickAttitudeControl::stop(const SimTime& t) {
  _startTime = t;
  _forwardRamp.setSteps(t, 0);
  _sideRamp.setSteps(t, 0);
  _turnRamp.rampToZero(t);
  // The ramps were just re-planned at t, so these are the heading and position at t.
  _startHeading = headingAt(t);
  _startPosition = positionAt(t);
  _turning = 0;
  _moving = 0;
}

float JoystickAttitudeControl::headingAt(const SimTime& t) const {
  float h = _startHeading;
  if (_turning) h += _turnRamp.integralAt(t);
  // fmod keeps the sign, so the result lies between -2 pi and 2 pi and a left turn from 0 gives a
  // negative heading.
  return std::fmod(h, 2.0f * kPiF);
}

// The whole distance since the last rebase swings with the heading: 10 to the side at heading 90
// degrees adds (0, -10), whatever the heading was on the way. How often rebase is called therefore
// shapes a curved path.
Vector3 JoystickAttitudeControl::positionAt(const SimTime& t) const {
  const float h = headingAt(t);
  const float s = _sideRamp.integralAt(t);
  const float f = _forwardRamp.integralAt(t);
  return {_startPosition.x + s * std::cos(h) + f * std::sin(h), _startPosition.y - s * std::sin(h) + f * std::cos(h),
          _startPosition.z};
}

// Writes position and yaw only; the caller's pitch and roll stay.
void JoystickAttitudeControl::locationAt(const SimTime& t, SixDegFreedom& pose) const {
  pose.linVec = positionAt(t);
  pose.angVec.yaw = Angle(headingAt(t));
}

Vector3 JoystickAttitudeControl::velocityAt(const SimTime& t) const {
  const float h = headingAt(t);
  const float vs = _sideRamp.valueAt(t);
  const float vf = _forwardRamp.valueAt(t);
  return {vs * std::cos(h) + vf * std::sin(h), -vs * std::sin(h) + vf * std::cos(h), 0.0f};
}

float JoystickAttitudeControl::speedAt(const SimTime& t) const {
  return std::hypot(_sideRamp.valueAt(t), _forwardRamp.valueAt(t));
}

// Not turned by the heading, unlike velocityAt: x is the negated forward rate and y the side rate.
Vector3 JoystickAttitudeControl::accelerationVector(const SimTime& t) const {
  return {-_forwardRamp.rateAt(t), _sideRamp.rateAt(t), 0.0f};
}

float JoystickAttitudeControl::accelerationMagnitude(const SimTime& t) const {
  return std::hypot(_forwardRamp.rateAt(t), _sideRamp.rateAt(t));
}

float JoystickAttitudeControl::turnAccelerationAt(const SimTime& t) const {
  return _turning ? _turnRamp.rateAt(t) : 0.0f;
}

void JoystickAttitudeControl::write(MessageStream& out) const {
  out.writeSimTime(_startTime).writeVector(_startPosition).writeFloat(_startHeading);
  out.writeU32(static_cast<std::uint32_t>(_turning)).writeU32(static_cast<std::uint32_t>(_moving));
  _sideRamp.write(out);
  _forwardRamp.write(out);
  _turnRamp.write(out);
}

bool JoystickAttitudeControl::read(MessageStream& in) {
  // Starting from a copy keeps the ramp limits and units that the record lacks, and lets a failure
  // in a later ramp discard the earlier ones.
  JoystickAttitudeControl copy = *this;
  std::uint32_t turning = 0, moving = 0;
  if (!in.readSimTime(copy._startTime) || !in.readVector(copy._startPosition) || !in.readFloat(copy._startHeading) ||
      !in.readU32(turning) || !in.readU32(moving) || turning > 1 || moving > 1)
    return false;
  if (!copy._sideRamp.read(in) || !copy._forwardRamp.read(in) || !copy._turnRamp.read(in)) return false;
  copy._turning = static_cast<std::int32_t>(turning);
  copy._moving = static_cast<std::int32_t>(moving);
  *this = copy;
  return true;
}
