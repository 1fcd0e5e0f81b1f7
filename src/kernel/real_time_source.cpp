#include "kernel/real_time_source.h"

#include "platform/time.h"

RealTimeSource* realTimeSourcePtr = nullptr;

namespace {

// Unwraps the 32-bit millisecond timer into a 64-bit count. A reading that lies behind
// the previous one by less than half the range means the source went backwards (it was
// replaced): the count holds still instead of jumping.
class MillisecondUnwrapper {
 public:
  std::uint64_t read() {
    std::uint32_t raw = kov::platform::timeGetTime();
    if (!_started) {
      _started = true;
      _last = raw;
      _total = raw;
      return _total;
    }
    std::uint32_t delta = raw - _last;  // modular: a wrap is a small forward step
    if (delta < 0x80000000u) {
      _total += delta;
      _last = raw;
    }
    return _total;
  }

 private:
  bool _started = false;
  std::uint32_t _last = 0;
  std::uint64_t _total = 0;
};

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
  _base = realTimeSeconds() - _stoppedTime;
  _running = 1;
}

void RealTimeSource::stop() {
  if (!_running) return;
  _stoppedTime = now();
  _running = 0;
}

void RealTimeSource::set(SimTime t) {
  if (_running) {
    _base = realTimeSeconds() - t;
  } else {
    _stoppedTime = t;
  }
}

SimTime RealTimeSource::now() const { return _running ? realTimeSeconds() - _base : _stoppedTime; }
