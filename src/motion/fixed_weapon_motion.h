// The flight of unguided weapons (gun bursts, rockets): one straight line from the launch
// position to the aim point, computed once at each start in closed form (an optional
// acceleration phase along the line up to a speed limit, then constant velocity, then rest
// at the aim point). WeaponTrajectoryMotion holds the law in a double-buffered record;
// FixedWeaponMotion adds up to ten targets and a periodic impact check that detonates the
// weapon early on a hit or on ground contact.
#pragma once

#include <array>
#include <cstdint>

#include "motion/model_motion.h"
#include "motion/weapon_motion_support.h"

struct WeaponTrajectoryState {
  SimTime _startTime = 0.0;
  Vector3 _startPosition;
  float _acceleration = 0.0f;
  float _speedLimit = 0.0f;
  float _range = 10.0f;
  float _speedJump = 0.0f;
  Vector3 _aimPoint;
  SimTime _arrivalTime = 0.0;
  std::int32_t _mode = 2;
  float _rollRate = 0.0f;
  Vector3 _launchVelocity;
  Vector3 _accelerationVector;
  SimTime _accelEndTime = 0.0;
  Orientation _orientation;
  Vector3 _switchPosition;
  SimTime _endTime = 0.0;
  Vector3 _cruiseVelocity;
  SimTime _freezeTime = 0.0;
};

class WeaponTrajectoryMotion : public ModelMotion {
 public:
  // Trajectory modes.
  static constexpr std::int32_t kAccelerate = 1;
  static constexpr std::int32_t kArrive = 2;
  // The farthest aim point a straight flight takes.
  static constexpr float kMaxDistance = 30000.0f;

  WeaponTrajectoryMotion(int motionType, MMotion* owner) : ModelMotion(motionType, EK_WEAPON, owner) {}

  void startModelMotion(const SimTime& t) override;
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void freezeMotion(const SimTime& t) override;
  void resumeMotion(const SimTime& t) override;
  void stopModelMotion(const SimTime& t) override;

  SixDegFreedom location(const SimTime& t) override;
  Vector3 linVelocity(const SimTime& t) override;
  float absVelocity(const SimTime& t) override;
  Orientation angVelocity(const SimTime& t) override;
  Vector3 linAcceleration(const SimTime& t) override;
  Orientation angAcceleration(const SimTime& t) override;
  int inMotion(const SimTime& t) override;
  Vector3 fireEnvelope(const SixDegFreedom* launcherPose, const Vector3* launcherVelocity, CEntity* target) override;
  SimTime lastTimeToUse() override;
  SimTime timeLeftToUse(const SimTime& t) override;
  SimTime timeToPass(const SimTime& t, float distance) override;

  // Writes the flight numbers and the aim point; the trajectory follows at the next start.
  void setTrajectoryParams(float acceleration, float speedLimit, float range, float speedJump, const Vector3& aim,
                           std::int32_t mode, const SimTime& arrivalTime, float rollRate);

  const WeaponTrajectoryState& state() const { return *_rStt; }

 protected:
  // The trajectory's own pose at t (before any hit-target override).
  SixDegFreedom trajectoryLocation(const SimTime& t) const;
  void swapStates();

 private:
  void computeTrajectory(WeaponTrajectoryState& s) const;
  double elapsed(const SimTime& t) const;

  std::array<WeaponTrajectoryState, 2> _states;
  int _readIndex = 0;
  WeaponTrajectoryState* _rStt = &_states[0];
  WeaponTrajectoryState* _wStt = &_states[1];
};

class FixedWeaponMotion final : public WeaponTrajectoryMotion {
 public:
  static constexpr int kMaxTargets = 10;

  FixedWeaponMotion(int motionType, MMotion* owner);
  ~FixedWeaponMotion() override;

  void startModelMotion(const SimTime& t) override;
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void stopModelMotion(const SimTime& t) override;
  SixDegFreedom location(const SimTime& t) override;

  // Aims at the point and at most one target entity (none: a point target).
  void initForTarget(const CEntity* target, const Vector3& aim);
  // Aims at the point and at up to ten target entities (more are ignored).
  void initForTargets(const CEntity* const* targets, int count, float x, float y, float z);
  // The impact check, run every check period while the weapon flies.
  void checkImpact(const SimTime& t);

  // The weapon entity's impact event: its id is kept here so a hit can cancel it.
  void setImpactEventId(std::uint32_t id) { _impactEventId = id; }
  std::uint32_t impactEventId() const { return _impactEventId; }
  std::uint32_t checkEventId() const { return _checkEventId; }
  bool hit() const { return _hitFlag != 0; }
  int hitTargetIndex() const { return _hitTargetIndex; }
  bool belowGround() const { return _belowGroundFlag != 0; }
  float hitRadius() const { return _hitRadius; }
  int targetCount() const { return _targetCount; }

 private:
  void aim(const Vector3& point);
  void scheduleCheck(const SimTime& t);
  SixDegFreedom targetPose(int i, const SimTime& t, const SixDegFreedom& fallback) const;

  std::array<std::uint32_t, kMaxTargets> _targetKeys{};
  // Each target's offset from the round at the last check: a round covers tens of metres
  // between checks, so a hit is the closest approach along that step, not at its ends.
  std::array<Vector3, kMaxTargets> _lastOffsets{};
  std::uint32_t _offsetsKnown = 0;  // one bit a target: its offset was seen at a check
  int _targetCount = 0;
  std::uint32_t _impactEventId = 0;
  std::uint32_t _checkEventId = 0;
  WeaponOwner _weapon;
  float _hitRadius = 0.0f;
  float _checkPeriod = 0.0f;
  int _hitTargetIndex = 0;
  int _hitFlag = 0;
  int _hasTargetFlag = 0;
  int _belowGroundFlag = 0;
};
