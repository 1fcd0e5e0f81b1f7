#include "world/demo_mission.h"

#include <cmath>
#include <cstring>

#include "entity/damage_assessment.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/fire_request.h"
#include "entity/status.h"
#include "entity/weapon.h"
#include "entity/weapon_handler.h"
#include "entity/weapon_motion.h"
#include "flight/aircraft_motion.h"
#include "kernel/message_stream.h"
#include "kernel/motion_types.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "motion/dogfight_motion.h"
#include "motion/mmotion.h"
#include "motion/motion_path_table.h"
#include "motion/motion_terrain.h"
#include "motion/path_motion.h"
#include "terrain/brix_api.h"
#include "view/scene.h"

namespace {

constexpr float kDegrees = kPiF / 180.0f;
// The default fighter's aircraft type (the first record of the aircraft database).
constexpr std::int32_t kFighterType = 100;
// The fighter models stand on wheels this far below their origin.
constexpr float kFighterGearHeight = 1.9f;
// Where the approach mission starts: this far before the runway's threshold, this high.
constexpr float kApproachDistance = 16000.0f;
constexpr float kApproachAltitude = 1000.0f;
constexpr float kEnemyHeight = 1500.0f;
constexpr float kEnemySpeed = 200.0f;
constexpr float kConvoySpeed = 12.0f;
constexpr int kConvoyLaps = 6;

// The Scene ids of the mission's models and their files in the 3D objects folder.
struct ModelFile {
  int id;
  const char* file;
  const char* name;
};
enum ModelId : int { kViper = 100, kHornet, kTruck, kTank, kSamLauncher, kAaaGun, kHangar, kTower, kTowerRuin };
constexpr ModelFile kModels[] = {
    {kViper, "Aircraft\\Viper\\Viper_h.xfr", "Viper"},
    {kHornet, "Aircraft\\Hornet\\Hornet_h.xfr", "Hornet"},
    {kTruck, "Vehicles\\Truck\\Truck_h.xfr", "Truck"},
    {kTank, "Vehicles\\Tank\\Tank_h.xfr", "Tank"},
    {kSamLauncher, "Vehicles\\SamLauncher\\SamLauncher_h.xfr", "SamLauncher"},
    {kAaaGun, "Vehicles\\AAA\\AAA_h.xfr", "AAA"},
    {kHangar, "Buildings\\Hangar.x", "Hangar"},
    {kTower, "Buildings\\Tower.x", "Tower"},
    {kTowerRuin, "Buildings\\Tower_bc.x", "Tower ruin"},
};

// One home airfield of KOV.ibx [BlueTeam]: the start of its take-off run, its ground height
// and runway heading (radians).
struct Airfield {
  const char* name;
  Vector3 start;
  float yaw;

  // A point along the runway and across it (positive to the right of the heading), on the
  // ground there.
  Vector3 at(float along, float across) const;
};

// The height of the ground the flight model and the motions stand on, or the fallback
// where no terrain is installed.
float groundHeight(float x, float y, float fallback) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(x, y) : fallback;
}

Vector3 Airfield::at(float along, float across) const {
  const float s = std::sin(yaw), c = std::cos(yaw);
  Vector3 p(start.x + along * s + across * c, start.y + along * c - across * s, 0.0f);
  p.z = groundHeight(p.x, p.y, start.z);
  return p;
}

Airfield readAirfield(const char* name, float x, float y, float z, float yawDegrees) {
  const std::string key(name);
  Airfield field{name, {}, 0.0f};
  field.start.x = getProfileFloat("BlueTeam", key + "X", x);
  field.start.y = getProfileFloat("BlueTeam", key + "Y", y);
  field.start.z = getProfileFloat("BlueTeam", key + "Z", z);
  field.yaw = getProfileFloat("BlueTeam", key + "Yaw", yawDegrees) * kDegrees;
  // A value that is no place of the world keeps the built-in one.
  if (!std::isfinite(field.start.x) || std::fabs(field.start.x) > MotionPathTable::kLargestCoordinate) field.start.x = x;
  if (!std::isfinite(field.start.y) || std::fabs(field.start.y) > MotionPathTable::kLargestCoordinate) field.start.y = y;
  if (!std::isfinite(field.start.z) || std::fabs(field.start.z) > MotionPathTable::kLargestCoordinate) field.start.z = z;
  if (!std::isfinite(field.yaw)) field.yaw = yawDegrees * kDegrees;
  return field;
}

