// The connection library: the table of players of one process, the host that listens,
// announces its session, checks join requests and starts the game, and the client that
// joins, learns the roster and connects to every other player so that each pair of players
// holds one stream. One object holds all of it, so a host and clients can share a process.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/net_packet.h"
#include "platform/net_socket.h"
#include "platform/sync.h"
#include "platform/window.h"

namespace kov::net {

// An address record as it travels (14 bytes, little-endian like the packet header).
struct NetAddress {
  std::uint16_t family = 1;
  std::uint16_t port = 0;
  platform::Ipv4 ip = 0;
  bool operator==(const NetAddress& other) const { return family == other.family && ip == other.ip; }
};
inline constexpr std::size_t kAddressBytes = 14;
void putAddress(std::uint8_t* at, const NetAddress& address);
NetAddress getAddress(const std::uint8_t* at);

// What the library reports to its owner.
enum LibraryEventCode {
  kEventPlayerConnected = 1,
  kEventPlayerLost = 2,
  kEventReplyCode = 3,
  kEventPlayerJoinedOrLeft = 4,
  kEventText = 5,
  kEventError = 8,
  kEventPlayGame = 10,
  kEventSessionHeard = 11,
  kEventRecord = 12,
  kEventStreamAnnouncement = 16,
  kEventSettings = 17,
  kEventForeignSession = 56,  // a session of another game was heard (reported once)
};

// Codes of the host's type-11 replies.
enum ReplyCode {
  kReplyRefused = 3,
  kReplySessionFull = 4,
  kReplyJoiningLocked = 7,
  kReplyOtherGame = 8,
  kReplyNameTaken = 10,
};

// The transports the library knows. Only TCP/IP exists here; IPX/SPX is listed so that
// a request for it finds its descriptor and reports it unavailable.
struct TransportProvider {
  int id = 0;
  const char* name = "";
  int announcementSeconds = 0;
  bool available = false;
};
inline constexpr int kTransportTcp = 1;
inline constexpr int kTransportIpx = 2;
// The descriptor of a transport id, nullptr for an unknown id.
const TransportProvider* findTransport(int id);
bool isTransportAvailable(int id);
// "The %s transport is not available on this system." for a known id, empty otherwise.
std::string transportMissingText(int id);

// The host's session settings (type 38): flags, 20 words both ends copy without reading,
// and two texts. The second text sets the packet's length.
struct SessionSettings {
  static constexpr std::size_t kWords = 20;
  static constexpr std::size_t kTitleBytes = 80;
  static constexpr std::size_t kTextBytes = 320;
  std::uint32_t flags = 0;
  std::array<std::uint16_t, kWords> words{};
  std::string title;
  std::string text;
  bool operator==(const SessionSettings&) const = default;
};
std::vector<std::uint8_t> settingsPayload(const SessionSettings& settings);
// Reads a type-38 payload; texts end at their field's end whatever the peer sent.
std::optional<SessionSettings> parseSettingsPayload(std::span<const std::uint8_t> payload);

// The socket message and the library timer of the message-driven form.
inline constexpr unsigned kSocketMessage = 1225;
inline constexpr unsigned kLibraryTimerId = 1;
inline constexpr unsigned kTimerMessage = platform::WM_TIMER;

struct LibraryEvent {
  int code = 0;
  int player = -1;
  std::uint32_t arg = 0;
  std::string text;
  NetAddress address;
};

// Event 16 of an announcement on a stream (packet 36) from that player: its value (the
// session's player count) and its name (the session's), read within the payload.
LibraryEvent streamAnnouncement(int player, std::span<const std::uint8_t> payload);

class ConnectionLibrary {
 public:
  static constexpr int kMaxPlayers = 8;
  static constexpr int kTimerMs = 100;
  static constexpr int kConnectDeadlineMs = 4000;
  static constexpr int kConnectRetries = 2;
  static constexpr std::size_t kNameChars = 30;

  // The library of one copy of the program at its local address and port (0 is 1791).
  ConnectionLibrary(platform::Ipv4 localAddress, std::uint16_t port);
  ~ConnectionLibrary();
  ConnectionLibrary(const ConnectionLibrary&) = delete;
  ConnectionLibrary& operator=(const ConnectionLibrary&) = delete;

  std::function<void(const LibraryEvent&)> onEvent;

  // Host: listens, announces and takes player index 0. False when already active, when the
  // game id has 7 or more characters or when a socket cannot be opened.
  bool startHosting(std::string_view sessionName, std::string_view gameId, std::string_view playerName);
  // Locks joining and starts the roster chain (the players connect to each other in index
  // order; the last ready one starts the game).
  void distributeRoster();
  // Client: connects to the host and asks to join.
  // `limitSeconds` bounds the whole join: a client not in the game by then reports event 2
  // for the host and closes.
  bool startClient(platform::Ipv4 host, std::string_view sessionName, std::string_view playerName,
                   int limitSeconds = kDefaultJoinLimitSeconds);
  static constexpr int kDefaultJoinLimitSeconds = 20;
  // Host: refuses the connected player at that address (code 3), closes its stream and
  // tells the others (type 33). False when no player other than the host has it.
  bool kickPlayer(const NetAddress& address, std::uint32_t code = kReplyRefused);
  // Closes the stream of a player whose bytes make no sense (a peer out of step).
  void dropPlayer(int player);
  // Host: the settings a roster query is answered with.
  void setSettings(const SessionSettings& settings);
  // The settings the host last sent this copy (empty when none).
  std::optional<SessionSettings> receivedSettings();
  // Host: tells every player the session's player count (packet 36: the session name and
  // the count; above 100 closed), reported there as event 16.
  void announcePlayerCount(std::uint32_t count);
  // Opens the announcement socket (when none) and asks the address for its session.
  bool sendQuery(platform::Ipv4 address);
  // Closes everything; a host sends its final announcement first.
  void stop();

