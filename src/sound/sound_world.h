// What the simulation's sound asks of the world above it: the clock, the entities' motion,
// engine and identity, the current camera's eye and the entities near the listener. The
// world layer answers (UpLink<SoundWorld>); without it entity sounds play unplaced and the
// listener stays where it was.
#pragma once

#include <vector>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;
class EntitySound;

// A position (metres, z up) and an orientation (radians: pitch, roll, yaw).
struct SoundPose {
  Vector3 position;
  float pitch = 0.0f;
  float roll = 0.0f;
  float yaw = 0.0f;
};

class SoundWorld {
 public:
  virtual ~SoundWorld() = default;
  // The simulation clock's time.
  virtual SimTime now() = 0;
  // The index of the entity's own sound: its ObjectType, or its weapon kind for the weapon
  // ObjectTypes 22 to 26.
  virtual int ownSoundIndex(const CEntity& owner) = 0;
  // The type of the owner's current motion model; -1 without a motion unit.
  virtual int motionModelType(const CEntity& owner) = 0;
  // The owner's location at t; false without a motion unit.
  virtual bool location(CEntity& owner, const SimTime& t, SoundPose& pose) = 0;
  // The engine of an owner with a motion unit and a cockpit: the afterburner stage and the
  // RPM fraction (1.0 at full RPM); false for any other owner.
  virtual bool engineState(CEntity& owner, const SimTime& t, int& afterburnerStage, float& rpmFraction) = 0;
  // The current camera's eye at t; false without cameras.
  virtual bool listenerPose(const SimTime& t, SoundPose& pose) = 0;
  // The sound components of the entities whose centre lies within the cube of half-side
  // (entity radius + radius) around centre, each once; radius 0 collects every entity.
  virtual void collectSounds(const Vector3& centre, float radius, std::vector<EntitySound*>& out) = 0;
};
