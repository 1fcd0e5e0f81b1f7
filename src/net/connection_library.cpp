/*
 * Runs a game session between several machines over TCP, with UDP datagrams to announce and find
 * it. Socket events reach onSocketEvent, which picks the listener, the datagram socket or a
 * connection; received bytes become packets for the host's or the client's handler. A host accepts
 * joins, then passes the roster from player to player so that the clients link up with each other,
 * and starts the game once each has reported ready. _players and _connections refer to each other
 * under _lock, so a failing connection is marked by queueClose and freed later by runQueuedCloses.
 */
#include "net/connection_library.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "net/net_announce.h"
#include "net/net_names.h"

namespace kov::net {

using platform::Ipv4;
using platform::Socket;
using platform::SocketPoller;

namespace {

// Field offsets inside payloads (after the header).
constexpr std::size_t kJoinAddress = 0, kJoinValue = 14, kJoinGameId = 19, kJoinGameIdBytes = 7, kJoinName = 90;
// The accept packet has 30 bytes for the name, from 11 up to the started flag at 41; a wider name
// field would run into the flag.
constexpr std::size_t kAcceptIndex = 9, kAcceptName = 11, kAcceptStarted = 41;
// The address takes bytes 2 to 15 and the value 16 to 19. Type 36 packets share this layout but
// carry a player count as the value and the session name as the name.
constexpr std::size_t kPlayerIndex = 0, kPlayerAddress = 2, kPlayerValue = 16, kPlayerName = 20;
// An entry is a 4-byte value, 14 bytes of address and 30 of name. Entries follow a 4-byte count,
// so entry 2 starts at 4 + 2 * 48 = 100 and its name at 118.
constexpr std::size_t kRosterEntryBytes = 48;

// Stops at the first zero byte, the end of the field or the end of the payload, whichever comes
// first. A field that lies wholly past a short payload reads as empty, so callers need no length
// check for text.
std::string fieldText(std::span<const std::uint8_t> payload, std::size_t at, std::size_t bytes) {
  std::string text;
  for (std::size_t i = at; i < std::min(payload.size(), at + bytes) && payload[i] != 0; ++i) text.push_back(char(payload[i]));
  return text;
}

// Writes no terminator: the payload must already be zero-filled and reach to the end of the field.
// At most bytes - 1 characters are copied, which leaves the last byte of the field as the zero
// that fieldText stops at.
void putText(std::vector<std::uint8_t>& payload, std::size_t at, std::string_view text, std::size_t bytes) {
  std::memcpy(payload.data() + at, text.data(), std::min(text.size(), bytes - 1));
}

}  // namespace

// The whole field is cleared first, so the bytes after the first 8 go out as zeros; getAddress
// reads just those 8.
void putAddress(std::uint8_t* at, const NetAddress& address) {
  std::memset(at, 0, kAddressBytes);
  putU16(at, address.family);
  putU16(at + 2, address.port);
  putU32(at + 4, address.ip);
}

NetAddress getAddress(const std::uint8_t* at) { return NetAddress{getU16(at), getU16(at + 2), getU32(at + 4)}; }

namespace {
// IPX/SPX needs a network stack this system does not have.
constexpr std::array<TransportProvider, 2> kTransports{{
    {kTransportTcp, "TCP/IP", kTcpAnnouncementInterval, true},
    {kTransportIpx, "IPX/SPX", 15, false},
}};
}  // namespace

// The result points into a static table, so it stays valid and must not be freed. An unknown id
// gives null.
const TransportProvider* findTransport(int id) {
  for (const TransportProvider& provider : kTransports) {
    if (provider.id == id) return &provider;
  }
  return nullptr;
}

// False both for an unknown id and for a transport that is listed but cannot be used here, such as
// IPX/SPX.
bool isTransportAvailable(int id) {
  const TransportProvider* provider = findTransport(id);
  return provider && provider->available;
}

// Builds the text for any listed transport without looking at its availability, so ask
// isTransportAvailable first. An unknown id gives an empty text.
std::string transportMissingText(int id) {
  const TransportProvider* provider = findTransport(id);
  if (!provider) return {};
  return std::string("The ") + provider->name + " transport is not available on this system.";
}

namespace {
// Settings go out as 4 bytes of flags, kWords 16-bit words, a title of fixed width and then the
// text, whose length varies.
constexpr std::size_t kSettingsTitle = 4 + 2 * SessionSettings::kWords;
constexpr std::size_t kSettingsText = kSettingsTitle + SessionSettings::kTitleBytes;
}  // namespace

// Only the text sets the packet's length: 5 characters take 6 bytes with the terminator, and an
// empty text takes 1. A text of kTextBytes characters or more is cut to kTextBytes - 1.
std::vector<std::uint8_t> settingsPayload(const SessionSettings& settings) {
  const std::size_t textBytes = std::min(settings.text.size(), SessionSettings::kTextBytes - 1) + 1;
  std::vector<std::uint8_t> payload(kSettingsText + textBytes, 0);
  putU32(payload.data(), settings.flags);
  for (std::size_t i = 0; i < SessionSettings::kWords; ++i) putU16(payload.data() + 4 + 2 * i, settings.words[i]);
  putText(payload, kSettingsTitle, settings.title, SessionSettings::kTitleBytes);
  putText(payload, kSettingsText, settings.text, textBytes);
  return payload;
}

std::optional<SessionSettings> parseSettingsPayload(std::span<const std::uint8_t> payload) {
  // The fixed part must be whole, because the reads of flags and words below are unchecked. A
  // payload that ends right after the title is accepted with an empty text.
  if (payload.size() < kSettingsText) return std::nullopt;
  SessionSettings settings;
  settings.flags = getU32(payload.data());
  for (std::size_t i = 0; i < SessionSettings::kWords; ++i) settings.words[i] = getU16(payload.data() + 4 + 2 * i);
  settings.title = fieldText(payload, kSettingsTitle, SessionSettings::kTitleBytes - 1);
  settings.text = fieldText(payload, kSettingsText, SessionSettings::kTextBytes - 1);
  return settings;
}

// One TCP stream to another copy of the game. _connections owns it, while Player::connection is a
// plain pointer that has to be reset before the object is freed.
struct ConnectionLibrary::Connection {
  Socket socket;
  PlayerStream stream;
  // The index in _players, or -1 until a join, an accept or an introduction has tied the stream to
  // a player.
  int player = -1;
  NetAddress peer;
  bool connecting = false;
  bool toHost = false;
  // True when this side opened the stream. Only such streams are subject to the deadline and the
  // retries in timerTick.
  bool outgoing = false;
  // Set by queueClose. From then on nothing is sent on the stream and its events are ignored,
  // though it stays in _connections until runQueuedCloses.
  bool closing = false;
  bool graceful = false;
  // A nowMs() time, or 0 for no limit. It is set when the attempt starts, set anew once the socket
  // connects, and cleared when the other side answers with type 28 (a host) or 12 (another
  // client).
  long long deadline = 0;
  int retries = 0;
};

ConnectionLibrary::ConnectionLibrary(Ipv4 localAddress, std::uint16_t port)
    : _local(localAddress), _port(platform::tcpPortOrDefault(port)) {}

// clear() sends nothing, so a host that should announce its end must call stop() first.
ConnectionLibrary::~ConnectionLibrary() { clear(); }

// The steady clock does not jump when the system time is changed, so deadlines and timer ticks
// keep their length.
long long ConnectionLibrary::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The handler runs at once on the calling thread, with _lock held. Other threads that call into
// the library wait until it returns.
void ConnectionLibrary::emit(LibraryEvent event) {
  if (onEvent) onEvent(event);
}

// A host sits at index 0, so the first one to join gets index 1. Returns -1 when the table is
// full.
int ConnectionLibrary::firstFreePlayer() const {
  for (int i = 0; i < kMaxPlayers; ++i) {
    if (!_players[std::size_t(i)].used) return i;
  }
  return -1;
}

// Opens the socket once and keeps it; hosting and sendQuery share it. A failure is reported as an
// event, and a later call tries again.
bool ConnectionLibrary::openDatagramSocket() {
  if (_datagram.valid()) return true;
  int error = 0;
  _datagram = Socket::openUdp(_local, _port, &error);
  if (!_datagram.valid()) {
    emit(LibraryEvent{kEventError, -1, std::uint32_t(error),
                      error == platform::kSocketAddressInUse ? "Error: TCP port already in use."
                                                              : platform::socketErrorText(error),
                      {}});
    return false;
  }
  _poller.registerSocket(_datagram.fd(), SocketPoller::kDatagram, [this](int fd, std::uint32_t event, int error) {
    onSocketEvent(fd, event, error);
    return true;
  });
  return true;
}

bool ConnectionLibrary::startHosting(std::string_view sessionName, std::string_view gameId, std::string_view playerName) {
  platform::CriticalSectionGuard guard(_lock);
  // The join packet has 7 bytes for the game id with its terminator, so an id of 7 characters
  // would be cut on the way and no join could match it.
  if (_hosting || _client || gameId.size() >= 7) return false;
  int error = 0;
  _listener = Socket::listenTcp(_local, _port, &error);
  if (!_listener.valid()) {
    emit(LibraryEvent{kEventError, -1, std::uint32_t(error), platform::socketErrorText(error), {}});
    return false;
  }
  _poller.registerSocket(_listener.fd(), SocketPoller::kListening, [this](int fd, std::uint32_t event, int error) {
    onSocketEvent(fd, event, error);
    return true;
  });
  _hosting = true;
  _gameId = gameId;
  _sessionName = sessionName.substr(0, kNameChars);
  _localName = playerName.substr(0, kNameChars - 1);
  _localIndex = _hostIndex = 0;
  Player& self = _players[0];
  self = Player{true, _localName, NetAddress{1, _port, _local}, 0, true, true, nullptr};
  // The host counts itself as ready, so _readyCount starts at 1 and reaches playerCount() once the
  // joined players have reported.
  _readyCount = 1;
  // Hosting goes on even when this fails: players can still join over TCP, and sendAnnouncement
  // does nothing without the socket.
  openDatagramSocket();
  _announcing = true;
  // Due now, so the first timer tick announces the session without waiting a whole interval.
  _nextAnnouncement = nowMs();
  emit(LibraryEvent{kEventRecord, 0, 0, _sessionName, self.address});
  return true;
}

// Closes the session to new joins and starts linking the clients. Only player 1 gets the roster
// here; onReady hands it to the next player each time one reports ready. With fewer than two
// players, the host included, nothing happens.
void ConnectionLibrary::distributeRoster() {
  platform::CriticalSectionGuard guard(_lock);
  if (!_hosting || playerCount() < 2) return;
  // While this is set, acceptJoin refuses newcomers and queries go unanswered, so the table does
  // not grow while the roster goes round. onReady clears it when the game starts.
  _locked = true;
  _announcing = false;
  if (_players[1].used && _players[1].connection) send(_players[1].connection, 35, rosterPayload());
  runQueuedCloses();
}

// A client listens too, because other clients open streams to it once they have the roster. True
// means that the connection attempt has begun, not that the host has accepted; that comes later as
// kEventPlayerConnected.
bool ConnectionLibrary::startClient(Ipv4 host, std::string_view sessionName, std::string_view playerName,
                                    int limitSeconds) {
  platform::CriticalSectionGuard guard(_lock);
  if (_hosting || _client) return false;
  int error = 0;
  _listener = Socket::listenTcp(_local, _port, &error);
  if (!_listener.valid()) {
    emit(LibraryEvent{kEventError, -1, std::uint32_t(error), "Could not create network socket.", {}});
    return false;
  }
  _poller.registerSocket(_listener.fd(), SocketPoller::kListening, [this](int fd, std::uint32_t event, int error) {
    onSocketEvent(fd, event, error);
    return true;
  });
  _client = true;
  // Limits the whole join, retries included, and not a single attempt. A limit of 0 becomes 1
  // second.
  _joinDeadline = nowMs() + std::clamp(limitSeconds, 1, 3600) * 1000LL;
  _sessionName = sessionName.substr(0, kNameChars);
  _localName = playerName.substr(0, kNameChars - 1);
  if (!connectTo(NetAddress{1, _port, host}, -1, true, kConnectRetries)) {
    clear();
    return false;
  }
  return true;
}

// Starts an attempt whose outcome arrives later as a kSocketConnect event. It goes to _port and
// not to address.port, so the copies in one session must share a port number. Pass player -1 for
// the host, whose index is not known before its accept packet.
bool ConnectionLibrary::connectTo(const NetAddress& address, int player, bool toHost, int retries) {
  int error = 0;
  Socket socket = Socket::connectTcp(address.ip, _port, _local, &error);
  if (!socket.valid()) {
    emit(LibraryEvent{kEventError, player, std::uint32_t(error), platform::socketErrorText(error), address});
    return false;
  }
  Connection* connection = addConnection(std::move(socket), true);
  connection->peer = address;
  connection->player = player;
  connection->toHost = toHost;
  connection->outgoing = true;
  connection->retries = retries;
  connection->deadline = nowMs() + kConnectDeadlineMs;
  if (player >= 0) _players[std::size_t(player)].connection = connection;
  return true;
}

// Takes over the socket and returns a pointer that _connections owns. The object sits on the heap,
// so that pointer, which the stream's callback also holds, stays good when the vector grows.
ConnectionLibrary::Connection* ConnectionLibrary::addConnection(Socket socket, bool connecting) {
  auto owned = std::make_unique<Connection>();
  Connection* connection = owned.get();
  connection->socket = std::move(socket);
  connection->connecting = connecting;
  connection->stream = PlayerStream([this, connection](const std::uint8_t* bytes, std::size_t n) {
    const long sent = connection->socket.send(bytes, n);
    // When the socket takes nothing or just a part, a write event is requested; onConnectionEvent
    // then sends the rest with sendPending.
    if (sent == -platform::kSocketWouldBlock || (sent >= 0 && std::size_t(sent) < n))
      _poller.armWrite(connection->socket.fd());
    return sent;
  });
  const bool registered = _poller.registerSocket(
      connection->socket.fd(), connecting ? SocketPoller::kConnecting : SocketPoller::kStream,
      [this](int fd, std::uint32_t event, int error) {
        onSocketEvent(fd, event, error);
        return true;
      });
  _connections.push_back(std::move(owned));
  // The close is only queued, so the caller can still fill in the returned connection.
  if (!registered) queueClose(connection);  // the socket table is full
  return connection;
}

void ConnectionLibrary::onListenEvent(std::uint32_t event) {
  if (event != platform::kSocketAccept) return;
  Ipv4 peer = 0;
  int error = 0;
  Socket accepted = _listener.accept(&peer, &error);
  if (!accepted.valid()) return;
  Connection* connection = addConnection(std::move(accepted), false);
  // The port is set to _port, not to the one the peer connected from. Join and introduction
  // packets name the listening port, and the address in them is compared with this one.
  connection->peer = NetAddress{1, _port, peer};
  runQueuedCloses();
}

// Handlers called from here may mark connections, including this one, but must not free them. The
// closes run after the switch, when the connection is no longer used.
void ConnectionLibrary::onConnectionEvent(Connection* connection, std::uint32_t event, int error) {
  platform::CriticalSectionGuard guard(_lock);
  if (connection->closing) return;
  switch (event) {
    case platform::kSocketConnect:
      if (error != 0) {
        connection->deadline = 0;  // the timer retries or gives up
        connection->socket.close();
        break;
      }
      connection->connecting = false;
      // The connected socket gets a new period in which the other side has to answer. Without an
      // answer, timerTick drops the stream and tries again.
      connection->deadline = nowMs() + kConnectDeadlineMs;
      if (connection->toHost) {
        std::vector<std::uint8_t> join(packetPayloadSize(29), 0);
        putAddress(join.data() + kJoinAddress, NetAddress{1, _port, _local});
        join[kJoinValue + 4] = 1;
        putText(join, kJoinGameId, kNetGameId, kJoinGameIdBytes);
        putText(join, kJoinName, _localName, kNameChars);
        send(connection, 29, join);
      } else {
        // A stream to another client opens with an introduction that carries our own index, which
        // onRoster has to set before it calls connectTo.
        send(connection, 34, playerPayload(_localIndex));
      }
      break;
    case platform::kSocketWrite:
      if (!connection->stream.sendPending()) queueClose(connection);
      break;
    case platform::kSocketRead: receive(connection); break;
    case platform::kSocketClose: queueClose(connection); break;
    default: break;
  }
  runQueuedCloses();
}

void ConnectionLibrary::receive(Connection* connection) {
  // Takes what the socket holds now and never waits for more. Packets that arrived before
  // the peer closed (a refusal, a last text) are still handled.
  bool ended = false;
  while (connection->socket.valid()) {
    const std::span<std::uint8_t> space = connection->stream.receiveSpace();
    // The buffer is full of bytes the game has not read yet. The rest waits in the socket until
    // read() makes room and calls receive again.
    if (space.empty()) break;
    const long got = connection->socket.receive(space.data(), space.size());
    if (got == -platform::kSocketWouldBlock) break;
    if (got <= 0) {
      ended = true;
      break;
    }
    connection->stream.commitReceived(std::size_t(got));
  }
  const bool framed = connection->stream.parse([this, connection](const PacketHeader& header, std::span<const std::uint8_t> payload) {
    // A packet may mark the connection for closing, and the packets parsed after it are then
    // dropped.
    if (!connection->closing) handlePacket(connection, header, payload);
  });
  if (!framed || ended) queueClose(connection);
}

// Deals with the packets that mean the same on both sides, then hands the rest on by role. Type 17
// is answered with an 18 that returns up to 8 of its bytes, and a received 18 needs no action.
void ConnectionLibrary::handlePacket(Connection* connection, const PacketHeader& header,
                                     std::span<const std::uint8_t> payload) {
  // The length in the header counts the header itself as well.
  if (header.length != payload.size() + kPacketHeaderBytes) return;
  switch (header.type) {
    case 22: emit(LibraryEvent{kEventText, connection->player, 0, fieldText(payload, 0, payload.size()), {}}); return;
    case 17: send(connection, 18, std::span<const std::uint8_t>(payload.data(), std::min<std::size_t>(8, payload.size()))); return;
    case 18: return;
    default: break;
  }
  if (_hosting) {
    handleHostPacket(connection, header, payload);
  } else {
    handleClientPacket(connection, header, payload);
  }
}

void ConnectionLibrary::handleHostPacket(Connection* connection, const PacketHeader& header,
                                         std::span<const std::uint8_t> payload) {
  switch (header.type) {
    case 29:
      // A stream can join once: after acceptJoin has given it an index, further joins on it are
      // ignored.
      if (connection->player < 0 && payload.size() >= packetPayloadSize(29)) acceptJoin(connection, payload);
      break;
    // Answered without a join, so someone who is not a player can ask for the settings and the
    // roster.
    case 25:
      send(connection, 38, settingsPayload(_settings));
      send(connection, 31, rosterPayload());
      break;
    case 12:
      if (connection->player >= 0) onReady(connection->player);
      break;
    // Clients do not send text to each other. They give it to the host as type 23, and the host
    // passes it on as type 22.
    case 23: {
      const std::string text = fieldText(payload, 0, payload.size());
      sendToAll(22, payload);
      emit(LibraryEvent{kEventText, connection->player, 0, text, {}});
      break;
    }
    case 36:
      if (connection->player < 0) break;
      emit(streamAnnouncement(connection->player, payload));
      // Passed on to the other players but not back to the sender.
      sendToAll(36, payload, connection->player);
      break;
    case 11:
      if (payload.size() < 4) break;
      emit(LibraryEvent{kEventReplyCode, connection->player, getU32(payload.data()), {}, {}});
      if (getU32(payload.data()) == 6) queueClose(connection);
      break;
    default: break;
  }
}

// Checks a join and either refuses it with one reply code or gives the newcomer the lowest free
// index. The address in the packet must match the one the stream came from; otherwise the stream
// is closed without a reply.
void ConnectionLibrary::acceptJoin(Connection* connection, std::span<const std::uint8_t> payload) {
  const NetAddress address = getAddress(payload.data() + kJoinAddress);
  if (!(address == connection->peer)) {
    queueClose(connection);
    return;
  }
  const std::string gameId = fieldText(payload, kJoinGameId, kJoinGameIdBytes);
  const std::string name = fieldText(payload, kJoinName, kNameChars - 1);
  std::uint32_t refusal = 0;
  // Just one reason is sent, in this order: joining locked, session full, another game, name
  // taken.
  if (_locked) {
    refusal = kReplyJoiningLocked;
  } else if (playerCount() >= kMaxPlayers) {
    refusal = kReplySessionFull;
  } else if (gameId != _gameId) {
    refusal = kReplyOtherGame;
  } else {
    for (const Player& player : _players) {
      if (player.used && player.name == name) refusal = kReplyNameTaken;
    }
  }
  if (refusal != 0) {
    reply(connection, refusal);
    // A graceful close, since the reply has only just been written to this stream.
    queueClose(connection, true);
    return;
  }
  // Cannot be -1: the count was checked above, and _lock is held throughout.
  const int index = firstFreePlayer();
  Player& player = _players[std::size_t(index)];
  player = Player{true, name, NetAddress{1, _port, address.ip}, getU32(payload.data() + kJoinValue), false, true, connection};
  connection->player = index;
  std::vector<std::uint8_t> accept(packetPayloadSize(28), 0);
  putU16(accept.data(), 2);
  putU16(accept.data() + kAcceptIndex, std::uint16_t(_localIndex));
  putText(accept, kAcceptName, _localName, kNameChars);
  accept[kAcceptStarted] = _started ? 1 : 0;
  send(connection, 28, accept);
  // Once the game runs, the newcomer gets the roster at once, and its arrival is reported only
  // when it is linked to the others and onReady runs. Before the start, the others are told of it
  // and the event is emitted right away.
  if (_started) {
    send(connection, 35, rosterPayload());
  } else {
    sendToAll(32, playerPayload(index), index);
    emit(LibraryEvent{kEventPlayerConnected, index, 0, name, player.address});
  }
}

// Moves the linking on by one player. With a host and two clients, _readyCount starts at 1; player
// 1 reports, it becomes 2 and player 2 gets the roster; player 2 reports, it becomes 3 =
// playerCount() and the game starts. Going one at a time means that a client finds the earlier
// ones already linked, so a pair does not connect twice.
void ConnectionLibrary::onReady(int index) {
  Player& player = _players[std::size_t(index)];
  // A repeated ready packet must not count twice, or the game would start before the last player
  // is linked.
  if (player.ready) return;
  player.ready = true;
  ++_readyCount;
  // A player who joined a running game is the only one who still needs the start packet.
  if (_started) {
    send(player.connection, 13, {});
    emit(LibraryEvent{kEventPlayerConnected, index, 0, player.name, player.address});
    return;
  }
  if (_readyCount >= playerCount()) {
    std::uint8_t options[8] = {};
    // The first word tells which option bits are being set and the second gives their values; a
    // client reads bit 0 as "started".
    putU32(options, 1);
    putU32(options + 4, 1);
    sendToAll(30, options);
    sendToAll(13, {});
    _started = true;
    // Joins are accepted again while the game runs.
    _locked = false;
    emit(LibraryEvent{kEventPlayGame, -1, 0, {}, {}});
    return;
  }
  const Player& next = _players[std::size_t(_readyCount)];
  if (_readyCount < kMaxPlayers && next.used && next.connection) send(next.connection, 35, rosterPayload());
}

void ConnectionLibrary::handleClientPacket(Connection* connection, const PacketHeader& header,
                                           std::span<const std::uint8_t> payload) {
  switch (header.type) {
    case 11:
      // On a client any reply code ends the stream, unlike on the host, where only code 6 does.
      if (payload.size() < 4) break;
      emit(LibraryEvent{kEventReplyCode, connection->player, getU32(payload.data()), {}, connection->peer});
      queueClose(connection);
      break;
    // The host has accepted. This is where the client learns the host's index and ties the stream
    // to it; its own index comes later with the roster.
    case 28: {
      if (!connection->toHost || payload.size() < packetPayloadSize(28)) break;
      const std::uint16_t index = getU16(payload.data() + kAcceptIndex);
      if (index >= kMaxPlayers) {
        queueClose(connection);
        break;
      }
      connection->deadline = 0;
      _hostIndex = index;
      _players[index] = Player{true, fieldText(payload, kAcceptName, kNameChars - 1), connection->peer, 0, true, true, connection};
      connection->player = index;
      _started = payload[kAcceptStarted] != 0;
      emit(LibraryEvent{kEventPlayerConnected, index, 0, _players[index].name, connection->peer});
      break;
    }
    case 35:
      if (connection->toHost) onRoster(connection, header, payload);
      break;
    // Reports the roster as events and leaves _players alone, unlike type 35, which makes the
    // client connect.
    case 31: {
      // The smallest of the claimed count, the table size and the entries that fit: a payload of
      // 100 bytes holds (100 - 4) / 48 = 2, whatever its count says.
      const std::size_t count = std::min<std::size_t>({payload.size() >= 4 ? getU32(payload.data()) : 0, kMaxPlayers,
                                                       payload.size() >= 4 ? (payload.size() - 4) / kRosterEntryBytes : 0});
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = payload.data() + 4 + i * kRosterEntryBytes;
        emit(LibraryEvent{kEventRecord, int(i), getU32(entry), fieldText(payload, 4 + i * kRosterEntryBytes + 18, kNameChars - 1),
                          getAddress(entry + 4)});
      }
      break;
    }
    // Another client introduces itself on a stream it opened. Its index must be in range, neither
    // ours nor the host's, and not linked already, and its address must be the one the stream came
    // from.
    case 34: {
      if (connection->outgoing || payload.size() < packetPayloadSize(34)) break;
      const std::uint16_t index = getU16(payload.data() + kPlayerIndex);
      const NetAddress address = getAddress(payload.data() + kPlayerAddress);
      // The index is limited only so that the reference is valid. An index that is too large is
      // turned away below, before the entry is written.
      Player& player = _players[std::min<std::size_t>(index, kMaxPlayers - 1)];
      if (index >= kMaxPlayers || int(index) == _localIndex || int(index) == _hostIndex || !(address == connection->peer) ||
          (player.used && player.linked)) {
        queueClose(connection);
        break;
      }
      player = Player{true, fieldText(payload, kPlayerName, kNameChars - 1), address, getU32(payload.data() + kPlayerValue),
                      true, true, connection};
      connection->player = index;
      // This answer lets the other side mark us as linked.
      send(connection, 12, {});
      checkClientComplete();
      break;
    }
    // The other client has taken our introduction, so the attempt no longer expires.
    case 12:
      if (connection->outgoing && !connection->toHost && connection->player >= 0) {
        connection->deadline = 0;
        _players[std::size_t(connection->player)].linked = true;
        checkClientComplete();
      }
      break;
    case 32:
    case 33: emit(LibraryEvent{kEventPlayerJoinedOrLeft, -1, header.type == 33 ? 1u : 0u, {}, {}}); break;
    case 30:
      if (payload.size() >= 8 && (getU32(payload.data()) & 1)) _started = (getU32(payload.data() + 4) & 1) != 0;
      break;
    case 13:
      _started = true;
      emit(LibraryEvent{kEventPlayGame, -1, 0, {}, {}});
      break;
    case 36: emit(streamAnnouncement(connection->player, payload)); break;
    case 38: {
      // Only the host's stream carries settings.
      if (!connection->toHost) break;
      std::optional<SessionSettings> settings = parseSettingsPayload(payload);
      if (!settings) break;
      // Must come before the move below, which takes the title out of settings.
      emit(LibraryEvent{kEventSettings, connection->player, settings->flags, settings->title, connection->peer});
      _receivedSettings = std::move(settings);
      break;
    }
    // A client does not take joins; it answers so that the sender is not left waiting.
    case 29:
      reply(connection, kReplyRefused);
      queueClose(connection, true);
      break;
    default: break;
  }
}

