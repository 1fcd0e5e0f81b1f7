// Running from a threat aircraft (the loop's argument, the packed key of its entity; a
// threat that is gone ends the loop). Each tick the authoritative copy chooses a manner of
// flight, the mode: far away (1) it flies straight away from the threat; at medium range,
// or close in while the threat's nose is off it, or after a minute (2), it flies opposite
// to the threat's nose; close in while the threat points at it (3) it turns head-on toward
// the threat. Each boundary has a band, so the mode does not flip from tick to tick. The
// throttle is full for 30 s and 0.75 afterwards. The mode and the escape point go to the
// remote copies when they change; the loop never finishes by itself.
#pragma once

#include "autopilot/control_loop.h"
#include "autopilot/fly_to_point.h"

class RunAwayCL final : public ControlLoop {
 public:
  enum Mode : std::int32_t { kNoMode = 0, kFarEscape = 1, kOppositeNose = 2, kHeadOn = 3 };
  static constexpr float kFarRange = 18540.0f;
  static constexpr float kMediumRange = 9270.0f;
  // How far inside (or outside) a range boundary a mode is left again (m).
  static constexpr float kRangeBand = 1854.0f;
  static constexpr float kNoseOff = 1.0471976f;
  static constexpr float kNoseBand = 0.17453293f;
  static constexpr float kEscapeDistance = 1854000.0f;
  static constexpr float kHeightMargin = 914.4f;
  static constexpr SimTime kFullThrottleTime = 30.0;
  static constexpr SimTime kHeadOnTime = 60.0;
  // A destination that moved less than this is not sent again (m).
  static constexpr float kResendDistance = 1854.0f;

  void init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
            LoopCondition* condition) override;
  void execute(SimTime now) override;
  const char* name() const override { return "RunAwayCL"; }

  // The next mode from the present one, the horizontal range, the threat's nose-off
  // angle and whether the head-on time is over.
  static Mode nextMode(std::int32_t mode, float range, float aspect, bool headOnOver);

  Fly2TargetXyzSt _flyLoop;
  SimTime _fullThrottleUntil = 0.0;
  SimTime _giveUpHeadOnAt = 0.0;
  // The destination last sent to the remote copies.
  Vector3 _sentDestination;
};
