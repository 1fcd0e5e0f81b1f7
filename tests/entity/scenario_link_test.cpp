/*
 * Tests an entity's script and its scenario checks by running them on the fixture's manual clock.
 * Script tests fill a motion script with entries that log each call, step the clock, then compare
 * the log, the current entry and the number of pending events. Reach tests give one entity a
 * definition naming a target, move the target and read the evoked event ids from the scenario
 * manager. A step runs only when a test calls advance(), so nothing timed happens between two
 * calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/entity_kinds.h"
#include "entity/net_message.h"
#include "entity/scenario_link.h"
#include "entity/status.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "sim_fixture.h"

namespace {

// A script entry that notes what was done with it.
class NotingEntry : public ScriptEntry {
 public:
  // The log is held by reference, so it must outlive every call made on the entry.
  NotingEntry(std::vector<std::string>& log, int32_t id, SimTime delay, int32_t next)
      : ScriptEntry(id, delay, next), _log(log) {}
  void execute(CEntity*) override { _log.push_back("start " + std::to_string(entryId())); }
  void interrupt(CEntity*) override { _log.push_back("interrupt " + std::to_string(entryId())); }
  void resume(CEntity*) override { _log.push_back("resume " + std::to_string(entryId())); }
  // The timer names the motion script, so these entries belong in motionScript() and nowhere else.
  std::unique_ptr<SimEvent> makeTimer(CEntity* owner) override {
    return std::make_unique<EntityScriptTimer>(owner, EntityScript::kMotion);
  }

 private:
  std::vector<std::string>& _log;
};

class ScriptTest : public SimFixture {
 protected:
  ScriptTest() : object(makeEntityId(6, 1)) {}
  EntityScript& script() { return object.scenarioLink()->motionScript(); }
  void add(int32_t id, SimTime delay, int32_t next) {
    script().addEntry(std::make_unique<NotingEntry>(log, id, delay, next));
  }
  // Declared before object and therefore destroyed after it, so the entries never outlive the log
  // they write to.
  std::vector<std::string> log;
  UnarmedObject object;
};

// Entry 1 has a 2.0 s delay: at 1.9 s it is still current, and at 2.1 s its timer has moved the
// script to entry 2. Entry 3 starts at 2.1 s and its 1.0 s delay has passed at 3.2 s.
TEST_F(ScriptTest, EntriesRunOneAfterAnotherUnderTheirTimers) {
  add(1, 2.0, 2);
  add(2, kNoEntryTimer, 3);
  add(3, 1.0, 0);
  // No entry has id 9, so the jump reports 0 and leaves nothing current.
  EXPECT_EQ(script().jumpToEntry(9), 0);
  EXPECT_EQ(script().current(), 0);
  EXPECT_EQ(script().jumpToEntry(1), 1);
  advance(1.9);
  EXPECT_EQ(log, std::vector<std::string>{"start 1"});
  advance(0.2);
  EXPECT_EQ(script().current(), 2);
  script().advance();  // entry 2 has no timer: advanced by hand
  advance(1.1);
  EXPECT_EQ(log, (std::vector<std::string>{"start 1", "start 2", "start 3"}));
  EXPECT_EQ(script().current(), 0);  // 3 was the last entry
  // With no current entry a further advance starts nothing, so the log stays at three lines.
  script().advance();
  EXPECT_EQ(log.size(), 3u);
}

// The step of 1.5 s passes the entry's 1.0 s delay, and its next id then decides the outcome. A 0
// or a negative mark is stored as the current id as it stands, while 7, which names no entry, ends
// the script with 0.
TEST_F(ScriptTest, EndMarksAndMissingEntriesEndTheScript) {
  struct Case {
    int32_t next;
    int32_t currentAfter;
  };
  for (const Case& c : {Case{0, 0}, Case{-1, -1}, Case{7, 0}}) {
    UnarmedObject e(makeEntityId(6, 2));
    EntityScript& s = e.scenarioLink()->motionScript();
    std::vector<std::string> noted;
    s.addEntry(std::make_unique<NotingEntry>(noted, 1, 1.0, c.next));
    s.jumpToEntry(1);
    advance(1.5);
    EXPECT_EQ(s.current(), c.currentAfter) << c.next;
    EXPECT_EQ(noted, std::vector<std::string>{"start 1"}) << c.next;
    s.pause();  // nothing current: nothing to pause or resume
    s.resume();
    s.advance();
    EXPECT_EQ(noted.size(), 1u);
  }
}

// One second of the 3.0 s delay is used before the pause, so 2.0 s remain. After resuming, 1.9 s
// is too short and 2.1 s is enough, which shows that the delay neither restarts nor runs during
// the pause.
TEST_F(ScriptTest, PauseKeepsTheRestOfTheDelay) {
  add(1, 3.0, 2);
  add(2, kNoEntryTimer, 0);
  script().jumpToEntry(1);
  advance(1.0);
  script().pause();
  EXPECT_NEAR(script().remaining(), 2.0, 1e-6);
  advance(10.0);
  EXPECT_EQ(script().current(), 1);  // paused: the timer is gone
  script().resume();
  advance(1.9);
  EXPECT_EQ(script().current(), 1);
  advance(0.2);
  EXPECT_EQ(script().current(), 2);
  script().pause();
  // An entry without a timer has no rest to keep, so the marker itself comes back and resume()
  // schedules nothing.
  EXPECT_EQ(script().remaining(), kNoEntryTimer);
  script().resume();
  EXPECT_EQ(_unit->pendingCount(), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"start 1", "interrupt 1", "resume 1", "start 2", "interrupt 2", "resume 2"}));
}

// Leaving a timed entry for an untimed one takes the old entry's timer with it, whether the
// script jumps or advances by hand, so the old timer can no longer move the script on.
TEST_F(ScriptTest, LeavingATimedEntryForAnUntimedOneCancelsItsTimer) {
  struct Case {
    const char* name;
    bool jump;  // else advance by hand
    bool kill;
  };
  for (const Case c : {Case{"jump, then kill the scenario", true, true}, Case{"jump", true, false},
                       Case{"advance by hand", false, false}, Case{"advance by hand, then kill", false, true}}) {
    SCOPED_TRACE(c.name);
    UnarmedObject e(makeEntityId(6, 3));
    EntityScript& s = e.scenarioLink()->motionScript();
    std::vector<std::string> noted;
    s.addEntry(std::make_unique<NotingEntry>(noted, 1, 2.0, 2));
    s.addEntry(std::make_unique<NotingEntry>(noted, 2, kNoEntryTimer, 3));
    s.addEntry(std::make_unique<NotingEntry>(noted, 3, 1.0, 0));
    s.jumpToEntry(1);
    if (c.jump)
      s.jumpToEntry(2);
    else
      s.advance();
    if (c.kill) e.scenarioLink()->killScenario();
    // Checked before the clock moves, so the timer must be cancelled at once and not merely
    // ignored when it fires.
    EXPECT_EQ(_unit->pendingCount(), 0u);
    // Five seconds pass the old 2.0 s delay. Had that timer survived, it would have moved the
    // script to entry 3 and logged "start 3".
    advance(5.0);
    EXPECT_EQ(s.current(), 2);
    // Leaving entry 1 does not call its interrupt(), and killing the scenario does not interrupt
    // entry 2, which also stays current.
    EXPECT_EQ(noted, (std::vector<std::string>{"start 1", "start 2"}));
  }
}

TEST_F(ScriptTest, ScriptMessagesKeepPeersInStep) {
  // Both flags are set before the first jump, because the script has to act as the host of a
  // running net game when it sends.
  netGameActive = 1;
  netHostFlag = 1;
  add(1, 5.0, 2);
  add(2, 5.0, 3);
  add(3, 5.0, 0);
  script().jumpToEntry(1);
  script().advance();
  // One message comes from the jump and one from the advance.
  ASSERT_EQ(communicator.count(NetMsg::kMotionScript), 2);

  // A peer without authority follows the two messages: the same entries, no timers.
  netHostFlag = 0;
  UnarmedObject copy(makeEntityId(6, 2));
  std::vector<std::string> followed;
  EntityScript& peer = copy.scenarioLink()->motionScript();
  for (int id : {1, 2, 3}) peer.addEntry(std::make_unique<NotingEntry>(followed, id, 5.0, id == 3 ? 0 : id + 1));
  // The sending script's timers share this scheduler, so the peer is compared with this count and
  // not with zero.
  const std::size_t pendingBefore = _unit->pendingCount();
  // The loop walks the live list of sent messages, so the peer must not send any itself while it
  // handles them.
  for (RecordingCommunicator::Sent& sent : communicator.sent) {
    ScriptNetMessage message;
    ASSERT_TRUE(message.unpack(sent.bits));
    peer.handleNetMessage(sent.bits);
  }
  EXPECT_EQ(followed, (std::vector<std::string>{"start 1", "start 2"}));
  EXPECT_EQ(peer.current(), script().current());
  EXPECT_EQ(_unit->pendingCount(), pendingBefore);
}

class ReachTest : public SimFixture {
 protected:
  // The manager is installed before the definition is read. The seeker is not placed by any test,
  // so the target's x serves as the distance between the two.
  ReachTest() : seeker(makeEntityId(6, 1)), target(makeEntityId(6, 2)) {
    scnMngrPtr = &manager;
    ScenarioEntityDefinition definition;
    definition.reachedEventId = 11;
    definition.leftEventId = 12;
    definition.hitEventId = 13;
    definition.destroyEventId = 14;
    definition.reachDistance = 100.0;
    definition.targetId = target.id();
    seeker.scenarioLink()->initFromDefinition(definition);
    place(target, 500.0f);
  }
  // Runs before the members are destroyed, so both entities go while no manager is installed but
  // the scheduler still exists.
  ~ReachTest() override { scnMngrPtr = nullptr; }
  static void place(UnarmedObject& e, float x) {
    e.motion()->setInitialPose(currentSimTime(), Vector3(x, 0.0f, 0.0f), zeroOrientation());
  }
  ScenarioManager manager;
  UnarmedObject seeker;
  UnarmedObject target;
};

// Within reach means strictly less than 100: the target at 100 evokes nothing, at 99 it evokes 11,
// and back at 100 it evokes 12. After both events the check ends, leaving nothing pending.
TEST_F(ReachTest, ReachAndLeaveFireOnceEachAtTheStrictDistance) {
  seeker.scenarioLink()->startScripts();
  advance(4.1);
  EXPECT_TRUE(manager.evokedEvents().empty());
  place(target, 100.0f);  // exactly at the reach distance: not within reach
  advance(4.0);
  EXPECT_TRUE(manager.evokedEvents().empty());
  place(target, 99.0f);
  advance(4.0);
  EXPECT_EQ(manager.evokedEvents(), std::vector<int32_t>{11});
  advance(4.0);
  place(target, 100.0f);  // the running leave check counts the edge as left
  advance(4.0);
  EXPECT_EQ(manager.evokedEvents(), (std::vector<int32_t>{11, 12}));
  advance(20.0);
  EXPECT_EQ(manager.evokedEvents().size(), 2u);
  EXPECT_EQ(_unit->pendingCount(), 0u);
}

// After the kill a hit (13) goes unreported, but destruction still evokes 14. With the sensor off,
// another evDestroy() adds nothing.
TEST_F(ReachTest, AKilledScenarioStillReportsTheDestruction) {
  seeker.scenarioLink()->startScripts();
  seeker.scenarioLink()->killScenario();
  EXPECT_EQ(seeker.scenarioLink()->checkTimerId(), 0u);
  seeker.scenarioLink()->evHit();
  seeker.scenarioLink()->evDestroy();
  EXPECT_EQ(manager.evokedEvents(), std::vector<int32_t>{14});
  seeker.scenarioLink()->setSensorOn(false);
  seeker.scenarioLink()->evDestroy();
  EXPECT_EQ(manager.evokedEvents().size(), 1u);
}

// A default definition replaces the one from the constructor, so event 11 is gone and the start
// entry is 1.
TEST_F(ReachTest, DefinitionWithoutEventsRunsNoCheck) {
  ScenarioEntityDefinition none;
  seeker.scenarioLink()->initFromDefinition(none);
  EXPECT_EQ(seeker.scenarioLink()->reachedEventId(), 0);
  EXPECT_EQ(seeker.scenarioLink()->motionStartEntry(), 1);
  seeker.scenarioLink()->startScripts();
  EXPECT_EQ(_unit->pendingCount(), 0u);
}

TEST_F(ReachTest, ADeletedEntityOrTargetLeavesNothingRunning) {
  {
    UnarmedObject doomed(makeEntityId(6, 3));
    ScenarioEntityDefinition definition;
    definition.reachedEventId = 11;
    definition.reachDistance = 10.0;
    definition.targetId = target.id();
    doomed.scenarioLink()->initFromDefinition(definition);
    std::vector<std::string> noted;
    doomed.scenarioLink()->motionScript().addEntry(std::make_unique<NotingEntry>(noted, 1, 3.0, 0));
    doomed.scenarioLink()->startScripts();
    // One event is the reach check, the other the 3.0 s timer of entry 1.
    EXPECT_EQ(_unit->pendingCount(), 2u);
  }
  EXPECT_EQ(_unit->pendingCount(), 0u);

  // Held by pointer so that it can be destroyed while the seeker still refers to it by id.
  auto goner = std::make_unique<UnarmedObject>(makeEntityId(6, 4));
  ScenarioEntityDefinition definition;
  definition.reachedEventId = 11;
  definition.reachDistance = 10.0;
  definition.targetId = goner->id();
  seeker.scenarioLink()->initFromDefinition(definition);
  seeker.scenarioLink()->startScripts();
  goner.reset();
  advance(8.0);  // the check notices the target is gone and stops
  EXPECT_EQ(_unit->pendingCount(), 0u);
  EXPECT_TRUE(manager.evokedEvents().empty());
}

}  // namespace
