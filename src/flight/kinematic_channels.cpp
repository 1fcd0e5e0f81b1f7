/*
 * Evaluates ramps, accelerated values and turn profiles at a time offset from their stamp, and
 * re-bases them by storing the evaluated state under a new stamp. Re-basing has to evaluate before
 * it overwrites the stamp or rates, since the formulas read them. Ramps and turn profiles then
 * re-plan the time left to their target. Time beyond a channel's cap is dropped on re-basing, not
 * caught up later.
 */
#include "flight/kinematic_channels.h"

#include <cmath>

#include "kernel/math_types.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A query earlier than the stamp counts as 0, so a channel is never run backwards.
double cappedElapsed(SimTime t, SimTime stamp, double cap) {
  double dt = t - stamp;
  if (dt > cap) return cap;
  if (dt < 0.0) return 0.0;
  return dt;
}

// Remainder by 2pi with the sign of the dividend.
float wrapTurn(double a) { return static_cast<float>(std::fmod(a, kTwoPi)); }

}  // namespace

// RampValue ------------------------------------------------------------------

void RampValue::pointAtTarget() {
  // The sign is rebuilt from the distance each time and the magnitude kept: from 10 to 4 at rate 2
  // gives rate -2 and 3 s.
  float r = std::fabs(rate);
  float d = target - value;
  if (d > 0.0f) {
    rate = r;
    timeToTarget = r > 0.0f ? d / r : kChannelNever;
  } else if (d < 0.0f) {
    rate = -r;
    timeToTarget = r > 0.0f ? d / -r : kChannelNever;
  } else {
    rate = r;
    timeToTarget = 0.0f;
  }
}

void RampValue::setTarget(SimTime t, float from, float to) {
  time = t;
  value = from;
  target = to;
  pointAtTarget();
}

void RampValue::setTargetAndRate(SimTime t, float from, float to, float newRate) {
  // Set before setTarget, which divides by it to find the time to the target.
  rate = std::fabs(newRate);
  setTarget(t, from, to);
}

double RampValue::elapsed(SimTime t) const { return cappedElapsed(t, time, kChannelRampCap); }

float RampValue::valueAt(double dt) const {
  float v = dt < timeToTarget ? static_cast<float>(value + rate * dt) : target;
  // The target is clamped too, so a channel left with the default min and max of 0 evaluates to 0.
  return clampChannel(v, min, max);
}

void RampValue::advance(SimTime t) {
  // With value 0, target 100 and rate 10, an advance after 5 s is capped at 3.5 s and gives 35,
  // with 6.5 s left.
  value = valueAt(elapsed(t));
  time = t;
  pointAtTarget();
}

// AcceleratedValue -----------------------------------------------------------

double AcceleratedValue::elapsed(SimTime t) const { return cappedElapsed(t, time, kChannelAngleCap); }

float AcceleratedValue::valueAt(double dt) const {
  return clampChannel(static_cast<float>(value + dt * (rate + 0.5 * accel * dt)), min, max);
}

void AcceleratedValue::advance(SimTime t) {
  double dt = elapsed(t);
  // Uses the old rate, so it precedes the rate update. The clamp limits the value only; the rate
  // keeps growing at a bound.
  value = valueAt(dt);
  rate = static_cast<float>(rate + accel * dt);
  time = t;
}

void AcceleratedValue::advanceSetRate(SimTime t, float r) {
  value = valueAt(elapsed(t));
  rate = r;
  time = t;
}

// TurnProfile ----------------------------------------------------------------

void TurnProfile::derive() {
  clampRate(rate);
  clampRate(targetRate);
  float d = targetRate - rate;
  if (d == 0.0f) {
    timeToRate = 0.0f;
  } else {
    // The target's size picks the acceleration, not whether the turn speeds up or slows down. With
    // maxRate 100 the threshold is 2: from rest to target 3 with startAccel 1.5 takes 2 s and
    // covers an angle of 3.
    float magnitude = std::fabs(targetRate) > 0.02f * maxRate ? startAccel : stopAccel;
    accel = d > 0.0f ? magnitude : -magnitude;
    // Without acceleration the target rate is never reached: the rate simply stays.
    timeToRate = magnitude != 0.0f ? d / accel : kChannelNever;
  }
  if (timeToRate >= kChannelNever) {
    angleAtRate = wrapTurn(angle);
  } else {
    double tr = timeToRate;
    angleAtRate = wrapTurn(angle + tr * (rate + 0.5 * accel * tr));
  }
}

void TurnProfile::set(SimTime t, float a, float r, float target) {
  time = t;
  angle = a;
  rate = r;
  targetRate = target;
  derive();
}

double TurnProfile::elapsed(SimTime t) const { return cappedElapsed(t, time, kChannelAngleCap); }

float TurnProfile::angleAt(double dt) const {
  if (dt <= timeToRate) return wrapTurn(angle + dt * (rate + 0.5 * accel * dt));
  return wrapTurn(angleAtRate + (dt - timeToRate) * targetRate);
}

float TurnProfile::rateAt(double dt) const {
  if (dt <= timeToRate) return static_cast<float>(rate + accel * dt);
  return targetRate;
}

void TurnProfile::advance(SimTime t) {
  double dt = elapsed(t);
  // Taken before rate is overwritten, because angleAt starts from the old rate.
  float a = angleAt(dt);
  rate = rateAt(dt);
  angle = a;
  time = t;
  derive();
}

void TurnProfile::advanceSetAngle(SimTime t, float a) {
  rate = rateAt(elapsed(t));
  angle = a;
  time = t;
  derive();
}

void TurnProfile::advanceSetTarget(SimTime t, float target) {
  double dt = elapsed(t);
  float a = angleAt(dt);
  rate = rateAt(dt);
  angle = a;
  targetRate = target;
  time = t;
  derive();
}

float HoldingTurnProfile::holdCommand(SimTime t) const {
  // A profile without a rate range can command nothing.
  if (maxRate == 0.0f) return 0.0f;
  double dt = elapsed(t);
  float r = rateAt(dt);
  float a = Angle(angleAt(dt)).value();
  float goal = Angle(targetAngle).value();
  // After the final scaling the error term is e / pi * gain, free of maxRate, while damping grows
  // with its square. With maxRate 1, gain 1, damping 0.1, an error of pi / 2 and a rate of 0.5,
  // the command is 0.5 - 0.05 = 0.45. Beyond pi either way the damping is halved.
  float e = angleDifference(a, goal);
  float x = e / kPiF * gain / maxRate;
  float y = (r >= -kPiF && r <= kPiF) ? damping * r * maxRate : 0.5f * maxRate * damping * r;
  return clampChannel(x - y, -1.0f, 1.0f) * maxRate;
}

// LinearMap ------------------------------------------------------------------

void LinearMap::fitTwoPoints(float x1, float y1, float x2, float y2) {
  float dx = x1 - x2;
  // Two points with the same x leave the map unchanged. Otherwise (1, 3) and (3, 7) give slope 2,
  // inverse 0.5 and intercept 1; a flat line keeps the previous inverse slope.
  if (dx == 0.0f) return;
  slope = (y1 - y2) / dx;
  if (slope != 0.0f) inverseSlope = 1.0f / slope;
  intercept = y1 - x1 * slope;
}
