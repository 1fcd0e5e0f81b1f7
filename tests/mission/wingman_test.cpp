// The player's six wingman commands: which are accepted with which target, the negative
// reply three seconds after a refused spoken command, the 1.5 s speech gate (the ground
// check holds for every command), and the delivery to a wingman another machine owns.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brain_world_double.h"
#include "kernel/real_time_source.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "platform/time.h"

namespace {

using namespace braintest;

// Runs the player's and the wingman's brains over a real simulation unit with a hand-driven clock,
// so that delayed replies come due at exact times. The world double holds the scene and records
// what is spoken or sent.
class WingmanTest : public ::testing::Test {
 public:
  void SetUp() override {
    realTime.start();
    realTimeSourcePtr = &realTime;
    sim = std::make_unique<SimUnit>();
    // The simulation and the time source are reached through global pointers, which have to be set
    // before the run starts and are cleared again in TearDown.
    simUnitPtr = sim.get();
    sim->run();
    world.brains[player] = &playerBrain;
    world.brains[wingman] = &wingBrain;
    // This partnership is what ties the two brains together: commands are issued on the player's
    // brain and arrive at the wingman's.
    playerBrain.setPartner(wingman);
    world.poses[player] = {0, 0, 1000, 0, 0, 0};
    // Side 2 makes these two hostile; entity 4 gets no side here and stays friendly. Type 3 is
    // handled as an aircraft and 6 as a ground unit.
    world.sides[enemy] = world.sides[enemyGround] = 2;
    world.objectTypes[enemy] = 3;
    world.objectTypes[enemyGround] = 6;
  }
  void TearDown() override {
    // A refused command may still have its reply pending, so the events are cancelled while the
    // simulation exists.
    cancelBrainEvents();
    sim.reset();
    simUnitPtr = nullptr;
    realTimeSourcePtr = nullptr;
  }
  void seconds(double s) {
    // Ten steps make a second. The 0.5 rounds to the nearest step, so 2.9 s gives 29 steps even if
    // the product falls just short of 29.
    for (int i = 0; i < static_cast<int>(s * 10.0 + 0.5); ++i) {
      // The clock moves before the step, so that the step sees the new time and fires what has
      // come due.
      clock.advanceMicroseconds(100000);
      sim->step();
    }
  }
  // The player stands at x = 0 at the same height, so metres is also the distance from him.
  void place(CEntity* e, float metres) { world.poses[e] = {metres, 0, 1000, 0, 0, 0}; }
  int negatives() const {
    int n = 0;
    for (const std::string& s : world.spoken) n += s == "WINGMAN_REPLY_NEGATIVE NEGATIVE" ? 1 : 0;
    return n;
  }

