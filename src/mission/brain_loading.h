// The mission's AI and scripts as objects: the brain records become rule sets (rules with
// their condition chains and action lists), an entity's script steps become the entries
// of its motion and trigger scripts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "mission/brain_rules.h"
#include "mission/number_keyed_map.h"
#include "mission/scenario_document.h"
#include "mission/script_entry.h"

class MotionPathTable;

using RuleSetMap = std::map<std::int32_t, std::unique_ptr<BrainRuleSet>>;

// Every brain of the document by id (a later brain of an id replaces the earlier one);
// advance is told the share of the loading bar each brain read takes.
RuleSetMap loadBrainRuleSets(DbInterface& document, const NumberKeyedMap<ActionInfo>& actions,
                             const std::function<void(float)>& advance);
// The left-deep AND chain of a rule's conditions in item order; null without conditions.
std::unique_ptr<RuleCondition> buildRuleCondition(DbInterface& document, int brainId, const BrainRuleInfo& rule);
// The rule's action nodes; null when an action query fails.
std::unique_ptr<BrainActionList> buildRuleActions(DbInterface& document, int brainId, const BrainRuleInfo& rule,
                                                  const NumberKeyedMap<ActionInfo>& actions);
// The action of an item: 1000 a rule-set switch (its audio item id is the set, and the
// item keeps no audio), else the class of the action record's code; null when none.
std::unique_ptr<BrainAction> createAction(RuleActionInfo& item, const NumberKeyedMap<ActionInfo>& actions);

// The entries of an entity's motion script (trigger false) or trigger script.
std::vector<std::unique_ptr<ScriptEntry>> buildScriptEntries(DbInterface& document, const EntityInfo& info,
                                                             bool trigger, const MotionPathTable& paths);
