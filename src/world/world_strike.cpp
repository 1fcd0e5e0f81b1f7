#include "world/world_strike.h"

#include <cmath>

#include "cockpit/hud_modes.h"
#include "entity/entity.h"
#include "entity/fire_request.h"
#include "entity/weapon_handler.h"
#include "mission/scenario_manager.h"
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

// The ground the impact predictor falls onto.
class StrikeTerrain final : public ImpactTerrain {
 public:
  float height(float x, float y) override { return groundHeight(x, y); }
  // Each path counts as clear without a look at the terrain, and the output point is never
  // written.
  bool clearPath(const Vector3&, const Vector3&, Vector3*) override { return true; }
};

}  // namespace

bool WorldStrikeServices::impactPoint(CEntity& aircraft, SimTime now, Vector3& impact) {
  MMotion* motion = aircraft.motion();
  if (!motion || !motion->currentMotion()) return false;
  const SixDegFreedom pose = motion->location(now);
  const Vector3 velocity = motion->linVelocity(now);
  // Stops bad motion values before they enter the predictor; its result is checked again below, so
  // impact may hold an unusable point when false is returned.
  if (!finitePoint(pose.linVec) || !finitePoint(velocity)) return false;
  StrikeTerrain terrain;
  impact = ImpactPredictor::impactPoint(pose, velocity, ImpactPredictor::kNoLimit, 0.0f, terrain);
  return finitePoint(impact);
}

// The aim point counts only on the weapon handler's path; the brain is called without it.
bool WorldStrikeServices::fireWhenReady(CEntity& aircraft, SimTime, const Vector3& aim) {
  // An aircraft with a cockpit releases through its brain: its fire interval and its stores.
  if (MBrain* brain = aircraft.brain(); brain && aircraft.cockpit()) return brain->fireWhenReady() != 0;
  MWeaponHandler* handler = aircraft.weaponHandler();
  // The rack count is tested before the current rack is looked up, and an empty rack answers false
  // without a fire request.
  if (!handler || handler->rackCount() == 0 || !finitePoint(aim)) return false;
  WeaponRack* rack = handler->rack(handler->currentRack());
  if (!rack || rack->empty()) return false;
  FireRequest request;
  request.aim = SixDegFreedom{aim, Orientation()};
  // True means the request was handed to the handler; what the handler does with it isn't checked.
  handler->fire(request, WeaponEffect::kNormal);
  return true;
}
