/*
 * Converts entity events to fixed-width integer fields and back. Constructors scale floats at
 * once, so a message holds wire values even before it is sent, and an accessor such as damage()
 * gives the truncated figure on the sending machine too. Each unpackFields reads the same widths
 * in the same order as its packFields; fields carry no tags, so a change on one side alone
 * misreads whatever follows. Messages about an entity let NetMessage handle its own fields first.
 */
#include "entity/net_message.h"

#include <cmath>
#include <limits>

#include "mission/scenario_manager.h"
#include "net/net_game.h"
#include "platform/checked_number.h"

namespace {

constexpr int kDamageBits = 10;
constexpr int kStatusBits = 16;
constexpr int kEntryBits = 16;
constexpr int kCoordinateBits = 22;
constexpr int kEventBits = 16;

// Truncates toward zero, saturating values no int can hold; NaN goes as 0.
int32_t truncateToInt(float value) {
  return kov::platform::floatToInt<int32_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                            kov::platform::OutOfRange::kClamp)
      .value_or(0);
}

}  // namespace

// The fraction is lost on the way: 0.5 gives 25.55 and goes as 25, so the receiver sees slightly
// less than 0.5.
int32_t damageToWire(float damage) { return truncateToInt(damage * NetMsg::kDamageToWire); }

StatusNetMessage::StatusNetMessage(const EntityId& id, float damage, int status, uint32_t killerKey)
    : NetMessage(NetMsg::kStatus, NetMsg::kAllPlayers, id.pack()),
      _damageField(damageToWire(damage)),
      _status(status),
      _killerKey(killerKey) {}

void StatusNetMessage::packFields(NetBitStream& stream) const {
  NetMessage::packFields(stream);
  stream.putSigned(_damageField, kDamageBits);
  stream.putBits(static_cast<uint32_t>(_status), kStatusBits);
  stream.putBits(_killerKey, kKeyBits);
}

void StatusNetMessage::unpackFields(NetBitStream& stream) {
  NetMessage::unpackFields(stream);
  _damageField = stream.getSigned(kDamageBits);
  // Read without sign extension, so the result lies in 0 to 65535: a status of -1 would arrive as
  // 65535.
  _status = static_cast<int32_t>(stream.getBits(kStatusBits));
  _killerKey = stream.getBits(kKeyBits);
}

ScriptNetMessage::ScriptNetMessage(int type, const EntityId& id, int flag, int entryId, const float position[3])
    : NetMessage(type, NetMsg::kAllPlayers, id.pack()), _scriptFlag(flag), _entryId(entryId) {
  // Without a position the coordinates keep their zero initialisers.
  if (position)
    for (int i = 0; i < 3; ++i) _coordinates[i] = truncateToInt(position[i] * NetMsg::kMetresToWire);
}

void ScriptNetMessage::packFields(NetBitStream& stream) const {
  NetMessage::packFields(stream);
  stream.putBits(static_cast<uint32_t>(_scriptFlag), 1);
  stream.putBits(static_cast<uint32_t>(_entryId), kEntryBits);
  // 22 bits of two's complement hold -2097152 to 2097151 wire units.
  for (int32_t c : _coordinates) stream.putSigned(c, kCoordinateBits);
}

void ScriptNetMessage::unpackFields(NetBitStream& stream) {
  NetMessage::unpackFields(stream);
  _scriptFlag = static_cast<int32_t>(stream.getBits(1));
  _entryId = static_cast<int32_t>(stream.getBits(kEntryBits));
  for (int32_t& c : _coordinates) c = stream.getSigned(kCoordinateBits);
}

HitNetMessage::HitNetMessage(const EntityId& id, int destination, uint32_t sourceKey, int destroyed, float amount)
    : NetMessage(NetMsg::kHit, destination, id.pack()),
      _sourceKey(sourceKey),
      _destroyed(destroyed),
      _amountField(damageToWire(amount)) {}

void HitNetMessage::packFields(NetBitStream& stream) const {
  NetMessage::packFields(stream);
  stream.putBits(_sourceKey, kKeyBits);
  stream.putBits(static_cast<uint32_t>(_destroyed), 1);
  stream.putSigned(_amountField, kDamageBits);
}

void HitNetMessage::unpackFields(NetBitStream& stream) {
  NetMessage::unpackFields(stream);
  _sourceKey = stream.getBits(kKeyBits);
  _destroyed = static_cast<int32_t>(stream.getBits(1));
  _amountField = stream.getSigned(kDamageBits);
}

void CollisionNetMessage::packFields(NetBitStream& stream) const {
  NetMessage::packFields(stream);
  stream.putBits(_otherKey, kKeyBits);
}

void CollisionNetMessage::unpackFields(NetBitStream& stream) {
  NetMessage::unpackFields(stream);
  _otherKey = stream.getBits(kKeyBits);
}

void ScenarioEventNetMessage::packFields(NetBitStream& stream) const {
  // The base here is NetMessageBase and its packFields is not called: the event number is the only
  // field this class adds.
  stream.putBits(static_cast<uint32_t>(_eventNumber), kEventBits);
}

void ScenarioEventNetMessage::unpackFields(NetBitStream& stream) {
  _eventNumber = static_cast<int32_t>(stream.getBits(kEventBits));
}

int receiveScenarioEventMessage(NetBitStream& stream, int) {
  ScenarioEventNetMessage message;
  if (message.unpack(stream) && message.type() == NetMsg::kScenarioEvent && scnMngrPtr) {
    const std::int32_t eventId = message.eventNumber();
    // The 1 marks the event as received from the network; EntityScenarioLink::fire passes 0 for
    // events raised on this machine.
    scnMngrPtr->evokeScenarioEvent(&eventId, 1);
  }
  return 1;
}
