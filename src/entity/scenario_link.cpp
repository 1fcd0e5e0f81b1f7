#include "entity/scenario_link.h"

#include <cfloat>
#include <sstream>

#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/net_message.h"
#include "entity/status.h"
#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "net/net_game.h"
#include "platform/checked_number.h"
#include "platform/trace.h"

namespace {

constexpr SimTime kReachCheckPeriod = 4.0;

Vector3 ownerLocation(CEntity* owner, const SimTime& t) {
  MMotion* motion = owner ? owner->motion() : nullptr;
  return motion ? motion->location(t).linVec : Vector3();
}

}  // namespace

// ---- EntityScript ----

EntityScript::~EntityScript() {
  // Whatever state the entry is in, its timer must not outlive the script.
  cancelSimEvent(_timerId);
  _entries.clear();
}

int32_t EntityScript::addEntry(std::unique_ptr<ScriptEntry> entry) {
  if (!entry) return 0;
  const int32_t id = entry->entryId();
  _entries[id] = std::move(entry);
  return id;
}

ScriptEntry* EntityScript::entry(int32_t entryId) const {
  auto it = _entries.find(entryId);
  return it == _entries.end() ? nullptr : it->second.get();
}

void EntityScript::announce(int flag, int32_t entryId, const SimTime& at) {
  if (netGameActive == 0) return;
  const Vector3 where = ownerLocation(_owner, at);
  const float position[3] = {where.x, where.y, where.z};
  const int type = _kind == kMotion ? NetMsg::kMotionScript : NetMsg::kTriggerScript;
  ScriptNetMessage message(type, _owner ? _owner->id() : nullEntityId(), flag, entryId, position);
  const SimTime stamp = 0.0;
  sendNetMessage(&message, &stamp);
}

int EntityScript::jumpToEntry(int32_t entryId) {
  ScriptEntry* target = entry(entryId);
  if (!target) return 0;
  _current = entryId;
  _startTime = currentSimTime();
  cancelEntryTimer();  // the entry left behind keeps no timer, with or without authority
  if (hasAuthority(_owner)) {
    announce(0, entryId, _startTime);
    scheduleEntryTimer(target->delay());
  }
  target->execute(_owner);
  return 1;
}

void EntityScript::advance() {
  ScriptEntry* from = currentEntry();
  if (!from) {
    if (_current > 0) _current = 0;  // the current entry vanished: the script is over
    return;
  }
  const int32_t fromId = _current;
  _current = from->nextId();
  cancelEntryTimer();
  if (_current == 0 || _current == -1) return;
  ScriptEntry* next = entry(_current);
  if (!next) {
    _current = 0;  // a next id without an entry ends the script
    return;
  }
  _startTime = currentSimTime();
  if (hasAuthority(_owner)) {
    // The message names the entry advanced from: a peer sets it current and advances
    // the same way.
    announce(1, fromId, _startTime);
    scheduleEntryTimer(next->delay());
  }
  next->execute(_owner);
}

void EntityScript::scheduleEntryTimer(SimTime delay) {
  // One timer per script at most: an earlier entry's timer goes even when the new entry
  // has none, or it would move the script on from the wrong entry.
  cancelEntryTimer();
  ScriptEntry* current = currentEntry();
  if (!current || delay == kNoEntryTimer) return;
  _timerId = scheduleSimEvent(current->makeTimer(_owner), currentSimTime() + delay, 0.0);
}

void EntityScript::cancelEntryTimer() {
  // The stored id may belong to an earlier entry than the current one: it is cancelled
  // whatever the current entry's delay.
  cancelSimEvent(_timerId);
}

void EntityScript::finishEntry() {
  cancelEntryTimer();
  if (ScriptEntry* current = currentEntry()) current->setDelay(kNoEntryTimer);
}

void EntityScript::pause() {
  ScriptEntry* current = currentEntry();
  if (!current) return;
  current->interrupt(_owner);
  _remaining = current->delay();
  if (_remaining != kNoEntryTimer) {
    _remaining -= currentSimTime() - _startTime;
    cancelEntryTimer();
  }
}

void EntityScript::resume() {
  ScriptEntry* current = currentEntry();
  if (!current) return;
  scheduleEntryTimer(_remaining);
  current->resume(_owner);
}

int EntityScript::handleNetMessage(NetBitStream& stream) {
  ScriptNetMessage message;
  if (!message.unpack(stream)) return 1;  // a short message is dropped
  if (message.scriptFlag() == 0) {
    jumpToEntry(message.entryId());
  } else if (entry(message.entryId())) {
    _current = message.entryId();
    advance();
  }
  return 1;
}

// ---- EntityScenarioLink ----

EntityScenarioLink::EntityScenarioLink(CEntity* owner) : _owner(owner) {
  _motionScript.setOwner(owner);
  _triggerScript.setOwner(owner);
}

EntityScenarioLink::~EntityScenarioLink() {
  cancelCheck();
  _reachedEventId = 0;
  _leftEventId = 0;
  // Members go in reverse order: the trigger script first, then the motion script.
}

