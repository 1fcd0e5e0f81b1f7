/*
 * Carries received messages from the communication thread to the game thread and runs the ping and
 * clock exchanges of the links. push() checks the sender, stamps the arrival time into t[3] and
 * queues the record; drain() hands it on. receive() answers control messages through the send
 * callback, while poll() and broadcastClockSync() start the exchanges. Only the queue has a lock,
 * so calls to NetControlLinks must not overlap.
 */
#include "net/net_peer_link.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace kov::net {

namespace {
constexpr int kSenderBits = 4, kFlagBits = 1, kTypeBits = 6;
}  // namespace

bool controlHasTimes(std::uint32_t kind) { return kind >= kControlPing && kind <= kControlClockReply; }

// Field order and widths must match unpackControl(). A message with times takes 11 + 16 + 4 * 31 =
// 151 bits, or 19 bytes, well under kMaxMessageBytes.
NetBitStream packControl(int sender, const NetControl& control) {
  NetBitStream stream;
  stream.startPacking();
  stream.putBits(std::uint32_t(sender), kSenderBits);
  stream.putBits(1, kFlagBits);
  stream.putBits(kControlMessageType, kTypeBits);
  stream.put16(control.kind);
  if (control.kind == kControlBandwidth) {
    stream.put16(control.value);
  } else if (controlHasTimes(control.kind)) {
    for (const std::uint32_t t : control.t) stream.put31(t & kTimeMask);
  }
  return stream;
}

std::optional<NetControl> unpackControl(const NetBitStream& message) {
  // Reading moves the cursor, so a copy is read and the caller's message stays as it was.
  NetBitStream stream = message;
  stream.resetCursor();
  stream.getBits(kSenderBits);
  const std::uint32_t flag = stream.getBits(kFlagBits);
  const std::uint32_t type = stream.getBits(kTypeBits);
  if (flag != 1 || type != kControlMessageType) return std::nullopt;
  NetControl control;
  control.kind = stream.getBits(16);
  if (control.kind == kControlBandwidth) {
    control.value = stream.getBits(16);
  } else if (controlHasTimes(control.kind)) {
    for (std::uint32_t& t : control.t) t = stream.getBits(31);
  }
  // One test after all reads is enough: a message cut short anywhere gives nullopt instead of a
  // half-filled control.
  if (stream.overrun()) return std::nullopt;
  return control;
}

bool NetMessageQueue::push(std::span<const std::uint8_t> bytes, int fromPlayer, std::uint32_t arrivalMs) {
  if (bytes.empty() || bytes.size() > kMaxMessageBytes) return false;
  QueuedMessage record;
  record.stream.load(bytes.data(), bytes.size());
  record.length = bytes.size();
  record.stream.resetCursor();
  const int sender = int(record.stream.getBits(kSenderBits));
  if (sender < 1 || sender > 8 || sender != fromPlayer) return false;
  record.sender = sender;
  // Whatever the peer put in t[3] is replaced by the local arrival time, so the wait in this queue
  // can be measured later. Repacking may change the length, which is therefore taken anew.
  if (std::optional<NetControl> control = unpackControl(record.stream); control && controlHasTimes(control->kind)) {
    control->t[3] = arrivalMs & kTimeMask;
    record.stream = packControl(sender, *control);
    record.length = record.stream.byteLength();
  }
  record.stream.resetCursor();
  // The size test and the insertion share one lock, or two pushes could both pass the test at 499
  // records.
  std::lock_guard guard(_lock);
  if (!_networked || _records.size() >= kMaxRecords) return false;
  _records.push_back(record);
  return true;
}

std::size_t NetMessageQueue::drain(const std::function<void(const QueuedMessage&)>& receive) {
  std::size_t count = 0;
  for (;;) {
    QueuedMessage record;
    {
      // The lock covers one removal only, so receive() may call back into this queue without
      // deadlock. Records pushed meanwhile are handed out in the same drain.
      std::lock_guard guard(_lock);
      if (_records.empty()) return count;
      record = _records.front();
      _records.pop_front();
    }
    ++count;
    receive(record);
  }
}

// Switching off refuses new records but keeps the queued ones; clear() drops those.
void NetMessageQueue::setNetworked(bool on) {
  std::lock_guard guard(_lock);
  _networked = on;
}

void NetMessageQueue::clear() {
  std::lock_guard guard(_lock);
  _records.clear();
}

std::size_t NetMessageQueue::size() const {
  std::lock_guard guard(_lock);
  return _records.size();
}

// Half the round trip without the peer's wait: sent at 1000, held 40, back at 1240 gives (240 -
// 40) / 2 = 100.
std::int32_t pingSample(std::uint32_t t1, std::uint32_t t2, std::uint32_t t4) {
  // Times are 31-bit and may wrap between the ping and its reply.
  const std::int64_t roundTrip = std::int64_t((t4 - t1) & kTimeMask) - std::int64_t(t2);
  return std::int32_t(roundTrip / 2);
}

// The new sample weighs more than the history: 100 followed by 201 gives 30 + 140.7, cut to 170.
std::int32_t smoothDelay(std::optional<std::int32_t> previous, std::int32_t sample) {
  if (!previous) return sample;
  return std::int32_t(std::trunc(0.3 * double(*previous) + 0.7 * double(sample)));
}

// With master 5300, echo 5000, waits 60 and delay 100, the one-way time is 120 and the error 20,
// within kClockTolerance.
std::int64_t clockError(std::int64_t master, std::int64_t echoed, std::int64_t queueWaits, std::int64_t delay) {
  return std::llabs((master - echoed - queueWaits) / 2 - delay);
}

void NetControlLinks::setLocal(int player, bool host) {
  _local = valid(player) ? player : 0;
  _host = host;
}

