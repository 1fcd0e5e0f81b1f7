/*
 * Turns the platform's millisecond timer into seconds, for the process as a whole and for clocks
 * that can be stopped, set and restarted. A running clock stores an offset from real time, a
 * stopped one its frozen time.
 */
#include "kernel/real_time_source.h"

#include "platform/time.h"

RealTimeSource* realTimeSourcePtr = nullptr;

std::uint64_t MillisecondUnwrapper::read() {
  std::uint32_t raw = kov::platform::timeGetTime();
  if (!_started) {
    _started = true;
    _last = raw;
    _total = raw;
    return _total;
  }
  // Example: from 0xFFFFFFF0 to 0x10 is a step of 32 ms. A step back by 5 gives 0xFFFFFFFB and is
  // ignored, with _last kept.
  std::uint32_t delta = raw - _last;  // modular: a wrap is a small forward step
  if (delta < 0x80000000u) {
    _total += delta;
    _last = raw;
  }
  return _total;
}

namespace {

MillisecondUnwrapper& processUnwrapper() {
  static MillisecondUnwrapper unwrapper;
  return unwrapper;
}

}  // namespace

SimTime realTimeSeconds() { return static_cast<double>(processUnwrapper().read()) * 0.001; }

void RealTimeSource::init(SimTime t) {
  _running = 0;
  _stoppedTime = t;
}

void RealTimeSource::start() {
  if (_running) return;
  // Stopped at 5 and started at real time 100, the base is 95, so real time 102 reads as 7.
  _base = realNow() - _stoppedTime;
  _running = 1;
}

void RealTimeSource::stop() {
  if (!_running) return;
  // Read before _running is cleared; afterwards now() would return the old stopped time.
  _stoppedTime = now();
  _running = 0;
}

void RealTimeSource::set(SimTime t) {
  if (_running) {
    _base = realNow() - t;
  } else {
    _stoppedTime = t;
  }
}

SimTime RealTimeSource::now() const { return _running ? realNow() - _base : _stoppedTime; }
