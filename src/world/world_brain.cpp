#include "world/world_brain.h"

#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/entity_name.h"
#include "entity/net_receiver.h"
#include "entity/scenario_link.h"
#include "entity/status.h"
#include "entity/weapon_handler.h"
#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/model_motion.h"
#include "motion/motion_targets.h"

MBrain* WorldBrainLink::brainOf(const CEntity& entity) { return entity.brain(); }

void WorldBrainLink::sendAiCommand(CEntity& owner, int command, CEntity* parameter, const BrainPose& pose) {
  MMotion* motion = owner.motion();
  ModelMotion* current = motion ? motion->currentMotion() : nullptr;
  if (!current) return;
  const std::int32_t key = parameter ? static_cast<std::int32_t>(entityKeyOf(parameter)) : 0;
  current->handleAiCommand(command, key, pose.data());
}

bool WorldBrainLink::flownByFlightModel(const CEntity& owner) {
  const MMotion* motion = owner.motion();
  return motion && motion->currentMotionType() == 30;
}

bool WorldBrainLink::poseOf(const CEntity& entity, BrainPose& out) {
  MMotion* motion = entity.motion();
  if (!motion) return false;
  const SixDegFreedom pose = motion->location(currentSimTime());
  out = {pose.linVec.x, pose.linVec.y, pose.linVec.z, pose.angVec.yaw.value(), pose.angVec.pitch.value(),
         pose.angVec.roll.value()};
  return true;
}

int WorldBrainLink::statusOf(const CEntity& entity) { return entity.status() ? entity.status()->status() : 0; }

int WorldBrainLink::objectTypeOf(const CEntity& entity) { return static_cast<int>(entity.id().ObjTyp); }

bool WorldBrainLink::hostileToPlayer(const CEntity& entity) {
  const EntityName* name = entity.entityName();
  if (!name) return false;
  const EntityName* player = playerAircraftPtr ? playerAircraftPtr->entityName() : nullptr;
  if (playerAircraftPtr) return player && name->isEnemy(player->side());
  return name->side() == 2 || name->side() == 3;
}

bool WorldBrainLink::hasLocalAuthority(const CEntity& entity) {
  const EntityNetReceiver* receiver = entity.netReceiver();
  return !receiver || receiver->localAuthority();
}

std::string WorldBrainLink::nameOf(const CEntity& entity) {
  const EntityName* name = entity.entityName();
  return name && name->name() ? std::string(name->name()) : std::string();
}

bool WorldBrainLink::hasCockpit(const CEntity& owner) { return owner.cockpit() != nullptr; }

bool WorldBrainLink::hasWeaponHandler(const CEntity& owner) { return owner.weaponHandler() != nullptr; }

bool WorldBrainLink::weaponHandlerSafe(const CEntity& owner) {
  const MWeaponHandler* handler = owner.weaponHandler();
  return handler && handler->currentStateNow() == ArmSafe::kSafe;
}

void WorldBrainLink::setArmed(CEntity& owner, int state) {
  if (MWeaponHandler* handler = owner.weaponHandler()) handler->setSafe(state);
}

void WorldBrainLink::enterCombat(CEntity& owner, CEntity* target, SimTime now) {
  if (MMotion* motion = owner.motion()) motion->enterCombat(now, target);
}

void WorldBrainLink::combatScripts(CEntity& owner, bool entering) {
  EntityScenarioLink* link = owner.scenarioLink();
  if (!link) return;
  if (entering) {
    link->evCombat();
    link->pauseScripts();
  } else {
    link->resumeScripts();
  }
}

bool WorldBrainLink::networkGame() { return isNetworkedGame(); }
