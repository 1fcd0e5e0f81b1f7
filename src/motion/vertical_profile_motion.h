// Straight flight along the horizontal start velocity while the height above the terrain
// changes by a given amount over a given time in three equal phases: the vertical speed
// changes at a constant rate, is held, and is brought to zero, so the change is complete
// with no vertical speed when the time ends. The motion follows the terrain on top of its
// profile and pitches with the flight path.
#pragma once

#include "motion/kinematic_motion.h"

struct VerticalProfileMotionState {
  float _heightChange = 0.0f;
  SimTime _duration = 0.0;
  SimTime _startTime = 0.0;
  Vector3 _startLocation;  // z as the height above the terrain
  Orientation _startOrientation;
  Vector3 _startVelocity;
  float _verticalAcceleration = 0.0f;
  float _verticalDeceleration = 0.0f;
  float _startVerticalVelocity = 0.0f;
  SimTime _endTime = 0.0;
  SimTime _freezeTime = 0.0;
};

class VerticalProfileMotion : public KinematicMotion<VerticalProfileMotionState> {
 public:
  VerticalProfileMotion(int entityKind, MMotion* owner) : KinematicMotion(MT_VERTICAL_PROFILE, entityKind, owner) {}

  using KinematicMotion::startModelMotion;
  void startModelMotion(const SimTime& t, const Vector3& at, const Orientation& orientation,
                        const Vector3& velocity) override;
  // Levels off at the pose of t and flies on.
  void stopModelMotion(const SimTime& t) override;

  SixDegFreedom location(const SimTime& t) override;
  Vector3 linVelocity(const SimTime& t) override;
  float absVelocity(const SimTime& t) override { return linVelocity(t).length(); }
  Orientation angVelocity(const SimTime&) override { return zeroOrientation(); }
  Vector3 linAcceleration(const SimTime& t) override;
  SimTime lastTimeToUse() override { return _state._endTime; }
  SimTime timeLeftToUse(const SimTime& t) override { return _state._endTime - t; }

  // The change of the height above the terrain (m) and the time it takes (s), used from
  // the next start.
  virtual void setMotionParams(float heightChange, const SimTime& duration);

 private:
  // Height above the terrain, vertical speed and vertical acceleration dt into the profile.
  struct Profile {
    float height = 0.0f;
    float speed = 0.0f;
    float acceleration = 0.0f;
  };
  Profile profileAt(double dt) const;
};