// Finds our own entry, then connects to the clients that are not linked to us yet. Type 35 reaches
// the players one after another, so those with the roster before us have introduced themselves by
// now and are skipped.
void ConnectionLibrary::onRoster(Connection* connection, const PacketHeader& header, std::span<const std::uint8_t> payload) {
  (void)header;
  if (payload.size() < 4) return;
  // The count is the peer's: never more entries than the packet holds or the table has.
  const std::size_t count =
      std::min<std::size_t>({getU32(payload.data()), kMaxPlayers, (payload.size() - 4) / kRosterEntryBytes});
  int self = -1;
  for (std::size_t i = 0; i < count; ++i) {
    const NetAddress address = getAddress(payload.data() + 4 + i * kRosterEntryBytes + 4);
    // We know ourselves by IP address alone, so copies on one machine need different local
    // addresses. The host's entry is passed over.
    if (address.family == 1 && address.ip == _local && int(i) != _hostIndex) self = int(i);
  }
  if (self < 0) return;  // not in the roster: this copy never becomes ready
  _localIndex = self;
  // Marked as linked without a connection, so that our own entry does not hold up
  // checkClientComplete.
  _players[std::size_t(self)] = Player{true, _localName, NetAddress{1, _port, _local}, 0, true, true, nullptr};
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = payload.data() + 4 + i * kRosterEntryBytes;
    const NetAddress address = getAddress(entry + 4);
    // Unused indexes arrive as zeroed entries with family 0 and are skipped here.
    if (address.family != 1 || int(i) == self || int(i) == _hostIndex) continue;
    Player& player = _players[i];
    if (player.used && player.connection) continue;  // introduced already
    player = Player{true, fieldText(payload, 4 + i * kRosterEntryBytes + 18, kNameChars - 1), address, getU32(entry), false,
                    false, nullptr};
    connectTo(address, int(i), false, kConnectRetries);
  }
  (void)connection;
  // With nobody else to link to, no further packet would trigger this check.
  checkClientComplete();
}

