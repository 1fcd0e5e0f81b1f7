#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "autopilot/airbase_towers.h"
#include "autopilot/autopilot.h"
#include "cockpit/mcockpit.h"
#include "entity/crater_pool.h"
#include "entity/effect_terrain.h"
#include "entity/ejection_manager.h"
#include "entity/entity_directory.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/explosion_manager.h"
#include "entity/status.h"
#include "entity/weapon.h"
#include "entity/weapon_handler.h"
#include "flight/aircraft_motion.h"
#include "flight/aircraft_services.h"
#include "kernel/game_events.h"
#include "kernel/motion_types.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/formation_manager.h"
#include "mission/scenario_manager.h"
#include "motion/banked_turn_motion.h"
#include "motion/circle_motion.h"
#include "motion/dogfight_motion.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"
#include "motion/motion_terrain.h"
#include "motion/path_motion.h"
#include "sound/radio.h"
#include "motion/run_away_motion.h"
#include "motion/turn_to_point_motion.h"
#include "motion/weapon_motion_table.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "kernel/settings.h"
#include "platform/time.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"
#include "test_folder.h"
#include "view/scene.h"
#include "weaponwriters/weapon_writers.h"
#include "flightwriters/flight_writers.h"
#include "world/demo_mission.h"
#include "world/manage_unit.h"

namespace {

using Role = DemoMissionLoader::Role;

// Open ground everywhere: every line of sight is clear, the ground lies at sea level.
struct OpenGround final : EffectTerrain {
  float GetHeight(float, float) override { return 0.0f; }
  int IsTerrainOfKind(int, int, int) override { return 0; }
  int LineOfSight(float, float, float, float, float, float, float*, float*, float*) override { return 1; }
  int GetObjectDimensions(ModelHandle, float* dx, float* dy, float* dz) override {
    *dx = *dy = *dz = 4.0f;
    return 1;
  }
  int StartEvent(const EffectEventDesc*) override { return 1; }
};

// Level runway ground of one height everywhere.
class LevelTerrain final : public NullTerrainEngine {
 public:
  explicit LevelTerrain(float height) : _height(height) {}
  int GetTerrainType(int, int, int*) override { return 16; }
  float GetHeight(float, float) override { return _height; }
  int GetHeightAndNormal(float, float, float* h, float* nx, float* ny, float* nz) override {
    *h = _height;
    *nx = *ny = 0.0f;
    *nz = 1.0f;
    return 1;
  }

 private:
  float _height;
};

// The bearing from one place to another and the wrapped difference of two yaws, radians.
float bearing(const Vector3& from, const Vector3& to) { return std::atan2(to.x - from.x, to.y - from.y); }
float yawError(float yaw, float want) { return std::remainder(want - yaw, 2.0f * kPiF); }
constexpr float kDegree = kPiF / 180.0f;

// The whole simulation on a manual clock, with a weapon table of the mission's weapons.
class DemoMissionTest : public ::testing::Test {
 protected:
  DemoMissionTest() {
    const auto table = folder / "Weapons.ibx";
    kov::platform::writeFileBytes(
        table, weaponwriters::iniText(weaponwriters::numberedSections(
                   {{{"type", "565"}, {"_velocityJump", "800"}, {"_limitVel", "800"}, {"_limitDist", "1600"},
                     {"_maxNumInAir", "20"}, {"_fireReleaseInterval", "0.1"}},
                    {{"type", "600"}, {"_chaseType", "1"}, {"_absAcceleration", "120"}, {"_timeAcceleration", "3"},
                     {"_timeConstVel", "12"}, {"_timeDecceleration", "5"}, {"_limitDist", "7000"},
                     {"_maxNumInAir", "2"}},
                    {{"type", "500"}, {"_limitDist", "4000"}, {"_velocityJump", "20"}, {"_maxNumInAir", "4"},
                     {"_fireReleaseInterval", "0.5"}}},
                   {})));
    WeaponMotionTable::instance().loadFile(table.string());
    unit = std::make_unique<ManageUnit>();
    loader = dynamic_cast<DemoMissionLoader*>(UpLink<MissionLoader>::get());
  }
  ~DemoMissionTest() override {
    unit.reset();
    WeaponMotionTable::instance().loadFile((folder / "none").string());
  }

  void post(int code, int data0 = 0) {
    const std::int32_t data[2] = {data0, 0};
    ManageUnit::handleGameEvent(code, data);
  }
  void fly(double seconds) {
    for (double t = 0.0; t < seconds; t += 0.05) {
      clock.advanceMicroseconds(50000);
      simUnitPtr->step();
    }
  }
  CEntity* only(Role role) const {
    const auto found = loader->entitiesOf(role);
    return found.size() == 1 ? found.front() : nullptr;
  }
  static Vector3 where(CEntity* entity) { return entity->motion()->position(currentSimTime()); }
  static float yawOf(CEntity* entity) { return entity->motion()->orientation(currentSimTime()).yaw.value(); }
  // The autopilot of the entity's fixed-wing flight model; null without one.
  static Autopilot* autopilotOf(CEntity* entity) {
    auto* flight = entity ? dynamic_cast<AircraftMotion*>(entity->motion()->currentMotion()) : nullptr;
    return flight ? dynamic_cast<Autopilot*>(flight->autopilot()) : nullptr;
  }
  // The player's flight model, put at a pose with a velocity.
  static void placePlayer(CEntity* player, const Vector3& at, float yaw, const Vector3& velocity) {
    auto* flight = dynamic_cast<AircraftMotion*>(player->motion()->currentMotion());
    ASSERT_NE(flight, nullptr);
    flight->placeAircraft(currentSimTime(), SixDegFreedom{at, Orientation(0.0f, 0.0f, yaw)}, velocity);
  }
  // Whether a weapon of the entity's first rack is flying.
  static bool weaponInAir(CEntity* launcher) {
    WeaponRack* rack = launcher->weaponHandler()->rack(0);
    for (std::uint32_t i = 0; rack && i < rack->count(); ++i)
      if (rack->at(i)->inAir()) return true;
    return false;
  }

