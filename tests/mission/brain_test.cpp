// The AI brain: think periods, rule order and passes, done flags, the loop guard, the
// audio of action nodes and every action code on a recording world.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/brain_actions.h"
#include "mission/brain_world.h"
#include "brain_world_double.h"
#include "mission/formation_manager.h"
#include "mission/scenario_manager.h"
#include "platform/time.h"
#include "platform/trace.h"

namespace {

using namespace braintest;

// Holds when the test says so; counts its tests.
class SwitchCondition : public RuleCondition {
 public:
  // The counter is borrowed and may be null, which switches counting off. When given, it must
  // outlive the condition.
  explicit SwitchCondition(bool value, int* tests = nullptr) : _value(value), _tests(tests) {}
  std::int32_t test(CEntity&) override {
    // Counted before the answer is given, so a test that fails counts as much as one that holds.
    if (_tests) ++*_tests;
    return _value ? 1 : 0;
  }

 private:
  bool _value;
  int* _tests;
};

// Writes its tag to the log each time it performs (category 5: never marked done).
class TagAction : public BrainAction {
 public:
  // The log is held by reference and must outlive the action. Passing a category other than 5
  // turns the action into a probe: its tag appears only if that category was still open.
  TagAction(std::vector<std::string>& log, std::string tag, int category = 5)
      : BrainAction(category), _log(log), _tag(std::move(tag)) {}
  void perform(MBrain& brain) override {
    // With category 5 this check lets every call through; with category 0 an earlier action of the
    // same pass silences the tag.
    if (isDone(brain)) return;
    _log.push_back(_tag);
    markDone(brain);
  }

 private:
  std::vector<std::string>& _log;
  std::string _tag;
};

// A null action is accepted and gives a node that only carries its audio item. The delay is in
// seconds and concerns the audio.
std::unique_ptr<BrainActionNode> node(std::unique_ptr<BrainAction> action, std::int32_t audio = 0, SimTime delay = 0.0) {
  auto n = std::make_unique<BrainActionNode>();
  n->action = std::move(action);
  n->audioItemId = audio;
  n->delay = delay;
  return n;
}

// The condition is fixed at building time, so a test picks firing rules by argument. The nodes are
// moved out of the vector in their order, which is the order they perform in.
std::unique_ptr<BrainRule> rule(bool holds, int fallThrough, std::vector<std::unique_ptr<BrainActionNode>> nodes) {
  auto r = std::make_unique<BrainRule>();
  r->condition = std::make_unique<SwitchCondition>(holds);
  r->fallThrough = fallThrough;
  r->actions = std::make_unique<BrainActionList>();
  for (auto& n : nodes) appendActionNode(*r->actions, std::move(n));
  return r;
}

// Collects move-only nodes in a vector. An initializer list would not do, as its elements are
// const and a unique_ptr cannot be moved out of them. The fold over the comma runs left to right,
// so the argument order is kept.
template <class... Nodes>
std::vector<std::unique_ptr<BrainActionNode>> nodes(Nodes&&... n) {
  std::vector<std::unique_ptr<BrainActionNode>> v;
  (v.push_back(std::forward<Nodes>(n)), ...);
  return v;
}

// The order of the members matters: owner and target are taken from entities, the link needs the
// world's address, and the brain is built on owner. Destruction runs backwards, so the brain goes
// while its world is still linked.
class MBrainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The preferences are one instance shared by the whole process. Resetting them before and
    // after keeps a difficulty set by one test out of the next.
    SimPreferences::instance().reset();
    // Lets brainOf find the brain under test when it is asked about the owner; other entities have
    // no brain unless a test adds one.
    world.brains[owner] = &brain;
  }
  void TearDown() override {
    SimPreferences::instance().reset();
    // Tests point this at a manager on their own stack, which is gone by now; left set, it would
    // dangle into the next test.
    scnMngrPtr = nullptr;
  }
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. An unknown code is
  // therefore reported here, but the null pointer still reaches the caller.
  std::unique_ptr<BrainAction> action(int code, int q = 0, int s = 0, int i = 0) {
    auto a = makeBrainAction(code, q, s, i);
    EXPECT_NE(a, nullptr) << code;
    return a;
  }

  FakeEntities entities;
  CEntity* owner = entities.at(0);
  CEntity* target = entities.at(1);
  RecordingBrainWorld world;
  UpLink<BrainWorld>::Scope link{&world};
  MBrain brain{owner};
  std::vector<std::string> log;
};

