/*
 * Runs an entity's life status and its control mode, and carries each change to the other
 * components. An explosion is assessed for damage, then either sent to the machine with authority
 * or applied here through setStatus, which turns damage into a status and calls the hit or
 * destruction handlers. Those handlers take control away, stop the motion, update visuals, sound
 * and scores, and schedule delayed events. Revival runs the other way: control mode first, then
 * status. Both halves share the status, damage, killer id and control mode.
 */
#include "entity/status.h"

#include "cockpit/mcockpit.h"
#include "entity/collision_participant.h"
#include "entity/damage_assessment.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/net_message.h"
#include "entity/net_receiver.h"
#include "entity/scenario_link.h"
#include "entity/shape.h"
#include "entity/shape_registry.h"
#include "entity/subpart_motion.h"
#include "entity/world_hooks.h"
#include "flight/aircraft_motion.h"
#include "kernel/game_events.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/view_modes.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "net/net_game.h"
#include "platform/random.h"
#include "sound/entity_sound.h"
#include "sound/radio.h"
#include "sound/sim_sound_manager.h"

namespace {

constexpr std::uint32_t kPlayerHitSound = 0x37007000;  // category 55, index 7
constexpr SimTime kFinalStatusDelay = 6.5;
constexpr SimTime kSmokeDuration = 20.0;
constexpr SimTime kKillReportDelay = 5.0;
constexpr SimTime kCrashReportDelay = 2.5;
constexpr float kRespawnShift = 10000.0f;
constexpr float kRespawnHeight = 3500.0f;
constexpr int kPlayerImmunityWord = 7;

bool playerInjured = false;

bool isAttackForceWeapon(int typeCode) {
  switch (typeCode) {
    case 560: case 570: case 580: case 590: case 600: case 610:
      return true;
    default:
      return false;
  }
}

// Network game set up and this machine lacks authority over the entity.
bool remoteOnly(const CEntity* entity) { return netGameActive != 0 && !hasAuthority(entity); }

bool currentCameraFollowsParachute() {
  const CEntity* second = entityWorldHooks().currentCameraSecondEntity();
  return second && second->objectType() == ObjectTypes::Parachute;
}

int currentViewMode() { return entityWorldHooks().currentCameraViewMode(); }

void postGameEvent(int code, std::int32_t data0) {
  if (!simUnitPtr) return;
  const std::int32_t data[2] = {data0, 0};
  simUnitPtr->postGameEvent(code, data);
}

// A weapon's id carries its launcher's id as parent, so the launcher can be found even after the
// weapon itself is gone. Callers must handle null.
CEntity* launcherOf(const EntityId& weaponId) {
  return EntityDirectory::find(weaponId.parentId());
}

// The fixed-wing flight model of the entity starts reading the player's controls.
void readPlayerControls(CEntity* entity) {
  MMotion* motion = entity->motion();
  if (auto* aircraft = motion ? dynamic_cast<AircraftMotion*>(motion->currentMotion()) : nullptr)
    aircraft->readPlayerControls(currentSimTime());
}

}  // namespace

// Outside a network game every entity counts as local. In one, a null entity or an entity without
// a net receiver has no authority.
bool hasAuthority(const CEntity* entity) {
  if (netGameActive == 0) return true;
  const EntityNetReceiver* receiver = entity ? entity->netReceiver() : nullptr;
  return receiver && receiver->localAuthority();
}

bool isNetworkedGame() { return isNetworkSession(); }

// Compares name ids, not pointers; an entity without a name is never the player.
bool isPlayerEntity(const CEntity* entity) {
  if (!entity || !playerEntityPtr) return false;
  const EntityName* mine = entity->entityName();
  const EntityName* player = playerEntityPtr->entityName();
  return mine && player && mine->id() == player->id();
}

bool playerImmunityApplies(const CEntity* entity) {
  if (!isPlayerEntity(entity)) return false;
  // In a networked session the immunity setting counts only while preferencesApply is set.
  if (isNetworkedGame() && preferencesApply == 0) return false;
  return SimPreferences::instance().word(kPlayerImmunityWord) != 0;
}

// One shared id, returned by reference so that switchControlStatus can overwrite it when the
// player takes over an entity.
EntityId& playerEntityIdCopy() {
  static EntityId copy;
  return copy;
}

