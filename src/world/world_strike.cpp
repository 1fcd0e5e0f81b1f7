#include "world/world_strike.h"

#include <cmath>

#include "entity/entity.h"
#include "entity/fire_request.h"
#include "entity/weapon_handler.h"
#include "motion/mmotion.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

// The ground where no terrain is installed.
constexpr float kHeightWithoutTerrain = 0.1f;

float groundHeight(float x, float y) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(x, y) : kHeightWithoutTerrain;
}

bool finitePoint(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool WorldStrikeServices::impactPoint(CEntity& aircraft, SimTime now, Vector3& impact) {
  MMotion* motion = aircraft.motion();
  if (!motion || !motion->currentMotion()) return false;
  return ballisticImpact(motion->position(now), motion->linVelocity(now), groundHeight, impact);
}

bool WorldStrikeServices::fireWhenReady(CEntity& aircraft, SimTime, const Vector3& aim) {
  MWeaponHandler* handler = aircraft.weaponHandler();
  if (!handler || handler->rackCount() == 0 || !finitePoint(aim)) return false;
  WeaponRack* rack = handler->rack(handler->currentRack());
  if (!rack || rack->empty()) return false;
  FireRequest request;
  request.aim = SixDegFreedom{aim, Orientation()};
  handler->fire(request, WeaponEffect::kNormal);
  return true;
}
