// The multiplayer session: who takes part (players 1 to 8, player 1 the host), their
// sides, call signs and aircraft seats, which machine decides for each seat's aircraft,
// and the barriers every player must reach before the game goes on. The host decides;
// clients ask it with session messages and apply what it broadcasts. The front end learns
// of every change through session events (window message 1226). The chat of the game is
// part of the same object.
//
// What a peer sends is checked against the connection it came on: the host's opcodes are
// taken from player 1 only, the opcodes addressed to the host only on the host, and a
// player or seat a message claims must be in range and, where the message speaks for a
// player, be the sender's own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/net_bit_stream.h"

class NetCommunicator;
class NetGameManager;
class SessionStateMessage;
class SessionValueMessage;
class ChatTextMessage;

// What the session asks of the world above the network layer (UpLink, answered by the
// world): the aircraft of the seats by their packed key, the chat history and the words of
// a target report.
class SessionWorld {
 public:
  virtual ~SessionWorld() = default;
  virtual bool aircraftExists(std::uint32_t key) = 0;
  virtual bool hasLocalAuthority(std::uint32_t key) = 0;
  virtual int authorityPeer(std::uint32_t key) = 0;
  virtual void enableAuthority(std::uint32_t key) = 0;
  virtual void disableAuthority(std::uint32_t key, int peer) = 0;
  // Tells the aircraft's motion who steers it: 0 the local player, 1 a remote player, 2 no
  // player (from its control status and authority).
  virtual void setMotionControlSource(std::uint32_t key) = 0;
  virtual void switchControlStatus(std::uint32_t key, int mode) = 0;
  // The packed key of what the aircraft's sensors track for a target report; 0 for none.
  virtual std::uint32_t chatTarget(std::uint32_t aircraftKey) = 0;
  // The word, range (nautical miles) and bearing of a target from the local player.
  virtual bool describeTarget(std::uint32_t key, std::string& word, int& miles, int& bearing) = 0;
  // One entry of the chat history ring, and a text wrapped into entries of `width`.
  virtual void addChatEntry(std::string_view line) = 0;
  virtual void addChatWrapped(std::string_view text, int width) = 0;
};

// The main window's side of the session events (UpLink, answered by the shell).
class NetSessionEvents {
 public:
  virtual ~NetSessionEvents() = default;
  virtual void sessionEvent(int code, std::uint32_t argument) = 0;
};

// Session event codes (the first parameter of window message 1226).
enum SessionEventCode : int {
  kEventFrontEndState = 0,
  kEventStartMission = 1,
  kEventMissionLoaded = 2,
  kEventNextMission = 3,
  kEventSelectionRestarted = 4,
  kEventSideRefused = 7,
  kEventSideApplied = 8,
  kEventSidesAccepted = 9,
  kEventSeat = 13,
  kEventFlightStarts = 27,
  kEventAllFlying = 28,
  kEventHostLeft = 31,
  kEventAircraftType = 34,
  kEventAircraftChosen = 35,
  kEventHostLost = 42,
  kEventJoinFailed = 43,
  kEventSessionNameTaken = 44,
  kEventGameTooSmall = 45,
  kEventSessionReset = 46,
  kEventFlightStartsFirst = 47,
};

// Barriers: the steps every player reports.
enum SessionBarrier : int {
  kBarrierMissionLoaded = 2,
  kBarrierNextMission = 3,
  kBarrierSideAccepted = 9,
  kBarrierReadyToFly = 24,
  kBarrierFlying = 28,
  kBarrierAircraftChosen = 35,
};

