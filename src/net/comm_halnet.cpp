/*
 * Runs a network session on top of the connection library. Socket and timer events go into the
 * library, its own events come back through onEvent, and streams that hold data are queued for
 * readPlayer, which cuts them into messages for the peer queue. Work travels as a ThreadMessage
 * through post, to the communication thread's inbox or, with no thread running, straight into
 * handle. sessionStep has to be called repeatedly, as it drives announcements, delayed joins and
 * time-outs. Methods that change the session take the library's critical section and call one
 * another while holding it, so it must be re-entrant.
 */
#include "net/comm_halnet.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "net/net_names.h"
#include "platform/time.h"

namespace kov::net {

namespace {
// A player stream is read in pieces of this size.
constexpr std::size_t kReadBytes = 10240;
// How often the communication thread looks at the sockets when it handles their events.
constexpr int kThreadPollMs = 2;

// The CommHalnet whose communication thread runs here, if any.
thread_local const void* tCommThreadOf = nullptr;

// A time of 0 means "not running" in _joinTick and _joinFailedTimer, so a clock reading of exactly
// 0 is moved to 1.
std::uint32_t nonZero(std::uint32_t ms) { return ms == 0 ? 1 : ms; }
// The time from `since` to `now`; 0 when `since` was taken a little after `now` (the
// callers' clock readings and the step's may cross).
std::uint32_t elapsed(std::uint32_t now, std::uint32_t since) {
  // The signed difference survives the wrap of the 32-bit clock: now 5 and since 0xFFFFFFFB give
  // 10. With now 100 and since 103 it is -3, which counts as 0 instead of a huge time.
  const auto d = std::int32_t(now - since);
  return d > 0 ? std::uint32_t(d) : 0;
}
}  // namespace

void ThreadMessageQueue::post(ThreadMessage message) {
  {
    std::lock_guard guard(_lock);
    _messages.push_back(std::move(message));
  }
  // Notified after the lock is released, so that the woken thread does not at once block on it.
  _posted.notify_one();
}

std::optional<ThreadMessage> ThreadMessageQueue::wait(int timeoutMs) {
  std::unique_lock guard(_lock);
  // The condition is tested before and after each sleep: a message posted earlier is taken at
  // once, and a wake-up without a message goes on waiting for the rest of the time.
  if (!_posted.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return !_messages.empty(); }))
    return std::nullopt;
  ThreadMessage message = std::move(_messages.front());
  _messages.pop_front();
  return message;
}

void ThreadMessageQueue::clear() {
  std::lock_guard guard(_lock);
  _messages.clear();
}

