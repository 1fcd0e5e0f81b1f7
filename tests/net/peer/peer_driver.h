// What the test peers share: the session events they record, the waits of a peer that
// drives its session (and its simulation) through idle passes, as the program's idle loop
// does, until the step it waits for has come, and what a broken or hostile player sends.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "net/multiplayer_session.h"
#include "net/net_bit_stream.h"
#include "net/net_communicator.h"
#include "net/net_game.h"
#include "net/session_messages.h"

namespace peer {

using Clock = std::chrono::steady_clock;

// Notes every session event; from when `forward` is set, hands each on to it as well.
struct Recorder final : NetSessionEvents {
  std::vector<std::pair<int, std::uint32_t>> events;
  NetSessionEvents* forward = nullptr;
  void sessionEvent(int code, std::uint32_t argument) override {
    events.emplace_back(code, argument);
    if (forward) forward->sessionEvent(code, argument);
  }
  int count(int code) const {
    return int(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.first == code; }));
  }
  int count(int code, std::uint32_t argument) const {
    return int(std::count(events.begin(), events.end(), std::pair{code, argument}));
  }
};

class PeerDriver {
 public:
  virtual ~PeerDriver() = default;

 protected:
  // One idle pass of the program.
  virtual void idle() = 0;
  // Who this peer is and where its session stands, for a failure's line.
  virtual std::string describe() const = 0;

  template <typename Done>
  bool until(const char* what, Done done, int seconds = 60) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (Clock::now() > end) {
        fail(std::string("waiting for ") + what);
        return false;
      }
      idle();
    }
    return true;
  }
  void idleFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) idle();
  }
  int fail(const std::string& what) const {
    std::fprintf(stderr, "%s: %s (events %zu)\n", describe().c_str(), what.c_str(), events.events.size());
    return 1;
  }

  Recorder events;
};

// What a broken or hostile player `me` of `players` sends: every one must be dropped by the
// others. Whole random messages posing as the host or as nobody; session messages of its own
// cut short; control messages of its own with random kinds and times; with an entity's key,
// messages of every type about that entity, which this player has no say over; then
// well-formed messages a player may not send.
inline void sendMalformed(NetPeerGroup& peers, int me, int players, std::uint32_t entityKey = 0) {
  std::mt19937 random(7u + std::uint32_t(me));
  const int kinds = entityKey != 0 ? 4 : 3;
  for (int i = 0; i < 100 * kinds; ++i) {
    const int kind = i % kinds;
    std::vector<std::uint8_t> bytes(kind == 1 ? 1 + random() % 5 : 1 + random() % 64);
    for (auto& b : bytes) b = std::uint8_t(random());
    static constexpr std::uint8_t kSenders[] = {0, 1, 9, 15};
    const std::uint32_t sender = kind == 0 ? kSenders[random() % 4] : std::uint32_t(me);
    const std::uint32_t types[] = {std::uint32_t(bytes[0] >> 5), std::uint32_t(random() % 2 ? 0 : 4), 3,
                                   std::uint32_t(random() % 64)};
    const std::uint32_t header = sender | (kind == 2 ? 16u : 0u) | types[kind] << 5;
    bytes[0] = std::uint8_t(header);
    if (bytes.size() > 1) bytes[1] = std::uint8_t((bytes[1] & 0xF8) | (header >> 8));
    if (kind == 3) {
      // The entity's key follows the header; random fields after it.
      NetBitStream stream;
      stream.putBits(header, NetMessageBase::kHeaderBits);
      stream.putBits(entityKey, 32);
      const std::size_t bits = NetMessageBase::kHeaderBits + 32 + 8 * (random() % 16);
      while (stream.cursor() < bits) stream.putBits(random() & 0xFF, 8);
      const auto& packed = stream.buffer();
      bytes.assign(packed.begin(), packed.begin() + std::ptrdiff_t(stream.byteLength()));
    }
    int to = 1 + int(random() % std::uint32_t(players - 1));
    if (to >= me) ++to;
    peers.sendToPeer(to, bytes, 1);
  }
  SessionStateMessage endAll(NetMsg::kAllPlayers, 31);
  SessionStateMessage seatForOther(1, 11, 3, 9);
  ChatTextMessage spoofName(NetMsg::kAllPlayers, kChatPlayerName, "spoofed", 1);
  for (NetMessageBase* m : std::initializer_list<NetMessageBase*>{&endAll, &seatForOther, &spoofName})
    sendNetMessage(m, nullptr);
}

}  // namespace peer