class MultiplayerSession {
 public:
  static constexpr int kPlayers = 8;
  static constexpr int kSeats = 16;
  static constexpr int kBarriers = 48;
  static constexpr std::size_t kMaxPlayerName = 28;
  // A received name is stored in at most this many characters.
  static constexpr std::size_t kMaxReceivedName = 31;
  static constexpr int kPredefinedTexts = 21;
  static constexpr std::size_t kPredefinedChars = 63;
  static constexpr int kSideBlue = 0, kSideRed = 1, kSideNone = 2;
  // Pre-defined texts the session itself shows.
  enum PredefinedText : int {
    kTextTargetReport = 3,
    kTextJoin = 12,
    kTextLeave = 13,
    kTextMissionLoaded = 14,
    kTextNextMission = 15,
    kTextReadyToFly = 16,
    kTextPlaneChosen = 17,
    kTextJoinedRed = 18,
    kTextJoinedBlue = 19,
    kTextNoTarget = 20,
  };
  // Chat addressee modes.
  enum ChatMode : int { kChatAll = 9, kChatOwnSide = 10, kChatOtherSide = 11, kChatTargetPilot = 13 };

  struct Player {
    std::int32_t id = 0;  // p while registered, 0 when free
    std::int32_t side = kSideNone;
    std::string name;
  };
  struct Seat {
    std::int32_t owner = 0;
    std::uint32_t aircraftKey = 0;
    std::int32_t acknowledgements = 0;
    std::uint8_t acknowledged = 0;  // one bit per player whose acknowledgement counted
  };
  struct Barrier {
    std::int32_t count = 0;
    std::array<std::uint8_t, kPlayers> marks{};
  };

  MultiplayerSession();
  ~MultiplayerSession();
  MultiplayerSession(const MultiplayerSession&) = delete;
  MultiplayerSession& operator=(const MultiplayerSession&) = delete;

  // The objects this session talks to; by default the program's communicator and the
  // links installed above. Tests give each of several sessions its own.
  void setCommunicator(NetCommunicator* communicator) { _communicator = communicator; }
  void setWorld(SessionWorld* world) { _world = world; }
  void setEvents(NetSessionEvents* events) { _events = events; }
  void setManager(NetGameManager* manager) { _manager = manager; }

  // Read by the simulation and the front end.
  std::int32_t _host = 0;
  std::int32_t _networked = 0;
  std::int32_t blueCount = 0, redCount = 0;
  std::int32_t blueLimit = 4, redLimit = 4;

  bool isHost() const { return _host == 1; }
  bool isNetworked() const { return _networked != 0; }

  // Set up by the transport and the communicator.
  void setNetworked(bool on);
  void setHost(bool on);
  void addPlayer(int player);
  void setLocalPlayer(int player);
  void removePlayer(int player);
  // Only record (also from the communication thread); pollDisconnect acts.
  void noteLostPlayer(int player);
  void noteLostHost(bool joinFailed);
  // A session message (types 0, 1 and 4) from player sender; 1 when used.
  int receive(NetBitStream& stream, int type, int sender);

  // The front end's operations.
  void broadcastMenuState(int state);
  void broadcastStartMission(int missionId);
  void reportMissionLoaded();
  void reportNextMission();
  void reportReadyToFly();
  void beginGame();
  void restartSelection();
  void leaveSession();
  bool requestSide(int side);
  void resetSides();
  void setBlueLimit(int n);
  void setRedLimit(int n);
  bool requestSeat(int seat);
  void requestAircraftType(int type);
  void acquireLocalAircraft();
  void setLocalAircraftControl(int mode);
  void clearMissionState();
  void bindSeatEntity(int seat, std::uint32_t key);
  void setAircraftControl(std::uint32_t key, int mode);
  void pollDisconnect();
  void endSession();

  // Queries.
  int getPlayerSide(int player) const;
  const std::string& getPlayerName(int player) const;
  bool isLocalPlayerSeated() const { return getLocalSeat() >= 0; }
  int getLocalSeat() const;
  int getSeatOwner(std::uint32_t key) const;
  int localPlayer() const { return _localPlayer; }
  int playerCount() const { return _playerCount; }
  bool gameStarted() const { return _gameStarted != 0; }
  bool readyToFly() const { return _readyToFly != 0; }
  const Player& player(int p) const { return _players[std::size_t(validPlayer(p) ? p - 1 : 0)]; }
  const Seat& seat(int i) const { return _seats[std::size_t(validSeat(i) ? i : 0)]; }
  const Barrier& barrier(int b) const { return _barriers[std::size_t(b >= 0 && b < kBarriers ? b : 0)]; }

