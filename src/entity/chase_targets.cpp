/*
 * Turns a chase target into a packed id and back into its motion, looked up afresh each call; key
 * 0 means no target.
 */
#include "entity/chase_targets.h"

#include "entity/entity.h"
#include "entity/entity_directory.h"

std::uint32_t EntityChaseTargets::targetKey(const CEntity& target) {
  const EntityId& id = target.id();
  return id.isNull() ? 0u : id.pack();
}

MMotion* EntityChaseTargets::targetMotion(std::uint32_t key) {
  if (key == 0) return nullptr;
  CEntity* entity = EntityDirectory::findByPackedId(key);
  return entity ? entity->motion() : nullptr;
}
