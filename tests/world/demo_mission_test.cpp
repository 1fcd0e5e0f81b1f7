#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "cockpit/mcockpit.h"
#include "entity/effect_terrain.h"
#include "entity/entity_directory.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/status.h"
#include "entity/weapon.h"
#include "entity/weapon_handler.h"
#include "flight/aircraft_motion.h"
#include "kernel/game_events.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "motion/dogfight_motion.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"
#include "motion/path_motion.h"
#include "motion/weapon_motion_table.h"
#include "platform/file_io.h"
#include "motion/motion_terrain.h"
#include "platform/time.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"
#include "test_folder.h"
#include "view/scene.h"
#include "weaponwriters/weapon_writers.h"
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
                     {"_maxNumInAir", "2"}}},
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
  EXPECT_EQ(scnMngrPtr->formationLeader(1), player);
  EXPECT_EQ(player->status()->controlMode(), PLAYER_CONTROLLED);
  EXPECT_EQ(player->entityName()->side(), DemoMissionLoader::kBlue);
  auto* flight = dynamic_cast<AircraftMotion*>(player->motion()->currentMotion());
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(flight->aircraftType(), 100);
  EXPECT_EQ(flight->readState()._onGround, 1);
  // No terrain is installed: the aircraft stands at Alder's take-off point at the field's height.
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
                            Expected{Role::kEnemy, 1, 2}}) {
    const auto entities = loader->entitiesOf(e.role);
    EXPECT_EQ(entities.size(), e.count);
    for (CEntity* entity : entities) {
      EXPECT_EQ(entity->entityName()->side(), e.side);
      EXPECT_TRUE(entity->visuals()->slotHasModel(1));
      EXPECT_EQ(entity->status()->status(), LifeStatus::kNotInPlay);
    }
  }
  for (CEntity* vehicle : loader->entitiesOf(Role::kVehicle))
    EXPECT_NE(dynamic_cast<PathMotion*>(vehicle->motion()->pendingMotion()), nullptr);
  EXPECT_NE(dynamic_cast<DogFightMotion*>(only(Role::kEnemy)->motion()->pendingMotion()), nullptr);
  EXPECT_EQ(only(Role::kSam)->weaponHandler()->currentWeaponType(), 600);
  EXPECT_EQ(only(Role::kAaa)->weaponHandler()->currentWeaponType(), 565);
  EXPECT_EQ(scnMngrPtr->paths().size(), 1u);
  EXPECT_GE(scenePtr->missionObjects().size(), 9u);
  // The unit goes with the mission loaded and never started: everything is deleted.
}

TEST_F(DemoMissionTest, EverythingStandsOnTheTerrainWhereItDiffersFromTheFieldsHeight) {
  constexpr float kGround = 64.5f;
  BrixAPI terrain;
  terrain.replaceEngine(std::make_unique<LevelTerrain>(kGround));
  setMotionTerrain(&terrain);
  struct Uninstall {
    ~Uninstall() { setMotionTerrain(nullptr); }
  } uninstall;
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
    EXPECT_NE(dynamic_cast<PathMotion*>(vehicles[i]->motion()->currentMotion()), nullptr);
  }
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

}  // namespace
