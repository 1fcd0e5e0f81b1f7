/*
 * Turns the entity records of a mission into live entities and answers the mission side's
 * questions about entities and cameras. create() checks a record, writes its start state to a
 * message stream, builds the kind that fits and then sets name, scenario link, models, weapons,
 * collision and control mode, in that order. The builder owns the result until clear(), while
 * callers and the player globals hold plain pointers. The facts and camera classes keep no state
 * here: they read entity components, the shape registry and the camera set on each call, and allow
 * for a component or global that is absent.
 */
#include "world/mission_entities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cockpit/mcockpit.h"
#include "entity/collision_participant.h"
#include "entity/crater_pool.h"
#include "entity/damage_assessment.h"
#include "entity/entity_directory.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/scenario_link.h"
#include "entity/shape_registry.h"
#include "entity/status.h"
#include "entity/weapon_handler.h"
#include "kernel/message_stream.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_path_table.h"
#include "motion/motion_terrain.h"
#include "platform/paths.h"
#include "terrain/brix_api.h"
#include "entity/subpart_motion.h"
#include "view/camera_manager.h"
#include "view/scene.h"
#include "world/sim_services.h"

namespace {

constexpr float kDegrees = kPiF / 180.0f;
constexpr int kControlledAircraftType = 28;
constexpr int kAircraftModelValue = 240;
constexpr int kCraterType = 31;
constexpr float kDefaultSize = 5.0f;

// Each coordinate may lie on the limit but not past it, on either side of zero; the yaw has only
// to be finite, so 720 degrees passes.
bool placeable(const EntityInfo& info) {
  const float limit = MotionPathTable::kLargestCoordinate;
  return std::isfinite(info.x) && std::isfinite(info.y) && std::isfinite(info.z) && std::isfinite(info.yaw) &&
         std::fabs(info.x) <= limit && std::fabs(info.y) <= limit && std::fabs(info.z) <= limit;
}

template <class Kind>
std::unique_ptr<CEntity> makeKind(const EntityId& id, MessageStream& start) {
  auto entity = std::make_unique<Kind>(id);
  // A failed init() deletes the new entity here, and the caller gets null.
  if (!entity->init(start)) return nullptr;
  return entity;
}

void setEntityModels(CEntity& entity, const ObjectInfo& object) {
  EntityVisuals* visuals = entity.visuals();
  if (!visuals) return;
  const int type = object.objectType;
  const int model = object.representations[0];
  const int second = object.representations[1];
  // These types leave with their slots cleared, before the show or hide choice at the end is
  // reached.
  if (type == 17 || type == 18 || type == 27) {
    visuals->clearSlots();
    return;
  }
  if (type == 12 || type == 13 || type == 29) {
    visuals->setModel(1, model, 2);
    // With type 12 and a first representation of 7, this call passes 7 when object.model is 400
    // and 0 when it is 300.
    visuals->setModel(1, object.model == 400 || object.model == 410 ? model : 0, 3);
  } else {
    visuals->setModel(0, model, 2);
    visuals->setModel(0, 0, 3);
  }
  visuals->setModel(0, model, 1);
  // A second representation of 0 or 1, or one equal to the first, is left out.
  if (second > 1 && second != model) visuals->setModel(0, second, 4);
  if (object.field1430 != 0) visuals->show();
  else visuals->hide();
}

void armEntity(const EntityInfo& info, CEntity& entity, const ObjectInfo& object,
               const NumberKeyedMap<WeaponInfo>& weapons) {
  // The toughness is set ahead of the armed test, so unarmed entities get theirs too; a zero or
  // non-finite value keeps what the entity already has.
  if (object.field1390 != 0.0f && std::isfinite(object.field1390))
    if (DamageAssessment* damage = entity.damageAssessment()) damage->setToughness(object.field1390);
  if (info.armed == 0) return;
  int racks = 0;
  for (const ArmamentStation& station : info.stations) {
    if (station.weaponId == 0 || station.weaponId == 0xFFFFFFFFu) continue;
    const WeaponInfo* weapon = weapons.find(station.weaponId);
    // An unknown weapon ends the arming (a mission without a game-settings block).
    if (!weapon) return;
    if (object.objectType == kControlledAircraftType) {
      // An aircraft's stations are its cockpit's stores.
      if (MCockpit* cockpit = entity.cockpit()) {
        StoresRecord record;
        record.kind = weapon->kind;
        record.blastPower = weapon->value1860;
        record.blastRadius = weapon->value1870;
        record.weightLb = weapon->value1880;
        record.lateralLoad = static_cast<float>(weapon->field1850);
        record.spare = weapon->field1890;
        record.modelId = weapon->representation;
        // The count is unsigned and the record's is signed: a count of 0xFFFFFFFF is held at
        // 0x7FFFFFFF instead of turning negative.
        record.rounds = static_cast<std::int32_t>(std::min<std::uint32_t>(station.count, 0x7FFFFFFF));
        record.name = weapon->name;
        cockpit->armStation(record, station.station);
      }
      continue;
    }
    MWeaponHandler* handler = entity.weaponHandler();
    // Other entities take weapons from their first two usable stations only. Skipped stations
    // don't count towards the two, and the loop still runs on through the rest.
    if (!handler || racks >= 2) continue;
    ++racks;
    handler->addWeapon(ScenarioManager::weaponKindOfType(weapon->kind), weapon->kind, weapon->name.c_str(),
                       weapon->value1860, weapon->value1870, weapon->value1880, static_cast<float>(weapon->field1850),
                       weapon->field1890, weapon->representation);
  }
}

void setEntityCollision(CEntity& entity, const ObjectInfo& object) {
  CollisionParticipant* collision = entity.collision();
  if (!collision) return;
  if (object.field1420 != 0) collision->configure(0);
  else collision->detach();
}

}  // namespace