// Adding a player who already has a link starts its statistics afresh.
void NetControlLinks::addLink(int player) {
  if (!valid(player)) return;
  _used[std::size_t(player)] = true;
  _links[std::size_t(player)] = NetLinkStats{};
}

void NetControlLinks::removeLink(int player) {
  if (!valid(player)) return;
  _used[std::size_t(player)] = false;
  _links[std::size_t(player)] = NetLinkStats{};
}

void NetControlLinks::reset() {
  _links = {};
  _used = {};
  _local = 0;
  _host = _keepAliveAll = _clockPass = false;
  _clockPassStart = 0;
}

bool NetControlLinks::hasLink(int player) const { return valid(player) && _used[std::size_t(player)]; }

// An invalid number reads slot 0, which addLink() and receive() never touch, so it shows the
// starting values.
const NetLinkStats& NetControlLinks::stats(int player) const { return _links[valid(player) ? std::size_t(player) : 0]; }

void NetControlLinks::receive(int sender, const NetControl& control, std::uint32_t nowMs) {
  if (!hasLink(sender) || sender == _local) return;
  NetLinkStats& link = _links[std::size_t(sender)];
  const auto reply = [&](const NetControl& answer) {
    if (send) send(sender, answer);
  };
  switch (control.kind) {
    case kControlBandwidth: {
      const std::uint32_t v = control.value;
      const std::uint32_t p = link.lastReading;
      // True when the reading fell by more than a tenth. From the start, a reading of 1000 raises
      // the estimate from 2880 to 3168; a following 500 is a sharp fall and averages it to 1834. A
      // smaller fall leaves the estimate alone.
      if (double(p) > 0.1 * double(p) + double(v)) {
        link.bandwidth = link.bandwidth > v ? (link.bandwidth + v) / 2 : v;
      } else if (p <= v) {
        link.bandwidth = std::uint32_t(std::trunc(1.1 * double(std::max(link.bandwidth, v))));
      }
      link.lastReading = v;
      break;
    }
    case kControlPing:
      // Echoes the sender's time and adds how long the ping waited here, which pingSample()
      // subtracts.
      reply(NetControl{kControlPingReply, 0, {control.t[0], (nowMs - control.t[3]) & kTimeMask, 0, 0}});
      break;
    case kControlPingReply:
      // Only the reply to this link's own ping counts; a reply nobody asked for is dropped.
      if (!link.pingOutstanding) break;
      link.delay = smoothDelay(link.delay, pingSample(control.t[0], control.t[1], control.t[3]));
      link.pingOutstanding = false;
      break;
    case kControlClockSet:
      // Only the host sets a client's clock.
      if (_host || sender != 1) break;
      // Host time when sent, plus the wait in this queue, plus the link delay: 5000 + 30 + 100
      // sets 5130.
      if (setSlaveTime) setSlaveTime((control.t[0] + ((nowMs - control.t[3]) & kTimeMask) + control.t[2]) & kTimeMask);
      reply(NetControl{kControlClockReply, 0, {control.t[0], (nowMs - control.t[3]) & kTimeMask, control.t[2], 0}});
      break;
    case kControlClockReply: {
      if (!_host || !_clockPass || !readMasterTime) break;
      const std::int64_t master = readMasterTime();
      if (std::int64_t(control.t[0]) == master) {
        _clockPass = false;
        break;
      }
      const std::int64_t waits = std::int64_t((nowMs - control.t[3]) & kTimeMask) + std::int64_t(control.t[1]);
      const std::int64_t delay = link.delay.value_or(0);
      // Within tolerance or past the time limit the pass ends; otherwise the client is set again
      // from a freshly read master time.
      if (clockError(master, control.t[0], waits, delay) <= kClockTolerance || nowMs - _clockPassStart >= kClockPassLimitMs) {
        _clockPass = false;
        break;
      }
      reply(NetControl{kControlClockSet, 0, {std::uint32_t(master) & kTimeMask, 0, std::uint32_t(delay) & kTimeMask, 0}});
      break;
    }
    default: break;
  }
}

// The host pings each linked player, a client only player 1. A ping sent at 20000 and never
// answered is given up at 25000, and the next one goes out after 30000.
void NetControlLinks::poll(std::uint32_t nowMs) {
  if (!_keepAliveAll || _local == 0) return;
  for (int player = 1; player <= 8; ++player) {
    if (!hasLink(player) || player == _local || (!_host && player != 1)) continue;
    NetLinkStats& link = _links[std::size_t(player)];
    // A reply that never came no longer holds the link's pings back.
    if (link.pingOutstanding && nowMs - link.lastPingMs >= kPingLostMs) link.pingOutstanding = false;
    if (link.pingOutstanding || nowMs - link.lastPingMs <= kPingIntervalMs) continue;
    // Marked before sending, so a reply handled inside send() still finds its ping outstanding.
    link.pingOutstanding = true;
    link.lastPingMs = nowMs;
    if (send) send(player, NetControl{kControlPing, 0, {nowMs & kTimeMask, 0, 0, 0}});
  }
}

void NetControlLinks::broadcastClockSync(std::uint32_t masterMs, std::uint32_t nowMs) {
  // Set before the early return, so a call during a running pass restarts its 20-second limit.
  _clockPassStart = nowMs;
  if (_clockPass || !_host) return;
  _clockPass = true;
  for (int player = 1; player <= 8; ++player) {
    if (!hasLink(player) || player == _local) continue;
    const std::int32_t delay = _links[std::size_t(player)].delay.value_or(0);
    if (send) send(player, NetControl{kControlClockSet, 0, {masterMs & kTimeMask, 0, std::uint32_t(delay) & kTimeMask, 0}});
  }
}

}  // namespace kov::net
