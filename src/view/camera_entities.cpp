/*
 * Looks up entities, poses, sizes and ground height for the cameras, and answers with null, a zero
 * pose, a default size or height 0 when the source is absent.
 */
#include "view/camera_entities.h"

#include <algorithm>
#include <cmath>

#include "entity/effect_terrain.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_kinds.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

// The size the chase distances are scaled by when the entity shows no model whose
// dimensions the object layer knows: about a fighter's length.
constexpr float kDefaultObjectSize = 15.0f;

}  // namespace

CEntity* findCameraEntity(const EntityId& id) { return id.isNull() ? nullptr : EntityDirectory::find(id); }

bool isUsableCameraEntity(const CEntity* entity) {
  // Cameras keep only the id, so the directory must lead from it back to this same object, not
  // merely to some entity.
  return entity && entity->motion() && !entity->id().isNull() && EntityDirectory::find(entity->id()) == entity;
}

SixDegFreedom cameraEntityPose(CEntity* entity, const SimTime& t) {
  MMotion* motion = entity ? entity->motion() : nullptr;
  return motion ? motion->location(t) : zeroSixDegFreedom();
}

SixDegFreedom playerAircraftPose(const SimTime& t) {
  CEntity* player = playerAircraftPtr;
  if (!player || !player->motion()) return zeroSixDegFreedom();
  return player->motion()->location(t);
}

float largestObjectDimension(const CEntity& entity) {
  EffectTerrain& terrain = effectTerrain();
  float dx = 0.0f, dy = 0.0f, dz = 0.0f;
  if (!terrain.GetObjectDimensions(terrain.entityModel(entity), &dx, &dy, &dz)) return kDefaultObjectSize;
  const float largest = std::max({dx, dy, dz});
  // A largest size that is infinite, NaN, zero or negative would spoil the distance limits scaled
  // from it, so 15 takes its place.
  return std::isfinite(largest) && largest > 0.0f ? largest : kDefaultObjectSize;
}

float cameraTerrainHeight(float x, float y) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(x, y) : 0.0f;
}
