// Script entries: which steps make entries, the trigger deeds on a recording world, the
// timers that advance the two scripts, and the turret that turns to its target on either
// side of north.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brain_world_double.h"
#include "script_world_double.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "mission/script_entries.h"
#include "motion/motion_path_table.h"

namespace {

using namespace braintest;

// Bearings go to the code under test in radians, while the turret's own angles stay in degrees.
constexpr float kDegrees = 3.14159265f / 180.0f;

// A type of 0 makes no entry of that kind, so one step can feed either factory alone. The fixed
// values come back from the entry as id 3, delay 10 and next id 4.
ScriptStepInfo step(int motionType, int triggerType) {
  ScriptStepInfo s;
  s.stepValue = 3;
  s.type = motionType;
  s.triggerType = triggerType;
  s.startTime = 10;
  s.field2200 = 4;
  return s;
}

TEST(ScriptEntryFactory, BuildsTheKindsOfTheTablesOnly) {
  MotionPathTable paths;
  for (int type = 0; type <= 17; ++type) {
    const bool expected = type >= 1 && type <= 15;  // 16 needs a path this table lacks
    EXPECT_EQ(createMotionScriptEntry(step(type, 0), paths) != nullptr, expected) << "motion " << type;
  }
  // Both loops run one past each end of the accepted range, so widening a table by a kind breaks
  // the test.
  for (int type = 0; type <= 29; ++type)
    EXPECT_EQ(createTriggerScriptEntry(step(0, type)) != nullptr, type >= 1 && type <= 28) << "trigger " << type;
  const auto entry = createTriggerScriptEntry(step(0, 5));
  EXPECT_EQ(entry->entryId(), 3);
  EXPECT_EQ(entry->delay(), 10.0);
  EXPECT_EQ(entry->nextId(), 4);
  ScriptStepInfo forever = step(1, 0);
  // A start time of -1 is not passed on as a delay but becomes the marker for an entry without a
  // timer.
  forever.startTime = -1;
  EXPECT_EQ(createMotionScriptEntry(forever, paths)->delay(), kNoEntryTimer);
}

class ScriptDeedTest : public ::testing::Test {
 protected:
  // An event test points this global at a manager on its own stack, so it must not stay set for
  // the next test.
  void TearDown() override { scnMngrPtr = nullptr; }
  // Clearing the log first means the returned list holds the deeds of this one step only.
  std::vector<std::string> run(ScriptStepInfo s) {
    world.log.clear();
    createTriggerScriptEntry(s)->execute(owner);
    return world.log;
  }