  // The manual clock and its scope come first among the members, so the time source below is built
  // on it and is destroyed before it.
  kov::platform::ManualTimeSource clock{1'000'000'000};
  kov::platform::ScopedTimeSource scopedClock{clock};
  RealTimeSource realTime;
  std::unique_ptr<SimUnit> sim;
  FakeEntities entities;
  CEntity* player = entities.at(0);
  CEntity* wingman = entities.at(1);
  CEntity* enemy = entities.at(2);
  CEntity* enemyGround = entities.at(3);
  CEntity* friendly = entities.at(4);
  RecordingBrainWorld world;
  UpLink<BrainWorld>::Scope link{&world};
  MBrain playerBrain{player};
  MBrain wingBrain{wingman};
};

struct CommandCase {
  const char* name;
  int command;
  std::function<void(WingmanTest&)> setUp;
  bool accepted;
  int target;  // index of the expected target (-1 none)
};

class CommandTable : public WingmanTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTable, AcceptsOrAnswersNegativeThreeSecondsLater) {
  const CommandCase& c = GetParam();
  if (c.setUp) c.setUp(*this);
  MBrain::issueWingmanCommand(&playerBrain, c.command);
  // The command is spoken even when it will be refused; the refusal shows only in the wingman's
  // state and in the later reply.
  ASSERT_FALSE(world.spoken.empty());
  EXPECT_EQ(world.spoken.front().rfind("WINGMAN_COMMAND WINGMAN_", 0), 0u) << world.spoken.front();
  EXPECT_EQ(wingBrain.wingmanCommand(), c.accepted ? c.command : 0);
  EXPECT_EQ(wingBrain.commandTarget(), c.target < 0 ? nullptr : entities.at(c.target));
  // 2.9 s and then 3.1 s close in on the reply at three seconds from both sides.
  seconds(2.9);
  EXPECT_EQ(negatives(), 0);
  seconds(0.2);
  EXPECT_EQ(negatives(), c.accepted ? 0 : 1);
}

auto threat(int index, float metres) {
  return [=](WingmanTest& t) {
    // Being the reported threat and being close enough are separate conditions, so both are set
    // here.
    t.world.threat = t.entities.at(index);
    t.place(t.entities.at(index), metres);
  };
}

// Places the entities and lists them as near. The list itself sets no limit on distance, so a row
// can offer a candidate that is too far away.
auto nearby(std::vector<std::pair<int, float>> placed) {
  return [=](WingmanTest& t) {
    for (const auto& [index, metres] : placed) {
      t.place(t.entities.at(index), metres);
      t.world.near.push_back(t.entities.at(index));
    }
  };
}

// A threat aircraft is taken on at 10 km but not at 20 km, and a ground unit not even at 1 km.
// Command 4 does accept ground units: the friend at 500 m is passed over and the ground unit at 2
// km wins over the aircraft at 5 km.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTable,
    ::testing::Values(
        CommandCase{"ProtectFromANearAircraft", 1, threat(2, 10000.0f), true, 2},
        CommandCase{"ProtectFromAGroundUnit", 1, threat(3, 1000.0f), false, -1},
        CommandCase{"ProtectFromAFarAircraft", 1, threat(2, 20000.0f), false, -1},
        CommandCase{"ProtectWithoutThreat", 1, nullptr, false, -1},
        CommandCase{"BugOut", 2, nullptr, true, -1},
        CommandCase{"TacticalFormation", 5, nullptr, true, -1},
        CommandCase{"CloseFormation", 6, nullptr, true, -1},
        CommandCase{"EngageTheRadarTarget", 3, [](WingmanTest& t) { t.world.radar = t.enemy; }, true, 2},
        CommandCase{"EngageAFriend", 3, [](WingmanTest& t) { t.world.radar = t.friendly; }, false, -1},
        CommandCase{"EngageWithoutRadar", 3, nullptr, false, -1},
        CommandCase{"EngageTheNearestHostile", 4, nearby({{2, 5000.0f}, {3, 2000.0f}, {4, 500.0f}}), true, 3},
        CommandCase{"NothingHostileNearEnough", 4, nearby({{2, 18540.0f}, {4, 500.0f}}), false, -1},
        CommandCase{"AGroundedWingmanRefuses", 6, [](WingmanTest& t) { t.world.grounded[t.wingman] = 1; }, false,
                    -1}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(WingmanTest, ASecondCommandWithinTheGateIsDeliveredUnspokenButNeverToAGroundedWingman) {
  MBrain::issueWingmanCommand(&playerBrain, 5);
  // Half a second lies inside the 1.5 s gate, so command 6 is delivered but adds nothing to the
  // spoken list.
  seconds(0.5);
  MBrain::issueWingmanCommand(&playerBrain, 6);
  EXPECT_EQ(world.spoken.size(), 1u);
  EXPECT_EQ(wingBrain.wingmanCommand(), 6);
  world.grounded[wingman] = 1;
  MBrain::issueWingmanCommand(&playerBrain, 2);
  // The grounded wingman keeps command 6: a refusal leaves the earlier command in force.
  EXPECT_EQ(wingBrain.wingmanCommand(), 6);
  seconds(4.0);
  EXPECT_EQ(negatives(), 0);  // nothing said: the refused command was not spoken either
}

TEST_F(WingmanTest, ADeadOrUncontrolledWingmanIgnoresCommandsSilently) {
  world.statuses[wingman] = 5;
  MBrain::issueWingmanCommand(&playerBrain, 2);
  // The status goes back to alive, so the second refusal can come only from the control mode.
  world.statuses[wingman] = 1;
  world.controlModes[wingman] = 0;
  MBrain::issueWingmanCommand(&playerBrain, 2);
  seconds(4.0);
  // Not even the player's own call is spoken, unlike with a grounded wingman.
  EXPECT_TRUE(world.spoken.empty());
  EXPECT_EQ(wingBrain.wingmanCommand(), 0);
}

TEST_F(WingmanTest, AWingmanOfAnotherMachineGetsTheCommandAsAMessage) {
  world.network = true;
  world.remote[wingman] = 1;
  world.radar = enemy;
  MBrain::issueWingmanCommand(&playerBrain, 3);
  ASSERT_EQ(world.sentCommands.size(), 1u);
  EXPECT_EQ(world.sentCommands[0].wingman, wingman);
  // The target is worked out on the sending side, from the player's radar, and travels with the
  // command.
  EXPECT_EQ(world.sentCommands[0].target, enemy);
  EXPECT_EQ(world.sentCommands[0].command, 3);
  // The local brain stays untouched; the command is for the owning machine to carry out.
  EXPECT_EQ(wingBrain.wingmanCommand(), 0);
  // Not under brain control there: nothing is sent.
  world.controlModes[wingman] = 3;
  // Waits out the speech gate, so that the control mode alone explains the missing message.
  seconds(2.0);
  MBrain::issueWingmanCommand(&playerBrain, 2);
  EXPECT_EQ(world.sentCommands.size(), 1u);
}

}  // namespace
