/*
 * Checks how the autopilot turns command codes and the player's key into running control loops.
 * Each test begins with an aircraft already in the air; command() passes a code to its flight
 * model, and the outcome is read back through pilot(). A loop with a nonzero eventId() is running
 * and one with 0 has stopped. The stored command and its start time are separate state, so they
 * are checked apart from the loop.
 */
#include <string>

#include "autopilot_fixture.h"

namespace {

using autopilot_test::AutopilotWorld;

class AutopilotCommands : public AutopilotWorld {
 protected:
  // The base set-up has to come first: it writes the aircraft database before fly() selects a
  // type.
  void SetUp() override {
    AutopilotWorld::SetUp();
    // With yaw and pitch 0 the velocity comes out as (0, 200, 0): level flight along +y from 3000
    // m.
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(0.0f, 0.0f, 0.0f), 200.0f);
  }
};

TEST_F(AutopilotCommands, EveryFixedWingFlightModelOwnsAnAutopilot) {
  // Asserted first because pilot() dereferences the same cast without a check.
  ASSERT_NE(dynamic_cast<Autopilot*>(aircraft->autopilot()), nullptr);
  EXPECT_EQ(pilot().owner(), aircraft.get());
  EXPECT_EQ(pilot().currentCommand(), 0);
  EXPECT_EQ(pilot().commandStartTime(), kTimerNever);
  EXPECT_EQ(pilot().groundWatchEnabled(), 1);
}