  TestFolder folder{"kov-demo-mission"};
  kov::platform::ManualTimeSource clock{0};
  kov::platform::ScopedTimeSource scopedClock{clock};
  OpenGround ground;
  UpLink<EffectTerrain>::Scope groundLink{&ground};
  std::unique_ptr<ManageUnit> unit;
  DemoMissionLoader* loader = nullptr;
};

// Level terrain at a height under the motions for the scope of a test.
struct LevelGround {
  explicit LevelGround(float height) {
    terrain.replaceEngine(std::make_unique<LevelTerrain>(height));
    setMotionTerrain(&terrain);
  }
  ~LevelGround() { setMotionTerrain(nullptr); }
  LevelGround(const LevelGround&) = delete;
  LevelGround& operator=(const LevelGround&) = delete;
  BrixAPI terrain;
};

TEST_F(DemoMissionTest, LoadBuildsTheMissionAndBindsThePlayerOnAldersRunway) {
  ASSERT_NE(loader, nullptr);
  post(GEV_LOADMISSION, 3);  // no such mission
  EXPECT_EQ(loader->entityCount(), 0u);
  EXPECT_EQ(playerAircraftPtr, nullptr);

  post(GEV_LOADMISSION, 1);
  CEntity* player = only(Role::kPlayer);
  ASSERT_NE(player, nullptr);
  EXPECT_NE(dynamic_cast<CONTROLLEDAIRCRAFT*>(player), nullptr);
  EXPECT_EQ(playerAircraftPtr, player);
  EXPECT_EQ(playerEntityPtr, player);
  EXPECT_EQ(playerCockpitPtr, player->cockpit());
  // The cockpit took the fighter's type (model 100) and started with the player's control.
  EXPECT_EQ(player->cockpit()->cockpitType(), 1);
  EXPECT_EQ(player->cockpit()->state(), CockpitSubsystem::kStarted);
  EXPECT_EQ(cockpitDisplayDataPtr->_cockpitType, 1);
  EXPECT_EQ(scnMngrPtr->formationLeader(1), player);
  EXPECT_EQ(player->status()->controlMode(), PLAYER_CONTROLLED);
  EXPECT_EQ(player->entityName()->side(), DemoMissionLoader::kBlue);
  // No terrain is installed: the aircraft waits at Alder's take-off point at the field's height.
  const SixDegFreedom pose = player->motion()->location(currentSimTime());
  EXPECT_NEAR(pose.linVec.x, 312984.0f, 0.5f);
  EXPECT_NEAR(pose.linVec.y, 500459.0f, 0.5f);
  EXPECT_NEAR(pose.linVec.z, 59.0f, 0.01f);
  EXPECT_NEAR(pose.angVec.yaw.value(), kPiF / 2.0f, 1e-4f);

  struct Expected {
    Role role;
    std::size_t count;
    std::int32_t side;
  };
  for (const Expected& e : {Expected{Role::kParked, 7, 1}, Expected{Role::kBuilding, 6, 1},
                            Expected{Role::kVehicle, 3, 2}, Expected{Role::kSam, 1, 2}, Expected{Role::kAaa, 1, 2},
                            Expected{Role::kEnemy, 1, 2}, Expected{Role::kPatrol, 1, 2}, Expected{Role::kCourier, 1, 2},
                            Expected{Role::kParachuter, DemoMissionLoader::kParachuterReserve, 1},
                            Expected{Role::kCrater, DemoMissionLoader::kCraterReserve, 1}}) {
    const auto entities = loader->entitiesOf(e.role);
    EXPECT_EQ(entities.size(), e.count);
    for (CEntity* entity : entities) {
      EXPECT_EQ(entity->entityName()->side(), e.side);
      EXPECT_TRUE(entity->visuals()->slotHasModel(1));
      EXPECT_EQ(entity->status()->status(), LifeStatus::kNotInPlay);
    }
  }
  // The lead truck waits for its script; the others are set on the convoy's path.
  const auto vehicles = loader->entitiesOf(Role::kVehicle);
  EXPECT_EQ(vehicles.front()->motion()->pendingMotion(), nullptr);
  for (std::size_t i = 1; i < vehicles.size(); ++i)
    EXPECT_NE(dynamic_cast<PathMotion*>(vehicles[i]->motion()->pendingMotion()), nullptr);
  // The reserves wait hidden in the ejection manager and the crater pool.
  EXPECT_EQ(EjectionManager::instance().reserveSize(), std::size_t{DemoMissionLoader::kParachuterReserve});
  EXPECT_EQ(CraterPool::instance().reserveSize(), std::size_t{DemoMissionLoader::kCraterReserve});
  for (Role role : {Role::kParachuter, Role::kCrater})
    for (CEntity* reserve : loader->entitiesOf(role)) EXPECT_FALSE(reserve->visuals()->visible());
  EXPECT_EQ(only(Role::kSam)->weaponHandler()->currentWeaponType(), 600);
  EXPECT_EQ(only(Role::kAaa)->weaponHandler()->currentWeaponType(), 565);
  EXPECT_EQ(scnMngrPtr->paths().size(), 1u);
  EXPECT_GE(scenePtr->missionObjects().size(), 9u);
  // The unit goes with the mission loaded and never started: everything is deleted.
}

TEST_F(DemoMissionTest, EverythingStandsOnTheTerrainWhereItDiffersFromTheFieldsHeight) {
  constexpr float kGround = 64.5f;
  LevelGround level(kGround);
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  fly(5.0);
  CEntity* player = only(Role::kPlayer);
  ASSERT_NE(player, nullptr);
  auto* flight = dynamic_cast<AircraftMotion*>(player->motion()->currentMotion());
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(flight->readState()._onGround, 1);
  EXPECT_NEAR(where(player).z, kGround, 0.01f);
  // The fighters' wheels are 1.9 m below their origin; everything else stands on its base.
  for (CEntity* parked : loader->entitiesOf(Role::kParked)) EXPECT_NEAR(where(parked).z, kGround + 1.9f, 0.01f);
  for (Role role : {Role::kBuilding, Role::kVehicle, Role::kSam, Role::kAaa})
    for (CEntity* entity : loader->entitiesOf(role)) EXPECT_NEAR(where(entity).z, kGround, 0.01f);
  post(SIM_STOP);
}

// The world's aircraft services with a model size, as the fighter's model gives in the program.
class SizedAircraftServices final : public AircraftServices {
 public:
  SizedAircraftServices(AircraftServices& world, float size) : _world(world), _size(size) {}
  bool failureSet(const CEntity& a, int failure) override { return _world.failureSet(a, failure); }
  bool twinEngine(const CEntity& a) override { return _world.twinEngine(a); }
  void cockpitCommand(CEntity& a, int code, std::int32_t state) override { _world.cockpitCommand(a, code, state); }
  StoresSummary stores(CEntity& a) override { return _world.stores(a); }
  void setFuelGauge(CEntity& a, float pounds) override { _world.setFuelGauge(a, pounds); }
  int afterburnerStage(const CEntity& a) override { return _world.afterburnerStage(a); }
  bool nearestTower(const Vector3& point, TowerPlaces& tower) override { return _world.nearestTower(point, tower); }
  float modelSize(const CEntity&) override { return _size; }
  bool hostileToPlayer(const CEntity& a) override { return _world.hostileToPlayer(a); }
  int controlMode(const CEntity& a) override { return _world.controlMode(a); }
  float damageFraction(const CEntity& a) override { return _world.damageFraction(a); }
  void flightEvent(CEntity& a, FlightEvent event) override { _world.flightEvent(a, event); }
  std::int32_t formationPointType(const CEntity& a, std::int32_t index) override {
    return _world.formationPointType(a, index);
  }