Airfield alder() { return readAirfield("Alder", 312984.0f, 500459.0f, 59.0f, 90.0f); }
Airfield birch() { return readAirfield("Birch", 356404.0f, 602402.0f, 28.0f, 270.0f); }
Airfield cedar() { return readAirfield("Cedar", 317439.0f, 411135.0f, 579.0f, 230.0f); }

// The points of a path handed to the path table.
class PointList final : public MotionPathPointSource {
 public:
  explicit PointList(const std::vector<Vector3>& points) : _points(points) {}
  bool readPoint(Vector3& point) override {
    if (_next >= _points.size()) return false;
    point = _points[_next++];
    return true;
  }

 private:
  const std::vector<Vector3>& _points;
  std::size_t _next = 0;
};

bool alive(const CEntity* entity) {
  const MStatus* status = entity ? entity->status() : nullptr;
  return status && (status->status() == LifeStatus::kIntact || status->status() == LifeStatus::kHit);
}

// Moving at speed along a heading.
Vector3 velocityAlong(float yaw, float speed) { return {speed * std::sin(yaw), speed * std::cos(yaw), 0.0f}; }

}  // namespace

DemoMissionLoader::~DemoMissionLoader() { deleteEntities(); }

template <class Kind>
Kind& DemoMissionLoader::build(Role role, int objectType, std::int32_t typeCode, const char* name, std::int32_t side,
                               const Placement& place, float size, int model, int ruinModel) {
  const auto type = static_cast<std::size_t>(objectType);
  if (_sequences.size() <= type) _sequences.resize(type + 1, 0);
  auto entity = std::make_unique<Kind>(EntityId(static_cast<std::uint32_t>(objectType), ++_sequences[type]));
  Kind& built = *entity;
  MessageStream start;
  writeEntityStartState(start, {place.at, Orientation(0.0f, 0.0f, place.yaw), side, size});
  built.init(start);
  if (EntityName* identity = built.entityName()) {
    identity->setName(name, std::strlen(name));
    identity->setTypeCode(typeCode);
  }
  if (EntityVisuals* visuals = built.visuals()) {
    visuals->setModel(0, model, 1);
    visuals->setModel(1, model, 2);
    if (ruinModel != 0)
      visuals->setModel(0, ruinModel, 3);
    else
      visuals->setModel(1, model, 3);
  }
  _members.push_back({std::move(entity), role});
  return built;
}

namespace {

constexpr SimTime kStartTimeOfDay = 10.5 * 3600.0;

}  // namespace

bool DemoMissionLoader::loadMission(ScenarioManager& manager, int missionId) {
  // A mission loaded over another replaces it.
  if (!_members.empty() || _manager) unloadMission();
  if (missionId != kDemoMission && missionId != kApproachMission) return false;
  _approach = missionId == kApproachMission;
  _manager = &manager;
  // The flight starts in the late morning.
  manager._missionStartTime = kStartTimeOfDay;
  loadModels();
  buildPlayer(manager);
  buildAirfields();
  buildConvoy(manager);
  buildSites();
  buildEnemy();
  manager.bindPlayerAircraft();
  return true;
}

void DemoMissionLoader::loadModels() {
  if (!scenePtr) return;
  for (const ModelFile& model : kModels) scenePtr->loadObject(model.file, model.name, model.id, 0, 1.0f, 0);
}

void DemoMissionLoader::buildPlayer(ScenarioManager& manager) {
  const Airfield home = alder();
  Placement place{home.at(0.0f, 0.0f), home.yaw};
  if (_approach) {
    // Lined up with the runway, high enough for the flight model to start flying.
    place.at = home.at(-kApproachDistance, 0.0f);
    place.at.z = kApproachAltitude;
  }
  auto& player = build<CONTROLLEDAIRCRAFT>(Role::kPlayer, ObjectTypes::ControlledAircraft, kFighterType, "Viper 1",
                                           kBlue, place, 15.0f, kViper, 0);
  // The flight model stands the aircraft on the ground it starts on.
  if (MMotion* motion = player.motion()) {
    if (auto* aircraft = dynamic_cast<AircraftMotion*>(motion->setMotionType(MT_AIRCRAFT)))
      aircraft->selectAircraftType(kFighterType);
    motion->switchToPendingMotionAt(currentSimTime(), SixDegFreedom{place.at, Orientation(0.0f, 0.0f, place.yaw)},
                                    zeroVector());
  }
  manager.setFormationLeader(1, &player);
  if (MStatus* status = player.status()) status->switchControlStatus(PLAYER_CONTROLLED);
}