bool playerInjuredEffectRunning() { return playerInjured; }

MStatus::MStatus(CEntity* owner, int initialStatus)
    : _owner(owner), _status(initialStatus), _requestedStatus(initialStatus) {}

// The final status and smoke events hold a pointer to the owner, so they must not outlive this
// object. Removing a record that the shape already took out does nothing.
MStatus::~MStatus() {
  if (shapeRegistryPtr) shapeRegistryPtr->remove(_owner);
  cancelSimEvent(_smokeEventId);
  cancelSimEvent(_finalStatusEventId);
  cancelSimEvent(_radioReportEventId);
}

// A status from 1 to 5 wins over the damage. Otherwise damage 0.85 requests kHit and 1.0 requests
// kKilled, while 0.5 leaves the earlier request standing. Damage outside 0 to 1 can still raise
// the request but is not stored.
void MStatus::requestStatus(float damage, int status) {
  if (status >= 1 && status <= 5) {
    _requestedStatus = status;
  } else if (damage >= 1.0f) {
    _requestedStatus = LifeStatus::kKilled;
  } else if (damage >= 0.8f) {
    _requestedStatus = LifeStatus::kHit;
  }
  if (damage >= 0.0f && damage <= 1.0f) _damage = damage;
}

void MStatus::setStatus(float damage, int status, const EntityId& killer) {
  // Killed is final here; only revive leads out of it.
  if (_status == LifeStatus::kKilled) return;
  const bool authority = hasAuthority(_owner);
  if (authority) {
    requestStatus(damage, status);
  } else {
    // Without authority the damage is only recorded. The thresholds are not applied, so the status
    // changes only when one is passed in explicitly.
    if (status >= 1 && status <= 5) _requestedStatus = status;
    if (damage >= 0.0f && damage <= 1.0f) _damage = damage;
  }

  const int before = _status;
  switch (_requestedStatus) {
    case LifeStatus::kIntact:
      if (isNetworkedGame()) _killerId = killer;
      break;
    case LifeStatus::kHit:
      if (_status == LifeStatus::kIntact) {
        // The status is written before the handler runs, because updateVisualState and
        // finishDestruction choose their work by it. The cases below do the same.
        _status = LifeStatus::kHit;
        onHit();
        _killerId = killer;
      }
      break;
    case LifeStatus::kDestroyed:
      if (_status == LifeStatus::kIntact || _status == LifeStatus::kHit) {
        _status = LifeStatus::kDestroyed;
        onDestroyedOrKilled(false, killer);
      }
      break;
    case LifeStatus::kKilled:
      // An entity already destroyed is not killed a second time, so deaths and scores are counted
      // once.
      if (_status == LifeStatus::kIntact || _status == LifeStatus::kHit) {
        _status = LifeStatus::kKilled;
        // A null killer keeps the id stored by an earlier hit: an aircraft damaged by a missile
        // that then crashes is still credited to that missile's launcher. Only a kill straight
        // from intact outside a networked session clears the id.
        if (!killer.isNull())
          _killerId = killer;
        else if (before == LifeStatus::kIntact && !isNetworkedGame())
          _killerId = nullEntityId();
        onDestroyedOrKilled(true, _killerId);
      }
      break;
    default:
      break;
  }

  // Sent after the switch so that the message carries the resulting status. It goes out on each
  // call that gets this far, even when the status did not change.
  if (netGameActive != 0 && authority) {
    StatusNetMessage message(_owner->id(), _damage, _status, killer.pack());
    const SimTime stamp = 0.0;
    sendNetMessage(&message, &stamp);
  }
  if (_status == LifeStatus::kIntact) checkDamageSmoke(killer);
  // Announce a destruction once: only the change into destroyed or killed is reported.
  const bool becameDead = (_status == LifeStatus::kDestroyed || _status == LifeStatus::kKilled) &&
                          before != LifeStatus::kDestroyed && before != LifeStatus::kKilled;
  if (becameDead) scheduleRadioReport(_killerId);
}

void MStatus::stopCockpit() {
  if (MCockpit* cockpit = _owner->cockpit()) cockpit->stop();
}

