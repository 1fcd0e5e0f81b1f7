// The motion that holds an entity at a fixed pose: every motion unit's embedded initial
// motion, the factory's fallback and the motion of types 1, 2, 6, 8, 15 and 21.
#pragma once

#include "motion/model_motion.h"

struct StationaryMotionState {
  SimTime time = 0.0;
  Vector3 location;
  Orientation orientation;
};

class StationaryMotion : public ModelMotion {
 public:
  StationaryMotion(int entityKind, MMotion* owner) : ModelMotion(MT_STATIONARY, entityKind, owner) {}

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
  void stateChanged() override;

  // Appended operations.
  virtual void setLocation(const SimTime& t, const Vector3& location);
  virtual void setOrientation(const SimTime& t, const Orientation& orientation);
  virtual void ignoreTimedValue(const SimTime& t, const void* value);
  // The held height above the terrain (the terrain counting as 0 without a terrain engine).
  virtual float heightAboveGround(const SimTime& t);

  const StationaryMotionState& state() const { return _state; }

 private:
  StationaryMotionState _state;
};
