// What the scheduler asks of the world above it: the routing of a game event to its
// receivers, the world managers it builds and tears down, and the work after each step.
// The world layer installs it through UpLink<SimWorld>; without it a SimUnit schedules
// and runs events alone.
#pragma once

#include <cstdint>

#include "kernel/sim_time.h"

class SimUnit;

class SimWorld {
 public:
  virtual ~SimWorld() = default;
  // Routes one game event (a code from 1 to the last code, data never null).
  virtual int handleGameEvent(SimUnit& unit, int code, const std::int32_t* data) = 0;
  virtual void createWorldManagers(SimUnit& unit) = 0;
  // Called by the SimUnit's destructor after it stopped and before it deletes its events.
  virtual void destroyWorldManagers(SimUnit& unit) = 0;
  // After the due events of a running step: the queued sound commands and the trails.
  virtual void afterStep(const SimTime& now) = 0;
};
