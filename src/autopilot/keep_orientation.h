// Holds the heading, the pitch and (under an AI command) the speed the aircraft had when
// the loop first ran; the bank follows the heading error within 30 degrees. With it go the
// pull-up at 7 g with the wings level and the throttle fully open, and the condition that
// ends a pull-up once the pitch moves away from a reference.
#pragma once

#include "autopilot/control_loop.h"

class KeepOrientation final : public ControlLoop {
 public:
  void execute(SimTime now) override;
  void onFirstExecute(SimTime now) override;
  const char* name() const override { return "KeepOrientation"; }
  // The bank it asks for a heading error (radians).
  static float wantedBank(float headingError);

  Orientation _heldOrientation;
  float _heldSpeed = 0.0f;
};

class PullGFullThrottle final : public ControlLoop {
 public:
  static constexpr float kLoadFactor = 7.0f;
  // Above the flight model's range: the throttle is fully open.
  static constexpr float kThrottle = 100.0f;
  void execute(SimTime now) override;
  const char* name() const override { return "PullGFullThrottle"; }
};

// Holds from the first test at which the pitch's distance from the reference grows; the
// first test after construction only records it.
class PitchPassedCondition final : public LoopCondition {
 public:
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
  float reference = 0.0f;
  float lastError = -1.0f;
};
