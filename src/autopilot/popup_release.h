// The pop-up attack on a ground point (AI command 24, the point given as the command's
// pose): a low run to a pop point beside and short of the target, a full-power pull-up to
// 45 degrees, a climb to 1828.8 m above the target, a turn until the nose points at a point
// 500 m above it, a run on that point until the store would hit close enough (the release
// is asked of the aircraft once), a climb away and a wings-level recovery. A composite of
// seven legs; it finishes after the last.
#pragma once

#include "autopilot/change_alt.h"
#include "autopilot/control_loop.h"
#include "autopilot/fly_to_point.h"
#include "autopilot/keep_orientation.h"
#include "autopilot/level_wings.h"
#include "autopilot/loop_conditions.h"

// Holds while the nose points within about 15 degrees (cosine 0.966) of the loop target.
class NoseOnPointCondition final : public LoopCondition {
 public:
  static constexpr float kCosine = 0.966f;
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
};

// Releases a store and holds when the predicted impact lies within the radius of the loop
// target, or when the aircraft comes within 1000 m of it; the release is asked once per
// test, whichever criterion holds.
class ReleaseCondition final : public LoopCondition {
 public:
  static constexpr float kNearTarget = 1000.0f;
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
  AircraftMotion* plant = nullptr;
  float radius = 600.0f;
  int releases = 0;
};

class PopupRelease final : public ControlLoop {
 public:
  static constexpr float kPopSide = 3708.0f;
  static constexpr float kPopShort = 4635.0f;
  static constexpr float kPopHeight = 300.0f;
  static constexpr float kPullPitch = 0.785398f;
  static constexpr float kClimbAbove = 1828.8f;
  static constexpr float kAimAbove = 500.0f;
  static constexpr float kEscapeAbove = 1000.0f;
  // The run-in's speed: the range flown in R x 0.0032425423 s.
  static constexpr float kRunInSpeed = 308.4f;
  // The pop point is reached this close (m).
  static constexpr float kPopReached = 600.0f;

  void initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                  LoopCondition* condition) override;
  const char* name() const override { return "PopupRelease"; }

  // The pop point from the own position and the target, before its height is set.
  static Vector3 popPoint(const Vector3& own, const Vector3& target);

  Fly2TargetXyzSt _runIn;
  PullGFullThrottle _pullUp;
  KeepOrientation _climb;
  Fly2PtXYZ _point;
  LevelWingsPitch0Accel _recovery;
  ChangeAlt _escape;
  Fly2PtXYZ _releaseRun;
  PitchPassedCondition _pullUpDone;
  AltitudeOffsetCondition _escapeDone;
  ReleaseCondition _release;
  AboveTargetCondition _climbDone;
  NoseOnPointCondition _pointing;
  WithinRadiusCondition _popReached;
  // When the run-in should reach the pop point.
  SimTime _arrivalTime = 0.0;
};