void DemoMissionLoader::buildAirfields() {
  struct Parked {
    float along, across;
  };
  const Airfield fields[] = {alder(), birch(), cedar()};
  int parkedCount = 3;
  for (const Airfield& field : fields) {
    // On the apron right of the runway, noses toward it.
    const float facing = field.yaw - kPiF / 2.0f;
    for (int i = 0; i < parkedCount; ++i) {
      Vector3 at = field.at(340.0f + 70.0f * static_cast<float>(i), 110.0f);
      at.z += kFighterGearHeight;
      auto& parked = build<UnarmedObject>(Role::kParked, ObjectTypes::Aircraft, 0, "Parked Viper", kBlue,
                                          {at, facing}, 15.0f, kViper, 0);
      if (DamageAssessment* damage = parked.damageAssessment()) damage->setToughness(5.0f);
    }
    parkedCount = 2;
    auto& hangar = build<UnarmedObject>(Role::kBuilding, ObjectTypes::Building, 0, "Hangar", kBlue,
                                        {field.at(600.0f, 190.0f), facing}, 60.0f, kHangar, 0);
    if (DamageAssessment* damage = hangar.damageAssessment()) damage->setToughness(20.0f);
    build<UnarmedObject>(Role::kBuilding, ObjectTypes::Building, 0, "Tower", kBlue,
                         {field.at(680.0f, 100.0f), facing}, 12.0f, kTower, kTowerRuin);
  }
}

void DemoMissionLoader::buildConvoy(ScenarioManager& manager) {
  // A rectangular road 2 km left of Alder's runway, driven round several times.
  const Airfield home = alder();
  const Vector3 corners[] = {home.at(900.0f, -1800.0f), home.at(2100.0f, -1800.0f), home.at(2100.0f, -2200.0f),
                             home.at(900.0f, -2200.0f)};
  std::vector<Vector3> points;
  for (int lap = 0; lap < kConvoyLaps; ++lap)
    for (const Vector3& corner : corners) points.push_back({corner.x, corner.y, 0.0f});  // heights above the ground
  points.push_back({corners[0].x, corners[0].y, 0.0f});
  PointList source(points);
  manager.paths().readPath(kConvoyPath, static_cast<std::int32_t>(points.size()), source);
  const MotionPath* path = manager.paths().find(kConvoyPath);

  struct Vehicle {
    int objectType;
    const char* name;
    int model;
    float along;
    float toughness;
  };
  const Vehicle vehicles[] = {{ObjectTypes::Vehicle, "Truck", kTruck, 1500.0f, 4.0f},
                              {ObjectTypes::Vehicle, "Truck", kTruck, 1440.0f, 4.0f},
                              {ObjectTypes::ArmedVehicle, "Tank", kTank, 1380.0f, 10.0f}};
  for (const Vehicle& v : vehicles) {
    auto& vehicle = build<UnarmedObject>(Role::kVehicle, v.objectType, 0, v.name, kRed,
                                         {home.at(v.along, -1800.0f), home.yaw}, 8.0f, v.model, 0);
    if (DamageAssessment* damage = vehicle.damageAssessment()) damage->setToughness(v.toughness);
    MMotion* motion = vehicle.motion();
    if (!motion || !path) continue;
    if (auto* follow = dynamic_cast<PathMotion*>(motion->setMotionType(MT_PATH)))
      follow->setMotionParams(path, PathDirection::kForward, PathVelocityType::kStartSpeed, PathEndType::kPathEnd,
                              zeroVector(), 1.0e7);
  }
}

CEntity& DemoMissionLoader::addFireSite(CEntity& entity, int weaponObjectType, std::int32_t weaponCode,
                                        const char* weaponName, float power, float radius, SimTime period,
                                        bool needsNose) {
  if (MWeaponHandler* handler = entity.weaponHandler())
    handler->addWeapon(weaponObjectType, weaponCode, weaponName, power, 0.0f, 0.0f, 0.0f, radius, 0);
  FireSite site;
  site.entity = &entity;
  site.range = weaponMotionParams(weaponCode)._limitDist;
  site.needsNose = needsNose;
  site.period = period;
  _sites.push_back(site);
  return entity;
}

