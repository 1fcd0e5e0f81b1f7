// The motion along a straight line from its start pose: the speed changes at a constant
// rate for a given time and is then kept. Flying kinds keep at least 25 m above the
// terrain; every other kind runs on the ground.
#pragma once

#include "motion/model_motion.h"

struct StraightLineMotionState {
  SimTime _accelDuration = 0.0;
  float _finalSpeed = 0.0f;
  SimTime _startTime = 0.0;
  Vector3 _startLocation;
  Orientation _startOrientation;
  float _startSpeed = 0.0f;
  float _acceleration = 0.0f;
  Vector3 _direction;
  SimTime _endTime = 0.0;
  SimTime _freezeTime = 0.0;
};

class StraightLineMotion : public ModelMotion {
 public:
  // The least height above the terrain the flying kinds keep along the line.
  static constexpr float kMinFlyingHeight = 25.0f;

  StraightLineMotion(int entityKind, MMotion* owner) : ModelMotion(MT_STRAIGHT_LINE, entityKind, owner) {}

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
  SimTime lastTimeToUse() override;
  SimTime timeLeftToUse(const SimTime& t) override;
  SimTime timeToPass(const SimTime& t, float distance) override;

  // Appended operations.
  // The time the speed changes after the start and the speed then kept; used by the next start.
  virtual void setMotionParams(double accelDuration, float finalSpeed);
  virtual void setLocation(const SimTime& t, const Vector3& location);
  virtual void setOrientation(const SimTime& t, const Orientation& orientation);
  virtual void ignoreTimedValue(const SimTime& t, const void* value);
  virtual float heightAboveGround(const SimTime& t);

  const StraightLineMotionState& state() const { return _state; }

 private:
  // Whether t lies in the speed change after the start.
  bool accelerating(double dt) const { return dt < _state._accelDuration; }

  StraightLineMotionState _state;
};