// Only entities with a cockpit have their flag cleared; for others the subpart motion is left as
// it is.
void MStatus::clearThrowFlag() {
  if (!_owner->cockpit()) return;
  if (SubpartMotion* subparts = _owner->subpartMotion()) subparts->setFlag(0);
}

void MStatus::showPlayerAfterHit() {
  entityWorldHooks().setCurrentCameraViewMode(currentSimTime(), VIEW_ORBIT, _owner);
  if (EntityVisuals* visuals = _owner->visuals()) visuals->setDisplayState(1);
  clearThrowFlag();
}

void MStatus::onHit() {
  if (!remoteOnly(_owner))
    if (EntityScenarioLink* link = _owner->scenarioLink()) link->evHit();
  // Leaving player control does not clear the player pointers, so the isPlayerEntity test further
  // down still holds after this switch.
  switchControlStatus(UNCONTROLLED);
  updateVisualState();
  const SimTime now = currentSimTime();
  if (MMotion* motion = _owner->motion()) {
    // A destruction motion already under way is not started again.
    if (motion->currentMotion()->motionType() != MT_DESTRUCTION) motion->startDestruction(now);
  }
  if (isPlayerEntity(_owner)) {
    if (simSoundManagerPtr) simSoundManagerPtr->playSound(kPlayerHitSound, nullptr);
    // When the camera is on the parachute, the view and display state are left alone and only the
    // cockpit stops.
    if (currentCameraFollowsParachute()) {
      stopCockpit();
      return;
    }
    showPlayerAfterHit();
    stopCockpit();
  }
}

void MStatus::onDestroyedOrKilled(bool killed, const EntityId& killer) {
  if (!remoteOnly(_owner)) {
    if (EntityScenarioLink* link = _owner->scenarioLink()) {
      // The destroy event is raised before the scenario is ended.
      link->evDestroy();
      link->killScenario();
    }
  }
  if (killed) {
    ++_deaths;
    if (MCockpit* cockpit = _owner->cockpit(); cockpit && isNetworkedGame()) cockpit->addScoreDeaths(_deaths);
    // The killer id names the weapon, so the kill goes to the weapon's launcher, and only when the
    // victim is a controlled aircraft of an enemy side. Kills are counted in each game, but shown
    // on the cockpit score only in a networked session.
    if (_owner->objectType() == ObjectTypes::ControlledAircraft && !killer.isNull()) {
      CEntity* launcher = launcherOf(killer);
      const EntityName* victimName = _owner->entityName();
      const EntityName* launcherName = launcher ? launcher->entityName() : nullptr;
      MStatus* launcherStatus = launcher ? launcher->status() : nullptr;
      if (victimName && launcherName && launcherStatus && victimName->isEnemy(launcherName->side())) {
        ++launcherStatus->_kills;
        if (MCockpit* cockpit = launcher->cockpit(); cockpit && isNetworkedGame())
          cockpit->addScoreKills(launcherStatus->_kills);
      }
    }
    // Team scores depend only on the victim's side, not on who killed it: one team's score is
    // raised and the other's lowered, also for a crash without a killer.
    if (isTeamGame() && _owner->cockpit()) {
      if (isTeamBEntity(_owner)) {
        incTeamAScore();
        decTeamBScore();
      } else {
        incTeamBScore();
        decTeamAScore();
      }
    }
  }
  if (playerCockpitPtr) {
    // If the player's sensors are on this entity, the radar has to be told that its target
    // changed.
    const CEntity* target = playerCockpitPtr->sensorTarget();
    if (target && target->entityName() && _owner->entityName() && target->id() == _owner->id())
      postGameEvent(GEV_REFRESH_RADAR, 0);
  }
  // Exactly one of the two switches runs. A destroyed entity loses control before the camera moves
  // to the orbit view, a killed one after it.
  if (!killed) switchControlStatus(UNCONTROLLED);
  if (isPlayerEntity(_owner) && !currentCameraFollowsParachute()) showPlayerAfterHit();
  if (killed) switchControlStatus(UNCONTROLLED);
  finishDestruction();
}

