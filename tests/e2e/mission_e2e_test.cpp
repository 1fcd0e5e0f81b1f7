// The missions built from their files fly in the whole program: the first training
// mission's player stands where its file says, takes off and flies with finite values; the
// dogfight's and the patrol's bandits fight by their brains, and the strikers of the defence
// of Alder dive-bomb its hangars.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "autopilot/autopilot.h"
#include "cockpit/mcockpit.h"
#include "e2e/flight_fixture.h"
#include "entity/entity.h"
#include "entity/entity_name.h"
#include "entity/status.h"
#include "flight/aircraft_motion.h"
#include "inputwriters/input_writers.h"
#include "kernel/uplink.h"
#include "menu/custom_mission.h"
#include "mission/scenario_manager.h"
#include "platform/ini.h"

namespace {

using e2e::FlightSample;

// The mission list's number of basic training 1 (take-off and circuit).
constexpr int kTakeOffAndCircuit = 311;

class MissionFileFlightTest : public e2e::FlightWorldTest {};

TEST_F(MissionFileFlightTest, TheFirstTrainingMissionTakesOffFromAldersRunway) {
  std::vector<FlightSample> samples;
  std::size_t fileEntities = 0;
  fly(inputwriters::demoTakeoffScript(), 1500, 1, [&](const FlightSample& s) {
    samples.push_back(s);
    fileEntities = std::max(fileEntities, e2e::missionEntities([](const CEntity&) { return true; }).size());
  }, kTakeOffAndCircuit);
  EXPECT_EQ(exitCode, 0);
  // The three entities of the file, and the parachutes and craters the load adds.
  EXPECT_GE(fileEntities, 3u);
  const auto first = std::find_if(samples.begin(), samples.end(), [](const FlightSample& s) { return s.player; });
  ASSERT_NE(first, samples.end()) << "the mission bound no player aircraft";
  EXPECT_EQ(first->onGround, 1.0f);
  EXPECT_NEAR(first->pose.linVec.x, 312984.0f, 5.0f);
  EXPECT_NEAR(first->pose.linVec.y, 500459.0f, 5.0f);
  EXPECT_NEAR(e2e::headingDegrees(first->pose), 90.0f, 1.0f);
  const float groundZ = first->pose.linVec.z;
  bool airborne = false;
  for (const FlightSample& s : samples) {
    if (!s.player) continue;
    const Vector3& p = s.pose.linVec;
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(s.speed))
        << "pass " << s.pass;
    if (s.onGround == 0.0f && p.z > groundZ + 20.0f) airborne = true;
  }
  EXPECT_TRUE(airborne);
}

// The dogfight's bandit thinks by the fighter brain of its file: its brain sensor finds the
// player taking off under it, the brain engages and arms its stores to fire through them.
TEST_F(MissionFileFlightTest, TheDogfightsBanditFindsThePlayerAndEngagesWithItsStores) {
  bool thinking = false, found = false, inCombat = false, armed = false;
  fly(inputwriters::demoTakeoffScript(), 6000, 3, [&](const FlightSample&) {
    for (CEntity* entity : e2e::missionEntitiesNamed("Bandit 1")) {
      MBrain* brain = entity->brain();
      if (!brain) continue;
      thinking = thinking || brain->thinking();
      found = found || (playerAircraftPtr && brain->commandTarget() == playerAircraftPtr);
      inCombat = inCombat || brain->inCombat();
      MCockpit* cockpit = entity->cockpit();
      for (int i = 0; cockpit && i < StoreStations::kStations; ++i)
        armed = armed || cockpit->sms().stations().station(i) != nullptr;
    }
  }, 326);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(thinking);
  EXPECT_TRUE(found);
  EXPECT_TRUE(inCombat);
  EXPECT_TRUE(armed);
}

// What a mission's enemy aircraft did in one seeded flight, and a hash of their poses.
struct EnemyFlight {
  bool found = false;     // a brain took the player as its target
  bool attacked = false;  // an autopilot flew the chase
  int shots = 0;          // rounds and stores that left their stations
  long dive = -1;         // the first pass of a dive-bombing run's release
  e2e::PoseHash poses;
};

Autopilot* autopilotOf(CEntity& entity) {
  auto* flight = entity.motion() ? dynamic_cast<AircraftMotion*>(entity.motion()->currentMotion()) : nullptr;
  return flight ? dynamic_cast<Autopilot*>(flight->autopilot()) : nullptr;
}

