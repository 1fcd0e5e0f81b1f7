// The mission's scenario events and their counters: each event, when evoked, performs its
// counter operation, and while it has executions left and its counter conditions hold it
// plays its audio item, credits its debriefing record and makes entities' scripts jump.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "mission/scenario_document.h"
#include "mission/trigger_values.h"

struct ScriptJump {
  RecordEntityId target;
  std::int32_t motionEntryId = 0;   // 0: the motion script stays
  std::int32_t triggerEntryId = 0;  // 0: the trigger script stays
};

struct ScenarioEvent {
  std::int32_t id = 0;
  std::int32_t debriefRecordId = 0;  // 0 and -1: none
  std::int32_t audioItemId = 0;      // 0 and -1: none
  // Every one must hold (none: the event is unconditional).
  std::vector<std::unique_ptr<TriggerComparison>> conditions;
  std::unique_ptr<TriggerOperation> counterAction;
  std::int32_t executionsLeft = 0;  // negative: no limit
  std::map<std::uint32_t, ScriptJump> jumps;  // by the target's packed key
};

// What a run of an event does outside the events: the manager answers.
class ScenarioEventSink {
 public:
  virtual ~ScenarioEventSink() = default;
  virtual void playAudio(std::int32_t audioId) = 0;
  virtual void creditDebriefing(std::int32_t recordId) = 0;
  virtual void jump(const ScriptJump& jump) = 0;
};

class ScenarioEvents {
 public:
  // Reads the counter table and every event of the document.
  void load(DbInterface& document);
  void clear();
  // One run of the event of that id; false for an id the mission does not define.
  // jumpsAllowed false (a network client): the jumps are left to the host's scripts.
  bool run(std::int32_t eventId, bool jumpsAllowed, ScenarioEventSink& sink);

  const ScenarioEvent* event(std::int32_t id) const;
  // The counter's value; 0 for a number outside the table.
  std::int32_t counter(int number) const;
  int largestCounter() const { return _largestCounter; }

 private:
  std::unique_ptr<TriggerComparison> counterCondition(const EventInfo::Condition& item) const;
  std::unique_ptr<TriggerOperation> counterAction(const EventInfo::Condition& item) const;
  ScenarioEvent build(DbInterface& document, const EventInfo& info) const;

  std::vector<std::shared_ptr<TriggerValue>> _counters;
  int _largestCounter = 0;
  std::map<std::int32_t, ScenarioEvent> _events;
};
