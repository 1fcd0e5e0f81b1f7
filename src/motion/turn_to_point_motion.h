// The trip to a point: from the start pose a tight turn (at most 20 m radius) the shorter
// way until the entity heads at the point, a roll-out, straight flight to the point, and
// the final pose held from the arrival on. The speed follows from the turn rate and the
// radius; with a rate of 0 the entity flies straight at its start speed. Flyers change
// their height above the terrain linearly over the trip and pitch with the climb.
#pragma once

#include "motion/kinematic_motion.h"

struct TurnToPointMotionState {
  SimTime _startTime = 0.0;
  Vector3 _startLocation;  // z as the height above the terrain
  Orientation _startOrientation;
  float _turnRate = 0.0f;
  Vector3 _targetPoint;  // z as the height above the terrain
  float _speed = 0.0f;
  float _turnRadius = 0.0f;
  float _phase = 0.0f;
  Vector3 _turnCenter;
  SimTime _rollTime = 0.0;
  SimTime _turnTime = 0.0;
  SimTime _rollOutTime = 0.0;
  float _bankAngle = 0.0f;
  SixDegFreedom _exitPose;
  Vector3 _exitVelocity;
  SixDegFreedom _finalPose;
  float _climbRate = 0.0f;
  SimTime _endTime = 0.0;
  SimTime _freezeTime = 0.0;
};

class TurnToPointMotion : public KinematicMotion<TurnToPointMotionState> {
 public:
  // The largest turn radius, and the distance within which a nearer point sets a smaller one.
  static constexpr float kMaxTurnRadius = 20.0f;
  static constexpr float kNearPoint = 40.0f;

  TurnToPointMotion(int entityKind, MMotion* owner) : KinematicMotion(MT_TURN_TO_POINT, entityKind, owner) {}

  using KinematicMotion::startModelMotion;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  // Holds the pose of t from then on.
  void stopModelMotion(const SimTime& t) override;

  SixDegFreedom location(const SimTime& t) override;
  Vector3 linVelocity(const SimTime& t) override;
  float absVelocity(const SimTime& t) override;
  Orientation angVelocity(const SimTime& t) override;
  Vector3 linAcceleration(const SimTime& t) override;
  SimTime lastTimeToUse() override { return _state._endTime; }
  SimTime timeLeftToUse(const SimTime& t) override { return _state._endTime - t; }

  // The turn rate in rad/s and the point to reach, used from the next start.
  virtual void setMotionParams(float turnRate, const Vector3& point);

 private:
  bool turning(double dt) const { return _state._turnRate != 0.0f && dt <= _state._turnTime; }
  void startStraight(const Vector3& velocity, float heightChange);
  void startTurn(const Vector3& from, float bearing, float turnAngle, float distance, float heightChange);
};
