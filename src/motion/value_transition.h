// The eased transition of one value: from a start value toward a target with an
// arc-tangent easing that starts fast and closes in on the target without overshoot,
// snapping onto it within a threshold. The bounds, factor and threshold are set once;
// every new start keeps them. It schedules nothing: it answers for any time.
#pragma once

#include "kernel/sim_time.h"

class MessageStream;

class ValueTransition {
 public:
  // Elapsed times are taken within [0, kMaxElapsed] seconds.
  static constexpr double kMaxElapsed = 3600.0;

  // The time constant of a change of d is |d| x factor / 20 seconds. The start value and
  // the target are clamped into [min, max].
  ValueTransition(float from, float to, float startTime, float factor, float max, float min, float threshold);

  float valueAt(const SimTime& t) const;
  // Units per second at t (not zeroed once the value has snapped to the target).
  float rateAt(const SimTime& t) const;
  // True when the value at t is the target.
  bool isDone(const SimTime& t) const;

  // A new transition from the value at t (kept as it is) toward the clamped target.
  void retarget(const SimTime& t, float to);
  // A new transition between two given values, both clamped.
  void restart(const SimTime& t, float from, float to);
  // A new transition from the value at t toward the same target.
  void rebase(const SimTime& t);
  // From the value at t toward the target moved by amount, clamped only on the side it moves.
  void raiseTarget(const SimTime& t, float amount);
  void lowerTarget(const SimTime& t, float amount);

  // Takes the four moving fields of another transition; the bounds, factor and threshold
  // stay this transition's own.
  void copyStateFrom(const ValueTransition& other);

  // The four moving fields as tagged floats: start time, start value, target, time
  // constant. A reader keeps its own bounds, factor and threshold.
  void write(MessageStream& out) const;
  // Takes a transition written by a peer: false, and nothing changed, for a record that is
  // cut short, not finite or has a negative time constant; values outside the bounds are
  // clamped into them.
  bool read(MessageStream& in);

  float from() const { return _from; }
  float to() const { return _to; }
  float startTime() const { return _startTime; }
  float duration() const { return _duration; }
  float max() const { return _max; }
  float min() const { return _min; }
  float threshold() const { return _threshold; }
  float factor() const { return _factor; }

 private:
  float clamp(float v) const;
  float elapsed(const SimTime& t) const;
  // The eased value before the snap onto the target.
  float easedAt(const SimTime& t) const;
  void begin(const SimTime& t, float from, float to);

  float _from;
  float _to;
  // Seconds as a float: the transitions are short next to float precision at mission times.
  float _startTime;
  float _duration = 0.0f;
  float _max;
  float _min;
  float _threshold;
  float _factor;
};