CommHalnet::CommHalnet(platform::Ipv4 local, const CommSettings& settings, NetMessageQueue& queue)
    : _settings(settings),
      _queue(queue),
      _library(local, std::uint16_t(settings.tcpPort)),
      _sessions(settings.timeToDelSessionMsec, settings.defaultSessionJoinState) {
  _library.onEvent = [this](const LibraryEvent& event) { onEvent(event); };
  char name[32];
  // The clock gives a placeholder number padded to six digits: 1234567 % 999999 is 234568, and 42
  // becomes 000042.
  std::snprintf(name, sizeof name, "%s%06u", SessionList::kPlaceholderPrefix.data(), platform::timeGetTime() % 999999u);
  _localName = name;
  pause = [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

CommHalnet::~CommHalnet() {
  // The thread goes first, because its handlers use the library and the session state that
  // shutdown clears.
  stopThread();
  shutdown();
}

void CommHalnet::startThread() {
  if (_thread.joinable()) return;
  // Received messages and the host's replies wait on this thread: it runs ahead of the game.
  _thread.setPriority(_settings.commThreadPriorityIsHigh != 0 ? platform::kPriorityAboveNormal
                                                               : platform::kPriorityNormal);
  _thread.start([this] {
    // Lets handle count its socket passes as made on the thread. The pointer is compared with
    // this, so the thread of another CommHalnet does not count.
    tCommThreadOf = this;
    threadLoop();
  });
}

void CommHalnet::stopThread() {
  if (!_thread.joinable()) return;
  // The request queues behind earlier messages, which are still handled; what is posted after it
  // is thrown away below. The caller must not be the communication thread, which would wait for
  // itself, nor hold the library's critical section, which the thread may need to finish its
  // queue.
  _inbox.post(ThreadMessage{kThreadQuit, 0, 0, {}});
  _thread.join();
  _inbox.clear();
}

void CommHalnet::threadLoop() {
  using Clock = std::chrono::steady_clock;
  const bool socketEvents = _settings.commEventsByThread != 0;
  auto nextTimer = Clock::now();
  auto nextPoll = Clock::now();
  for (;;) {
    // A posted message ends the wait early, so the 50 ms do not delay it; the 2 ms only keep the
    // socket polling going when no messages come.
    std::optional<ThreadMessage> message = _inbox.wait(socketEvents ? kThreadPollMs : 50);
    if (message) {
      if (message->id == kThreadQuit) return;
      handle(*message);
    }
    // The time check keeps a run of messages from causing a socket poll after each one. When the
    // thread does not handle socket events it posts no timer either, and step() drives the
    // library.
    if (!socketEvents || Clock::now() < nextPoll) continue;
    nextPoll = Clock::now() + std::chrono::milliseconds(kThreadPollMs);
    // Socket events are posted and not handled here, so they take their turn behind messages
    // already in the inbox.
    _library.pollSockets(0, [this](unsigned, std::uintptr_t wParam, std::intptr_t lParam) {
      _inbox.post(ThreadMessage{kThreadSocket, wParam, lParam, {}});
    });
    if (Clock::now() >= nextTimer) {
      nextTimer = Clock::now() + std::chrono::milliseconds(ConnectionLibrary::kTimerMs);
      _inbox.post(ThreadMessage{kThreadTimer, 0, 0, {}});
    }
  }
}

void CommHalnet::post(ThreadMessage message) {
  if (_thread.joinable())
    _inbox.post(std::move(message));
  else
    handle(message);
}

void CommHalnet::handle(const ThreadMessage& message) {
  switch (message.id) {
    case kThreadPlayerData: readPlayer(int(message.wParam)); break;
    case kThreadAnnounce: announce(std::uint32_t(message.wParam)); break;
    case kThreadSend: {
      platform::CriticalSectionGuard guard(_library.criticalSection());
      // Players are 1..8 in messages and 0..7 in the library. The checks made in send() are
      // repeated, since the session may have ended or changed while the request waited.
      const int player = int(message.wParam) - 1;
      if (_mode == Mode::None || player < 0 || player >= 8 || player == _library.localIndex()) break;
      if (_library.write(player, message.bytes.data(), message.bytes.size()) == int(message.bytes.size()))
        _library.flush(player);
      break;
    }
    case kThreadSocket:
    case kThreadTimer:
      if (message.id == kThreadSocket)
        _library.processSocketEvent(kSocketMessage, message.wParam, message.lParam);
      else
        _library.processSocketEvent(kTimerMessage, kLibraryTimerId, 0);
      ++(tCommThreadOf == this ? _passesOnThread : _passesInline);
      // The event just handled may have brought data, so the streams are looked at after each
      // pass.
      postReads();
      break;
    default: break;
  }
}

void CommHalnet::postReads() {
  const std::uint32_t mask = _library.dataAvailableMask();
  for (int player = 0; player < 8; ++player) {
    const std::uint32_t bit = 1u << player;
    // fetch_or marks the read and returns the marks from before it, so at most one read per player
    // is waiting. With mask 101 and marks 001 (binary), player 0 is skipped and player 2 is
    // posted.
    if (!(mask & bit) || (_readsPosted.fetch_or(bit) & bit)) continue;
    post(ThreadMessage{kThreadPlayerData, std::uintptr_t(player), 0, {}});
  }
}

void CommHalnet::readPlayer(int player) {
  if (player < 0 || player >= 8) return;
  // Cleared before reading: data that arrives during the read can then post a new one. Cleared
  // afterwards, that request would be lost.
  _readsPosted.fetch_and(~(1u << player));
  platform::CriticalSectionGuard guard(_library.criticalSection());
  std::vector<std::uint8_t>& carry = _carry[std::size_t(player)];
  std::vector<std::uint8_t> bytes(kReadBytes);
  for (;;) {
    const long got = _library.read(player, bytes.data(), bytes.size());
    if (got <= 0) break;
    carry.insert(carry.end(), bytes.begin(), bytes.begin() + got);
    // A piece that is not full means the stream is drained for now; a full 10240 bytes may have
    // more behind it.
    if (std::size_t(got) < bytes.size()) break;
  }
  if (carry.empty()) return;
  const std::uint32_t now = platform::timeGetTime();
  const auto used =
      splitFramedMessages(carry, [&](std::span<const std::uint8_t> message) { _queue.push(message, player + 1, now); });
  if (!used) {
    // The stream is out of step: nothing more from it can be framed.
    carry.clear();
    _library.dropPlayer(player);
    return;
  }
  // Only whole messages are removed. If 15 bytes hold one whole frame of 12, the other 3 stay in
  // the carry until the next read completes them.
  carry.erase(carry.begin(), carry.begin() + long(*used));
}

void CommHalnet::announce(std::uint32_t count) {
  platform::CriticalSectionGuard guard(_library.criticalSection());
  // Tested here and not only in joinStep, because the announcement may have waited in the inbox
  // while the session ended.
  if (_mode != Mode::Host) return;
  // The host's own record, as the players' lists show it.
  const int own = _sessions.heard(_sessionName, NetAddress{1, _library.port(), _library.localAddress()},
                                  platform::timeGetTime());
  if (own >= 0) _sessions.announced(_sessionName, count);
  _library.announcePlayerCount(count);
}

void CommHalnet::setLocalName(std::string_view name) {
  platform::CriticalSectionGuard guard(_library.criticalSection());
  if (!name.empty()) _localName = std::string(name.substr(0, ConnectionLibrary::kNameChars - 1));
}

bool CommHalnet::hostSession(std::string_view sessionName, std::string_view playerName) {
  platform::CriticalSectionGuard guard(_library.criticalSection());
  // The former session ends even if hosting then fails; in that case the mode stays None and the
  // queue is not networked.
  shutdown();
  if (!playerName.empty()) _localName = std::string(playerName.substr(0, ConnectionLibrary::kNameChars - 1));
  if (sessionName.empty() || !_library.startHosting(sessionName, kNetGameId, _localName)) return false;
  _mode = Mode::Host;
  _sessionName = std::string(sessionName);
  _queue.setNetworked(true);
  return true;
}

bool CommHalnet::joinSession(int index) {
  platform::CriticalSectionGuard guard(_library.criticalSection());
  if (index < 0 || index >= int(SessionList::kRecords)) return false;
  const SessionRecord record = _sessions.records()[std::size_t(index)];
  if (record.lastSeenMs == 0) return false;
  if (!joinDirect(record.address.ip, record.name)) return false;
  // Started after joinDirect, whose shutdown sets the timer to 0. A call to joinDirect alone
  // starts no such timer, so joinStep never times it out.
  _joinFailedTimer = nonZero(platform::timeGetTime());
  return true;
}

bool CommHalnet::joinDirect(platform::Ipv4 host, std::string_view sessionName, std::string_view playerName) {
  platform::CriticalSectionGuard guard(_library.criticalSection());
  shutdown();
  if (!playerName.empty()) _localName = std::string(playerName.substr(0, ConnectionLibrary::kNameChars - 1));
  if (!_library.startClient(host, sessionName, _localName)) return false;
  _mode = Mode::Client;
  _sessionName = std::string(sessionName);
  _queue.setNetworked(true);
  return true;
}

bool CommHalnet::joinSessionDirect(platform::Ipv4 address) {
  return joinSessionDirect(address, platform::timeGetTime());
}

bool CommHalnet::joinSessionDirect(platform::Ipv4 address, std::uint32_t nowMs) {
  platform::CriticalSectionGuard guard(_library.criticalSection());
  _pendingJoin = -1;
  _queried = address;
  _retried = false;
  _joinTimedOut = false;
  // A negative setting becomes 0 before the unsigned conversion; -1 would otherwise mean a delay
  // of about 49 days.
  _autoJoinDelay = std::uint32_t(std::max(_settings.joinDirectAutoJoinDelayMsec, 0));
  _joinTick = nonZero(nowMs);
  // Sent last, because onEvent accepts an answer only while _joinTick and _queried are set.
  _library.sendQuery(address);
  return true;
}

void CommHalnet::shutdown() {
  platform::CriticalSectionGuard guard(_library.criticalSection());
  _library.stop();
  _mode = Mode::None;
  _counted = {};
  for (auto& carry : _carry) carry.clear();
  // The read marks are cleared together with the carried bytes; a mark left behind would keep
  // postReads from ever reading that player in the next session.
  _readsPosted = 0;
  _accepted = _gameBegun = _joinFailedReported = false;
  _joinFailedTimer = 0;
  _queue.setNetworked(false);
  _queue.clear();
}

void CommHalnet::beginGame() {
  platform::CriticalSectionGuard guard(_library.criticalSection());
  if (_mode != Mode::Host) return;
  _gameBegun = true;
  _library.distributeRoster();
}

void CommHalnet::removePlayer(int player) {
  platform::CriticalSectionGuard guard(_library.criticalSection());
  if (player < 1 || player > 8 || player - 1 == _library.localIndex()) return;
  // Uncounted before the drop, so that on a host a loss event that follows finds nothing to report
  // and onPlayerLost is not called for a removal made here.
  _counted[std::size_t(player - 1)] = false;
  _library.dropPlayer(player - 1);
}

// Reports each player with an open stream once. The flag is cleared when the player is lost, so
// one that comes back is reported again.
void CommHalnet::countConnectedPlayers() {
  for (int player = 0; player < 8; ++player) {
    if (player == _library.localIndex() || _counted[std::size_t(player)] || !_library.hasStream(player)) continue;
    _counted[std::size_t(player)] = true;
    if (onPlayerAdded) onPlayerAdded(player + 1);
  }
}

void CommHalnet::onEvent(const LibraryEvent& event) {
  switch (event.code) {
    case kEventPlayerConnected:
      if (_mode == Mode::Client && event.player == _library.hostIndex()) _accepted = true;
      countConnectedPlayers();
      break;
    case kEventPlayerLost: {
      const int player = event.player;
      // For a client, losing the host or an unknown player (negative index) ends the session.
      // After acceptance it is reported as the loss of player 1, before it as a failed join.
      if (_mode == Mode::Client && (player < 0 || player == _library.hostIndex())) {
        if (_accepted) {
          if (onPlayerLost) onPlayerLost(1);
        } else if (!_joinFailedReported) {
          // joinStep's time-out uses the same flag, so onJoinFailed is called at most once for a
          // join attempt.
          _joinFailedReported = true;
          _joinFailedTimer = 0;
          if (onJoinFailed) onJoinFailed();
        }
        _accepted = false;
        break;
      }
      if (player >= 0 && player < 8 && _counted[std::size_t(player)]) {
        _counted[std::size_t(player)] = false;
        // A client only clears the flag when another player is lost; the host also reports it.
        if (_mode == Mode::Host && onPlayerLost) onPlayerLost(player + 1);
      }
      break;
    }
    case kEventPlayGame:
      countConnectedPlayers();
      if (onPlayGame) onPlayGame();
      break;
    case kEventStreamAnnouncement:
      // A client's list takes its host's player count, from the host's stream only.
      if (_mode == Mode::Client && event.player >= 0 && event.player == _library.hostIndex())
        _sessions.announced(event.text, event.arg);
      break;
    case kEventSessionHeard: {
      const int index = _sessions.heard(event.text, event.address, platform::timeGetTime());
      // Only an answer from the queried address counts. The index is just remembered here, and
      // joinStep joins once the delay has passed.
      if (index >= 0 && _joinTick != 0 && _queried != 0 && event.address.ip == _queried) _pendingJoin = index;
      break;
    }
    default: break;
  }
}

void CommHalnet::step(int timeoutMs) {
  if (_settings.commEventsByThread != 0 && _thread.joinable()) return;
  _library.step(timeoutMs);
  ++_passesInline;
  postReads();
}

void CommHalnet::onSocketMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  const bool timer = message == kTimerMessage && wParam == kLibraryTimerId;
  if (message != kSocketMessage && !timer) return;
  ThreadMessage m{timer ? kThreadTimer : kThreadSocket, wParam, lParam, {}};
  if (_settings.commEventsByThread != 0 && _thread.joinable())
    _inbox.post(std::move(m));
  else
    handle(m);
}

void CommHalnet::sessionStep(std::uint32_t nowMs) {
  std::uint32_t wait = 0;
  {
    platform::CriticalSectionGuard guard(_library.criticalSection());
    wait = joinStep(nowMs);
  }
  // After an automatic join, outside the lock: the library's events go on meanwhile.
  if (wait > 0 && pause) pause(wait);
}

std::uint32_t CommHalnet::joinStep(std::uint32_t nowMs) {
  _sessions.expire(nowMs);
  if (_mode == Mode::Host) {
    const auto players = std::uint32_t(std::max(_library.playerCount(), 1));
    // 3 players are announced as 3 while the session is open and as 103 after the game begins; a
    // full session is announced as 108 even before that.
    const bool closed = _gameBegun || players >= 8;
    post(ThreadMessage{kThreadAnnounce, closed ? players + 100 : players, 0, {}});
    return 0;
  }
  std::uint32_t wait = 0;
  if (_joinTick != 0) {
    // Tested before the time-out, so an answer wins when both are due. For example, with a delay
    // of 500 and a time-out of 3000, a query at 1000 answered at 1200 joins at the first step from
    // 1500 on. Unanswered, it is repeated at 4000 with a delay of 1000 and given up at 7000.
    if (_pendingJoin >= 0 && elapsed(nowMs, _joinTick) >= _autoJoinDelay && _mode == Mode::None) {
      const int index = _pendingJoin;
      _pendingJoin = -1;
      // The direct join is over from here, whether or not joinSession succeeds.
      _joinTick = 0;
      _queried = 0;
      joinSession(index);
      wait = std::uint32_t(std::max(_settings.joinDirectWait, 0));
    } else if (elapsed(nowMs, _joinTick) >= std::uint32_t(std::max(_settings.joinRemoteIpTimeout, 0))) {
      if (!_retried) {
        // One more question, with twice the delay before the join.
        _retried = true;
        _autoJoinDelay *= 2;
        _joinTick = nonZero(nowMs);
        _library.sendQuery(_queried);
      } else {
        _joinTick = 0;
        _queried = 0;
        _joinTimedOut = true;
      }
    }
  }
  if (_mode == Mode::Client && _joinFailedTimer != 0 && !_accepted &&
      elapsed(nowMs, _joinFailedTimer) >= std::uint32_t(std::max(_settings.joinFailedTimeout, 0))) {
    _joinFailedTimer = 0;
    if (!_joinFailedReported) {
      _joinFailedReported = true;
      if (onJoinFailed) onJoinFailed();
    }
  }
  return wait;
}

bool CommHalnet::send(std::span<const std::uint8_t> message, int destination) {
  {
    // The lock covers the checks only; framing and posting need no session state.
    platform::CriticalSectionGuard guard(_library.criticalSection());
    if (_mode == Mode::None || destination < 1 || destination > 8 || destination == localPlayer()) return false;
  }
  std::vector<std::uint8_t> frame = frameMessage(message);
  if (frame.empty()) return false;
  // The frame owns a copy, so the caller's buffer is free after the return. With the thread
  // running, true means that the message was queued, not that it was written.
  post(ThreadMessage{kThreadSend, std::uintptr_t(destination), 0, std::move(frame)});
  return true;
}

}  // namespace kov::net
