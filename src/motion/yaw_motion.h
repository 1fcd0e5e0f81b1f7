// The turn of an entity about its vertical axis while it stays where it is: in the target
// mode it keeps turning toward a target entity, aiming again every update period and
// reporting when it points at the target within 10 degrees (the fire condition); in the
// azimuth mode it turns once to an azimuth with a constant angular acceleration up to a
// largest rate, in closed form. Made for the type codes 7, 9 and 22, each reported as made.
#pragma once

#include <cstdint>

#include "motion/model_motion.h"
#include "motion/motion_targets.h"

struct YawMode {
  static constexpr int kTarget = 1;
  static constexpr int kAzimuth = 2;
};

struct YawMotionState {
  SimTime _startTime = 0.0;
  Vector3 _location;
  Orientation _orientation;
  float _maxYawRate = 0.0f;
  float _targetYaw = 0.0f;
  int _yawMode = YawMode::kAzimuth;
  float _yawAccelLimit = 0.0f;
  SimTime _accelDuration = 0.0;
  SimTime _updatePeriod = 0.0;
  SimTime _lastUpdateTime = 0.0;
  float _turnSign = 1.0f;
  float _yawRate = 0.0f;
  float _yawAccel = 0.0f;
  int _onTarget = 0;
  SimTime _endTime = 0.0;
  SimTime _freezeTime = 0.0;
};

class YawMotion : public ModelMotion {
 public:
  // Within this of the target's bearing the entity counts as pointing at it.
  static constexpr float kOnTargetAngle = 0.174532f;
  // faceTarget's rate and acceleration limits (rad/s, rad/s^2) and aiming period (s).
  static constexpr float kCombatYawRate = 0.08725f;
  static constexpr float kCombatYawAccel = 0.08725f;
  static constexpr double kCombatPeriod = 5.0;

  YawMotion(int code, int entityKind, MMotion* owner) : ModelMotion(code, entityKind, owner) {}
  ~YawMotion() override;

  void startModelMotion(const SimTime& t) override;
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void initNonStateMemebers() override;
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
  int goodFireConditions(const SimTime& t) override;
  SimTime lastTimeToUse() override;
  SimTime timeLeftToUse(const SimTime& t) override;
  SimTime timeToPass(const SimTime& t, float distance) override;

  // The target (target mode only; null for none), the mode, the azimuth in degrees, the
  // largest yaw rate, the yaw acceleration (limit) and the aiming period. Used from the
  // next start.
  virtual void setMotionParams(CEntity* target, int mode, float azimuthDegrees, float maxYawRate, float yawAccel,
                               double updatePeriod);
  // Keep turning toward the target at the combat limits.
  void faceTarget(CEntity* target);
  // The same by the target's identity key (0: none).
  void faceTargetKey(std::uint32_t targetKey);
  // One aim at the target: the turn that closes the difference within one period.
  void cyclicStateUpdate(const SimTime& now);

  const YawMotionState& state() const { return _state; }
  bool hasTarget() const { return _hasTarget != 0; }
  bool targetIsPlayerAircraft() const { return _targetIsRadid != 0; }
  std::uint32_t updateEventId() const { return _updateEventId; }

 private:
  bool tracking() const { return _state._yawMode == YawMode::kTarget && _hasTarget; }
  // Whether the limits of the azimuth turn allow a turn at a finite rate.
  bool limitedTurn() const { return _state._yawAccelLimit > 0.0f && _state._maxYawRate > 0.0f; }
  // The yaw difference from the held heading to the target's bearing at t.
  float aimDifference(const SimTime& t);
  // The yaw turned since the last update; without further updates it ends at the aim.
  float turnedSinceUpdate(const SimTime& t, bool* reached = nullptr) const;
  void cancelUpdateEvent();
  void setTarget(std::uint32_t targetKey);

  YawMotionState _state;
  std::uint32_t _updateEventId = 0;
  std::uint32_t _targetKey = 0;
  int _targetIsRadid = 0;
  int _hasTarget = 0;
};
