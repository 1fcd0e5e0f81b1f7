/*
 * Runs a brain's rule list on a repeating event, and passes wingman commands from one brain to
 * another. start() prepares skill, think period, partner and sensor, then schedules the cycle, so
 * a rule list must be set before it. Each pass fires rules in order until one does not fall
 * through; a rule that switches the list asks for a restart, and a counter shared by all brains
 * stops a pass that restarts too often. The world interface can be absent, so its pointer is
 * tested before use.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/bounded_log.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/brain_world.h"
#include "mission/formation_manager.h"
#include "mission/scenario_manager.h"
#include "platform/trace.h"

namespace {

BrainWorld* world() { return UpLink<BrainWorld>::get(); }

// Restarts requested in the running pass, shared by all brains (passes never interleave).
int restarts = 0;

// One think pass of the owner's brain every think period.
class BrainCycleEvent final : public SimEvent {
 public:
  explicit BrainCycleEvent(MBrain* brain) : _brain(brain) {}
  void execute() override {
    if (_brain) _brain->runRules();
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<BrainCycleEvent>(_brain); }
  std::string describe() const override { return describeEventClass("..\\GlobalSimIncludes\\brn.MBrain", "MBrain"); }

 private:
  MBrain* _brain;
};

// Forgets the brain's last attacker.
class ClearFireEntityTimer final : public SimEvent {
 public:
  explicit ClearFireEntityTimer(MBrain* brain) : _brain(brain) {}
  void execute() override {
    if (_brain) _brain->setFireTarget(nullptr);
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<ClearFireEntityTimer>(_brain); }
  std::string describe() const override {
    return describeEventClass("C:\\KovPatch\\MBrain\\MBrain", "ClearFireEntityTimer");
  }

 private:
  MBrain* _brain;
};

struct SensorRow {
  int capacity;
  int rangeIndex;
  int skillCode;
};

// The brain sensor and skill of an ObjectType; capacity 0: no sensor.
SensorRow sensorRowOf(int objectType) {
  switch (objectType) {
    case 5:
    case 9: return {5, 1, 500};
    case 8: return {5, 3, 500};
    case 10:
    case 16: return {5, 2, 500};
    case 28: return {10, 4, 460};
    default: return {0, 0, 480};
  }
}

}  // namespace

MBrain::MBrain(CEntity* owner) : _owner(owner) { _thinkPeriod = thinkPeriodOfOwner(_skillCode); }

// Both events hold a bare pointer to this brain and must go before it does. _hasSensor is set just
// for a sensor created in start(), so one the owner already had is left alone.
MBrain::~MBrain() {
  if (_cycleEventId != 0) cancelSimEvent(_cycleEventId);
  if (_clearFireEventId != 0) {
    forgetBrainEvent(_clearFireEventId);
    cancelSimEvent(_clearFireEventId);
  }
  if (_hasSensor && _owner)
    if (BrainWorld* w = world()) w->destroySensor(*_owner);
}

// Codes 450 to 540 in steps of ten give 1 to 10 s; any other code gives 0, which keeps start()
// from scheduling a cycle. For a hostile owner outside network games, code 480 gives 4 s,
// stretched to 8 s at difficulty 0 and 6 s at difficulty 1.
SimTime MBrain::thinkPeriod(int skillCode, bool hostileOwner, bool networkGame, int difficulty) {
  SimTime period = 0.0;
  if (skillCode >= 450 && skillCode <= 540 && skillCode % 10 == 0) period = (skillCode - 440) / 10;
  if (!networkGame && hostileOwner) {
    if (difficulty == 0) period *= 2.0;
    else if (difficulty == 1) period *= 1.5;
  }
  return period;
}

SimTime MBrain::thinkPeriodOfOwner(int skillCode) const {
  BrainWorld* w = world();
  const bool hostile = w && _owner && w->hostileToPlayer(*_owner);
  return thinkPeriod(skillCode, hostile, w && w->networkGame(), SimPreferences::instance().difficulty());
}

// Takes the owner's wingman if it has one, otherwise the formation's leader. A leader without a
// wingman would find itself there, so that case gives null.
CEntity* MBrain::findPartner() const {
  if (!frmtnMngrPtr || !_owner) return nullptr;
  if (CEntity* wingman = frmtnMngrPtr->getWingman(_owner)) return wingman;
  const Formation* formation = frmtnMngrPtr->getFormationOf(_owner);
  CEntity* leader = formation ? formation->leader() : nullptr;
  return leader == _owner ? nullptr : leader;
}

// Also runs again from enableCombat(), so it resets targets, lockouts and the wingman command but
// adds no second sensor or cycle.
void MBrain::start() {
  _started = true;
  BrainWorld* w = world();
  if (w && _owner && w->networkGame() && !w->hasLocalAuthority(*_owner)) return;
  clearDoneFlags();
  _flareLockout = _chaffLockout = false;
  _flareLockoutEnd = _chaffLockoutEnd = 0.0;
  _wingmanCommand = 0;
  _inCombat = false;
  _commandTarget = nullptr;
  _lockedBy = nullptr;
  _fireTarget = nullptr;
  _skillCode = 480;
  _thinkPeriod = thinkPeriodOfOwner(_skillCode);
  _partner = findPartner();
  _assignedTarget = frmtnMngrPtr && _owner ? frmtnMngrPtr->getTargetOf(_owner) : nullptr;
  if (w && _owner) {
    const SensorRow row = sensorRowOf(w->objectTypeOf(*_owner));
    if (row.capacity > 0) {
      if (!_hasSensor && !w->hasSensor(*_owner)) {
        _hasSensor = w->createSensor(*_owner, {row.capacity, row.rangeIndex});
        if (_hasSensor) w->acquireAirTarget(*_owner);
      }
      _skillCode = row.skillCode;
      _thinkPeriod = thinkPeriodOfOwner(_skillCode);
    }
  }
  // The first pass is due at once. A non-zero id means a cycle is already queued; the period must
  // be final here, as it becomes the repeat interval.
  if (_currentRules && _cycleEventId == 0 && simUnitPtr && _thinkPeriod > 0.0)
    _cycleEventId = scheduleSimEvent(std::make_unique<BrainCycleEvent>(this), currentSimTime(), _thinkPeriod);
}

void MBrain::transferControl() {
  ++_transfers;
  kov::platform::traceMessage("void MBrain::transferControl()!\n");
  if (_cycleEventId != 0) cancelSimEvent(_cycleEventId);
  // Zero marks that no cycle is queued; without it start() would not schedule again.
  _cycleEventId = 0;
  if (BrainWorld* w = world(); w && _owner) {
    if (w->hasWeaponHandler(*_owner)) w->setArmed(*_owner, 1);
    if (w->objectTypeOf(*_owner) == 28 && w->flownByFlightModel(*_owner)) w->sendAiCommand(*_owner, 0, nullptr, {});
  }
  _currentRules = _defaultRules;
}

// A rule whose condition fails, or that has none, is passed over. One that fires ends the pass if
// its fallThrough is 0, and otherwise lets the next be tried: if A fails, B fires with 1 and C
// fires with 0, then B and C act and D is not tested.
void MBrain::runRules() {
  const SimTime now = currentSimTime();
  expireFlareLockout(now);
  expireChaffLockout(now);
  if (!_currentRules) return;
  bool loop = false;
  BrainRule* rule = _currentRules->first.get();
  while (rule) {
    if (loop) break;
    if (rule->condition && rule->condition->test(*_owner) != 0) {
      rule->fire(*this);
      // The fired rule may have replaced the list through setRuleList(), so the walk resumes at
      // the head of the current list instead of following this rule's next pointer.
      if (_restartRequested) {
        ++restarts;
        _restartRequested = false;
        clearDoneFlags();
        rule = _currentRules ? _currentRules->first.get() : nullptr;
        if (restarts >= kLoopRestarts) loop = true;
        continue;
      }
      if (rule->fallThrough == 0) break;
    }
    rule = rule->next.get();
  }
  if (loop) {
    runLoopGuard();
    return;
  }
  // A pass that ends normally clears the shared count, so restarts of different passes or brains
  // do not add up.
  restarts = 0;
  clearDoneFlags();
}

// Stops the brain and not just the pass, since transferControl() cancels its cycle. The shared
// count must return to 0 too, or another brain could reach the limit at its first restart.
void MBrain::runLoopGuard() {
  // The report goes to the diagnostic trace, never to a file in the working folder.
  const std::string stars = "******************************************** \n";
  std::string name = "?";
  if (BrainWorld* w = world(); w && _owner) name = w->nameOf(*_owner).substr(0, 19);
  kov::platform::traceMessage(stars + stars + stars + "Brain is in loop forever - stop the brain!!! \n" +
                              "Entity name is : " + name + "!!! \n" + stars + stars + stars);
  transferControl();
  restarts = 0;
  clearDoneFlags();
}

int MBrain::restartCounter() { return restarts; }

// With switching 0 the list becomes both default and current, and no restart is asked. Otherwise a
// given list replaces the current one and drops the wingman command, while null returns to the
// default and keeps the command.
void MBrain::setRuleList(BrainRuleSet* rules, int switching) {
  if (switching == 0) {
    _currentRules = _defaultRules = rules;
    return;
  }
  if (rules) {
    _currentRules = rules;
    _wingmanCommand = 0;
  } else {
    _currentRules = _defaultRules;
  }
  _restartRequested = true;
}

void MBrain::disableCombat() {
  _combatDisabled = true;
  if (!_inCombat) return;
  _inCombat = false;
  if (BrainWorld* w = world(); w && _owner) {
    if (w->hasLocalAuthority(*_owner) && w->hasWeaponHandler(*_owner)) w->setArmed(*_owner, 1);
    if (w->hasSensor(*_owner)) w->notifyUnlocked(*_owner, _commandTarget);
  }
  transferControl();
}

void MBrain::enableCombat() {
  _combatDisabled = false;
  start();
}

void MBrain::handleOwnerDestroyed() {
  releaseCommandTarget();
  syncWingmanWaypoint();
}

void MBrain::releaseCommandTarget() {
  if (BrainWorld* w = world(); w && _owner && w->hasSensor(*_owner)) w->notifyUnlocked(*_owner, _commandTarget);
}

// The same attacker again changes nothing, so its time is not extended. If A is set at 10.0 it is
// due to be cleared at 15.0; when B attacks at 12.0, A's timer is cancelled and B is kept until
// 17.0.
void MBrain::setFireTarget(CEntity* target) {
  if (target == _fireTarget) return;
  _fireTarget = target;
  if (!target) return;
  // One clearing timer per brain: a new attacker is kept its full 5.0 s.
  if (_clearFireEventId != 0) {
    forgetBrainEvent(_clearFireEventId);
    cancelSimEvent(_clearFireEventId);
  }
  _clearFireEventId = scheduleBrainEvent(std::make_unique<ClearFireEntityTimer>(this), currentSimTime() + 5.0);
}

int MBrain::fireWhenReady() {
  BrainWorld* w = world();
  if (!w || !_owner || !fireIntervalElapsed(currentSimTime()) || !w->hasCockpit(*_owner)) return 0;
  return w->fireForBrain(*_owner, _commandTarget);
}

// runRules() calls this before testing rules, so the lock lifts at the first pass at or after its
// end: taken at 20.0 it ends at 24.0, but with passes at 20.0 and 26.0 it lifts at 26.0.
void MBrain::expireFlareLockout(SimTime now) {
  if (_flareLockout && _flareLockoutEnd <= now) {
    _flareLockout = false;
    _flareLockoutEnd = 0.0;
  }
}

void MBrain::expireChaffLockout(SimTime now) {
  if (_chaffLockout && _chaffLockoutEnd <= now) {
    _chaffLockout = false;
    _chaffLockoutEnd = 0.0;
  }
}

// True means the caller took the lock. A refused call leaves the end time alone, so repeated tries
// do not prolong it.
bool MBrain::lockFlares(SimTime now) {
  if (_flareLockout) return false;
  _flareLockout = true;
  _flareLockoutEnd = now + 4.0;
  return true;
}

bool MBrain::lockChaff(SimTime now) {
  if (_chaffLockout) return false;
  _chaffLockout = true;
  _chaffLockoutEnd = now + 4.0;
  return true;
}

void MBrain::setWaypointIndex(std::int32_t index) {
  _waypointIndex = index;
  if (BrainWorld* w = world(); w && _owner && w->hasCockpit(*_owner)) w->setSteerpoint(*_owner, index);
}

// A brain that never started (the player's own) finds its partner when it first needs it.
void MBrain::syncWingmanWaypoint() {
  if (!frmtnMngrPtr || !_owner || !frmtnMngrPtr->getWingman(_owner)) return;
  if (!_partner) _partner = findPartner();
  if (!_partner) return;
  BrainWorld* w = world();
  if (MBrain* partner = w ? w->brainOf(*_partner) : nullptr) partner->setWaypointIndex(_waypointIndex);
}

// Sends the partner to the formation's last waypoint: with five waypoints, index 4. An empty list
// must return early, as the unsigned count minus 1 would wrap round.
void MBrain::syncWingmanToFormationWaypoint() {
  if (!frmtnMngrPtr || !_owner || !frmtnMngrPtr->getWingman(_owner)) return;
  if (!_partner) _partner = findPartner();
  if (!_partner) return;
  const Formation* formation = frmtnMngrPtr->getFormationOf(_owner);
  if (!formation || formation->getWaypointCount() == 0) return;
  BrainWorld* w = world();
  if (MBrain* partner = w ? w->brainOf(*_partner) : nullptr)
    partner->setWaypointIndex(static_cast<std::int32_t>(formation->getWaypointCount() - 1));
}

namespace {

constexpr float kProtectRange = 18540.0f;
constexpr float kSearchRadius = 9270.0f;

const char* commandWord(int command) {
  static constexpr const char* kWords[] = {"WINGMAN_PROTECTME", "WINGMAN_BUGOUT", "WINGMAN_ENGAGEDESIGNATETARGET",
                                           "WINGMAN_ENGAGEANYTARGETIMNOT", "WINGMAN_TACTICALFORMATION",
                                           "WINGMAN_CLOSEFORMATION"};
  return command >= 1 && command <= 6 ? kWords[command - 1] : nullptr;
}

// The player's command spoken over the radio and shown in the cockpit.
class WingmanCmdEvent final : public SimEvent {
 public:
  explicit WingmanCmdEvent(std::int32_t command) : _command(command) {}
  void execute() override {
    const char* word = commandWord(_command);
    if (BrainWorld* w = world(); w && word) w->sayPhrase("WINGMAN_COMMAND", word);
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<WingmanCmdEvent>(_command); }
  std::string describe() const override {
    return describeEventClass("..\\GlobalSimIncludes\\brn.WingmanCommand", "WingmanCmdEvent");
  }

 private:
  std::int32_t _command;
};

// The wingman's answer; 0, the negative reply, is the only one.
class WingmanReplyEvent final : public SimEvent {
 public:
  explicit WingmanReplyEvent(std::int32_t reply) : _reply(reply) {}
  void execute() override {
    if (BrainWorld* w = world(); w && _reply == 0) w->sayPhrase("WINGMAN_REPLY_NEGATIVE", "NEGATIVE");
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<WingmanReplyEvent>(_reply); }
  std::string describe() const override {
    return describeEventClass("..\\GlobalSimIncludes\\brn.WingmanCommand", "WingmanReplyEvent");
  }

 private:
  std::int32_t _reply;
};

bool destroyedStatus(int status) { return status == 4 || status == 5; }

// Gives -1 when either position is unknown. Callers must test for it, since -1 would pass an upper
// limit.
float distanceBetween(BrainWorld& w, const CEntity& a, const CEntity& b) {
  BrainPose pa{}, pb{};
  if (!w.poseOf(a, pa) || !w.poseOf(b, pb)) return -1.0f;
  const float dx = pa[0] - pb[0], dy = pa[1] - pb[1], dz = pa[2] - pb[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool searchableType(int type) {
  static constexpr int kTypes[] = {1, 2, 3, 5, 6, 8, 9, 10, 11, 13, 15, 16, 28, 29, 30};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

}  // namespace

void MBrain::issueWingmanCommand(MBrain* brain, int command) {
  if (brain) brain->issueWingmanCommand(command);
}

// The command is logged first, even if nobody can obey it. Commands 1, 3 and 4 must then find a
// target, while 2, 5 and 6 need none. An accepted command goes to the partner's brain or over the
// network.
void MBrain::issueWingmanCommand(int command) {
  appendBounded(_commands, command);
  BrainWorld* w = world();
  if (!w || !_owner) return;
  if (!_partner) _partner = findPartner();
  if (!_partner || destroyedStatus(w->statusOf(*_partner)) || w->controlModeOf(*_partner) == 0) return;
  const SimTime now = currentSimTime();
  // The gate holds back just the spoken phrase and the negative reply; the command itself is still
  // judged and passed on.
  const bool speak = _commandGate.due(now) != 0;
  if (speak) WingmanCmdEvent(command).execute();
  // A wingman on the ground obeys nothing, whether or not the command was spoken.
  bool accepted = static_cast<int>(w->motionParameter(*_partner, 26)) == 0;
  CEntity* target = nullptr;
  if (accepted) {
    switch (command) {
      case 1: {
        target = w->nearestThreat(*_owner);
        const int type = target ? w->objectTypeOf(*target) : 0;
        const float d = target ? distanceBetween(*w, *target, *_owner) : -1.0f;
        // A type 28 threat at 12000 is accepted and one at 20000 refused. The lower bound keeps
        // out a threat whose position is unknown.
        accepted = target && d >= 0.0f && d <= kProtectRange && (type == 2 || type == 3 || type == 28);
        break;
      }
      case 3:
        target = w->radarTarget(*_owner);
        accepted = target && !w->isFriend(*target, *_owner);
        break;
      case 4:
        target = findWingmanTarget(*_owner);
        accepted = target != nullptr;
        break;
      default: break;
    }
  }
  if (!accepted) {
    if (speak) scheduleBrainEvent(std::make_unique<WingmanReplyEvent>(0), now + 3.0);
    return;
  }
  // The local copy of a partner run elsewhere is not changed. The command is sent on if the
  // partner's control mode is 1 and this machine has authority over the owner, and otherwise
  // dropped without a reply.
  if (w->networkGame() && !w->hasLocalAuthority(*_partner)) {
    if (w->controlModeOf(*_partner) == 1 && w->hasLocalAuthority(*_owner))
      w->sendWingmanCommand(*_partner, target, command);
    return;
  }
  if (MBrain* partnerBrain = w->brainOf(*_partner)) partnerBrain->setWingmanCommand(command, target);
}

// The old target must be unlocked before its pointer is overwritten. Commands 2, 5 and 6, or a
// null target, leave the earlier target in place, and numbers outside 1 to 6 leave the current
// command.
void MBrain::setWingmanCommand(int command, CEntity* target) {
  BrainWorld* w = world();
  if ((command == 1 || command == 3 || command == 4) && target) {
    const bool sensor = w && _owner && w->hasSensor(*_owner);
    if (sensor) w->notifyUnlocked(*_owner, _commandTarget);
    _commandTarget = target;
    if (sensor) w->notifyLocked(*_owner, target);
  }
  if (command >= 1 && command <= 6) _wingmanCommand = command;
}

// A designated type 28 aircraft leads first to its own formation, with no distance or enemy test.
// Otherwise the nearest enemy is chosen, and a designated target narrows that search to others of
// its type. Null means nothing fits.
CEntity* MBrain::findWingmanTarget(CEntity& owner) {
  BrainWorld* w = world();
  if (!w) return nullptr;
  CEntity* designated = w->radarTarget(owner);
  int filter = designated ? w->objectTypeOf(*designated) : 0;
  if (designated && filter == 28 && frmtnMngrPtr) {
    // The designated aircraft's formation partner comes first.
    CEntity* other = frmtnMngrPtr->getWingman(designated);
    if (!other) {
      const Formation* formation = frmtnMngrPtr->getFormationOf(designated);
      other = formation ? formation->leader() : nullptr;
    }
    if (other && !destroyedStatus(w->statusOf(*other))) return other;
  }
  BrainPose own{};
  if (!w->poseOf(owner, own)) return nullptr;
  float best = kProtectRange * kProtectRange;
  CEntity* chosen = nullptr;
  for (CEntity* e : w->entitiesNear(owner, kSearchRadius)) {
    if (!e || e == &owner || e == _partner) continue;
    const int status = w->statusOf(*e);
    if (status == 0 || destroyedStatus(status)) continue;
    const int type = w->objectTypeOf(*e);
    if (!searchableType(type)) continue;
    if (filter != 0 && (type != filter || e == designated)) continue;
    BrainPose at{};
    if (!w->poseOf(*e, at)) continue;
    const float dx = at[0] - own[0], dy = at[1] - own[1], dz = at[2] - own[2];
    const float s = dx * dx + dy * dy + dz * dz;
    // Squared distances keep the same order without a root: enemies at 3000 and then 2000 compare
    // as 9,000,000 and 4,000,000, so the second wins. At equal distance the first stays.
    if (s < best && w->isEnemy(owner, *e)) {
      best = s;
      chosen = e;
    }
  }
  return chosen;
}