 private:
  AircraftServices& _world;
  float _size;
};

TEST_F(DemoMissionTest, TheFlightStartStandsThePlayerOnItsWheelsOnce) {
  constexpr float kGround = 64.5f, kWheels = 1.9f;
  LevelGround level(kGround);
  ASSERT_NE(UpLink<AircraftServices>::get(), nullptr);
  SizedAircraftServices sized(*UpLink<AircraftServices>::get(), kWheels);
  UpLink<AircraftServices>::Scope sizedLink{&sized};
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  CEntity* player = only(Role::kPlayer);
  ASSERT_NE(player, nullptr);
  auto* flight = dynamic_cast<AircraftMotion*>(player->motion()->currentMotion());
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(flight->aircraftType(), 100);
  EXPECT_EQ(flight->readState()._onGround, 1);
  // From the first moment, not only once the ground contact has settled it.
  EXPECT_NEAR(where(player).z, kGround + kWheels, 0.01f);
  fly(1.0);
  EXPECT_NEAR(where(player).z, kGround + kWheels, 0.01f);
  post(SIM_STOP);
}

// The courier is flown by its autopilot: level flight, then an altitude change after the
// level hold, then level flight again.
TEST_F(DemoMissionTest, TheCourierFliesOnItsAutopilot) {
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  CEntity* courier = only(Role::kCourier);
  Autopilot* pilot = autopilotOf(courier);
  ASSERT_NE(pilot, nullptr);
  EXPECT_EQ(pilot->currentCommand(), 12);
  EXPECT_EQ(pilot->current(), &pilot->_levelFlight);
  const float start = where(courier).z;
  fly(DemoMissionLoader::kCourierLevelHold + DemoMissionLoader::kCourierWatchPeriod + 1.0);
  EXPECT_EQ(pilot->current(), &pilot->_changeAlt);
  EXPECT_NE(pilot->_changeAlt.eventId(), 0u);
  EXPECT_NEAR(pilot->_changeAlt.target().linVec.z, start + DemoMissionLoader::kCourierClimb, 150.0f);
  post(SIM_STOP);
}

// The enemy two-ship flight is flown by its autopilots: the leader flies the flight's
// route round Birch point by point and round again, the wingman keeps close formation.
TEST_F(DemoMissionTest, TheTwoShipFlightFliesItsRouteInFormation) {
  post(GEV_LOADMISSION, 1);
  ASSERT_EQ(frmtnMngrPtr, &loader->formations());
  post(SIM_START);
  const auto flight = loader->entitiesOf(Role::kFlight);
  ASSERT_EQ(flight.size(), 2u);
  Autopilot* leader = autopilotOf(flight[0]);
  Autopilot* wingman = autopilotOf(flight[1]);
  ASSERT_NE(leader, nullptr);
  ASSERT_NE(wingman, nullptr);
  EXPECT_EQ(leader->current(), &leader->_wayPtSet);
  EXPECT_EQ(wingman->current(), &wingman->_closeFormation);
  const Formation* formation = frmtnMngrPtr->getFormationOf(flight[0]);
  ASSERT_NE(formation, nullptr);
  EXPECT_EQ(formation->wingman(), flight[1]);
  ASSERT_EQ(formation->getWaypointCount(), 4u);
  std::vector<std::int32_t> legs;
  float farthest = 0.0f;
  const int startCalls = flightControllerPtr->waypointCalls();
  for (int i = 0; i < 420; ++i) {
    fly(1.0);
    const std::int32_t next = leader->_wayPtSet.nextIndex();
    if (legs.empty() || legs.back() != next) legs.push_back(next);
    if (i > 60) farthest = std::max(farthest, distance(where(flight[0]), where(flight[1])));
  }
  // Legs to points 0, 1, 2 and 3, then round again.
  ASSERT_GE(legs.size(), 5u);
  EXPECT_EQ(std::vector<std::int32_t>(legs.begin(), legs.begin() + 5), (std::vector<std::int32_t>{1, 2, 3, 4, 1}));
  EXPECT_GE(flightControllerPtr->waypointCalls() - startCalls, 3) << "the radio was told of the points passed";
  EXPECT_LT(farthest, 2000.0f) << "the wingman stays with its leader";
  EXPECT_EQ(wingman->current(), &wingman->_closeFormation);
  EXPECT_GT(where(flight[0]).z, 1000.0f);
  post(SIM_STOP);
}

// The autopilot key (A, game event 16) reaches the player's flight model through the
// cockpit: in the air it flies level flight, pressed twice more it is off again.
TEST_F(DemoMissionTest, ThePlayersAutopilotKeyFliesLevelFlight) {
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  CEntity* player = only(Role::kPlayer);
  Autopilot* pilot = autopilotOf(player);
  ASSERT_NE(pilot, nullptr);
  post(GEV_TGL_AUTOPILOT);
  EXPECT_EQ(pilot->current(), nullptr) << "on the ground the key turns the autopilot off";
  const float yaw = yawOf(player);
  placePlayer(player, where(player) + Vector3(0.0f, 0.0f, 3000.0f), yaw,
              Vector3(200.0f * std::sin(yaw), 200.0f * std::cos(yaw), 0.0f));
  fly(1.0);
  post(GEV_TGL_AUTOPILOT);
  ASSERT_EQ(pilot->current(), &pilot->_levelFlight);
  EXPECT_NE(pilot->_levelFlight.eventId(), 0u);
  EXPECT_EQ(pilot->currentCommand(), 0) << "the player's autopilot is no AI command";
  fly(5.0);
  EXPECT_LT(std::fabs(player->motion()->orientation(currentSimTime()).roll.value()), 0.1f);
  post(GEV_TGL_AUTOPILOT);
  post(GEV_TGL_AUTOPILOT);
  EXPECT_EQ(pilot->_levelFlight.eventId(), 0u);
  post(SIM_STOP);
}

TEST_F(DemoMissionTest, TheWorldMovesAndTheSitesShootAtThePlayerOnlyInRange) {
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  CEntity* player = only(Role::kPlayer);
  CEntity* sam = only(Role::kSam);
  CEntity* enemy = only(Role::kEnemy);
  ASSERT_TRUE(player && sam && enemy);
  EXPECT_EQ(sam->status()->status(), LifeStatus::kIntact);
  std::vector<Vector3> starts;
  for (CEntity* vehicle : loader->entitiesOf(Role::kVehicle)) starts.push_back(where(vehicle));
  const Vector3 enemyStart = where(enemy);

  fly(10.0);
  const auto vehicles = loader->entitiesOf(Role::kVehicle);
  for (std::size_t i = 0; i < vehicles.size(); ++i) {
    // Along the road at the convoy's speed; without a terrain the road lies at the motions' ground.
    const Vector3 now = where(vehicles[i]);
    EXPECT_NEAR(std::hypot(now.x - starts[i].x, now.y - starts[i].y), 120.0f, 15.0f) << "vehicle " << i;
    EXPECT_NEAR(now.z, kNoTerrainHeight, 0.01f);
    EXPECT_EQ(vehicles[i]->motion()->currentMotionType(), i == 0 ? MT_STRAIGHT_LINE : MT_PATH) << "vehicle " << i;
  }
  // The enemy fighter flies its autopilot's chase of the player.
  EXPECT_EQ(enemy->motion()->currentMotionType(), MT_AIRCRAFT);
  ASSERT_NE(autopilotOf(enemy), nullptr);
  EXPECT_EQ(autopilotOf(enemy)->currentCommand(), APC_DOGCHASE);
  EXPECT_GT(distance(where(enemy), enemyStart), 300.0f);
  // The player at Alder is far out of the SAM's reach.
  EXPECT_FALSE(weaponInAir(sam));
  EXPECT_EQ(loader->shotsFired(), 0);

  // Flown to 3 km from the SAM it is shot at within one fire period.
  const Vector3 site = where(sam);
  auto* flight = dynamic_cast<AircraftMotion*>(player->motion()->currentMotion());
  ASSERT_NE(flight, nullptr);
  flight->placeAircraft(currentSimTime(), SixDegFreedom{site + Vector3(0.0f, 3000.0f, 1000.0f), Orientation()},
                        Vector3(0.0f, 150.0f, 0.0f));
  fly(6.5);
  EXPECT_TRUE(weaponInAir(sam));
  EXPECT_GT(loader->shotsFired(), 0);
}

TEST_F(DemoMissionTest, AGroundTargetHitHardEnoughIsDestroyed) {
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  fly(1.0);
  CEntity* truck = loader->entitiesOf(Role::kVehicle).front();
  const EntityId weapon = only(Role::kSam)->weaponHandler()->rack(0)->at(0)->id();
  const SimTime now = currentSimTime();
  truck->status()->handleExplosion(weapon, {truck->motion()->location(now), now, 1.0f, 10.0f});
  EXPECT_EQ(truck->status()->status(), LifeStatus::kIntact);
  EXPECT_GT(truck->status()->damage(), 0.0f);
  truck->status()->handleExplosion(weapon, {truck->motion()->location(now), now, 50.0f, 10.0f});
  EXPECT_EQ(truck->status()->status(), LifeStatus::kKilled);
  fly(5.0);
  EXPECT_EQ(truck->status()->status(), LifeStatus::kKilled);
}

TEST_F(DemoMissionTest, SimStopDeletesTheMission) {
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  fly(3.0);
  const EntityId playerId = only(Role::kPlayer)->id();
  post(SIM_STOP);
  EXPECT_EQ(loader->entityCount(), 0u);
  EXPECT_EQ(playerAircraftPtr, nullptr);
  EXPECT_EQ(playerEntityPtr, nullptr);
  EXPECT_EQ(playerCockpitPtr, nullptr);
  EXPECT_TRUE(playerEntityIdCopy().isNull());
  EXPECT_EQ(EntityDirectory::find(playerId), nullptr);
  EXPECT_EQ(scnMngrPtr->formationLeader(1), nullptr);
  EXPECT_EQ(scnMngrPtr->paths().size(), 0u);
  EXPECT_TRUE(scenePtr->missionObjects().empty());

  // The next load builds the mission again from the start.
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  fly(1.0);
  EXPECT_NE(playerAircraftPtr, nullptr);
  EXPECT_EQ(loader->entitiesOf(Role::kSam).size(), 1u);
}

TEST_F(DemoMissionTest, TheSitesEnterCombatTurnToThePlayerAndTheGunFiresOnlyOnTarget) {
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  CEntity* player = only(Role::kPlayer);
  CEntity* sam = only(Role::kSam);
  CEntity* aaa = only(Role::kAaa);
  ASSERT_TRUE(player && sam && aaa);
  const Vector3 home = where(player);
  for (CEntity* site : {sam, aaa}) {
    EXPECT_EQ(site->motion()->currentMotionType(), MT_YAW_TO_TARGET);
    // Built facing along Birch's runway, far off the bearing to the player at Alder.
    EXPECT_GT(std::fabs(yawError(yawOf(site), bearing(where(site), home))), 30.0f * kDegree);
    EXPECT_EQ(site->motion()->goodFireConditions(currentSimTime()), 0);
  }
  fly(60.0);
  for (CEntity* site : {sam, aaa}) {
    EXPECT_LT(std::fabs(yawError(yawOf(site), bearing(where(site), home))), 10.0f * kDegree);
    EXPECT_EQ(site->motion()->goodFireConditions(currentSimTime()), 1);
  }
  EXPECT_EQ(loader->shotsFiredBy(aaa), 0) << "the player at Alder is out of the gun's range";

  // In range on the gun's nose line, flying at it: the gun fires.
  const Vector3 gun = where(aaa);
  const float nose = yawOf(aaa);
  const Vector3 ahead(std::sin(nose), std::cos(nose), 0.0f);
  const Vector3 up(0.0f, 0.0f, 300.0f);
  placePlayer(player, gun + ahead.scaled(1200.0f) + up, nose + kPiF, ahead.scaled(-100.0f));
  fly(1.0);
  EXPECT_GT(loader->shotsFiredBy(aaa), 0);

  // Behind it, crossing: from its next aim on the player is off its nose and it holds fire.
  const Vector3 right(std::cos(nose), -std::sin(nose), 0.0f);
  placePlayer(player, gun - ahead.scaled(1200.0f) + up, nose + kPiF / 2.0f, right.scaled(100.0f));
  fly(5.5);
  EXPECT_EQ(aaa->motion()->goodFireConditions(currentSimTime()), 0);
  const int held = loader->shotsFiredBy(aaa);
  fly(2.0);
  EXPECT_EQ(loader->shotsFiredBy(aaa), held);
}

// The enemy fighter's stand-in brain: it chases the player and closes in, clears its tail
// with the player close behind it, chases again once the player is in front, and runs
// away when badly hit.
TEST_F(DemoMissionTest, TheEnemyFighterChasesClearsItsTailAndRuns) {
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  CEntity* player = only(Role::kPlayer);
  CEntity* enemy = only(Role::kEnemy);
  ASSERT_TRUE(player && enemy);
  Autopilot* pilot = autopilotOf(enemy);
  ASSERT_NE(pilot, nullptr);
  EXPECT_EQ(pilot->currentCommand(), APC_DOGCHASE);
  EXPECT_EQ(static_cast<std::uint32_t>(pilot->parameter()), entityKeyOf(player));
  // The player in the air 6 km ahead of the enemy, flying away: the chase closes in.
  const SimTime t = currentSimTime();
  const Vector3 at = where(enemy);
  const float yaw = yawOf(enemy);
  const Vector3 ahead(std::sin(yaw), std::cos(yaw), 0.0f);
  placePlayer(player, at + ahead.scaled(6000.0f), yaw, ahead.scaled(150.0f));
  const float start = distance(where(player), at);
  fly(30.0);
  EXPECT_LT(distance(where(player), where(enemy)), start - 1000.0f);
  EXPECT_EQ(pilot->currentCommand(), APC_DOGCHASE);
  EXPECT_GT(currentSimTime(), t);
  // The player 800 m behind it: the tail clear.
  const Vector3 v = enemy->motion()->linVelocity(currentSimTime());
  const Vector3 course = v.normalized();
  placePlayer(player, where(enemy) - course.scaled(800.0f), std::atan2(course.x, course.y), v);
  fly(1.5);
  EXPECT_EQ(pilot->currentCommand(), APC_TAIL_CLEAR);
  // Far ahead again: the chase.
  placePlayer(player, where(enemy) + course.scaled(5000.0f), std::atan2(course.x, course.y), course.scaled(150.0f));
  fly(2.5);
  EXPECT_EQ(pilot->currentCommand(), APC_DOGCHASE);
  // Badly hit: it runs from the player.
  const EntityId weapon = only(Role::kSam)->weaponHandler()->rack(0)->at(0)->id();
  const SimTime now = currentSimTime();
  for (int hit = 0; hit < 2; ++hit)
    enemy->status()->handleExplosion(weapon, {enemy->motion()->location(now), now, 3.0f, 10.0f});
  ASSERT_GE(enemy->status()->damage(), DemoMissionLoader::kRunAwayDamage);
  ASSERT_EQ(enemy->status()->status(), LifeStatus::kIntact);
  fly(1.5);
  EXPECT_EQ(pilot->currentCommand(), APC_RUN_AWAY);
}

// The striker's stand-in brain sends it against Alder's hangar with a dive-bombing attack;
// its bombs fall on the hangar and it goes on to the tower.
TEST_F(DemoMissionTest, TheStrikerDiveBombsAldersHangar) {
  // The ground at Alder's height, so that the hangar stands on it.
  LevelGround level(59.0f);
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  CEntity* striker = only(Role::kStriker);
  ASSERT_NE(striker, nullptr);
  Autopilot* pilot = autopilotOf(striker);
  ASSERT_NE(pilot, nullptr);
  CEntity* hangar = loader->entitiesOf(Role::kBuilding).front();
  ASSERT_STREQ(hangar->entityName()->name(), "Hangar");
  const auto standing = [](const CEntity* e) {
    const int s = e->status()->status();
    return s == LifeStatus::kIntact || s == LifeStatus::kHit;
  };
  EXPECT_EQ(pilot->currentCommand(), APC_DIVE_BOMB);
  EXPECT_EQ(static_cast<std::uint32_t>(pilot->parameter()), entityKeyOf(hangar));
  bool dived = false, released = false;
  for (int i = 0; i < 1200 && standing(hangar); ++i) {
    fly(0.25);
    dived = dived || pilot->_diveBomb._syncValue == DiveBombCL::kAim;
    released = released || pilot->_diveBomb._releases > 0;
  }
  EXPECT_TRUE(dived);
  EXPECT_TRUE(released);
  EXPECT_FALSE(standing(hangar)) << "the bombs destroy the hangar";
  if (!standing(hangar)) {
    fly(2.0);
    EXPECT_EQ(static_cast<std::uint32_t>(pilot->parameter()), entityKeyOf(loader->entitiesOf(Role::kBuilding)[1]))
        << "on to the tower";
  }
}

TEST_F(DemoMissionTest, ThePatrolFliesItsScriptInToTheFieldRoundItAndOffNorthAgainAndAgain) {
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  CEntity* patrol = only(Role::kPatrol);
  ASSERT_NE(patrol, nullptr);
  MMotion* motion = patrol->motion();
  struct Change {
    int type;
    SimTime at;
    float speed;
  };
  std::vector<Change> changes;
  SimTime arrival = 0.0;
  float lastTurnYaw = 1.0f;
  const SimTime start = currentSimTime();
  const float height = where(patrol).z;
  for (int pass = 0; pass < 3500; ++pass) {
    const SimTime now = currentSimTime();
    ModelMotion* current = motion->currentMotion();
    const int type = motion->currentMotionType();
    if (changes.empty() || changes.back().type != type) {
      changes.push_back({type, now, current->absVelocity(now)});
      if (type == MT_TURN_TO_POINT && arrival == 0.0) arrival = current->lastTimeToUse();
    }
    if (type == MT_BANKED_TURN) lastTurnYaw = yawOf(patrol);
    ASSERT_NEAR(where(patrol).z, height, 2.0f) << "at " << now - start << " s";
    fly(0.05);
  }
  std::vector<int> types;
  for (const Change& c : changes) types.push_back(c.type);
  ASSERT_EQ(types, (std::vector<int>{MT_STRAIGHT_LINE, MT_TURN_TO_POINT, MT_CIRCLE, MT_BANKED_TURN, MT_TURN_TO_POINT}));
  EXPECT_NEAR(changes[0].speed, 180.0f, 0.5f);
  EXPECT_NEAR(changes[1].at - start, 15.0, 0.06);
  // The circle takes over half a second before the point is reached, at the speed flown.
  EXPECT_NEAR(changes[2].at, arrival - 0.5, 0.06);
  EXPECT_GT(changes[2].speed, 150.0f);
  EXPECT_NEAR(changes[3].at - changes[2].at, 60.0, 0.06);
  EXPECT_GT(changes[3].speed, 150.0f);
  EXPECT_NEAR(changes[4].at - changes[3].at, 45.0, 0.06);
  EXPECT_LT(std::fabs(yawError(lastTurnYaw, 0.0f)), 1.0f * kDegree) << "off north after the banked turn";
}

TEST_F(DemoMissionTest, TheLeadTruckDrivesItsScriptAndRunsFromThePlayerWhenThreatenedOrHit) {
  for (const bool hit : {false, true}) {
    SCOPED_TRACE(hit ? "hit" : "threatened");
    post(GEV_LOADMISSION, 1);
    post(SIM_START);
    CEntity* truck = loader->entitiesOf(Role::kVehicle).front();
    CEntity* player = only(Role::kPlayer);
    ASSERT_TRUE(truck && player);
    MMotion* motion = truck->motion();
    const Vector3 start = where(truck);
    const float heading = yawOf(truck);
    EXPECT_EQ(motion->currentMotionType(), MT_STRAIGHT_LINE);
    fly(29.0);
    // Down the road on a straight line at the convoy's speed.
    EXPECT_EQ(motion->currentMotionType(), MT_STRAIGHT_LINE);
    const Vector3 driven = where(truck) - start;
    EXPECT_NEAR(driven.length(), 12.0f * 29.0f, 2.0f);
    EXPECT_LT(std::fabs(yawError(bearing(start, where(truck)), heading)), 0.5f * kDegree);
    fly(1.5);
    // Then on the convoy's path at the speed it reached.
    EXPECT_EQ(motion->currentMotionType(), MT_PATH);
    EXPECT_NEAR(motion->linVelocity(currentSimTime()).length(), 12.0f, 0.5f);
    fly(2.0);
    EXPECT_EQ(motion->currentMotionType(), MT_PATH) << "nothing threatens it yet";

    const SimTime now = currentSimTime();
    if (hit) {
      const EntityId weapon = only(Role::kSam)->weaponHandler()->rack(0)->at(0)->id();
      truck->status()->handleExplosion(weapon, {motion->location(now), now, 1.0f, 10.0f});
      ASSERT_GT(truck->status()->damage(), 0.0f);
    } else {
      placePlayer(player, where(truck) + Vector3(600.0f, 0.0f, 200.0f), 0.0f, Vector3(0.0f, 100.0f, 0.0f));
    }
    fly(0.6);
    ASSERT_EQ(motion->currentMotionType(), MT_RUN_AWAY);
    const Vector3 from = where(truck);
    const Vector3 threat = where(player);
    fly(5.0);
    const Vector3 ran = where(truck) - from;
    EXPECT_GT(ran.dot((from - threat).normalized()), 0.5f * ran.length()) << "it runs away from the player";
    EXPECT_GT(motion->linVelocity(currentSimTime()).length(), 50.0f);
    post(SIM_STOP);
  }
}

TEST_F(DemoMissionTest, AnExplosionNearTheGroundTakesAReserveCrater) {
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  fly(1.0);
  ASSERT_NE(explosionManagerPtr, nullptr);
  const auto craters = loader->entitiesOf(Role::kCrater);
  ASSERT_FALSE(craters.empty());
  // 2 m above the open ground, beside the SAM site.
  const Vector3 site = where(only(Role::kSam));
  const Vector3 blast(site.x + 40.0f, site.y + 40.0f, 2.0f);
  QueuedExplosion explosion;
  explosion.pose = SixDegFreedom{blast, Orientation()};
  explosion.time = currentSimTime();
  explosionManagerPtr->add(explosion);
  EXPECT_TRUE(craters.front()->visuals()->visible());
  const Vector3 crater = where(craters.front());
  EXPECT_NEAR(crater.x, blast.x, 0.01f);
  EXPECT_NEAR(crater.y, blast.y, 0.01f);
  EXPECT_EQ(CraterPool::instance().nextIndex(), 1u);
  // High in the air there is no crater.
  explosion.pose.linVec.z += 500.0f;
  explosion.pose.linVec.x += 100.0f;
  explosionManagerPtr->add(explosion);
  EXPECT_EQ(CraterPool::instance().nextIndex(), 1u);
  EXPECT_FALSE(craters[1]->visuals()->visible());
}

}  // namespace