// Tells the host, once, that we are linked to everyone we know of. It runs after the roster, after
// an introduction and after an answer to ours, because any of the three can be the last step.
void ConnectionLibrary::checkClientComplete() {
  // Our index is -1 until the roster arrives, so an introduction that comes earlier cannot report
  // ready too soon.
  if (_readySent || _localIndex < 0 || _hostIndex < 0) return;
  for (const Player& player : _players) {
    if (player.used && !player.linked) return;
  }
  Player& host = _players[std::size_t(_hostIndex)];
  if (!host.connection) return;
  _readySent = true;
  send(host.connection, 12, {});
}

// Does nothing for a null or closing connection. A failed send only marks the connection, so
// whoever started the work must call runQueuedCloses afterwards.
void ConnectionLibrary::send(Connection* connection, std::uint16_t type, std::span<const std::uint8_t> payload) {
  if (!connection || connection->closing) return;
  if (!connection->stream.sendPacket(buildPacket(type, payload))) queueClose(connection);
}

void ConnectionLibrary::sendToAll(std::uint16_t type, std::span<const std::uint8_t> payload, int except) {
  for (int i = 0; i < kMaxPlayers; ++i) {
    const Player& player = _players[std::size_t(i)];
    if (player.used && i != _localIndex && i != except && player.connection) send(player.connection, type, payload);
  }
}

