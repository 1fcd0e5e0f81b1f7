/*
 * Fades a value on a thread of its own: start launches run, run hands each new value to the apply
 * callback, and cancel, which the destructor also calls, ends the loop and joins.
 */
#include "sound/value_ramp.h"

#include <chrono>
#include <cmath>

ValueRamp::ValueRamp(int start, int end, float durationMs, float tickMs, Apply apply, Done done, Sleep sleep)
    : _current(start),
      _step(durationMs > 0.0f ? static_cast<float>(end - start) / durationMs : 0.0f),
      _tick(tickMs > 0.0f ? tickMs : 1.0f),
      _duration(durationMs > 0.0f ? durationMs : 0.0f),
      _apply(std::move(apply)),
      _done(std::move(done)),
      _sleep(std::move(sleep)) {}

ValueRamp::~ValueRamp() { cancel(); }

int ValueRamp::steps() const { return static_cast<int>(_duration / _tick); }

void ValueRamp::start() {
  if (_thread.joinable() || _state.load() != 0) return;
  _state = 1;
  _thread = std::thread([this] { run(); });
}

void ValueRamp::run() {
  const int count = steps();
  // From 0 to -1000 over 300 ms with a 50 ms tick this is -166 for 6 steps, so the last value
  // applied is -996.
  const int delta = static_cast<int>(_step * _tick);
  const int pause = static_cast<int>(_tick);
  for (int i = 0; i < count && !_cancel.load(); ++i) {
    _current = _current.load() + delta;
    if (_apply) _apply(_current.load());
    if (_sleep)
      _sleep(pause);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  }
  // Done runs on the ramp's own thread, so it must not cancel or destroy the ramp: the thread
  // would join itself.
  if (!_cancel.load() && _done) _done();
  _state = 3;
}

void ValueRamp::cancel() {
  _cancel = true;
  if (_thread.joinable()) _thread.join();
}