namespace {

// The committed main settings and aircraft database as the world root's, for the airbases
// the settings describe.
struct ContentSettingsRoot {
  explicit ContentSettingsRoot(const std::filesystem::path& folder)
      : previous(kov::platform::PathService::instance().root()) {
    const auto text = kov::platform::readFileText(KOV_CONTENT_DIR "/KOV.ibx");
    EXPECT_TRUE(text && kov::platform::writeFileBytes(folder / "KOV.ibx", *text));
    // The aircraft database the settings name, so that the aircraft fly their own types.
    EXPECT_TRUE(flightwriters::writeAircraftData(KOV_CONTENT_DIR "/sources/aircraft.ini", folder / "MotionData"));
    kov::platform::PathService::instance().setRoot(folder);
    releaseProfileTable();
  }
  ~ContentSettingsRoot() {
    releaseProfileTable();
    kov::platform::PathService::instance().setRoot(previous);
  }
  ContentSettingsRoot(const ContentSettingsRoot&) = delete;
  ContentSettingsRoot& operator=(const ContentSettingsRoot&) = delete;
  std::filesystem::path previous;
};

// Level ground of one height everywhere, with every line of sight clear above it.
class ClearLevelTerrain final : public NullTerrainEngine {
 public:
  explicit ClearLevelTerrain(float height) : _height(height) {}
  int GetTerrainType(int, int, int*) override { return 16; }
  float GetHeight(float, float) override { return _height; }
  int GetHeightAndNormal(float, float, float* h, float* nx, float* ny, float* nz) override {
    *h = _height;
    *nx = *ny = 0.0f;
    *nz = 1.0f;
    return 1;
  }
  int LineOfSight(float, float, float z1, float, float, float z2, float*, float*, float*) override {
    return z1 > _height && z2 > _height ? 1 : 0;
  }

