// The network receiver of an entity (slot 3): whether this machine has authority over
// the entity, and the decoder of the entity messages addressed to it.
#pragma once

#include <cstdint>

#include "entity/net_bit_stream.h"

class CEntity;

class EntityNetReceiver {
 public:
  // Authority in single player and on the host; a client's receiver names the local
  // player as the peer.
  explicit EntityNetReceiver(CEntity* owner);
  virtual ~EntityNetReceiver() = default;
  EntityNetReceiver(const EntityNetReceiver&) = delete;
  EntityNetReceiver& operator=(const EntityNetReceiver&) = delete;

  // Applies a status (26), script (28, 29), hit (30) or collision (32) message: 1 for
  // those types (also when the message is dropped), 0 for any other. In a network game
  // status and script messages about an entity held by this machine are dropped, and
  // hit messages about one held elsewhere.
  virtual int handleMessage(NetBitStream& stream, int type, int unused);
  virtual void takeAuthority() { _localAuthority = 1; }
  virtual void giveAuthority(int32_t peer) {
    _authorityPeer = peer;
    _localAuthority = 0;
  }

  CEntity* owner() const { return _owner; }
  bool localAuthority() const { return _localAuthority != 0; }
  int32_t authorityPeer() const { return _authorityPeer; }

 private:
  CEntity* _owner;
  uint8_t _localAuthority = 1;
  int32_t _authorityPeer = 0;
};

// The controlled aircraft's receiver: also brings the aircraft back on a revival (27).
class AircraftNetReceiver : public EntityNetReceiver {
 public:
  using EntityNetReceiver::EntityNetReceiver;
  int handleMessage(NetBitStream& stream, int type, int unused) override;
};

// Routes a received entity message to the receiver of the entity its key names; a
// message about an unknown entity (or one without a receiver) is dropped. Returns what
// the receiver returned, 0 when dropped.
int dispatchEntityNetMessage(NetBitStream& stream);