void MStatus::finishDestruction() {
  // Only a destroyed entity leaves the shape registry; a killed one keeps its record.
  if (_status == LifeStatus::kDestroyed)
    if (MShape* shape = _owner->shape()) shape->deactivate();
  const SimTime now = currentSimTime();
  if (MMotion* motion = _owner->motion()) {
    // The pose is taken before the motion is stopped. It places the explosion and is later the
    // starting point for nextRespawnPose.
    _respawnPose = motion->location(now);
    motion->stopAtCurrentLocation(now);
    entityWorldHooks().createExplosion(_respawnPose, _owner->id(), typeCodeOf(_owner));
  }
  updateVisualState();
  if (EntitySound* sound = _owner->sound()) sound->stopAll();
  entityWorldHooks().removeSmokeTrail(_owner);
  if (MBrain* brain = _owner->brain()) brain->handleOwnerDestroyed();
  // Only the aircraft types listed leave collision handling; other entities stay in it as wrecks.
  switch (_owner->objectType()) {
    case ObjectTypes::Radid:
    case ObjectTypes::Helicopter:
    case ObjectTypes::Aircraft:
    case ObjectTypes::ControlledAircraft:
      if (CollisionParticipant* collision = _owner->collision()) collision->detach();
      break;
    default:
      break;
  }
  DebriefingUnit::instance().handleGameEvent(_owner, 0);
  if (isPlayerEntity(_owner)) {
    stopCockpit();
    if (!DebriefingUnit::instance()._suppressFinalStatus) {
      // Replaces an event still pending, so the player-out event is posted once, 6.5 after the
      // latest destruction.
      cancelSimEvent(_finalStatusEventId);
      _finalStatusEventId =
          scheduleSimEvent(std::make_unique<SetFinalStatusEvent>(_owner), now + kFinalStatusDelay, 0.0);
    }
  }
}

// Display states 2 and 3 are chosen only when the visuals have a model in that slot; otherwise the
// current look stays. A destroyed entity falls to the default and keeps its look as well.
void MStatus::updateVisualState() {
  EntityVisuals* visuals = _owner->visuals();
  switch (_status) {
    case LifeStatus::kIntact: {
      const int mode = currentViewMode();
      const bool cockpitView = mode == VIEW_COCKPIT || mode == VIEW_COCKPIT_EYE || mode == VIEW_COCKPIT_FREE_LOOK ||
                               mode == VIEW_PLAYER_TO_TARGET;
      // An intact entity is reset to display state 1 only if it is the player's, seen from a
      // cockpit view, outside a networked session. Callers that need the reset in other cases must
      // do it themselves, as revivePlayer does.
      if (isPlayerEntity(_owner) && !isNetworkedGame() && cockpitView) {
        if (visuals) visuals->setDisplayState(1);
        clearThrowFlag();
      }
      break;
    }
    case LifeStatus::kHit:
      if (visuals && visuals->slotHasModel(2)) visuals->setDisplayState(2);
      break;
    case LifeStatus::kKilled:
      if (visuals && visuals->slotHasModel(3)) visuals->setDisplayState(3);
      clearThrowFlag();
      break;
    default:
      break;
  }
}

void MStatus::checkDamageSmoke(const EntityId& killer) {
  if (_owner->objectType() != ObjectTypes::ControlledAircraft || !(_damage > 0.0f)) return;
  if (MCockpit* cockpit = _owner->cockpit()) {
    // The weapon may already be gone; the cockpit then gets type code 0.
    const CEntity* hitter = EntityDirectory::find(killer);
    cockpit->onHit(_damage, killer.pack(), hitter ? typeCodeOf(hitter) : 0);
  }
  // A non-zero event id means a trail was already started, so further hits do not add a second
  // emitter. Damage 0.3 smokes for 20 and then stops; at 0.6 endSmokeTrail returns early, the
  // trail goes on and the id stays set.
  if (_damage >= 0.25f && _smokeEventId == 0) {
    _smokeEventId =
        scheduleSimEvent(std::make_unique<EndSmokeTrailEvent>(_owner), currentSimTime() + kSmokeDuration, 0.0);
    entityWorldHooks().addSmokeTrail(_owner, 2);
  }
}

void MStatus::endSmokeTrail() {
  if (_damage >= 0.5f) return;  // a badly damaged entity keeps smoking
  entityWorldHooks().removeSmokeTrail(_owner);
  cancelSimEvent(_smokeEventId);
}