 private:
  float _height;
};

struct ClearLevelGround {
  explicit ClearLevelGround(float height) {
    terrain.replaceEngine(std::make_unique<ClearLevelTerrain>(height));
    setMotionTerrain(&terrain);
  }
  ~ClearLevelGround() { setMotionTerrain(nullptr); }
  ClearLevelGround(const ClearLevelGround&) = delete;
  ClearLevelGround& operator=(const ClearLevelGround&) = delete;
  BrixAPI terrain;
};

// Viper 5 starts in Birch's first hangar, taxis out, takes off, flies its route, comes home,
// lands on Birch's runway and parks in a hangar with its engine off.
TEST_F(DemoMissionTest, Viper5FliesFromItsHangarRoundItsRouteAndBackIntoAHangar) {
  ContentSettingsRoot settings(folder.path());
  ClearLevelGround level(28.0f);
  post(GEV_LOADMISSION, 1);
  CEntity* viper = only(Role::kHomeFlight);
  ASSERT_NE(viper, nullptr);
  AirbaseTowerLayout* birch = UpLink<AirbaseTowerDirectory>::get()->nearestTower(where(viper));
  ASSERT_NE(birch, nullptr);
  ASSERT_EQ(birch->hangarCount, 2);
  const Vector3 hangar = birch->hangars[0].linVec;
  EXPECT_LT(std::hypot(where(viper).x - hangar.x, where(viper).y - hangar.y), 1.0f) << "in the hangar";
  post(SIM_START);
  Autopilot* pilot = autopilotOf(viper);
  ASSERT_NE(pilot, nullptr);
  EXPECT_EQ(pilot->current(), &pilot->_takeOff);
  bool flew = false, routed = false, home = false;
  for (int i = 0; i < 1500 && !pilot->_goHome._landing._park.parked(); ++i) {
    fly(1.0);
    flew = flew || where(viper).z > 1000.0f;
    routed = routed || pilot->current() == &pilot->_wayPtSet;
    home = home || pilot->current() == &pilot->_goHome;
    ASSERT_EQ(viper->status()->status(), LifeStatus::kIntact) << "at " << i << " s";
  }
  EXPECT_TRUE(flew);
  EXPECT_TRUE(routed);
  EXPECT_TRUE(home);
  EXPECT_TRUE(pilot->_goHome._landing._park.parked());
  const Vector3 at = where(viper);
  float nearest = 1.0e9f;
  for (int i = 0; i < birch->hangarCount; ++i)
    nearest = std::min(nearest, std::hypot(at.x - birch->hangars[i].linVec.x, at.y - birch->hangars[i].linVec.y));
  EXPECT_LT(nearest, 5.0f) << "parked on a hangar point";
  auto* flight = dynamic_cast<AircraftMotion*>(viper->motion()->currentMotion());
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(flight->readState()._engineOn, 0);
  post(SIM_STOP);
}

bool holdsLock(const MCockpit* cockpit, const CEntity* by) {
  if (!cockpit) return false;
  const auto& locks = cockpit->radarLocks();
  return std::find(locks.begin(), locks.end(), by) != locks.end();
}

}  // namespace

