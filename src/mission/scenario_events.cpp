/*
 * Builds the event table and its counters from the document, then runs single events on request.
 * The counters are shared values: the conditions and operations made in build hold the same
 * objects as the table, so an operation of one event is seen by the conditions of another. Outside
 * effects go through the caller's sink, in the order audio, debriefing, script jumps. Call load
 * before run, since run finds only ids that load stored.
 */
#include "mission/scenario_events.h"

namespace {

// Bounds the table a hostile file can ask for.
constexpr int kMaxCounters = 4096;

}  // namespace

void ScenarioEvents::clear() {
  _events.clear();
  _counters.clear();
  _largestCounter = 0;
}

// The counters must exist before build runs, because conditions and operations bind to them there.
// A limit of 5 makes counters 0 to 4 and a largest number of 4; a limit of 0, below 0 or above
// kMaxCounters makes no table.
void ScenarioEvents::load(DbInterface& document) {
  clear();
  const int n = document.getNoOfEvents();
  const int size = document.getEventNumberLimit();
  if (size > 0 && size <= kMaxCounters) {
    _counters.reserve(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) _counters.push_back(makeIntValue(0));
    _largestCounter = size - 1;
  }
  for (int i = 0; i < n; ++i) {
    EventInfo info;
    // An answer of 0 may be a skipped record, so the walk goes on to the next one.
    if ((i == 0 ? document.getFirstEvent(info) : document.getNextEvent(info)) == 0) continue;
    _events[info.id] = build(document, info);
  }
}

std::unique_ptr<TriggerComparison> ScenarioEvents::counterCondition(const EventInfo::Condition& item) const {
  const int number = item.field990;
  // Number 0 means no condition. Without a table the largest number is 0, so this test also keeps
  // the index inside the vector.
  if (number <= 0 || number > _largestCounter) return nullptr;
  return createComparison(_counters[static_cast<std::size_t>(number)], makeIntValue(item.field970), item.field980);
}

std::unique_ptr<TriggerOperation> ScenarioEvents::counterAction(const EventInfo::Condition& item) const {
  const int number = item.field990;
  if (number <= 0 || number > _largestCounter) return nullptr;
  return createOperation(item.field980, _counters[static_cast<std::size_t>(number)], makeIntValue(item.field970));
}

ScenarioEvent ScenarioEvents::build(DbInterface& document, const EventInfo& info) const {
  ScenarioEvent event;
  event.id = info.id;
  event.debriefRecordId = info.field910;
  event.audioItemId = info.field940;
  event.executionsLeft = info.field920;
  // Groups 0 and 1 are conditions, group 2 is the counter operation.
  for (int g = 0; g < 2; ++g)
    if (auto c = counterCondition(info.conditions[static_cast<std::size_t>(g)])) event.conditions.push_back(std::move(c));
  event.counterAction = counterAction(info.conditions[2]);
  for (int i = 0; i < info.itemCount; ++i) {
    EventItemInfo item;
    if ((i == 0 ? document.getFirstEventItem(info.id, item) : document.getNextEventItem(info.id, item)) == 0) break;
    ScriptJump jump;
    jump.target = item.entity;
    const auto entry = [](std::uint32_t word) {
      const auto id = static_cast<std::int32_t>(word);
      // An id of -1 becomes 0, which leaves that script where it is.
      return id == -1 ? 0 : id;
    };
    jump.motionEntryId = entry(item.word1);
    jump.triggerEntryId = entry(item.word2);
    event.jumps[item.entity.packed()] = jump;
  }
  return event;
}

const ScenarioEvent* ScenarioEvents::event(std::int32_t id) const {
  const auto it = _events.find(id);
  return it == _events.end() ? nullptr : &it->second;
}

std::int32_t ScenarioEvents::counter(int number) const {
  if (number < 0 || number >= static_cast<int>(_counters.size())) return 0;
  return _counters[static_cast<std::size_t>(number)]->storedInt();
}

// Answers true for a known id even when a condition or a spent limit stops it. The operation runs
// first, so the conditions test the changed counter. An event with 1 execution left drops to 0
// only when its conditions hold.
bool ScenarioEvents::run(std::int32_t eventId, bool jumpsAllowed, ScenarioEventSink& sink) {
  const auto it = _events.find(eventId);
  if (it == _events.end()) return false;
  ScenarioEvent& event = it->second;
  // The counter moves on every evocation, also when the event itself no longer runs.
  if (event.counterAction) event.counterAction->execute();
  if (event.executionsLeft == 0) return true;
  for (const auto& condition : event.conditions)
    if (condition->testSubject(nullptr) == 0) return true;
  --event.executionsLeft;
  if (event.audioItemId != 0 && event.audioItemId != -1) sink.playAudio(event.audioItemId);
  if (event.debriefRecordId != 0 && event.debriefRecordId != -1) sink.creditDebriefing(event.debriefRecordId);
  if (jumpsAllowed)
    for (const auto& [key, jump] : event.jumps) sink.jump(jump);
  return true;
}
