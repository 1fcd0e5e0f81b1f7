// Received session, pre-defined chat and chat text messages among three sessions (the
// host and two clients, each with its own communicator and world), in a started game with
// seats bound to aircraft: every message a peer may send, as whatever bytes it sends.
//
// The input is a run of records: a route byte (bits 0-1: the sender 1 to 3, bits 2-3: the
// receiver 1 to 3, bit 4: the header's sender is left as the bytes give it), a length byte
// (1 to 64), then that many message bytes. Each record is received as the queue drain
// hands it on, then everything it caused is delivered and the disconnects are polled.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "net/session_net.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// What no message may break: counts within the table, sides counted as they stand.
void checkSession(const MultiplayerSession& s) {
  check(s.playerCount() >= 0 && s.playerCount() <= MultiplayerSession::kPlayers + 1);
  int blue = 0, red = 0;
  for (int p = 1; p <= MultiplayerSession::kPlayers; ++p) {
    blue += s.getPlayerSide(p) == MultiplayerSession::kSideBlue;
    red += s.getPlayerSide(p) == MultiplayerSession::kSideRed;
    check(s.getPlayerName(p).size() <= MultiplayerSession::kMaxReceivedName);
  }
  check(s.blueCount == blue && s.redCount == red);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SessionNet net(3);
  for (auto& n : net.nodes) {
    for (int i = 0; i < MultiplayerSession::kPredefinedTexts; ++i) n->session.setPredefinedText(i, "text % and % or %");
    for (int seat = 0; seat < 6; ++seat) {
      const std::uint32_t key = 0x1C000000u + std::uint32_t(seat);
      n->session.bindSeatEntity(seat, key);
      n->world.aircraft[key] = {n->player == 1, 1, 2, -1};
    }
    n->world.target = 0x1C000002u;
  }
  net.session(1).beginGame();
  net.deliver();
  std::size_t at = 0;
  int records = 0;
  while (at + 2 <= size && records++ < 64) {
    const std::uint8_t route = data[at];
    const std::size_t n = data[at + 1];
    at += 2;
    if (n == 0 || n > NetBitStream::kBytes || at + n > size) break;
    const int from = 1 + (route & 3) % 3, to = 1 + ((route >> 2) & 3) % 3;
    std::vector<std::uint8_t> bytes(data + at, data + at + n);
    at += n;
    if (!(route & 16)) bytes[0] = std::uint8_t((bytes[0] & 0xF0) | from);
    if (from != to) net.communicator(to).receive(bytes.data(), bytes.size(), from);
    net.deliver();
    for (auto& node : net.nodes) {
      node->session.pollDisconnect();
      net.deliver();
    }
  }
  for (auto& node : net.nodes) checkSession(node->session);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  std::vector<std::uint8_t> all;
  auto record = [&](int from, int to, NetMessageBase& message, std::vector<std::uint8_t>* into) {
    message.setSender(from);
    NetBitStream bits;
    message.pack(bits);
    into->push_back(std::uint8_t((from - 1) | (to - 1) << 2));
    into->push_back(std::uint8_t(bits.byteLength()));
    into->insert(into->end(), bits.buffer().begin(), bits.buffer().begin() + long(bits.byteLength()));
  };
  // Every opcode both ways, with values that name players and seats.
  for (std::uint32_t op = 0; op <= 38; ++op) {
    std::vector<std::uint8_t> one;
    SessionStateMessage fromHost(2, op, op % 3 + 1, op % 6), toHost(1, op, 2, op % 6);
    record(1, 2, fromHost, &one);
    record(2, 1, toHost, &one);
    record(3, 2, fromHost, &one);
    seeds.add("state_" + std::to_string(op), one);
    all.insert(all.end(), one.begin(), one.end());
  }
  for (std::uint32_t text : {0u, 3u, 12u, 20u, 21u}) {
    std::vector<std::uint8_t> one;
    SessionValueMessage value(1, text, 0x1C000002u, 2, 3);
    record(2, 1, value, &one);
    seeds.add("value_" + std::to_string(text), one);
  }
  for (std::uint32_t op : {39u, 40u, 41u, 42u}) {
    std::vector<std::uint8_t> one;
    ChatTextMessage chat(2, op, std::string(55, 'c'), op == 41 ? 3 : 0);
    record(1, 2, chat, &one);
    record(3, 1, chat, &one);
    seeds.add("chat_" + std::to_string(op), one);
  }
  seeds.add("every_opcode", all);
}
