#include "world/demo_mission.h"

#include <cmath>
#include <cstring>
#include <string>

#include "autopilot/airbase_towers.h"
#include "sound/airbase_towers.h"
#include "autopilot/autopilot.h"
#include "cockpit/mcockpit.h"
#include "entity/scenario_link.h"
#include "entity/crater_pool.h"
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
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_path_table.h"
#include "motion/motion_targets.h"
#include "motion/motion_terrain.h"
#include "motion/path_motion.h"
#include "terrain/brix_api.h"
#include "view/scene.h"
#include "world/weapon_models.h"

namespace {

constexpr float kDegrees = kPiF / 180.0f;
// The craters of the mission's reserve.
constexpr int kCraterObjectType = 31;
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
// The lead truck drives off on a straight line at the convoy's speed and joins the convoy's
// path after the hold.
constexpr SimTime kTruckLineHold = 30.0;
// The patrol over Birch: its height above the field, its speed on the way in, the circle's
// turn rate (rad/s) and how long it circles, the banked turn's rate and heading (degrees)
// and how long it flies on after it.
constexpr float kPatrolHeight = 1200.0f;
constexpr float kPatrolSpeed = 180.0f;
constexpr SimTime kPatrolInbound = 15.0;
constexpr float kPatrolCircleRate = 0.1f;
constexpr SimTime kPatrolCircleHold = 60.0;
constexpr float kPatrolTurnRate = 0.1f;
constexpr float kPatrolTurnHeading = 0.0f;
constexpr SimTime kPatrolTurnHold = 45.0;
// The circle takes over this long before the turn to the point arrives.
constexpr SimTime kArrivalLead = 0.5;
// The courier: an F-15 abeam Cedar, high above the fight.
constexpr std::int32_t kCourierType = 110;
constexpr float kCourierHeight = 3000.0f;
constexpr float kCourierSpeed = 220.0f;
// The two-ship flight: a square route 10 km out round Birch, this high above the field; the
// wingman starts behind its leader's right wing.
constexpr float kFlightHeight = 2500.0f;
constexpr float kFlightRouteOut = 10000.0f;
constexpr float kFlightSpeed = 230.0f;
constexpr float kWingmanBehind = 300.0f;
constexpr float kWingmanRight = 150.0f;
constexpr int kFlightNumber = 9;

RecordEntityId recordIdOf(const CEntity& entity) {
  RecordEntityId r;
  r.ObjTyp = entity.id().ObjTyp;
  r.SeqNm = entity.id().SeqNm;
  r.PrntTyp = entity.id().PrntTyp;
  r.PrntNum = entity.id().PrntNum;
  r.key = entity.id().pack();
  return r;
}
// The striker's bombs: the weapon type with its motion record in Weapons.ibx, the blast.
constexpr std::int32_t kBombType = 500;
constexpr float kBombPower = 40.0f;
constexpr float kBombRadius = 40.0f;

// The Scene ids of the mission's models and their files in the 3D objects folder.
struct ModelFile {
  int id;
  const char* file;
  const char* name;
};
enum ModelId : int {
  kViper = 100,
  kHornet,
  kTruck,
  kTank,
  kSamLauncher,
  kAaaGun,
  kHangar,
  kTower,
  kTowerRuin,
  kParachuter,
  kCrater
};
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
    {kParachuter, "Pilot\\Parachute\\Parachute.x", "Parachuter"},
    {kCrater, "Buildings\\Crater.x", "Crater"},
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

DemoMissionLoader::~DemoMissionLoader() {
  if (frmtnMngrPtr == &_formations) frmtnMngrPtr = nullptr;
  deleteEntities();
}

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
    // The reserves stay hidden until they are brought into play.
    if (role == Role::kParachuter || role == Role::kCrater) visuals->hide();
  }
  // The parachuters joined the ejection manager's reserve when they were made; the craters
  // join the crater pool's here.
  if (objectType == kCraterObjectType) CraterPool::instance().addCrater(&built);
  _members.push_back({std::move(entity), role});
  return built;
}

namespace {

constexpr SimTime kStartTimeOfDay = 10.5 * 3600.0;

}  // namespace