// The rows with a multiple of ten fit (skill - 440) / 10 seconds, and a hostile brain outside a
// network game takes 2, 1.5 or 1 times that at difficulty 0, 1 or 2. Skill 460 thus gives 2 s,
// stretched to 4, 3 and 2. Skills 455 and 0 are no valid step and give 0.
TEST(BrainThinkPeriod, BySkillDifficultyAndGameKind) {
  struct Case {
    int skill;
    bool hostile, network;
    int difficulty;
    double period;
  };
  const Case cases[] = {
      {460, true, false, 0, 4.0}, {460, true, false, 1, 3.0}, {460, true, false, 2, 2.0},
      {460, true, true, 0, 2.0},  {460, false, false, 0, 2.0}, {450, false, false, 1, 1.0},
      {540, false, false, 1, 10.0}, {480, true, false, 2, 4.0}, {455, false, false, 1, 0.0},
      {0, true, false, 0, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(MBrain::thinkPeriod(c.skill, c.hostile, c.network, c.difficulty), c.period)
        << c.skill << " " << c.hostile << c.network << c.difficulty;
}

// The list grows as A, AB, CAB, CDAB. B goes behind the equal head A, and C with its lower number
// takes the head. D then goes straight behind C and ahead of the equal A and B, so equal rules do
// not simply keep their order of insertion.
TEST(BrainRules, InsertionByPriorityPutsEqualRulesBehindTheFirst) {
  BrainRuleSet set;
  const std::pair<const char*, int> order[] = {{"A", 5}, {"B", 5}, {"C", 3}, {"D", 5}};
  std::map<const BrainRule*, std::string> names;
  for (const auto& [name, priority] : order) {
    auto r = std::make_unique<BrainRule>();
    // The name is filed under the raw address before the move. Moving a unique_ptr does not move
    // the rule, so the address still identifies it inside the set.
    names[r.get()] = name;
    insertRuleByPriority(set, std::move(r), priority);
  }
  std::string seen;
  for (const BrainRule* r = set.first.get(); r; r = r->next.get()) seen += names[r];
  EXPECT_EQ(seen, "CDAB");
}

TEST(BrainRules, ConditionAndTestsInOrderAndStopsAtTheFirstFalse) {
  int tests = 0;
  FakeEntities e;
  // Both halves share one counter, so a count of 1 proves the second was not tested after the
  // first failed.
  RuleConditionAnd falseFirst(std::make_unique<SwitchCondition>(false, &tests),
                              std::make_unique<SwitchCondition>(true, &tests));
  EXPECT_EQ(falseFirst.test(*e.at(0)), 0);
  EXPECT_EQ(tests, 1);
  RuleConditionAnd both(std::make_unique<SwitchCondition>(true, &tests), std::make_unique<SwitchCondition>(true, &tests));
  EXPECT_EQ(both.test(*e.at(0)), 1);
  // A missing half makes the whole conjunction false, even though the half that is there holds.
  RuleConditionAnd missing(std::make_unique<SwitchCondition>(true), nullptr);
  EXPECT_EQ(missing.test(*e.at(0)), 0);
}

// Both rules hold, so only the fall-through flag of the first decides whether the second is
// reached. The two rules at priority 0 come earlier in the pass and must neither fire nor end it.
TEST_F(MBrainTest, PassStopsAfterAFiringRuleUnlessItFallsThrough) {
  for (int fallThrough : {0, 1}) {
    log.clear();
    BrainRuleSet set;
    insertRuleByPriority(set, rule(true, fallThrough, nodes(node(std::make_unique<TagAction>(log, "first")))), 1);
    insertRuleByPriority(set, rule(true, 0, nodes(node(std::make_unique<TagAction>(log, "second")))), 2);
    insertRuleByPriority(set, rule(false, 1, nodes(node(std::make_unique<TagAction>(log, "never")))), 0);
    // A rule without a condition counts as not holding, so its actions never perform.
    auto conditionless = std::make_unique<BrainRule>();
    conditionless->actions = std::make_unique<BrainActionList>();
    appendActionNode(*conditionless->actions, node(std::make_unique<TagAction>(log, "never")));
    insertRuleByPriority(set, std::move(conditionless), 0);
    brain.setRuleList(&set, 0);
    brain.runRules();
    EXPECT_EQ(log, fallThrough ? std::vector<std::string>({"first", "second"}) : std::vector<std::string>({"first"}));
  }
}

TEST_F(MBrainTest, OneActionOfACategoryPerPassAndFlagsClearedAfterIt) {
  // Without a target 110 would send nothing and leave its category open, and the later actions
  // would no longer be blocked.
  brain.setCommandTarget(target);
  BrainRuleSet set;
  // Codes 110 and 150 are both category 0. The first sends command 13 and closes the category, so
  // the 16 of 150 is not sent, and the tag in the next rule stays silent as well.
  insertRuleByPriority(set, rule(true, 1, nodes(node(action(110)), node(action(150)))), 1);
  insertRuleByPriority(set, rule(true, 0, nodes(node(std::make_unique<TagAction>(log, "done0", 0)))), 2);
  brain.setRuleList(&set, 0);
  brain.runRules();
  ASSERT_EQ(world.commands.size(), 1u);
  EXPECT_EQ(world.commands[0].code, 13);
  EXPECT_EQ(world.commands[0].parameter, target);
  EXPECT_TRUE(log.empty());  // category 0 was done by the manoeuvre
  EXPECT_FALSE(brain.done(0));
  // The flags last for one pass only, so the same manoeuvre is ordered again and the count rises
  // to 2.
  brain.runRules();
  EXPECT_EQ(world.commands.size(), 2u);
}

// Both tags are category 0. The second can only appear if the switch cleared the flag that the
// first had set, so the log proves the clearing as well as the restart.
TEST_F(MBrainTest, RuleSetSwitchRestartsThePassOnTheNewSetWithFlagsCleared) {
  ScenarioManager manager;
  scnMngrPtr = &manager;
  auto second = std::make_unique<BrainRuleSet>();
  insertRuleByPriority(*second, rule(true, 0, nodes(node(std::make_unique<TagAction>(log, "second set", 0)))), 1);
  manager.addRuleSet(7, std::move(second));
  BrainRuleSet first;
  insertRuleByPriority(first, rule(true, 0, nodes(node(std::make_unique<TagAction>(log, "first set", 0)),
                                                  node(makeRuleSetAction(7)))), 1);
  brain.setRuleList(&first, 0);
  brain.runRules();
  EXPECT_EQ(log, std::vector<std::string>({"first set", "second set"}));
  // The switch changes the current rules only; the set given to setRuleList stays the default,
  // which is what the switch with -1 returns to.
  EXPECT_EQ(brain.currentRules(), manager.ruleSet(7));
  EXPECT_EQ(brain.defaultRules(), &first);
  // The counter is shared by all brains, so it has to be back at zero once the pass is over, or
  // one brain's restarts would count against another's.
  EXPECT_EQ(MBrain::restartCounter(), 0);
  // The switch without a set goes back to the mission's rules.
  makeRuleSetAction(-1)->perform(brain);
  EXPECT_EQ(brain.currentRules(), &first);
}

// Sets 1 and 2 each log a tag and then switch to the other, so the pass would never end by itself.
// The tenth restart is refused: one first firing and nine restarts leave ten tags, and the brain
// gives up control once.
TEST_F(MBrainTest, LoopGuardTripsOnTheTenthRestartAndTheBrainRecovers) {
  std::string trace;
  // The sink writes to a local string by reference, so it must be taken out again before the test
  // returns.
  kov::platform::setTraceSink([&](std::string_view text) { trace += text; });
  ScenarioManager manager;
  scnMngrPtr = &manager;
  auto makeLooping = [&](int otherId) {
    auto set = std::make_unique<BrainRuleSet>();
    insertRuleByPriority(*set, rule(true, 0, nodes(node(std::make_unique<TagAction>(log, "x")),
                                                   node(makeRuleSetAction(otherId)))), 1);
    return set;
  };
  manager.addRuleSet(1, makeLooping(2));
  manager.addRuleSet(2, makeLooping(1));
  brain.setRuleList(manager.ruleSet(1), 0);
  brain.runRules();
  kov::platform::setTraceSink({});
  EXPECT_EQ(log.size(), 10u);  // the first firing and nine restarts that ran
  EXPECT_EQ(brain.transfers(), 1);
  EXPECT_EQ(MBrain::restartCounter(), 0);
  EXPECT_EQ(brain.currentRules(), manager.ruleSet(1));
  EXPECT_NE(trace.find("Brain is in loop forever - stop the brain!!! \n"), std::string::npos);
  // The name is printed cut to its first 19 characters; the recording world's default name is
  // longer so that the cut shows.
  EXPECT_NE(trace.find("Entity name is : Bandit One With A L!!! \n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("brnloop.log"));
  // A sound rule set thinks normally afterwards.
  BrainRuleSet calm;
  insertRuleByPriority(calm, rule(true, 0, nodes(node(std::make_unique<TagAction>(log, "calm")))), 1);
  brain.setRuleList(&calm, 0);
  brain.runRules();
  EXPECT_EQ(log.back(), "calm");
  // Still 1: the calm pass caused no further transfer, so the guard left nothing behind that would
  // trip it again.
  EXPECT_EQ(brain.transfers(), 1);
}

TEST_F(MBrainTest, ActionNodeAudioPlaysAtOnceLaterOrOnTheLeadersPeer) {
  struct Heard : MissionAudio {
    void showMessage(const std::string& text) override { texts.push_back(text); }
    void playSound(const std::string&) override {}
    std::vector<std::string> texts;
  } heard;
  UpLink<MissionAudio>::Scope audioLink{&heard};
  // Time moves only when the test advances it, so the delays are exact and the test does not wait
  // for them.
  kov::platform::ManualTimeSource clock{1'000'000'000};
  kov::platform::ScopedTimeSource scopedClock{clock};
  RealTimeSource realTime;
  realTime.start();
  realTimeSourcePtr = &realTime;
  auto sim = std::make_unique<SimUnit>();
  simUnitPtr = sim.get();
  sim->run();
  {
    // The manager lives in an inner block so that it is destroyed before the simulation unit whose
    // timers it uses.
    ScenarioManager manager;
    scnMngrPtr = &manager;
    manager.addAudioItem({12, "twelve.wav", "Twelve"});
    manager.addAudioItem({13, "thirteen.wav", "Thirteen"});
    BrainRuleSet set;
    // A node without an action still speaks; the delayed one three seconds later.
    insertRuleByPriority(set, rule(true, 0, nodes(node(nullptr, 13), node(action(100), 12, 3.0))), 1);
    brain.setRuleList(&set, 0);
    brain.runRules();
    EXPECT_EQ(heard.texts, std::vector<std::string>({"Thirteen"}));
    // Twenty steps of 0.1 s make 2.0 s, short of the 3 s delay, so nothing new is heard. The
    // fifteen steps after that reach 3.5 s and the delayed text has come.
    for (int i = 0; i < 20; ++i) {
      clock.advanceMicroseconds(100000);
      sim->step();
    }
    EXPECT_EQ(heard.texts.size(), 1u);
    for (int i = 0; i < 15; ++i) {
      clock.advanceMicroseconds(100000);
      sim->step();
    }
    EXPECT_EQ(heard.texts, std::vector<std::string>({"Thirteen", "Twelve"}));
    // The mission's end cancels a timer still pending (it points into the rule set).
    brain.runRules();
    // The second pass speaks "Thirteen" at once as the third text and leaves "Twelve" waiting.
    // Ending the mission must drop it: the forty steps below cover 4 s, longer than the delay, and
    // the count stays at 3.
    EXPECT_EQ(heard.texts.size(), 3u);
    manager.endMission();
    for (int i = 0; i < 40; ++i) {
      clock.advanceMicroseconds(100000);
      sim->step();
    }
    EXPECT_EQ(heard.texts.size(), 3u);
  }
  sim.reset();
  simUnitPtr = nullptr;
  realTimeSourcePtr = nullptr;
}

TEST_F(MBrainTest, NetworkAudioGoesToThePeerOwningTheLeader) {
  struct Directory : FormationEntities {
    // Only sequence number 1 is known, the one the formation below names as its leader, and it
    // resolves to the brain's owner.
    CEntity* findEntity(const RecordEntityId& id) override { return id.SeqNm == 1 ? leader : nullptr; }
    CEntity* leader = nullptr;
  } directory;
  directory.leader = owner;
  UpLink<FormationEntities>::Scope dirLink{&directory};
  world.network = true;
  BrainRuleSet set;
  insertRuleByPriority(set, rule(true, 0, nodes(node(action(100), 12))), 1);
  brain.setRuleList(&set, 0);
  brain.runRules();  // no formation: nothing is heard or sent
  EXPECT_TRUE(world.sentAudio.empty());
  FormationManager formations;
  formations.createFormation(1, 1, RecordEntityId::make(28, 1), {}, {}, {});
  frmtnMngrPtr = &formations;
  // Marks the leader as flown by another peer, since the recording world denies local authority
  // over anything listed here.
  world.remote[owner] = 1;
  brain.runRules();
  // Cleared before the assertion, because a failing ASSERT leaves the test at once and would keep
  // a pointer to the dead local manager.
  frmtnMngrPtr = nullptr;
  ASSERT_EQ(world.sentAudio.size(), 1u);
  EXPECT_EQ(world.sentAudio[0].first, owner);
  EXPECT_EQ(world.sentAudio[0].second, 12);
}

// Every manoeuvre code: the command sent and its parameter, with and without a target.
TEST_F(MBrainTest, ManoeuvreCodesSendTheirAutopilotCommands) {
  // The two flags are separate because of 210: it needs a target but passes the owner as parameter
  // and puts the target's position into the pose, here x = 100. The others leave that value at 0.
  struct Case {
    int code;
    int command;
    bool needsTarget;
    bool parameterIsTarget;
  };
  const Case cases[] = {{100, 11, false, false}, {110, 13, true, true},  {120, 14, true, true},
                        {130, 15, true, true},   {140, 17, true, true},  {150, 16, true, true},
                        {160, 18, true, true},   {170, 19, true, true},  {180, 20, true, true},
                        {210, 24, true, false},  {220, 22, true, true},  {230, 10, false, false},
                        {240, 7, false, false},  {250, 8, false, false}, {270, 8, false, false},
                        {280, 9, false, false},  {290, 23, true, true}};
  world.poses[target] = {100.0f, 200.0f, 300.0f, 0.5f, 0.1f, 0.0f};
  for (const Case& c : cases) {
    auto a = action(c.code);
    EXPECT_EQ(a->category, 0);
    world.commands.clear();
    brain.setCommandTarget(nullptr);
    a->perform(brain);
    EXPECT_EQ(world.commands.size(), c.needsTarget ? 0u : 1u) << c.code;
    // An action that could not act leaves its category open, so a later action of the same
    // category still gets its chance in the pass.
    EXPECT_EQ(brain.done(0), !c.needsTarget) << c.code;
    // The codes that need no target have just closed category 0; without this the second perform
    // would be blocked.
    brain.clearDoneFlags();
    brain.setCommandTarget(target);
    world.commands.clear();
    a->perform(brain);
    ASSERT_EQ(world.commands.size(), 1u) << c.code;
    EXPECT_EQ(world.commands[0].code, c.command) << c.code;
    EXPECT_EQ(world.commands[0].parameter, c.parameterIsTarget ? target : owner) << c.code;
    EXPECT_EQ(world.commands[0].pose[0], c.code == 210 ? 100.0f : 0.0f) << c.code;
    brain.clearDoneFlags();
  }
  // Landed aircraft neither go home nor take off; 260 goes back to waypoint 1.
  brain.setLanded(true);
  world.commands.clear();
  action(250)->perform(brain);
  action(280)->perform(brain);
  EXPECT_TRUE(world.commands.empty());
  action(260)->perform(brain);
  EXPECT_EQ(brain.waypointIndex(), 1);
  EXPECT_EQ(world.steerpoints, std::vector<int>({1}));
  // Formation manoeuvres need a leader.
  action(190)->perform(brain);
  action(200)->perform(brain);
  EXPECT_TRUE(world.commands.empty());
  // Codes outside the table give null instead of an action that does nothing, so callers have to
  // check.
  EXPECT_EQ(makeBrainAction(105, 0, 0, 0), nullptr);
  EXPECT_EQ(makeBrainAction(570, 0, 0, 0), nullptr);
}

// The target stands 1000 away at the owner's height, about 104.5 to the right and 994.5 ahead, so
// range and height are no obstacle and the 6 degrees alone decide. At difficulty 1 they are
// outside the cone, at difficulty 2 inside.
TEST_F(MBrainTest, FireConeByWeaponAndDifficulty) {
  brain.setCommandTarget(target);
  world.poses[owner] = {0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0.0f};
  const float off = 6.0f * 3.14159265f / 180.0f;  // 6 degrees right of the nose
  world.poses[target] = {1000.0f * std::sin(off), 1000.0f * std::cos(off), 1000.0f, 0.0f, 0.0f, 0.0f};
  world.weapon = {true, 565, 0.0f, 2000.0f};
  auto fire = action(300);
  SimPreferences::instance().setWord(20, 1);
  fire->perform(brain);
  EXPECT_TRUE(world.fired.empty());
  SimPreferences::instance().setWord(20, 2);
  fire->perform(brain);
  EXPECT_EQ(world.fired, std::vector<CEntity*>({target}));
  EXPECT_TRUE(brain.done(1));
  // Out of range, no weapon, or a rear-aspect missile off 60 degrees: no fire.
  brain.clearDoneFlags();
  // The target at 1000 is nearer than the minimum range of 1500, so the shot fails for being too
  // close.
  world.weapon = {true, 600, 1500.0f, 5000.0f};
  fire->perform(brain);
  world.weapon = {false, 0, 0.0f, 5000.0f};
  fire->perform(brain);
  world.weapon = {true, 580, 0.0f, 5000.0f};
  // In radians, about 69 degrees and so beyond the limit of 60.
  world.bearing = 1.2f;
  fire->perform(brain);
  EXPECT_EQ(world.fired.size(), 1u);
  // The angles are radians: 0.2617994 is 15 degrees and 0.08726646 is 5.
  EXPECT_FLOAT_EQ(fireConeHalfAngle(600, true, false, 0), 0.2617994f);
  EXPECT_FLOAT_EQ(fireConeHalfAngle(565, true, true, 2), 0.08726646f);
}

TEST_F(MBrainTest, CountermeasureLockoutAndWeaponSelection) {
  auto flare = action(310);
  flare->perform(brain);
  brain.clearDoneFlags();
  // The done flag was cleared just before, so only the lockout can hold this flare back.
  flare->perform(brain);
  EXPECT_EQ(world.released, std::vector<int>({550}));
  brain.expireFlareLockout(3.9);
  brain.clearDoneFlags();
  flare->perform(brain);
  EXPECT_EQ(world.released.size(), 1u);
  brain.expireFlareLockout(4.0);
  // No flags are cleared before this call: the flare refused at 3.9 did not close its category.
  // The lockout ends at 4.0 itself, not only after it.
  flare->perform(brain);
  action(320)->perform(brain);
  EXPECT_EQ(world.released, std::vector<int>({550, 550, 540}));

  action(330, 2, 3, 7)->perform(brain);
  // The world packs a selection as group * 10000 + quantity * 100 + spacing, so group 1, quantity
  // 2 and spacing 3 read 10203. The last argument, 7, does not show in it.
  EXPECT_EQ(world.selections, std::vector<int>({10203}));
  EXPECT_TRUE(brain.done(4));
  brain.clearDoneFlags();
  world.rounds = false;
  action(360)->perform(brain);
  // A selection that finds no rounds leaves category 4 open, so another weapon can still be tried
  // in the same pass.
  EXPECT_FALSE(brain.done(4));
  world.rounds = true;
  action(370)->perform(brain);
  EXPECT_TRUE(brain.done(4));
  action(390)->perform(brain);  // never blocked by the category
  world.storesLeft = false;
  action(390)->perform(brain);
  EXPECT_EQ(world.jettisons, 1);
  world.cockpit = false;
  brain.clearDoneFlags();
  action(340)->perform(brain);
  EXPECT_FALSE(brain.done(4));
}

TEST_F(MBrainTest, TargetActionsStoreEvenANullResult) {
  world.airTarget = target;
  world.groundTarget = entities.at(2);
  auto air = action(400), ground = action(410);
  air->perform(brain);
  ground->perform(brain);  // category 5 twice in one pass: both act
  EXPECT_EQ(world.searches, std::vector<int>({400, 410}));
  EXPECT_EQ(brain.commandTarget(), entities.at(2));
  world.cockpit = false;
  // The target found before is overwritten with null; an empty result is stored like any other.
  action(430)->perform(brain);  // no cockpit, no lock on the owner
  EXPECT_EQ(brain.commandTarget(), nullptr);
  brain.setLockedBy(entities.at(3));
  action(430)->perform(brain);
  EXPECT_EQ(brain.commandTarget(), entities.at(3));
  // With a cockpit the nearest threat is taken, although the owner is still locked by entity 3.
  world.cockpit = true;
  world.threat = entities.at(4);
  action(430)->perform(brain);
  EXPECT_EQ(brain.commandTarget(), entities.at(4));
  world.sensor = false;
  // Without a sensor the action leaves the target alone, unlike the searches above, which store
  // even null.
  action(440)->perform(brain);
  EXPECT_EQ(brain.commandTarget(), entities.at(4));
  auto skill = action(470);
  EXPECT_EQ(skill->category, 7);
  skill->perform(brain);
  EXPECT_TRUE(brain.done(7));
}

TEST_F(MBrainTest, EnterAndLeaveCombat) {
  world.safe = true;
  brain.setCommandTarget(target);
  action(550)->perform(brain);
  EXPECT_TRUE(brain.inCombat());
  EXPECT_TRUE(world.armed.empty());  // SAFE: no effect on the entity
  brain.clearDoneFlags();
  // Leaving combat arms the entity with 1 even while the handler is on SAFE; only entering is held
  // back by it.
  action(560)->perform(brain);
  EXPECT_FALSE(brain.inCombat());
  EXPECT_EQ(world.armed, std::vector<int>({1}));
  brain.clearDoneFlags();
  world.safe = false;
  world.statuses[target] = 4;
  action(550)->perform(brain);  // a destroyed target
  EXPECT_FALSE(brain.inCombat());
  world.statuses[target] = 1;
  // No flags are cleared after the refusal, so the destroyed target did not close the category and
  // the same action now succeeds.
  action(550)->perform(brain);
  EXPECT_TRUE(brain.inCombat());
  EXPECT_EQ(world.armed, std::vector<int>({1, 0}));
  EXPECT_EQ(world.combatTargets, std::vector<CEntity*>({target}));
  EXPECT_EQ(world.locks, std::vector<CEntity*>({target}));
  // Disabling combat while in it hands the entity back.
  brain.disableCombat();
  EXPECT_FALSE(brain.inCombat());
  EXPECT_EQ(brain.transfers(), 1);
  brain.clearDoneFlags();
  // Refused although the flags are clear and the target is alive: disabling combat is lasting and
  // not just a way out of the current fight.
  action(550)->perform(brain);
  EXPECT_FALSE(brain.inCombat());
}

TEST_F(MBrainTest, StartMakesTheSensorAndTheThinkCycle) {
  // Starts without a sensor so that the brain has to ask for one; the recording world then reports
  // it as present.
  world.sensor = false;
  world.objectType = 28;
  SimPreferences::instance().setWord(20, 2);
  brain.start();
  ASSERT_EQ(world.sensorSizings.size(), 1u);
  EXPECT_EQ(world.sensorSizings[0].queueCapacity, 10);
  EXPECT_EQ(world.sensorSizings[0].rangeIndex, 4);
  EXPECT_EQ(brain.skillCode(), 460);
  // The same value as the row for skill 460, hostile, no network and difficulty 2 in the think
  // period test.
  EXPECT_DOUBLE_EQ(brain.period(), 2.0);
  EXPECT_FALSE(brain.thinking());  // no rules, no scheduler
  brain.transferControl();
  EXPECT_EQ(world.commands.back().code, 0);
  EXPECT_EQ(world.armed.back(), 1);
}

}  // namespace

namespace {

TEST_F(MBrainTest, LastAttackerIsForgottenFiveSecondsLaterAndDisablingOutOfCombatKeepsThinking) {
  kov::platform::ManualTimeSource clock{1'000'000'000};
  kov::platform::ScopedTimeSource scopedClock{clock};
  RealTimeSource realTime;
  realTime.start();
  realTimeSourcePtr = &realTime;
  auto sim = std::make_unique<SimUnit>();
  simUnitPtr = sim.get();
  sim->run();
  // Each step advances the clock by 0.1 s first and then runs the simulation, so steps(20) covers
  // 2.0 s.
  auto steps = [&](int tenths) {
    for (int i = 0; i < tenths; ++i) {
      clock.advanceMicroseconds(100000);
      sim->step();
    }
  };
  {
    MBrain attacked(owner);
    attacked.setFireTarget(target);
    steps(20);
    attacked.setFireTarget(target);  // the same attacker: the first timer stands
    EXPECT_EQ(attacked.currentTarget(), target);
    // Now 5.1 s after the first attack but only 3.1 s after the second. The attacker is forgotten,
    // so the repeated call did not restart the five seconds.
    steps(31);
    EXPECT_EQ(attacked.fireTarget(), nullptr);
    // A brain with rules thinks on its cycle; disabling combat outside combat leaves it so.
    BrainRuleSet set;
    insertRuleByPriority(set, rule(true, 0, nodes(node(std::make_unique<TagAction>(log, "think")))), 1);
    world.objectType = 0;
    world.hostile = false;
    attacked.setRuleList(&set, 0);
    attacked.start();
    EXPECT_TRUE(attacked.thinking());
    attacked.disableCombat();
    EXPECT_TRUE(attacked.thinking());
    // Together 4.5 s, enough for the thought at 4.0 s but not for one at 8.0 s.
    steps(45);
    EXPECT_EQ(log.size(), 2u);  // at once and after 4.0 s
    // Leaves a clearing timer pending when the brain is destroyed. The 6 s stepped afterwards
    // would run it on a dead brain if it had not been cancelled.
    attacked.setFireTarget(entities.at(3));
  }  // the brain's end cancels its cycle and its clearing timer
  steps(60);
  sim.reset();
  simUnitPtr = nullptr;
  realTimeSourcePtr = nullptr;
}

}  // namespace