// An entry's position is the player's index, so gaps are kept as zeros. With players 0 and 2 the
// count is 3 and the payload 4 + 3 * 48 = 148 bytes.
std::vector<std::uint8_t> ConnectionLibrary::rosterPayload() const {
  int highest = -1;
  for (int i = 0; i < kMaxPlayers; ++i) {
    if (_players[std::size_t(i)].used) highest = i;
  }
  const std::size_t count = std::size_t(highest + 1);
  std::vector<std::uint8_t> payload(4 + count * kRosterEntryBytes, 0);
  putU32(payload.data(), std::uint32_t(count));
  for (std::size_t i = 0; i < count; ++i) {
    const Player& player = _players[i];
    if (!player.used) continue;
    std::uint8_t* entry = payload.data() + 4 + i * kRosterEntryBytes;
    putU32(entry, player.value);
    putAddress(entry + 4, player.address);
    putText(payload, 4 + i * kRosterEntryBytes + 18, player.name, kNameChars);
  }
  return payload;
}

// An index out of range gives a payload of zeros, still of full size.
std::vector<std::uint8_t> ConnectionLibrary::playerPayload(int index) const {
  std::vector<std::uint8_t> payload(packetPayloadSize(32), 0);
  if (index < 0 || index >= kMaxPlayers) return payload;
  const Player& player = _players[std::size_t(index)];
  putU16(payload.data() + kPlayerIndex, std::uint16_t(index));
  putAddress(payload.data() + kPlayerAddress, player.address);
  putU32(payload.data() + kPlayerValue, player.value);
  putText(payload, kPlayerName, player.name, kNameChars);
  return payload;
}