bool DemoMissionLoader::loadMission(ScenarioManager& manager, int missionId) {
  // A mission loaded over another replaces it.
  if (!_members.empty() || _manager || _fileEntities.size() != 0) unloadMission();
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
  buildPatrol();
  buildCourier();
  buildFlight();
  // The landing practice flies without the raid: a hangar or tower lost there fails it.
  if (!_approach) buildStriker();
  buildHomeFlight();
  buildReserves();
  // The airbases' hangars are all free again.
  if (AirbaseTowerDirectory* towers = UpLink<AirbaseTowerDirectory>::get()) towers->resetForMission();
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
  // The aircraft waits at its placement: the flight model starts when the flight does (the
  // revival at the start hands it over) and stands it on the ground there. Started here as
  // well, the second start would begin from the raised pose and lift it by its size again.
  manager.setFormationLeader(1, &player);
  // The cockpit takes its type from the aircraft's model before it starts.
  if (MCockpit* cockpit = player.cockpit()) cockpit->selectType();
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
  bool lead = true;
  for (const Vehicle& v : vehicles) {
    auto& vehicle = build<UnarmedObject>(Role::kVehicle, v.objectType, 0, v.name, kRed,
                                         {home.at(v.along, -1800.0f), home.yaw}, 8.0f, v.model, 0);
    if (DamageAssessment* damage = vehicle.damageAssessment()) damage->setToughness(v.toughness);
    if (lead) {
      // The lead truck drives on its motion script: down the road's first leg on a straight
      // line at the convoy's speed from the start, then onto the convoy's path at that speed.
      lead = false;
      MotionScript script;
      script.entity = &vehicle;
      script.fleesThreats = true;
      ScriptStep line;
      line.entry.motionType = MT_STRAIGHT_LINE;
      line.entry.duration = 0.0f;
      line.entry.speed = kConvoySpeed;
      line.hold = kTruckLineHold;
      script.steps.push_back(line);
      if (auto entry = makePathScriptEntry(manager.paths(), kConvoyPath, 1, zeroVector(), -1)) {
        ScriptStep road;
        road.entry = *entry;
        script.steps.push_back(road);
      }
      // Once on the road it stays on it: no step follows.
      script.loopTo = script.steps.size();
      _scripts.push_back(std::move(script));
      continue;
    }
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
    handler->addWeapon(weaponObjectType, weaponCode, weaponName, power, 0.0f, 0.0f, 0.0f, radius,
                       weaponModelId(weaponCode));
  FireSite site;
  site.entity = &entity;
  site.range = weaponMotionParams(weaponCode)._limitDist;
  site.needsNose = needsNose;
  site.period = period;
  std::int32_t rangeIndex = 0;
  std::uint32_t capacity = 0;
  if (BrainSensor::sizeForOwner(entity.objectType(), &rangeIndex, &capacity)) {
    site.sensor = std::make_unique<BrainSensor>(nullptr, rangeIndex, capacity);
    site.sensor->setOwner(&entity);
  }
  _sites.push_back(std::move(site));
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
  // The gun fires only while the site points at its target.
  addFireSite(aaa, ObjectTypes::FixedWeapon, 565, "AAA", 1.0f, 4.0f, 0.25, true);
}

void DemoMissionLoader::buildEnemy() {
  const Airfield field = cedar();
  Vector3 at = field.at(1500.0f, 3000.0f);
  at.z = field.start.z + kEnemyHeight;
  auto& enemy = build<ArmedObject>(Role::kEnemy, ObjectTypes::Aircraft, 0, "Bandit 1", kRed, {at, 0.0f}, 17.0f,
                                   kHornet, 0);
  addFireSite(enemy, ObjectTypes::FixedWeapon, 565, "Gun", 1.0f, 4.0f, 0.5, true);
}

void DemoMissionLoader::buildPatrol() {
  // East of Birch, flying in along the runway's heading.
  const Airfield field = birch();
  const float height = field.start.z + kPatrolHeight;
  Vector3 at = field.at(-8000.0f, 3000.0f);
  at.z = height;
  auto& patrol = build<UnarmedObject>(Role::kPatrol, ObjectTypes::Aircraft, 0, "Patrol 1", kRed, {at, field.yaw},
                                      17.0f, kHornet, 0);
  MotionScript script;
  script.entity = &patrol;
  // In at cruise speed along its heading...
  ScriptStep inbound;
  inbound.entry.motionType = MT_STRAIGHT_LINE;
  inbound.entry.duration = 0.0f;
  inbound.entry.speed = kPatrolSpeed;
  inbound.hold = kPatrolInbound;
  // ...to the point over the middle of the runway...
  ScriptStep toField;
  toField.entry.motionType = MT_TURN_TO_POINT;
  const Vector3 over = field.at(1500.0f, 0.0f);
  toField.entry.first = over.x;
  toField.entry.second = over.y;
  toField.entry.third = height;
  toField.untilArrival = true;
  toField.arrivalLead = kArrivalLead;
  // ...round the field...
  ScriptStep circle;
  circle.entry.motionType = MT_CIRCLE;
  circle.entry.first = kPatrolCircleRate;
  circle.hold = kPatrolCircleHold;
  // ...and off north, before it comes back to the field.
  ScriptStep away;
  away.entry.motionType = MT_BANKED_TURN;
  away.entry.first = kPatrolTurnHeading;
  away.entry.second = kPatrolTurnRate;
  away.hold = kPatrolTurnHold;
  script.steps = {inbound, toField, circle, away};
  script.loopTo = 1;
  _scripts.push_back(std::move(script));
}

void DemoMissionLoader::buildCourier() {
  // Well north of the fight, along Cedar's runway heading.
  const Airfield field = cedar();
  Vector3 at = field.at(-25000.0f, -12000.0f);
  at.z = field.start.z + kCourierHeight;
  build<UnarmedObject>(Role::kCourier, ObjectTypes::Aircraft, kCourierType, "Courier 1", kRed, {at, field.yaw}, 19.0f,
                       kHornet, 0);
}

void DemoMissionLoader::startCourier(CEntity& courier, SimTime now) {
  MMotion* motion = courier.motion();
  auto* aircraft = motion ? dynamic_cast<AircraftMotion*>(motion->setMotionType(MT_AIRCRAFT)) : nullptr;
  if (!aircraft) return;
  aircraft->selectAircraftType(kCourierType);
  const SixDegFreedom pose = motion->location(now);
  motion->switchToPendingMotionAt(now, pose, velocityAlong(pose.angVec.yaw.value(), kCourierSpeed));
  aircraft->handleAiCommand(12, 0, nullptr);
  _courierLevelSince = now;
  _courierHigh = false;
  _courierWatchId =
      scheduleSimEvent(std::make_unique<DemoCourierWatchEvent>(this), now + kCourierWatchPeriod, kCourierWatchPeriod);
}

void DemoMissionLoader::watchCourier() {
  const std::vector<CEntity*> couriers = entitiesOf(Role::kCourier);
  MMotion* motion = couriers.empty() ? nullptr : couriers.front()->motion();
  auto* aircraft = motion ? dynamic_cast<AircraftMotion*>(motion->currentMotion()) : nullptr;
  auto* pilot = aircraft ? dynamic_cast<Autopilot*>(aircraft->autopilot()) : nullptr;
  if (!pilot) return;
  const SimTime now = currentSimTime();
  if (pilot->current() == &pilot->_changeAlt) {
    if (pilot->_changeAlt.eventId() != 0) return;
    // The altitude change has ended: level flight again (a new command after none).
    aircraft->handleAiCommand(0, 0, nullptr);
    aircraft->handleAiCommand(12, 0, nullptr);
    _courierLevelSince = now;
    return;
  }
  if (now - _courierLevelSince < kCourierLevelHold) return;
  _courierHigh = !_courierHigh;
  const float altitude = motion->position(now).z + (_courierHigh ? kCourierClimb : -kCourierClimb);
  pilot->startAltitudeChange(now, altitude);
}

void DemoMissionLoader::buildFlight() {
  const Airfield field = birch();
  const float height = field.start.z + kFlightHeight;
  auto place = [&](float along, float across) {
    Vector3 p = field.at(along, across);
    p.z = height;
    return Placement{p, field.yaw};
  };
  const float out = kFlightRouteOut;
  auto& leader = build<UnarmedObject>(Role::kFlight, ObjectTypes::Aircraft, kFighterType, "Raven 1", kRed,
                                      place(-out - 4000.0f, -out), 17.0f, kHornet, 0);
  auto& wingman =
      build<UnarmedObject>(Role::kFlight, ObjectTypes::Aircraft, kFighterType, "Raven 2", kRed,
                           place(-out - 4000.0f - kWingmanBehind, -out + kWingmanRight), 17.0f, kHornet, 0);
  FormationManager& formations = missionFormations();
  formations.createFormation(kFlightFormation, kFlightNumber, recordIdOf(leader), RecordEntityId{},
                              recordIdOf(wingman), RecordEntityId{});
  // Round the field anticlockwise seen from above, starting ahead of the leader; no
  // arrival times, so each leg is flown at the legs' fixed speed.
  const float corners[4][2] = {{-out, -out}, {out, -out}, {out, out}, {-out, out}};
  for (int i = 0; i < 4; ++i) {
    const Vector3 p = place(corners[i][0], corners[i][1]).at;
    formations.addWaypoint(kFlightFormation, p.x, p.y, p.z, 0.0, 0, "Raven " + std::to_string(i + 1));
  }
}

FormationManager& DemoMissionLoader::missionFormations() {
  // The mission start's formations hold the flight where it made them; without a mission
  // manager the demo keeps its own.
  if (!frmtnMngrPtr) frmtnMngrPtr = &_formations;
  return *frmtnMngrPtr;
}

void DemoMissionLoader::startFlight(SimTime now) {
  const std::vector<CEntity*> flight = entitiesOf(Role::kFlight);
  if (flight.size() != 2) return;
  for (std::size_t i = 0; i < flight.size(); ++i) {
    MMotion* motion = flight[i]->motion();
    auto* aircraft = motion ? dynamic_cast<AircraftMotion*>(motion->setMotionType(MT_AIRCRAFT)) : nullptr;
    if (!aircraft) return;
    aircraft->selectAircraftType(kFighterType);
    const SixDegFreedom pose = motion->location(now);
    motion->switchToPendingMotionAt(now, pose, velocityAlong(pose.angVec.yaw.value(), kFlightSpeed));
    // The leader flies the route; the wingman keeps close formation on it.
    if (i == 0)
      aircraft->handleAiCommand(7, 0, nullptr);
    else
      aircraft->handleAiCommand(1, static_cast<std::int32_t>(entityKeyOf(flight[0])), nullptr);
  }
  _flightWatchId =
      scheduleSimEvent(std::make_unique<DemoFlightWatchEvent>(this), now + kFlightWatchPeriod, kFlightWatchPeriod);
}

void DemoMissionLoader::watchFlight() {
  watchHomeFlight();
  const std::vector<CEntity*> flight = entitiesOf(Role::kFlight);
  MMotion* motion = flight.empty() || !alive(flight.front()) ? nullptr : flight.front()->motion();
  auto* aircraft = motion ? dynamic_cast<AircraftMotion*>(motion->currentMotion()) : nullptr;
  auto* pilot = aircraft ? dynamic_cast<Autopilot*>(aircraft->autopilot()) : nullptr;
  if (!pilot || pilot->current() != &pilot->_wayPtSet || pilot->_wayPtSet.eventId() != 0) return;
  // The route is flown: round again from its first point (a new command after none).
  if (MBrain* brain = flight.front()->brain()) brain->setWaypointIndex(0);
  aircraft->handleAiCommand(0, 0, nullptr);
  aircraft->handleAiCommand(7, 0, nullptr);
}

namespace {

Autopilot* autopilotOf(MMotion* motion) {
  auto* aircraft = motion ? dynamic_cast<AircraftMotion*>(motion->currentMotion()) : nullptr;
  return aircraft ? dynamic_cast<Autopilot*>(aircraft->autopilot()) : nullptr;
}

}  // namespace

void DemoMissionLoader::startEnemy(CEntity& enemy, SimTime now) {
  MMotion* motion = enemy.motion();
  auto* aircraft = motion ? dynamic_cast<AircraftMotion*>(motion->setMotionType(MT_AIRCRAFT)) : nullptr;
  if (!aircraft) return;
  aircraft->selectAircraftType(kFighterType);
  const SixDegFreedom pose = motion->location(now);
  motion->switchToPendingMotionAt(now, pose, velocityAlong(pose.angVec.yaw.value(), kEnemySpeed));
  watchEnemy();
  _enemyWatchId =
      scheduleSimEvent(std::make_unique<DemoEnemyWatchEvent>(this), now + kEnemyWatchPeriod, kEnemyWatchPeriod);
}

void DemoMissionLoader::watchEnemy() {
  watchFighter();
  watchStriker();
}

void DemoMissionLoader::buildStriker() {
  // South of Alder, high, on its way north to the field.
  const Airfield home = alder();
  Vector3 at(home.start.x, home.start.y - kStrikerDistance, home.start.z + kStrikerHeight);
  auto& striker = build<ArmedObject>(Role::kStriker, ObjectTypes::Aircraft, 0, "Striker 1", kRed, {at, 0.0f}, 17.0f,
                                     kHornet, 0);
  if (MWeaponHandler* handler = striker.weaponHandler())
    handler->addWeapon(ObjectTypes::BallisticWeapon, kBombType, "Bomb", kBombPower, kBombRadius, 0.0f, 0.0f, 0.0f,
                       weaponModelId(kBombType));
}

void DemoMissionLoader::startStriker(CEntity& striker, SimTime now) {
  MMotion* motion = striker.motion();
  auto* aircraft = motion ? dynamic_cast<AircraftMotion*>(motion->setMotionType(MT_AIRCRAFT)) : nullptr;
  if (!aircraft) return;
  aircraft->selectAircraftType(kFighterType);
  const SixDegFreedom pose = motion->location(now);
  motion->switchToPendingMotionAt(now, pose, velocityAlong(pose.angVec.yaw.value(), kStrikerSpeed));
  watchStriker();
}

void DemoMissionLoader::watchStriker() {
  const std::vector<CEntity*> strikers = entitiesOf(Role::kStriker);
  CEntity* striker = strikers.empty() ? nullptr : strikers.front();
  Autopilot* pilot = striker ? autopilotOf(striker->motion()) : nullptr;
  if (!pilot || !alive(striker)) return;
  AircraftMotion* aircraft = pilot->owner();
  // Alder's buildings were built first: its hangar, then its tower.
  const std::vector<CEntity*> buildings = entitiesOf(Role::kBuilding);
  CEntity* target = nullptr;
  for (std::size_t i = 0; i < buildings.size() && i < 2 && !target; ++i)
    if (alive(buildings[i])) target = buildings[i];
  const std::uint32_t key = target ? entityKeyOf(target) : 0;
  if (key == 0) {
    aircraft->handleAiCommand(APC_LEVEL_FLIGHT, 0, nullptr);
    return;
  }
  aircraft->handleAiCommand(APC_DIVE_BOMB, static_cast<std::int32_t>(key), nullptr);
}

void DemoMissionLoader::watchFighter() {
  const std::vector<CEntity*> enemies = entitiesOf(Role::kEnemy);
  CEntity* enemy = enemies.empty() ? nullptr : enemies.front();
  MMotion* motion = enemy ? enemy->motion() : nullptr;
  Autopilot* pilot = autopilotOf(motion);
  if (!pilot || !alive(enemy)) return;
  auto* aircraft = pilot->owner();
  CEntity* player = playerAircraftPtr;
  MMotion* playerMotion = player ? player->motion() : nullptr;
  const std::uint32_t playerKey = entityKeyOf(player);
  const std::int32_t flying = pilot->currentCommand();
  std::int32_t wanted = APC_LEVEL_FLIGHT;
  std::int32_t parameter = 0;
  if (playerMotion && playerKey != 0 && alive(player)) {
    const SimTime now = currentSimTime();
    const Vector3 own = motion->position(now);
    const Vector3 toPlayer = playerMotion->position(now) - own;
    const bool behind = aircraft->linVelocity(now).dot(toPlayer) <= 0.0f;
    const MStatus* status = enemy->status();
    parameter = static_cast<std::int32_t>(playerKey);
    if (status && status->damage() >= kRunAwayDamage)
      wanted = APC_RUN_AWAY;
    else if (flying == APC_TAIL_CLEAR && pilot->_tailClear._syncValue != TailClearCL::kChasePhase)
      // The tail is clear once the player is in front again.
      wanted = APC_TAIL_CLEAR;
    else if (behind && toPlayer.length() < kTailThreatRange)
      wanted = APC_TAIL_CLEAR;
    else
      wanted = APC_DOGCHASE;
  }
  // A loop that ended (its target lost) is started again by a new command after none.
  if (wanted == flying && pilot->current() && pilot->current()->eventId() == 0) aircraft->handleAiCommand(0, 0, nullptr);
  aircraft->handleAiCommand(wanted, parameter, nullptr);
}

void DemoMissionLoader::buildHomeFlight() {
  const Airfield field = birch();
  // In the first hangar of the airbase nearest to Birch's runway, nose out toward the
  // taxiway; without the airbase the aircraft stands beside the hangar.
  Placement place{field.at(585.0f, 190.0f), field.yaw - kPiF / 2.0f};
  if (AirbaseTowerDirectory* towers = UpLink<AirbaseTowerDirectory>::get())
    if (AirbaseTowerLayout* tower = towers->nearestTower(field.start); tower && tower->hangarCount > 0) {
      const Vector3& hangar = tower->hangars[0].linVec;
      place.at = Vector3(hangar.x, hangar.y, groundHeight(hangar.x, hangar.y, field.start.z));
      place.yaw = tower->hangars[0].angVec.yaw.value() + kPiF;
    }
  auto& viper = build<UnarmedObject>(Role::kHomeFlight, ObjectTypes::Aircraft, kFighterType, "Viper 5", kBlue, place,
                                     15.0f, kViper, 0);
  FormationManager& formations = missionFormations();
  formations.createFormation(kHomeFormation, 5, recordIdOf(viper), RecordEntityId{}, RecordEntityId{},
                              RecordEntityId{});
  // Out along the runway, a dog-leg to the north-east of the field, and home over the
  // runway's approach; it rolls a minute into the flight.
  const float z = field.start.z;
  const Vector3 points[3] = {field.at(15000.0f, 0.0f), field.at(25000.0f, 10000.0f), field.at(5000.0f, 15000.0f)};
  const float heights[3] = {1500.0f, 2000.0f, 1500.0f};
  for (int i = 0; i < 3; ++i)
    formations.addWaypoint(kHomeFormation, points[i].x, points[i].y, z + heights[i], i == 0 ? kHomeFlightRoll : 0.0,
                            0, "Viper 5 " + std::to_string(i + 1));
  const Vector3 home = field.at(-3000.0f, 0.0f);
  formations.addWaypoint(kHomeFormation, home.x, home.y, z + 700.0f, 0.0, 7, "Viper 5 home");
}

void DemoMissionLoader::startHomeFlight(SimTime now) {
  const std::vector<CEntity*> flight = entitiesOf(Role::kHomeFlight);
  MMotion* motion = flight.empty() ? nullptr : flight.front()->motion();
  auto* aircraft = motion ? dynamic_cast<AircraftMotion*>(motion->setMotionType(MT_AIRCRAFT)) : nullptr;
  if (!aircraft) return;
  aircraft->selectAircraftType(kFighterType);
  // Standing in the hangar; the route's first point carries its time of departure, counted
  // from the mission's start.
  motion->switchToPendingMotionAt(now, motion->location(now), Vector3());
  _homeFlightPhase = 0;
  aircraft->handleAiCommand(9, 0, nullptr);
  if (_flightWatchId == 0)
    _flightWatchId =
        scheduleSimEvent(std::make_unique<DemoFlightWatchEvent>(this), now + kFlightWatchPeriod, kFlightWatchPeriod);
}

void DemoMissionLoader::watchHomeFlight() {
  const std::vector<CEntity*> flight = entitiesOf(Role::kHomeFlight);
  MMotion* motion = flight.empty() || !alive(flight.front()) ? nullptr : flight.front()->motion();
  auto* aircraft = motion ? dynamic_cast<AircraftMotion*>(motion->currentMotion()) : nullptr;
  auto* pilot = aircraft ? dynamic_cast<Autopilot*>(aircraft->autopilot()) : nullptr;
  if (!pilot || !pilot->current() || pilot->current()->eventId() != 0) return;
  // Airborne and out at the route's first point: the route; the route flown: home, to land
  // and park.
  if (_homeFlightPhase == 0 && pilot->current() == &pilot->_takeOff) {
    if (MBrain* brain = flight.front()->brain()) brain->setWaypointIndex(0);
    _homeFlightPhase = 1;
    aircraft->handleAiCommand(7, 0, nullptr);
  } else if (_homeFlightPhase == 1 && pilot->current() == &pilot->_wayPtSet) {
    _homeFlightPhase = 2;
    aircraft->handleAiCommand(8, 0, nullptr);
  }
}

void DemoMissionLoader::buildReserves() {
  // Out of the way south of Alder's runway, hidden until they are brought into play.
  const Airfield home = alder();
  for (int i = 0; i < kParachuterReserve; ++i)
    build<UnarmedObject>(Role::kParachuter, ObjectTypes::Parachute, 0, "Parachuter", kBlue,
                         {home.at(200.0f + 20.0f * static_cast<float>(i), 3000.0f), home.yaw}, 3.0f, kParachuter, 0);
  for (int i = 0; i < kCraterReserve; ++i)
    build<UnarmedObject>(Role::kCrater, kCraterObjectType, 0, "Crater", kBlue,
                         {home.at(200.0f + 20.0f * static_cast<float>(i), 3100.0f), home.yaw}, 6.0f, kCrater, 0);
}

void DemoMissionLoader::playerBound(CEntity* aircraft) {
  // The player flies the aircraft of a file's mission; the demo's player flies already.
  MStatus* status = aircraft ? aircraft->status() : nullptr;
  if (status && status->controlMode() != PLAYER_CONTROLLED) status->switchControlStatus(PLAYER_CONTROLLED);
}

void DemoMissionLoader::setTowersWind(std::int32_t windCode) {
  // Codes 0 to 3 are the towers' fixed strengths in knots; any other asks for a random one.
  static constexpr int kKnots[4] = {0, 10, 15, 20};
  if (towersManagerPtr) towersManagerPtr->setWind(windCode >= 0 && windCode < 4 ? kKnots[windCode] : -1);
}

void DemoMissionLoader::addScriptEntry(CEntity& entity, int kind, std::unique_ptr<ScriptEntry> entry) {
  EntityScenarioLink* link = entity.scenarioLink();
  if (!link) return;
  (kind == EntityScript::kMotion ? link->motionScript() : link->triggerScript()).addEntry(std::move(entry));
}

void DemoMissionLoader::startMission() {
  if (_fileEntities.size() != 0 && !_started) {
    _started = true;
    _fileEntities.start();
    return;
  }
  if (_members.empty() || _started) return;
  _started = true;
  const SimTime now = currentSimTime();
  for (Member& member : _members)
    if (MStatus* status = member.entity->status()) status->revive(0, nullptr);
  for (Member& member : _members) {
    MMotion* motion = member.entity->motion();
    if (!motion) continue;
    switch (member.role) {
      case Role::kVehicle:
        if (motion->pendingMotion()) {
          const SixDegFreedom pose = motion->location(now);
          motion->switchToPendingMotionAt(now, pose, velocityAlong(pose.angVec.yaw.value(), kConvoySpeed));
        }
        break;
      case Role::kEnemy: startEnemy(*member.entity, now); break;
      case Role::kCourier: startCourier(*member.entity, now); break;
      case Role::kStriker: startStriker(*member.entity, now); break;
      case Role::kSam:
      case Role::kAaa:
        // The sites turn to face the player.
        motion->enterCombat(now, playerAircraftPtr);
        break;
      default: break;
    }
  }
  for (std::size_t i = 0; i < _scripts.size(); ++i) startScript(i);
  startFlight(now);
  startHomeFlight(now);
  _threatWatchId =
      scheduleSimEvent(std::make_unique<DemoThreatWatchEvent>(this), now + kThreatWatchPeriod, kThreatWatchPeriod);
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
  if (!handler || !motion || !alive(site.entity)) return;
  // The site's radar looks for the player (at most every 5 s) and locks what it finds.
  if (site.sensor) site.sensor->acquireAirTarget();
  if (!targetMotion || !alive(target)) return;
  const SimTime now = currentSimTime();
  const SixDegFreedom aim = targetMotion->location(now);
  if (distance(motion->position(now), aim.linVec) > site.range) return;
  if (site.needsNose) {
    // An aircraft flown by its autopilot fires while its chase is engaged.
    auto* aircraft = dynamic_cast<AircraftMotion*>(motion->currentMotion());
    const int onTarget = aircraft ? aircraft->isDogChasing(0, 0) : motion->goodFireConditions(now);
    if (onTarget == 0) return;
  }
  FireRequest request;
  request.target = target;
  request.aim = aim;
  handler->fire(request, WeaponEffect::kNormal);
  ++site.shots;
  ++_shots;
}

const BrainSensor* DemoMissionLoader::siteSensor(const CEntity* entity) const {
  for (const FireSite& site : _sites)
    if (site.entity == entity) return site.sensor.get();
  return nullptr;
}

int DemoMissionLoader::shotsFiredBy(const CEntity* entity) const {
  for (const FireSite& site : _sites)
    if (site.entity == entity) return site.shots;
  return 0;
}

void DemoMissionLoader::startScript(std::size_t index) {
  MotionScript& script = _scripts[index];
  script.next = 0;
  script.fleeing = false;
  runScriptStep(index);
}

void DemoMissionLoader::runScriptStep(std::size_t index) {
  if (index >= _scripts.size()) return;
  MotionScript& script = _scripts[index];
  script.eventId = 0;
  MMotion* motion = script.entity ? script.entity->motion() : nullptr;
  // A wreck keeps the motion its destruction gave it; a fleeing vehicle keeps running.
  if (!motion || !alive(script.entity) || script.fleeing || script.next >= script.steps.size()) return;
  const SimTime now = currentSimTime();
  const ScriptStep& step = script.steps[script.next];
  step.entry.execute(*motion, now);
  script.next = script.next + 1 < script.steps.size() ? script.next + 1 : script.loopTo;
  if (script.next >= script.steps.size()) return;
  SimTime at = now + step.hold;
  if (step.untilArrival) {
    // A motion that never arrives (the fallback standing motion) holds the script.
    ModelMotion* current = motion->currentMotion();
    const SimTime arrival = current ? current->lastTimeToUse() : kSimTimeNever;
    if (arrival >= kSimTimeNever) return;
    at = arrival - step.arrivalLead > now ? arrival - step.arrivalLead : now;
  }
  script.eventId = scheduleSimEvent(std::make_unique<DemoScriptStepEvent>(this, index), at, 0.0);
}

void DemoMissionLoader::watchThreats() {
  CEntity* threat = playerAircraftPtr;
  MMotion* threatMotion = threat ? threat->motion() : nullptr;
  const SimTime now = currentSimTime();
  for (MotionScript& script : _scripts) {
    if (!script.fleesThreats || script.fleeing || !alive(script.entity)) continue;
    MMotion* motion = script.entity->motion();
    const MStatus* status = script.entity->status();
    if (!motion || !threatMotion || !status) continue;
    const bool hit = status->status() == LifeStatus::kHit || status->damage() > 0.0f;
    const bool near = distance(motion->position(now), threatMotion->position(now)) < kThreatRange;
    if (!hit && !near) continue;
    // The player is the convoy's only attacker: the vehicle runs from where the player is.
    cancelSimEvent(script.eventId);
    script.eventId = 0;
    script.fleeing = true;
    MotionScriptEntry run;
    run.motionType = MT_RUN_AWAY;
    run.targetKey = entityKeyOf(threat);
    run.execute(*motion, now);
  }
}

std::size_t DemoMissionLoader::scriptStepOf(const CEntity* entity) const {
  for (const MotionScript& script : _scripts)
    if (script.entity == entity) return script.next;
  return 0;
}

void DemoMissionLoader::deleteEntities() {
  for (FireSite& site : _sites) cancelSimEvent(site.eventId);
  _sites.clear();
  for (MotionScript& script : _scripts) cancelSimEvent(script.eventId);
  _scripts.clear();
  cancelSimEvent(_threatWatchId);
  _threatWatchId = 0;
  cancelSimEvent(_courierWatchId);
  _courierWatchId = 0;
  cancelSimEvent(_flightWatchId);
  _flightWatchId = 0;
  cancelSimEvent(_enemyWatchId);
  _enemyWatchId = 0;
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
  if (frmtnMngrPtr == &_formations) frmtnMngrPtr = nullptr;
  _formations.removeAll();
  deleteEntities();
  _fileEntities.clear();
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
