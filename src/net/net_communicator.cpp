/*
 * Carries game messages between the local player and the registered remote players. Outgoing
 * messages are stamped, packed into a bit stream and handed to the peer sender; incoming bytes are
 * loaded into a stream, checked against the connection they came on and routed by type to the
 * session, the entity or scenario receivers, or the window. The player slots and the local player
 * number decide who counts as a remote peer, so both must be set before traffic flows in either
 * direction. Refused messages are dropped with a result of 0.
 */
#include "net/net_communicator.h"

#include "kernel/uplink.h"
#include "net/net_game.h"

namespace {

// The first column repeats the row's index, because sendTo and dispatch look a type up by
// position. The second picks the receiver in dispatch.
constexpr std::array<NetRoutingRow, NetMsg::kTypeCount> kRoutingRows = {{
    {0, NETROUTE_SESSION, 1, {1, 1, 0}},   {1, NETROUTE_SESSION, 1, {1, 1, 0}},
    {2, NETROUTE_WINDOW, 1, {1, 1, 0}},    {3, NETROUTE_NONE, 1, {1, 1, 0}},
    {4, NETROUTE_SESSION, 1, {1, 1, 0}},   {5, NETROUTE_ENTITY, 1, {1, 2, 1}},
    {6, NETROUTE_ENTITY, 1, {1, 2, 1}},    {7, NETROUTE_ENTITY, 1, {1, 2, 1}},
    {8, NETROUTE_ENTITY, 1, {1, 2, 1}},    {9, NETROUTE_ENTITY, 1, {1, 3, 1}},
    {10, NETROUTE_ENTITY, 1, {1, 3, 1}},   {11, NETROUTE_ENTITY, 1, {1, 3, 1}},
    {12, NETROUTE_ENTITY, 1, {1, 3, 1}},   {13, NETROUTE_ENTITY, 1, {1, 3, 1}},
    {14, NETROUTE_ENTITY, 1, {1, 3, 1}},   {15, NETROUTE_ENTITY, 1, {1, 3, 1}},
    {16, NETROUTE_ENTITY, 1, {1, 4, 1}},   {17, NETROUTE_ENTITY, 1, {1, 4, 1}},
    {18, NETROUTE_ENTITY, 1, {1, 5, 0}},   {19, NETROUTE_ENTITY, 1, {1, 5, 0}},
    {20, NETROUTE_ENTITY, 1, {1, 5, 0}},   {21, NETROUTE_ENTITY, 1, {1, 3, 1}},
    {22, NETROUTE_ENTITY, 1, {1, 5, 0}},   {23, NETROUTE_ENTITY, 1, {1, 3, 1}},
    {24, NETROUTE_SCENARIO, 0, {1, 1, 0}}, {25, NETROUTE_SCENARIO, 0, {1, 1, 0}},
    {26, NETROUTE_ENTITY, 1, {1, 2, 1}},   {27, NETROUTE_ENTITY, 1, {1, 2, 1}},
    {28, NETROUTE_ENTITY, 1, {1, 2, 1}},   {29, NETROUTE_ENTITY, 1, {1, 2, 1}},
    {30, NETROUTE_ENTITY, 1, {1, 2, 1}},   {31, NETROUTE_SCENARIO, 1, {1, 1, 0}},
    {32, NETROUTE_ENTITY, 1, {1, 2, 1}},   {33, NETROUTE_ENTITY, 1, {1, 2, 1}},
    {34, NETROUTE_ENTITY, 1, {1, 2, 1}},   {35, NETROUTE_ENTITY, 1, {1, 1, 0}},
}};

constexpr bool rowsInOrder() {
  for (std::size_t i = 0; i < kRoutingRows.size(); ++i)
    if (kRoutingRows[i].type != static_cast<std::int32_t>(i)) return false;
  return true;
}
// A row out of place would send its type to the wrong receiver, so it stops the build instead.
static_assert(rowsInOrder(), "the routing table has one row per type, in order");

// Player numbers start at 1; 0 stands for no player, both in a slot and as the local player.
bool validPlayer(int player) { return player >= 1 && player <= NetMsg::kMaxPlayers; }

}  // namespace