void ConnectionLibrary::reply(Connection* connection, std::uint32_t code) {
  std::uint8_t payload[4];
  putU32(payload, code);
  send(connection, 11, payload);
}

// Only marks, because callers are often still using the connection or walking _connections. Once
// asked for, a graceful close is not taken back by a later plain one.
void ConnectionLibrary::queueClose(Connection* connection, bool graceful) {
  connection->closing = true;
  connection->graceful = connection->graceful || graceful;
}

void ConnectionLibrary::runQueuedCloses() {
  for (std::size_t i = 0; i < _connections.size();) {
    if (_connections[i]->closing) {
      closeConnection(_connections[i].get());
      // Closing erases from the vector and may send to other players, whose streams can fail in
      // turn. Each restart follows the removal of a connection, so the loop ends.
      i = 0;  // closing may queue others
    } else {
      ++i;
    }
  }
}

// Frees the connection and, if it still belongs to a player, clears that player and reports the
// loss. The poller lets go first, while the socket still has its descriptor.
void ConnectionLibrary::closeConnection(Connection* connection) {
  _poller.unregisterSocket(connection->socket.fd());
  connection->socket.close(connection->graceful);
  const int index = connection->player;
  auto owned = std::find_if(_connections.begin(), _connections.end(), [&](const auto& c) { return c.get() == connection; });
  // Keeps the object alive until the method returns, after it has left the vector.
  std::unique_ptr<Connection> keep;
  if (owned != _connections.end()) {
    keep = std::move(*owned);
    _connections.erase(owned);
  }
  // Streams that never joined, or that timerTick has detached for a retry, end here without a loss
  // being reported.
  if (index < 0 || _players[std::size_t(index)].connection != connection) return;
  // Copied before the entry is cleared, as the name and address are needed below. Clearing comes
  // before sendToAll so that the lost player is not written to.
  Player lost = _players[std::size_t(index)];
  _players[std::size_t(index)] = Player{};
  if (lost.ready && _readyCount > 0 && _hosting) --_readyCount;
  if (_hosting) {
    if (_started) {
      const std::string text = "'" + _sessionName + "' lost connection with '" + lost.name + "'. All connections closed";
      sendToAll(22, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } else {
      sendToAll(33, playerPayload(index));
    }
  }
  emit(LibraryEvent{kEventPlayerLost, index, 0, lost.name, lost.address});
}

void ConnectionLibrary::onDatagram() {
  std::array<std::uint8_t, platform::kMaxDatagramBytes> bytes{};
  Ipv4 from = 0;
  std::uint16_t fromPort = 0;
  const long got = _datagram.receiveFrom(bytes.data(), bytes.size(), &from, &fromPort);
  if (got < 0) {
    if (got != -platform::kSocketWouldBlock) emit(LibraryEvent{kEventError, -1, std::uint32_t(-got), "pkt_sock_read()", {}});
    return;
  }
  // Our own broadcasts come back to us and are ignored.
  if (from == _local) return;
  const std::optional<Announcement> announcement =
      parseAnnouncementDatagram(std::span<const std::uint8_t>(bytes.data(), std::size_t(got)));
  if (!announcement) return;
  if (announcement->type == kDatagramQuery) {
    // The answer goes straight to the port that asked, without waiting for the next broadcast.
    if (_hosting && !_locked) sendAnnouncement(from, fromPort, false);
    return;
  }
  const auto name = parseAnnouncementName(
      std::span(reinterpret_cast<const std::uint8_t*>(announcement->name.data()), announcement->name.size()));
  if (!name) return;
  if (name->gameId != kNetGameId) {
    // Announcements repeat, so a session of another game is reported just the first time.
    if (!_foreignReported) emit(LibraryEvent{kEventForeignSession, -1, 0, name->gameId, NetAddress{1, fromPort, from}});
    _foreignReported = true;
    return;
  }
  // The interval is in seconds, and 1250 ms for each gives a quarter more than one interval: 4 s
  // would give 5000 ms. Any other type, such as the final announcement, gives 0.
  const std::uint32_t lifetimeMs =
      announcement->type == kDatagramAnnouncement ? kTcpAnnouncementInterval * 1250u : 0u;
  emit(LibraryEvent{kEventSessionHeard, -1, lifetimeMs, name->sessionName, NetAddress{1, fromPort, from}});
}

// The result of the send is ignored: announcements are repeated, so the next one makes up for a
// lost datagram.
void ConnectionLibrary::sendAnnouncement(Ipv4 address, std::uint16_t port, bool final) {
  if (!_datagram.valid()) return;
  const auto datagram = buildAnnouncementDatagram(
      Announcement{final ? kDatagramFinalAnnouncement : kDatagramAnnouncement, makeAnnouncementName(_sessionName, _gameId)});
  (void)_datagram.sendTo(datagram.data(), datagram.size(), address, port);
}

// Reads the value and name of a type 36 packet. A payload shorter than 20 bytes gives a value of 0
// and an empty name.
LibraryEvent streamAnnouncement(int player, std::span<const std::uint8_t> payload) {
  const std::uint32_t value = payload.size() >= kPlayerValue + 4 ? getU32(payload.data() + kPlayerValue) : 0;
  return LibraryEvent{kEventStreamAnnouncement, player, value, fieldText(payload, kPlayerName, ConnectionLibrary::kNameChars - 1), {}};
}

// Tells the clients the host's count in a type 36 packet, which is the host's own player payload
// with the value and the name replaced. Does nothing on a client.
void ConnectionLibrary::announcePlayerCount(std::uint32_t count) {
  platform::CriticalSectionGuard guard(_lock);
  if (!_hosting || _localIndex < 0) return;
  std::vector<std::uint8_t> payload = playerPayload(_localIndex);
  putU32(payload.data() + kPlayerValue, count);
  // putText writes no terminator, so without this "Ann" over "Alexander" would read as
  // "Annxander".
  std::memset(payload.data() + kPlayerName, 0, kNameChars);
  putText(payload, kPlayerName, _sessionName, kNameChars);
  sendToAll(36, payload);
  runQueuedCloses();
}

// Works before hosting or joining, since the socket is opened on demand. Answers arrive later
// through onDatagram as kEventSessionHeard.
bool ConnectionLibrary::sendQuery(Ipv4 address) {
  platform::CriticalSectionGuard guard(_lock);
  if (!openDatagramSocket()) return false;
  const auto datagram = buildAnnouncementDatagram(Announcement{kDatagramQuery, {}});
  return _datagram.sendTo(datagram.data(), datagram.size(), address, _port) == long(datagram.size());
}

// Sends what the streams still hold, announces the session, handles expired attempts and ends a
// join that took too long. The caller must hold _lock.
void ConnectionLibrary::timerTick() {
  const long long now = nowMs();
  for (const auto& connection : _connections) {
    if (connection->player >= 0 && !connection->closing && !connection->stream.flush()) queueClose(connection.get());
  }
  if (_hosting && _announcing && now >= _nextAnnouncement) {
    sendAnnouncement(platform::classBroadcastAddress(_local), _port, false);
    _nextAnnouncement = now + kTcpAnnouncementInterval * 1000;
  }
  // Connection attempts past their deadline are tried again, then given up.
  struct Retry {
    NetAddress address;
    int player;
    bool toHost;
    int retries;
  };
  // New attempts are collected first, because connectTo adds to _connections and would upset the
  // loop over it.
  std::vector<Retry> retry;
  for (const auto& connection : _connections) {
    // An attempt expires at its deadline, or at once when its connect failed.
    const bool expired = (connection->deadline != 0 && now >= connection->deadline) || !connection->socket.valid();
    if (connection->closing || !connection->outgoing || !expired) continue;
    queueClose(connection.get());
    // With 2 retries an address is tried 3 times: the attempts carry 2, 1 and 0, and the last one
    // reports the loss.
    if (connection->retries > 0) {
      retry.push_back(Retry{connection->peer, connection->player, connection->toHost, connection->retries - 1});
    } else {
      emit(LibraryEvent{kEventPlayerLost, connection->player, 0,
                        "'" + _localName + "' could not connect to '" + platform::ipv4Text(connection->peer.ip) + "'.",
                        connection->peer});
    }
    // Detached from its player, so that closeConnection neither clears the entry a retry will use
    // nor reports a second loss.
    if (connection->player >= 0) _players[std::size_t(connection->player)].connection = nullptr;
    connection->player = -1;
  }
  runQueuedCloses();
  for (const Retry& again : retry) connectTo(again.address, again.player, again.toHost, again.retries);
  // A join that has not reached the game within its limit ends here.
  if (_client && !_started && !_readySent && _joinDeadline != 0 && now >= _joinDeadline) {
    // Copied before clear() resets the table and the index.
    const NetAddress host = _hostIndex >= 0 ? _players[std::size_t(_hostIndex)].address : NetAddress{};
    const int hostIndex = _hostIndex;
    clear();
    emit(LibraryEvent{kEventPlayerLost, hostIndex, 0, "Timeout expired", host});
  }
}

// Waits for events, but no longer than until the next tick: with 50 ms asked for and a tick due in
// 20, the poll lasts 20; with the tick overdue it does not wait. timeoutMs must not be negative.
// _lock is held during the wait, so calls from other threads are held up for as long.
void ConnectionLibrary::step(int timeoutMs) {
  platform::CriticalSectionGuard guard(_lock);
  const long long now = nowMs();
  if (_nextTick == 0) _nextTick = now + kTimerMs;
  _poller.poll(int(std::clamp<long long>(std::min<long long>(timeoutMs, _nextTick - now), 0, timeoutMs)));
  runQueuedCloses();
  if (nowMs() >= _nextTick) {
    // Counted from now, so ticks missed during a long pause are not made up.
    _nextTick = nowMs() + kTimerMs;
    timerTick();
  }
}

// Puts the object back to its idle state without events or packets, ready for another start. The
// settings given to setSettings are kept. Sockets leave the poller before they close, while their
// descriptors are still known.
void ConnectionLibrary::clear() {
  for (const auto& connection : _connections) {
    _poller.unregisterSocket(connection->socket.fd());
    connection->socket.close();
  }
  _connections.clear();
  if (_listener.valid()) _poller.unregisterSocket(_listener.fd());
  if (_datagram.valid()) _poller.unregisterSocket(_datagram.fd());
  _listener.close();
  _datagram.close();
  _players = {};
  _localIndex = _hostIndex = -1;
  _readyCount = 0;
  _hosting = _client = _locked = _started = _announcing = _readySent = false;
  _joinDeadline = 0;
  _receivedSettings.reset();
}

void ConnectionLibrary::stop() {
  platform::CriticalSectionGuard guard(_lock);
  // Must come before clear(), which closes the datagram socket.
  if (_hosting) sendAnnouncement(platform::classBroadcastAddress(_local), _port, true);
  clear();
}

// Returns -1 when the player has no stream, 0 when the stream failed and was closed, and otherwise
// what the stream took.
int ConnectionLibrary::write(int player, const void* bytes, std::size_t n) {
  platform::CriticalSectionGuard guard(_lock);
  if (player < 0 || player >= kMaxPlayers || !_players[std::size_t(player)].connection) return -1;
  Connection* connection = _players[std::size_t(player)].connection;
  const int written = connection->stream.write(bytes, n);
  if (written < 0) {
    queueClose(connection);
    runQueuedCloses();
    return 0;
  }
  return written;
}

bool ConnectionLibrary::flush(int player) {
  platform::CriticalSectionGuard guard(_lock);
  if (player < 0 || player >= kMaxPlayers || !_players[std::size_t(player)].connection) return false;
  Connection* connection = _players[std::size_t(player)].connection;
  if (connection->stream.flush()) return true;
  queueClose(connection);
  runQueuedCloses();
  return false;
}

long ConnectionLibrary::read(int player, void* out, std::size_t n) {
  platform::CriticalSectionGuard guard(_lock);
  if (player < 0 || player >= kMaxPlayers || !_players[std::size_t(player)].connection) return -1;
  Connection* connection = _players[std::size_t(player)].connection;
  // Kept in a local, since the closes below may free the connection.
  const long got = long(connection->stream.read(out, n));
  // Room in the ring again: frame what waited behind the unread bytes.
  receive(connection);
  runQueuedCloses();
  return got;
}

int ConnectionLibrary::peek(int player) {
  platform::CriticalSectionGuard guard(_lock);
  if (player < 0 || player >= kMaxPlayers || !_players[std::size_t(player)].connection) return -1;
  return _players[std::size_t(player)].connection->stream.peek();
}

// Bit i stands for player i: unread bytes from players 1 and 3 give 2 + 8 = 10.
std::uint32_t ConnectionLibrary::dataAvailableMask() {
  platform::CriticalSectionGuard guard(_lock);
  std::uint32_t mask = 0;
  for (int i = 0; i < kMaxPlayers; ++i) {
    const Player& player = _players[std::size_t(i)];
    if (player.connection && player.connection->stream.readableBytes() > 0) mask |= 1u << i;
  }
  return mask;
}

// Cuts the text to 1000 bytes. A host sends it to the players directly, and a client hands it to
// the host to pass on; a client without a host stream gets false.
bool ConnectionLibrary::sendText(std::string_view text) {
  platform::CriticalSectionGuard guard(_lock);
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), std::min<std::size_t>(text.size(), 1000));
  if (_hosting) {
    sendToAll(22, bytes);
  } else if (_hostIndex >= 0 && _players[std::size_t(_hostIndex)].connection) {
    send(_players[std::size_t(_hostIndex)].connection, 23, bytes);
  } else {
    return false;
  }
  runQueuedCloses();
  return true;
}

