// The actions a firing brain rule performs, identified in the mission by an action code:
// manoeuvres (autopilot commands), weapon release, countermeasures, weapon selection,
// target acquisition, skill, entering and leaving combat, and the rule-set switch.
#pragma once

#include <cstdint>
#include <memory>

#include "mission/brain_rules.h"

// The action-definition id that makes a rule-set switch.
inline constexpr std::int32_t kRuleSetActionId = 1000;

// The action of an action code; null for a code no action has.
std::unique_ptr<BrainAction> makeBrainAction(std::int32_t code, std::int32_t quantity, std::int32_t spacing,
                                             std::int32_t intervalSeconds);
// The switch to the rule set ruleSetId (0 and -1: back to the mission's rules).
std::unique_ptr<BrainAction> makeRuleSetAction(std::int32_t ruleSetId);

// The category of an action code; -1 for a code no action has.
std::int32_t brainActionCategory(std::int32_t code);

// Half-angle of the fire cone in radians for the weapon kind, by difficulty for a hostile
// owner outside a network game.
float fireConeHalfAngle(int weaponKind, bool hostileOwner, bool networkGame, int difficulty);
