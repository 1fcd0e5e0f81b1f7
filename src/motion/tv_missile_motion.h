// The TV-guided missile (motion type 27): the player flies it by hand through its camera.
// It follows a fixed speed programme (boost, cruise, deceleration) along a direction that
// the stick turns at rates set by the deflection and the camera zoom, re-anchors its path
// every 0.5 s, and ends by reaching or passing its aim point, touching the ground or
// running out of time, when it detonates its weapon.
#pragma once

#include <cstdint>

#include "motion/model_motion.h"
#include "motion/weapon_motion_support.h"

struct TvMissileState {
  SimTime _startTime = 0.0;
  float _launchSpeed = 0.0f;
  Vector3 _position;
  Orientation _orientation;
  Vector3 _aimPoint;
  float _boostAcceleration = 20.0f;
  float _deceleration = 5.0f;
  SimTime _boostTime = 5.0;
  SimTime _cruiseTime = 80.0;
  SimTime _decelerationTime = 6.0;
  float _distanceAtUpdate = 0.0f;
  float _rollRate = 0.0f;
  SimTime _boostAndCruiseTime = 85.0;
  SimTime _poweredTime = 91.0;
  Vector3 _forward;
  SimTime _endTime = kSimTimeNever;
  SimTime _arrivalTime = 0.0;
  Vector3 _arrivalVelocity;
  std::uint32_t _endedFlag = 0;
  SimTime _freezeTime = 0.0;
};

class TvMissileMotion final : public ModelMotion {
 public:
  static constexpr double kUpdatePeriod = 0.5;
  // The stick is ignored, and the steering angles freeze, this close to the end time.
  static constexpr double kLastSteering = 2.0;

  TvMissileMotion(int entityKind, MMotion* owner);
  ~TvMissileMotion() override;

  void startModelMotion(const SimTime& t) override;
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void freezeMotion(const SimTime& t) override;
  void resumeMotion(const SimTime& t) override;
  void stopModelMotion(const SimTime& t) override;
  void handleMotionInput(const MotionInput* input) override;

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

  void initForPoint(const Vector3& aim);
  void setFlightParams(const Vector3& aim, float boostAcceleration, float deceleration, double boostTime,
                       double cruiseTime, double decelerationTime, float rollRate);
  void update(const SimTime& t);
  // Turns the flight by stick levels -5..5 (pitch, yaw).
  void steer(const SimTime& t, int pitchLevel, int yawLevel);
  void steeringAngles(const SimTime& t, float& yaw, float& pitch) const;
  // The path flown tau seconds after the start.
  float pathDistance(double tau) const;

  const TvMissileState& state() const { return _state; }
  float yawRate() const { return _yawRate; }
  float pitchRate() const { return _pitchRate; }

 private:
  double phaseAcceleration(double tau) const;
  bool retargetingView() const;

  TvMissileState _state;
  std::uint32_t _updateEventId = 0;
  SimTime _steeringBaseTime = 0.0;
  WeaponOwner _weapon;
  float _yawRate = 0.0f;
  float _pitchRate = 0.0f;
  float _baseYaw = 0.0f;
  float _basePitch = 0.0f;
};
