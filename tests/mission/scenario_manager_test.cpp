/*
 * Drives ScenarioManager, MissionMode, the free game-kind and score functions and MBrain directly,
 * without mission files. In the first test a recording MissionScene, installed through UpLink,
 * turns the manager's calls into an ordered word list that can be compared at each stage. The
 * player pointers, the game kind and the scores are globals, so the fixture puts back the first
 * two and the score test measures from its starting values.
 */
#include "mission/scenario_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/uplink.h"

namespace {

// The Scene side of a mission, recorded.
class RecordingMissionScene : public MissionScene {
 public:
  void resetMissionState() override { calls.push_back("reset"); }
  void loadBuiltInObjects() override { calls.push_back("load"); }
  void unloadBuiltInObjects() override { calls.push_back("unload"); }
  void removeAllObjects() override { calls.push_back("remove"); }
  void missionLoaded() override { calls.push_back("loaded"); }
  std::vector<std::string> calls;
};

class ScenarioTest : public ::testing::Test {
 protected:
  // These globals outlive each test's manager, so they are put back in the destructor, which runs
  // even when an assertion ends the test early.
  ~ScenarioTest() override {
    setMissionGameKind(0);
    playerEntityPtr = nullptr;
    playerAircraftPtr = nullptr;
  }
};

TEST_F(ScenarioTest, TheManagerLoadsAndUnloadsTheScenesObjectsAndAMissionLoadResetsThem) {
  RecordingMissionScene scene;
  // Must be in place before the manager is built, because its constructor already asks for "load",
  // and must outlive the inner block so that "unload" is still recorded.
  UpLink<MissionScene>::Scope installed(&scene);
  {
    ScenarioManager manager;
    scnMngrPtr = &manager;
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"load"}));
    MissionMode load(&manager, 42);
    EXPECT_EQ(manager.loadedMission(), 42);
    EXPECT_EQ(manager.missionLoads(), 1);
    // The Scene's mission state is reset before the load; mission 42 has no files, so the
    // load is refused and the Scene never hears of a complete load.
    EXPECT_FALSE(load.result.ok);
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"load", "reset"}));
  }
  // Going, it unloads the built-in objects; nothing of the refused mission is left to remove.
  EXPECT_EQ(scene.calls, (std::vector<std::string>{"load", "reset", "unload"}));
  EXPECT_EQ(scnMngrPtr, nullptr);
}

TEST_F(ScenarioTest, WorksWithoutAScene) {
  ScenarioManager manager;
  MissionMode load(&manager, 7);
  manager.endMission();
  EXPECT_EQ(manager.endedMissions(), 1);
}

TEST_F(ScenarioTest, ThePlayerBindingIsClearedAtMissionEnd) {
  ScenarioManager manager;
  int aircraft = 0;
  CEntity* player = reinterpret_cast<CEntity*>(&aircraft);  // only compared, never used
  manager.bindPlayerAircraft(player);
  EXPECT_EQ(playerEntityPtr, player);
  EXPECT_EQ(playerAircraftPtr, player);
  manager.endMission();
  EXPECT_EQ(playerEntityPtr, nullptr);
  EXPECT_EQ(playerAircraftPtr, nullptr);
}

TEST_F(ScenarioTest, ThePlayerIsTheLeaderOfTheFirstFormationThatHasOne) {
  int a = 0, b = 0;
  CEntity* first = reinterpret_cast<CEntity*>(&a);  // only compared, never used
  CEntity* other = reinterpret_cast<CEntity*>(&b);
  struct Case {
    std::vector<std::pair<int, CEntity*>> leaders;
    CEntity* bound;
  };
  // In the second row formations 1 and 2 have no leader, so 3 supplies the player and the leader
  // of 4 is passed over.
  const Case cases[] = {
      {{{1, first}, {2, other}}, first},
      {{{3, other}, {4, first}}, other},
      {{{5, first}}, nullptr},  // only formations 1 to 4 hold the player
      {{{0, first}, {9, other}}, nullptr},
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    ScenarioManager manager;
    for (const auto& [formation, leader] : c.leaders) manager.setFormationLeader(formation, leader);
    manager.bindPlayerAircraft();
    EXPECT_EQ(playerAircraftPtr, c.bound);
    EXPECT_EQ(playerEntityPtr, c.bound);
    // Clears both player pointers as well as the leaders, so a row that expects null does not
    // inherit the pointer bound by the row before.
    manager.endMission();
    EXPECT_EQ(manager.formationLeader(1), nullptr);
    EXPECT_EQ(manager.formationLeader(3), nullptr);
  }
}

TEST_F(ScenarioTest, ScenarioEventsAreKeptInOrderAndANullEventIsIgnored) {
  ScenarioManager manager;
  const std::int32_t first = 11, second = 12;
  manager.evokeScenarioEvent(&first, 0);
  manager.evokeScenarioEvent(nullptr, 0);
  manager.evokeScenarioEvent(&second, 1);
  EXPECT_EQ(manager.evokedEvents(), (std::vector<std::int32_t>{11, 12}));
}

TEST_F(ScenarioTest, MissionIdsSelectTheGameKind) {
  struct Case {
    int mission;
    bool team, freeForAll;
  };
  for (const Case& c : {Case{666, true, false}, Case{777, false, true}, Case{12, false, false}}) {
    // The mission id alone sets the kind, even with a null manager. 12 runs last, so it also
    // checks that nothing of 777 remains.
    MissionMode load(nullptr, c.mission);
    EXPECT_EQ(isTeamGame(), c.team) << c.mission;
    EXPECT_EQ(isFreeForAllGame(), c.freeForAll) << c.mission;
  }
}

TEST_F(ScenarioTest, TeamScoresCountUpAndDown) {
  const int a = teamAScore(), b = teamBScore();
  incTeamAScore();
  incTeamAScore();
  decTeamAScore();
  decTeamBScore();
  // A went up twice and down once, so it is one above its start; B only went down, which shows
  // that a score may fall below where it began.
  EXPECT_EQ(teamAScore(), a + 1);
  EXPECT_EQ(teamBScore(), b - 1);
  incTeamBScore();
  decTeamAScore();
  EXPECT_EQ(teamAScore(), a);
  EXPECT_EQ(teamBScore(), b);
}

TEST(BrainTest, WingmanCommandsReachAnExistingBrain) {
  // Commands are kept before start() is called, and 4, sent to a null brain, leaves no trace
  // between 3 and 6.
  MBrain brain(nullptr);
  MBrain::issueWingmanCommand(&brain, 3);
  MBrain::issueWingmanCommand(nullptr, 4);
  MBrain::issueWingmanCommand(&brain, 6);
  EXPECT_EQ(brain.wingmanCommands(), (std::vector<int>{3, 6}));
  EXPECT_FALSE(brain.started());
  brain.start();
  EXPECT_TRUE(brain.started());
}

}  // namespace
