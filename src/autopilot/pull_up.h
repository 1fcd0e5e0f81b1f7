// The pull-up leg: wings level, the stick that holds 7 g, the throttle fully open. It
// asks no ground watch (the pull is flown as commanded) and ends only through its stop
// condition.
#pragma once

#include "autopilot/control_loop.h"

class PullGFullThrottle final : public ControlLoop {
 public:
  static constexpr float kLoadFactor = 7.0f;
  // Above the flight model's upper limit, which it clamps to full throttle.
  static constexpr float kThrottleInput = 100.0f;
  void execute(SimTime now) override;
  const char* name() const override { return "PullGFullThrottle"; }
};