// Sending and dispatching read the table through this pointer without a null check, so it must
// always point to a table.
const std::array<NetRoutingRow, NetMsg::kTypeCount>* netRoutingTable = &kRoutingRows;

NetCommunicator* netCommunicatorPtr = nullptr;

void sendNetMessage(NetMessageBase* message, const SimTime* time) {
  if (message && netCommunicatorPtr) netCommunicatorPtr->send(message, time);
}

NetCommunicator::NetCommunicator() {
  // The manager is looked up only here, so it has to exist before the communicator is created. Its
  // peer group is not owned and must outlive the sending.
  if (netGameManagerPtr) _peerSender = &netGameManagerPtr->peerGroup();
}

NetCommunicator::~NetCommunicator() {
  // Only its own registration is withdrawn; if another communicator has taken the global pointer,
  // that one stays.
  if (netCommunicatorPtr == this) netCommunicatorPtr = nullptr;
}

bool NetCommunicator::isRemotePeer(int player) const {
  // The range check comes first because it guards the slot index.
  return validPlayer(player) && _slots[static_cast<std::size_t>(player)].player != 0 && player != _localPlayer;
}

int NetCommunicator::send(NetMessageBase* message, const SimTime*) {
  if (!message) return 0;
  const int destination = message->destination();
  // A message to the local player or to an empty slot is not sent and counts as 0.
  if (destination != NetMsg::kAllPlayers) return isRemotePeer(destination) ? sendTo(*message, destination) : 0;
  int sent = 0;
  for (int p = 1; p <= NetMsg::kMaxPlayers; ++p) {
    if (!isRemotePeer(p)) continue;
    // Each peer gets a copy packed with its own number. Afterwards the message still names the
    // last peer, so a caller that broadcasts it again must first set the destination back to all
    // players.
    message->setDestination(p);
    sent += sendTo(*message, p);
  }
  return sent;
}

int NetCommunicator::sendTo(NetMessageBase& message, int peer) {
  const int type = message.type();
  if (type < 0 || type >= NetMsg::kTypeCount) return 0;
  // Must precede pack: the receiving dispatch refuses a header whose sender differs from the
  // connection's player.
  message.setSender(_localPlayer);
  NetBitStream stream;
  message.pack(stream);
  // A message that does not fit the stream never leaves half-written.
  if (stream.overrun() || stream.byteLength() == 0) return 0;
  // Only the bytes the cursor covered travel: 83 bits go as 11 bytes. Without a peer sender the
  // message still counts as sent and afterSend runs.
  if (_peerSender)
    _peerSender->sendToPeer(peer, std::span<const std::uint8_t>(stream.buffer().data(), stream.byteLength()),
                            (*netRoutingTable)[static_cast<std::size_t>(type)].transportClass);
  message.afterSend();
  ++_sent;
  return 1;
}

int NetCommunicator::receive(const std::uint8_t* bytes, std::size_t size, int sender) {
  // An oversized message is refused here, because load would silently cut it to 64 bytes.
  if (!bytes || size == 0 || size > NetBitStream::kBytes) return 0;
  NetBitStream stream;
  stream.load(bytes, size);
  return dispatch(stream, sender);
}

