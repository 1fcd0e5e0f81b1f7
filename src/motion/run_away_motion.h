// The flight from a threat: the entity heads horizontally straight away from where the
// threat is, aims again once a second, and speeds up at one g from its start speed for as
// long as it takes to cover the gap to 100.00009 m/s, then flies at that speed. Flyers and
// weapons keep their start height above the terrain, every other kind stays on the
// ground. Between the updates the pose runs on along the flee direction from the last
// update's pose.
#pragma once

#include <cstdint>

#include "motion/model_motion.h"
#include "motion/motion_targets.h"

struct RunAwayMotionState {
  SimTime startTime = 0.0;
  float startSpeed = 0.0f;
  SixDegFreedom startPose;
  SimTime accelDuration = 0.0;
  float heightAboveTerrain = 0.0f;
  SimTime lastUpdateTime = 0.0;
  SixDegFreedom lastPose;
  Vector3 fleeDirection;
  SimTime lastUseTime = kSimTimeNever;
  SimTime freezeTime = 0.0;
};

class RunAwayMotion : public ModelMotion {
 public:
  // The speed the entity flees at (a hair above 100 m/s), the rate it gets there at and
  // the update period.
  static constexpr float kTargetSpeed = 100.00009f;
  static constexpr float kAcceleration = 9.806f;
  static constexpr double kUpdatePeriod = 1.0;

  RunAwayMotion(int entityKind, MMotion* owner) : ModelMotion(MT_RUN_AWAY, entityKind, owner) {}
  ~RunAwayMotion() override;

  void startModelMotion(const SimTime& t) override;
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void initNonStateMemebers() override {}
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
  // The entity to flee from (null changes nothing), used from the next start.
  virtual void setMotionParams(CEntity* threat);
  // The same by the threat's identity key (0 changes nothing).
  void setThreat(std::uint32_t threatKey);
  virtual void setLocation(const SimTime& t, const Vector3& location);
  virtual void setOrientation(const SimTime& t, const Orientation& orientation);
  virtual void ignoreTimedValue(const SimTime& t, const void* value);
  virtual Vector3 velocity(const SimTime& t);
  virtual float heightAboveGround(const SimTime& t);

  // The update: the reference pose renewed and the flee direction aimed away from the
  // threat's present position.
  void runAwayStateUpdate(const SimTime& t);

  const RunAwayMotionState& state() const { return _state; }
  std::uint32_t updateEventId() const { return _updateEventId; }

 private:
  void cancelUpdateEvent();

  RunAwayMotionState _state;
  std::uint32_t _threatKey = 0;
  std::uint32_t _updateEventId = 0;
  bool _stopped = false;
};
