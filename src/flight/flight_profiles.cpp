/*
 * Computes control and motion values directly from the time asked for instead of stepping them.
 * The profiles keep a start time, a start value and a few coefficients, and a new command re-bases
 * them on the value reached at that moment so the motion continues without a jump. That value must
 * therefore be taken before any stored field changes. The collective lever works differently: it
 * stores its setting at once and tells its owner through a delayed event. The stream readers take
 * fields in the order the writers put them and change the object only after the checks have
 * passed.
 */
#include "flight/flight_profiles.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kernel/math_types.h"
#include "kernel/message_stream.h"
#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "motion/model_motion.h"

namespace {

const float kHalfPi = kPiF / 2.0f;

// A time before the start counts as the start. The difference is taken and limited in double
// before it is narrowed to float.
float clampedElapsed(const SimTime& t, float startTime, double maxElapsed) {
  return static_cast<float>(std::clamp(t - static_cast<double>(startTime), 0.0, maxElapsed));
}

// The throttled update of a collective lever.
class CollectiveUpdateEvent final : public SimEvent {
 public:
  explicit CollectiveUpdateEvent(Collective* collective) : _collective(collective) {}
  void execute() override { _collective->notifyOwner(currentSimTime()); }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<CollectiveUpdateEvent>(_collective); }
  std::string describe() const override {
    return describeEventClass("..\\GlobalSimIncludes\\mmt.Collective", "CollectiveUpdateEvent");
  }

 private:
  // Not owned. The lever's destructor cancels its pending event, so the event does not outlive the
  // object it points to.
  Collective* _collective;
};

}  // namespace

// Stops at the first failed read with the earlier values already written, so callers read into a
// local array and copy from it afterwards.
bool readFloats(MessageStream& in, float* values, int n) {
  for (int i = 0; i < n; ++i)
    if (!in.readFloat(values[i])) return false;
  return true;
}

// --- ClimbProfile ---

ClimbProfile::ClimbProfile(float lever, float max, float min, float neutralLever, float stopTime,
                           float accelerationGain, float upGain, float downGain)
    : _lever(lever),
      _max(max),
      _min(min),
      _neutralLever(neutralLever),
      _stopTime(stopTime),
      _accelerationGain(accelerationGain),
      _upGain(upGain),
      _downGain(downGain) {}

float ClimbProfile::elapsed(const SimTime& t) const { return clampedElapsed(t, _startTime, kMaxElapsed); }

// Runs through constant acceleration, then a steady rate, then the final value. From rest at 0
// with acceleration 2, phase ends at 5 and 15 and a plateau rate of 10, it gives 25 at 5, 75 at 10
// and 125 from 15 on, if the bounds allow it.
float ClimbProfile::valueAt(const SimTime& t) const {
  const float e = elapsed(t);
  float v;
  if (e < _phase2End && e < _phase1End) {
    v = _startValue + _startRate * e + _acceleration * e * e / 2.0f;
  } else if (e < _phase2End) {
    // The mean of the start and plateau rates times the first phase's length is the distance
    // covered while accelerating.
    v = _startValue + (_startRate + _plateauRate) / 2.0f * _phase1End + (e - _phase1End) * _plateauRate;
  } else {
    v = _finalValue;
  }
  return std::clamp(v, _min, _max);
}

float ClimbProfile::rateAt(const SimTime& t) const {
  const float e = elapsed(t);
  if (e < _phase2End && e < _phase1End) return _startRate + _acceleration * e;
  if (e < _phase2End) return _plateauRate;
  return 0.0f;
}

float ClimbProfile::accelerationAt(const SimTime& t) const {
  const float e = elapsed(t);
  return e < _phase1End && e < _phase2End ? _acceleration : 0.0f;
}

bool ClimbProfile::isChanging(const SimTime& t) const {
  const float e = elapsed(t);
  // With no plateau rate the value stands still after the first phase, even if the second has not
  // ended.
  if (e > _phase1End && _plateauRate == 0.0f) return false;
  return e < _phase2End;
}

void ClimbProfile::setLever(const SimTime& t, float lever) { plan(t, valueAt(t), lever); }
void ClimbProfile::setLeverFrom(const SimTime& t, float value, float lever) { plan(t, value, lever); }