MissionEntityBuilder::~MissionEntityBuilder() { clear(); }

// Returns a plain pointer to an entity the builder keeps, or null with nothing added when the
// place is unusable, the identity is taken or init() fails. The refusals all come before the
// entity is listed, so a partly set up one never stays behind.
CEntity* MissionEntityBuilder::create(const EntityInfo& info, const ObjectInfo& object,
                                      const NumberKeyedMap<WeaponInfo>& weapons) {
  if (!placeable(info)) return nullptr;
  const EntityId id(info.entityId.ObjTyp, info.entityId.SeqNm);
  if (EntityDirectory::find(id)) return nullptr;  // an identity the world already has
  float size = object.objectType == 18 ? static_cast<float>(info.zero) : object.field1380;
  // Written as a negated test so that NaN fails it as well: 0, -2, NaN and infinity all become 5.
  if (!(size > 0.0f) || !std::isfinite(size)) size = kDefaultSize;
  MessageStream start;
  // The record's yaw is in degrees and the start state takes radians, so 90 becomes about 1.571;
  // the other two angles start at zero.
  writeEntityStartState(start, {Vector3(info.x, info.y, info.z), Orientation(0.0f, 0.0f, info.yaw * kDegrees),
                                info.field720, size});
  std::unique_ptr<CEntity> built;
  // The aircraft test comes first, so an aircraft with no armament is still a CONTROLLEDAIRCRAFT
  // and not an UnarmedObject.
  if (object.objectType == kControlledAircraftType || object.model == kAircraftModelValue)
    built = makeKind<CONTROLLEDAIRCRAFT>(id, start);
  else if (info.armed == 0)
    built = makeKind<UnarmedObject>(id, start);
  else
    built = makeKind<ArmedObject>(id, start);
  if (!built) return nullptr;
  CEntity& entity = *built;
  if (EntityName* name = entity.entityName()) {
    name->setTypeCode(object.model);
    name->setName(info.name.c_str(), info.name.size());
  }
  if (EntityScenarioLink* link = entity.scenarioLink()) {
    ScenarioEntityDefinition definition;
    definition.hitEventId = info.groupValues[0];
    definition.destroyEventId = info.groupValues[1];
    definition.combatEventId = info.groupValues[2];
    definition.notDestroyedEventId = info.groupValues[3];
    definition.leftEventId = info.groupValues[4];
    definition.reachedEventId = info.groupValues[5];
    definition.reachDistance = std::isfinite(info.group5Field840) ? info.group5Field840 : 0.0;
    definition.targetId = EntityId(info.referencedEntity.ObjTyp, info.referencedEntity.SeqNm);
    link->initFromDefinition(definition);
  }
  setEntityModels(entity, object);
  // The cockpit takes its type from the aircraft's model before its stores are racked and
  // before it starts.
  if (MCockpit* cockpit = entity.cockpit()) cockpit->selectType();
  armEntity(info, entity, object, weapons);
  setEntityCollision(entity, object);
  if (MStatus* status = entity.status()) {
    status->switchControlStatus(info.field800Flag != 0 ? BRAIN_CONTROLLED : MISSION_CONTROLLED);
    status->setMissionWord(0, info.field810);
    status->setMissionWord(1, info.field860);
  }
  if (object.objectType == kCraterType) CraterPool::instance().addCrater(&entity);
  // Ownership moves into the list, but the object itself stays where it is, so the reference
  // returned below and the pointer given to the crater pool remain good until clear().
  _entities.push_back(std::move(built));
  return &entity;
}

void MissionEntityBuilder::loadGraphicRep(const GraphicRepInfo& rep) {
  if (!scenePtr || rep.text.empty()) return;
  const std::string file = rep.text.substr(0, 255);
  // A value that is zero, negative or not finite is replaced by 1.
  scenePtr->loadObject(file.c_str(), "", rep.number, 0, std::isfinite(rep.value) && rep.value > 0.0f ? rep.value : 1.0f,
                       0);
}

void MissionEntityBuilder::start() {
  for (const std::unique_ptr<CEntity>& entity : _entities)
    if (MStatus* status = entity->status()) status->revive(0, nullptr);
}

