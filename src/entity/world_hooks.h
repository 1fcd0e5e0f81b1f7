// The calls the entity components make into world services whose own interfaces do not
// offer them yet, or that live in the layers above the simulation: the explosion of a
// destroyed entity, smoke trails, force feedback on the player's stick, the ejection
// manager's parachute reserve and the current camera. The base class does nothing; the
// world layer installs its set through UpLink<EntityWorldHooks> (world/world_hooks.h),
// tests install recorders. While no set is installed, explosions and smoke trails go to
// the world managers (EffectWorldHooks) and the rest does nothing.
#pragma once

#include "entity/entity_id.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;

// The force-feedback effects the status plays for the player.
enum class ForceEffect { AttackedForce, AttackedWeakForce, Crash, StopInjured, Injured };

class EntityWorldHooks {
 public:
  virtual ~EntityWorldHooks() = default;
  // An immediate explosion of the entity with that id and type code at the pose.
  virtual void createExplosion(const SixDegFreedom& pose, const EntityId& id, int typeCode) {
    (void)pose, (void)id, (void)typeCode;
  }
  virtual void addSmokeTrail(CEntity* entity, int kind) { (void)entity, (void)kind; }
  // Removes every smoke-trail emitter of the entity.
  virtual void removeSmokeTrail(CEntity* entity) { (void)entity; }
  virtual void forceFeedback(ForceEffect effect) { (void)effect; }
  // Keeps a parachute entity hidden in reserve for a later ejection.
  virtual void addParachuter(CEntity* entity) { (void)entity; }
  // The current camera of the camera set: the second entity of its state (the one the
  // eye sits in), its view mode (-1 without a camera), and a switch of its view mode.
  virtual CEntity* currentCameraSecondEntity() { return nullptr; }
  virtual int currentCameraViewMode() { return -1; }
  virtual void setCurrentCameraViewMode(const SimTime& t, int mode, CEntity* entity) {
    (void)t, (void)mode, (void)entity;
  }
};

// The installed services (the effect-routing set when none is installed).
EntityWorldHooks& entityWorldHooks();