ConnectionLibrary::Connection* ConnectionLibrary::connectionOf(int fd) {
  for (const auto& connection : _connections) {
    if (connection->socket.fd() == fd && fd >= 0) return connection.get();
  }
  return nullptr;
}

// Works in two ways. During pollSockets the event is only packed into a message, with the event in
// the low 16 bits and the error in the high 16: event 0x10 with error 111 becomes 0x006F0010.
// Otherwise it is handled at once.
void ConnectionLibrary::onSocketEvent(int fd, std::uint32_t event, int error) {
  if (_post) {
    (*_post)(kSocketMessage, std::uintptr_t(fd), std::intptr_t(event | (std::uint32_t(error & 0xFFFF) << 16)));
    return;
  }
  // Stops a closed listener or datagram socket from matching an invalid descriptor below.
  if (fd < 0) return;
  if (fd == _listener.fd()) {
    onListenEvent(event);
  } else if (fd == _datagram.fd()) {
    if (event == platform::kSocketRead) onDatagram();
  } else if (Connection* connection = connectionOf(fd)) {
    onConnectionEvent(connection, event, error);
  }
}

// For programs with their own message loop: events are posted here and handled when
// processSocketEvent receives them. It runs no timer, so the program must send kTimerMessage as
// well.
int ConnectionLibrary::pollSockets(int timeoutMs, const PostSocketMessage& post) {
  platform::CriticalSectionGuard guard(_lock);
  _post = &post;
  const int delivered = _poller.poll(std::max(timeoutMs, 0));
  // post belongs to the caller, so the pointer must not outlive this call.
  _post = nullptr;
  return delivered;
}

