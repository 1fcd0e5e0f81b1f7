/*
 * Answers the AI brains by passing each question or order on to a component of the entity
 * concerned, such as its motion, status, name, weapon handler or cockpit. The only state kept here
 * is the map of brain sensors, which createSensor fills, destroySensor empties and the target and
 * lock calls search. A missing component is no error: the caller gets a neutral answer such as
 * null, false or zero, or nothing happens. Fire, countermeasure and selection calls go through
 * armedSmsOf, which may first load the aircraft, while jettison and store queries use smsOf and
 * see the stations as they are.
 */
#include "world/world_brain.h"

#include <cmath>

#include "cockpit/mcockpit.h"
#include "cockpit/navigation.h"
#include "cockpit/sensor_kinds.h"
#include "cockpit/sms_subsystem.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/net_receiver.h"
#include "entity/scenario_link.h"
#include "entity/status.h"
#include "entity/weapon_handler.h"
#include "entity/weapon_motion.h"
#include "flight/aircraft_motion.h"
#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/model_motion.h"
#include "motion/motion_targets.h"
#include "motion/motion_terrain.h"
#include "net/aircraft_messages.h"
#include "net/net_communicator.h"
#include "net/net_game.h"
#include "sound/radio_phrase.h"
#include "sound/sim_sound_manager.h"
#include "terrain/brix_api.h"
#include "world/player_weapon_stations.h"
#include "world/sensor_world_link.h"
#include "world/world_radio.h"

namespace {

SmsSubsystem* smsOf(CEntity& owner) {
  MCockpit* cockpit = owner.cockpit();
  return cockpit ? &cockpit->sms() : nullptr;
}

// An AI aircraft with empty stations takes the demo armament the first time it needs it.
SmsSubsystem* armedSmsOf(CEntity& owner) {
  SmsSubsystem* sms = smsOf(owner);
  // The player's aircraft is handed back untouched, so empty stations on it stay empty; only other
  // aircraft go on to the check below.
  if (!sms || &owner == playerAircraftPtr) return sms;
  // One occupied station is enough to leave the load alone, so a partly used load is not topped
  // up.
  for (int i = 0; i < StoreStations::kStations; ++i)
    if (sms->stations().station(i)) return sms;
  for (const PlayerWeaponStations::Load& load : PlayerWeaponStations::defaultLoad())
    sms->armStation(load.record, load.station);
  return sms;
}

}  // namespace

WorldBrainLink::WorldBrainLink() = default;
WorldBrainLink::~WorldBrainLink() = default;

MBrain* WorldBrainLink::brainOf(const CEntity& entity) { return entity.brain(); }

// The parameter entity travels as its packed key, with 0 for none, and the command goes to
// whichever motion model is current at this moment. Without a current model the command is
// dropped, not kept for later.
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

// The order is x, y, z, yaw, pitch, roll, and code that indexes a BrainPose depends on it. On
// false, out keeps its former contents.
bool WorldBrainLink::poseOf(const CEntity& entity, BrainPose& out) {
  MMotion* motion = entity.motion();
  if (!motion) return false;
  const SixDegFreedom pose = motion->location(currentSimTime());
  out = {pose.linVec.x, pose.linVec.y, pose.linVec.z, pose.angVec.yaw.value(), pose.angVec.pitch.value(),
         pose.angVec.roll.value()};
  return true;
}

// Without a status component the answer is 0, which lies outside the life status range of 1 to 5.
int WorldBrainLink::statusOf(const CEntity& entity) { return entity.status() ? entity.status()->status() : 0; }

int WorldBrainLink::objectTypeOf(const CEntity& entity) { return static_cast<int>(entity.id().ObjTyp); }

// With a player aircraft the two sides are compared, and a player without a name component has no
// enemies. Without a player aircraft the side alone decides: side 3 is hostile, side 1 is not.
bool WorldBrainLink::hostileToPlayer(const CEntity& entity) {
  const EntityName* name = entity.entityName();
  if (!name) return false;
  const EntityName* player = playerAircraftPtr ? playerAircraftPtr->entityName() : nullptr;
  if (playerAircraftPtr) return player && name->isEnemy(player->side());
  return name->side() == 2 || name->side() == 3;
}

