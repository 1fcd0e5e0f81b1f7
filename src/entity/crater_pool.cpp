#include "entity/crater_pool.h"

#include <cmath>

#include "entity/collision_participant.h"
#include "entity/effect_terrain.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_visuals.h"
#include "entity/shape.h"
#include "entity/shape_registry.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "motion/mmotion.h"
#include "kernel/motion_types.h"
#include "motion/stationary_motion.h"

namespace {

constexpr ObjectType kCraterType = 31;
constexpr float kNearRadius = 10.0f;
constexpr int kNoCraterKind1 = 1;
constexpr int kNoCraterKind2 = 2;
constexpr float kDefaultCraterHeight = 0.1f;
// Positions are truncated to terrain cells; beyond this the cast to int is undefined.
constexpr float kMaxCoordinate = 2.0e9f;

std::unique_ptr<CraterPool>& poolSlot() {
  static std::unique_ptr<CraterPool> pool;
  return pool;
}

float craterHeightSetting() {
  static float held = kDefaultCraterHeight;
  const float value = getProfileFloat("SFX", "CraterHeight", held);
  if (std::isfinite(value) && std::fabs(value) < 1.0e4f) held = value;
  return held;
}

// Moves the crater's motion unit to the position, keeping its orientation: its
// stationary motion when that is current, otherwise (a crater that was destroyed and is
// being taken away by another motion) a new stationary motion. Restarting the current
// motion also drops the unit's answers cached for this time, so that the shape and
// anyone asking later in the same step see the new place.
void moveCrater(MMotion& unit, const SimTime& now, const Vector3& position) {
  const Orientation orientation = unit.orientation(now);
  if (!dynamic_cast<StationaryMotion*>(unit.currentMotion())) {
    unit.currentMotion()->stopModelMotion(now);
    unit.setMotionType(MT_STATIONARY);
    unit.commitPendingMotion();
  }
  unit.startCurrentMotion(now, SixDegFreedom{position, orientation}, zeroVector());
}

}  // namespace

CraterPool::CraterPool() : _craterHeight(craterHeightSetting()) {}

CraterPool& CraterPool::instance() {
  std::unique_ptr<CraterPool>& pool = poolSlot();
  if (!pool) pool.reset(new CraterPool());
  return *pool;
}

void CraterPool::destroyInstance() { poolSlot().reset(); }

void CraterPool::addCrater(CEntity* entity) {
  if (entity) _reserve.push_back(entity->id());
}

void CraterPool::placeCrater(float x, float y) {
  const float z = effectTerrain().GetHeight(x, y) + _craterHeight;
  place(Vector3{x, y, z});
}

bool CraterPool::place(Vector3 position) {
  if (_reserve.empty()) return false;
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return false;
  if (std::fabs(position.x) > kMaxCoordinate || std::fabs(position.y) > kMaxCoordinate) return false;

  const int ix = static_cast<int>(position.x);
  const int iy = static_cast<int>(position.y);
  EffectTerrain& terrain = effectTerrain();
  if (terrain.IsTerrainOfKind(ix, iy, kNoCraterKind1) || terrain.IsTerrainOfKind(ix, iy, kNoCraterKind2)) return false;

  if (shapeRegistryPtr) {
    ShapeRecord query;
    query.radius = kNearRadius;
    query.location = position;
    EntityList near;
    shapeRegistryPtr->forEachNear(query, near);
    for (CEntity* other : near.entities())
      if (other && other->objectType() == kCraterType) return false;
  }

  CEntity* crater = EntityDirectory::find(_reserve[_next]);
  const SimTime now = currentSimTime();
  if (crater) {
    if (EntityVisuals* visuals = crater->visuals()) visuals->show();
    if (MMotion* unit = crater->motion()) moveCrater(*unit, now, position);
    if (MShape* shape = crater->shape()) {
      shape->placeAt(now);
      if (shapeRegistryPtr) {
        if (!shapeRegistryPtr->contains(crater)) shapeRegistryPtr->add(now, crater);
        shapeRegistryPtr->recordFor(crater).shape = shape->shape();
      }
    }
    if (CollisionParticipant* collision = crater->collision()) collision->configure(1);
  }
  _next = (_next + 1) % _reserve.size();
  return crater != nullptr;
}