// Replaces the running plan with one that starts at t from the given value. The old rate is
// carried over, so a new lever position bends the motion instead of restarting it from rest.
void ClimbProfile::plan(const SimTime& t, float value, float lever) {
  _startRate = rateAt(t);  // still of the old plan
  _startValue = value;
  const float s = std::clamp(lever, 0.0f, 100.0f);
  // At neutral the rate runs down evenly to 0 over _stopTime, covering half of rate times time: a
  // rate of 8 and a stop time of 4 give an acceleration of -2 and an end 16 further on.
  if (s == _neutralLever) {
    _acceleration = -_startRate / _stopTime;
    _plateauRate = 0.0f;
    _phase1End = _stopTime;
    _phase2End = _stopTime;
    _finalValue = _startRate * _stopTime / 2.0f + _startValue;
  } else if (s < _neutralLever) {
    if (_startValue <= _min) {
      holdLimit(_min);
    } else {
      // planToward squares the lever offset and so loses its sign; the negated gain makes the rate
      // point downward.
      planToward(_min, -_downGain, s);
    }
  } else if (_startValue >= _max) {
    holdLimit(_max);
  } else {
    planToward(_max, _upGain, s);
  }
  _startTime = static_cast<float>(t);
  _lever = s;
}

// With both phase ends at 0, valueAt returns the limit from the start and rateAt returns 0.
void ClimbProfile::holdLimit(float limit) {
  _acceleration = 0.0f;
  _plateauRate = 0.0f;
  _phase1End = 0.0f;
  _phase2End = 0.0f;
  _finalValue = limit;
}

// Derives the phase ends from the distance to the limit. With 100 to go from rest, a plateau rate
// of 10 and an acceleration of 2, the first phase ends at 5 after 25 units; the other 75 take 7.5,
// so the second ends at 12.5.
void ClimbProfile::planToward(float limit, float gain, float lever) {
  _finalValue = limit;
  const float distanceLeft = limit - _startValue;
  const float d = lever - _neutralLever;
  _plateauRate = d * d * gain;
  // Within 20 of neutral the acceleration follows the lever offset; from 20 on it is a fixed 100
  // times the gain.
  float a = std::fabs(d) < 20.0f ? std::fabs(d * _accelerationGain) : std::fabs(100.0f * _accelerationGain);
  if (_plateauRate < _startRate) a = -a;
  float t1 = a != 0.0f ? (_plateauRate - _startRate) / a : 0.0f;
  if (t1 < 0.0f) {
    t1 = -t1;
    a = -a;
  }
  float t2 = _plateauRate != 0.0f
                 ? (distanceLeft - (_plateauRate + _startRate) / 2.0f * t1) / _plateauRate + t1
                 : t1;
  // The limit lies closer than the distance needed to reach the plateau rate. The phases then end
  // together, and the clamp in valueAt holds the value at the limit meanwhile.
  if (t1 > t2) t2 = t1;
  _acceleration = a;
  _phase1End = t1;
  _phase2End = t2;
}

// Freezes the profile at its present value. The phase ends and start time can stay as they are:
// with zero rates and acceleration, each branch of valueAt gives the start value.
void ClimbProfile::reset(const SimTime& t) {
  _startValue = valueAt(t);
  _startRate = 0.0f;
  _plateauRate = 0.0f;
  _acceleration = 0.0f;
  _finalValue = _startValue;
  _lever = _neutralLever;
}

// Carries the current plan only; the lever, gains and bounds are not sent, so the reading object
// keeps its own.
void ClimbProfile::write(MessageStream& out) const {
  out.writeFloat(_startTime).writeFloat(_phase1End).writeFloat(_phase2End).writeFloat(_startValue);
  out.writeFloat(_startRate).writeFloat(_plateauRate).writeFloat(_finalValue).writeFloat(_acceleration);
}

bool ClimbProfile::read(MessageStream& in) {
  float v[8] = {};
  if (!readFloats(in, v, 8)) return false;
  if (v[1] < 0.0f || v[2] < 0.0f) return false;
  _startTime = v[0];
  _phase1End = v[1];
  _phase2End = v[2];
  _startValue = v[3];
  _startRate = v[4];
  _plateauRate = v[5];
  _finalValue = v[6];
  _acceleration = v[7];
  return true;
}

// --- Collective ---

Collective::~Collective() { cancel(); }

// The first call schedules an update kDelay ahead. Calls made within that delay change only the
// stored lever, so a burst of changes leads to one notification. A pending event older than the
// delay is cancelled and replaced.
void Collective::set(const SimTime& t, float lever) {
  _lever = std::clamp(lever, 10.0f, 100.0f);
  _now = t;
  if (_pendingEvent != 0 && t - _lastPostTime < kDelay) return;  // the pending update applies it
  cancel();
  _pendingEvent = scheduleSimEvent(std::make_unique<CollectiveUpdateEvent>(this), t + kDelay, 0.0);
  _lastPostTime = t;
}

