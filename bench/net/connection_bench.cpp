// Game data from a host to one client over loopback through the connection library (data
// packets framed from the player streams), beside raw writes of the same bytes on a plain
// loopback TCP connection. Both report bytes per second; the ratio is the library's cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "net/connection_library.h"
#include "net/net_names.h"

namespace {

using namespace kov::net;
using kov::platform::ipv4;
using kov::platform::Socket;

constexpr std::size_t kChunk = 64 * 1024;

// Listening on port 0 lets the system pick an unused port, whose number is then read back. The
// result is 0 when the listen fails.
std::uint16_t freePort() {
  int error = 0;
  Socket probe = Socket::listenTcp(ipv4(127, 0, 0, 1), 0, &error);
  return probe.valid() ? probe.localPort() : 0;
}

void BM_LibraryHostToClient(benchmark::State& state) {
  const std::uint16_t port = freePort();
  ConnectionLibrary host(ipv4(127, 0, 0, 1), port);
  // The client has its own loopback address, so both ends can use the same port number on one
  // machine.
  ConnectionLibrary client(ipv4(127, 0, 0, 2), port);
  if (!host.startHosting("Bench", kNetGameId, "Host") || !client.startClient(ipv4(127, 0, 0, 1), "Bench", "Client")) {
    state.SkipWithError("no session");
    return;
  }
  // Both waits below share this one five-second deadline: if joining takes four seconds, one is
  // left for the start.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Host and client take turns on this single thread, so each pass has to step both. Running out
  // of time here is not reported at once; the check of client.started() below catches it.
  while (host.playerCount() < 2 && std::chrono::steady_clock::now() < end) {
    host.step(1);
    client.step(1);
  }
  // The roster goes out only after the wait for the second player, and the client is then stepped
  // until it reports the session started.
  host.distributeRoster();
  while (!client.started() && std::chrono::steady_clock::now() < end) {
    host.step(1);
    client.step(1);
  }
  if (!client.started()) {
    state.SkipWithError("the session did not start");
    return;
  }
  std::vector<std::uint8_t> bytes(kChunk, 0x5A), back(kChunk);
  for (auto _ : state) {
    std::size_t received = 0, sent = 0;
    // The loop ends on bytes received, not sent. A chunk of 65,536 bytes goes out in eight writes
    // of 8,192, one per pass, and later passes only step and read until the rest has arrived.
    while (received < kChunk) {
      if (sent < kChunk) {
        const std::size_t n = std::min<std::size_t>(8192, kChunk - sent);
        if (host.write(1, bytes.data() + sent, n) < 0) break;
        host.flush(1);
        sent += n;
      }
      host.step(0);
      client.step(0);
      // Each read overwrites the start of the buffer, since only the number of bytes matters. A
      // result of zero or less adds nothing and the next pass tries again.
      const long got = client.read(0, back.data(), back.size());
      if (got > 0) received += std::size_t(got);
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kChunk));
}

void BM_RawSocketWrites(benchmark::State& state) {
  int error = 0;
  Socket listener = Socket::listenTcp(ipv4(127, 0, 0, 1), 0, &error);
  // Connecting before accepting works on one thread because the listening socket queues the
  // connection until accept takes it.
  Socket writer = Socket::connectTcp(ipv4(127, 0, 0, 1), listener.localPort(), 0, &error);
  Socket reader;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!reader.valid() && std::chrono::steady_clock::now() < end) reader = listener.accept(nullptr, &error);
  if (!reader.valid()) {
    state.SkipWithError("no connection");
    return;
  }
  std::vector<std::uint8_t> bytes(kChunk, 0x5A), back(kChunk);
  for (auto _ : state) {
    std::size_t received = 0, sent = 0;
    while (received < kChunk) {
      if (sent < kChunk) {
        // A send may take fewer bytes than offered, so the offset advances by what was taken and
        // the next pass resumes there; a result of zero or less is simply retried.
        const long n = writer.send(bytes.data() + sent, std::min<std::size_t>(8192, kChunk - sent));
        if (n > 0) sent += std::size_t(n);
      }
      const long got = reader.receive(back.data(), back.size());
      if (got > 0) received += std::size_t(got);
    }
  }
  // Counts the payload once per iteration, as the library benchmark does, so the two rates divide
  // directly.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kChunk));
}

BENCHMARK(BM_LibraryHostToClient)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSocketWrites)->Unit(benchmark::kMicrosecond);

}  // namespace
