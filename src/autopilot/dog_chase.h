// The gun fight: Dogchase chases a target aircraft onto a gun solution and reports whether
// the target is within the nose cone (the engaged state); Fly2ImpactPt flies a low-level
// intercept course about 333 m above the terrain ahead; Himmelman climbs or descends to
// the terrain-following height, intercepts low until close to or well below the target,
// then chases. The target is the loop's argument, the packed key of its entity, looked up
// on every tick: a target that is gone ends the loop.
#pragma once

#include "autopilot/change_alt.h"
#include "autopilot/control_loop.h"
#include "autopilot/loop_conditions.h"

class MMotion;

class Dogchase final : public ControlLoop {
 public:
  // Closer than this the aim point is the target itself, and the speed follows the
  // closure law (m).
  static constexpr float kNearRange = 1000.0f;
  void execute(SimTime now) override;
  const char* name() const override { return "Dogchase"; }

  // The point the nose is steered to: the target within kNearRange, else a point behind
  // it along its nose.
  static Vector3 aimPoint(const SixDegFreedom& target, float range, float distanceBehind);
  // The speed to hold at range d from the target moving at TV, the own velocity V and the
  // line of sight R (all finite, never below 0).
  static float speedToHold(const Vector3& ownVelocity, const Vector3& targetVelocity, const Vector3& lineOfSight,
                           float distanceBehind);
};

class Fly2ImpactPt final : public ControlLoop {
 public:
  static constexpr float kFullThrottleRange = 22248.0f;
  static constexpr float kClearance = 333.0f;
  void execute(SimTime now) override;
  const char* name() const override { return "Fly2ImpactPt"; }
  // The bank asked for a heading error (rad) at a yaw rate, within 80 degrees.
  static float bankTarget(float headingError, float yawRate, float gainK, float gainBeta);
};

class Himmelman final : public ControlLoop {
 public:
  static constexpr float kClimbClearance = 333.0f;
  static constexpr float kInterceptRange = 3708.0f;
  static constexpr float kInterceptElevation = 0.61087f;
  void init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
            LoopCondition* condition) override;
  void execute(SimTime now) override;
  const char* name() const override { return "Himmelman"; }

  AltitudeReachedCondition _climbReached;
  ChangeAlt _climb;
  Fly2ImpactPt _intercept;
  TargetElevationCondition _elevation;
  TargetRangeCondition _range;
  EitherCondition _interceptDone;
  Dogchase _chase;
};
