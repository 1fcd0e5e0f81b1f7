// The entity's side of the mission scenario (slot 8): the motion and trigger scripts
// that run their entries one after another under timers, the scenario events the entity
// fires when hit, destroyed, in combat or when a target comes within reach or leaves it,
// and the periodic reach checks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "entity/entity_id.h"
#include "net/net_bit_stream.h"
#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"
#include "mission/script_entry.h"

class CEntity;


class EntityScript {
 public:
  enum Kind : int32_t { kMotion = 0, kTrigger = 1 };

  explicit EntityScript(int32_t kind) : _kind(kind) {}
  // Cancels the entry timer and frees every entry.
  ~EntityScript();
  EntityScript(const EntityScript&) = delete;
  EntityScript& operator=(const EntityScript&) = delete;

  // Stores the entry under its id (replacing one with the same id) and returns the id.
  int32_t addEntry(std::unique_ptr<ScriptEntry> entry);
  // 1 when the entry exists and was entered, else 0 (nothing changes).
  int jumpToEntry(int32_t entryId);
  // Moves on to the current entry's next entry; an end mark or a missing entry ends the
  // script.
  void advance();
  void scheduleEntryTimer(SimTime delay);
  void cancelEntryTimer();
  void finishEntry();
  void pause();
  void resume();
  // Applies a script message from the authority; returns 1.
  int handleNetMessage(NetBitStream& stream);

  ScriptEntry* entry(int32_t entryId) const;
  int32_t current() const { return _current; }
  SimTime startTime() const { return _startTime; }
  SimTime remaining() const { return _remaining; }
  uint32_t timerId() const { return _timerId; }
  CEntity* owner() const { return _owner; }
  void setOwner(CEntity* owner) { _owner = owner; }
  int32_t kind() const { return _kind; }

 private:
  ScriptEntry* currentEntry() const { return _current > 0 ? entry(_current) : nullptr; }
  void announce(int flag, int32_t entryId, const SimTime& at);

  std::map<int32_t, std::unique_ptr<ScriptEntry>> _entries;
  int32_t _current = 0;
  SimTime _startTime = 0.0;
  SimTime _remaining = 0.0;
  uint32_t _timerId = 0;
  CEntity* _owner = nullptr;
  int32_t _kind;
};

// The event ids and reach check of an entity's mission definition.
struct ScenarioEntityDefinition {
  int32_t hitEventId = -1;
  int32_t destroyEventId = -1;
  int32_t combatEventId = -1;
  int32_t notDestroyedEventId = -1;
  int32_t leftEventId = -1;
  int32_t reachedEventId = -1;
  double reachDistance = 0.0;
  EntityId targetId;
};

class EntityScenarioLink {
 public:
  explicit EntityScenarioLink(CEntity* owner);
  // Cancels a running reach or leave check; then the trigger and the motion script go.
  ~EntityScenarioLink();
  EntityScenarioLink(const EntityScenarioLink&) = delete;
  EntityScenarioLink& operator=(const EntityScenarioLink&) = delete;

  void initFromDefinition(const ScenarioEntityDefinition& definition);
  void startScripts();
  void pauseScripts();
  void resumeScripts();
  void killScenario();
  void evHit();
  void evDestroy();
  void evNotDestroy();
  void evCombat();
  void startReachedCheck();
  void evReached();
  void evLeft();

  CEntity* owner() const { return _owner; }
  EntityScript& motionScript() { return _motionScript; }
  EntityScript& triggerScript() { return _triggerScript; }
  bool dead() const { return _dead != 0; }
  bool sensorOn() const { return _sensorOn != 0; }
  void setSensorOn(bool on) { _sensorOn = on ? 1 : 0; }
  int32_t hitEventId() const { return _hitEventId; }
  int32_t destroyEventId() const { return _destroyEventId; }
  int32_t notDestroyedEventId() const { return _notDestroyedEventId; }
  int32_t combatEventId() const { return _combatEventId; }
  int32_t leftEventId() const { return _leftEventId; }
  int32_t reachedEventId() const { return _reachedEventId; }
  float reachDistance() const { return _reachDistance; }
  const EntityId& targetId() const { return _targetId; }
  uint32_t checkTimerId() const { return _checkTimerId; }
  int32_t motionStartEntry() const { return _motionStartEntry; }
  int32_t triggerStartEntry() const { return _triggerStartEntry; }

 private:
  bool reachCheckRuns() const { return _reachedEventId != 0 || _leftEventId != 0; }
  void cancelCheck();
  // The target, looked up by id at every check so that a deleted target is never read.
  CEntity* currentTarget() const;
  bool targetWithinReach(CEntity* target);
  void fire(int32_t eventId) const;

  CEntity* _owner;
  EntityScript _motionScript{EntityScript::kMotion};
  EntityScript _triggerScript{EntityScript::kTrigger};
  int32_t _dead = 0;
  int32_t _hitEventId = 0;
  int32_t _destroyEventId = 0;
  int32_t _notDestroyedEventId = 0;
  int32_t _combatEventId = 0;
  int32_t _leftEventId = 0;
  int32_t _reachedEventId = 0;
  float _reachDistance = 0.0f;
  Vector3 _ownerPosition;
  EntityId _targetId;
  uint32_t _checkTimerId = 0;
  int32_t _sensorOn = 1;
  int32_t _motionStartEntry = 0;
  int32_t _triggerStartEntry = 0;
};

// A script entry's timer: advances the entity's motion or trigger script when it runs.
class EntityScriptTimer final : public SimEvent {
 public:
  EntityScriptTimer(CEntity* entity, int32_t scriptKind) : _entity(entity), _kind(scriptKind) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<EntityScriptTimer>(_entity, _kind); }
  std::string describe() const override {
    return describeEventClass("GlobalSimIncludes/msc.MScenarioTimer", "MotionScriptTimer");
  }

 private:
  CEntity* _entity;
  int32_t _kind;
};

class MScenarioEntityReachedTimer final : public SimEvent {
 public:
  explicit MScenarioEntityReachedTimer(CEntity* entity) : _entity(entity) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<MScenarioEntityReachedTimer>(_entity); }
  std::string describe() const override {
    return describeEventClass("GlobalSimIncludes/msc.MScenarioTimer", "MScenarioEntityReachedTimer");
  }

 private:
  CEntity* _entity;
};

class MScenarioEntityLeftTimer final : public SimEvent {
 public:
  explicit MScenarioEntityLeftTimer(CEntity* entity) : _entity(entity) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<MScenarioEntityLeftTimer>(_entity); }
  std::string describe() const override {
    return describeEventClass("GlobalSimIncludes/msc.MScenarioTimer", "MScenarioEntityLeftTimer");
  }

 private:
  CEntity* _entity;
};
