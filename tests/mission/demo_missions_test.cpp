// The demo world's mission files load into the mission document with what they say.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mission/formation_manager.h"
#include "mission/scenario_document.h"
#include "missionwriters/demo_mission_extras.h"
#include "missionwriters/demo_missions.h"
#include "test_folder.h"

namespace {

namespace mw = missionwriters;

// Writes a demo mission into the folder of a document and loads it.
void writeAndLoad(const std::filesystem::path& folder, int number, ScenarioDocument& doc) {
  const auto demo = mw::demoMission(number);
  ASSERT_TRUE(demo);
  ASSERT_TRUE(mw::writeMission(folder, mw::demoMissionFile(number), demo->mission, demo->database));
  doc.loadMission(0, mw::demoMissionFile(number));
  ASSERT_TRUE(doc.loadResult().ok) << doc.loadResult().message();
}

TEST(DemoMissions, BothLoadWithTheirRecordsAndThePlayerWhereTheFileSays) {
  TestFolder folder("kov-demo");
  for (int number : {1, 2}) {
    SCOPED_TRACE(number);
    ScenarioDocument doc{DocumentSettings{folder.path()}};
    ASSERT_NO_FATAL_FAILURE(writeAndLoad(folder.path(), number, doc));
    // Mission 2 flies without the striker and its flight.
    const bool strike = number == 1;
    // The shared database's twelve types and the training missions' goal beacon.
    EXPECT_EQ(doc.getNoOfObjects(), 13);
    // The gun, the Viper's and the sites' weapons, and the ones offered for arming.
    EXPECT_EQ(doc.getNoOfWeapons(), 8);
    EXPECT_EQ(doc.getNoOfPaths(), 1);
    EXPECT_EQ(doc.getNoOfFormations(), strike ? 4 : 3);
    EXPECT_EQ(doc.getNoOfEvents(), 1);
    EXPECT_EQ(doc.getNoOfEntities(), (strike ? 12 : 11) + 4 + 50);
    EntityInfo player;
    ASSERT_EQ(doc.getFirstEntity(player, 99), 1);
    EXPECT_EQ(player.name, "Player1");
    EXPECT_EQ(player.entityId.ObjTyp, 28u);  // a controlled aircraft
    EXPECT_EQ(player.yaw, 90.0f);
    EXPECT_EQ(player.z, number == 1 ? 59.0f : 1000.0f);
    // No stores of its own: the cockpit racks the demo armament.
    EXPECT_EQ(player.armed, 0);
    // Every representation is in use: each object is placed or generated, and the aircraft's
    // weapons fly as the other three.
    GraphicRepInfo rep;
    int reps = doc.getFirstGraphicRep(rep);
    for (int i = 1; i < doc.getNoOfGraphicRep(); ++i) reps += doc.getNextGraphicRep(rep);
    EXPECT_EQ(reps, strike ? 14 : 13);
    for (int i = 1; i < doc.getNoOfEntities(); ++i) doc.getNextEntity(player, 99);
    FormationManager formations;
    formations.fillFrom(doc);
    EXPECT_EQ(formations.count(), strike ? 4u : 3u);
    EXPECT_EQ(formations.getWaypointCount(1), 3u);
    EXPECT_STREQ(formations.getWaypoint(1, 2).name, "Home");
    EXPECT_EQ(formations.getFormationIdByNumber(7), 2);
    // The two-ship's route round Birch.
    EXPECT_EQ(formations.getWaypointCount(formations.getFormationIdByNumber(9)), 4u);
  }
  EXPECT_FALSE(mw::demoMission(3));
  EXPECT_TRUE(mw::demoMissionFile(3).empty());
}

// The action codes of a brain's rules in their order; a switch to another rule set is 1000.
std::vector<std::int32_t> ruleActionCodes(ScenarioDocument& doc, int brainId) {
  std::map<std::int32_t, std::int32_t> codes;
  ActionInfo action;
  for (int i = 0; i < doc.getNoOfActions(); ++i)
    if ((i == 0 ? doc.getFirstAction(action) : doc.getNextAction(action)) != 0) codes[action.id] = action.field190;
  BrainInfo brain;
  int rules = 0;
  for (int i = 0; i < doc.getNoOfBrains(); ++i)
    if ((i == 0 ? doc.getFirstBrain(brain) : doc.getNextBrain(brain)) != 0 && brain.id == brainId)
      rules = brain.ruleCount;
  std::vector<std::int32_t> out;
  for (int i = 0; i < rules; ++i) {
    BrainRuleInfo rule;
    if ((i == 0 ? doc.getFirstBrainRule(brainId, rule) : doc.getNextBrainRule(brainId, rule)) == 0) break;
    for (int k = 0; k < rule.actionCount; ++k) {
      RuleActionInfo item;
      if ((k == 0 ? doc.getFirstRuleAction(brainId, rule.ordinal, item)
                  : doc.getNextRuleAction(brainId, rule.ordinal, item)) == 0)
        break;
      const auto id = static_cast<std::int32_t>(item.words[0]);
      out.push_back(id == 1000 ? 1000 : codes[id]);
    }
  }
  return out;
}

// An aircraft the computer flies from a field's runway or apron must first take off: its
// rules order the take-off (280) and, once it flies, switch to the rules it fights or keeps
// formation by. Without that a formation or a route flown from the ground never leaves it.
TEST(DemoMissions, EveryComputerFlownAircraftOnAFieldTakesOffBeforeItFlies) {
  TestFolder folder("kov-demo-ground");
  std::vector<std::string> grounded;
  for (const int number : mw::demoMissionNumbers()) {
    // The team game and the free-for-all take their brains from the players' choices.
    if (number == mw::kTeamGame || number == mw::kFreeForAll) continue;
    ScenarioDocument doc{DocumentSettings{folder.path()}};
    ASSERT_NO_FATAL_FAILURE(writeAndLoad(folder.path(), number, doc));
    EntityInfo e;
    for (int i = 0; i < doc.getNoOfEntities(); ++i) {
      if ((i == 0 ? doc.getFirstEntity(e, 99) : doc.getNextEntity(e, 99)) == 0) break;
      // Brain-flown (the flag is set when the mission does not control it) and standing on a
      // field (none lies above 600 m; every airborne start is higher).
      if (e.entityId.ObjTyp != 28 || e.brainId == 0 || e.field800Flag == 0 || e.z > 600.0f) continue;
      SCOPED_TRACE(std::to_string(number) + " " + e.name);
      grounded.push_back(std::to_string(number) + " " + e.name);
      const std::vector<std::int32_t> codes = ruleActionCodes(doc, e.brainId);
      const auto takeOff = std::find(codes.begin(), codes.end(), 280);
      EXPECT_NE(takeOff, codes.end()) << "no take-off";
      EXPECT_NE(std::find(codes.begin(), takeOff, 1000), takeOff) << "no switch to its flying rules before it";
      for (const std::int32_t flying : {140, 190, 240})
        EXPECT_EQ(std::find(codes.begin(), codes.end(), flying), codes.end())
            << "flies " << flying << " from the ground";
    }
  }
  EXPECT_NE(std::find(grounded.begin(), grounded.end(), "211 Player2"), grounded.end());
  EXPECT_NE(std::find(grounded.begin(), grounded.end(), "405 Unit 3"), grounded.end()) << "the escorted aircraft";
}

}  // namespace
