#include "entity/net_receiver.h"

#include "entity/collision_participant.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/net_message.h"
#include "entity/scenario_link.h"
#include "entity/status.h"
#include "kernel/sim_unit.h"
#include "net/net_game.h"

namespace {

// The message must name the receiver's own entity; anything else is dropped.
bool namesOwner(const NetMessage& message, const CEntity* owner) {
  return owner && EntityDirectory::findByPackedId(message.entityKey()) == owner;
}

}  // namespace

EntityNetReceiver::EntityNetReceiver(CEntity* owner) : _owner(owner) {
  if (netGameActive != 0 && netHostFlag == 0) {
    _localAuthority = 0;
    _authorityPeer = localPlayerNumber;
  }
}

int EntityNetReceiver::handleMessage(NetBitStream& stream, int type, int) {
  // Status and script changes come only from the machine that holds the entity: one that
  // claims to change an entity held here is not followed. Hits go the other way: only
  // the machine that holds the entity applies them.
  const bool heldHere = netGameActive != 0 && _localAuthority != 0;
  const bool heldElsewhere = netGameActive != 0 && _localAuthority == 0;
  switch (type) {
    case NetMsg::kStatus: {
      StatusNetMessage message;
      if (heldHere || !message.unpack(stream) || !namesOwner(message, _owner)) return 1;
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
      NetMessage header(type, NetMsg::kAllPlayers, nullEntityId());
      if (heldHere || !header.unpack(stream) || !namesOwner(header, _owner)) return 1;
      if (EntityScenarioLink* link = _owner->scenarioLink())
        (type == NetMsg::kMotionScript ? link->motionScript() : link->triggerScript()).handleNetMessage(stream);
      return 1;
    }
    case NetMsg::kHit: {
      HitNetMessage message;
      if (heldElsewhere || !message.unpack(stream) || !namesOwner(message, _owner) || message.sourceKey() == 0)
        return 1;
      const CEntity* source = EntityDirectory::findByPackedId(message.sourceKey());
      if (!source) return 1;
      if (MStatus* status = _owner->status()) status->applyDamage(source->id(), message.destroyed(), message.amount());
      return 1;
    }
    case NetMsg::kCollision: {
      CollisionNetMessage message;
      if (!message.unpack(stream) || !namesOwner(message, _owner) || message.otherKey() == 0) return 1;
      CEntity* other = EntityDirectory::findByPackedId(message.otherKey());
      if (!other) return 1;
      if (CollisionParticipant* collision = _owner->collision()) collision->respond(currentSimTime(), other);
      return 1;
    }
    default:
      return 0;
  }
}

int AircraftNetReceiver::handleMessage(NetBitStream& stream, int type, int unused) {
  if (type == NetMsg::kRevived) {
    RevivedNetMessage message;
    if (message.unpack(stream) && namesOwner(message, owner()))
      if (MStatus* status = owner()->status()) status->revivePlayer();
    return 1;
  }
  return EntityNetReceiver::handleMessage(stream, type, unused);
}

int dispatchEntityNetMessage(NetBitStream& stream) {
  NetMessage header(0, NetMsg::kAllPlayers, nullEntityId());
  if (!header.unpack(stream)) return 0;
  CEntity* entity = EntityDirectory::findByPackedId(header.entityKey());
  EntityNetReceiver* receiver = entity ? entity->netReceiver() : nullptr;
  if (!receiver) return 0;
  return receiver->handleMessage(stream, header.type(), 0);
}