  // Runs the socket events for up to timeoutMs and the library timer when it is due.
  void step(int timeoutMs);

  // The message-driven form: pollSockets waits up to timeoutMs and posts each socket event
  // as message 1225 (wParam the socket, lParam the event in the low word and the error in
  // the high word); the owner hands those and its timer message of id 1 (every 100 ms) to
  // processSocketEvent on the thread that runs the library. Returns whether it was ours.
  using PostSocketMessage = std::function<void(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;
  int pollSockets(int timeoutMs, const PostSocketMessage& post);
  bool processSocketEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

  // The player streams (index = player number - 1); -1 where no connection exists.
  int write(int player, const void* bytes, std::size_t n);
  bool flush(int player);
  long read(int player, void* out, std::size_t n);
  int peek(int player);
  std::uint32_t dataAvailableMask();
  bool sendText(std::string_view text);

  int localIndex();
  int hostIndex();
  int playerCount();
  bool started();
  // Players this copy holds a working stream with.
  int streamCount();
  // Whether this copy holds a working stream with the player.
  bool hasStream(int player);
  // The lock that guards the library; its owner takes it for its own state the library's
  // events change, so both are taken in one order.
  platform::CriticalSection& criticalSection() { return _lock; }
  std::string playerName(int player);
  std::uint16_t port() const { return _port; }
  platform::Ipv4 localAddress() const { return _local; }

 private:
  struct Connection;
  struct Player {
    bool used = false;
    std::string name;
    NetAddress address;
    std::uint32_t value = 0;
    bool ready = false;
    bool linked = false;  // a working stream exists (the host's entry: for the client)
    Connection* connection = nullptr;
  };

  long long nowMs() const;
  void emit(LibraryEvent event);
  Connection* addConnection(platform::Socket socket, bool connecting);
  bool connectTo(const NetAddress& address, int player, bool toHost, int retries);
  void onListenEvent(std::uint32_t event);
  void onConnectionEvent(Connection* connection, std::uint32_t event, int error);
  void onDatagram();
  void receive(Connection* connection);
  void handlePacket(Connection* connection, const PacketHeader& header, std::span<const std::uint8_t> payload);
  void handleHostPacket(Connection* connection, const PacketHeader& header, std::span<const std::uint8_t> payload);
  void handleClientPacket(Connection* connection, const PacketHeader& header, std::span<const std::uint8_t> payload);
  void acceptJoin(Connection* connection, std::span<const std::uint8_t> payload);
  void onReady(int player);
  void onRoster(Connection* connection, const PacketHeader& header, std::span<const std::uint8_t> payload);
  void checkClientComplete();
  void send(Connection* connection, std::uint16_t type, std::span<const std::uint8_t> payload);
  void sendToAll(std::uint16_t type, std::span<const std::uint8_t> payload, int except = -1);
  std::vector<std::uint8_t> rosterPayload() const;
  std::vector<std::uint8_t> playerPayload(int player) const;
  void reply(Connection* connection, std::uint32_t code);
  void queueClose(Connection* connection, bool graceful = false);
  void runQueuedCloses();
  void closeConnection(Connection* connection);
  void onSocketEvent(int fd, std::uint32_t event, int error);
  Connection* connectionOf(int fd);
  void timerTick();
  void sendAnnouncement(platform::Ipv4 address, std::uint16_t port, bool final);
  bool openDatagramSocket();
  int firstFreePlayer() const;
  void clear();

  platform::CriticalSection _lock;
  const platform::Ipv4 _local;
  const std::uint16_t _port;
  platform::SocketPoller _poller;
  platform::Socket _listener;
  platform::Socket _datagram;
  std::vector<std::unique_ptr<Connection>> _connections;
  std::array<Player, kMaxPlayers> _players;
  int _localIndex = -1;
  int _hostIndex = -1;
  int _readyCount = 0;
  bool _hosting = false;
  bool _client = false;
  bool _locked = false;
  bool _started = false;
  bool _announcing = false;
  bool _readySent = false;
  bool _foreignReported = false;
  std::string _gameId;
  std::string _sessionName;
  std::string _localName;
  SessionSettings _settings;
  std::optional<SessionSettings> _receivedSettings;
  long long _joinDeadline = 0;
  const PostSocketMessage* _post = nullptr;  // set while pollSockets runs
  long long _nextTick = 0;
  long long _nextAnnouncement = 0;
};

}  // namespace kov::net
