// The peer group's parts below the game: control messages (bandwidth, ping and clock),
// the queue that carries received messages from the communication thread to the game
// thread, and the arithmetic of link delays and clock passes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

#include "net/net_bit_stream.h"

namespace kov::net {

enum NetControlKind : std::uint32_t {
  kControlBandwidth = 0,
  kControlPing = 1,
  kControlPingReply = 2,
  kControlClockSet = 3,
  kControlClockReply = 4,
};

// A control message (type 3 with the control flag): kind, and a value (kind 0) or four
// 31-bit times (kinds 1 to 4).
struct NetControl {
  std::uint32_t kind = 0;
  std::uint32_t value = 0;
  std::array<std::uint32_t, 4> t{};
  bool operator==(const NetControl&) const = default;
};
inline constexpr int kControlMessageType = 3;
inline constexpr std::uint32_t kTimeMask = 0x7FFFFFFFu;
bool controlHasTimes(std::uint32_t kind);
// Packs the header (sender, flag 1, type 3) and the control's fields.
NetBitStream packControl(int sender, const NetControl& control);
// The control of a received message; nullopt when it is none or bits are missing.
std::optional<NetControl> unpackControl(const NetBitStream& message);

struct QueuedMessage {
  NetBitStream stream;
  std::size_t length = 0;
  int sender = 0;
};

// Received messages on their way from the communication thread (push) to the game thread
// (drain). One lock guards each single record operation; dispatching runs outside it.
class NetMessageQueue {
 public:
  static constexpr std::size_t kMaxRecords = 500;
  static constexpr std::size_t kMaxMessageBytes = 64;

  // One received message from the stream of `fromPlayer` (1..8). Dropped when not
  // networked, when full, when its header names a sender outside 1..8 or another player
  // than the stream's (a peer may not speak for the host or anyone else). A ping or clock
  // message gets its arrival time as t4. True when queued.
  bool push(std::span<const std::uint8_t> bytes, int fromPlayer, std::uint32_t arrivalMs);
  // Hands every queued record on, oldest first; returns how many.
  std::size_t drain(const std::function<void(const QueuedMessage&)>& receive);
  void setNetworked(bool on);
  void clear();
  std::size_t size() const;

 private:
  mutable std::mutex _lock;  // the program's "MY_MUTEX"
  std::deque<QueuedMessage> _records;
  bool _networked = false;
};

// Delay of a link, in milliseconds, from a ping reply: t1 sent, t2 waited at the peer,
// t4 arrived.
std::int32_t pingSample(std::uint32_t t1, std::uint32_t t2, std::uint32_t t4);
// The smoothed delay after a sample (the first sample is taken as it is).
std::int32_t smoothDelay(std::optional<std::int32_t> previous, std::int32_t sample);
// The error of a client's clock from its reply: master time now, the time echoed, the
// queue waits of both ends and the link's delay.
std::int64_t clockError(std::int64_t master, std::int64_t echoed, std::int64_t queueWaits, std::int64_t delay);
inline constexpr std::int64_t kClockTolerance = 100;
inline constexpr std::uint32_t kClockPassLimitMs = 20000;
inline constexpr std::uint32_t kPingIntervalMs = 10000;
// A ping whose reply has not come by then counts as lost, and the link is pinged again.
inline constexpr std::uint32_t kPingLostMs = 5000;

// What one link keeps: its bandwidth estimate, its delay and its ping.
struct NetLinkStats {
  static constexpr std::uint32_t kStartBandwidth = 2880;
  std::uint32_t bandwidth = kStartBandwidth;
  std::uint32_t lastReading = 0;
  std::optional<std::int32_t> delay;
  std::uint32_t lastPingMs = 0;
  bool pingOutstanding = false;
  std::uint64_t bytesSent = 0;
  std::uint64_t bytesReceived = 0;
};

// The control side of the peer group: keep-alive pings, delay estimates, bandwidth
// reports and the host's clock passes that keep the clients' clocks on its own.
class NetControlLinks {
 public:
  using SendControl = std::function<void(int player, const NetControl& control)>;
  using SetClock = std::function<void(std::uint32_t masterMs)>;
  using ReadClock = std::function<std::int64_t()>;

  SendControl send;
  SetClock setSlaveTime;
  ReadClock readMasterTime;

  void setLocal(int player, bool host);
  void setHost(bool host) { _host = host; }
  void addLink(int player);
  void removeLink(int player);
  void reset();
  bool hasLink(int player) const;
  const NetLinkStats& stats(int player) const;
  // Every link pings from now on (the host began the game).
  void beginKeepAliveAll() { _keepAliveAll = true; }

  // A control message from a player (its sender checked by the queue).
  void receive(int sender, const NetControl& control, std::uint32_t nowMs);
  // After every drain: pings the links that are due.
  void poll(std::uint32_t nowMs);
  // The host's clock pass: every call marks the pass's start; a pass already running
  // sends nothing more.
  void broadcastClockSync(std::uint32_t masterMs, std::uint32_t nowMs);
  bool clockPassRunning() const { return _clockPass; }

 private:
  bool valid(int player) const { return player >= 1 && player <= 8; }
  std::array<NetLinkStats, 9> _links{};
  std::array<bool, 9> _used{};
  int _local = 0;
  bool _host = false;
  bool _keepAliveAll = false;
  bool _clockPass = false;
  std::uint32_t _clockPassStart = 0;
};

}  // namespace kov::net
