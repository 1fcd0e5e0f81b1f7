// The game-level network objects the simulation and the shell call: the network
// manager with its peer group, the transport and its communication thread, the clock
// hooks, and the multiplayer session (net/multiplayer_session.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/bounded_log.h"
#include "kernel/sim_time.h"
#include "net/multiplayer_session.h"
#include "net/net_communicator.h"

#include "net/comm_halnet.h"
#include "net/net_names.h"
class NetGameManager;

class NetPeerGroup final : public NetPeerSender {
 public:
  struct SentMessage {
    int peer = 0;
    int transportClass = 0;
    std::vector<std::uint8_t> bytes;
  };
  // Takes one packed message for a peer, counts its bytes with their overhead, keeps the
  // latest messages and hands it to the transport.
  void sendToPeer(int peer, std::span<const std::uint8_t> bytes, int transportClass) override;
  // A player left: its link and its stream are closed.
  void dropPeer(int peer) override;
  std::uint64_t bytesSent() const { return _bytesSent; }
  const std::vector<SentMessage>& sent() const { return _sentMessages; }

  // Drains the received-message queue, polls every link and sends keep-alives.
  void pump();
  // Sends the master clock's time to every remote peer (a clock-set pass of the host).
  void broadcastClockSync(std::uint32_t milliseconds);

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

  // The front end's session screens. Transport kinds: 2 IPX/SPX (not on this system), 3 TCP.
  static constexpr int kTransportIpx = 2, kTransportTcp = 3;
  static bool isTransportAvailable(int kind) { return kind == kTransportTcp; }
  // Shuts an open connection down and opens the transport afresh; false for a kind that
  // does not exist or a transport that cannot open.
  bool openTransport(int kind);
  int getTransportKind() const { return _transportKind; }
  // The name the next hostSession announces (cut and made announceable); false without a
  // transport or when an announced session has it already (session event 44).
  bool setSessionName(std::string_view text);
  const std::string& getSessionName() const { return _sessionName; }
  // Hosts under the session name; refused while connected. A failure reopens the
  // transport, so that the screens always find one open.
  bool hostSession(std::string_view playerName);
  // Joins the listed session of that row (getSessionList's order); refused while hosting.
  bool joinSession(int row);
  // Asks a host given by address text for its session; false when the text is no address.
  bool joinSessionDirect(std::string_view addressText);
  // The announced sessions as listed, names shown with "." again.
  std::vector<kov::net::SessionRecord> getSessionList();
  int getPlayerCount();
  std::string getLocalAddressText() const;
  static std::string_view getGameId() { return kov::net::kNetGameId; }
  std::uint32_t getJoinRemoteIpTimeout() const;
  // Starts the communication thread, opens TCP and joins that address.
  bool joinTcpGame(std::string_view hostAddress);
  // Closes the session, then asks the communication thread to end and waits for it.
  void stopCommThread();
  // The objects this manager feeds; by default the program's. Tests and benchmarks that
  // run several peers in one process give each its own.
  void setSession(MultiplayerSession* session) { _session = session; }
  void setCommunicator(NetCommunicator* communicator) { _communicator = communicator; }
  MultiplayerSession* session() const { return _session ? _session : multiplayerSessionPtr; }
  NetCommunicator* communicator() const { return _communicator ? _communicator : netCommunicatorPtr; }
  // The session's flags as the peer group keeps them.
  void setNetworkedFlag(bool on) { _networked = on; }
  void setHostFlag(bool on);
  bool networkedFlag() const { return _networked; }
  // The host began the game: every link pings, the session closes to newcomers and the
  // players connect to each other.
  void beginKeepAliveAll();
  // One session step of the transport (the list, the direct join and its retry).
  void refreshSessions(std::uint32_t nowMs);
  // Read and cleared by the front end.
  bool takeJoinTimedOut() { return _comm && _comm->takeJoinTimedOut(); }
  bool takeDirectJoinPending() { return std::exchange(_directJoinPending, false); }
  // A socket notification (window message 1225).
  void onSocketMessage(void* window, unsigned message, std::uintptr_t socket, std::uintptr_t event);
  // Every idle pass: the session step every 600 ms while the transport is open, every
  // 1,200 ms once the game has begun.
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
  void reopenTransport();
  friend class NetPeerGroup;
  void dropLink(int player);
  struct Note {
    enum Kind { kAdded, kLost, kPlayGame, kJoinFailed } kind;
    int player;
  };
  void note(Note::Kind kind, int player);
  void applyNotes();
  MultiplayerSession* _session = nullptr;
  NetCommunicator* _communicator = nullptr;
  bool _networked = false;
  bool _directJoinPending = false;
  int _localSeen = 0;
  std::uint32_t _lastRefresh = 0;
  // Noted on whichever thread handles socket events, applied on the game thread.
  std::mutex _notesLock;
  std::vector<Note> _notes;
  std::unique_ptr<kov::net::CommSettings> _settings;
  std::uint32_t _localAddress = 0;
  std::uint32_t _openedAddress = 0;
  int _transportKind = 0;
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

// Program pointers (created by ManageUnit); null when the object does not exist.
extern NetGameManager* netGameManagerPtr;

// True when a multiplayer session exists and is a network session.
bool isNetworkSession();
