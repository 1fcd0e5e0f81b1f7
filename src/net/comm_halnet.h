// The session and transport layer between the game's network manager and the connection
// library: hosts a session, joins a listed session or a host given by address (asking the
// address for its session first, with one retry), turns the library's events into
// players, and carries game messages on the player streams, each framed as a length byte
// and the message. Received messages go to the peer group's queue with the player whose
// stream carried them.
//
// The communication thread runs a loop over its thread messages: a player's stream has
// data (1244), a message to send (1245), the host's announcement of its player count
// (1246), a socket event (1247) or the library timer (1248) when [Communication]
// CommEventsByThread is set, and the end (1249). Without the thread the same work runs at
// once on the caller's thread.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/comm_session.h"
#include "net/connection_library.h"
#include "net/net_peer_link.h"
#include "platform/sync.h"

namespace kov::net {

// The communication thread's messages.
enum CommThreadMessage : unsigned {
  kThreadPlayerData = 1244,
  kThreadSend = 1245,
  kThreadAnnounce = 1246,
  kThreadSocket = 1247,
  kThreadTimer = 1248,
  kThreadQuit = 1249,
};

struct ThreadMessage {
  unsigned id = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  std::vector<std::uint8_t> bytes;  // a send request's frame
};

// The thread's message queue: posting never blocks behind the thread's work.
class ThreadMessageQueue {
 public:
  void post(ThreadMessage message);
  // The oldest message, waiting up to timeoutMs for one.
  std::optional<ThreadMessage> wait(int timeoutMs);
  void clear();

 private:
  std::mutex _lock;
  std::condition_variable _posted;
  std::deque<ThreadMessage> _messages;
};

class CommHalnet {
 public:
  CommHalnet(platform::Ipv4 local, const CommSettings& settings, NetMessageQueue& queue);
  ~CommHalnet();
  CommHalnet(const CommHalnet&) = delete;
  CommHalnet& operator=(const CommHalnet&) = delete;

  // Called on the thread that handles socket events. Player numbers are 1..8.
  std::function<void(int player)> onPlayerAdded;
  std::function<void(int player)> onPlayerLost;
  std::function<void()> onPlayGame;
  // A client's join failed (the host refused, did not answer, or the connection failed
  // before it was accepted).
  std::function<void()> onJoinFailed;

  // The communication thread; stopping is a request (1249) and a join. With [Communication]
  // CommThreadPriorityIsHigh it asks for one step above normal.
  void startThread();
  void stopThread();
  bool threadRunning() const { return _thread.joinable(); }
  int threadPriority() const { return _thread.priority(); }
  // How the session step pauses after an automatic join ([Communication] JoinDirectWait);
  // a sleep unless a test records it.
  std::function<void(std::uint32_t ms)> pause;

  bool hostSession(std::string_view sessionName, std::string_view playerName = {});
  // Connects to the host of a listed session.
  bool joinSession(int index);
  // Asks the address for its session; the session step joins it once it answers.
  bool joinSessionDirect(platform::Ipv4 address);
  bool joinSessionDirect(platform::Ipv4 address, std::uint32_t nowMs);
  // Connects to the host at once (no question first).
  bool joinDirect(platform::Ipv4 host, std::string_view sessionName, std::string_view playerName = {});
  void shutdown();
  // Closes the session to newcomers and hands the players the roster, so that they connect
  // to each other and the game starts.
  void beginGame();

  // The library's socket events and timer on this thread (unless the communication thread
  // handles them), then the streams that hold data are read.
  void step(int timeoutMs);
  // The front end's periodic step: expiry of announced sessions; a host announces its
  // player count (count + 100 once closed: the game begun or 8 players in); a joiner runs
  // the direct join with its retry and time-out and the join-failed timer.
  void sessionStep(std::uint32_t nowMs);
  // Sends one message (at most 64 bytes) to player 1..8; false when it cannot go.
  bool send(std::span<const std::uint8_t> message, int destination);
  // A socket message (1225) or the library timer's message handed on by a window: handled
  // at once, or on the communication thread when it handles the socket events.
  void onSocketMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
  // The player left: its stream is closed.
  void removePlayer(int player);

  bool hosting() const { return _mode == Mode::Host; }
  bool connected() const { return _mode != Mode::None; }
  bool gameBegun() const { return _gameBegun; }
  // Read and cleared by the front end.
  bool takeJoinTimedOut() { return std::exchange(_joinTimedOut, false); }
  bool joinPending() const { return _joinTick != 0; }
  // The local player's number, 0 while not known.
  int localPlayer() { return _library.localIndex() + 1; }
  int playerCount() { return _library.playerCount(); }
  bool started() { return _library.started(); }
  const std::string& sessionName() const { return _sessionName; }
  const std::string& localName() const { return _localName; }
  // The name this copy joins with from now on (the player's call sign); an empty one keeps
  // the placeholder.
  void setLocalName(std::string_view name);
  SessionList& sessions() { return _sessions; }
  ConnectionLibrary& library() { return _library; }
  const CommSettings& settings() const { return _settings; }
  // Socket-event passes on the communication thread and on the callers' threads.
  int socketPassesOnThread() const { return _passesOnThread; }
  int socketPassesInline() const { return _passesInline; }

 private:
  enum class Mode { None, Host, Client };
  void onEvent(const LibraryEvent& event);
  void countConnectedPlayers();
  void post(ThreadMessage message);
  void handle(const ThreadMessage& message);
  void readPlayer(int player);
  void announce(std::uint32_t count);
  // The session step under the library's lock; returns the pause that follows it.
  std::uint32_t joinStep(std::uint32_t nowMs);
  void postReads();
  void threadLoop();

  CommSettings _settings;
  NetMessageQueue& _queue;
  ConnectionLibrary _library;
  SessionList _sessions;
  Mode _mode = Mode::None;
  std::string _sessionName;
  std::string _localName;
  std::array<bool, 8> _counted{};
  std::array<std::vector<std::uint8_t>, 8> _carry;  // the communication thread's
  std::atomic<std::uint32_t> _readsPosted{0};
  bool _accepted = false;
  bool _gameBegun = false;
  bool _joinFailedReported = false;
  // The direct join.
  platform::Ipv4 _queried = 0;
  int _pendingJoin = -1;
  std::uint32_t _joinTick = 0;
  std::uint32_t _autoJoinDelay = 0;
  bool _retried = false;
  bool _joinTimedOut = false;
  std::uint32_t _joinFailedTimer = 0;

  ThreadMessageQueue _inbox;
  platform::Thread _thread;
  std::atomic<int> _passesOnThread{0};
  std::atomic<int> _passesInline{0};
};

}  // namespace kov::net
