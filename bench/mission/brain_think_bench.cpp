// One think pass of each of 40 brains running the same rule set of a mission (eight rules
// of three conditions each, manoeuvre, target, weapon and countermeasure actions), on a
// world that answers at once: the cost of the rule walk, the done flags and the actions,
// beside the same brains on a minimal rule set of one rule and one manoeuvre.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "kernel/uplink.h"
#include "mission/brain_actions.h"
#include "mission/brain_world.h"
#include "mission/scenario_manager.h"

namespace {

// Answers from constants, so the measured time goes to the brains and their rules. Commands, shots
// and countermeasures only add to sink, which thinkPasses hands to the benchmark so that this work
// is not optimized away.
class QuietWorld final : public BrainWorld {
 public:
  MBrain* brainOf(const CEntity&) override { return nullptr; }
  void sendAiCommand(CEntity&, int command, CEntity*, const BrainPose&) override { sink += command; }
  bool poseOf(const CEntity&, BrainPose& out) override {
    out = {0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0.0f};
    return true;
  }
  int statusOf(const CEntity&) override { return 1; }
  int objectTypeOf(const CEntity&) override { return 28; }
  bool hostileToPlayer(const CEntity&) override { return true; }
  bool hasCockpit(const CEntity&) override { return true; }
  BrainWeaponState currentWeapon(CEntity&, CEntity*) override { return {true, 600, 100.0f, 5000.0f}; }
  float relativeBearing(CEntity&, CEntity&) override { return 0.0f; }
  int fireForBrain(CEntity&, CEntity*) override { return ++sink; }
  void releaseCountermeasure(CEntity&, int kind) override { sink += kind; }
  bool selectStationGroup(CEntity&, int, int, int) override { return true; }
  bool selectBrainWeapon(CEntity&, int, int, int) override { return true; }
  bool hasStoresToJettison(CEntity&) override { return false; }
  void jettisonStores(CEntity&) override {}
  bool createSensor(CEntity&, const BrainSensorSizing&) override { return true; }
  bool hasSensor(const CEntity&) override { return true; }
  CEntity* acquireAirTarget(CEntity&) override { return target; }
  CEntity* acquireGroundTarget(CEntity&) override { return nullptr; }
  CEntity* takeLeaderTarget(CEntity&) override { return target; }
  CEntity* nearestThreat(CEntity&) override { return nullptr; }
  bool hasWeaponHandler(const CEntity&) override { return true; }
  void setArmed(CEntity&, int) override {}
  CEntity* target = nullptr;
  long sink = 0;
};

// Holds on three tests out of four, failing when the low two bits of the count are zero. From
// phase 0 the results run 1, 1, 1, 0; from phase 3 the first test already gives 0. The result
// depends on how often the condition has been tested, not on the entity.
class Alternating final : public RuleCondition {
 public:
  explicit Alternating(int phase) : _count(phase) {}
  std::int32_t test(CEntity&) override { return (++_count & 3) != 0 ? 1 : 0; }

 private:
  int _count;
};

std::unique_ptr<BrainRuleSet> missionRules() {
  auto set = std::make_unique<BrainRuleSet>();
  const int codes[][3] = {{400, 550, 140}, {330, 300, 110}, {310, 320, 170}, {430, 160, 560},
                          {100, 240, 470}, {410, 290, 350}, {420, 200, 300}, {230, 150, 320}};
  int priority = 0;
  for (const auto& row : codes) {
    auto rule = std::make_unique<BrainRule>();
    std::unique_ptr<RuleCondition> condition = std::make_unique<Alternating>(priority);
    // Nests to the left: the first rule becomes And(And(phase 0, phase 1), phase 2). With
    // staggered phases the three conditions fail at different counts of their own tests.
    for (int i = 1; i < 3; ++i)
      condition = std::make_unique<RuleConditionAnd>(std::move(condition), std::make_unique<Alternating>(priority + i));
    rule->condition = std::move(condition);
    // Rules 0, 2, 4 and 6 get 0 and the odd ones 1, so the set holds both cases.
    rule->fallThrough = priority % 2;
    rule->actions = std::make_unique<BrainActionList>();
    for (int code : row) {
      auto node = std::make_unique<BrainActionNode>();
      node->action = makeBrainAction(code, 1, 0, 2);
      appendActionNode(*rule->actions, std::move(node));
    }
    // The counter moves on only here, so a rule's phases, fallThrough and priority all come from
    // the same value.
    insertRuleByPriority(*set, std::move(rule), priority++);
  }
  return set;
}

// The least a think pass can cost: one rule that always holds, with one manoeuvre.
std::unique_ptr<BrainRuleSet> minimalRules() {
  auto set = std::make_unique<BrainRuleSet>();
  auto rule = std::make_unique<BrainRule>();
  rule->condition = std::make_unique<Alternating>(0);
  rule->actions = std::make_unique<BrainActionList>();
  auto node = std::make_unique<BrainActionNode>();
  node->action = makeBrainAction(100, 1, 0, 2);
  appendActionNode(*rule->actions, std::move(node));
  insertRuleByPriority(*set, std::move(rule), 0);
  return set;
}

void thinkPasses(benchmark::State& state, BrainRuleSet& rules) {
  QuietWorld world;
  UpLink<BrainWorld>::Scope link{&world};
  // Only the addresses count: slots 0 to 39 serve as the brains' entities and slot 40 as the
  // target they share. No CEntity is constructed here, so code reached from runRules must pass
  // these pointers along without reading through them, as QuietWorld and Alternating do.
  alignas(16) static unsigned char storage[41][32];
  world.target = reinterpret_cast<CEntity*>(storage[40]);
  std::vector<std::unique_ptr<MBrain>> brains;
  for (int i = 0; i < 40; ++i) {
    brains.push_back(std::make_unique<MBrain>(reinterpret_cast<CEntity*>(storage[i])));
    // The 40 brains walk one rule set that the caller owns, so they also share its condition
    // counters: a test made for one brain shifts the outcome for the next.
    brains.back()->setRuleList(&rules, 0);
  }
  for (auto _ : state) {
    for (auto& brain : brains) brain->runRules();
    benchmark::DoNotOptimize(world.sink);
  }
  state.SetItemsProcessed(state.iterations() * 40);
}

// The temporary that owns the rules lives until the full expression ends, so the reference stays
// valid for the whole of thinkPasses.
void BM_ThinkPass40Brains(benchmark::State& state) { thinkPasses(state, *missionRules()); }
BENCHMARK(BM_ThinkPass40Brains);

// The reference beside it: the same 40 brains on the minimal rule set.
void BM_ThinkPass40BrainsMinimalRules(benchmark::State& state) { thinkPasses(state, *minimalRules()); }
BENCHMARK(BM_ThinkPass40BrainsMinimalRules);

}  // namespace
