// One entry of an entity's motion or trigger script. The entity's scripts make an entry
// current, schedule its timer (the advance to the next entry after its delay) and execute
// it; combat interrupts and resumes the current entry.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

class CEntity;

inline constexpr SimTime kNoEntryTimer = -1.0;

class ScriptEntry {
 public:
  ScriptEntry(std::int32_t entryId, SimTime delay, std::int32_t nextId)
      : _entryId(entryId), _delay(delay), _nextId(nextId) {}
  virtual ~ScriptEntry() = default;
  ScriptEntry(const ScriptEntry&) = delete;
  ScriptEntry& operator=(const ScriptEntry&) = delete;

  virtual void execute(CEntity* owner) = 0;
  virtual void interrupt(CEntity* owner) { (void)owner; }
  virtual void resume(CEntity* owner) { (void)owner; }
  virtual void restart(CEntity* owner) { (void)owner; }
  // The timer that advances the script when the entry's delay has passed.
  virtual std::unique_ptr<SimEvent> makeTimer(CEntity* owner) = 0;

  std::int32_t entryId() const { return _entryId; }
  // kNoEntryTimer: the entry has no timer and the script stays on it.
  SimTime delay() const { return _delay; }
  void setDelay(SimTime delay) { _delay = delay; }
  // 0 or -1 ends the script.
  std::int32_t nextId() const { return _nextId; }

 private:
  std::int32_t _entryId;
  SimTime _delay;
  std::int32_t _nextId;
};
