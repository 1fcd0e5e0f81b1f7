// The demo world's mission files load into the mission document with what they say.
#include <gtest/gtest.h>

#include "mission/formation_manager.h"
#include "mission/scenario_document.h"
#include "missionwriters/demo_missions.h"
#include "test_folder.h"

namespace {

namespace mw = missionwriters;

TEST(DemoMissions, BothLoadWithTheirRecordsAndThePlayerWhereTheFileSays) {
  TestFolder folder("kov-demo");
  for (int number : {1, 2}) {
    SCOPED_TRACE(number);
    const auto demo = mw::demoMission(number);
    ASSERT_TRUE(demo);
    ASSERT_TRUE(mw::writeMission(folder.path(), mw::demoMissionFile(number), demo->mission, demo->database));
    ScenarioDocument doc{DocumentSettings{folder.path()}};
    doc.loadMission(0, mw::demoMissionFile(number));
    ASSERT_TRUE(doc.loadResult().ok) << doc.loadResult().message();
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

}  // namespace
