// The base of the motions that steer by a new acceleration at each update (the homing and
// guided missiles): one kinematic record whose acceleration is constant between two
// updates, so that every query is answered in closed form. Every such motion reports
// motion type 23.
#pragma once

#include "motion/model_motion.h"

class CmMotion : public ModelMotion {
 public:
  CmMotion(int entityKind, MMotion* owner) : ModelMotion(MT_HOMING, entityKind, owner) {}

  using ModelMotion::startModelMotion;
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override {
    startModelMotion(t, pose.linVec, pose.angVec, velocity);
  }
  void stopModelMotion(const SimTime& t) override { _stateTime = t; }

  SixDegFreedom location(const SimTime& t) override { return {linLocation(t), angLocation(t)}; }
  Vector3 linLocation(const SimTime& t) override;
  Orientation angLocation(const SimTime& t) override;
  Vector3 linVelocity(const SimTime& t) override;
  float absVelocity(const SimTime& t) override { return linVelocity(t).length(); }
  Orientation angVelocity(const SimTime& t) override;
  Vector3 linAcceleration(const SimTime&) override { return _acceleration; }
  Orientation angAcceleration(const SimTime&) override { return _angAcceleration; }
  int inMotion(const SimTime&) override { return 1; }
  float parameter(std::int32_t, const SimTime&) override { return 0.0f; }

  virtual void resetMotionState();
  virtual void onMotionStarted() = 0;
  virtual void releaseTargetMotion() = 0;
  void addAcceleration(const Vector3& a) { _acceleration += a; }

 protected:
  // Sets the record from the values at now: position, attitude, velocity and rates as the
  // queries give them, no acceleration.
  void rebase(const SimTime& now);
  // The record of a start.
  void setRecord(const SimTime& t, const Vector3& position, const Orientation& orientation, const Vector3& velocity);
  double recordAge(const SimTime& t) const { return t > _stateTime ? t - _stateTime : 0.0; }

  SimTime _stateTime = 0.0;
  Vector3 _position;
  Orientation _orientation;
  Vector3 _velocity;
  Orientation _angVelocity;
  Vector3 _acceleration;
  Orientation _angAcceleration;
};