void Collective::cancel() {
  if (_pendingEvent != 0) cancelSimEvent(_pendingEvent);
  _pendingEvent = 0;
}

void Collective::notifyOwner(const SimTime& t) {
  // Cleared before the owner is called, so that a set() made from its handler schedules a new
  // event instead of counting on the one now running.
  _pendingEvent = 0;
  if (!_owner) return;
  MotionInput input;
  input.type = MI_THROTTLE;
  input.time = t;
  input.value1 = -1.0f;
  _owner->handleMotionInput(&input);
}

// --- TimeRamp ---

TimeRamp::TimeRamp(float startTime, float startValue, float speedA, float speedB, float cap, float limit,
                   int direction, float gain)
    : _startTime(startTime),
      _cap(cap),
      _startValue(startValue),
      _limit(limit),
      _speedFactor((speedA + speedB) / 2.0f),
      _direction(direction),
      _gain(gain) {}

// A straight ramp: speeds 10 and 20 average to 15, so with gain 0.1 and direction 1 the value
// rises by 3 in 2 time units. Elapsed time is not limited here, so a time before the start
// extrapolates backwards.
float TimeRamp::valueAt(const SimTime& t) const {
  const float dt = static_cast<float>(t - static_cast<double>(_startTime));
  const float v = static_cast<float>(_direction) * _speedFactor * _gain * dt + _startValue;
  if ((_direction == 1 && v > _limit) || (_direction == -1 && v < _limit)) return _limit;
  // A negative product means the value has changed sign since the start, so a ramp heading for 0
  // stops there.
  if (_limit == 0.0f && v * _startValue < 0.0f) return 0.0f;  // ran through zero
  return v;
}

// The target is the mean speed, held at _cap, on the side of the direction. A start value already
// beyond it becomes the limit itself: with a target of 12 and a start of 13, the value stays at 13
// instead of dropping back.
float TimeRamp::limit() const {
  float l = static_cast<float>(_direction) * std::min(_speedFactor, _cap);
  if ((_direction == 1 && l < _startValue) || (_direction == -1 && l > _startValue)) l = _startValue;
  return l;
}

void TimeRamp::setDirection(const SimTime& t, float speedA, float speedB, int direction) {
  setDirectionFrom(t, valueAt(t), speedA, speedB, direction);
}

void TimeRamp::setDirectionFrom(const SimTime& t, float value, float speedA, float speedB, int direction) {
  _startValue = value;
  _speedFactor = (speedA + speedB) / 2.0f;
  // Direction 0 asks for a return to zero from whichever side the value is on. In the other case
  // limit() reads the start value, speed factor and direction, so these must be set first.
  if (direction != 0) {
    _direction = direction;
    _limit = limit();
  } else {
    if (_startValue > 0.0f) _direction = -1;
    if (_startValue < 0.0f) _direction = 1;
    _limit = 0.0f;
  }
  _startTime = static_cast<float>(t);
}

// Re-basing keeps the value continuous; otherwise the new speed would also apply to the time
// already elapsed. The direction and limit stay as they were.
void TimeRamp::setSpeeds(const SimTime& t, float speedA, float speedB) {
  _startValue = valueAt(t);
  _speedFactor = (speedA + speedB) / 2.0f;
  _startTime = static_cast<float>(t);
}

void TimeRamp::write(MessageStream& out) const {
  out.writeFloat(_speedFactor).writeFloat(_startTime).writeFloat(_limit);
  out.writeU32(static_cast<std::uint32_t>(_direction));
  out.writeFloat(_startValue);
}

bool TimeRamp::read(MessageStream& in) {
  float speedFactor = 0.0f, startTime = 0.0f, limitValue = 0.0f, startValue = 0.0f;
  std::uint32_t word = 0;
  if (!in.readFloat(speedFactor) || !in.readFloat(startTime) || !in.readFloat(limitValue) || !in.readU32(word) ||
      !in.readFloat(startValue))
    return false;
  // The direction travels as an unsigned word, with -1 as 0xFFFFFFFF; the cast restores the sign
  // before the range check.
  const auto direction = static_cast<std::int32_t>(word);
  if (direction < -1 || direction > 1) return false;
  _speedFactor = speedFactor;
  _startTime = startTime;
  _limit = limitValue;
  _direction = direction;
  _startValue = startValue;
  return true;
}

