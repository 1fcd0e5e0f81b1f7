// The level turn onto a heading: the shorter way round at a given rate on the circle the
// horizontal speed gives, banked and rolled in like the circle, then rolled out to wings
// level and flown straight on at the velocity the turn ended with. Without speed the
// entity turns on the spot.
#pragma once

#include "motion/kinematic_motion.h"

struct BankedTurnMotionState {
  SimTime _startTime = 0.0;
  Vector3 _startLocation;
  Orientation _startOrientation;
  float _turnRate = 0.0f;
  float _targetYaw = 0.0f;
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
  SimTime _endTime = 0.0;
  SimTime _freezeTime = 0.0;
};

class BankedTurnMotion : public KinematicMotion<BankedTurnMotionState> {
 public:
  BankedTurnMotion(int entityKind, MMotion* owner) : KinematicMotion(MT_BANKED_TURN, entityKind, owner) {}

  using KinematicMotion::startModelMotion;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void stopModelMotion(const SimTime& t) override { stopWhereItIs(t); }

  SixDegFreedom location(const SimTime& t) override;
  Vector3 linVelocity(const SimTime& t) override;
  float absVelocity(const SimTime&) override { return _state._speed; }
  Orientation angVelocity(const SimTime& t) override;
  Vector3 linAcceleration(const SimTime& t) override;

  // A positive turn rate in rad/s and the heading to reach in degrees, used from the next start.
  virtual void setMotionParams(float turnRate, float headingDegrees);

 private:
  bool turning(double dt) const { return _state._turnRate != 0.0f && dt <= _state._turnTime; }
};
