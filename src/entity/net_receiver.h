// The network receiver of an entity (slot 3): whether this machine decides for the entity
// (its authority) and, when it does not, which player's machine does; and the decoder of
// the entity messages addressed to it.
//
// A receiver follows a state message only from the entity's authority; where this machine
// is the authority it accepts from the others only the requests that are theirs to make
// (hits and collisions). Every number of a message is checked before it is used; a
// message with a bad field changes nothing.
#pragma once

#include <cstdint>

#include "net/net_bit_stream.h"
#include "net/net_communicator.h"

class CEntity;

class EntityNetReceiver {
 public:
  // Authority in single player and on the host; on a client the authority is the host
  // (defaultAuthorityPeer).
  explicit EntityNetReceiver(CEntity* owner);
  virtual ~EntityNetReceiver() = default;
  EntityNetReceiver(const EntityNetReceiver&) = delete;
  EntityNetReceiver& operator=(const EntityNetReceiver&) = delete;

  // Applies a status (26), script (28, 29), hit (30) or collision (32) message from player
  // sender: 1 for those types (also when the message is dropped), 0 for any other.
  virtual int handleMessage(NetBitStream& stream, int type, int sender);
  // This machine becomes the authority.
  virtual void enable() { _localAuthority = 1; }
  // Player peer's machine becomes the authority.
  virtual void disable(int32_t peer) {
    _authorityPeer = peer;
    _localAuthority = 0;
  }

  CEntity* owner() const { return _owner; }
  bool localAuthority() const { return _localAuthority != 0; }
  int32_t authorityPeer() const { return _authorityPeer; }
  // Whether player sender's machine decides for the entity.
  bool isAuthority(int sender) const { return _localAuthority == 0 && sender == _authorityPeer; }

 protected:
  // The message's key names this receiver's entity.
  bool namesOwner(std::uint32_t key) const;

 private:
  CEntity* _owner;
  uint8_t _localAuthority = 1;
  int32_t _authorityPeer = 0;
};

// The controlled aircraft's receiver: radar locks (8), the flight model's and the control
// loops' messages (9 to 23), cockpit commands and failures (16, 17), revivals (27),
// wingman commands (33) and mission audio (34). Enabling it shows the weapon models of
// its stations, disabling hides them.
class AircraftNetReceiver : public EntityNetReceiver {
 public:
  explicit AircraftNetReceiver(CEntity* owner);
  int handleMessage(NetBitStream& stream, int type, int sender) override;
  void enable() override;
  void disable(int32_t peer) override;
  // Types 9 to 13, 21 and 23.
  int handleAutopilotMessage(NetBitStream& stream, int type, int sender);
  bool storesVisible() const { return _storesVisible; }

 private:
  bool _storesVisible = true;
};

// Routes a received entity message from player sender to the receiver of the entity its
// key names; a message about an unknown entity (or one without a receiver) is dropped.
// Returns what the receiver returned, 0 when dropped.
int dispatchEntityNetMessage(NetBitStream& stream, int sender);

// The communicator's way to the entities and the scenario (installed by the world).
class EntityNetRouting final : public NetEntityReceivers {
 public:
  int receiveEntityMessage(NetBitStream& stream, int type, int sender) override;
  int receiveScenarioMessage(NetBitStream& stream, int sender) override;
};
