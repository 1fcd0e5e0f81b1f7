/*
 * Runs the rules' action lists and keeps track of the timed events they start. Firing a rule
 * performs its actions in order and plays each node's audio, at once or through a scheduled
 * ActionTimer. Ids of scheduled events go into one shared pending set, which cancelBrainEvents
 * empties; one-shot events remove themselves when they run.
 */
#include "mission/brain_rules.h"

#include <set>

#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/brain_world.h"
#include "mission/formation_manager.h"
#include "mission/scenario_manager.h"

// A missing side counts as false, the second test is skipped once the first fails, and any
// non-zero result is reduced to 1.
std::int32_t RuleConditionAnd::test(CEntity& owner) {
  if (!_first || !_second) return 0;
  if (_first->test(owner) == 0) return 0;
  return _second->test(owner) != 0 ? 1 : 0;
}

bool BrainAction::isDone(const MBrain& brain) const { return brain.done(category); }

// Categories 5 and 6 are the target searches; they are never marked, so they can run again.
void BrainAction::markDone(MBrain& brain) const {
  if (category != 5 && category != 6) brain.setDone(category);
}

// Each step takes the next rule out before the current one is deleted, so no deleted rule still
// owns a successor.
BrainRule::~BrainRule() {
  // Unlink iteratively: a long rule chain must not recurse once per rule.
  std::unique_ptr<BrainRule> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

void BrainRule::fire(MBrain& brain) { performActionList(actions.get(), brain); }

void insertRuleByPriority(BrainRuleSet& set, std::unique_ptr<BrainRule> rule, std::int32_t priority) {
  if (!rule) return;
  rule->priority = priority;
  if (!set.first || set.first->priority > priority) {
    rule->next = std::move(set.first);
    set.first = std::move(rule);
    return;
  }
  // Stops before the first later rule whose priority is not lower: 3 put into 1, 5 gives 1, 3, 5.
  // A rule equal to the head goes right after it, while one equal to a later rule goes in front of
  // that rule.
  BrainRule* at = set.first.get();
  while (at->next && at->next->priority < priority) at = at->next.get();
  rule->next = std::move(at->next);
  at->next = std::move(rule);
}

void appendActionNode(BrainActionList& list, std::unique_ptr<BrainActionNode> node) {
  if (!node) return;
  std::unique_ptr<BrainActionNode>* slot = &list.first;
  while (*slot) slot = &(*slot)->next;
  *slot = std::move(node);
}

namespace {

bool audioIdSet(std::int32_t id) { return id != 0 && id != -1; }

// In a network game the formation leader's machine does the playing: without a leader nothing is
// heard, and a leader controlled elsewhere is sent the id.
void playAudioNow(MBrain& brain, std::int32_t audioId) {
  BrainWorld* world = UpLink<BrainWorld>::get();
  if (world && world->networkGame()) {
    const Formation* formation = frmtnMngrPtr ? frmtnMngrPtr->getFormationOf(brain.owner()) : nullptr;
    CEntity* leader = formation ? formation->leader() : nullptr;
    if (!leader) return;
    if (!world->hasLocalAuthority(*leader)) {
      world->sendBrainAudio(*leader, audioId);
      return;
    }
  }
  if (scnMngrPtr) scnMngrPtr->playAudioItem(audioId);
}

std::set<std::uint32_t>& pendingBrainEvents() {
  static std::set<std::uint32_t> ids;
  return ids;
}

}  // namespace

void performActionList(BrainActionList* list, MBrain& brain) {
  if (!list) return;
  for (BrainActionNode* node = list->first.get(); node; node = node->next.get()) {
    // A node without an action still speaks its audio item.
    if (node->action) node->action->perform(brain);
    if (!audioIdSet(node->audioItemId)) continue;
    // The delay holds back only the audio; the action has already run. The timer receives a
    // pointer to the node, not a copy of its id.
    if (node->delay != 0.0)
      scheduleBrainEvent(std::make_unique<ActionTimer>(node), currentSimTime() + node->delay);
    else
      playAudioNow(brain, node->audioItemId);
  }
}

void ActionTimer::execute() {
  if (_node && audioIdSet(_node->audioItemId) && scnMngrPtr) scnMngrPtr->playAudioItem(_node->audioItemId);
}

namespace {

// Runs the wrapped event once and drops its id from the pending set.
class OnceBrainEvent final : public SimEvent {
 public:
  explicit OnceBrainEvent(std::unique_ptr<SimEvent> inner) : _inner(std::move(inner)) {}
  void execute() override {
    // The id is dropped first, so a cancelBrainEvents call made by the wrapped event does not try
    // to cancel the event that is running.
    forgetBrainEvent(id);
    if (_inner) _inner->execute();
  }
  std::unique_ptr<SimEvent> clone() const override {
    auto copy = std::make_unique<OnceBrainEvent>(_inner ? _inner->clone() : nullptr);
    copy->id = id;
    return copy;
  }
  std::string describe() const override { return _inner ? _inner->describe() : std::string(); }
  std::uint32_t id = 0;

 private:
  std::unique_ptr<SimEvent> _inner;
};

}  // namespace

std::uint32_t scheduleBrainEvent(std::unique_ptr<SimEvent> event, SimTime time) {
  if (!simUnitPtr || !event) return 0;
  auto once = std::make_unique<OnceBrainEvent>(std::move(event));
  OnceBrainEvent* raw = once.get();
  const std::uint32_t id = scheduleSimEvent(std::move(once), time, 0.0);
  if (id == 0) return 0;
  // The id exists only after scheduling, hence the raw pointer. When scheduling fails, the return
  // above leaves the pointer untouched.
  raw->id = id;
  pendingBrainEvents().insert(id);
  return id;
}

std::uint32_t scheduleRepeatingBrainEvent(std::unique_ptr<SimEvent> event, SimTime time, SimTime period) {
  if (!simUnitPtr || !event) return 0;
  const std::uint32_t id = scheduleSimEvent(std::move(event), time, period);
  // Nothing here removes a repeating event's id when it runs, so it stays pending until
  // forgetBrainEvent or cancelBrainEvents.
  if (id != 0) pendingBrainEvents().insert(id);
  return id;
}

void forgetBrainEvent(std::uint32_t id) { pendingBrainEvents().erase(id); }

void cancelBrainEvents() {
  std::set<std::uint32_t>& pending = pendingBrainEvents();
  while (!pending.empty()) {
    std::uint32_t id = *pending.begin();
    // Erasing before the cancel and starting again from begin() keeps no iterator across the call,
    // so the set may change during it.
    pending.erase(pending.begin());
    cancelSimEvent(id);
  }
}
