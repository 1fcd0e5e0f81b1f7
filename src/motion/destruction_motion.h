// The motion of a destroyed entity (type 20). Aircraft keep their speed, fall at 4 g, roll
// and pitch down towards the vertical until a watcher sees them touch the ground;
// helicopters tumble and fall for the time it takes to reach -10 m; ground vehicles and
// humans drop onto the terrain, boats stay; weapons and other objects fall on for 0.1 s.
// Every answer is computed in closed form from one state record; the watcher (every
// 0.5 s, flyers only) trails smoke and crashes the wreck.
#pragma once

#include <cstdint>

#include "motion/model_motion.h"

class CEntity;

// What the destruction asks of the entity framework above the motion layer: explosions,
// smoke trails and the final status. Installed by the world layer
// (UpLink<DestructionServices>); while none is installed nothing explodes, smokes or
// changes status.
class DestructionServices {
 public:
  virtual ~DestructionServices() = default;
  // The explosion where the entity was destroyed, due at once.
  virtual void queueExplosion(const SixDegFreedom& pose) = 0;
  virtual void addSmokeTrail(CEntity& entity, int kind) = 0;
  virtual void removeSmokeTrails(CEntity& entity) = 0;
  // The wreck hit the ground at the pose.
  virtual void crashExplosion(CEntity& entity, const SixDegFreedom& pose) = 0;
  // Destroyed with kill credit, unless the entity is already destroyed.
  virtual void markKilled(CEntity& entity) = 0;
};

struct DestructionMotionState {
  SimTime startTime = 0.0;
  Vector3 startVelocity;
  Vector3 startLocation;
  Orientation startOrientation;
  SimTime duration = 0.0;
  SixDegFreedom finalPose;
  float spinSign = 0.0f;
  float spinRate = 0.0f;
  float pitchRate = 0.0f;
  SimTime endTime = 1.0e8;
  SimTime pitchTime = 1.0e8;
  Angle targetPitch;
  SimTime freezeTime = 0.0;
};

class DestructionMotion : public ModelMotion {
 public:
  // The smoke trail kind of a falling wreck.
  static constexpr int kSmokeKind = 2;

  DestructionMotion(int entityKind, MMotion* owner) : ModelMotion(MT_DESTRUCTION, entityKind, owner) {}
  // Cancels a watcher that is still queued: it refers to this motion.
  ~DestructionMotion() override;

  void startModelMotion(const SimTime& t) override;
  // The start below, then the explosion at the pose.
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void freezeMotion(const SimTime& t) override;
  void resumeMotion(const SimTime& t) override;
  // Holds the wreck where it is at t, laid on the terrain where there is one.
  void stopModelMotion(const SimTime& t) override;

  SixDegFreedom location(const SimTime& t) override;
  Vector3 linVelocity(const SimTime& t) override;
  float absVelocity(const SimTime& t) override;
  Orientation angVelocity(const SimTime& t) override;
  Vector3 linAcceleration(const SimTime& t) override;
  Orientation angAcceleration(const SimTime& t) override;
  int inMotion(const SimTime& t) override;
  // Hides the crew and canopy sub-parts of a wreck.
  void animateSubpart(const SimTime& t, std::int32_t id, std::int32_t* shown, Vector3* offset,
                      Orientation* orientation) override;
  SimTime lastTimeToUse() override;
  SimTime timeLeftToUse(const SimTime& t) override;
  SimTime timeToPass(const SimTime& t, float distance) override;

  // The duration, drawn between a and b.
  virtual void setMotionParams(double a, double b);
  // Hooks at the end of every start and stop.
  virtual void onStarted() {}
  virtual void onStopped() {}

  // One run of the watcher at now: smoke, ground contact, end of the fall.
  void watch(const SimTime& now);

  const DestructionMotionState& state() const { return _state; }
  std::uint32_t watcherId() const { return _watcherId; }

 private:
  // dt of the laws: time since the start, within [0, duration].
  double elapsed(const SimTime& t) const;
  // The fall acceleration of the entity kind.
  Vector3 fallAcceleration() const;
  void finishWatch();

  DestructionMotionState _state;
  std::uint32_t _watcherId = 0;
  std::int32_t _smokeStarted = 0;
};

// The pitch margin of a falling aircraft in radians ([FlightModel] "pitchEpsilon" in
// degrees as last read; 5 degrees until a valid non-zero value is read).
float destructionPitchEpsilon();
