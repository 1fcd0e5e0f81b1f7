// The calls the entity components make into world services whose own interfaces do not
// offer them yet: the explosion of a destroyed entity, smoke trails, force feedback on
// the player's stick and the ejection manager's parachute reserve. The default
// implementation does nothing; the subsystems install theirs as they arrive, tests
// install recorders.
#pragma once

#include "entity/entity_id.h"
#include "kernel/math_types.h"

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
};

// The installed services (a do-nothing set when none is installed).
EntityWorldHooks& entityWorldHooks();
// Installs services (not owned); null restores the do-nothing set.
void setEntityWorldHooks(EntityWorldHooks* hooks);
