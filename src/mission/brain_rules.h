// The data an AI brain runs: rule sets ordered by priority, each rule a condition and an
// ordered list of actions with optional audio items; the per-pass done flags keep one
// action of a category per pass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

class CEntity;
class MBrain;

// A condition of a rule: non-zero when it holds for the owner.
class RuleCondition {
 public:
  virtual ~RuleCondition() = default;
  virtual std::int32_t test(CEntity& owner) = 0;
};

// Both conditions, the first tested first; a false first one ends the test.
class RuleConditionAnd final : public RuleCondition {
 public:
  RuleConditionAnd(std::unique_ptr<RuleCondition> first, std::unique_ptr<RuleCondition> second)
      : _first(std::move(first)), _second(std::move(second)) {}
  std::int32_t test(CEntity& owner) override;

 private:
  std::unique_ptr<RuleCondition> _first;
  std::unique_ptr<RuleCondition> _second;
};

// An action of a rule; its category (0..8) is fixed by the class.
class BrainAction {
 public:
  explicit BrainAction(std::int32_t category) : category(category) {}
  virtual ~BrainAction() = default;
  // Acts for the brain's owner.
  virtual void perform(MBrain& brain) = 0;

  // The category is done in the brain's running pass.
  bool isDone(const MBrain& brain) const;
  // Categories 5 and 6 (the target actions) are never marked.
  void markDone(MBrain& brain) const;

  std::int32_t category;
  std::int32_t quantity = 0;
  std::int32_t spacing = 0;
  std::int32_t intervalSeconds = 0;
};

struct BrainActionNode {
  std::unique_ptr<BrainActionNode> next;
  std::unique_ptr<BrainAction> action;  // null: the node only plays its audio item
  std::int32_t audioItemId = 0;         // 0 and -1: none
  SimTime delay = 0.0;
};

struct BrainActionList {
  std::unique_ptr<BrainActionNode> first;
};

struct BrainRule {
  ~BrainRule();
  std::int32_t priority = 0;
  std::unique_ptr<BrainRule> next;
  std::unique_ptr<RuleCondition> condition;  // null: the rule never fires
  std::int32_t fallThrough = 0;
  std::unique_ptr<BrainActionList> actions;

  void fire(MBrain& brain);
};

struct BrainRuleSet {
  std::unique_ptr<BrainRule> first;
};

// Lower priorities first; a rule of equal priority goes behind the first rule but in front
// of the other rules of that priority.
void insertRuleByPriority(BrainRuleSet& set, std::unique_ptr<BrainRule> rule, std::int32_t priority);
void appendActionNode(BrainActionList& list, std::unique_ptr<BrainActionNode> node);
void performActionList(BrainActionList* list, MBrain& brain);

// Plays a node's audio item some seconds after its action.
class ActionTimer final : public SimEvent {
 public:
  explicit ActionTimer(const BrainActionNode* node) : _node(node) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<ActionTimer>(_node); }
  std::string describe() const override { return describeEventClass("..\\GlobalSimIncludes\\brn.Actions", "ActionTimer"); }

 private:
  const BrainActionNode* _node;
};

// Brain events that hold pointers into the mission (audio timers, fire-target clearing):
// scheduled through here so that the mission's end cancels every one still pending.
std::uint32_t scheduleBrainEvent(std::unique_ptr<SimEvent> event, SimTime time);
// An event that repeats every period until it cancels itself (and forgets its id).
std::uint32_t scheduleRepeatingBrainEvent(std::unique_ptr<SimEvent> event, SimTime time, SimTime period);
void forgetBrainEvent(std::uint32_t id);
void cancelBrainEvents();
