// The whole simulation on a manual clock flying the demo mission from its file: what the
// world builds of it, the flight start, the player's autopilot key, a ground target
// destroyed, the reserve craters, the SAM's lock and missile, the campaign's wingman taking
// off into its leader's formation, every mission won and lost, and the mission's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "autopilot/autopilot.h"
#include "cockpit/cockpit_display_data.h"
#include "cockpit/cockpit_gauges.h"
#include "cockpit/cockpit_sounds.h"
#include "cockpit/mcockpit.h"
#include "entity/crater_pool.h"
#include "entity/effect_terrain.h"
#include "entity/ejection_manager.h"
#include "entity/entity_directory.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/net_receiver.h"
#include "entity/explosion_manager.h"
#include "entity/status.h"
#include "entity/weapon_handler.h"
#include "flight/aircraft_motion.h"
#include "flight/aircraft_services.h"
#include "flight/flight_net_state.h"
#include "flightwriters/flight_writers.h"
#include "kernel/game_events.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/debriefing_unit.h"
#include "mission/mission_roster.h"
#include "mission/scenario_document.h"
#include "mission/scenario_manager.h"
#include "missionwriters/demo_mission_extras.h"
#include "missionwriters/demo_missions.h"
#include "motion/mmotion.h"
#include "motion/motion_terrain.h"
#include "motion/weapon_motion_table.h"
#include "net/net_bit_stream.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/time.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"
#include "world/session_world_link.h"
#include "demo_mission_files.h"
#include "open_ground.h"
#include "test_folder.h"
#include "view/scene.h"
#include "weaponwriters/weapon_writers.h"
#include "world/manage_unit.h"
#include "world/world_mission_loader.h"

namespace {

namespace mw = missionwriters;

// Level runway ground of one height everywhere, for the motions: nothing stands on it to
// block a line of sight.
class LevelTerrain final : public NullTerrainEngine {
 public:
  explicit LevelTerrain(float height) : _height(height) {}
  int GetTerrainType(int, int, int*) override { return 16; }
  float GetHeight(float, float) override { return _height; }
  int LineOfSight(float, float, float, float, float, float, float*, float*, float*) override { return 1; }
  int GetHeightAndNormal(float, float, float* h, float* nx, float* ny, float* nz) override {
    *h = _height;
    *nx = *ny = 0.0f;
    *nz = 1.0f;
    return 1;
  }

 private:
  float _height;
};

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
  void setEngineGauges(CEntity& a, float flow, int stage) override { _world.setEngineGauges(a, flow, stage); }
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

class MissionFileWorldTest : public ::testing::Test {
 protected:
  MissionFileWorldTest() {
    EXPECT_TRUE(writeDemoMissionFiles(folder.path(), {1, 2}));
    kov::platform::PathService::instance().setRoot(folder.path());
    releaseProfileTable();
    // The motions of the mission's gun and SAM.
    const auto table = folder / "Weapons.ibx";
    EXPECT_TRUE(kov::platform::writeFileBytes(
        table, weaponwriters::iniText(weaponwriters::numberedSections(
                   {{{"type", "565"}, {"_velocityJump", "800"}, {"_limitVel", "800"}, {"_limitDist", "1600"},
                     {"_maxNumInAir", "20"}, {"_fireReleaseInterval", "0.1"}},
                    {{"type", "600"}, {"_chaseType", "1"}, {"_absAcceleration", "120"}, {"_timeAcceleration", "3"},
                     {"_timeConstVel", "12"}, {"_timeDecceleration", "5"}, {"_limitDist", "7000"},
                     {"_maxNumInAir", "2"}}},
                   {}))));
    WeaponMotionTable::instance().loadFile(table.string());
    unit = std::make_unique<ManageUnit>();
    loader = dynamic_cast<WorldMissionLoader*>(UpLink<MissionLoader>::get());
  }
  ~MissionFileWorldTest() override {
    unit.reset();
    WeaponMotionTable::instance().loadFile((folder / "none").string());
    releaseProfileTable();
    kov::platform::PathService::instance().setRoot(".");
  }

