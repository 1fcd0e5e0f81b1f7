// ValueRamp: one fade of a channel's volume, run on a thread of its own. From the start
// value it moves by trunc(step x tick) every tick until trunc(duration / tick) steps have
// run, then marks itself done. Cancelling is a request the thread sees before its next step,
// followed by a join: the thread is never killed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class ValueRamp {
 public:
  using Apply = std::function<void(int)>;
  using Done = std::function<void()>;
  using Sleep = std::function<void(int milliseconds)>;

  // apply receives each new value; done runs once at the end unless cancelled. sleep
  // defaults to a real sleep.
  ValueRamp(int start, int end, float durationMs, float tickMs, Apply apply, Done done, Sleep sleep = {});
  ~ValueRamp();
  ValueRamp(const ValueRamp&) = delete;
  ValueRamp& operator=(const ValueRamp&) = delete;

  void start();
  void cancel();
  // 0 created, 1 running, 3 done.
  int state() const { return _state.load(); }
  int current() const { return _current.load(); }
  int steps() const;

 private:
  void run();

  std::atomic<int> _state{0};
  std::atomic<int> _current;
  const float _step;  // per millisecond
  const float _tick;
  const float _duration;
  Apply _apply;
  Done _done;
  Sleep _sleep;
  std::thread _thread;
  std::atomic<bool> _cancel{false};
};
