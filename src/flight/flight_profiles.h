// The eased value members of the player flight models' state records: the height profile
// driven by the collective lever, the lever itself with its throttled update, the yaw
// offset ramp and the two-stage pitch transition. Every one is evaluated on demand at any
// simulation time; only the lever schedules anything.
#pragma once

#include <cstdint>

#include "kernel/sim_time.h"

class MessageStream;
class ModelMotion;

// Reads n tagged floats into values; false (values partly written) when one is missing.
bool readFloats(MessageStream& in, float* values, int n);

// The height over time for a lever setting: a phase of constant vertical acceleration, a
// phase of constant climb or sink rate, then the height held at a limit. The neutral lever
// brings the rate to zero; above it the value climbs toward max, below it sinks toward min.
class ClimbProfile {
 public:
  static constexpr double kMaxElapsed = 3600.0;

  ClimbProfile(float lever, float max, float min, float neutralLever, float stopTime, float accelerationGain,
               float upGain, float downGain);

  float valueAt(const SimTime& t) const;
  float rateAt(const SimTime& t) const;
  float accelerationAt(const SimTime& t) const;
  bool isChanging(const SimTime& t) const;
  // A new plan from the value and rate at t.
  void setLever(const SimTime& t, float lever);
  // The same plan from a given value.
  void setLeverFrom(const SimTime& t, float value, float lever);
  void raiseLever(const SimTime& t, float amount) { setLever(t, _lever + amount); }
  void lowerLever(const SimTime& t, float amount) { setLever(t, _lever - amount); }
  float lever() const { return _lever; }
  // Holds the value at t from now on, with the lever at neutral.
  void reset(const SimTime& t);

  // The eight plan values as tagged floats; the lever and the configuration stay the
  // reader's own.
  void write(MessageStream& out) const;
  // False, and nothing changed, for a record cut short or with negative phase ends.
  bool read(MessageStream& in);

  float startTime() const { return _startTime; }
  float phase1End() const { return _phase1End; }
  float phase2End() const { return _phase2End; }
  float plateauRate() const { return _plateauRate; }
  float finalValue() const { return _finalValue; }
  float max() const { return _max; }
  float min() const { return _min; }

 private:
  float elapsed(const SimTime& t) const;
  void plan(const SimTime& t, float value, float lever);
  void holdLimit(float limit);
  void planToward(float limit, float gain, float lever);

  float _startTime = 0.0f;
  float _phase1End = 0.0f;
  float _phase2End = 0.0f;
  float _startValue = 0.0f;
  float _startRate = 0.0f;
  float _plateauRate = 0.0f;
  float _finalValue = 0.0f;
  float _acceleration = 0.0f;
  float _lever;
  float _max;
  float _min;
  float _neutralLever;
  float _stopTime;
  float _accelerationGain;
  float _upGain;
  float _downGain;
};

// The collective lever the player has chosen. A burst of lever changes reaches the owner
// once, a third of a second after its first change, as a throttle input of value -1 from
// a scheduled update event. Only one update event is ever pending: a new one replaces
// (cancels) the old, and the lever's destruction cancels it, so none fires for a lever
// that is gone.
class Collective {
 public:
  static constexpr double kDelay = 0.333;

  Collective() = default;
  ~Collective();
  Collective(const Collective&) = delete;
  Collective& operator=(const Collective&) = delete;

  void setOwner(ModelMotion* owner) { _owner = owner; }
  // Stores the lever clamped to [10, 100] and makes sure an update follows.
  void set(const SimTime& t, float lever);
  void cancel();
  // The update event's work: the owner gets a throttle input of value -1 at t.
  void notifyOwner(const SimTime& t);

  float lever() const { return _lever; }
  bool pending() const { return _pendingEvent != 0; }

 private:
  SimTime _now = 0.0;
  SimTime _lastPostTime = 0.0;
  float _lever = 70.0f;
  ModelMotion* _owner = nullptr;
  std::uint32_t _pendingEvent = 0;
};

// A linear ramp whose rate is direction x speed factor x gain: it runs until its limit, or
// back to zero. The flight models add it to the yaw.
class TimeRamp {
 public:
  TimeRamp(float startTime, float startValue, float speedA, float speedB, float cap, float limit, int direction,
           float gain);

  float valueAt(const SimTime& t) const;
  // The limit that belongs to the current direction and speed factor.
  float limit() const;
  void setDirection(const SimTime& t, float speedA, float speedB, int direction);
  void setDirectionFrom(const SimTime& t, float value, float speedA, float speedB, int direction);
  void setSpeeds(const SimTime& t, float speedA, float speedB);

  void write(MessageStream& out) const;
  // False, and nothing changed, for a record cut short or a direction other than -1, 0, 1.
  bool read(MessageStream& in);

  int direction() const { return _direction; }
  float storedLimit() const { return _limit; }

 private:
  float _startTime;
  float _cap;
  float _startValue;
  float _limit;
  float _speedFactor;
  std::int32_t _direction;
  float _gain;
};

// A value eased in two stages with the arc-tangent easing: toward an intermediate value,
// and from a switch time on from wherever the first stage has got to toward a final value.
class IntermidPointTransition {
 public:
  static constexpr double kMaxElapsed = 3600.0;

  IntermidPointTransition(float startPt, float intermidPt, float finalPt, float timeToIntermidPt,
                          float timeCoefToIntermidPt, float timeCoefToFinalPt, float max, float min,
                          float threshold);

  float getCurrentPoint(const SimTime& t) const;
  float rateAt(const SimTime& t) const;
  void restart(const SimTime& t, float startPt, float intermidPt, float finalPt, float switchTime);
  void retarget(const SimTime& t, float intermidPt, float finalPt, float switchTime);
  float clamp(float v) const;

  float finalPt() const { return _finalPt; }
  float intermidPt() const { return _intermidPt; }
  float timeToIntermidPt() const { return _timeToIntermidPt; }

  void write(MessageStream& out) const;
  // False, and nothing changed, for a record cut short, with a second time constant that
  // is not positive, a negative first one or bounds the wrong way round.
  bool read(MessageStream& in);

 private:
  float elapsed(const SimTime& t) const;

  float _startTime = 0.0f;
  float _startPt;
  float _intermidPt;
  float _finalPt;
  float _timeCoefToIntermidPt;
  float _timeCoefToFinalPt;
  float _timeToIntermidPt;
  float _max;
  float _min;
  float _threshold;
};
