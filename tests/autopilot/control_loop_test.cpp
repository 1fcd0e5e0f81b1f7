/*
 * Exercises the sub-loop tree of ControlLoop: how a root drives nested composites down to one
 * active leaf, and how finishing moves back up. The leaves and stop conditions defined here only
 * count calls and obey flags, so each test can decide when a leaf ends and then check indices,
 * event ids and tick counts. Only the root holds a scheduled event; inner nodes are reached
 * through it. A tree must be initialised and built before start is called on its root, and time
 * then moves through the fixture's run and advance.
 */
#include <string>
#include <vector>

#include "autopilot_fixture.h"

namespace {

using autopilot_test::AutopilotWorld;

// A leaf that records its ticks and finishes when its condition holds (or when told to).
class RecordingLeaf final : public ControlLoop {
 public:
  // The base execute runs before the tick is counted and the stop condition is asked, so a
  // condition that already holds still costs one tick: the leaf ends with ticks at 1, not 0.
  void execute(SimTime now) override {
    ControlLoop::execute(now);
    ++ticks;
    const SixDegFreedom pose = plant()->location(now);
    if (finishNow || checkCondition(now, &pose) != 0) finished(now, 0);
  }
  // Counted apart from ticks to show that the hook runs once however many ticks follow.
  void onFirstExecute(SimTime) override { ++firstExecutes; }
  const char* name() const override { return "RecordingLeaf"; }
  int ticks = 0;
  int firstExecutes = 0;
  bool finishNow = false;
};

// A composite of any members, appended in order.
class Composite final : public ControlLoop {
 public:
  const char* name() const override { return "Composite"; }
  void build(SimTime now, AircraftMotion* plant, const std::vector<ControlLoop*>& members,
             const std::vector<LoopCondition*>& conditions = {}) {
    // Each member gets this composite as its parent, which is the link that scheduling and
    // finishing climb. A conditions list shorter than members leaves the remaining members with a
    // null condition.
    for (std::size_t i = 0; i < members.size(); ++i) {
      members[i]->init(now, plant, 0, this, i < conditions.size() ? conditions[i] : nullptr);
      appendSubLoop(members[i]);
    }
  }
  // Appends without initialising, so a nested composite has to be given its parent by its own init
  // call, as buildTree does for inner.
  void appendForTest(ControlLoop* loop) { appendSubLoop(loop); }
};

// A stop condition switched by hand. It ignores the pose and the target, and counts its calls so
// that a test can tell an idle tree from one that is still being polled.
class Toggle final : public LoopCondition {
 public:
  std::int32_t test(SimTime, const SixDegFreedom*, std::int32_t, const SixDegFreedom*) override {
    ++tests;
    return done ? 1 : 0;
  }
  bool done = false;
  int tests = 0;
};

class ControlLoopFramework : public AutopilotWorld {
 protected:
  // The aircraft must exist before any init call, since every loop is handed aircraft.get().
  void SetUp() override {
    AutopilotWorld::SetUp();
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 200.0f);
  }
  // root = Composite(inner = Composite(a, b), c)
  void buildTree() {
    root.init(now(), aircraft.get(), 0, nullptr, nullptr);
    inner.init(now(), aircraft.get(), 0, &root, nullptr);
    inner.build(now(), aircraft.get(), {&a, &b}, {&ca, &cb});
    // The append order is the run order: inner goes in before c, so inner is sub-loop 0 of the
    // root and c is sub-loop 1.
    root.appendForTest(&inner);
    root.build(now(), aircraft.get(), {&c}, {&cc});
  }
  Composite root, inner;
  RecordingLeaf a, b, c;
  Toggle ca, cb, cc;
};

// At the root's period of 0.5 s, one second gives a two ticks, while b waits for a to finish.
TEST_F(ControlLoopFramework, StartEntersTheInnermostFirstLeafAndSchedulesTheRoot) {
  buildTree();
  root.start(now());
  EXPECT_EQ(root.currentSub(), 0);
  EXPECT_EQ(inner.currentSub(), 0);
  EXPECT_NE(root.eventId(), 0u);
  EXPECT_EQ(root.period(), 0.5);
  EXPECT_EQ(inner.eventId(), 0u);
  run(1.0);
  EXPECT_EQ(a.ticks, 2);
  EXPECT_EQ(a.firstExecutes, 1);
  EXPECT_EQ(b.ticks, 0);
}

TEST_F(ControlLoopFramework, SchedulingClimbsToTheRootAndKeepsAnEqualPeriod) {
  buildTree();
  root.start(now());
  const std::uint32_t first = root.eventId();
  // The request is made on a leaf two levels down, yet the event that may change is the root's; a
  // and inner keep event id 0.
  a.schedule(now(), 0.5);
  EXPECT_EQ(root.eventId(), first) << "the same period leaves the event and its phase";
  a.schedule(now(), 0.25);
  EXPECT_NE(root.eventId(), first);
  EXPECT_EQ(root.period(), 0.25);
  EXPECT_EQ(a.eventId(), 0u);
  EXPECT_EQ(inner.eventId(), 0u);
  // One second at the new 0.25 s period makes four ticks.
  run(1.0);
  EXPECT_EQ(a.ticks, 4);
}

