// The homing missile (motion type 23): it homes on a target entity, or flies to a fixed
// point, by pure pursuit or on a collision course, re-steering every 0.1 s; it ends by
// ground contact, a near pass, passing its target or timing out, and then detonates its
// weapon at the point of its last path segment nearest to the target.
#pragma once

#include <cstdint>

#include "motion/cm_motion.h"
#include "motion/weapon_motion_support.h"

class CmChaseMotion final : public CmMotion {
 public:
  static constexpr double kUpdatePeriod = 0.1;
  // Chase types.
  static constexpr std::int32_t kPurePursuit = 1;
  static constexpr std::int32_t kCollisionCourse = 2;
  // End types.
  static constexpr std::int32_t kEndNow = 1;
  static constexpr std::int32_t kEndNever = 2;
  static constexpr std::int32_t kEndAfterFall = 3;

  CmChaseMotion(int entityKind, MMotion* owner);
  ~CmChaseMotion() override;

  using CmMotion::startModelMotion;
  void startModelMotion(const SimTime& t) override;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void initNonStateMemebers() override;
  void freezeMotion(const SimTime& t) override;
  void resumeMotion(const SimTime& t) override;
  void stopModelMotion(const SimTime& t) override;

  Vector3 linLocation(const SimTime& t) override;
  Orientation angLocation(const SimTime& t) override;
  int inMotion(const SimTime& t) override;
  float parameter(std::int32_t id, const SimTime& t) override;
  Vector3 fireEnvelope(const SixDegFreedom* launcherPose, const Vector3* launcherVelocity, CEntity* target) override;
  SimTime lastTimeToUse() override;
  SimTime timeLeftToUse(const SimTime& t) override;
  SimTime timeToPass(const SimTime& t, float distance) override;

  void onMotionStarted() override {}
  void releaseTargetMotion() override {}

  // Aims with the weapon's record at the target entity (none: at the aim vector as a point).
  void initForTarget(const CEntity* target, const Vector3& aim);
  // Aims at the target entity with the cross-track weight scaled by the factor (held in
  // [0.1, 1]); a collision-course record flies pure pursuit below 0.7.
  void initForTargetScaled(const CEntity* target, float factor);
  void setChaseParams(const CEntity* target, std::int32_t chaseType, std::int32_t endType, std::int32_t highAngleTurn,
                      float thrust, float deceleration, double boostPart, double cruisePart, double initialPhase,
                      double thirdPart, const Vector3& aim, float rollRate, float crossTrackWeight,
                      float thrustReduction, float releaseAcceleration, double releaseTime);
  void setTargetEntity(const CEntity* target);
  // Moves a flying missile to a point target at once.
  void retargetToPoint(const SimTime& t, const Vector3& point);
  void setGuidanceLost() { _guidanceLost = 1; }
  void cyclicStateUpdate(const SimTime& now);

  // The maximum range for a closing speed after a flight time.
  float rangeAfter(float speed, double t) const;

  bool ended() const { return _endedFlag != 0; }
  bool guidanceLost() const { return _guidanceLost != 0; }
  bool hasTarget() const { return _targetFlag != 0; }
  std::int32_t chaseType() const { return _chaseType; }
  float crossTrackWeight() const { return _spiralAccel; }
  double flightTime() const { return _flightTime; }
  const SixDegFreedom& lastPose() const { return _lastPose; }
  std::uint32_t updateEventId() const { return _updateEventId; }

 private:
  MMotion* targetMotion() const;
  SixDegFreedom targetPose(const SimTime& t);
  void aimWithRecord(const CEntity* target, const Vector3& aim, float factor, bool scaled);
  // Pulls an impact point onto the target's height when it is close to it, else keeps it
  // no deeper than 1 m under the terrain.
  static void snapImpact(Vector3& q, const Vector3& target);

  double _chaseStartTime = 0.0;
  std::uint32_t _targetKey = 0;
  std::int32_t _targetFlag = 0;
  std::int32_t _chaseType = kPurePursuit;
  std::int32_t _endType = kEndNow;
  std::int32_t _highAngleTurn = 0;
  float _absAcceleration = 0.0f;
  float _absDeceleration = 0.0f;
  float _absReleaseAcceleration = 0.0f;
  double _timeAcceleration = 0.0;
  double _timeConstVel = 0.0;
  double _timeRelease = 0.0;
  double _timeConstOrientation = 0.0;
  double _timeDecceleration = 0.0;
  Vector3 _aimVector;
  Vector3 _releaseDirection;
  float _rollRate = 0.0f;
  SixDegFreedom _lastPose;
  // The target's pose at the last update it could be found.
  SixDegFreedom _lastTargetPose;
  double _boostTime = 0.0;
  double _flightTime = 0.0;
  SimTime _endTime = kSimTimeNever;
  std::int32_t _endedFlag = 0;
  SimTime _endStamp = kSimTimeNever;
  float _losCosine = 0.0f;
  // The aim point's offset from the missile at the last update: a missile covers tens of
  // metres between updates, so its pass is judged by its closest approach along the step.
  Vector3 _lastOffset;
  int _offsetKnown = 0;
  double _freezeTime = 0.0;
  float _spiralAccel = 0.0f;
  float _spiralAccelBeta = 0.0f;
  double _timeToGo = 0.0;
  std::int32_t _guidanceLost = 0;
  std::uint32_t _updateEventId = 0;
  WeaponOwner _weapon;
};
