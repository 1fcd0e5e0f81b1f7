// The missions built from their files alone fly in the whole program: the first training
// mission's player stands where its file says, takes off and flies with finite values, and
// the dogfight's bandit fights by its brain.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cockpit/mcockpit.h"
#include "e2e/flight_fixture.h"
#include "entity/entity.h"
#include "entity/entity_name.h"
#include "inputwriters/input_writers.h"
#include "kernel/uplink.h"
#include "menu/custom_mission.h"
#include "mission/scenario_manager.h"
#include "platform/ini.h"
#include "world/demo_mission.h"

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
    if (const auto* loader = dynamic_cast<const DemoMissionLoader*>(UpLink<MissionLoader>::get()))
      fileEntities = std::max(fileEntities, loader->fileEntities().size());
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
    const auto* loader = dynamic_cast<const DemoMissionLoader*>(UpLink<MissionLoader>::get());
    if (!loader) return;
    for (const auto& entity : loader->fileEntities().entities()) {
      const EntityName* name = entity->entityName();
      MBrain* brain = entity->brain();
      if (!name || !name->name() || std::string(name->name()) != "Bandit 1" || !brain) continue;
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

// Every mission of the world's mission list loads in the program, binds its player and flies
// a minute with finite values (the missions the world builds itself included).
TEST_F(MissionFileFlightTest, EveryListedMissionFliesAMinute) {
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
    fly(inputwriters::demoTakeoffScript(), 3000, 2, [&](const FlightSample& s) {
      if (!s.player) return;
      ++playerPasses;
      const Vector3& p = s.pose.linVec;
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(s.speed))
        finiteFlight = false;
    }, number);
    EXPECT_EQ(exitCode, 0);
    EXPECT_GT(playerPasses, 2000);
    EXPECT_TRUE(finiteFlight);
  }
}

}  // namespace