// An entity without a network receiver counts as locally owned.
bool WorldBrainLink::hasLocalAuthority(const CEntity& entity) {
  const EntityNetReceiver* receiver = entity.netReceiver();
  return !receiver || receiver->localAuthority();
}

std::string WorldBrainLink::nameOf(const CEntity& entity) {
  const EntityName* name = entity.entityName();
  // The inner null check matters because a std::string must not be built from a null pointer.
  return name && name->name() ? std::string(name->name()) : std::string();
}

bool WorldBrainLink::hasCockpit(const CEntity& owner) { return owner.cockpit() != nullptr; }

// Reads through smsOf, so asking about the weapon never loads an empty aircraft. The maximum range
// comes from the motion parameters of the kind, and the minimum depends on the kind alone: 570
// gives 300, 565 gives 0.
BrainWeaponState WorldBrainLink::currentWeapon(CEntity& owner, CEntity*) {
  BrainWeaponState state;
  SmsSubsystem* sms = smsOf(owner);
  const std::int32_t kind = sms ? sms->currentWeaponModel() : 0;
  // Kind 0 covers both no cockpit and no weapon selected; it returns the default state before any
  // parameters are looked up.
  if (kind == 0) return state;
  state.present = true;
  state.kind = kind;
  state.maximumRange = weaponMotionParams(kind)._limitDist;
  // A missile needs room to arm and turn; the gun fires from point blank.
  state.minimumRange = kind == 565 ? 0.0f : 300.0f;
  return state;
}

float WorldBrainLink::relativeBearing(CEntity& owner, CEntity& target) {
  MCockpit* cockpit = owner.cockpit();
  return cockpit ? cockpit->relativeBearing(&target, nullptr) : 0.0f;
}

// An AI aircraft with empty stations is armed by this very call before it fires. The result is 0
// when there is no cockpit to fire through.
int WorldBrainLink::fireForBrain(CEntity& owner, CEntity* target) {
  SmsSubsystem* sms = armedSmsOf(owner);
  return sms ? sms->fireForBrain(target) : 0;
}

void WorldBrainLink::releaseCountermeasure(CEntity& owner, int kind) {
  if (SmsSubsystem* sms = armedSmsOf(owner)) sms->releaseWeapon(kind, nullptr, true);
}

bool WorldBrainLink::selectStationGroup(CEntity& owner, int group, int quantity, int spacing) {
  SmsSubsystem* sms = armedSmsOf(owner);
  return sms && sms->selectStationGroup(group, quantity, spacing) != 0;
}

bool WorldBrainLink::selectBrainWeapon(CEntity& owner, int weaponClass, int quantity, int spacing) {
  SmsSubsystem* sms = armedSmsOf(owner);
  return sms && sms->selectBrainWeapon(weaponClass, quantity, spacing) != 0;
}

// This is not the plain opposite of noStoresLeft: without a cockpit both answer false.
bool WorldBrainLink::hasStoresToJettison(CEntity& owner) {
  SmsSubsystem* sms = smsOf(owner);
  return sms && !sms->noStoresLeft();
}

void WorldBrainLink::jettisonStores(CEntity& owner) {
  if (SmsSubsystem* sms = smsOf(owner)) sms->jettisonStores();
}

// The brain of the player's aircraft moves the cockpit's steerpoint with its waypoint index;
// an index outside the cockpit's route leaves the steerpoint where it is.
void WorldBrainLink::setSteerpoint(CEntity& owner, int index) {
  if (MCockpit* cockpit = owner.cockpit()) cockpit->navigation().setSteerpoint(index);
}

BrainSensor* WorldBrainLink::sensorOf(const CEntity& owner) const {
  const auto it = _sensors.find(&owner);
  return it == _sensors.end() ? nullptr : it->second.get();
}

bool WorldBrainLink::createSensor(CEntity& owner, const BrainSensorSizing& sizing) {
  // The check has to come before the cast to unsigned below, where a capacity of -1 would turn
  // into 4294967295.
  if (sizing.queueCapacity <= 0) return false;
  auto sensor = std::make_unique<BrainSensor>(nullptr, sizing.rangeIndex, static_cast<std::uint32_t>(sizing.queueCapacity));
  sensor->setOwner(&owner);
  // A second call for the same owner replaces its sensor and destroys the old one, so pointers
  // taken from sensorOf earlier are then invalid.
  _sensors[&owner] = std::move(sensor);
  return true;
}

