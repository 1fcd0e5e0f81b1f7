// Wall-clock seconds for the simulation clocks, from the 32-bit millisecond timer of the
// platform time source. The 32-bit wrap (about 49.7 days) is unwrapped so that the
// source never jumps backwards.
#pragma once

#include <cstdint>

#include "kernel/sim_time.h"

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
  int _running = 0;
  SimTime _base = 0.0;
  SimTime _stoppedTime = 0.0;
};

// The program's real-time source (created by ManageUnit); null when none exists.
extern RealTimeSource* realTimeSourcePtr;
