/*
 * Tests a time against the armed interval and re-arms when it falls outside.
 */
#include "kernel/interval_timer.h"

#include "platform/random.h"

int IntervalTimer::running(const SimTime& t) {
  if (t >= _last && t <= _next) return 1;
  _last = t;
  if (_random) {
    double r = static_cast<double>(kov::platform::randomNext()) / kov::platform::kRandMax *
                   (static_cast<double>(_maxInterval) - _minInterval) +
               _minInterval;
    // A negative length would put _next before _last, an interval containing no time.
    if (r < 0.0) r = 0.0;
    _next = t + r;
  } else {
    _next = t + _maxInterval;
  }
  return 0;
}