// The sites carry radars sized by their types: Birch's SAM locks the player once the player
// comes within its reach, and the player's own radar lists the bandit ahead of it.
TEST_F(DemoMissionTest, TheSamSiteLocksThePlayerAndThePlayersRadarListsTheBandit) {
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  CEntity* player = only(Role::kPlayer);
  CEntity* sam = only(Role::kSam);
  CEntity* enemy = only(Role::kEnemy);
  ASSERT_TRUE(player && sam && enemy && playerCockpitPtr);
  const BrainSensor* samRadar = loader->siteSensor(sam);
  ASSERT_NE(samRadar, nullptr);
  EXPECT_NE(loader->siteSensor(only(Role::kAaa)), nullptr);
  EXPECT_EQ(loader->siteSensor(enemy), nullptr) << "an aircraft of ObjectType 3 carries none";
  fly(7.0);
  EXPECT_FALSE(holdsLock(playerCockpitPtr, sam)) << "Alder lies far beyond the site's reach";

  // Near the site the player is among the enemies its radar steps through and locks.
  placePlayer(player, where(sam) + Vector3(0.0f, -3000.0f, 400.0f), 0.0f, Vector3(0.0f, 100.0f, 0.0f));
  bool locked = false;
  for (int i = 0; i < 300 && !locked; ++i) {
    fly(0.05);
    locked = samRadar->currentEntity() == player && holdsLock(playerCockpitPtr, sam);
  }
  EXPECT_TRUE(locked);

  // The bandit 6 km ahead of the player, at its height: its radar lists it.
  const Vector3 bandit = where(enemy);
  placePlayer(player, bandit - Vector3(0.0f, 6000.0f, 0.0f), 0.0f, Vector3(0.0f, 100.0f, 0.0f));
  fly(0.1);
  SensorSuite& radar = playerCockpitPtr->sensors();
  if (radar.mode() < 2) radar.nextMode();
  ASSERT_GE(radar.mode(), 2);
  radar.scanNow();
  playerCockpitPtr->update();
  const CockpitDisplayData& shown = *cockpitDisplayDataPtr;
  ASSERT_GE(shown._airTrackCount, 1);
  bool listed = false;
  for (int i = 0; i < shown._airTrackCount && i < CockpitDisplayData::kTracks; ++i)
    listed = listed ||
             static_cast<std::uint32_t>(shown._airTracks[static_cast<std::size_t>(i)].entityKey) == enemy->id().pack();
  EXPECT_TRUE(listed);
}

