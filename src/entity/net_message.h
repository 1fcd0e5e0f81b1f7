// Game messages between the machines of a network game: the message base with its
// 11-bit header, the entity message with the packed key of the entity it concerns, and
// the entity messages (status, revival, script jump, hit, collision) and the scenario
// event. Every decoder reports whether the message's bits were all there.
#pragma once

#include <cstdint>

#include "entity/entity_id.h"
#include "entity/net_bit_stream.h"
#include "kernel/sim_time.h"

// Message types routed to entities and to the scenario.
struct NetMsg {
  static constexpr int kStatus = 26;
  static constexpr int kRevived = 27;
  static constexpr int kMotionScript = 28;
  static constexpr int kTriggerScript = 29;
  static constexpr int kHit = 30;
  static constexpr int kScenarioEvent = 31;
  static constexpr int kCollision = 32;
  // The destination that reaches every player.
  static constexpr int kAllPlayers = 9;
  // A damage fraction travels as damage x 51.1 in 10 signed bits.
  static constexpr float kDamageToWire = 51.1f;
  static constexpr float kWireToDamage = 0.019569471f;
  // A script position travels as metres x 1.0485755 in 22 signed bits.
  static constexpr float kMetresToWire = 1.0485755f;
};

class NetMessageBase {
 public:
  static constexpr int kSenderBits = 4;
  static constexpr int kFlagBits = 1;
  static constexpr int kTypeBits = 6;

  NetMessageBase(int type, int destination) : _type(type), _destination(destination) {}
  virtual ~NetMessageBase() = default;

  // Writes the header, then the fields of the message.
  virtual void pack(NetBitStream& stream) const;
  // Reads from the start of the stream what pack wrote; false when bits are missing.
  virtual bool unpack(NetBitStream& stream);
  virtual void afterSend() {}

  virtual void setType(int type) { _type = type; }
  virtual void setSender(int sender) { _sender = sender; }
  virtual void setDestination(int destination) { _destination = destination; }
  virtual void setFlag() { _flag = 1; }
  virtual int type() const { return _type; }
  virtual int sender() const { return _sender; }
  virtual int destination() const { return _destination; }
  virtual int flag() const { return _flag; }
  virtual int headerBits() const { return kSenderBits + kFlagBits + kTypeBits; }

 protected:
  virtual void packFields(NetBitStream&) const {}
  virtual void unpackFields(NetBitStream&) {}

 private:
  int32_t _sender = 0;
  int32_t _flag = 0;
  int32_t _type;
  int32_t _destination;
};

// A message about one entity: its packed key follows the header.
class NetMessage : public NetMessageBase {
 public:
  NetMessage(int type, int destination, const EntityId& id) : NetMessageBase(type, destination), _entityKey(id.pack()) {}
  uint32_t entityKey() const { return _entityKey; }

 protected:
  void packFields(NetBitStream& stream) const override;
  void unpackFields(NetBitStream& stream) override;

 private:
  uint32_t _entityKey;
};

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
  explicit RevivedNetMessage(const EntityId& id = nullEntityId()) : NetMessage(NetMsg::kRevived, NetMsg::kAllPlayers, id) {}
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
      : NetMessage(NetMsg::kCollision, destination, id), _otherKey(otherKey) {}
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

// Hands the message to the communication object for sending (nothing without one).
void sendNetMessage(NetMessageBase* message, const SimTime* timeStamp);

// Reads a scenario-event message and, for type 31, raises that scenario event as one
// received from the network. Returns 1.
int receiveScenarioEventMessage(NetBitStream& stream, int unused);

// Damage fraction to its wire value: x 51.1 truncated.
int32_t damageToWire(float damage);
