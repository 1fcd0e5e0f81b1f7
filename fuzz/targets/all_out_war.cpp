// Session messages from the host to a client in All Out War, whose aircraft events fill the
// game's record: whatever the bytes, only the entries of players 1 to 8 change, each to one
// aircraft in the dogfight role.
//
// The input is a run of records: a length byte (1 to 64), then that many message bytes,
// received by player 2 as coming from player 1.

#include <cstdint>
#include <vector>

#include "fuzz_target.h"
#include "menu/session_screens.h"
#include "net/session_net.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

struct RecordEvents final : NetSessionEvents {
  AllOutWarRecord record;
  void sessionEvent(int code, std::uint32_t argument) override {
    if (code == kEventAircraftType) record.applyPlayerAircraft(argument);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SessionNet net(3);
  RecordEvents events;
  events.record.prepare();
  net.session(2).setEvents(&events);
  std::size_t at = 0;
  while (at < size) {
    const std::size_t n = data[at++];
    if (n == 0 || n > NetBitStream::kBytes || at + n > size) break;
    std::vector<std::uint8_t> bytes(data + at, data + at + n);
    at += n;
    bytes[0] = std::uint8_t((bytes[0] & 0xF0) | 1);
    net.communicator(2).receive(bytes.data(), bytes.size(), 1);
    net.deliver();
  }
  for (const AllOutWarRecord::Entry& e : events.record.entries) {
    check(e.count == 0 || e.count == 1);
    check(e.role == 0 || e.role == AllOutWarRecord::kDogfightRole);
    check(e.airfield == 0 || e.airfield == 1);
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  // Opcode 34 for every player id from 0 to 9, with known and unknown aircraft types.
  std::vector<std::uint8_t> all;
  for (std::uint32_t player = 0; player <= 9; ++player) {
    SessionStateMessage message(2, 34, player % 2 ? 12 : player, player);
    message.setSender(1);
    NetBitStream bits;
    message.pack(bits);
    std::vector<std::uint8_t> one{std::uint8_t(bits.byteLength())};
    one.insert(one.end(), bits.buffer().begin(), bits.buffer().begin() + long(bits.byteLength()));
    seeds.add("aircraft_type_player_" + std::to_string(player), one);
    all.insert(all.end(), one.begin(), one.end());
  }
  seeds.add("every_player", all);
}
