/*
 * Packs flight-state and loop messages and sends them to all players. Loop messages are first
 * written to a bit stream, flight-state messages arrive as ready bytes, and both meet in
 * sendPacked(). A message that can't be packed is dropped silently, so callers learn nothing of
 * it.
 */
#include "world/network_links.h"

#include "entity/entity.h"
#include "entity/net_receiver.h"
#include "flight/aircraft_motion.h"
#include "motion/mmotion.h"
#include "net/net_communicator.h"
#include "net/net_message.h"

namespace {

void sendPacked(const std::uint8_t* bytes, std::size_t byteCount, std::size_t bitCount, double time) {
  PackedNetMessage message(bytes, byteCount, bitCount, NetMsg::kAllPlayers);
  if (!message.valid()) return;
  // A named copy, since the send call takes the address of its time stamp.
  const SimTime stamp = time;
  sendNetMessage(&message, &stamp);
}

template <class Message>
void sendLoop(const Message& message, double time) {
  NetBitStream stream;
  writeLoopMessage(stream, message);
  // A message that did not fit the stream is dropped whole, never sent cut short.
  if (stream.overrun()) return;
  sendPacked(stream.buffer().data(), stream.byteLength(), stream.bitLength(), time);
}

}  // namespace

void WorldFlightStateNetwork::sendNetMessage(const std::vector<std::uint8_t>& message, double timeStamp) {
  if (message.empty() || message.size() > NetBitStream::kBytes) return;
  sendPacked(message.data(), message.size(), message.size() * 8, timeStamp);
}

bool WorldLoopMessageNetwork::hasAuthority(const AircraftMotion& aircraft) {
  const MMotion* unit = aircraft.owner();
  const CEntity* entity = unit ? unit->owner() : nullptr;
  const EntityNetReceiver* receiver = entity ? entity->netReceiver() : nullptr;
  // An aircraft with no owner, entity or net receiver counts as under local authority.
  return !receiver || receiver->localAuthority();
}

void WorldLoopMessageNetwork::sendLoopMessage(const EntityVectorMessage& message, double sendTime) {
  sendLoop(message, sendTime);
}

void WorldLoopMessageNetwork::sendLoopMessage(const LoopPathMessage& message, double sendTime) {
  sendLoop(message, sendTime);
}

void WorldLoopMessageNetwork::sendLoopMessage(const EntityValueMessage& message, double sendTime) {
  sendLoop(message, sendTime);
}
