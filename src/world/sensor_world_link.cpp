/*
 * Answers the sensors' questions by asking an entity's own parts, such as its motion, name record
 * or cockpit, at the moment of the call. The class adds no fields, and a missing part gives a
 * neutral answer instead of an error. Most methods just read, but entitiesNear moves the player's
 * shape, brainLock changes who holds a lock, and markDetectedByPlayer marks the entity's status.
 */
#include "world/sensor_world_link.h"

#include "cockpit/mcockpit.h"
#include "entity/entity.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/graphic_object.h"
#include "entity/shape.h"
#include "entity/shape_registry.h"
#include "entity/status.h"
#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/model_motion.h"
#include "terrain/brix_api.h"

bool EntitySensorWorld::pose(CEntity& entity, const SimTime& t, SixDegFreedom* out) {
  MMotion* motion = entity.motion();
  if (!motion || !out) return false;
  *out = motion->location(t);
  return true;
}

// out is emptied before the registry is tested, so a caller that reuses its list does not see old
// finds when there is no registry.
void EntitySensorWorld::entitiesNear(const Vector3& centre, float radius, std::vector<CEntity*>& out) {
  out.clear();
  if (!shapeRegistryPtr) return;
  // The player's aircraft refreshes its shape only when its motion changes, so its record
  // can lie where it stood; the sensors take it where it flies now.
  if (CEntity* player = playerAircraftPtr; player && player->shape() && player->motion()) {
    // One time serves both the pose and the placing, and this has to come before the query, which
    // would otherwise search the old record.
    const SimTime now = currentSimTime();
    player->shape()->place(now, player->motion()->location(now));
  }
  ShapeRecord query;
  query.radius = radius;
  query.location = centre;
  EntityList near;
  shapeRegistryPtr->forEachNear(query, near);
  out = near.entities();
}

std::int32_t EntitySensorWorld::objectType(const CEntity& entity) { return entity.objectType(); }

std::int32_t EntitySensorWorld::typeCode(const CEntity& entity) {
  return entity.entityName() ? entity.entityName()->typeCode() : 0;
}

// The view does not own its text, so a caller that keeps the name longer has to copy it, as
// PlayerWeaponStations::name does.
std::string_view EntitySensorWorld::name(const CEntity& entity) {
  const char* text = entity.entityName() ? entity.entityName()->name() : nullptr;
  return text ? std::string_view(text) : std::string_view();
}

// A missing status gives -1, which keeps it apart from a real status of 0.
std::int32_t EntitySensorWorld::status(const CEntity& entity) {
  return entity.status() ? entity.status()->status() : -1;
}

bool EntitySensorWorld::visible(const CEntity& entity) { return entity.visuals() && entity.visuals()->visible(); }

bool EntitySensorWorld::isEnemy(const CEntity& candidate, const CEntity& owner) {
  const EntityName* theirs = candidate.entityName();
  const EntityName* ours = owner.entityName();
  return theirs && ours && theirs->isEnemy(ours->side());
}

std::uint32_t EntitySensorWorld::key(const CEntity& entity) { return entity.id().pack(); }

MCockpit* EntitySensorWorld::cockpit(CEntity& entity) { return entity.cockpit(); }

// The first owner to lock keeps the lock, and only that owner can release it. If A locks and then
// B does, B is ignored; B's unlock changes nothing, and A's unlock clears it.
void EntitySensorWorld::brainLock(CEntity& target, CEntity& owner, bool locked) {
  MBrain* brain = target.brain();
  if (!brain) return;
  if (locked) {
    if (!brain->lockedBy()) brain->setLockedBy(&owner);
  } else if (brain->lockedBy() == &owner) {
    brain->setLockedBy(nullptr);
  }
}

float EntitySensorWorld::speed(CEntity& entity, const SimTime& t) {
  MMotion* motion = entity.motion();
  ModelMotion* current = motion ? motion->currentMotion() : nullptr;
  return current ? current->absVelocity(t) : 0.0f;
}

Vector3 EntitySensorWorld::velocity(CEntity& entity, const SimTime& t) {
  MMotion* motion = entity.motion();
  return motion ? motion->linVelocity(t) : Vector3{};
}

bool EntitySensorWorld::ecmActive(CEntity& entity) { return entity.cockpit() && entity.cockpit()->sms().ecmActive(); }

void EntitySensorWorld::markDetectedByPlayer(CEntity& entity) {
  if (MStatus* status = entity.status()) status->markDetectedByPlayer();
}

float EntitySensorWorld::terrainHeight(float x, float y) {
  BrixAPI* terrain = graphicsTerrain();
  return terrain ? terrain->GetHeight(x, y) : 0.0f;
}

// Without terrain nothing can block the view, so the answer is true. The three values the call
// fills in are not used.
bool EntitySensorWorld::lineOfSight(const Vector3& from, const Vector3& to) {
  BrixAPI* terrain = graphicsTerrain();
  if (!terrain) return true;
  float hx = 0.0f;
  float hy = 0.0f;
  float hz = 0.0f;
  return terrain->LineOfSight(from.x, from.y, from.z, to.x, to.y, to.z, &hx, &hy, &hz) != 0;
}
