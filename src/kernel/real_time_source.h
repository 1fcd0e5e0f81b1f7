// Wall-clock seconds for the simulation clocks, from the 32-bit millisecond timer of the
// platform time source. The 32-bit wrap (about 49.7 days) is unwrapped so that the
// source never jumps backwards.
#pragma once

#include <cstdint>

#include "kernel/sim_time.h"

// Unwraps the 32-bit millisecond timer into a 64-bit count. A reading behind the previous
// one by less than half the range means the platform source went backwards (it was
// replaced): the count then holds still instead of jumping.
class MillisecondUnwrapper {
 public:
  std::uint64_t read();

 private:
  bool _started = false;
  std::uint32_t _last = 0;
  std::uint64_t _total = 0;
};

// Real seconds: the millisecond timer times 0.001, unwrapped across the 32-bit wrap.
SimTime realTimeSeconds();

class RealTimeSource {
 public:
  RealTimeSource() = default;
  virtual ~RealTimeSource() = default;

  // Stopped, with stopped time t.
  virtual void init(SimTime t);
  // When stopped: base = real now - stopped time; running.
  virtual void start();
  // When running: stopped time = now; stopped.
  virtual void stop();
  // Stopped: stopped time = t; running: base = real now - t.
  virtual void set(SimTime t);
  // Running: real now - base; stopped: the stopped time.
  virtual SimTime now() const;
  virtual bool isRunning() const { return _running != 0; }

 private:
  SimTime realNow() const { return static_cast<double>(_unwrapper.read()) * 0.001; }

  mutable MillisecondUnwrapper _unwrapper;
  int _running = 0;
  SimTime _base = 0.0;
  SimTime _stoppedTime = 0.0;
};

// The program's real-time source (created by ManageUnit); null when none exists.
extern RealTimeSource* realTimeSourcePtr;