void MissionEntityBuilder::clear() {
  // Taken by value, because the loop may reset the stored id to null when it meets the player's
  // entity.
  const EntityId playerId = playerEntityIdCopy();
  // The weapons and the launchers go before their targets; the first built goes last.
  while (!_entities.empty()) {
    CEntity* entity = _entities.back().get();
    // The globals are cleared before pop_back() deletes the entity, so nothing run by its
    // destructor or afterwards finds a pointer to it there.
    if (playerEntityPtr == entity) playerEntityPtr = nullptr;
    if (playerAircraftPtr == entity) playerAircraftPtr = nullptr;
    if (!playerId.isNull() && entity->id() == playerId) playerEntityIdCopy() = nullEntityId();
    _entities.pop_back();
  }
}

std::string MissionEntityBuilder::missionListPath() {
  BrixAPI* terrain = motionTerrain();
  // Without a terrain object the standard list is chosen; the low-resolution one needs a terrain
  // that reports no 3D hardware.
  const bool low = terrain && terrain->IsHardware3D() == 0;
  const std::string list = low ? getProfileStdString("Scenario", "LowResMissionsIniFile", "Resource\\missions\\MISSIONLIST.low")
                               : getProfileStdString("Scenario", "MissionsIniFile", "Resource\\missions\\MISSIONLIST.ibx");
  return kov::platform::resolvePath(list);
}

// A component the entity lacks leaves its fields at their defaults, so readers should look at
// hasStatus and hasName before trusting them. The position is not filled in here but by placeOf().
EntityFacts WorldMissionEntityFacts::factsOf(const CEntity& entity) {
  EntityFacts f;
  if (const MStatus* status = entity.status()) {
    f.hasStatus = true;
    f.status = status->status();
    f.controlMode = status->controlMode();
    f.debriefRole = status->missionWord(0);
    f.deaths = status->deaths();
    f.kills = status->kills();
  }
  const EntityId& id = entity.id();
  f.id.ObjTyp = id.ObjTyp;
  f.id.SeqNm = id.SeqNm;
  f.id.PrntTyp = id.PrntTyp;
  f.id.PrntNum = id.PrntNum;
  f.id.key = id.key;
  f.objectClass = id.ObjTyp;
  if (const EntityName* name = entity.entityName()) {
    f.hasName = true;
    f.typeCode = static_cast<std::uint32_t>(name->typeCode());
    f.side = name->side();
    if (name->name()) f.name = name->name();
  }
  f.hasScenarioLink = entity.scenarioLink() != nullptr;
  return f;
}

void WorldMissionEntityFacts::placeOf(const CEntity& entity, EntityFacts& f) {
  MMotion* motion = entity.motion();
  if (!motion) return;
  // The pose is worked out for the current simulation time; an entity without motion keeps the
  // place already in the facts.
  const SixDegFreedom pose = motion->location(currentSimTime());
  f.x = pose.linVec.x;
  f.y = pose.linVec.y;
  f.z = pose.linVec.z;
  f.heading = pose.angVec.yaw.value();
}

bool WorldMissionEntityFacts::isFriend(std::int32_t side, std::int32_t otherSide) {
  // Side 0 has no friends, not even itself: 2 and 2 are friends, 0 and 0 are not.
  return side == otherSide && side != 0;
}

std::vector<CEntity*> WorldMissionEntityFacts::registeredEntities() {
  std::vector<CEntity*> found;
  if (!shapeRegistryPtr) return found;
  // Goes by the shape registry and not by a builder's list; records with no entity are passed
  // over, so the result holds no null pointers.
  for (const ShapeRegistryRecord& record : shapeRegistryPtr->records())
    if (record.entity) found.push_back(record.entity);
  return found;
}

void WorldMissionEntityFacts::reportNotDestroyed(CEntity& entity) {
  if (EntityScenarioLink* link = entity.scenarioLink()) link->evNotDestroy();
}

int WorldMissionEntityFacts::revivalLimit() {
  const ShellServices* shell = UpLink<ShellServices>::get();
  // Without shell services the limit falls back to 4.
  return shell ? shell->revivalLimit() : 4;
}

void WorldMissionEntityFacts::switchControl(CEntity& entity, int mode) {
  if (MStatus* status = entity.status()) status->switchControlStatus(mode);
}

bool WorldMissionCameras::exist() { return cameraSetPtr != nullptr; }

CEntity* WorldMissionCameras::viewedEntity() {
  return cameraSetPtr ? cameraSetPtr->current().getEntity() : nullptr;
}

void WorldMissionCameras::viewFromCockpit() {
  if (!cameraSetPtr) return;
  const SimTime now = currentSimTime();
  cameraSetPtr->main().setViewMode(&now, VIEW_COCKPIT, playerAircraftPtr);
}

void WorldMissionCameras::flyByView(CEntity& entity) {
  if (!cameraSetPtr) return;
  const SimTime now = currentSimTime();
  cameraSetPtr->main().setFlyByView(&now, &entity, VIEW_FLY_BY);
}

void WorldMissionCameras::showExterior(CEntity& entity) {
  if (EntityVisuals* visuals = entity.visuals()) visuals->setDisplayState(1);
  // The flag is cleared only on an entity that has both a cockpit and subpart motion.
  if (entity.cockpit() && entity.subpartMotion()) entity.subpartMotion()->setFlag(0);
}
