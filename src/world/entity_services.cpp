/*
 * Answers questions and passes on requests about an entity by fetching the part concerned (status,
 * net receiver, motion, brain, visuals, collision or name) on each call. Nothing is kept between
 * calls, so an answer reflects the entity as it is now. Where a part may be missing, a query gives
 * a neutral answer and a request does nothing.
 */
#include "world/entity_services.h"

#include "entity/collision_participant.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/net_receiver.h"
#include "entity/status.h"
#include "entity/weapon.h"

int WorldEntityServices::controlMode(const CEntity& entity) const {
  // An entity without a status counts as uncontrolled, so viewModeRequest() ignores such a player
  // and the wingman view skips such a partner.
  const MStatus* status = entity.status();
  return status ? status->controlMode() : UNCONTROLLED;
}

int WorldEntityServices::lifeStatus(const CEntity& entity) const {
  const MStatus* status = entity.status();
  return status ? status->status() : 0;
}

std::uint32_t WorldEntityServices::packedId(const CEntity& entity) const { return entity.id().pack(); }

CEntity* WorldEntityServices::findByPackedId(std::uint32_t key) const { return EntityDirectory::findByPackedId(key); }

bool WorldEntityServices::hasLocalAuthority(const CEntity& entity) const {
  const EntityNetReceiver* receiver = entity.netReceiver();
  // Without a net receiver the answer is false, and in a team game no revival is scheduled for
  // that entity.
  return receiver && receiver->localAuthority();
}

int WorldEntityServices::timesDestroyed(const CEntity& entity) const {
  const MStatus* status = entity.status();
  return status ? status->deaths() : 0;
}

void WorldEntityServices::revivePlayer(CEntity& entity) {
  if (MStatus* status = entity.status()) status->revivePlayer();
}

MMotion* WorldEntityServices::motion(const CEntity& entity) const { return entity.motion(); }

MBrain* WorldEntityServices::brain(const CEntity& entity) const { return entity.brain(); }

void WorldEntityServices::enableCollision(CEntity& entity) {
  if (CollisionParticipant* collision = entity.collision()) collision->configure(1);
}

void WorldEntityServices::refreshVisuals(CEntity& entity) {
  if (EntityVisuals* visuals = entity.visuals()) visuals->requestRedraw();
}

void WorldEntityServices::setVisualsTracked(CEntity& entity) {
  if (EntityVisuals* visuals = entity.visuals()) visuals->setTracked(true);
}

bool WorldEntityServices::hasNullParentId(const CEntity& weapon) const {
  const EntityName* name = weapon.entityName();
  // A weapon without a name counts as having no parent, so the camera handover still accepts it.
  return !name || name->id().parentId().isNull();
}

// Weapon targets come with the weapon entities.
CEntity* WorldEntityServices::weaponTarget(const CEntity& weapon) const {
  // Anything that is not a weapon gives null, which the camera handover treats as having no
  // target.
  const MWeapon* asWeapon = weapon.asWeapon();
  return asWeapon ? asWeapon->targetEntity() : nullptr;
}
