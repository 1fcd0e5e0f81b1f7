// The motion of a parachuter from the moment its seat is clear of the aircraft until its
// flight is over: a constant downward acceleration and a constant horizontal drift, with
// a pendulum swing in pitch and roll, re-based every 0.2 s. The flight ends 10 s before a
// landing time computed at the start, or 20 m or less above the terrain; the parachuter
// then holds its last pose. Reports motion type 23 like every CmMotion.
#pragma once

#include <cstdint>

#include "motion/cm_motion.h"

class CMParachuteMotion : public CmMotion {
 public:
  CMParachuteMotion(int entityKind, MMotion* owner) : CmMotion(entityKind, owner) {}
  ~CMParachuteMotion() override;

  // The start pose and velocity of the next start; clears the record.
  virtual void initParachute(SixDegFreedom startPose, Vector3 startVelocity);

  using CmMotion::startModelMotion;
  void startModelMotion(const SimTime& t) override;
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override;
  void initNonStateMemebers() override {}
  void stateChanged() override {}
  void onMotionStarted() override {}
  void releaseTargetMotion() override {}
  void freezeMotion(const SimTime& t) override;
  void resumeMotion(const SimTime& t) override;
  // Cancels the updates and holds the pose reached at t, without velocity.
  void stopModelMotion(const SimTime& t) override;

  int inMotion(const SimTime& t) override;
  SimTime lastTimeToUse() override;
  SimTime timeLeftToUse(const SimTime& t) override;
  SimTime timeToPass(const SimTime& t, float distance) override;

  // One update at t (the update event runs it every 0.2 s).
  void update(const SimTime& t);

  SimTime landingTime() const { return _landingTime; }
  float heightAboveTerrain() const { return _heightAboveTerrain; }
  bool landed() const { return _landed != 0; }
  std::uint32_t updateEventId() const { return _updateEventId; }

 private:
  SimTime _freezeTime = 0.0;
  SimTime _parachuteStartTime = 0.0;
  float _descentAcceleration = -3.0f;
  SixDegFreedom _startPose;
  Vector3 _startVelocity;
  Orientation _swingAcceleration;
  SimTime _fallTime = 0.0;
  float _heightAboveTerrain = 0.0f;
  float _lastUpdateTime = 0.0f;
  SimTime _landingTime = 0.0;
  std::int32_t _landed = 0;
  std::uint32_t _updateEventId = 0;
};