void DemoMissionLoader::buildSites() {
  const Airfield field = birch();
  // South of Birch's runway: the SAM covers the field, the AAA its approach.
  auto& sam = build<ArmedObject>(Role::kSam, ObjectTypes::IrSam, 0, "SAM site", kRed,
                                 {field.at(900.0f, -500.0f), field.yaw}, 8.0f, kSamLauncher, 0);
  if (DamageAssessment* damage = sam.damageAssessment()) damage->setToughness(8.0f);
  addFireSite(sam, ObjectTypes::HomingWeapon, 600, "SAM", 8.0f, 30.0f, 6.0, false);
  auto& aaa = build<ArmedObject>(Role::kAaa, ObjectTypes::GunDish, 0, "AAA site", kRed,
                                 {field.at(1500.0f, -300.0f), field.yaw}, 5.0f, kAaaGun, 0);
  if (DamageAssessment* damage = aaa.damageAssessment()) damage->setToughness(6.0f);
  addFireSite(aaa, ObjectTypes::FixedWeapon, 565, "AAA", 1.0f, 4.0f, 0.25, false);
}

void DemoMissionLoader::buildEnemy() {
  const Airfield field = cedar();
  Vector3 at = field.at(1500.0f, 3000.0f);
  at.z = field.start.z + kEnemyHeight;
  auto& enemy = build<ArmedObject>(Role::kEnemy, ObjectTypes::Aircraft, 0, "Bandit 1", kRed, {at, 0.0f}, 17.0f,
                                   kHornet, 0);
  addFireSite(enemy, ObjectTypes::FixedWeapon, 565, "Gun", 1.0f, 4.0f, 0.5, true);
  if (MMotion* motion = enemy.motion()) motion->setMotionType(MT_DOGFIGHT);
}

void DemoMissionLoader::startMission() {
  if (_members.empty() || _started) return;
  _started = true;
  const SimTime now = currentSimTime();
  for (Member& member : _members)
    if (MStatus* status = member.entity->status()) status->revive(0, nullptr);
  for (Member& member : _members) {
    MMotion* motion = member.entity->motion();
    if (!motion || !motion->pendingMotion()) continue;
    const SixDegFreedom pose = motion->location(now);
    if (member.role == Role::kVehicle) {
      motion->switchToPendingMotionAt(now, pose, velocityAlong(pose.angVec.yaw.value(), kConvoySpeed));
    } else if (member.role == Role::kEnemy) {
      if (auto* dogfight = dynamic_cast<DogFightMotion*>(motion->pendingMotion())) dogfight->startDogFight(playerAircraftPtr);
      motion->switchToPendingMotionAt(now, pose, velocityAlong(pose.angVec.yaw.value(), kEnemySpeed));
    }
  }
  for (std::size_t i = 0; i < _sites.size(); ++i) {
    FireSite& site = _sites[i];
    site.eventId = scheduleSimEvent(std::make_unique<DemoSiteFireEvent>(this, i), now + site.period, site.period);
  }
}

void DemoMissionLoader::siteFire(std::size_t index) {
  if (index >= _sites.size()) return;
  FireSite& site = _sites[index];
  CEntity* target = playerAircraftPtr;
  MWeaponHandler* handler = site.entity->weaponHandler();
  MMotion* motion = site.entity->motion();
  MMotion* targetMotion = target ? target->motion() : nullptr;
  if (!handler || !motion || !targetMotion || !alive(site.entity) || !alive(target)) return;
  const SimTime now = currentSimTime();
  const SixDegFreedom aim = targetMotion->location(now);
  if (distance(motion->position(now), aim.linVec) > site.range) return;
  if (site.needsNose && motion->goodFireConditions(now) == 0) return;
  FireRequest request;
  request.target = target;
  request.aim = aim;
  handler->fire(request, WeaponEffect::kNormal);
  ++_shots;
}

void DemoMissionLoader::deleteEntities() {
  for (FireSite& site : _sites) cancelSimEvent(site.eventId);
  _sites.clear();
  const EntityId playerId = playerEntityIdCopy();
  // The launchers and their weapons go before the targets; the player goes last.
  while (!_members.empty()) {
    CEntity* entity = _members.back().entity.get();
    if (playerEntityPtr == entity) playerEntityPtr = nullptr;
    if (playerAircraftPtr == entity) playerAircraftPtr = nullptr;
    if (!playerId.isNull() && entity->id() == playerId) playerEntityIdCopy() = nullEntityId();
    _members.pop_back();
  }
  _sequences.clear();
  _started = false;
  _shots = 0;
}

void DemoMissionLoader::unloadMission() {
  deleteEntities();
  if (_manager) {
    _manager->paths().deletePaths();
    _manager->setFormationLeader(1, nullptr);
  }
  _manager = nullptr;
  if (scenePtr) scenePtr->removeAllObjects();
}

std::vector<CEntity*> DemoMissionLoader::entitiesOf(Role role) const {
  std::vector<CEntity*> found;
  for (const Member& member : _members)
    if (member.role == role) found.push_back(member.entity.get());
  return found;
}