  void post(int code, int data0 = 0) {
    const std::int32_t data[2] = {data0, 0};
    ManageUnit::handleGameEvent(code, data);
  }
  // The mission load and, as the menu does once it is loaded, the player's aircraft bound.
  void load(int mission) {
    post(GEV_LOADMISSION, mission);
    if (scnMngrPtr && scnMngrPtr->loaded()) scnMngrPtr->bindPlayerAircraft();
  }
  void fly(double seconds) {
    for (double t = 0.0; t < seconds; t += 0.05) {
      clock.advanceMicroseconds(50000);
      simUnitPtr->step();
    }
  }
  CEntity* named(const std::string& name) const {
    for (const auto& entity : loader->entities().entities())
      if (const EntityName* n = entity->entityName(); n && n->name() && name == n->name()) return entity.get();
    return nullptr;
  }
  static Vector3 where(CEntity* entity) { return entity->motion()->position(currentSimTime()); }
  static float yawOf(CEntity* entity) { return entity->motion()->orientation(currentSimTime()).yaw.value(); }
  static Autopilot* autopilotOf(CEntity* entity) {
    auto* flight = entity ? dynamic_cast<AircraftMotion*>(entity->motion()->currentMotion()) : nullptr;
    return flight ? dynamic_cast<Autopilot*>(flight->autopilot()) : nullptr;
  }
  static void placePlayer(CEntity* player, const Vector3& at, float yaw, const Vector3& velocity) {
    auto* flight = dynamic_cast<AircraftMotion*>(player->motion()->currentMotion());
    ASSERT_NE(flight, nullptr);
    flight->placeAircraft(currentSimTime(), SixDegFreedom{at, Orientation(0.0f, 0.0f, yaw)}, velocity);
  }

