// The level circle: from the start pose and velocity at a constant speed and turn rate,
// banked by the turn's centripetal acceleration and rolled in at a fixed rate; a turn
// rate of 0 flies straight on, no speed turns on the spot. Flyers keep their start height
// above the terrain, every other kind runs on the ground.
#pragma once

#include "motion/kinematic_motion.h"

struct CircleMotionState {
  SimTime _startTime = 0.0;
  Vector3 _startLocation;
  Orientation _startOrientation;
  float _turnRate = 0.0f;
  float _speed = 0.0f;
  float _turnRadius = 0.0f;
  float _phase = 0.0f;
  Vector3 _turnCenter;
  SimTime _rollTime = 0.0;
  float _bankAngle = 0.0f;
  Vector3 _straightVelocity;
  SimTime _endTime = 0.0;
  SimTime _freezeTime = 0.0;
};

class CircleMotion : public KinematicMotion<CircleMotionState> {
 public:
  CircleMotion(int entityKind, MMotion* owner) : KinematicMotion(MT_CIRCLE, entityKind, owner) {}

  using KinematicMotion::startModelMotion;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void stopModelMotion(const SimTime& t) override { stopWhereItIs(t); }

  SixDegFreedom location(const SimTime& t) override;
  Vector3 linVelocity(const SimTime& t) override;
  float absVelocity(const SimTime&) override { return _state._speed; }
  Orientation angVelocity(const SimTime& t) override;
  Vector3 linAcceleration(const SimTime& t) override;

  // The turn rate in rad/s (> 0 toward increasing yaw), used from the next start.
  virtual void setMotionParams(float turnRate);
};