// Watches the enemies named `prefix` pass by pass.
struct EnemyWatch {
  explicit EnemyWatch(std::string prefix) : prefix(std::move(prefix)) {}
  void look(const FlightSample& s) {
    for (CEntity* enemy : e2e::missionEntitiesNamed(prefix)) {
      MBrain* brain = enemy->brain();
      if (brain && playerAircraftPtr && brain->commandTarget() == playerAircraftPtr) seen.found = true;
      Autopilot* pilot = autopilotOf(*enemy);
      if (pilot && pilot->currentCommand() == APC_DOGCHASE) seen.attacked = true;
      if (pilot && seen.dive < 0 && pilot->_diveBomb._releases > 0) seen.dive = s.pass;
      const int left = e2e::storesLeft(*enemy);
      int& before = stores[enemy->id().pack()];
      if (before > left) seen.shots += before - left;
      before = left;
      if (enemy->motion()) seen.poses.add(enemy->motion()->location(s.time), 0.0f);
    }
  }
  std::string prefix;
  std::map<std::uint32_t, int> stores;
  EnemyFlight seen;
};

// The quick-start patrol: the two bandits coming in to Alder find the player taking off with
// their brain sensors and attack; a seeded run flies the same way twice.
TEST_F(MissionFileFlightTest, ThePatrolsBanditsFindThePlayerAndAttackAndASeededRunRepeats) {
  constexpr int kPatrol = 401;
  EnemyFlight runs[2];
  for (EnemyFlight& run : runs) {
    EnemyWatch watch("Bandit");
    fly(inputwriters::demoTakeoffScript(), 4000, 7, [&](const FlightSample& s) { watch.look(s); }, kPatrol);
    EXPECT_EQ(exitCode, 0);
    run = watch.seen;
  }
  EXPECT_TRUE(runs[0].found);
  EXPECT_TRUE(runs[0].attacked);
  EXPECT_EQ(runs[0].poses.value, runs[1].poses.value);
  EXPECT_EQ(runs[0].shots, runs[1].shots);
}

// The defence of Alder: the strikers take their flights' target, Alder's hangar, and
// dive-bomb it.
TEST_F(MissionFileFlightTest, TheStrikersDiveBombAldersHangar) {
  constexpr int kDefence = 404;
  EnemyWatch watch("Striker");
  bool hangarHit = false;
  fly(inputwriters::demoTakeoffScript(), 7000, 1, [&](const FlightSample& s) {
    watch.look(s);
    for (CEntity* unit : e2e::missionEntitiesNamed("Unit")) {
      const MStatus* status = unit->status();
      if (unit->objectType() == ObjectTypes::Building && status && status->status() != LifeStatus::kIntact)
        hangarHit = true;
    }
  }, kDefence);
  EXPECT_EQ(exitCode, 0);
  EXPECT_GT(watch.seen.dive, 0) << "no striker released its bombs in a dive";
  EXPECT_TRUE(hangarHit) << "the bombs missed Alder's hangars";
}

// Every mission of the world's mission list loads in the program, binds its player and flies
// a minute with finite values (the missions the world builds itself included).
TEST_F(MissionFileFlightTest, EveryListedMissionFliesHalfAMinute) {
  // The flights are only checked for a sane pose: the window draws rarely.
  drawEvery = 500;
  const std::string list = (world() / "Resource" / "missions" / "MISSIONLIST.ibx").string();
  const std::vector<std::string> sections = kov::platform::profileSectionNames(list);
  ASSERT_GE(sections.size(), 20u);
  for (const std::string& section : sections) {
    SCOPED_TRACE(section);
    const int number = std::stoi(section);
    // The team game flies the custom-mission record: one flight a side.
    customMission().reset();
    if (number == 666) {
      customMission().entries[0] = {1, 1, 0, 0};
      customMission().entries[2] = {1, 8, 0, 0};
    }
    long playerPasses = 0;
    bool finiteFlight = true;
    fly(inputwriters::demoTakeoffScript(), 1500, 2, [&](const FlightSample& s) {
      if (!s.player) return;
      ++playerPasses;
      const Vector3& p = s.pose.linVec;
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(s.speed))
        finiteFlight = false;
    }, number);
    EXPECT_EQ(exitCode, 0);
    EXPECT_GT(playerPasses, 1000);
    EXPECT_TRUE(finiteFlight);
  }
}

}  // namespace
