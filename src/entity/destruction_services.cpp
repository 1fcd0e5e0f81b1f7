/*
 * Turns the requests of a falling wreck into calls on the explosion manager, the world hooks and
 * the entity's status. Explosions on the way down are queued as records that hold a pose but no
 * entity, while the crash goes to createExplosion with the entity's id. While there is no
 * explosion manager, both kinds are dropped silently.
 */
#include "entity/destruction_services.h"

#include "entity/entity.h"
#include "entity/explosion_manager.h"
#include "entity/status.h"
#include "entity/world_hooks.h"

namespace {

// The explosion of a destruction or a crash: a loud one with its own animation.
constexpr float kDestructionSound = 1000.0f;
constexpr int kDestructionAnimation = 24;

QueuedExplosion destructionExplosion(const SixDegFreedom& pose) {
  QueuedExplosion record;
  record.pose = pose;
  record.soundParameter = kDestructionSound;
  record.sizeClass = 0;
  record.time = 0.0;
  record.soundKey = 0;
  record.effectCode = kDestructionAnimation;
  record.spare = 0;
  return record;
}

}  // namespace

void EntityDestructionServices::queueExplosion(const SixDegFreedom& pose) {
  if (explosionManagerPtr) explosionManagerPtr->add(destructionExplosion(pose));
}

void EntityDestructionServices::addSmokeTrail(CEntity& entity, int kind) { entityWorldHooks().addSmokeTrail(&entity, kind); }

void EntityDestructionServices::removeSmokeTrails(CEntity& entity) { entityWorldHooks().removeSmokeTrail(&entity); }

void EntityDestructionServices::crashExplosion(CEntity& entity, const SixDegFreedom& pose) {
  if (!explosionManagerPtr) return;
  ExplosionInfo info;
  info.id = entity.id();
  info.typeCode = 0;
  info.offset = pose.linVec;
  // Whether the wreck is known to the network peers.
  info.word = entity.netReceiver() ? 1 : 0;
  explosionManagerPtr->createExplosion(pose, info);
}

void EntityDestructionServices::markKilled(CEntity& entity) {
  MStatus* status = entity.status();
  // An entity that is already destroyed or killed keeps the status it has, so a second call for
  // the same wreck changes nothing.
  if (!status || status->status() == LifeStatus::kDestroyed || status->status() == LifeStatus::kKilled) return;
  status->setStatus(0.0f, LifeStatus::kKilled, nullEntityId());
}