bool WorldBrainLink::hasSensor(const CEntity& owner) { return sensorOf(owner) != nullptr; }

// Erasing an owner that has no sensor does nothing. The map does not follow entity lifetimes, so
// this must run before the entity is deleted; a new entity at the same address would otherwise
// find the old sensor.
void WorldBrainLink::destroySensor(CEntity& owner) { _sensors.erase(&owner); }

CEntity* WorldBrainLink::acquireAirTarget(CEntity& owner) {
  BrainSensor* sensor = sensorOf(owner);
  return sensor ? sensor->acquireAirTarget() : nullptr;
}

CEntity* WorldBrainLink::acquireGroundTarget(CEntity& owner) {
  BrainSensor* sensor = sensorOf(owner);
  return sensor ? sensor->acquireGroundTarget() : nullptr;
}

// Both the sensor and the brain are needed: the brain supplies the commanded and assigned targets,
// the sensor decides what to take from them.
CEntity* WorldBrainLink::takeLeaderTarget(CEntity& owner) {
  BrainSensor* sensor = sensorOf(owner);
  const MBrain* brain = owner.brain();
  return sensor && brain ? sensor->takeLeaderTarget(brain->commandTarget(), brain->assignedTarget()) : nullptr;
}

// Threats come from the cockpit's contact list, not from the brain sensor, so an aircraft can have
// one without the other.
CEntity* WorldBrainLink::nearestThreat(CEntity& owner) {
  MCockpit* cockpit = owner.cockpit();
  return cockpit ? cockpit->contacts().nearestThreat() : nullptr;
}

void WorldBrainLink::notifyLocked(CEntity& owner, CEntity* target) {
  if (BrainSensor* sensor = sensorOf(owner)) sensor->notifyLocked(target);
}

void WorldBrainLink::notifyUnlocked(CEntity& owner, CEntity* target) {
  if (BrainSensor* sensor = sensorOf(owner)) sensor->notifyUnlocked(target);
}

bool WorldBrainLink::hasWeaponHandler(const CEntity& owner) { return owner.weaponHandler() != nullptr; }

// False means either armed or no handler at all; hasWeaponHandler tells the two apart.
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
    // The combat event is raised before the scripts are paused. Leaving combat only resumes them
    // and raises no event of its own.
    link->evCombat();
    link->pauseScripts();
  } else {
    link->resumeScripts();
  }
}

bool WorldBrainLink::networkGame() { return isNetworkedGame(); }

void WorldBrainLink::sendBrainAudio(CEntity& leader, std::int32_t audioId) {
  MissionAudioMessage message(leader.id().pack(), audioId);
  const SimTime stamp = 0.0;
  sendNetMessage(&message, &stamp);
}

bool WorldBrainLink::velocityOf(const CEntity& entity, std::array<float, 3>& out) {
  MMotion* motion = entity.motion();
  if (!motion) return false;
  const Vector3 v = motion->linVelocity(currentSimTime());
  out = {v.x, v.y, v.z};
  return true;
}

float WorldBrainLink::motionParameter(CEntity& entity, int index) {
  MMotion* motion = entity.motion();
  ModelMotion* current = motion ? motion->currentMotion() : nullptr;
  const float value = current ? current->parameter(index, currentSimTime()) : 0.0f;
  // A NaN or infinity from the motion model becomes 0 here, since every ordered comparison with a
  // NaN is false and would quietly steer a brain's decisions.
  return std::isfinite(value) ? value : 0.0f;
}

bool WorldBrainLink::dogChasing(CEntity& entity) {
  MMotion* motion = entity.motion();
  // The cast yields null for a missing model as well as for one that is not an AircraftMotion, so
  // both answer false.
  auto* aircraft = motion ? dynamic_cast<AircraftMotion*>(motion->currentMotion()) : nullptr;
  return aircraft && aircraft->isDogChasing(0, 0) != 0;
}

