/*
 * Turns entities into packed identity keys and back again, with 0 standing for no entity in both
 * directions.
 */
#include "entity/motion_target_directory.h"

#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "mission/scenario_manager.h"

std::uint32_t EntityMotionTargets::keyOf(const CEntity& entity) {
  const EntityId& id = entity.id();
  return id.isNull() ? 0u : id.pack();
}

MMotion* EntityMotionTargets::motionOf(std::uint32_t key) {
  if (key == 0) return nullptr;
  CEntity* entity = EntityDirectory::findByPackedId(key);
  return entity ? entity->motion() : nullptr;
}

bool EntityMotionTargets::isPlayerAircraft(std::uint32_t key) {
  // The global player pointer is tested first because keyOf takes a reference.
  return key != 0 && playerAircraftPtr && keyOf(*playerAircraftPtr) == key;
}
