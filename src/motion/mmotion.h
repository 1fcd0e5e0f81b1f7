// The motion unit of an entity (component slot 14): its current and pending motion
// models, the built-in stationary motion, and the pose cache per time.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"
#include "motion/model_motion.h"

class CEntity;
struct FireRequest;

// Motion type codes named by the entity, weapon and camera code.
enum MotionTypeCode : int {
  kMotionControlled = 16,
  kMotionRealFlight = 17,
  kMotionDestruction = 20,
  kMotionHoming = 23,
  kMotionFixedWeapon = 24,
  kMotionMine = 25,
  kMotionGuided = 26,
  kMotionBallistic = 28,
  kMotionAircraft = 30,
};

// The motion models of the layers above motion (the flight models): installed by the
// world layer (UpLink<MotionModelFactory>).
class MotionModelFactory {
 public:
  virtual ~MotionModelFactory() = default;
  // A model of that type, or null for a type this factory does not build.
  virtual std::unique_ptr<ModelMotion> createMotionModel(int motionType) = 0;
};

// What a motion unit tells its owner entity: its motion changed at t, so the shape
// registry follows it. Installed by the world layer (UpLink<MotionOwner>).
class MotionOwner {
 public:
  virtual ~MotionOwner() = default;
  virtual void motionChanged(CEntity& owner, const SimTime& t) = 0;
};

// Builds a motion model for a type code: the installed factory's model where it builds
// one, the rest as stand-ins until their subsystem arrives.
std::unique_ptr<ModelMotion> createMotionModel(int motionType);

class MMotion {
 public:
  MMotion(CEntity* owner, int entityKind);
  ~MMotion();
  MMotion(const MMotion&) = delete;
  MMotion& operator=(const MMotion&) = delete;

  CEntity* owner() const { return _owner; }
  int entityKind() const { return _entityKind; }
  // Derives the motion entity kind (1 to 7) from the owner's ObjectType.
  void computeEntityKind(int ownerObjectType);

  void setInitialPose(const SimTime& t, const Vector3& location, const Orientation& orientation);
  // The pose at t; the last answer is kept with its time.
  SixDegFreedom location(const SimTime& t);
  Vector3 position(const SimTime& t);

  // Creates the pending motion of that type (deleting an owned pending one) and returns it.
  ModelMotion* setMotionType(int motionType);
  // Makes a given model the pending motion (deleting an owned pending one); for motion
  // models built outside the factory, such as scripted motions.
  ModelMotion* setPendingMotion(std::unique_ptr<ModelMotion> motion);
  void commitPendingMotion();
  void switchToPendingMotionAt(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity);
  void startCurrentMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity);
  void startDestruction(const SimTime& t);
  void stopAtCurrentLocation(const SimTime& t);
  void fireEnvelope(float& maxRange, float& middle, float& minRange, CEntity* target);
  int goodFireConditions(const FireRequest* request);
  void initNonStateMembers();

  ModelMotion* currentMotion() const { return _current; }
  ModelMotion* pendingMotion() const { return _pending.get(); }

 private:
  void refreshOwnerShape(const SimTime& t);
  void invalidateCache() {
    _locationTime = -1.0;
    _positionTime = -1.0;
  }

  CEntity* _owner;
  int _entityKind;
  ModelMotion _stationary{kStationaryMotionType};
  std::unique_ptr<ModelMotion> _ownedCurrent;
  ModelMotion* _current = &_stationary;
  std::unique_ptr<ModelMotion> _pending;
  SixDegFreedom _locationCache;
  SimTime _locationTime = -1.0;
  Vector3 _positionCache;
  SimTime _positionTime = -1.0;
};

// The weapon motion record of Weapons.ibx (one section per weapon).
struct WeaponMotionRecord {
  int typeCode = 0;
  float _limitVel = 0.0f;
  float _limitDist = 0.0f;
  float _fireReleaseInterval = 0.0f;
  int _maxNumInAir = 1;
  float _reactionTime = 0.0f;
  float _fireEndVecX = 0.0f;
  float _fireEndVecY = 0.0f;
  float _fireEndVecZ = 0.0f;
};

class WeaponMotionTable {
 public:
  static WeaponMotionTable& instance();
  // The record of a weapon type code (a default record when none is known).
  const WeaponMotionRecord& find(int typeCode, int subId = 0);
  void load();
  float debugParam(int index) const;
  int loadCount() const { return _loads; }

 private:
  WeaponMotionRecord _default;
  int _loads = 0;
};