  FakeEntities entities;
  CEntity* owner = entities.at(0);
  RecordingScriptWorld world;
  RecordingBrainWorld brains;
  // Declared after the two worlds, so the links are made once the worlds exist and are undone
  // before they go.
  UpLink<ScriptWorld>::Scope link{&world};
  UpLink<BrainWorld>::Scope brainLink{&brains};
};

TEST_F(ScriptDeedTest, EachTriggerKindDoesItsDeed) {
  using Log = std::vector<std::string>;
  ScriptStepInfo at = step(0, 1);
  at.word15 = 1234.0f;
  EXPECT_EQ(run(at), Log{"fire at 1234"});
  ScriptStepInfo object = step(0, 2);
  object.target.SeqNm = 7;
  object.word25 = 1;
  EXPECT_EQ(run(object), Log{"fire at object 7 1"});
  ScriptStepInfo text = step(0, 8);
  text.text = "Bandits north";
  EXPECT_EQ(run(text), Log{"message Bandits north"});
  // The mode is not simply the kind minus 24: 26 does nothing, so 27 gives mode 2 and 28 gives
  // mode 3.
  const std::pair<int, const char*> plain[] = {{5, "destroy"},        {10, "kill"},       {11, "indestructible"},
                                               {12, "destructible"},  {13, "show"},       {14, "hide"},
                                               {16, "report on"},     {17, "report off"}, {24, "mode 0"},
                                               {25, "mode 1"},        {27, "mode 2"},     {28, "mode 3"}};
  for (const auto& [type, deed] : plain) EXPECT_EQ(run(step(0, type)), Log{deed}) << type;
  for (int nothing : {3, 4, 15, 18, 19, 23, 26}) EXPECT_TRUE(run(step(0, nothing)).empty()) << nothing;
  // A rule set the mission does not have still hands the entity to its brain.
  ScriptStepInfo rules = step(0, 20);
  rules.word5 = 99;
  EXPECT_EQ(run(rules), Log{"brain control"});
}

TEST_F(ScriptDeedTest, AnEventEntryRaisesTheScenarioEvent) {
  ScenarioManager manager;
  // The entry is given no manager and reaches it through this global, so it has to be set before
  // the step runs. The event id is taken from word5.
  scnMngrPtr = &manager;
  ScriptStepInfo event = step(0, 6);
  event.word5 = 12;
  run(event);
  EXPECT_EQ(manager.evokedEvents(), std::vector<std::int32_t>{12});
}

TEST_F(ScriptDeedTest, TheTimersAdvanceTheirOwnScript) {
  MotionPathTable paths;
  createMotionScriptEntry(step(1, 0), paths)->makeTimer(owner)->execute();
  // Kind 5 would log "destroy" if its deed ran; the log shows that the timer only advances the
  // script, 0 for motion and 1 for trigger.
  createTriggerScriptEntry(step(0, 5))->makeTimer(owner)->execute();
  EXPECT_EQ(world.log, (std::vector<std::string>{"advance 0", "advance 1"}));
}

TEST(TurretPointing, MatchesTheBearingOnEitherSideOfNorth) {
  struct Row {
    float angle, bearingDegrees;
    bool points;
  };
  // Differences are taken around the circle: 355 and 5 are 10 apart, and 180 against -175, which
  // is 185, is 5 apart. Ten degrees still counts as pointing, eleven does not.
  const Row rows[] = {{0, 5, true},    {355, 5, true},    {350, -5, true},   {5, -5, true},
                      {270, -90, true}, {90, -90, false}, {180, -175, true}, {0, 11, false}};
  for (const Row& r : rows)
    EXPECT_EQ(turretPointsAt(r.angle, r.bearingDegrees * kDegrees), r.points) << r.angle << " " << r.bearingDegrees;
}

class TurretTest : public ScriptDeedTest {
 protected:
  // Runs the turret's event once a second until it stops; the third angles it set.
  std::vector<float> turnToward(float bearingDegrees) {
    const float b = bearingDegrees * kDegrees;
    brains.poses[owner] = {0, 0, 0, 0, 0, 0};
    // Sine goes to the first coordinate and cosine to the second, so bearing 0 lies along the
    // second axis and 90 along the first, a thousand units from the owner.
    brains.poses[target] = {1000.0f * std::sin(b), 1000.0f * std::cos(b), 0, 0, 0, 0};
    SubpartYawToTargetEvent event(owner, target, false);
    // The cap keeps a turret that never settles from hanging the test; the check below then fails
    // instead.
    for (int second = 0; second < 400 && !event.finished(); ++second) event.execute();
    EXPECT_TRUE(event.finished());
    return world.turns;
  }
  CEntity* target = entities.at(1);
};

TEST_F(TurretTest, TurnsTenDegreesASecondUntilItPointsAtTheTarget) {
  // At 80 the target is still 15 degrees off, at 90 only 5, so the turret stops there without
  // reaching 95.
  const std::vector<float> expected = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  EXPECT_EQ(turnToward(95.0f), expected);
}

TEST_F(TurretTest, StopsAtATargetWestOfNorth) {
  const std::vector<float> turns = turnToward(-25.0f);
  ASSERT_FALSE(turns.empty());
  // A bearing of -25 is 335. Rising from 0 in tens, the turret first comes within ten degrees at
  // 330; turning down it would have stopped at 340, so this also pins the direction.
  EXPECT_EQ(turns.back(), 330.0f);
}

TEST_F(TurretTest, WithoutATargetLowersTheBarrelToMinus90) {
  SubpartYawToTargetEvent event(owner, nullptr, false);
  int steps = 0;
  for (; steps < 100 && !event.finished(); ++steps) event.execute();
  EXPECT_TRUE(event.finished());
  EXPECT_EQ(world.angles[1], -90.0f);
  // Counts the calls to execute(), including the one after which the event reports itself
  // finished, so a change in the lowering rate shows up here.
  EXPECT_EQ(steps, 61);
}

}  // namespace