// --- IntermidPointTransition ---

IntermidPointTransition::IntermidPointTransition(float startPt, float intermidPt, float finalPt,
                                                 float timeToIntermidPt, float timeCoefToIntermidPt,
                                                 float timeCoefToFinalPt, float max, float min, float threshold)
    : _startPt(startPt),
      _intermidPt(intermidPt),
      _finalPt(finalPt),
      _timeCoefToIntermidPt(timeCoefToIntermidPt),
      _timeCoefToFinalPt(timeCoefToFinalPt),
      _timeToIntermidPt(timeToIntermidPt),
      _max(max),
      _min(min),
      _threshold(threshold) {}

float IntermidPointTransition::elapsed(const SimTime& t) const { return clampedElapsed(t, _startTime, kMaxElapsed); }

float IntermidPointTransition::clamp(float v) const {
  if (v < _min) return _min;
  if (v > _max) return _max;
  return v;
}

// Two arctangent approaches in sequence. The ratio to a quarter turn rises from 0 toward 1 and is
// one half when the elapsed time equals the coefficient: from 0 toward 10 with coefficient 2, the
// value is 5 at time 2. After the switch time the result is drawn from that moving point toward
// the final one.
float IntermidPointTransition::getCurrentPoint(const SimTime& t) const {
  const float e = elapsed(t);
  float p1 = _startPt;
  if (_timeCoefToIntermidPt != 0.0f)
    p1 = _startPt + (_intermidPt - _startPt) * std::atan(e / _timeCoefToIntermidPt) / kHalfPi;
  float p2 = p1;
  if (e > _timeToIntermidPt)
    p2 = p1 + (_finalPt - p1) * std::atan((e - _timeToIntermidPt) / _timeCoefToFinalPt) / kHalfPi;
  // The arctangent never quite arrives, so the value snaps to the final point once within the
  // threshold.
  return std::fabs(_finalPt - p2) < _threshold ? _finalPt : p2;
}

float IntermidPointTransition::rateAt(const SimTime& t) const {
  const float e = elapsed(t);
  return (_finalPt - _intermidPt) / (e * e * _timeCoefToFinalPt + 1.0f);
}

void IntermidPointTransition::restart(const SimTime& t, float startPt, float intermidPt, float finalPt,
                                      float switchTime) {
  _startPt = clamp(startPt);
  _intermidPt = clamp(intermidPt);
  _finalPt = clamp(finalPt);
  _startTime = static_cast<float>(t);
  _timeToIntermidPt = switchTime;
}

void IntermidPointTransition::retarget(const SimTime& t, float intermidPt, float finalPt, float switchTime) {
  const float e = elapsed(t);
  // The intermediate point is used again while its stage is still running, or when the new one has
  // the opposite sign to the old. Otherwise the transition goes straight for the final point.
  const bool firstStage = intermidPt * _intermidPt < 0.0f || e <= _timeToIntermidPt;
  // Must come before the assignments below, as it evaluates the old transition.
  _startPt = getCurrentPoint(t);
  _intermidPt = clamp(firstStage ? intermidPt : finalPt);
  _timeToIntermidPt = switchTime;
  _finalPt = clamp(finalPt);
  _startTime = static_cast<float>(t);
}

void IntermidPointTransition::write(MessageStream& out) const {
  out.writeFloat(_startTime).writeFloat(_startPt).writeFloat(_intermidPt).writeFloat(_finalPt);
  out.writeFloat(_timeCoefToIntermidPt).writeFloat(_timeCoefToFinalPt);
  out.writeFloat(_max).writeFloat(_min).writeFloat(_threshold);
}

bool IntermidPointTransition::read(MessageStream& in) {
  float v[9] = {};
  if (!readFloats(in, v, 9)) return false;
  // The second stage divides by its time constant; the bounds must be a range.
  if (v[4] < 0.0f || v[5] <= 0.0f || v[7] > v[6] || v[8] < 0.0f) return false;
  _startTime = v[0];
  // The bounds are stored before the points, because clamp() uses them.
  _max = v[6];
  _min = v[7];
  _startPt = clamp(v[1]);
  _intermidPt = clamp(v[2]);
  _finalPt = clamp(v[3]);
  _timeCoefToIntermidPt = v[4];
  _timeCoefToFinalPt = v[5];
  _threshold = v[8];
  return true;
}
