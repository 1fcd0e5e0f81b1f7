// The climb or descent to the height of the target point with the wings level; it never
// touches the throttle and ends only through its stop condition.
#pragma once

#include "autopilot/control_loop.h"

class ChangeAlt final : public ControlLoop {
 public:
  void execute(SimTime now) override;
  const char* name() const override { return "ChangeAlt"; }
  // The pitch it wants for a height error (m) and climb rate (m/s).
  static float pitchTarget(float heightError, float climbRate, float gain, float damping, bool transport);
};
