// The world hooks of the entity components that explosions and smoke trails answer: an
// immediate explosion of a destroyed entity goes to the explosion manager, smoke trails
// to the smoke-trail list. Whoever installs the program's world hooks derives from this
// (or installs it as it stands) so that those calls reach the world managers.
#pragma once

#include "entity/world_hooks.h"

class EffectWorldHooks : public EntityWorldHooks {
 public:
  void createExplosion(const SixDegFreedom& pose, const EntityId& id, int typeCode) override;
  void addSmokeTrail(CEntity* entity, int kind) override;
  void removeSmokeTrail(CEntity* entity) override;
};
