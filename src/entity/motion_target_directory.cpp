#include "entity/motion_target_directory.h"

#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_name.h"
#include "mission/scenario_manager.h"

namespace {

EntityId entityIdOf(const MotionTargetId& id) {
  EntityId e;
  e.ObjTyp = id.objectType;
  e.SeqNm = id.sequence;
  e.PrntTyp = id.parentType;
  e.PrntNum = id.parentNumber;
  return e;
}

}  // namespace

MotionTargetId EntityMotionTargets::idOf(const CEntity& entity) {
  MotionTargetId id;
  if (!entity.entityName()) return id;
  const EntityId& e = entity.id();
  id.objectType = e.ObjTyp;
  id.sequence = e.SeqNm;
  id.parentType = e.PrntTyp;
  id.parentNumber = e.PrntNum;
  id.valid = true;
  return id;
}

MMotion* EntityMotionTargets::motionOf(const MotionTargetId& id) {
  if (!id.valid) return nullptr;
  CEntity* entity = EntityDirectory::find(entityIdOf(id));
  return entity ? entity->motion() : nullptr;
}

bool EntityMotionTargets::isPlayerAircraft(const MotionTargetId& id) {
  return id.valid && playerAircraftPtr && playerAircraftPtr->entityName() && playerAircraftPtr->id() == entityIdOf(id);
}