// With a killer the report comes after 5, with the launcher's id or 0 if it no longer exists.
// Without one, only a controlled aircraft is reported, as a crash after 2.5; other entities get no
// report.
void MStatus::scheduleRadioReport(const EntityId& killer) {
  if (_status != LifeStatus::kDestroyed && _status != LifeStatus::kKilled) return;
  const SimTime now = currentSimTime();
  std::unique_ptr<SimEvent> report;
  SimTime delay = 0.0;
  if (!killer.isNull()) {
    const CEntity* launcher = launcherOf(killer);
    report = std::make_unique<FlightControllerReport>(launcher ? launcher->id().pack() : 0, _owner->id().pack());
    delay = kKillReportDelay;
  } else if (_owner->objectType() == ObjectTypes::ControlledAircraft) {
    report = std::make_unique<FlightControllerCrashedReport>(_owner->id().pack());
    delay = kCrashReportDelay;
  }
  if (!report) return;
  // A newer report replaces one that has not been spoken yet.
  cancelSimEvent(_radioReportEventId);
  _radioReportEventId = scheduleSimEvent(std::move(report), now + delay, 0.0);
}

// Runs the leave steps of the old mode, then the enter steps of the new one. A switch to the
// current mode does nothing. Going from BRAIN_CONTROLLED to UNCONTROLLED calls transferControl in
// both halves, so the brain has to accept the repeated call.
void MStatus::switchControlStatus(int mode) {
  const int old = _controlMode;
  if (mode == old || old < UNCONTROLLED || old > MASTER_CONTROLED) return;
  MBrain* brain = _owner->brain();
  switch (old) {
    case BRAIN_CONTROLLED:
      if (brain) brain->transferControl();
      break;
    case MISSION_CONTROLLED:
      if (brain) brain->transferControl();
      if (EntityScenarioLink* link = _owner->scenarioLink()) link->killScenario();
      break;
    case PLAYER_CONTROLLED:
      // Cockpit and player collision setup belong to the machine with authority; elsewhere only
      // the mode changes.
      if (!remoteOnly(_owner)) {
        stopCockpit();
        if (CollisionParticipant* collision = _owner->collision()) collision->configure(0);
      }
      break;
    default:
      break;
  }
  // An out-of-range mode is not stored, but the old mode's leave steps have already run by now.
  if (mode < UNCONTROLLED || mode > MASTER_CONTROLED) return;
  // Leaving the mission mode may already have switched to UNCONTROLLED through the
  // scenario's end; entering goes on from the requested mode either way.
  switch (mode) {
    case UNCONTROLLED:
      if (brain) brain->transferControl();
      break;
    case BRAIN_CONTROLLED:
      if (brain) brain->start();
      break;
    case MISSION_CONTROLLED:
      if (EntityScenarioLink* link = _owner->scenarioLink()) link->startScripts();
      if (brain) brain->start();
      break;
    case PLAYER_CONTROLLED:
      if (!remoteOnly(_owner)) {
        // The player pointers are set before the cockpit starts and the controls are read, so code
        // reached from there already sees this entity as the player's.
        playerEntityPtr = _owner;
        playerAircraftPtr = _owner;
        playerEntityIdCopy() = _owner->id();
        playerCockpitPtr = _owner->cockpit();
        if (MCockpit* cockpit = _owner->cockpit()) cockpit->start();
        readPlayerControls(_owner);
        if (CollisionParticipant* collision = _owner->collision()) collision->configure(1);
      }
      break;
    default:
      break;
  }
  // Written last: anything called from the steps above still reads the old mode.
  _controlMode = mode;
}

void MStatus::switchMotionToAircraft(const SixDegFreedom* pose) {
  MMotion* motion = _owner->motion();
  if (!motion) return;
  const SimTime now = currentSimTime();
  // The aircraft type has to be selected on the pending motion before the switch below makes it
  // current.
  if (auto* aircraft = dynamic_cast<AircraftMotion*>(motion->setMotionType(MT_AIRCRAFT)))
    aircraft->selectAircraftType(typeCodeOf(_owner));
  SixDegFreedom start = motion->location(now);
  // A pose with zero position and zero angles counts as not given, and the entity goes on from its
  // present location.
  if (pose && !(pose->linVec == zeroVector() && pose->angVec.pitch.value() == 0.0f &&
                pose->angVec.roll.value() == 0.0f && pose->angVec.yaw.value() == 0.0f))
    start = *pose;
  motion->switchToPendingMotionAt(now, start, Vector3(200.0f, 200.0f, 0.0f));
}

