// The game-level network objects the simulation and the shell call: the network
// manager with its peer group and clock hooks, the communication object that sends game
// messages, the multiplayer session, and the program-wide network state. The transport
// comes with the networking subsystem; for now a session is only bookkeeping.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/bounded_log.h"
#include "kernel/sim_time.h"
#include "net/net_communicator.h"

namespace kov::net {
class CommHalnet;
class NetMessageQueue;
class NetControlLinks;
struct CommSettings;
}  // namespace kov::net
class NetGameManager;

// Program-wide network state: 1 while a network game is set up, the host flag and the
// local player's number.
extern std::uint8_t netGameActive;
extern std::uint8_t netHostFlag;
extern std::int32_t localPlayerNumber;
// The player whose machine decides for a new entity on a client: the host.
extern std::int32_t defaultAuthorityPeer;

class NetPeerGroup final : public NetPeerSender {
 public:
  struct SentMessage {
    int peer = 0;
    int transportClass = 0;
    std::vector<std::uint8_t> bytes;
  };
  // Takes one packed message for a peer; the transport is not there yet, so the group
  // keeps the latest messages and counts the bytes with their overhead.
  void sendToPeer(int peer, std::span<const std::uint8_t> bytes, int transportClass) override;
  std::uint64_t bytesSent() const { return _bytesSent; }
  const std::vector<SentMessage>& sent() const { return _sentMessages; }

  // Drains the received-message queue, polls every link and sends keep-alives.
  void pump();
  // Sends the master clock's time to every remote peer.
  void broadcastClockSync(std::uint32_t milliseconds) { appendBounded(_clockSyncs, milliseconds); }

  int pumps() const { return _pumps; }
  const std::vector<std::uint32_t>& clockSyncs() const { return _clockSyncs; }

 private:
  friend class NetGameManager;
  NetGameManager* _owner = nullptr;
  int _pumps = 0;
  std::vector<std::uint32_t> _clockSyncs;
  std::vector<SentMessage> _sentMessages;
  std::uint64_t _bytesSent = 0;
};

class NetGameManager {
 public:
  using SetClockHook = std::function<void(std::uint32_t)>;
  using ReadClockHook = std::function<std::int64_t()>;

  NetGameManager();
  ~NetGameManager();
  NetGameManager(const NetGameManager&) = delete;
  NetGameManager& operator=(const NetGameManager&) = delete;

  // The [Communication] settings and the local address (0: the host's first address) a
  // transport opened from now on uses.
  void configureTransport(const kov::net::CommSettings& settings, std::uint32_t localAddress);
  // Starts the communication thread, opens TCP and hosts a session.
  bool hostTcpGame(std::string_view playerName);
  // Starts the communication thread, opens TCP and joins that address.
  bool joinTcpGame(std::string_view hostAddress);
  // Closes the session and stops the communication thread.
  void stopCommThread();
  // A socket notification (window message 1225).
  void onSocketMessage(void* window, unsigned message, std::uintptr_t socket, std::uintptr_t event);
  // Refreshes the session list while the refresh flag is set.
  void tickSessionRefresh();
  bool sessionListRefresh() const { return _sessionListRefresh; }
  void setSessionListRefresh(bool on) { _sessionListRefresh = on; }
  // The idle pass's network work: poll the links, then drain the received messages.
  void poll();
  void drain();

  NetPeerGroup& peerGroup() { return _peers; }

  void setClockHooks(SetClockHook setClock, ReadClockHook readClock) {
    _setClock = std::move(setClock);
    _readClock = std::move(readClock);
  }
  const SetClockHook& setClockHook() const { return _setClock; }
  const ReadClockHook& readClockHook() const { return _readClock; }

  bool commThreadRunning() const { return _commThread; }
  const std::string& sessionName() const { return _sessionName; }
  const std::string& hostAddress() const { return _hostAddress; }
  int polls() const { return _polls; }
  int drains() const { return _drains; }
  // The transport while one is open (null otherwise).
  kov::net::CommHalnet* transport() { return _comm.get(); }
  kov::net::NetControlLinks& controlLinks() { return *_links; }
  // Game messages handed to the communicator.
  int gameMessages() const { return _gameMessages; }
  // Sends a packed message to player 1..8 over the transport.
  bool send(std::span<const std::uint8_t> bytes, int destination);

 private:
  bool openTransport();
  std::unique_ptr<kov::net::CommSettings> _settings;
  std::uint32_t _localAddress = 0;
  std::unique_ptr<kov::net::NetMessageQueue> _queue;
  std::unique_ptr<kov::net::NetControlLinks> _links;
  std::unique_ptr<kov::net::CommHalnet> _comm;
  int _gameMessages = 0;
  bool _commThread = false;
  bool _sessionListRefresh = false;
  std::string _sessionName;
  std::string _hostAddress;
  NetPeerGroup _peers;
  SetClockHook _setClock;
  ReadClockHook _readClock;
  int _polls = 0;
  int _drains = 0;
};

class MultiplayerSession {
 public:
  static constexpr std::size_t kMaxPlayerName = 28;

  MultiplayerSession();
  ~MultiplayerSession();
  MultiplayerSession(const MultiplayerSession&) = delete;
  MultiplayerSession& operator=(const MultiplayerSession&) = delete;

  // 1 when this machine hosts; non-zero networked word while a network session exists.
  std::int32_t _host = 0;
  std::int32_t _networked = 0;

  bool isHost() const { return _host == 1; }
  bool isNetworked() const { return _networked != 0; }
  void pollDisconnect() { ++_disconnectPolls; }
  // A client tells the host, the host tells all; the session is reset.
  void leaveSession();
  // Stores and announces the call sign (cut to 28 characters).
  void setLocalPlayerName(std::string_view name);
  const std::string& localPlayerName() const { return _playerName; }
  // Broadcasts the change of an aircraft's controller.
  void setAircraftControl(std::uint32_t entityKey, int controlMode);
  // A session message (types 0, 1 and 4) from player sender; 1 when used.
  int receive(NetBitStream& stream, int type, int sender);
  // The communicator registered a player, or learnt the local player's number.
  void playerArrived(int player);
  void setLocalPlayerNumber(int player);
  int sessionMessages() const { return _sessionMessages; }
  // Opens the session bookkeeping (host or client).
  void open(bool host);

  int disconnectPolls() const { return _disconnectPolls; }

 private:
  std::string _playerName;
  int _disconnectPolls = 0;
  int _sessionMessages = 0;
};

// Program pointers (created by ManageUnit); null when the object does not exist.
extern NetGameManager* netGameManagerPtr;
extern MultiplayerSession* multiplayerSessionPtr;

// True when a multiplayer session exists and is a network session.
bool isNetworkSession();