// Each code of the command table: the loop it starts here, or none (the autopilot then
// stops and the stored command is cleared).
TEST_F(AutopilotCommands, EachCodeStartsItsLoopOrStopsTheAutopilot) {
  struct Case {
    std::int32_t code;
    const char* loop;  // null: no loop flown for the code
  };
  const Case cases[] = {{0, nullptr},
                        {1, "CloseFormationCL"},
                        {2, nullptr},
                        {3, "TacticalFormationCL"},
                        {4, nullptr},
                        {5, nullptr},
                        {6, nullptr},
                        {7, "WayPtSet"},
                        {8, "GoHomeCL"},
                        {9, "TakeOffSequenceCL"},
                        {10, "HoldPositionCL"},
                        {11, "FlyStraightCL"},
                        {12, "LevelFlightCL"},
                        {13, "ShandelCL"},
                        {14, "Himmelman"},
                        {15, "SplitSCL"},
                        {16, "HorizontalCL"},
                        {17, "Dogchase"},
                        {18, "RunAwayCL"},
                        {19, "Break90DegreesCL"},
                        {20, "TailClearCL"},
                        {21, nullptr},
                        {22, "LevelBombCL"},
                        {23, "DiveBombCL"},
                        {24, "PopupRelease"},
                        {25, nullptr}, {-1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Level flight runs first, so that every code is seen to stop (or replace) it.
    command(12);
    ASSERT_NE(pilot().current(), nullptr);
    ASSERT_NE(pilot().current()->eventId(), 0u);
    // The loops are members of the autopilot, so this pointer stays good after another command
    // takes over and can still show that level flight stopped.
    ControlLoop* before = pilot().current();
    const float floats[6] = {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f};
    command(c.code, 5, floats);
    if (c.loop) {
      // Code 12 restarts the very loop `before` points to, so expecting it to be stopped would
      // contradict the running loop; only the stored command and parameter are checked for it.
      if (c.code != 12) {
        ASSERT_NE(pilot().current(), nullptr);
        EXPECT_STREQ(pilot().current()->name(), c.loop);
        EXPECT_NE(pilot().current()->eventId(), 0u);
        EXPECT_EQ(before->eventId(), 0u);
      }
      EXPECT_EQ(pilot().currentCommand(), c.code);
      EXPECT_EQ(pilot().parameter(), 5);
    } else {
      EXPECT_EQ(before->eventId(), 0u) << "the previous mode stops";
      EXPECT_EQ(pilot().currentCommand(), 0);
      EXPECT_EQ(pilot().commandStartTime(), kTimerNever);
    }
    // Back to no command for the next case.
    command(0);
  }
}

TEST_F(AutopilotCommands, ARepeatedCommandIsDroppedAndAChangedFloatRestartsIt) {
  float floats[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  command(12, 0, floats);
  // The event id serves as the mark of a restart: it stays the same while the loop runs on and
  // differs once the loop is started again.
  const std::uint32_t first = pilot().current()->eventId();
  const SimTime started = pilot().commandStartTime();
  // Moves the clock on, so that a start time taken anew would differ from `started`.
  advance(0.3);
  command(12, 0, floats);
  EXPECT_EQ(pilot().current()->eventId(), first) << "the same command runs on";
  // Only the fifth float changes; code and parameter stay equal, so the restart can come from
  // nothing else.
  floats[4] = 0.5f;
  command(12, 0, floats);
  EXPECT_NE(pilot().current()->eventId(), first) << "a change in one float restarts it";
  EXPECT_EQ(pilot().commandStartTime(), started) << "12 to 12 keeps the start time";
  // Passing from 12 to another flown command, 11, keeps the start time too; command 0 resets it.
  command(11);
  EXPECT_EQ(pilot().commandStartTime(), started);
  command(0);
  EXPECT_EQ(pilot().commandStartTime(), kTimerNever);
}

TEST_F(AutopilotCommands, StopSwitchesTheGroundWatchOnAgainAndKeepsTheLoop) {
  command(12);
  ControlLoop* loop = pilot().current();
  // The watch is on from the start, so it is switched off here to show that stop() itself turns it
  // on.
  pilot().setGroundWatch(0);
  pilot().stop();
  EXPECT_EQ(pilot().groundWatchEnabled(), 1);
  // A stopped loop stays current, so a non-null current() does not mean that the autopilot is
  // flying.
  EXPECT_EQ(pilot().current(), loop);
  EXPECT_EQ(loop->eventId(), 0u);
}

// Flight-model input 15 is the player's autopilot key: mode 1 flies level flight, mode 0
// stops it, and mode 2 (the route, not flown yet) stops it too.
TEST_F(AutopilotCommands, ThePlayersAutopilotKeyReachesTheLoops) {
  // Modes 0 and 2 each follow a 1, so both have a running loop to stop.
  for (int mode : {1, 0, 1, 2}) {
    SCOPED_TRACE(mode);
    MotionInput in;
    in.type = MI_AUTOPILOT;
    in.time = now();
    in.word1 = mode;
    aircraft->handleMotionInput(&in);
    ASSERT_NE(pilot().current(), nullptr);
    EXPECT_STREQ(pilot().current()->name(), "LevelFlightCL");
    EXPECT_EQ(pilot().current()->eventId() != 0, mode == 1);
    EXPECT_EQ(pilot().currentCommand(), 0) << "the player's autopilot is no AI command";
  }
}

TEST_F(AutopilotCommands, TheRingEventDescribesItself) {
  command(12);
  ControlRingEvent event(pilot().current());
  EXPECT_EQ(event.describe(), "File: ..\\GlobalSimIncludes\\atp.ControlLoop Class: ControlRingEvent");
  EXPECT_EQ(event.clone()->describe(), event.describe());
}

// No command is given here: the loops answer with their names before they are started. The two
// _levelWings members are of different classes, the one in straight flight being the Accel
// variant.
TEST_F(AutopilotCommands, EveryLoopNamesItsClass) {
  Autopilot& p = pilot();
  EXPECT_STREQ(p._changeAlt.name(), "ChangeAlt");
  EXPECT_STREQ(p._flyStraight.name(), "FlyStraightCL");
  EXPECT_STREQ(p._flyStraight._levelWings.name(), "LevelWingsPitch0Accel");
  EXPECT_STREQ(p._levelFlight.name(), "LevelFlightCL");
  EXPECT_STREQ(p._levelFlight._levelWings.name(), "LevelWingsPitch0");
  EXPECT_STREQ(p._levelFlight._keepOrientation.name(), "KeepOrientation");
  EXPECT_STREQ(p._fly2Target.name(), "Fly2TargetXyzSt");
  EXPECT_STREQ(LevelWingsAccel().name(), "LevelWingsAccel");
  EXPECT_STREQ(Fly2PtXYZ().name(), "Fly2PtXYZ");
}

// The clock is not advanced after the command, so these values are what starting the loop leaves
// behind.
TEST_F(AutopilotCommands, LevelFlightIsEnteredAtItsFirstStage) {
  command(12);
  LevelFlightCL& level = pilot()._levelFlight;
  EXPECT_EQ(level.currentSub(), 0);
  EXPECT_EQ(level.lastSub(), 1);
  // Stage 0 is the member itself and not a copy, so the pitch tolerance checked next is the one
  // this stage holds.
  EXPECT_EQ(level.subLoop(0), &level._levelWings);
  EXPECT_FLOAT_EQ(level._levelWings._pitchTolerance, LevelFlightCL::kPitchTolerance);
  EXPECT_EQ(level.period(), 0.5);
}

}  // namespace
