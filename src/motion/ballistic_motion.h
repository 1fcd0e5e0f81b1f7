// The free fall of bombs and mines (motion types 28 and 25): a parabola chosen at launch
// so that the weapon reaches the aim point's height right above it (its horizontal speed
// turned toward the point, a constant horizontal acceleration making up the distance the
// speed alone would miss). An update every 0.5 s detonates it on arrival or ground contact.
#pragma once

#include <array>
#include <cstdint>

#include "motion/model_motion.h"
#include "motion/weapon_motion_support.h"

struct BallisticState {
  SimTime _startTime = 0.0;
  Vector3 _startPosition;
  Vector3 _launchVelocity;
  float _accelParam = 0.0f;
  float _accelParamBeta = 0.0f;
  float _range = 0.0f;
  float _hideHeight = 0.0f;
  std::int32_t _hiddenFlag = 0;
  Vector3 _aimPoint;
  float _rollParam = 0.0f;
  Vector3 _accelerationVector;
  Orientation _orientation;
  Vector3 _lastPosition;
  SimTime _endTime = 0.0;
  SimTime _freezeTime = 0.0;
  std::int32_t _stoppedFlag = 0;
};

class BallisticMotion : public ModelMotion {
 public:
  static constexpr double kUpdatePeriod = 0.5;
  // Closer than this to the aim point the weapon has arrived.
  static constexpr float kArrivalDistance = 2.0f;

  BallisticMotion(int motionType, MMotion* owner);
  ~BallisticMotion() override;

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

  // Aims at the point (the first three words of the weapon's target record).
  void initForPoint(const Vector3& aim);
  // The launch solution, on the write record.
  void computeTrajectory(const SimTime& t);
  // The check for arrival and ground contact.
  void update(const SimTime& t);

  const BallisticState& state() const { return *_rStt; }
  std::uint32_t updateEventId() const { return _updateEventId; }

 private:
  SixDegFreedom pose(const SimTime& t) const;
  void swapStates();
  void startFrom(const SimTime& t, const Vector3& location, const Orientation& orientation, const Vector3& velocity);

  std::array<BallisticState, 2> _states;
  int _readIndex = 0;
  BallisticState* _rStt = &_states[0];
  BallisticState* _wStt = &_states[1];
  std::uint32_t _updateEventId = 0;
  WeaponOwner _weapon;
};
