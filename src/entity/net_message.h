// The entity messages (status, revival, script jump, hit, collision) and the scenario
// event. Every decoder reports whether the message's bits were all there.
#pragma once

#include <cstdint>

#include "entity/entity_id.h"
#include "net/net_communicator.h"
#include "net/net_message.h"
#include "kernel/sim_time.h"

// Type 26: damage (10 signed bits), status (16), killer key (32).
class StatusNetMessage : public NetMessage {
 public:
  explicit StatusNetMessage(const EntityId& id = nullEntityId(), float damage = 0.0f, int status = 0,
                            uint32_t killerKey = 0);
  int damageField() const { return _damageField; }
  float damage() const { return static_cast<float>(_damageField) * NetMsg::kWireToDamage; }
  int status() const { return _status; }
  uint32_t killerKey() const { return _killerKey; }

 protected:
  void packFields(NetBitStream& stream) const override;
  void unpackFields(NetBitStream& stream) override;

 private:
  int32_t _damageField;
  int32_t _status;
  uint32_t _killerKey;
};

// Type 27: a player's aircraft was revived; no fields.
class RevivedNetMessage : public NetMessage {
 public:
  explicit RevivedNetMessage(const EntityId& id = nullEntityId()) : NetMessage(NetMsg::kRevived, NetMsg::kAllPlayers, id.pack()) {}
};

// Types 28 (motion script) and 29 (trigger script): flag (0 jump, 1 advance), entry id
// (16 bits) and the owner's position (three 22-bit fixed-point values).
class ScriptNetMessage : public NetMessage {
 public:
  explicit ScriptNetMessage(int type = NetMsg::kMotionScript, const EntityId& id = nullEntityId(), int flag = 0,
                            int entryId = 0, const float position[3] = nullptr);
  int scriptFlag() const { return _scriptFlag; }
  int entryId() const { return _entryId; }
  int32_t coordinate(int i) const { return _coordinates[i]; }

 protected:
  void packFields(NetBitStream& stream) const override;
  void unpackFields(NetBitStream& stream) override;

 private:
  int32_t _scriptFlag;
  int32_t _entryId;
  int32_t _coordinates[3] = {0, 0, 0};
};

// Type 30: source key (32), destroyed flag (1), amount (10 signed bits).
class HitNetMessage : public NetMessage {
 public:
  explicit HitNetMessage(const EntityId& id = nullEntityId(), int destination = NetMsg::kAllPlayers,
                         uint32_t sourceKey = 0, int destroyed = 0, float amount = 0.0f);
  uint32_t sourceKey() const { return _sourceKey; }
  int destroyed() const { return _destroyed; }
  int amountField() const { return _amountField; }
  float amount() const { return static_cast<float>(_amountField) * NetMsg::kWireToDamage; }

 protected:
  void packFields(NetBitStream& stream) const override;
  void unpackFields(NetBitStream& stream) override;

 private:
  uint32_t _sourceKey;
  int32_t _destroyed;
  int32_t _amountField;
};

// Type 32: the other entity's key (32).
class CollisionNetMessage : public NetMessage {
 public:
  explicit CollisionNetMessage(const EntityId& id = nullEntityId(), int destination = NetMsg::kAllPlayers,
                               uint32_t otherKey = 0)
      : NetMessage(NetMsg::kCollision, destination, id.pack()), _otherKey(otherKey) {}
  uint32_t otherKey() const { return _otherKey; }

 protected:
  void packFields(NetBitStream& stream) const override;
  void unpackFields(NetBitStream& stream) override;

 private:
  uint32_t _otherKey;
};

// Type 31: scenario event number (16 bits); no entity key.
class ScenarioEventNetMessage : public NetMessageBase {
 public:
  explicit ScenarioEventNetMessage(int eventNumber = 0, int destination = NetMsg::kAllPlayers)
      : NetMessageBase(NetMsg::kScenarioEvent, destination), _eventNumber(eventNumber) {}
  int eventNumber() const { return _eventNumber; }

 protected:
  void packFields(NetBitStream& stream) const override;
  void unpackFields(NetBitStream& stream) override;

 private:
  int32_t _eventNumber;
};

// Reads a scenario-event message and, for type 31, raises that scenario event as one
// received from the network. Returns 1.
int receiveScenarioEventMessage(NetBitStream& stream, int unused);

// Damage fraction to its wire value: x 51.1 truncated.
int32_t damageToWire(float damage);
