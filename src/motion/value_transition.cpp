/*
 * Computes a value that eases from a start to a target, from four moving fields and the time asked
 * for. Every new transition goes through begin(), which recomputes the time constant, while the
 * query methods change nothing. easedAt() gives the raw curve, and valueAt() and isDone() apply
 * the same threshold to it.
 */
#include "motion/value_transition.h"

#include <algorithm>
#include <cmath>

#include "kernel/math_types.h"
#include "kernel/message_stream.h"

namespace {

const float kHalfPi = Angle::makeRaw(kPiF).value() / 2.0f;

}  // namespace

ValueTransition::ValueTransition(float from, float to, float startTime, float factor, float max, float min,
                                 float threshold)
    : _from(from), _to(to), _startTime(startTime), _max(max), _min(min), _threshold(threshold), _factor(factor) {
  _from = clamp(_from);
  _to = clamp(_to);
  _duration = std::fabs((_to - _from) * _factor / 20.0f);
}

float ValueTransition::clamp(float v) const {
  if (v > _max) v = _max;
  if (v < _min) v = _min;
  return v;
}

float ValueTransition::elapsed(const SimTime& t) const {
  const double e = t - static_cast<double>(_startTime);
  // Times before the start count as 0, so the value waits at its start.
  return static_cast<float>(std::clamp(e, 0.0, kMaxElapsed));
}

float ValueTransition::easedAt(const SimTime& t) const {
  if (_duration == 0.0f) return _from;
  const float e = elapsed(t);
  // One time constant covers half the change. From 0 to 10 with a factor of 2 the constant is 1 s:
  // the value is 5 after 1 s and about 7.95 after 3 s. The curve only approaches its target, hence
  // the threshold.
  return _from + (_to - _from) * static_cast<float>(std::atan(e / _duration)) / kHalfPi;
}

float ValueTransition::valueAt(const SimTime& t) const {
  if (_duration == 0.0f) return _from;
  const float v = easedAt(t);
  return std::fabs(v - _to) < _threshold ? _to : v;
}

float ValueTransition::rateAt(const SimTime& t) const {
  if (_duration == 0.0f) return 0.0f;
  const float u = elapsed(t) / _duration;
  // The derivative of easedAt(): in the same example 6.37 per second at the start and 3.18 after 1
  // s.
  return (_to - _from) / (kHalfPi * _duration) / (u * u + 1.0f);
}

bool ValueTransition::isDone(const SimTime& t) const {
  return _duration == 0.0f || std::fabs(easedAt(t) - _to) < _threshold;
}

// Does not clamp, so callers bound what they pass. The current value is evaluated as an argument,
// before the old fields are overwritten.
void ValueTransition::begin(const SimTime& t, float from, float to) {
  _from = from;
  _to = to;
  _startTime = static_cast<float>(t);
  _duration = std::fabs((_to - _from) * _factor / 20.0f);
}

void ValueTransition::retarget(const SimTime& t, float to) { begin(t, valueAt(t), clamp(to)); }
void ValueTransition::restart(const SimTime& t, float from, float to) { begin(t, clamp(from), clamp(to)); }
void ValueTransition::rebase(const SimTime& t) { begin(t, valueAt(t), _to); }
void ValueTransition::raiseTarget(const SimTime& t, float amount) {
  begin(t, valueAt(t), std::min(_to + amount, _max));
}
void ValueTransition::lowerTarget(const SimTime& t, float amount) {
  begin(t, valueAt(t), std::max(_to - amount, _min));
}

void ValueTransition::copyStateFrom(const ValueTransition& other) {
  _from = other._from;
  _to = other._to;
  _startTime = other._startTime;
  _duration = other._duration;
}

void ValueTransition::write(MessageStream& out) const {
  // read() takes the fields in this same order.
  out.writeFloat(_startTime).writeFloat(_from).writeFloat(_to).writeFloat(_duration);
}

bool ValueTransition::read(MessageStream& in) {
  float startTime = 0.0f, from = 0.0f, to = 0.0f, duration = 0.0f;
  if (!in.readFloat(startTime) || !in.readFloat(from) || !in.readFloat(to) || !in.readFloat(duration)) return false;
  if (duration < 0.0f) return false;
  // Assigned only after all checks, so a rejected record leaves the running transition intact. The
  // time constant is kept as sent, even where clamping alters the values.
  _startTime = startTime;
  _from = clamp(from);
  _to = clamp(to);
  _duration = duration;
  return true;
}