void EntityScenarioLink::cancelCheck() {
  cancelSimEvent(_checkTimerId);
}

void EntityScenarioLink::initFromDefinition(const ScenarioEntityDefinition& definition) {
  auto event = [](int32_t id) { return id == -1 ? 0 : id; };
  _hitEventId = event(definition.hitEventId);
  _destroyEventId = event(definition.destroyEventId);
  _reachedEventId = event(definition.reachedEventId);
  _leftEventId = event(definition.leftEventId);
  _notDestroyedEventId = event(definition.notDestroyedEventId);
  _combatEventId = event(definition.combatEventId);
  _targetId = definition.targetId;
  // A reach distance that is no finite, non-negative float means no reach at all.
  _reachDistance = kov::platform::finiteWithin(definition.reachDistance, 0.0, FLT_MAX)
                       ? static_cast<float>(definition.reachDistance)
                       : 0.0f;
  _motionStartEntry = 1;
  _triggerStartEntry = 1;
}

void EntityScenarioLink::startScripts() {
  _motionScript.jumpToEntry(_motionStartEntry);
  _triggerScript.jumpToEntry(_triggerStartEntry);
  if (hasAuthority(_owner)) startReachedCheck();
  _dead = 0;
}

void EntityScenarioLink::pauseScripts() {
  _motionScript.pause();
  _triggerScript.pause();
}

void EntityScenarioLink::resumeScripts() {
  _motionScript.resume();
  _triggerScript.resume();
}

void EntityScenarioLink::killScenario() {
  if (_dead == 1) return;
  _motionScript.finishEntry();
  _triggerScript.finishEntry();
  _dead = 1;
  if (reachCheckRuns()) {
    cancelCheck();
    _reachedEventId = 0;
    _leftEventId = 0;
  }
  if (MStatus* status = _owner ? _owner->status() : nullptr) status->switchControlStatus(UNCONTROLLED);
  std::ostringstream text;
  text << "killScenario(): Scenario of " << (_owner ? _owner->id() : nullEntityId()) << " is dead ! ";
  kov::platform::traceMessage(text.str());
}

void EntityScenarioLink::fire(int32_t eventId) const {
  if (eventId != 0 && scnMngrPtr) scnMngrPtr->evokeScenarioEvent(&eventId, 0);
}

void EntityScenarioLink::evHit() {
  if (!_dead && _sensorOn) fire(_hitEventId);
}

void EntityScenarioLink::evDestroy() {
  if (_sensorOn) fire(_destroyEventId);
}

void EntityScenarioLink::evNotDestroy() {
  if (!_dead && _notDestroyedEventId != 0) DebriefingUnit::instance().recordScenarioEvent(&_notDestroyedEventId);
}

void EntityScenarioLink::evCombat() {
  if (!_dead) fire(_combatEventId);
}

CEntity* EntityScenarioLink::currentTarget() const { return EntityDirectory::find(_targetId); }

void EntityScenarioLink::startReachedCheck() {
  if (_dead || !reachCheckRuns()) return;
  if (!currentTarget()) return;
  cancelCheck();  // a restarted check replaces the running one
  _checkTimerId = scheduleSimEvent(std::make_unique<MScenarioEntityReachedTimer>(_owner), 0.0, kReachCheckPeriod);
}

bool EntityScenarioLink::targetWithinReach(CEntity* target) {
  const Vector3 where = ownerLocation(target, currentSimTime());
  return distanceSquared(where, _ownerPosition) < _reachDistance * _reachDistance;
}

void EntityScenarioLink::evReached() {
  if (_dead) return;
  _ownerPosition = ownerLocation(_owner, currentSimTime());
  CEntity* target = currentTarget();
  if (!target) {
    cancelCheck();  // the target is gone: nothing can reach it any more
    return;
  }
  if (!targetWithinReach(target)) return;
  cancelCheck();
  if (_sensorOn) {
    fire(_reachedEventId);
    if (_leftEventId != 0)
      _checkTimerId = scheduleSimEvent(std::make_unique<MScenarioEntityLeftTimer>(_owner), 0.0, kReachCheckPeriod);
  }
}

void EntityScenarioLink::evLeft() {
  if (_dead) return;
  _ownerPosition = ownerLocation(_owner, currentSimTime());
  CEntity* target = currentTarget();
  if (!target) {
    cancelCheck();
    return;
  }
  if (targetWithinReach(target)) return;
  cancelCheck();
  if (_sensorOn) fire(_leftEventId);
}

// ---- timers ----

void EntityScriptTimer::execute() {
  EntityScenarioLink* link = _entity ? _entity->scenarioLink() : nullptr;
  if (!link) return;
  (_kind == EntityScript::kMotion ? link->motionScript() : link->triggerScript()).advance();
}

void MScenarioEntityReachedTimer::execute() {
  if (EntityScenarioLink* link = _entity ? _entity->scenarioLink() : nullptr) link->evReached();
}

void MScenarioEntityLeftTimer::execute() {
  if (EntityScenarioLink* link = _entity ? _entity->scenarioLink() : nullptr) link->evLeft();
}
