/*
 * Routes each received entity message to the receiver of the entity its key names, which checks
 * sender, completeness and key before it touches the entity. The dispatcher reads the header to
 * find the entity, then rewinds so that the handler can decode the message from its start. An
 * aircraft's receiver offers the message to the base handler first and looks only at types that
 * one did not recognise. A result of 1 means the type was recognised, even when the message was
 * dropped. Which senders are heard depends on the authority state, set at construction and
 * switched by enable and disable.
 */
#include "entity/net_receiver.h"

#include <cmath>

#include "autopilot/autopilot.h"
#include "autopilot/loop_messages.h"
#include "cockpit/mcockpit.h"
#include "entity/collision_participant.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/net_message.h"
#include "entity/scenario_link.h"
#include "entity/status.h"
#include "flight/aircraft_motion.h"
#include "flight/flight_net_state.h"
#include "kernel/game_events.h"
#include "kernel/sim_unit.h"
#include "mission/formation_manager.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "net/aircraft_messages.h"
#include "net/net_game.h"

namespace {

// The motion type of the fixed-wing flight model.
constexpr int kAircraftMotionType = 30;
// The motion input a received flight-model value becomes.
constexpr std::int32_t kFlightValueInput = 24;

// The aircraft's current motion when it is the fixed-wing flight model.
AircraftMotion* aircraftMotionOf(const CEntity* entity) {
  MMotion* unit = entity ? entity->motion() : nullptr;
  ModelMotion* current = unit ? unit->currentMotion() : nullptr;
  // The type number is tested before the cast, and failing either test gives null, so callers need
  // a single check.
  if (!current || current->motionType() != kAircraftMotionType) return nullptr;
  return dynamic_cast<AircraftMotion*>(current);
}

Autopilot* autopilotOf(AircraftMotion* motion) {
  return motion ? dynamic_cast<Autopilot*>(motion->autopilot()) : nullptr;
}

// A key of 0 names nobody; any other key must name an entity that exists.
bool knownOrNone(std::uint32_t key) { return key == 0 || EntityDirectory::findByPackedId(key) != nullptr; }

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// In single player and on the host the member defaults stand: local authority, which makes
// isAuthority false for every sender.
EntityNetReceiver::EntityNetReceiver(CEntity* owner) : _owner(owner) {
  if (netGameActive != 0 && netHostFlag == 0) {
    _localAuthority = 0;
    _authorityPeer = defaultAuthorityPeer;
  }
}

bool EntityNetReceiver::namesOwner(std::uint32_t key) const {
  // Goes through the directory instead of comparing ids, so the owner must still be registered
  // under the key for a message to reach it.
  return _owner && key != 0 && EntityDirectory::findByPackedId(key) == _owner;
}

int EntityNetReceiver::handleMessage(NetBitStream& stream, int type, int sender) {
  switch (type) {
    case NetMsg::kStatus: {
      // A change of status comes only from the machine that decides for the entity.
      StatusNetMessage message;
      // isAuthority is false while this machine decides for the entity, so a status from another
      // machine cannot override the local one.
      if (!isAuthority(sender) || !message.unpack(stream) || !namesOwner(message.entityKey())) return 1;
      // The damage field is signed, so a negative can arrive: raw 0x3FF decodes to -1. The status
      // is unsigned on the wire, and only values up to kKilled pass.
      if (message.status() < 0 || message.status() > LifeStatus::kKilled || message.damage() < 0.0f) return 1;
      // A killer that no longer exists does not stop the change: it applies without one.
      EntityId killer = nullEntityId();
      if (message.killerKey() != 0)
        if (const CEntity* found = EntityDirectory::findByPackedId(message.killerKey())) killer = found->id();
      if (MStatus* status = _owner->status()) status->setStatus(message.damage(), message.status(), killer);
      return 1;
    }
    case NetMsg::kMotionScript:
    case NetMsg::kTriggerScript: {
      // Peek at the key without consuming the script's own reading.
      NetMessage header(type, NetMsg::kAllPlayers, 0);
      if (!isAuthority(sender) || !header.unpack(stream) || !namesOwner(header.entityKey())) return 1;
      // The script unpacks the whole message itself, then jumps to the named entry or advances
      // from it.
      if (EntityScenarioLink* link = _owner->scenarioLink())
        (type == NetMsg::kMotionScript ? link->motionScript() : link->triggerScript()).handleNetMessage(stream);
      return 1;
    }
    case NetMsg::kHit: {
      // A hit is a request to the machine that decides for the entity.
      HitNetMessage message;
      if (!localAuthority() || !message.unpack(stream) || !namesOwner(message.entityKey()) || message.sourceKey() == 0)
        return 1;
      const CEntity* source = EntityDirectory::findByPackedId(message.sourceKey());
      // Unlike the killer in a status message, the source is required, because applyDamage is
      // given its id.
      if (!source) return 1;
      if (MStatus* status = _owner->status()) status->applyDamage(source->id(), message.destroyed(), message.amount());
      return 1;
    }
    case NetMsg::kCollision: {
      // A request to the authority, or the authority's own report.
      CollisionNetMessage message;
      // The two accepted cases exclude each other: with local authority any sender may ask,
      // without it only the authority peer is heard. On a client, a collision reported by a third
      // player is dropped.
      if ((!localAuthority() && !isAuthority(sender)) || !message.unpack(stream) || !namesOwner(message.entityKey()) ||
          message.otherKey() == 0)
        return 1;
      CEntity* other = EntityDirectory::findByPackedId(message.otherKey());
      // An entity cannot collide with itself, so a message naming the owner twice is dropped.
      if (!other || other == _owner) return 1;
      // The response uses this machine's current time, since the message carries none of its own.
      if (CollisionParticipant* collision = _owner->collision()) collision->respond(currentSimTime(), other);
      return 1;
    }
    default:
      return 0;
  }
}

// Repeats the base constructor's test so that the stores flag agrees with the authority. On a
// client, kHostPlayer replaces the peer the base constructor stored. Calls made from a constructor
// stop at this class's own enable and disable, so an override in a further derived class would not
// run here.
AircraftNetReceiver::AircraftNetReceiver(CEntity* owner) : EntityNetReceiver(owner) {
  if (netGameActive != 0 && netHostFlag == 0)
    disable(NetMsg::kHostPlayer);
  else
    enable();
}

void AircraftNetReceiver::enable() {
  EntityNetReceiver::enable();
  _storesVisible = true;
}

// The base call records the new peer; the stores flag must change with it, so that it stays true
// exactly while this machine has the authority.
void AircraftNetReceiver::disable(int32_t peer) {
  EntityNetReceiver::disable(peer);
  _storesVisible = false;
}

int AircraftNetReceiver::handleMessage(NetBitStream& stream, int type, int sender) {
  // Any non-zero result ends the handling here, including a message the base handler recognised
  // but dropped.
  if (const int used = EntityNetReceiver::handleMessage(stream, type, sender)) return used;
  CEntity* entity = owner();
  switch (type) {
    case NetMsg::kRadarLock: {
      // Only the locker's machine says whom it locks.
      RadarLockMessage message;
      if (!message.unpack(stream) || !namesOwner(message.entityKey()) || message.lockerKey() == 0) return 1;
      CEntity* locker = EntityDirectory::findByPackedId(message.lockerKey());
      const EntityNetReceiver* lockerReceiver = locker ? locker->netReceiver() : nullptr;
      if (!lockerReceiver || !lockerReceiver->isAuthority(sender)) return 1;
      // The cockpit's threat list takes the lock when it has one.
      return 1;
    }
    case 9:
    case 10:
    case NetMsg::kLoopSide:
    case NetMsg::kLoopPhase:
    case NetMsg::kLoopVector:
    case NetMsg::kLeadPoint:
    case NetMsg::kLoopPath: return handleAutopilotMessage(stream, type, sender);
    case NetMsg::kCockpitCommand: {
      CockpitCommandMessage message;
      if (!isAuthority(sender) || !message.unpack(stream) || !namesOwner(message.entityKey())) return 1;
      // Codes outside 1 to GEV_LAST are dropped before the cockpit sees them.
      if (message.code() < 1 || message.code() > GEV_LAST) return 1;
      const std::int32_t data[2] = {message.argument(0), message.argument(1)};
      MCockpit::handleCommand(entity->cockpit(), message.code(), data, message.commandFlag());
      return 1;
    }
    case NetMsg::kCockpitFailure: {
      CockpitFailureMessage message;
      if (!isAuthority(sender) || !message.unpack(stream) || !namesOwner(message.entityKey())) return 1;
      if (message.failure() < CockpitFailureMessage::kFirstFailure ||
          message.failure() > CockpitFailureMessage::kLastFailure)
        return 1;
      // The cockpit applies the failure when it has failures.
      return 1;
    }
    case NetMsg::kAircraftPosition:
    case NetMsg::kFlightPose:
    case NetMsg::kFlightState: {
      NetMessage header(type, NetMsg::kAllPlayers, 0);
      if (!isAuthority(sender) || !header.unpack(stream) || !namesOwner(header.entityKey())) return 1;
      // The header was read only to check the key. The flight model gets the buffer from its first
      // byte, header included, because it decodes the message itself.
      const auto bytes = stream.bytes();
      // An aircraft currently under another kind of motion ignores the state, and the message
      // still counts as handled.
      if (AircraftMotion* motion = aircraftMotionOf(entity)) motion->receiveFlightState(bytes.data(), bytes.size());
      return 1;
    }
    case NetMsg::kFlightValue: {
      NetMessage header(type, NetMsg::kAllPlayers, 0);
      if (!isAuthority(sender) || !header.unpack(stream) || !namesOwner(header.entityKey())) return 1;
      // The flight model's reader bounds the value (fuel, 0 to 1e7 pounds).
      flightnet::FlightMessage m;
      const auto bytes = stream.bytes();
      // The decoder works from the raw bytes and finds its own type, which must agree with the one
      // dispatched before the fuel field is used.
      if (!flightnet::unpackFlightMessage(bytes.data(), bytes.size(), m) || m.type != NetMsg::kFlightValue) return 1;
      MotionInput input;
      input.type = kFlightValueInput;
      input.time = 0.0;
      input.value1 = m.fuel;
      if (!std::isfinite(input.value1)) return 1;
      // The value goes in as an ordinary motion input through the motion unit, so no test for the
      // fixed-wing model is made here.
      if (MMotion* unit = entity->motion()) unit->onMotionInput(input);
      return 1;
    }
    case NetMsg::kRevived: {
      RevivedNetMessage message;
      if (!isAuthority(sender) || !message.unpack(stream) || !namesOwner(message.entityKey())) return 1;
      if (MStatus* status = entity->status()) status->revivePlayer();
      return 1;
    }
    case NetMsg::kWingmanCommand: {
      // The flight's leader commands its wingman: only the leader's machine may (the
      // wingman's own authority where the flight has no other leader).
      WingmanCommandMessage message;
      if (!message.unpack(stream) || !namesOwner(message.entityKey())) return 1;
      const CEntity* leader = frmtnMngrPtr ? frmtnMngrPtr->getLeaderOf(entity) : nullptr;
      const EntityNetReceiver* speaker = leader && leader != entity ? leader->netReceiver() : this;
      // A leader without a receiver leaves nobody entitled to command, so the message is dropped.
      // It is also dropped when this machine decides for the leader, since isAuthority is then
      // false for every sender.
      if (!speaker || !speaker->isAuthority(sender)) return 1;
      // Key 0 is a command without a target. A non-zero key that finds no entity drops the whole
      // command, so the wingman never receives it with its target missing.
      if (!knownOrNone(message.targetKey())) return 1;
      CEntity* target = message.targetKey() == 0 ? nullptr : EntityDirectory::findByPackedId(message.targetKey());
      if (MBrain* brain = entity->brain()) brain->setWingmanCommand(message.command(), target);
      return 1;
    }
    case NetMsg::kMissionAudio: {
      MissionAudioMessage message;
      if (!isAuthority(sender) || !message.unpack(stream) || !namesOwner(message.entityKey())) return 1;
      if (scnMngrPtr) scnMngrPtr->playAudioItem(message.item());
      return 1;
    }
    default:
      return 0;
  }
}

int AircraftNetReceiver::handleAutopilotMessage(NetBitStream& stream, int type, int sender) {
  if (type == 10) return 1;
  // This one test covers all the types handled below.
  if (!isAuthority(sender)) return 1;
  CEntity* entity = owner();
  // May be null when another motion is current; the message is still checked in full, and only the
  // steps that need the motion are skipped.
  AircraftMotion* motion = aircraftMotionOf(entity);
  if (type == NetMsg::kAutopilotCommand) {
    NetMessage header(type, NetMsg::kAllPlayers, 0);
    if (!header.unpack(stream) || !namesOwner(header.entityKey())) return 1;
    flightnet::FlightMessage m;
    const auto bytes = stream.bytes();
    if (!flightnet::unpackFlightMessage(bytes.data(), bytes.size(), m)) return 1;
    // A target that is named must exist.
    if (!knownOrNone(m.targetKey)) return 1;
    if (motion) motion->receiveFlightState(bytes.data(), bytes.size());
    return 1;
  }
  // Rewinding makes the read independent of where the caller left the cursor.
  stream.resetCursor();
  LoopMessage m;
  // The decoded type must match the dispatched one, because type selects which member of m is read
  // from here on.
  if (!readLoopMessage(stream, m) || m.type != type) return 1;
  std::uint32_t key = 0;
  // The entity key sits in a different member for each group of types: value, vector or path.
  switch (type) {
    case NetMsg::kLoopSide:
    case NetMsg::kLoopPhase: key = m.value.header.entityKey; break;
    case NetMsg::kLoopVector:
    case NetMsg::kLeadPoint: key = m.vector.header.entityKey; break;
    default: key = m.path.header.entityKey; break;
  }
  if (!namesOwner(key)) return 1;
  if (type == NetMsg::kLoopPath) {
    const LoopPathMessage& path = m.path;
    // These checks come before the first change, so a path with a bad count or vector leaves both
    // the motion and the autopilot as they were.
    if (path.count < 0 || path.count > 31 || !finite(path.position) || !finite(path.velocity)) return 1;
    // Where the deciding copy was when its loop finished, then the loop path itself.
    if (motion)
      motion->setFlightState(path.position, path.velocity, path.bankDegrees * kPiF / 180.0f, path.speedBrake,
                             path.flaps, path.gearDown);
  }
  // A loop path has already set the flight state by now, so the aircraft takes that state even
  // when it has no autopilot to follow the path.
  Autopilot* autopilot = autopilotOf(motion);
  if (!autopilot) return 1;
  switch (type) {
    case NetMsg::kLoopSide:
    case NetMsg::kLoopPhase: autopilot->setRemoteLoopValue(m.value.value); break;
    case NetMsg::kLoopVector:
      // A vector with a NaN or infinite component is dropped here, and the autopilot keeps what it
      // had.
      if (finite(m.vector.point)) autopilot->setRemoteLoopVector(m.vector.point);
      break;
    case NetMsg::kLeadPoint:
      if (finite(m.vector.point)) autopilot->applyRemoteLeafUpdate(m.vector);
      break;
    // The loop path comes last, after the flight state it starts from has been set.
    default: autopilot->applyLoopPath(m.path); break;
  }
  return 1;
}

int dispatchEntityNetMessage(NetBitStream& stream, int sender) {
  NetMessage header(0, NetMsg::kAllPlayers, 0);
  // A header that cannot be read in full names no entity, so nothing is routed.
  if (!header.unpack(stream)) return 0;
  CEntity* entity = EntityDirectory::findByPackedId(header.entityKey());
  EntityNetReceiver* receiver = entity ? entity->netReceiver() : nullptr;
  if (!receiver) return 0;
  // The handler unpacks the header again as part of its own message, so the cursor must go back to
  // the start.
  stream.resetCursor();
  return receiver->handleMessage(stream, header.type(), sender);
}

// The type parameter is left unnamed because the dispatcher takes the type from the message
// header.
int EntityNetRouting::receiveEntityMessage(NetBitStream& stream, int, int sender) {
  return dispatchEntityNetMessage(stream, sender);
}

// Scenario events carry no entity key, so they bypass the directory and go straight to the
// scenario.
int EntityNetRouting::receiveScenarioMessage(NetBitStream& stream, int sender) {
  return receiveScenarioEventMessage(stream, sender);
}
