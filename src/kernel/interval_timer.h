// A re-arming interval test of the simulation time, used by brains, cockpit and radio.
#pragma once

#include "kernel/sim_time.h"

class IntervalTimer {
 public:
  // A random interval between minimum and maximum when random is set, else maximum.
  IntervalTimer(float minimum, float maximum, bool random)
      : _minInterval(minimum), _maxInterval(maximum), _random(random ? 1 : 0) {}
  explicit IntervalTimer(float interval) : _minInterval(0.0f), _maxInterval(interval), _random(0) {}

  // Inside the armed interval (both ends included): running 1, due 0. Otherwise the timer
  // re-arms at t and running returns 0, due 1.
  int running(const SimTime& t);
  int due(const SimTime& t) { return running(t) ? 0 : 1; }

  SimTime last() const { return _last; }
  SimTime next() const { return _next; }

 private:
  SimTime _last = kTimerNever;
  SimTime _next = kTimerNever;
  float _minInterval;
  float _maxInterval;
  int _random;
};
