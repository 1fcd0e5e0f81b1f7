// The split-S, Shandel and horizontal attacks on a target aircraft: one loop whose
// constants differ. Each tick it chases the target (engage) inside its engage range and
// otherwise flies toward a point 10 km ahead that leads onto a reference point above,
// below or beside the target (approach). The authoritative copy sends the phase and the
// aim point; the remote copies fly what they receive. The loop never finishes by itself;
// a target that is gone ends it.
#pragma once

#include "autopilot/control_loop.h"
#include "autopilot/dog_chase.h"
#include "autopilot/fly_to_point.h"

class VerticalManoeuvreCL final : public ControlLoop {
 public:
  enum Manoeuvre : std::int32_t { kSplitS = 22, kShandel = 23, kHorizontal = 24 };
  static constexpr std::int32_t kEngagePhase = 25;
  static constexpr std::int32_t kApproachPhase = 26;
  static constexpr float kAimDistance = 10000.0f;

  explicit VerticalManoeuvreCL(Manoeuvre manoeuvre);
  void init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
            LoopCondition* condition) override;
  void execute(SimTime now) override;
  const char* name() const override;

  // The height of the reference point for the own position P, the target T and the
  // terrain height under the target.
  float referenceHeight(const Vector3& own, const Vector3& target, float terrainUnderTarget) const;
  // The reference point (its height given) from the target's velocity.
  Vector3 referencePoint(const Vector3& own, const Vector3& target, const Vector3& targetVelocity, float z) const;
  // The point `distance` ahead that leads onto Q along the target's motion; Q itself for a
  // target at rest. Always finite for finite input.
  static Vector3 aimPoint(const Vector3& own, const Vector3& ownVelocity, const Vector3& reference,
                          const Vector3& targetVelocity, float distance);

  Dogchase _chase;
  Fly2TargetXyzSt _approach;
  std::int32_t _manoeuvre;
  float _engageRange;
  float _approachSpeed = 231.75f;
  float _sideOffset;
};