int NetCommunicator::dispatch(NetBitStream& stream, int sender) {
  // Only a registered remote player speaks, and only for itself: the header's sender is
  // the player of the connection the message came on.
  if (!isRemotePeer(sender)) return 0;
  NetHeader header;
  if (!peekNetHeader(stream, header) || header.sender != sender || header.flag != 0) return 0;
  // Six header bits can name types the table has no row for.
  if (header.type >= static_cast<int>(netRoutingTable->size())) return 0;
  // Receivers get the stream at bit 0, with the header still to be read.
  stream.resetCursor();
  const NetRoutingRow& row = (*netRoutingTable)[static_cast<std::size_t>(header.type)];
  switch (row.routing) {
    case NETROUTE_SESSION: {
      // A session set on this object takes precedence over the global one.
      MultiplayerSession* session = _session ? _session : multiplayerSessionPtr;
      return session ? session->receive(stream, header.type, sender) : 0;
    }
    case NETROUTE_ENTITY: {
      if (_entityMessages == 0) return 0;
      NetEntityReceivers* receivers = UpLink<NetEntityReceivers>::get();
      return receivers ? receivers->receiveEntityMessage(stream, header.type, sender) : 0;
    }
    case NETROUTE_SCENARIO: {
      // Only the host runs the scenario; only its events are followed.
      if (header.type != NetMsg::kScenarioEvent || sender != NetMsg::kHostPlayer) return 0;
      NetEntityReceivers* receivers = UpLink<NetEntityReceivers>::get();
      return receivers ? receivers->receiveScenarioMessage(stream, sender) : 0;
    }
    case NETROUTE_WINDOW: return routeWindowMessage(stream, sender);
    // Types routed to NETROUTE_NONE, such as type 3, end here unhandled.
    default: return 0;
  }
}

int NetCommunicator::routeWindowMessage(NetBitStream& stream, int sender) {
  stream.resetCursor();
  // Steps over the header to reach the five 16-bit fields.
  stream.getBits(NetMessageBase::kHeaderBits);
  std::uint32_t m = 0, a = 0, b = 0, c = 0, d = 0;
  stream.get16(m).get16(a).get16(b).get16(c).get16(d);
  // One test covers all the reads, since the overrun flag stays set once a field is missing.
  if (stream.overrun()) return 0;
  const bool fromHost = sender == NetMsg::kHostPlayer;
  const bool toHost = _localPlayer == NetMsg::kHostPlayer;
  // A loadout station message must have the host at one end; the other two kinds are accepted only
  // from the host. Everything else is dropped before it reaches the window.
  const bool allowed = (m == kNetLoadoutStationMessage && (fromHost || toHost)) ||
                       ((m == kNetScreenMessage || m == kNetHostEndedFlightMessage) && fromHost);
  if (!allowed) return 0;
  NetWindowReceiver* window = UpLink<NetWindowReceiver>::get();
  if (!window) return 0;
  // Each pair of fields forms one 32-bit value, low half first: a = 0x5678 and b = 0x1234 give
  // 0x12345678.
  return window->receiveNetworkWindowMessageFrom(sender, m, b << 16 | a, d << 16 | c) ? 1 : 0;
}

void NetCommunicator::addPlayer(int player) {
  if (!validPlayer(player)) return;
  // A repeated registration stops here, so the session is not told twice.
  if (_slots[static_cast<std::size_t>(player)].player == player) return;
  _slots[static_cast<std::size_t>(player)].player = player;
  MultiplayerSession* session = _session ? _session : multiplayerSessionPtr;
  // The local player is left out, which works only if setLocalPlayer was called before the local
  // number is added.
  if (session && player != _localPlayer) session->addPlayer(player);
}

void NetCommunicator::setLocalPlayer(int player) {
  // An invalid number becomes 0, and then each occupied slot counts as a remote peer.
  _localPlayer = validPlayer(player) ? player : 0;
  MultiplayerSession* session = _session ? _session : multiplayerSessionPtr;
  if (session) session->setLocalPlayer(_localPlayer);
}

void NetCommunicator::removePlayer(int player) {
  if (!isRemotePeer(player)) return;
  // The slot is emptied before the peer is dropped, so a nested removePlayer for the same player
  // returns at once.
  _slots[static_cast<std::size_t>(player)] = Slot{};
  if (_peerSender) _peerSender->dropPeer(player);
}

void NetCommunicator::reset() {
  // Only the registrations are forgotten: no peer is dropped, the session is not told, and the
  // peer sender stays in place.
  _localPlayer = 0;
  _slots.fill(Slot{});
}