// Returns false for messages that are not the library's, so the caller can handle them itself.
bool ConnectionLibrary::processSocketEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  platform::CriticalSectionGuard guard(_lock);
  if (message == kTimerMessage && wParam == kLibraryTimerId) {
    timerTick();
    runQueuedCloses();
    return true;
  }
  if (message != kSocketMessage) return false;
  // The socket may have closed since the event was posted; then nothing holds it.
  const auto bits = std::uint32_t(lParam);
  onSocketEvent(int(wParam), bits & 0xFFFFu, int(bits >> 16));
  runQueuedCloses();
  return true;
}

// Works on the host only. Sends the code to the first player at that address and closes the
// stream; returns false when nobody matches. The host's own entry is skipped.
bool ConnectionLibrary::kickPlayer(const NetAddress& address, std::uint32_t code) {
  platform::CriticalSectionGuard guard(_lock);
  if (!_hosting) return false;
  for (int i = 0; i < kMaxPlayers; ++i) {
    Player& player = _players[std::size_t(i)];
    if (i == _localIndex || !player.used || !player.connection || !(player.address == address)) continue;
    reply(player.connection, code);
    queueClose(player.connection, true);
    // A kicked player is told to the others as a leave (type 33), never as a lost game.
    const bool wasStarted = _started;
    // closeConnection looks at this flag to choose between the two messages, so the closes have to
    // run before it is restored.
    _started = false;
    runQueuedCloses();
    _started = wasStarted;
    return true;
  }
  return false;
}

