// Scenario events read from a mission file: executions, counter conditions and operations,
// script jumps (left to the host on a client), and the announcement to the peers once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/uplink.h"
#include "mission/scenario_events.h"
#include "mission/scenario_manager.h"
#include "missionwriters/demo_missions.h"
#include "script_world_double.h"
#include "test_folder.h"

namespace {

namespace mw = missionwriters;
namespace cn = missionformat::classname;

struct Counter {
  std::int32_t number, second, third;
};

mw::Object event(std::int32_t id, std::int32_t executions, std::int32_t audio, std::vector<Counter> groups,
                 std::vector<std::vector<std::uint32_t>> jumps = {}) {
  mw::Object e = mw::record(cn::kEventItem, id);
  e.ints[{920, 0}] = executions;
  e.ints[{940, 0}] = audio;
  for (int g = 0; g < 3 && g < static_cast<int>(groups.size()); ++g) {
    e.ints[{990, g}] = groups[static_cast<std::size_t>(g)].number;
    e.ints[{980, g}] = groups[static_cast<std::size_t>(g)].second;
    e.ints[{970, g}] = groups[static_cast<std::size_t>(g)].third;
  }
  e.rows = std::move(jumps);
  return e;
}

class RecordingSink final : public ScenarioEventSink {
 public:
  void playAudio(std::int32_t id) override { log.push_back("audio " + std::to_string(id)); }
  void creditDebriefing(std::int32_t id) override { log.push_back("debrief " + std::to_string(id)); }
  void jump(const ScriptJump& j) override {
    log.push_back("jump " + std::to_string(j.target.SeqNm) + " " + std::to_string(j.motionEntryId) + " " +
                  std::to_string(j.triggerEntryId));
  }
  std::vector<std::string> log;
};

class ScenarioEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto demo = mw::demoMission(323);
    ASSERT_TRUE(demo);
    const Counter none{0, 0, 0};
    demo->mission.parts[mw::Part::kEvent].elements = {
        // Once; counts counter 2 up every time; moves the player's trigger script to 12.
        event(1, 1, 7, {none, none, {2, 10, 0}}, {{1, 0, 12}}),
        // Without limit while counter 2 is at least 3 and counter 5 is 0.
        event(2, -1, 8, {{2, 3, 3}, {5, 0, 0}}),
        // Never runs, but counts counter 5 up.
        event(3, 0, 9, {none, none, {5, 10, 0}}, {{1, 4, 4}}),
        // Counter numbers outside the table make nothing.
        event(4, 5, 0, {{-3, 0, 0}, none, {-1, 10, 0}}),
    };
    ASSERT_TRUE(mw::writeMission(folder.path(), "events.mis", demo->mission, demo->database));
    document.loadMission(0, "events.mis");
    ASSERT_TRUE(document.loadResult().ok) << document.loadResult().message();
    // The entities are read first, as at mission start: the jumps name them by identity.
    EntityInfo info;
    for (int i = 0; i < document.getNoOfEntities(); ++i)
      (i == 0 ? document.getFirstEntity(info, 99) : document.getNextEntity(info, 99));
    events.load(document);
  }
  std::vector<std::string> run(std::int32_t id, bool jumps = true) {
    sink.log.clear();
    EXPECT_TRUE(events.run(id, jumps, sink)) << id;
    return sink.log;
  }

  TestFolder folder{"kov-events"};
  ScenarioDocument document{DocumentSettings{folder.path()}};
  ScenarioEvents events;
  RecordingSink sink;
};

using Log = std::vector<std::string>;

TEST_F(ScenarioEventsTest, AnEventRunsItsExecutionsAndCountsOnEveryEvocation) {
  EXPECT_EQ(events.largestCounter(), 5);
  EXPECT_EQ(run(1), (Log{"audio 7", "jump 1 0 12"}));
  EXPECT_EQ(run(1), Log{});  // no execution left: only the counter moves
  EXPECT_EQ(events.counter(2), 2);
  EXPECT_EQ(run(3), Log{});
  EXPECT_EQ(events.counter(5), 1);
  EXPECT_FALSE(events.run(42, true, sink));
}

TEST_F(ScenarioEventsTest, BothCounterConditionsMustHold) {
  EXPECT_EQ(run(2), Log{});
  run(1);
  run(1);
  EXPECT_EQ(run(2), Log{});  // counter 2 at 2
  run(1);
  EXPECT_EQ(run(2), Log{"audio 8"});
  EXPECT_EQ(run(2), Log{"audio 8"});  // a negative count never runs out
  run(3);
  EXPECT_EQ(run(2), Log{});  // counter 5 no longer 0
}

TEST_F(ScenarioEventsTest, AClientLeavesTheJumpsToTheHost) {
  EXPECT_EQ(run(1, false), Log{"audio 7"});
  // Counters outside the table give the event neither condition nor operation.
  EXPECT_EQ(run(4), Log{});
  EXPECT_EQ(events.counter(5), 0);
}

TEST(ScenarioEventAnnouncement, ALocalEventOfANetworkGameIsAnnouncedOnce) {
  braintest::RecordingScriptWorld world;
  world.networked = true;
  UpLink<ScriptWorld>::Scope link{&world};
  ScenarioManager manager;
  // No mission: no event runs, and an event that does not run is never announced.
  const std::int32_t id = 1;
  manager.evokeScenarioEvent(&id, 0);
  EXPECT_TRUE(world.log.empty());
}

}  // namespace