  TestFolder folder{"kov-mission-world"};
  kov::platform::ManualTimeSource clock{0};
  kov::platform::ScopedTimeSource scopedClock{clock};
  OpenGround ground;
  UpLink<EffectTerrain>::Scope groundLink{&ground};
  std::unique_ptr<ManageUnit> unit;
  WorldMissionLoader* loader = nullptr;
};

TEST_F(MissionFileWorldTest, TheLoadBuildsTheFilesEntitiesBindsThePlayerAndTheEndDeletesThemAll) {
  ASSERT_NE(loader, nullptr);
  load(3);  // no such mission
  EXPECT_EQ(loader->entities().size(), 0u);
  EXPECT_EQ(playerAircraftPtr, nullptr);

  load(1);
  // The entities by object class are the file's (with the reserves the document adds).
  ScenarioDocument doc{DocumentSettings{folder / "missions"}};
  doc.loadMission(1, mw::demoMissionFile(1));
  ASSERT_TRUE(doc.loadResult().ok);
  std::map<std::uint32_t, int> expected, built;
  EntityInfo info;
  for (int i = 0; i < doc.getNoOfEntities(); ++i)
    if ((i == 0 ? doc.getFirstEntity(info, 99) : doc.getNextEntity(info, 99)) != 0) ++expected[info.entityId.ObjTyp];
  for (const auto& entity : loader->entities().entities()) ++built[entity->objectType()];
  EXPECT_EQ(built, expected);

  // The brain-flown aircraft and the sites think; the reserves wait in their managers.
  for (const char* name : {"Bandit 1", "Raven 1", "Raven 2", "Striker 1", "Sam1", "Aaa1"}) {
    CEntity* entity = named(name);
    ASSERT_NE(entity, nullptr) << name;
    ASSERT_NE(entity->brain(), nullptr) << name;
    EXPECT_NE(entity->brain()->defaultRules(), nullptr) << name;
    EXPECT_EQ(entity->entityName()->side(), 2) << name;
  }
  EXPECT_GT(EjectionManager::instance().reserveSize(), 0u);
  EXPECT_GT(CraterPool::instance().reserveSize(), 0u);
  EXPECT_EQ(scnMngrPtr->paths().size(), 1u);

  post(SIM_START);
  CEntity* player = named("Player1");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(playerAircraftPtr, player);
  EXPECT_EQ(playerCockpitPtr, player->cockpit());
  EXPECT_EQ(player->status()->controlMode(), PLAYER_CONTROLLED);
  // No terrain is installed: the aircraft waits at Alder's take-off point at the field's height.
  const SixDegFreedom pose = player->motion()->location(currentSimTime());
  EXPECT_NEAR(pose.linVec.x, 312984.0f, 0.5f);
  EXPECT_NEAR(pose.linVec.y, 500459.0f, 0.5f);
  EXPECT_NEAR(pose.linVec.z, 59.0f, 0.01f);
  EXPECT_NEAR(pose.angVec.yaw.value(), kPiF / 2.0f, 1e-4f);
  fly(3.0);
  const EntityId playerId = player->id();
  post(SIM_STOP);
  EXPECT_EQ(loader->entities().size(), 0u);
  EXPECT_EQ(playerAircraftPtr, nullptr);
  EXPECT_EQ(playerEntityPtr, nullptr);
  EXPECT_EQ(playerCockpitPtr, nullptr);
  EXPECT_TRUE(playerEntityIdCopy().isNull());
  EXPECT_EQ(EntityDirectory::find(playerId), nullptr);
  EXPECT_EQ(scnMngrPtr->paths().size(), 0u);
  EXPECT_TRUE(scenePtr->missionObjects().empty());

  // The next load builds the mission again from the start.
  load(1);
  post(SIM_START);
  fly(1.0);
  EXPECT_NE(playerAircraftPtr, nullptr);
  EXPECT_NE(named("Sam1"), nullptr);
  post(SIM_STOP);
}

TEST_F(MissionFileWorldTest, TheFlightStartStandsThePlayerOnItsWheelsOnce) {
  // The field's height, where the file puts the aircraft.
  constexpr float kGround = 59.0f, kWheels = 1.9f;
  LevelGround level(kGround);
  ASSERT_NE(UpLink<AircraftServices>::get(), nullptr);
  SizedAircraftServices sized(*UpLink<AircraftServices>::get(), kWheels);
  UpLink<AircraftServices>::Scope sizedLink{&sized};
  load(1);
  post(SIM_START);
  CEntity* player = named("Player1");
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

TEST_F(MissionFileWorldTest, ThePlayersAutopilotKeyFliesLevelFlight) {
  load(1);
  post(SIM_START);
  CEntity* player = named("Player1");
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

TEST_F(MissionFileWorldTest, AGroundTargetHitHardEnoughIsDestroyedAndABlastNearTheGroundLeavesACrater) {
  load(1);
  post(SIM_START);
  fly(1.0);
  CEntity* truck = named("Truck");
  ASSERT_NE(truck, nullptr);
  const EntityId attacker = named("Sam1")->weaponHandler()->rack(0)->at(0)->id();
  const SimTime now = currentSimTime();
  truck->status()->handleExplosion(attacker, {truck->motion()->location(now), now, 1.0f, 10.0f});
  EXPECT_EQ(truck->status()->status(), LifeStatus::kIntact);
  EXPECT_GT(truck->status()->damage(), 0.0f);
  truck->status()->handleExplosion(attacker, {truck->motion()->location(now), now, 50.0f, 10.0f});
  EXPECT_EQ(truck->status()->status(), LifeStatus::kKilled);
  fly(5.0);
  EXPECT_EQ(truck->status()->status(), LifeStatus::kKilled);

  // 2 m above the open ground beside the SAM site a blast takes the next reserve crater;
  // high in the air there is none.
  ASSERT_NE(explosionManagerPtr, nullptr);
  const std::size_t first = CraterPool::instance().nextIndex();
  const Vector3 site = where(named("Sam1"));
  QueuedExplosion explosion;
  explosion.pose = SixDegFreedom{Vector3(site.x + 40.0f, site.y + 40.0f, 2.0f), Orientation()};
  explosion.time = currentSimTime();
  explosionManagerPtr->add(explosion);
  EXPECT_EQ(CraterPool::instance().nextIndex(), first + 1);
  explosion.pose.linVec.z += 500.0f;
  explosion.pose.linVec.x += 100.0f;
  explosionManagerPtr->add(explosion);
  EXPECT_EQ(CraterPool::instance().nextIndex(), first + 1);
  post(SIM_STOP);
}

// Birch's SAM thinks by the site brain of its file: far from it nothing happens; near it
// its brain takes the player as its target and its radar locks the player.
TEST_F(MissionFileWorldTest, TheCockpitStartRefreshesTheRosterSnapshotWithThePlayerOnTheMap) {
  load(1);
  const MissionRoster& roster = MissionRoster::instance();
  ASSERT_EQ(roster.mapObjectCount(), 0);
  post(SIM_START);
  ASSERT_TRUE(playerCockpitPtr);
  EXPECT_GT(roster.mapObjectCount(), 0);
  EXPECT_GE(roster.findMapObject(named("Player1")->id().key), 0);
  post(SIM_STOP);
}

TEST_F(MissionFileWorldTest, TheSamsBrainTakesThePlayerNearItAndItsRadarLocksIt) {
  load(1);
  post(SIM_START);
  CEntity* player = named("Player1");
  CEntity* sam = named("Sam1");
  ASSERT_TRUE(player && sam && playerCockpitPtr && sam->brain());
  const auto locked = [&] {
    const auto& locks = playerCockpitPtr->radarLocks();
    return std::find(locks.begin(), locks.end(), sam) != locks.end();
  };
  fly(7.0);
  EXPECT_FALSE(locked()) << "Alder lies far beyond the site's reach";
  EXPECT_EQ(sam->brain()->commandTarget(), nullptr);

  placePlayer(player, where(sam) + Vector3(0.0f, -3000.0f, 400.0f), 0.0f, Vector3(0.0f, 100.0f, 0.0f));
  bool lock = false;
  for (int i = 0; i < 600 && !lock; ++i) {
    fly(0.05);
    lock = locked();
  }
  EXPECT_EQ(sam->brain()->commandTarget(), player);
  EXPECT_TRUE(lock);
  post(SIM_STOP);
}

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

// Birch's SAM locks and shoots at the player by its brain: the cockpit record shows the
// threat lamp, the warnings sound, and a hit by the missile shows its failure in the record.
TEST_F(MissionFileWorldTest, TheSamsLockAndMissileLightTheThreatLampAndItsHitShowsAFailure) {
  HeardCockpitSounds sounds;
  UpLink<CockpitSounds>::Scope soundsLink{&sounds};
  load(1);
  post(SIM_START);
  CEntity* player = named("Player1");
  CEntity* sam = named("Sam1");
  ASSERT_TRUE(player && sam && playerCockpitPtr && cockpitDisplayDataPtr);
  MCockpit& cockpit = *playerCockpitPtr;
  placePlayer(player, where(sam) + Vector3(0.0f, -3000.0f, 400.0f), 0.0f, Vector3(0.0f, 100.0f, 0.0f));
  const CockpitDisplayData& shown = *cockpitDisplayDataPtr;
  bool lamp = false;
  for (int i = 0; i < 600 && !cockpit.contacts().nearestMissileRecord(); ++i) {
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
  post(SIM_STOP);
}

// The convoys of the demo missions drive their roads in column at the convoy's speed from
// the flight's start, each vehicle on its own motion script; nothing else drives.
TEST_F(MissionFileWorldTest, TheConvoysDriveTheirRoadsInColumn) {
  const int missions[] = {1, 323, 402, 212};
  ASSERT_TRUE(writeDemoMissionFiles(folder.path(), {std::begin(missions), std::end(missions)}));
  for (const int number : missions) {
    SCOPED_TRACE(number);
    load(number);
    ASSERT_TRUE(scnMngrPtr && scnMngrPtr->loaded());
    post(SIM_START);
    fly(1.0);
    std::vector<std::pair<CEntity*, Vector3>> convoy;
    for (const auto& entity : loader->entities().entities()) {
      ModelMotion* m = entity->motion() ? entity->motion()->currentMotion() : nullptr;
      if (m && m->motionType() == MT_PATH) convoy.emplace_back(entity.get(), where(entity.get()));
    }
    EXPECT_GE(convoy.size(), 3u) << "the whole column drives";
    constexpr double kSeconds = 20.0;
    fly(kSeconds);
    for (std::size_t i = 0; i < convoy.size(); ++i) {
      const auto& [vehicle, from] = convoy[i];
      EXPECT_NEAR(distance(where(vehicle), from), mw::kConvoySpeed * kSeconds, 0.15 * mw::kConvoySpeed * kSeconds);
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_GT(distance(where(vehicle), where(convoy[j].first)), 0.6f * mw::kConvoySpacing) << "in column";
    }
    post(SIM_STOP);
  }
}

// The campaign's first mission: the player's computer-flown wingman stands beside its leader
// at the start of Alder's runway. It waits while its leader stands, taxis onto the runway and
// takes off once the leader is on its way, and joins the leader's close formation, its
// station 20 m behind and 100 m beside the leader.
TEST_F(MissionFileWorldTest, TheCampaignsWingmanTakesOffBehindItsLeaderAndJoinsItsFormation) {
  constexpr float kGround = 59.0f;
  LevelGround level(kGround);
  // The program's main settings (Alder's tower, runway and taxiways, the missions folder) and
  // the aircraft database they name.
  const auto settings = kov::platform::readFileText(KOV_CONTENT_DIR "/KOV.ibx");
  ASSERT_TRUE(settings && kov::platform::writeFileBytes(folder / "KOV.ibx", *settings));
  ASSERT_TRUE(flightwriters::writeAircraftData(KOV_CONTENT_DIR "/sources/aircraft.ini", folder / "MotionData"));
  ASSERT_TRUE(writeDemoMissionFiles(folder.path(), {211}, std::filesystem::path("Resource") / "missions"));
  releaseProfileTable();
  load(211);
  ASSERT_TRUE(scnMngrPtr && scnMngrPtr->loaded());
  post(SIM_START);
  CEntity* player = named("Player1");
  CEntity* wingman = named("Player2");
  ASSERT_TRUE(player && wingman && wingman->brain());
  Autopilot* pilot = autopilotOf(wingman);
  ASSERT_NE(pilot, nullptr);
  const auto speed = [](CEntity* e) { return e->motion()->linVelocity(currentSimTime()).length(); };
  // Coarse steps: the scheduler runs every event that falls due within a step.
  const auto step = [&](double seconds) {
    for (double t = 0.0; t < seconds; t += 0.25) {
      clock.advanceMicroseconds(250000);
      simUnitPtr->step();
    }
  };
  step(5.0);
  const Vector3 waiting = where(wingman);
  step(10.0);
  EXPECT_EQ(pilot->currentCommand(), APC_TAKE_OFF);
  EXPECT_LT(distance(where(wingman), waiting), 0.5f) << "it waits while its leader stands";
  EXPECT_LT(speed(wingman), 0.5f);

  // The leader on its way: from 1500 m over the far end of the runway straight and level
  // eastbound at 200 m/s.
  const float yaw = yawOf(player);
  const Vector3 east(std::sin(yaw), std::cos(yaw), 0.0f), north(-east.y, east.x, 0.0f);
  const std::array<float, 3> runwayEnd = mw::alderRunwayPoint(3000.0f, 0.0f);
  const Vector3 leaderFrom(runwayEnd[0], runwayEnd[1], kGround + 1500.0f);
  // On station is within a few hundred metres: the station-speed law holds the wingman a
  // little behind its station.
  constexpr float kOnStation = 300.0f;
  double rolled = -1.0, airborne = -1.0, joined = -1.0;
  float worstSinceJoined = 0.0f;
  const SimTime from = currentSimTime();
  for (int second = 0; second < 240; ++second) {
    const auto t = static_cast<float>(currentSimTime() - from);
    placePlayer(player, leaderFrom + east.scaled(200.0f * t), yaw, east.scaled(200.0f));
    step(1.0);
    const Vector3 w = where(wingman);
    if (rolled < 0.0 && distance(w, waiting) > 10.0f) rolled = t;
    if (airborne < 0.0 && w.z - kGround > 100.0f) airborne = t;
    // The station on either side of the leader.
    const Vector3 behind = where(player) - east.scaled(20.0f);
    const float off = std::min(distance(w, behind + north.scaled(100.0f)), distance(w, behind - north.scaled(100.0f)));
    if (joined >= 0.0) {
      worstSinceJoined = std::max(worstSinceJoined, off);
      if (t > joined + 30.0) break;
    } else if (airborne >= 0.0 && off < kOnStation) {
      joined = t;
    }
  }
  EXPECT_GE(rolled, 0.0) << "the wingman never rolled";
  EXPECT_LT(rolled, 10.0) << "it goes once its leader is on its way";
  EXPECT_GT(airborne, rolled) << "the wingman never left the runway";
  EXPECT_GT(joined, airborne) << "the wingman never joined its leader";
  EXPECT_LT(joined, 180.0);
  EXPECT_LT(worstSinceJoined, kOnStation) << "it holds its station";
  EXPECT_EQ(pilot->currentCommand(), APC_CLOSE_FORMATION);
  post(SIM_STOP);
}

// Every computer-flown aircraft of a mission carries the aircraft's network receiver, so the
// session can hand any of them to another machine: it then follows the poses that machine
// sends, and none from anyone else.
TEST_F(MissionFileWorldTest, AComputerFlownAircraftHandedToAnotherMachineFollowsItsPoses) {
  load(1);
  post(SIM_START);
  fly(0.5);
  for (const char* name : {"Bandit 1", "Raven 1", "Raven 2", "Striker 1"}) {
    CEntity* aircraft = named(name);
    ASSERT_NE(aircraft, nullptr) << name;
    EXPECT_NE(dynamic_cast<AircraftNetReceiver*>(aircraft->netReceiver()), nullptr) << name;
  }
  constexpr int kPilotsMachine = 2, kImpostor = 3;
  CEntity* raven = named("Raven 1");
  const std::uint32_t key = raven->id().pack();
  WorldSessionLink session;
  session.disableAuthority(key, kPilotsMachine);
  session.switchControlStatus(key, PLAYER_CONTROLLED);
  session.setMotionControlSource(key);
  EXPECT_FALSE(session.hasLocalAuthority(key));
  EXPECT_EQ(session.authorityPeer(key), kPilotsMachine);

  // The pilot's machine flies it due east at 200 m/s and says so five times a second.
  const Vector3 from = where(raven);
  const SimTime start = currentSimTime();
  const auto track = [&](SimTime t) { return from + Vector3(200.0f * static_cast<float>(t - start), 0.0f, 0.0f); };
  const auto send = [&](int sender, const Vector3& at, SimTime t) {
    flightnet::FlightMessage m;
    m.type = flightnet::kPoseType;
    m.entityKey = key;
    m.position = at;
    m.yaw = kPiF / 2.0f;
    m.time = t;
    const std::vector<std::uint8_t> bytes = flightnet::packFlightMessage(m);
    NetBitStream stream(bytes.data(), bytes.size(), bytes.size() * 8);
    raven->netReceiver()->handleMessage(stream, flightnet::kPoseType, sender);
  };
  for (int k = 0; k < 20; ++k) {
    const SimTime t = currentSimTime();
    send(kPilotsMachine, track(t), t);
    send(kImpostor, from + Vector3(0.0f, 5000.0f, 0.0f), t);  // dropped
    fly(0.2);
  }
  const SimTime now = currentSimTime();
  EXPECT_GT(now - start, 3.5);
  EXPECT_LT(distance(where(raven), track(now)), 150.0f) << "on the pilot's track, 800 m east";
  post(SIM_STOP);
}

// All Out War (541) loads the free-for-all for the players its block names: each chosen
// aircraft of its own type at its place on the ring, nobody's friend, each with the
// aircraft's network receiver that lets it be handed to its pilot's machine.
TEST_F(MissionFileWorldTest, AllOutWarFliesTheFreeForAllForThePlayersAircraft) {
  ASSERT_TRUE(writeDemoMissionFiles(folder.path(), {mw::kFreeForAll}));
  ASSERT_TRUE(kov::platform::writeFileBytes(folder / "KOV.ibx",
                                            std::string("[MissionCreator]\nF16=Viper\nMIG29=Bandit\nACESLead=Fighter\n")));
  releaseProfileTable();
  GameSettingsBlock block;
  block.freeForAll = true;
  block.altitudeStep = 1;
  block.slots[0] = {1, 1, 4, 0};  // player 1: an F16, the dogfight role
  block.slots[2] = {1, 8, 4, 1};  // player 3: a MIG29
  gameSettingsBlockPtr = &block;
  load(541);
  gameSettingsBlockPtr = nullptr;
  ASSERT_TRUE(scnMngrPtr && scnMngrPtr->loaded());
  EXPECT_TRUE(isFreeForAllGame());
  CEntity* one = named("Player1");
  CEntity* three = named("Player3");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(named("Player2"), nullptr) << "an empty slot flies nothing";
  EXPECT_EQ(one->entityName()->typeCode(), 100);
  EXPECT_EQ(three->entityName()->typeCode(), 110);
  EXPECT_TRUE(one->entityName()->isEnemy(three->entityName()->side()));
  EXPECT_TRUE(one->entityName()->isEnemy(one->entityName()->side())) << "even its own side";
  for (CEntity* aircraft : {one, three})
    EXPECT_NE(dynamic_cast<AircraftNetReceiver*>(aircraft->netReceiver()), nullptr);
  post(SIM_START);
  fly(1.0);
  // On the ring 6 km round Alder, 1.5 km up and raised by the game's start altitude.
  EXPECT_NEAR(where(one).y - 500459.0f, 6000.0f, 300.0f);
  EXPECT_NEAR(where(three).x - 312984.0f, 6000.0f, 300.0f) << "a quarter of the ring further";
  EXPECT_GT(where(one).z, 59.0f + 1500.0f + 1000.0f);
  post(SIM_STOP);
}

// Every single demo mission on the running world, flown once to a win and once to a loss:
// its targets all going down in flight pass it, the player's aircraft shot down fails it, and
// the results at its end say so with the file's own text. A mission without targets is only
// lost.
TEST_F(MissionFileWorldTest, EveryDemoMissionIsWonByItsTargetsDownInFlightAndLostWithThePlayer) {
  const std::vector<int> numbers = mw::demoMissionNumbers();
  ASSERT_TRUE(writeDemoMissionFiles(folder.path(), numbers));
  for (const int number : numbers) {
    // The team game flies the creator's flights (e2e), the free-for-all its players' aircraft.
    if (number == 666 || number == mw::kFreeForAll) continue;
    for (const bool win : {true, false}) {
      SCOPED_TRACE(std::to_string(number) + (win ? " won" : " lost"));
      load(number);
      ASSERT_TRUE(scnMngrPtr && scnMngrPtr->loaded());
      post(SIM_START);
      fly(0.5);
      CEntity* player = playerAircraftPtr;
      ASSERT_TRUE(player && player->status());
      std::vector<CEntity*> targets;
      for (const auto& entity : loader->entities().entities())
        if (entity->status() && entity->status()->missionWord(0) == 1) targets.push_back(entity.get());
      EXPECT_EQ(DebriefingUnit::instance().targetsRemaining(), static_cast<int>(targets.size()));
      if (win && targets.empty()) {
        post(SIM_STOP);
        continue;
      }
      const auto down = [&](CEntity* entity) { entity->status()->setStatus(0.0f, LifeStatus::kKilled, player->id()); };
      if (win) {
        for (CEntity* target : targets) down(target);
      } else {
        down(player);
      }
      fly(11.0);  // the notice of the result comes 10 s later
      DebriefingUnit& unit = DebriefingUnit::instance();
      EXPECT_EQ(unit.passedInFlight(), win);
      EXPECT_EQ(unit.passed(), win);
      const std::string expected = win ? unit.passText() : unit.failText();
      EXPECT_FALSE(expected.empty());
      post(SIM_STOP);
      const DebriefResults& r = DebriefingUnit::instance().getResults();
      EXPECT_EQ(r.result, win ? 1u : 0u);
      EXPECT_EQ(std::string(r.resultText.data()), expected);
    }
  }
}

}  // namespace