// Starts the current mode's work again without changing the mode. Only player control uses the
// pose; a brain resumes from the present location, and UNCONTROLLED does nothing.
void MStatus::restoreControl(const SixDegFreedom* pose) {
  MBrain* brain = _owner->brain();
  switch (_controlMode) {
    case BRAIN_CONTROLLED:
      if (brain) {
        switchMotionToAircraft(nullptr);
        brain->start();
      }
      break;
    case MISSION_CONTROLLED:
      if (EntityScenarioLink* link = _owner->scenarioLink()) link->startScripts();
      if (brain) brain->start();
      break;
    case PLAYER_CONTROLLED:
      switchMotionToAircraft(pose);
      if (!remoteOnly(_owner)) readPlayerControls(_owner);
      break;
    default:
      break;
  }
}

// Without force a destroyed entity is left untouched, and a killed one gets back its shape, sound
// and visuals but stays killed and without control. With force, or from intact or hit, control is
// restored and the status record starts afresh.
void MStatus::revive(int force, const SixDegFreedom* pose) {
  if (_status == LifeStatus::kDestroyed && !force) return;
  if (MShape* shape = _owner->shape()) shape->activate();
  if (EntitySound* sound = _owner->sound()) sound->startSound(0);
  if (_status != LifeStatus::kKilled || force) restoreControl(pose);
  if (_status == LifeStatus::kKilled && !force) {
    updateVisualState();
    return;
  }
  _status = LifeStatus::kIntact;
  // The request must be reset too. A leftover kKilled would survive requestStatus at damage 0.1,
  // and the next setStatus would kill the entity at once.
  _requestedStatus = LifeStatus::kIntact;
  _killerId = nullEntityId();
  _damage = 0.0f;
  updateVisualState();
}

SixDegFreedom MStatus::nextRespawnPose() {
  // The shifts change the stored pose itself, so repeated calls wander from the place of
  // destruction. From x 20000 the result is 30000 or 10000, and y is drawn separately. Height is
  // fixed, pitch and roll are levelled and yaw is kept.
  _respawnPose.linVec.x += (kov::platform::randomNext() & 1) ? kRespawnShift : -kRespawnShift;
  _respawnPose.linVec.y += (kov::platform::randomNext() & 1) ? kRespawnShift : -kRespawnShift;
  _respawnPose.linVec.z = kRespawnHeight;
  _respawnPose.angVec.pitch = Angle(0.0f);
  _respawnPose.angVec.roll = Angle(0.0f);
  if (MShape* shape = _owner->shape()) shape->placeAt(currentSimTime());
  if (MMotion* motion = _owner->motion()) motion->computeEntityKind();
  return _respawnPose;
}

void MStatus::revivePlayer() {
  // Works only after control was lost, as onHit and onDestroyedOrKilled leave it.
  if (_controlMode != UNCONTROLLED) return;
  const bool networked = isNetworkedGame();
  const bool authority = hasAuthority(_owner);
  if (networked && authority) {
    RevivedNetMessage message(_owner->id());
    const SimTime stamp = 0.0;
    sendNetMessage(&message, &stamp);
  }
  const SixDegFreedom pose = nextRespawnPose();
  if (MCockpit* cockpit = _owner->cockpit()) cockpit->reset();
  // The mode has to change before revive, because restoreControl acts on the stored mode and uses
  // the pose only under player control. The cockpit is reset first since the switch starts it.
  switchControlStatus(PLAYER_CONTROLLED);
  revive(1, &pose);
  if (MMotion* motion = _owner->motion()) motion->location(currentSimTime() + 1.0);
  if (networked && authority && multiplayerSessionPtr)
    multiplayerSessionPtr->setAircraftControl(_owner->id().pack(), PLAYER_CONTROLLED);
  if (auto* thrower = dynamic_cast<SubpartThrowMotion*>(_owner->subpartMotion())) thrower->findSubparts();
  // finishDestruction detached the collision, and switchControlStatus sets it up only where this
  // machine has authority, so it is configured here for both cases.
  if (CollisionParticipant* collision = _owner->collision()) collision->configure(1);
  if (networked && !authority) {
    // In a networked session updateVisualState does not reset an intact entity's look, so it is
    // done here for the remote copy.
    if (EntityVisuals* visuals = _owner->visuals()) visuals->setDisplayState(1);
    clearThrowFlag();
  }
}

