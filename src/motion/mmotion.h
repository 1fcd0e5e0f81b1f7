// The motion unit of an entity (component 14): it builds motion models by type code, keeps
// the previous, current and pending ones beside its embedded standing motion, switches the
// entity from one motion to the next where the old one left it, answers the pose at a time
// through small per-time caches and forwards control inputs.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"
#include "motion/model_motion.h"
#include "motion/stationary_motion.h"

class CEntity;
class MessageStream;

// The motion models of the layers above motion (the flight models): installed by the
// world layer (UpLink<MotionModelFactory>). The factory asks it first; a code it does not
// build and that has no class in this layer falls back to the unit's embedded motion.
class MotionModelFactory {
 public:
  virtual ~MotionModelFactory() = default;
  // A model of that type code for the unit, or null for a code this factory does not build.
  virtual std::unique_ptr<ModelMotion> createMotionModel(int code, int entityKind, MMotion* owner) = 0;
};

// What a motion unit asks of its owner entity: its motion changed at t (the shape registry
// follows it), a pose to put its shape at, and its ObjectType. Installed by the world
// layer (UpLink<MotionOwner>); without it the unit acts as if its owner had no shape.
class MotionOwner {
 public:
  virtual ~MotionOwner() = default;
  virtual void motionChanged(CEntity& owner, const SimTime& t) = 0;
  virtual void placeShape(CEntity& owner, const SimTime& t, const SixDegFreedom& pose) = 0;
  virtual int objectType(const CEntity& owner) const = 0;
};

// The network side of a motion unit: the state record of its current motion on the way
// out, and a received flight-model state (types 16 and 17) on the way in. Installed by the
// world layer (UpLink<MotionStateReplicator>); without it no state is written or read.
class MotionStateReplicator {
 public:
  virtual ~MotionStateReplicator() = default;
  virtual bool writeState(MMotion& unit, ModelMotion& motion, const SimTime& t, MessageStream& out) = 0;
  virtual bool readState(MMotion& unit, int motionType, MessageStream& in) = 0;
};

class MMotion final : public MotionInputListener {
 public:
  // Starting value of the cache stamps: no time has been asked yet.
  static constexpr SimTime kNoStamp = 1.0e7;

  MMotion(CEntity* owner, int entityKind);
  ~MMotion() override;
  MMotion(const MMotion&) = delete;
  MMotion& operator=(const MMotion&) = delete;

  // The factory: the new pending motion of the code (the embedded motion where no class
  // exists); a code outside 1..31 changes nothing and answers the present pending one.
  ModelMotion* setMotionType(int code);
  // Makes a model built elsewhere the pending motion (an owned pending one is deleted).
  ModelMotion* setPendingMotion(std::unique_ptr<ModelMotion> motion);
  void switchToPendingMotion(const SimTime& t);
  void switchToPendingMotionAt(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity);
  void commitPendingMotion();
  void startCurrentMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity);
  void initNonStateMembers();
  ModelMotion* startDestruction(const SimTime& t);
  ModelMotion* enterCombat(const SimTime& t, CEntity* target);
  void stopAtCurrentLocation(const SimTime& t);

  SixDegFreedom location(const SimTime& t);
  Vector3 position(const SimTime& t);
  Orientation orientation(const SimTime& t);
  Vector3 linVelocity(const SimTime& t);
  Vector3 fireEnvelope(const SixDegFreedom* launcherPose, const Vector3* launcherVelocity, CEntity* target);
  int goodFireConditions(const SimTime& t);
  void animateSubpart(const SimTime& t, std::int32_t id, std::int32_t* shown, Vector3* offset, Orientation* orientation);
  int currentMotionType() const;

  void onMotionInput(MotionInput input) override;
  void notifyMotionChanged() {}
  void computeEntityKind();
  void setInitialPose(const SimTime& t, const SixDegFreedom& pose);
  void setInitialPose(const SimTime& t, const Vector3& location, const Orientation& orientation) {
    setInitialPose(t, SixDegFreedom{location, orientation});
  }
  void placeShape(const SimTime& t, const SixDegFreedom& pose);
  void placeShapeAtCurrentPose(const SimTime& t);
  void updateShape(const SimTime& t);

  // The current motion's type and state record, through the installed replicator.
  bool writeMotionState(const SimTime& t, MessageStream& out);
  // A received state of motion type 16 or 17; any other type is refused.
  bool readMotionState(MessageStream& in);

  // The current motion's answers the entity framework asks for.
  Vector3 currentLinAcceleration(const SimTime& t);
  int currentInMotion(const SimTime& t);
  SimTime currentTimeToPass(const SimTime& t, float distance);
  SimTime currentTimeLeftToUse(const SimTime& t);
  void stopCurrentMotion(const SimTime& t);

  CEntity* owner() const { return _owner; }
  int entityKind() const { return _entityKind; }
  ModelMotion* previousMotion() const { return _previous; }
  ModelMotion* currentMotion() const { return _current; }
  ModelMotion* pendingMotion() const { return _pending; }
  StationaryMotion& embeddedMotion() { return _embedded; }

 private:
  std::unique_ptr<ModelMotion> createMotion(int code);
  // Deletes previous when owned, then previous := current, current := pending, pending := none.
  void rotatePending();
  void clearCaches();
  void deleteIfOwned(ModelMotion*& motion, int& owned);

  CEntity* _owner;
  ModelMotion* _previous = nullptr;
  ModelMotion* _current = nullptr;
  ModelMotion* _pending = nullptr;
  int _previousOwned = 0;
  int _currentOwned = 0;
  int _pendingOwned = 0;
  StationaryMotion _embedded;
  int _entityKind;
  SixDegFreedom _poseCache;
  Orientation _orientationCache;
  SimTime _locationStamp = kNoStamp;
  SimTime _positionStamp = kNoStamp;
  SimTime _orientationStamp = kNoStamp;
};

// The bounds between which the destruction motion draws its duration, by entity kind and
// ObjectType (a Radid falls longer than the other flyers).
void destructionBounds(int entityKind, int objectType, double& lower, double& upper);

