// The game thread's drain of received messages in a game of eight: seven peers' messages
// at game rates (a flight state and a loop message each per idle pass, a session message
// every tenth pass) pushed as the communication thread pushes them, then drained through
// the communicator into the session and the entity routing, beside draining an empty
// queue. The counter max_queued shows the queue never comes near its 500 records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "net/multiplayer_session.h"
#include "net/net_communicator.h"
#include "net/net_peer_link.h"
#include "net/session_messages.h"

namespace {

using kov::net::NetMessageQueue;
using kov::net::QueuedMessage;

struct Host {
  NetMessageQueue queue;
  NetCommunicator communicator;
  MultiplayerSession session;
  Host() {
    communicator.setSession(&session);
    session.setCommunicator(&communicator);
    session.setNetworked(true);
    session.setHost(true);
    communicator.setLocalPlayer(1);
    for (int p = 2; p <= 8; ++p) communicator.addPlayer(p);
    communicator.setEntityMessagesEnabled(true);
    queue.setNetworked(true);
  }
  std::size_t drain() {
    return queue.drain([&](const QueuedMessage& record) {
      NetBitStream stream = record.stream;
      stream.resetCursor();
      communicator.dispatch(stream, record.sender);
    });
  }
};

std::vector<std::uint8_t> packed(NetMessageBase& message, int sender) {
  message.setSender(sender);
  NetBitStream bits;
  message.pack(bits);
  return {bits.buffer().begin(), bits.buffer().begin() + long(bits.byteLength())};
}

void BM_DrainGameRatesOfSevenPeers(benchmark::State& state) {
  Host host;
  std::vector<std::vector<std::uint8_t>> flight, loop, session;
  for (int p = 2; p <= 8; ++p) {
    NetMessage pose(NetMsg::kFlightPose, 1, 0x1C000000u + std::uint32_t(p));
    NetMessage phase(NetMsg::kLoopPhase, 1, 0x1C000000u + std::uint32_t(p));
    SessionStateMessage ready(1, 24);
    flight.push_back(packed(pose, p));
    loop.push_back(packed(phase, p));
    session.push_back(packed(ready, p));
  }
  std::size_t most = 0;
  long pass = 0;
  for (auto _ : state) {
    for (int i = 0; i < 7; ++i) {
      host.queue.push(flight[std::size_t(i)], i + 2, 0);
      host.queue.push(loop[std::size_t(i)], i + 2, 0);
      if (pass % 10 == 0) host.queue.push(session[std::size_t(i)], i + 2, 0);
    }
    most = std::max(most, host.queue.size());
    benchmark::DoNotOptimize(host.drain());
    ++pass;
  }
  state.counters["max_queued"] = double(most);
}
BENCHMARK(BM_DrainGameRatesOfSevenPeers);

void BM_DrainEmptyQueue(benchmark::State& state) {
  Host host;
  for (auto _ : state) benchmark::DoNotOptimize(host.drain());
}
BENCHMARK(BM_DrainEmptyQueue);

}  // namespace
