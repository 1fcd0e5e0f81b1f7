// The motion interface: the abstract base of every motion model, the motion type codes,
// the motion entity kinds and the control input record. A motion model answers where its
// entity is at any simulation time from its own state; it is started, frozen, resumed and
// stopped at given times and takes control inputs. Every default answers with the value of
// a model that does not move and never ends.
#pragma once

#include <cstdint>

#include "kernel/math_types.h"
#include "kernel/motion_types.h"
#include "kernel/sim_time.h"

class CEntity;
class MMotion;
class NetMessageBase;

// The motion entity kind of the owning entity.
enum EntityKind : int {
  EK_GROUND = 1,
  EK_AIRCRAFT = 2,
  EK_HELICOPTER = 3,
  EK_BOAT = 4,
  EK_WEAPON = 5,
  EK_HUMAN = 6,
  EK_OTHER = 7,
};

// The entity kind of an ObjectType code (7 for every type without one of its own).
int entityKindForObjectType(int objectType);

// Control input types of MotionInput.
enum MotionInputType : std::int32_t {
  MI_NONE = 0,
  MI_JOYSTICK = 1,
  MI_THROTTLE = 2,
  MI_THROTTLE_UP = 3,
  MI_THROTTLE_DOWN = 4,
  MI_PEDALS = 5,
  MI_FLAPS = 6,
  MI_GEAR = 7,
  MI_SPEED_BRAKES = 8,
  MI_HOOK = 9,
  MI_WEAPON_RELEASE = 10,
  MI_START_HOVER = 11,
  MI_DAMAGE = 12,
  MI_UNKNOWN_13 = 13,
  MI_PREFERENCES = 14,
  MI_AUTOPILOT = 15,
};

struct MotionInput {
  std::int32_t type = MI_NONE;
  SimTime time = 0.0;
  float value1 = 0.0f;
  float value2 = 0.0f;
  std::int32_t word1 = 0;
  std::int32_t word2 = 0;
};

// The diagnostic text of an input type.
const char* motionInputText(std::int32_t type);

class MotionInputListener {
 public:
  virtual ~MotionInputListener() = default;
  virtual void onMotionInput(MotionInput input) = 0;
};

class ModelMotion {
 public:
  ModelMotion(int motionType, int entityKind, MMotion* owner)
      : _motionType(motionType), _entityKind(entityKind), _owner(owner) {}
  virtual ~ModelMotion() = default;
  ModelMotion(const ModelMotion&) = delete;
  ModelMotion& operator=(const ModelMotion&) = delete;

  // Life cycle.
  virtual void startModelMotion(const SimTime& t);
  virtual void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity);
  virtual void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                const Vector3& velocity);
  virtual void startClonerModelMotion();
  virtual void initNonStateMemebers();
  virtual void freezeMotion(const SimTime& t);
  virtual void resumeMotion(const SimTime& t);
  virtual void stopModelMotion(const SimTime& t);

  // Inputs.
  virtual void handleMotionInput(const MotionInput* input);
  virtual void handleNetState(const NetMessageBase& message);
  virtual void handleAiCommand(std::int32_t command, std::int32_t parameter, const float* values);
  virtual void applyRemoteState(const Vector3* position, const Vector3* velocity, const void* extra,
                                std::int32_t word1, std::int32_t word2, std::int32_t word3);

  // Kinematic queries for any time.
  virtual SixDegFreedom location(const SimTime& t);
  virtual Vector3 linVelocity(const SimTime& t);
  virtual float absVelocity(const SimTime& t);
  virtual Orientation angVelocity(const SimTime& t);
  virtual Vector3 linAcceleration(const SimTime& t);
  virtual Orientation angAcceleration(const SimTime& t);
  virtual int inMotion(const SimTime& t);
  virtual Vector3 linLocation(const SimTime& t);
  virtual Orientation angLocation(const SimTime& t);
  virtual int isInHover(const SimTime& t);
  virtual int calcAircraftMotionMode(const SimTime& t);
  virtual float* vibrationLevels(float* first, float* second);
  // How sub-part id of the model is shown at t: the motion writes only what it animates
  // (the shown flag, the offset, the rotation in the orientation's roll).
  virtual void animateSubpart(const SimTime& t, std::int32_t id, std::int32_t* shown, Vector3* offset,
                              Orientation* orientation);
  virtual float parameter(std::int32_t id, const SimTime& t);

  // Identity.
  virtual int motionType() const;
  virtual int entityKind() const;

  // Fire and timing questions; 1e8 s stands for never.
  virtual Vector3 fireEnvelope(const SixDegFreedom* launcherPose, const Vector3* launcherVelocity, CEntity* target);
  virtual int goodFireConditions(const SimTime& t);
  virtual SimTime lastTimeToUse();
  virtual SimTime timeLeftToUse(const SimTime& t);
  virtual SimTime timeToPass(const SimTime& t, float distance);

  // Called by a class on itself after its pose was set from outside.
  virtual void stateChanged();

  // Tells the owning motion unit that the state changed (nothing for the embedded motion).
  void notifyChanged();
  MMotion* owner() const { return _owner; }

 protected:
  // The diagnostic line of an operation the class does not implement.
  void traceDefault(const char* operation) const;

  int _motionType;
  int _entityKind;
  MMotion* _owner;
};