// Closes without a reply code, unlike kickPlayer, and works on a client too. The loss is reported
// as kEventPlayerLost.
void ConnectionLibrary::dropPlayer(int player) {
  platform::CriticalSectionGuard guard(_lock);
  if (player < 0 || player >= kMaxPlayers || player == _localIndex || !_players[std::size_t(player)].connection) return;
  queueClose(_players[std::size_t(player)].connection);
  runQueuedCloses();
}

// Only stores them. They go out when someone asks with type 25, so a change does not reach those
// who asked before.
void ConnectionLibrary::setSettings(const SessionSettings& settings) {
  platform::CriticalSectionGuard guard(_lock);
  _settings = settings;
}

// A copy, empty until the host's settings arrive and again after clear().
std::optional<SessionSettings> ConnectionLibrary::receivedSettings() {
  platform::CriticalSectionGuard guard(_lock);
  return _receivedSettings;
}

// 0 on a host; -1 on a client until the roster has arrived.
int ConnectionLibrary::localIndex() {
  platform::CriticalSectionGuard guard(_lock);
  return _localIndex;
}
int ConnectionLibrary::hostIndex() {
  platform::CriticalSectionGuard guard(_lock);
  return _hostIndex;
}
// Also called by methods that already hold _lock, so the lock must allow the same thread to enter
// again.
int ConnectionLibrary::playerCount() {
  platform::CriticalSectionGuard guard(_lock);
  return int(std::count_if(_players.begin(), _players.end(), [](const Player& p) { return p.used; }));
}
bool ConnectionLibrary::started() {
  platform::CriticalSectionGuard guard(_lock);
  return _started;
}
// Our own entry has no connection and is not counted, nor are streams that only wait to be closed.
// hasStream makes the same test for one player, so change both together.
int ConnectionLibrary::streamCount() {
  platform::CriticalSectionGuard guard(_lock);
  return int(std::count_if(_players.begin(), _players.end(),
                           [](const Player& p) { return p.used && p.linked && p.connection && !p.connection->closing; }));
}
bool ConnectionLibrary::hasStream(int player) {
  platform::CriticalSectionGuard guard(_lock);
  if (player < 0 || player >= kMaxPlayers) return false;
  const Player& p = _players[std::size_t(player)];
  return p.used && p.linked && p.connection && !p.connection->closing;
}

// Empty both for an index out of range and for an unused one.
std::string ConnectionLibrary::playerName(int player) {
  platform::CriticalSectionGuard guard(_lock);
  return player >= 0 && player < kMaxPlayers ? _players[std::size_t(player)].name : std::string();
}

}  // namespace kov::net
