/*
 * Builds rule sets and script entries by walking the mission document with first/next queries. For
 * each brain, loadBrainRuleSets reads the rules, and for each rule its conditions and then its
 * actions, which createAction resolves through the action records. The first/next pairs carry a
 * position inside the document, so each loop has to start with the first query and go on in order.
 * Counts from the records are bounded before they drive a loop.
 */
#include "mission/brain_loading.h"

#include "mission/brain_actions.h"
#include "mission/script_entries.h"
#include "mission/trigger_values.h"

namespace {

// Bounds what a hostile file can make the loops ask for.
constexpr int kMaxItems = 100000;

// A count of -5 becomes 0 and 250000 becomes 100000.
int bounded(int n) { return n < 0 ? 0 : (n > kMaxItems ? kMaxItems : n); }

void buildBrainRules(DbInterface& document, BrainRuleSet& set, const BrainInfo& brain,
                     const NumberKeyedMap<ActionInfo>& actions) {
  for (int i = 0; i < bounded(brain.ruleCount); ++i) {
    BrainRuleInfo info;
    // A failed query ends this brain's rules but keeps those already inserted.
    if ((i == 0 ? document.getFirstBrainRule(brain.id, info) : document.getNextBrainRule(brain.id, info)) == 0) return;
    auto rule = std::make_unique<BrainRule>();
    rule->condition = buildRuleCondition(document, brain.id, info);
    rule->actions = buildRuleActions(document, brain.id, info, actions);
    rule->fallThrough = info.field430;
    // The ordinal serves as the priority, so the chain is ordered by ordinal even when the records
    // are not.
    insertRuleByPriority(set, std::move(rule), info.ordinal);
  }
}

}  // namespace

RuleSetMap loadBrainRuleSets(DbInterface& document, const NumberKeyedMap<ActionInfo>& actions,
                             const std::function<void(float)>& advance) {
  RuleSetMap sets;
  const int n = bounded(document.getNoOfBrains());
  for (int i = 0; i < n; ++i) {
    // The shares add up to 5: with 4 brains each step reports 1.25. It is called before the read,
    // so a brain that cannot be read still moves the bar.
    if (advance) advance(5.0f / static_cast<float>(n));
    BrainInfo brain;
    if ((i == 0 ? document.getFirstBrain(brain) : document.getNextBrain(brain)) == 0) continue;
    auto set = std::make_unique<BrainRuleSet>();
    buildBrainRules(document, *set, brain, actions);
    sets[brain.id] = std::move(set);
  }
  return sets;
}

std::unique_ptr<RuleCondition> buildRuleCondition(DbInterface& document, int brainId, const BrainRuleInfo& rule) {
  if (rule.conditionCount <= 0) return nullptr;
  RuleConditionInfo item;
  // A failed first query still builds from the item as it stands.
  document.getFirstRuleCondition(brainId, rule.ordinal, item);
  // A single condition stands alone; three become And(And(c1, c2), c3). A null test inside an And
  // makes that And fail.
  std::unique_ptr<RuleCondition> chain = createConditionTest(item);
  for (int i = 1; i < bounded(rule.conditionCount); ++i) {
    if (document.getNextRuleCondition(brainId, rule.ordinal, item) == 0) break;
    chain = std::make_unique<RuleConditionAnd>(std::move(chain), createConditionTest(item));
  }
  return chain;
}

std::unique_ptr<BrainActionList> buildRuleActions(DbInterface& document, int brainId, const BrainRuleInfo& rule,
                                                  const NumberKeyedMap<ActionInfo>& actions) {
  auto list = std::make_unique<BrainActionList>();
  for (int i = 0; i < bounded(rule.actionCount); ++i) {
    RuleActionInfo item;
    const int got = i == 0 ? document.getFirstRuleAction(brainId, rule.ordinal, item)
                           : document.getNextRuleAction(brainId, rule.ordinal, item);
    // Nodes built so far are dropped with the list, so a null result differs from the empty list
    // of a rule without actions.
    if (got == 0) return nullptr;
    if (static_cast<std::int32_t>(item.words[0]) == -1) continue;
    auto node = std::make_unique<BrainActionNode>();
    // Has to run before the audio id is read below, because a rule-set switch clears words[1]. A
    // null action is kept in its node, which can still play audio.
    node->action = createAction(item, actions);
    const auto seconds = static_cast<std::int32_t>(item.words[2]);
    // Zero or negative seconds become exactly 0.0, which performActionList takes as play at once.
    node->delay = seconds > 0 ? static_cast<SimTime>(seconds) : 0.0;
    node->audioItemId = static_cast<std::int32_t>(item.words[1]);
    appendActionNode(*list, std::move(node));
  }
  return list;
}

std::unique_ptr<BrainAction> createAction(RuleActionInfo& item, const NumberKeyedMap<ActionInfo>& actions) {
  const auto id = static_cast<std::int32_t>(item.words[0]);
  if (id == kRuleSetActionId) {
    auto action = makeRuleSetAction(static_cast<std::int32_t>(item.words[1]));
    // Here the word held the rule set's id; zero stops it from being played as an audio item.
    item.words[1] = 0;
    return action;
  }
  const ActionInfo* record = actions.find(static_cast<std::uint32_t>(id));
  if (!record) return nullptr;
  // The record's field 200 is reserved: no action reads it.
  return makeBrainAction(record->field190, record->field130, record->field150, record->field140);
}

// The trigger flag picks both the step count and the query pair. Reading stops at the first failed
// query, and steps that yield no entry are left out, so the result can be shorter than the count.
std::vector<std::unique_ptr<ScriptEntry>> buildScriptEntries(DbInterface& document, const EntityInfo& info,
                                                             bool trigger, const MotionPathTable& paths) {
  std::vector<std::unique_ptr<ScriptEntry>> entries;
  const int n = bounded(trigger ? info.triggerStepCount : info.motionStepCount);
  for (int i = 0; i < n; ++i) {
    ScriptStepInfo step;
    int got = 0;
    if (trigger)
      got = i == 0 ? document.getFirstTriggerScriptStep(info.entityId, step)
                   : document.getNextTriggerScriptStep(info.entityId, step);
    else
      got = i == 0 ? document.getFirstMotionScriptStep(info.entityId, step)
                   : document.getNextMotionScriptStep(info.entityId, step);
    if (got == 0) break;
    auto entry = trigger ? createTriggerScriptEntry(step) : createMotionScriptEntry(step, paths);
    if (entry) entries.push_back(std::move(entry));
  }
  return entries;
}
