// The hover controller of the player flight models: integer stick steps become a
// turn-rate ramp (whose integral is the heading change), a side-speed ramp and a
// forward-speed ramp; the position is the start position plus what the two speed ramps
// have covered, laid along the heading of the query time. Also the stick-step bank table
// that the models use outside hover.
#pragma once

#include <cstdint>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class MessageStream;

// The bank of a stick step -6 .. 6 (radians; steps beyond use the end entries), 0 for 0.
float bankForStep(int step);
// speed / bankForStep(step); 0 for step 0 or a speed of 0 or less.
float turnRadiusForStep(int step, float speed);

// A linear ramp of a value toward the limit of the commanded direction.
class RateRamp {
 public:
  static constexpr float kNever = 1.0e8f;

  RateRamp(float time, float rate, float step, float startValue, float target, float max, float min);

  float valueAt(const SimTime& t) const;
  // What the value has covered since the start.
  float integralAt(const SimTime& t) const;
  float rateAt(const SimTime& t) const;
  // n steps (clamped to -5 .. 5) from the value at t; 0 runs the value back to 0 in 4 s.
  void setSteps(const SimTime& t, int steps);
  void rebase(const SimTime& t);

  void write(MessageStream& out) const;
  bool read(MessageStream& in);

 private:
  float elapsed(const SimTime& t) const;

  float _rate;
  float _step;
  float _target;
  float _startValue;
  float _max;
  float _min;
  float _duration;
  float _startTime;
};

// A linear ramp of a turn rate; its integral is the heading change.
class TurnRateRamp {
 public:
  TurnRateRamp(float time, float rate, float startValue, float target, float acceleration,
               float returnAcceleration, float upUnit, float downUnit);

  float valueAt(const SimTime& t) const;
  float integralAt(const SimTime& t) const;
  float rateAt(const SimTime& t) const;
  void rampUp(const SimTime& t, float amount, float acceleration);
  void rampDown(const SimTime& t, float amount, float acceleration);
  void rampToZero(const SimTime& t);
  void rebase(const SimTime& t);

  void write(MessageStream& out) const;
  bool read(MessageStream& in);

 private:
  float elapsed(const SimTime& t) const;
  void begin(const SimTime& t, float startValue);

  float _rate;
  float _target;
  float _startValue;
  float _duration = 0.0f;
  float _startTime;
  float _acceleration;
  float _returnAcceleration;
  float _upUnit;
  float _downUnit;
};

class JoystickAttitudeControl {
 public:
  JoystickAttitudeControl();

  void start(const SimTime& t, const SixDegFreedom& pose);
  void handleJoystickChange(const SimTime& t, int forwardSteps, int sideSteps, int sideOffset);
  void turnRight(const SimTime& t);
  void turnLeft(const SimTime& t);
  void stopTurn(const SimTime& t);
  void rebase(const SimTime& t);
  void stop(const SimTime& t);

  float headingAt(const SimTime& t) const;
  Vector3 positionAt(const SimTime& t) const;
  void locationAt(const SimTime& t, SixDegFreedom& pose) const;
  Vector3 velocityAt(const SimTime& t) const;
  float speedAt(const SimTime& t) const;
  Vector3 accelerationVector(const SimTime& t) const;
  float accelerationMagnitude(const SimTime& t) const;
  float turnAccelerationAt(const SimTime& t) const;
  bool turning() const { return _turning != 0; }
  bool moving() const { return _moving != 0; }

  void write(MessageStream& out) const;
  // False, and nothing changed, for a record cut short or with flags other than 0 and 1.
  bool read(MessageStream& in);

 private:
  TurnRateRamp _turnRamp;
  RateRamp _sideRamp;
  RateRamp _forwardRamp;
  SimTime _startTime = 0.0;
  float _startHeading = 0.0f;
  Vector3 _startPosition;
  std::int32_t _turning = 0;
  std::int32_t _moving = 0;
};
