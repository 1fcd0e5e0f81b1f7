/*
 * Passes explosions and smoke trails to their managers through global pointers. While a manager is
 * absent its calls do nothing, so callers need no check of their own.
 */
#include "entity/effect_world_hooks.h"

#include "entity/explosion_manager.h"
#include "entity/smoke_trail_list.h"

void EffectWorldHooks::createExplosion(const SixDegFreedom& pose, const EntityId& id, int typeCode) {
  if (!explosionManagerPtr) return;
  ExplosionInfo info;
  info.id = id;
  info.typeCode = typeCode;
  explosionManagerPtr->createExplosion(pose, info);
}

void EffectWorldHooks::addSmokeTrail(CEntity* entity, int kind) {
  if (smokeTrailListPtr) smokeTrailListPtr->add(entity, kind);
}

void EffectWorldHooks::removeSmokeTrail(CEntity* entity) {
  if (smokeTrailListPtr) smokeTrailListPtr->remove(entity);
}
