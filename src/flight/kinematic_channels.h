// Closed-form kinematic channels of the flight model. A channel is never stepped by an
// integrator: it carries the time of its last re-basing and is evaluated at any later
// time from that stamp, then re-based with new rates or targets. Callers first take
// elapsed(t), which caps how far a channel is extrapolated, and evaluate at that dt.
// All four are plain values, copied with the state record that embeds them.
#pragma once

#include "kernel/sim_time.h"

// "Never" for a channel that cannot reach its target (zero rate or acceleration).
inline constexpr float kChannelNever = 1.0e8f;

// Positions and angles are extrapolated at most this far past their stamp; ramps further.
inline constexpr double kChannelAngleCap = 1.1;
inline constexpr double kChannelRampCap = 3.5;

// The clamp every channel uses: above max gives max, else below min gives min.
inline float clampChannel(float v, float lo, float hi) {
  if (v > hi) return hi;
  if (v < lo) return lo;
  return v;
}

// A value moving at a constant rate toward a target, then resting there.
struct RampValue {
  SimTime time = 0.0;
  float value = 0.0f;
  float target = 0.0f;
  float rate = 10000.0f;  // signed toward the target; its magnitude is the configured rate
  float min = 0.0f;
  float max = 0.0f;
  float timeToTarget = 0.0f;

  RampValue() = default;
  RampValue(float lo, float hi) : min(lo), max(hi) {}

  void setTarget(SimTime t, float from, float to);
  void setTargetAndRate(SimTime t, float from, float to, float newRate);
  void advance(SimTime t);
  double elapsed(SimTime t) const;
  float valueAt(double dt) const;
  void clamp(float& v) const { v = clampChannel(v, min, max); }

 private:
  void pointAtTarget();
};

// A value with a rate and a constant acceleration (positions).
struct AcceleratedValue {
  float value = 0.0f;
  SimTime time = 0.0;
  float rate = 0.0f;
  float accel = 0.0f;
  float min = 0.0f;
  float max = 0.0f;

  AcceleratedValue() = default;
  AcceleratedValue(float lo, float hi) : min(lo), max(hi) {}

  void set(SimTime t, float v, float r, float a) {
    time = t;
    value = v;
    rate = r;
    accel = a;
  }
  float valueAt(double dt) const;
  void advance(SimTime t);
  void advanceSetRate(SimTime t, float r);
  void clamp(float& v) const { v = clampChannel(v, min, max); }
  double elapsed(SimTime t) const;
};

// An angle whose rate accelerates toward a target rate and then keeps it.
struct TurnProfile {
  SimTime time = 0.0;
  float angle = 0.0f;
  float rate = 0.0f;
  float targetRate = 0.0f;
  float timeToRate = 0.0f;
  float angleAtRate = 0.0f;
  float accel = 100.0f;
  float startAccel = 0.0f;  // toward a target rate that matters
  float stopAccel = 0.0f;   // toward a target rate near zero
  float minRate = -100.0f;
  float maxRate = 100.0f;

  void set(SimTime t, float a, float r, float target);
  float angleAt(double dt) const;
  float rateAt(double dt) const;
  void advance(SimTime t);
  void advanceSetAngle(SimTime t, float a);
  void advanceSetTarget(SimTime t, float target);
  void clampRate(float& r) const { r = clampChannel(r, minRate, maxRate); }
  double elapsed(SimTime t) const;

 protected:
  // Picks the acceleration toward the target rate and when and where it is reached.
  void derive();
};

// A turn profile that can steer its angle toward a target angle.
struct HoldingTurnProfile : TurnProfile {
  float damping = 0.1f;
  float gain = 1.0f;
  float targetAngle = 0.0f;

  // The target rate that brings the angle at t toward targetAngle.
  float holdCommand(SimTime t) const;
};

// y = slope x + intercept, kept with its inverse slope.
struct LinearMap {
  float slope = 0.0f;
  float intercept = 0.0f;
  float inverseSlope = 0.0f;

  void fitTwoPoints(float x1, float y1, float x2, float y2);
  float at(float x) const { return slope * x + intercept; }
};
