/*
 * Carries out what mission scripts and scenario events ask of live entities. A typical call
 * fetches one component from the entity (scenario link, weapon handler, status, visuals, damage
 * assessment) and acts on it at once; where the component is absent, the request is dropped or
 * answered with a default. The class holds no data of its own. The player's aircraft pointer, the
 * entity directory and the net host flag are read afresh at each call.
 */
#include "world/world_scripts.h"

#include "cockpit/mcockpit.h"
#include "entity/damage_assessment.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/net_message.h"
#include "entity/scenario_link.h"
#include "entity/status.h"
#include "entity/subpart_animation.h"
#include "entity/weapon_handler.h"
#include "mission/scenario_manager.h"
#include "net/net_communicator.h"
#include "net/net_game.h"
#include "world/world_radio.h"

MMotion* WorldScriptLink::motionOf(CEntity& entity) { return entity.motion(); }

// Key 0 stands for no entity and is answered here, without a directory search.
CEntity* WorldScriptLink::findEntity(std::uint32_t key) { return key == 0 ? nullptr : EntityDirectory::findByPackedId(key); }

// An entity without a name component answers 0, so callers can't tell that from a real type code
// of 0.
int WorldScriptLink::typeCodeOf(const CEntity& entity) {
  const EntityName* name = entity.entityName();
  return name ? name->typeCode() : 0;
}

// Any kind other than kMotion advances the trigger script.
void WorldScriptLink::advanceScript(CEntity& entity, int kind) {
  EntityScenarioLink* link = entity.scenarioLink();
  if (!link) return;
  (kind == EntityScript::kMotion ? link->motionScript() : link->triggerScript()).advance();
}

// An entry of 0 leaves that script where it is, so one script can be moved without the other: (5,
// 0) jumps the motion script to entry 5 and doesn't touch the trigger script.
void WorldScriptLink::jumpScripts(CEntity& entity, std::int32_t motionEntry, std::int32_t triggerEntry) {
  EntityScenarioLink* link = entity.scenarioLink();
  if (!link) return;
  if (motionEntry != 0) link->motionScript().jumpToEntry(motionEntry);
  if (triggerEntry != 0) link->triggerScript().jumpToEntry(triggerEntry);
}

void WorldScriptLink::fireAtPoint(CEntity& entity, const Vector3& point) {
  if (MWeaponHandler* handler = entity.weaponHandler()) handler->fireByScenarioAt(SixDegFreedom{point, Orientation()});
}

void WorldScriptLink::fireAtObject(CEntity& entity, const RecordEntityId& target, std::int32_t sureKill) {
  if (MWeaponHandler* handler = entity.weaponHandler())
    handler->fireByScenarioAtObject(EntityId(target.ObjTyp, target.SeqNm), sureKill);
}

void WorldScriptLink::destroyByScript(CEntity& entity) {
  const DamageAssessment* damage = entity.damageAssessment();
  // Immunity stops the destruction for the player's aircraft alone; another entity goes down even
  // when it is immune.
  if (&entity == playerAircraftPtr && damage && damage->immune()) return;
  if (MStatus* status = entity.status()) status->setStatus(0.0f, 5, nullEntityId());
}

void WorldScriptLink::postCockpitMessage(const std::string& text) { postPlayerCockpitMessage(text.c_str()); }

// A scripted failure of the player's aircraft goes through its cockpit, as a hit's would;
// codes outside the failure table fail nothing.
void WorldScriptLink::applyPlayerFailure(std::int32_t code) {
  // Both ends of the range are valid codes.
  if (code < FailureFlags::kFirstCode || code > FailureFlags::kLastCode) return;
  if (MCockpit* cockpit = playerAircraftPtr ? playerAircraftPtr->cockpit() : nullptr) cockpit->applyFailure(code);
}

void WorldScriptLink::killScenario(CEntity& entity) {
  if (EntityScenarioLink* link = entity.scenarioLink()) link->killScenario();
}

void WorldScriptLink::setIndestructible(CEntity& entity, bool on) {
  if (DamageAssessment* damage = entity.damageAssessment()) damage->setImmune(on);
}

void WorldScriptLink::setVisible(CEntity& entity, bool visible) {
  EntityVisuals* visuals = entity.visuals();
  if (!visuals) return;
  if (visible) visuals->show();
  else visuals->hide();
}

void WorldScriptLink::setEventReporting(CEntity& entity, bool on) {
  if (EntityScenarioLink* link = entity.scenarioLink()) link->setSensorOn(on);
}

void WorldScriptLink::switchToBrainControl(CEntity& entity) {
  if (MStatus* status = entity.status()) status->switchControlStatus(BRAIN_CONTROLLED);
}

void WorldScriptLink::setModeValue(CEntity& entity, std::int32_t value) {
  if (MStatus* status = entity.status()) status->setModeValue(value);
}

// Null subpart motion and a motion of another kind both fail the cast; out is then left as the
// caller had it.
bool WorldScriptLink::turretAngles(CEntity& entity, std::array<float, 3>& out) {
  auto* turret = dynamic_cast<SubpartAnimMotion*>(entity.subpartMotion());
  if (!turret) return false;
  out = {turret->angleA(), turret->angleB(), turret->angleC()};
  return true;
}

// Takes the angles in the order turretAngles() gives them, so a pose read there can be put back
// unchanged.
void WorldScriptLink::setTurretAngles(CEntity& entity, const std::array<float, 3>& angles) {
  auto* turret = dynamic_cast<SubpartAnimMotion*>(entity.subpartMotion());
  if (!turret) return;
  turret->setAngleA(angles[0]);
  turret->setAngleB(angles[1]);
  turret->setAngleC(angles[2]);
}

// The message is stamped with time 0.0, not the current simulation time.
void WorldScriptLink::announceScenarioEvent(std::int32_t eventId) {
  ScenarioEventNetMessage message(eventId, NetMsg::kAllPlayers);
  const SimTime stamp = 0.0;
  sendNetMessage(&message, &stamp);
}

bool WorldScriptLink::networkSession() { return isNetworkedGame(); }

bool WorldScriptLink::sessionHost() { return netHostFlag != 0; }