int WorldBrainLink::controlModeOf(const CEntity& entity) {
  return entity.status() ? entity.status()->controlMode() : 0;
}

float WorldBrainLink::damageFraction(const CEntity& entity) { return entity.status() ? entity.status()->damage() : 0.0f; }

float WorldBrainLink::modelSize(const CEntity& entity) { return entity.visuals() ? entity.visuals()->modelSize() : 0.0f; }

float WorldBrainLink::terrainHeight(float x, float y) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(x, y) : 0.0f;
}

bool WorldBrainLink::noStoresLeft(CEntity& owner) {
  SmsSubsystem* sms = smsOf(owner);
  return sms && sms->noStoresLeft();
}

int WorldBrainLink::currentStationCount(CEntity& owner) {
  SmsSubsystem* sms = smsOf(owner);
  return sms ? sms->currentStationCount() : 0;
}

float WorldBrainLink::closureRate(CEntity& owner, CEntity& target) {
  MCockpit* cockpit = owner.cockpit();
  return cockpit ? cockpit->closureRate(&target) : 0.0f;
}

float WorldBrainLink::bingoRatio(CEntity& owner) {
  MCockpit* cockpit = owner.cockpit();
  return cockpit ? cockpit->navigation().bingoRatio() : 0.0f;
}

bool WorldBrainLink::hasThreats(CEntity& owner) {
  MCockpit* cockpit = owner.cockpit();
  // A missile alone is enough to make this true, which makes hasMissiles the narrower question.
  return cockpit && (cockpit->contacts().hasThreats() || cockpit->contacts().hasMissiles());
}

bool WorldBrainLink::hasMissiles(CEntity& owner) {
  MCockpit* cockpit = owner.cockpit();
  return cockpit && cockpit->contacts().hasMissiles();
}

CEntity* WorldBrainLink::radarTarget(CEntity& owner) {
  MCockpit* cockpit = owner.cockpit();
  if (!cockpit) return nullptr;
  SensorSuite& sensors = cockpit->sensors();
  // In mode 5 a current target is enough; in other modes the suite must report hasTarget(). Either
  // way the entity returned is the cockpit's sensorTarget().
  if ((sensors.mode() == 5 && sensors.currentTarget()) || sensors.hasTarget()) return cockpit->sensorTarget();
  return nullptr;
}

bool WorldBrainLink::isFriend(const CEntity& a, const CEntity& b) {
  const EntityName* first = a.entityName();
  const EntityName* second = b.entityName();
  return first && second && first->isFriend(second->side());
}

// The question is put to the second entity's name about the first one's side, the other way round
// from isFriend. If either has no name component, they are neither friends nor enemies.
bool WorldBrainLink::isEnemy(const CEntity& a, const CEntity& b) {
  const EntityName* first = a.entityName();
  const EntityName* second = b.entityName();
  return first && second && second->isEnemy(first->side());
}

std::vector<CEntity*> WorldBrainLink::entitiesNear(CEntity& owner, float radius) {
  std::vector<CEntity*> near;
  MMotion* motion = owner.motion();
  if (!motion) return near;
  // The search is centred on the owner's position at the current simulation time; an owner without
  // motion gets an empty list.
  EntitySensorWorld().entitiesNear(motion->position(currentSimTime()), radius, near);
  return near;
}

void WorldBrainLink::sayPhrase(const std::string& templateKey, const std::string& argument) {
  PhraseArgs args;
  args.addStringValue(argument);
  RadioPhrase phrase;
  phrase.build(templateKey.c_str(), args);
  // Text and sound are independent: a phrase with empty text still goes to the sound manager, and
  // without a sound manager the text is still shown.
  if (!phrase.text().empty()) postPlayerCockpitMessage(phrase.text().c_str());
  if (simSoundManagerPtr) simSoundManagerPtr->sayPhrase(phrase);
}

void WorldBrainLink::sendWingmanCommand(CEntity& wingman, CEntity* target, int command) {
  // Both aircraft are sent as packed ids, and a target id of 0 stands for no target.
  WingmanCommandMessage message(wingman.id().pack(), target ? target->id().pack() : 0, command);
  const SimTime stamp = 0.0;
  sendNetMessage(&message, &stamp);
}