  // Chat.
  void loadPredefinedMessages(const std::string& settingsFile);
  void setPredefinedText(int index, std::string_view text);
  const std::string& predefinedText(int index) const;
  void sendChatText(std::string_view text, int mode);
  void sendPredefinedChat(int index, int mode);
  void setLocalPlayerName(std::string_view callSign);
  const std::string& localPlayerName() const { return _callSign; }
  void announceLocalName();
  void requestPlayerName(int player);
  // A line for the chat history with its sender's name in front (none for the local
  // player's own lines).
  void addChatLine(std::string_view text, int sender);
  std::uint32_t currentChatTarget() const;

  static bool validPlayer(int p) { return p >= 1 && p <= kPlayers; }
  static bool validSeat(int i) { return i >= 0 && i < kSeats; }

 private:
  void reset();
  void dispatchMessage(const SessionStateMessage& message, int sender);
  void dispatchChat(const ChatTextMessage& message, int sender);
  void showPredefinedChat(const SessionValueMessage& message, int sender);
  void onNameAnnounced(const ChatTextMessage& message, int sender);
  void onPlayerName(std::string_view name, int player);
  std::string expandPlayerNames(std::string_view text, const std::array<std::uint32_t, 3>& values) const;
  std::string expandTargetText(std::string_view text, std::uint32_t key) const;

  void markBarrier(int barrier, int player);
  void releaseBarrierMarks(int player);
  void startFlight();
  void onSideRequest(int side, int requester);
  void applySide(int player, int side);
  void setPlayerSide(int player, int side);
  void onAircraftTypeRequest(int type, int requester);
  void applyAircraftType(int type, int player);
  void onSeatRequest(int player, int seat, int sender);
  void onSeatGranted(int player, int seat);
  void freeSeat(int seat);
  void acquireSeatAircraft(int seat);
  void onHandOverRequest(int seat, int sender);
  bool applyHandOver(int newAuthority, int seat);
  void onHandOverAck(int seat, int sender);
  void onAircraftControl(int seat, int mode);
  void onPlayerLeaving(int player);
  void dropPlayer(int player);
  void releaseSeatsOf(int player);

  // Sending and addressing.
  void sendState(int destination, std::uint32_t opcode, std::uint32_t a = 0, std::uint32_t b = 0);
  template <typename Message>
  void sendTo(Message& message, int destination);
  template <typename Message>
  bool sendByMode(Message& message, int mode);
  void event(int code, std::uint32_t argument);

  NetCommunicator* communicator() const;
  NetGameManager* manager() const;
  SessionWorld* world() const;
  bool aircraftOf(int seat, std::uint32_t& key) const;

  std::array<Player, kPlayers> _players{};
  std::array<Seat, kSeats> _seats{};
  std::array<Barrier, kBarriers> _barriers{};
  std::array<std::string, kPredefinedTexts> _predefined;
  std::int32_t _playerCount = 0;
  std::int32_t _localPlayer = 0;
  std::string _callSign;
  std::uint8_t _readyToFly = 0;
  std::uint8_t _gameStarted = 0;
  // Written by the thread that handles socket events, read by the game thread.
  std::atomic<bool> _disconnectPending{false};
  std::atomic<std::int32_t> _lostPlayer{0};
  std::atomic<std::int32_t> _joinFailed{0};
  // The host said it leaves (opcode 31); set until this machine is in a network game again.
  std::atomic<bool> _hostLeft{false};

  NetCommunicator* _communicator = nullptr;
  NetGameManager* _manager = nullptr;
  SessionWorld* _world = nullptr;
  NetSessionEvents* _events = nullptr;
};

// Mirrors of the session's flags for the simulation: 1 while networked, 1 on the host.
extern std::uint8_t netGameActive;
extern std::uint8_t netHostFlag;
// The local player's number while networked.
extern std::int32_t localPlayerNumber;
// The player whose machine decides for a new entity on a client: the host.
extern std::int32_t defaultAuthorityPeer;

extern MultiplayerSession* multiplayerSessionPtr;