namespace {

// The cockpit's sounds, kept for the test in place of the sound manager's.
class HeardCockpitSounds final : public CockpitSounds {
 public:
  std::uint32_t play(const SoundKey& key) override {
    heard.emplace_back(static_cast<int>(key.category), static_cast<int>(key.index));
    return static_cast<std::uint32_t>(heard.size());
  }
  std::uint32_t playCode(int) override { return 0; }
  void stop(std::uint32_t) override {}
  bool played(int category, int index) const {
    return std::find(heard.begin(), heard.end(), std::pair{category, index}) != heard.end();
  }
  std::vector<std::pair<int, int>> heard;
};

}  // namespace

// The SAM locks and shoots at the player: the cockpit record shows the threat lamp, the
// warnings sound, and a hit by the missile shows its failure in the record.
TEST_F(DemoMissionTest, TheSamsLockAndMissileLightTheThreatLampAndItsHitShowsAFailure) {
  HeardCockpitSounds sounds;
  UpLink<CockpitSounds>::Scope soundsLink{&sounds};
  post(GEV_LOADMISSION, 1);
  post(SIM_START);
  CEntity* player = only(Role::kPlayer);
  CEntity* sam = only(Role::kSam);
  ASSERT_TRUE(player && sam && playerCockpitPtr);
  MCockpit& cockpit = *playerCockpitPtr;
  placePlayer(player, where(sam) + Vector3(0.0f, -3000.0f, 400.0f), 0.0f, Vector3(0.0f, 100.0f, 0.0f));
  const CockpitDisplayData& shown = *cockpitDisplayDataPtr;
  bool lamp = false;
  for (int i = 0; i < 400 && !cockpit.contacts().nearestMissileRecord(); ++i) {
    fly(0.05);
    cockpit.update();
    lamp = lamp || shown._lights[IndicatorLights::kWeaponThreat] != 0;
  }
  EXPECT_TRUE(lamp);
  EXPECT_TRUE(sounds.played(24, 2)) << "the lock warning";
  const IncomingMissile* incoming = cockpit.contacts().nearestMissileRecord();
  ASSERT_NE(incoming, nullptr) << "the SAM fires at the player";
  EXPECT_TRUE(cockpit.contacts().hasMissiles());
  EXPECT_TRUE(sounds.played(24, 3)) << "the missile warning";

  // The missile's hit, short of destroying the aircraft, breaks something.
  player->status()->applyDamage(incoming->missile->id(), 0, 0.4f);
  cockpit.update();
  EXPECT_EQ(cockpit.hits(), 1);
  bool failure = false;
  for (int bit = 1; bit < CockpitDisplayData::kFailureFlags; ++bit)
    failure = failure || shown._failureFlags[static_cast<std::size_t>(bit)] != 0;
  EXPECT_TRUE(failure);
  EXPECT_EQ(shown._lights[IndicatorLights::kMasterCaution], 1);
}