// Stop conditions: one never met keeps its leaf running, one met at once finishes the leaf
// on its first tick, one met during a later sub-loop finishes that one; the last leaf of
// the last composite finishes every level up to the root, which then goes idle.
TEST_F(ControlLoopFramework, SubLoopsRunInOrderAndFinishUpToAnIdleRoot) {
  buildTree();
  root.start(now());
  run(2.0);
  EXPECT_EQ(a.ticks, 4) << "a condition never met";
  EXPECT_EQ(b.ticks, 0);
  ca.done = true;
  cb.done = true;
  // Half a second is a single tick of the root. The tick that finishes a only moves the index on;
  // b first runs on the next one, which is why b.ticks is 1 after the second advance.
  advance(0.5);
  EXPECT_EQ(a.ticks, 5);
  EXPECT_EQ(inner.currentSub(), 1) << "met: the next sub-loop";
  advance(0.5);
  EXPECT_EQ(b.ticks, 1) << "met at once";
  EXPECT_EQ(root.currentSub(), 1) << "the inner composite finished after its last member";
  run(1.0);
  EXPECT_EQ(c.ticks, 2);
  EXPECT_NE(root.eventId(), 0u);
  cc.done = true;
  advance(0.5);
  EXPECT_EQ(c.ticks, 3);
  EXPECT_EQ(root.eventId(), 0u) << "a finished root goes idle";
  // Remembered so that the two idle seconds below can show that the condition is no longer asked
  // either.
  const int tests = cc.tests;
  run(2.0);
  EXPECT_EQ(c.ticks, 3) << "and does not finish again on every tick";
  EXPECT_EQ(cc.tests, tests);
  // A new start runs the tree again.
  buildTree();
  // The toggles are still set to done, which does not matter here because only the new event is
  // checked, before any tick.
  root.start(now());
  EXPECT_NE(root.eventId(), 0u);
}

// The loop has no parent and is finished directly, without being started. The check on -0.5 first
// proves that the stick input arrived, so the zeros afterwards come from finishing.
TEST_F(ControlLoopFramework, FinishingCentresTheStick) {
  c.init(now(), aircraft.get(), 0, nullptr, nullptr);
  MotionInput stick;
  stick.type = MI_JOYSTICK;
  stick.time = now();
  stick.value1 = -0.5f;
  stick.value2 = 0.4f;
  aircraft->handleMotionInput(&stick);
  EXPECT_FLOAT_EQ(aircraft->readState()._stickPitch, -0.5f);
  c.finished(now(), 0);
  EXPECT_FLOAT_EQ(aircraft->readState()._stickPitch, 0.0f);
  EXPECT_FLOAT_EQ(aircraft->readState()._stickRoll, 0.0f);
}

// The six floats are the position followed by the angles, so index 2 becomes linVec.z. The second
// init reuses the same object and must leave nothing of the earlier target behind.
TEST_F(ControlLoopFramework, InitialisationTakesTheLoadFactorsAndResetsTheTarget) {
  const float target[6] = {1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f};
  a.initTarget(now(), aircraft.get(), target, nullptr, &ca);
  EXPECT_TRUE(a.hasTarget());
  EXPECT_FLOAT_EQ(a.target().linVec.z, 3.0f);
  EXPECT_FLOAT_EQ(a.maxG(), 9.0f);
  EXPECT_FLOAT_EQ(a.minG(), -3.0f);
  a.init(now(), aircraft.get(), 42, nullptr, nullptr);
  EXPECT_FALSE(a.hasTarget());
  EXPECT_EQ(a.argument(), 42);
  EXPECT_EQ(a.target().linVec, Vector3());
  EXPECT_EQ(a.currentSub(), -1);
  EXPECT_EQ(a.lastSub(), -1);
}

TEST_F(ControlLoopFramework, GearFlapsAndBrakesAreToggledOnlyWhenTheyDiffer) {
  a.init(now(), aircraft.get(), 0, nullptr, nullptr);
  const SimTime t = now();
  // Drops whatever was recorded earlier, so that the counts below cover only the calls made here.
  services.commands.clear();
  a.setGear(&t, a.gearDown(&t));
  a.setFlaps(&t, a.flapsOut(&t));
  a.setBrakes(&t, a.brakesOut(&t));
  EXPECT_TRUE(services.commands.empty());
  // Asking for the opposite of the current state sends one command per device, in call order: 14
  // for the gear, then 17 for the brakes.
  a.setGear(&t, a.gearDown(&t) ? 0 : 1);
  a.setBrakes(&t, a.brakesOut(&t) ? 0 : 1);
  ASSERT_EQ(services.commands.size(), 2u);
  EXPECT_EQ(services.commands[0].first, 14);
  EXPECT_EQ(services.commands[1].first, 17);
}

using ControlLoopDeathTest = ControlLoopFramework;

// GoogleTest runs suites whose name ends in DeathTest ahead of the others, hence the alias of the
// fixture. The list is filled to its last valid index first; the append that must abort runs in a
// child process, and its error output has to mention kMaxSubLoops.
TEST_F(ControlLoopDeathTest, TheTwentyThirdSubLoopIsAProgrammerError) {
  Composite big;
  big.init(now(), aircraft.get(), 0, nullptr, nullptr);
  RecordingLeaf leaves[ControlLoop::kMaxSubLoops + 1];
  for (int i = 0; i < ControlLoop::kMaxSubLoops; ++i) big.appendForTest(&leaves[i]);
  EXPECT_EQ(big.lastSub(), ControlLoop::kMaxSubLoops - 1);
  EXPECT_DEATH(big.appendForTest(&leaves[ControlLoop::kMaxSubLoops]), "kMaxSubLoops");
}

}  // namespace