void MStatus::handleExplosion(const EntityId& weaponId, const ExplosionRecord& record) {
  if (playerImmunityApplies(_owner)) return;
  if (weaponId.parentId() == _owner->id()) return;  // never its own launcher
  DamageAssessment* assessment = _owner->damageAssessment();
  if (!assessment) return;
  // The assessment starts from the present damage and writes the new total, not an increment.
  float newDamage = _damage;
  const int destroyed = assessment->assess(0, record.pose, record.time, record.power, record.radius, newDamage);
  // A rise below 0.01 is dropped: from 0.30 to 0.305 nothing happens, while 0.32 goes on. A
  // destroying hit passes whatever the rise.
  if (!destroyed && !(newDamage - _damage >= 0.01f)) return;
  // Damage is not applied locally without authority. The hit goes to the peer that owns the
  // entity, or to all players when no receiver names one.
  if (isNetworkedGame() && !hasAuthority(_owner)) {
    const EntityNetReceiver* receiver = _owner->netReceiver();
    HitNetMessage message(_owner->id(), receiver ? receiver->authorityPeer() : NetMsg::kAllPlayers, weaponId.pack(),
                          destroyed, newDamage);
    const SimTime stamp = 0.0;
    sendNetMessage(&message, &stamp);
    return;
  }
  applyDamage(weaponId, destroyed, newDamage);
}

void MStatus::applyDamage(const EntityId& weaponId, int destroyed, float damage) {
  CEntity* launcher = launcherOf(weaponId);
  if (!launcher) return;
  // Comes before the weapon lookup, so the player still feels a hit whose weapon has already gone,
  // though the damage below is then not applied.
  playerHitEffects(weaponId, destroyed, damage);
  if (!EntityDirectory::find(weaponId)) return;
  // Saved because setStatus overwrites the damage that the comparison at the end needs.
  const float oldDamage = _damage;
  _killerId = weaponId;
  if (!destroyed) {
    // Status -1 lies outside 1 to 5, so requestStatus picks the status from the damage.
    if (damage > 0.0f) setStatus(damage, -1, weaponId);
    if (MBrain* brain = _owner->brain()) brain->setFireTarget(launcher);
  } else {
    setStatus(0.0f, LifeStatus::kKilled, weaponId);
  }
  // The friendly-target check runs only when the player's own shot raised the damage.
  if (isPlayerEntity(launcher) && oldDamage < damage)
    FriendlyTargetWarning::check(launcher->id().pack(), _owner->id().pack());
}

void MStatus::playerHitEffects(const EntityId& weaponId, int destroyed, float damage) {
  if (!isPlayerEntity(_owner)) return;
  EntityWorldHooks& hooks = entityWorldHooks();
  if (const CEntity* weapon = EntityDirectory::find(weaponId)) {
    const int code = typeCodeOf(weapon);
    if (isAttackForceWeapon(code))
      hooks.forceFeedback(ForceEffect::AttackedForce);
    else if (code == 565)
      hooks.forceFeedback(ForceEffect::AttackedWeakForce);
  }
  if (destroyed) {
    // The injured effect keeps running until stopped, so it ends before the crash effect starts.
    if (playerInjured) {
      hooks.forceFeedback(ForceEffect::StopInjured);
      playerInjured = false;
    }
    hooks.forceFeedback(ForceEffect::Crash);
  } else if (damage > 0.5f && !playerInjured) {
    hooks.forceFeedback(ForceEffect::Injured);
    playerInjured = true;
  }
}

void SetFinalStatusEvent::execute() {
  if (_entity) postGameEvent(GEV_PLAYER_OUT, static_cast<std::int32_t>(_entity->id().pack()));
}

void EndSmokeTrailEvent::execute() {
  // The status is looked up when the event runs, so an entity without one is skipped.
  if (MStatus* status = _entity ? _entity->status() : nullptr) status->endSmokeTrail();
}
