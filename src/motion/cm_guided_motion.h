// The guided missile (built for motion type 26, reporting 23): it flies to an aim point
// that its launcher may keep moving, climbing to and cruising at an elevation limit while
// far, approaching and diving onto the point when near, re-steered every 0.5 s; it ends
// by ground contact or its maximum flight time and then detonates its weapon.
#pragma once

#include <cstdint>

#include "motion/cm_motion.h"
#include "motion/weapon_motion_support.h"

class CmGuidedMotion final : public CmMotion {
 public:
  static constexpr double kUpdatePeriod = 0.5;
  // Guidance modes.
  static constexpr std::int32_t kCruise = 0;
  static constexpr std::int32_t kApproach = 1;
  static constexpr std::int32_t kTerminal = 2;

  CmGuidedMotion(int entityKind, MMotion* owner);
  ~CmGuidedMotion() override;

  using CmMotion::startModelMotion;
  void startModelMotion(const SimTime& t) override;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void initNonStateMemebers() override {}
  void freezeMotion(const SimTime& t) override;
  void resumeMotion(const SimTime& t) override;
  void stopModelMotion(const SimTime& t) override;

  Vector3 linLocation(const SimTime& t) override;
  Orientation angLocation(const SimTime& t) override;
  int inMotion(const SimTime& t) override;
  Vector3 fireEnvelope(const SixDegFreedom* launcherPose, const Vector3* launcherVelocity, CEntity* target) override;
  SimTime lastTimeToUse() override;
  SimTime timeLeftToUse(const SimTime& t) override;
  SimTime timeToPass(const SimTime& t, float distance) override;

  void onMotionStarted() override {}
  void releaseTargetMotion() override {}

  // Aims with the weapon's record at the point.
  void initForTarget(const Vector3& aim);
  void setGuidedParams(float boostAcceleration, float lateralGain, double boostTime, float approachThreshold,
                       double initialPhase, float climbGain, const Vector3& aim, float maxElevation,
                       float maxFlightTime, float diveGain, float sustainSpeed, float sustainSign);
  // Moves the aim point, except in the terminal mode.
  void setAimPoint(const Vector3& aim);
  void cyclicStateUpdate(const SimTime& now);
  // The heading and elevation errors toward the aim point, each brought into [-pi, pi].
  void guidanceErrors(const SixDegFreedom& pose, const Vector3& aim, float& e1, float& e2) const;

  std::int32_t guidanceMode() const { return _guidanceMode; }
  const Vector3& aimPoint() const { return _aimPoint; }
  bool ended() const { return _endedFlag != 0; }
  const SixDegFreedom& lastPose() const { return _lastPose; }
  std::uint32_t updateEventId() const { return _updateEventId; }

 private:
  double _flightStartTime = 0.0;
  std::int32_t _guidanceMode = kCruise;
  float _approachThreshold = 0.0f;
  float _boostAcceleration = 0.0f;
  float _lateralGain = 0.0f;
  // The release phase: no record field fills it, so it stays off.
  float _releaseAcceleration = 0.0f;
  double _boostTime = 0.0;
  double _releaseTime = 0.0;
  double _initialPhase = 0.0;
  double _climbGain = 0.0;
  double _diveGain = 0.0;
  Vector3 _aimPoint;
  Vector3 _releaseDirection;
  float _maxElevation = 0.0f;
  Vector3 _forward;
  SixDegFreedom _lastPose;
  double _flightDuration = 0.0;
  SimTime _endTime = kSimTimeNever;
  std::int32_t _endedFlag = 0;
  double _freezeTime = 0.0;
  float _maxFlightTime = 0.0f;
  float _sustainSign = 0.0f;
  float _sustainSpeed = 0.0f;
  std::uint32_t _updateEventId = 0;
  WeaponOwner _weapon;
};
