// The packet framing of a player connection: the input is cut into the pieces a socket
// might deliver (the first byte picks the piece sizes), fed through the circular receive
// buffer, framed after every piece and read back in reads of varying size, with the
// protocol packets the framing hands on checked against their headers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "net/connection_library.h"
#include "net/net_packet.h"

namespace {

using namespace kov::net;

void checkProtocolPacket(const PacketHeader& header, std::span<const std::uint8_t> payload) {
  if (!packetHeaderAcceptable(header) || header.type == kPacketData) __builtin_trap();
  if (payload.size() + kPacketHeaderBytes != header.length) __builtin_trap();
  // An announcement's session name stays within its field.
  if (header.type == 36 && streamAnnouncement(0, payload).text.size() >= ConnectionLibrary::kNameChars) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t step = data[0];
  std::size_t at = 1;
  PlayerStream stream;
  std::vector<std::uint8_t> out(2048);
  std::size_t piece = std::size_t(step % 61) + 1;
  while (at < size) {
    const std::span<std::uint8_t> space = stream.receiveSpace();
    const std::size_t take = std::min({piece, space.size(), size - at});
    if (take > 0) {
      std::memcpy(space.data(), data + at, take);
      stream.commitReceived(take);
      at += take;
    }
    if (!stream.parse(checkProtocolPacket)) return 0;
    const std::size_t readable = stream.readableBytes();
    const int next = stream.peek();
    const std::size_t got = stream.read(out.data(), (step & 0x80) ? out.size() : piece * 3);
    if (got > readable || (readable > 0 && next != out[0])) __builtin_trap();
    if (take == 0 && got == 0) break;  // a full ring that frames nothing more
    piece = piece * 7 % 1031 + 1;
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  // One packet of every type with its fixed or largest length, joined, and cut three ways.
  std::vector<std::uint8_t> all;
  for (std::uint16_t type = 0; type < kPacketTypeCount; ++type) {
    std::vector<std::uint8_t> payload(packetPayloadSize(type), std::uint8_t(type));
    if (type == kPacketData) payload.assign(kStreamSendBufferBytes, 0x55);
    const std::vector<std::uint8_t> packet = buildPacket(type, payload);
    all.insert(all.end(), packet.begin(), packet.end());
  }
  for (const std::uint8_t step : {std::uint8_t(0), std::uint8_t(3), std::uint8_t(0x80 | 60)}) {
    std::vector<std::uint8_t> seed{step};
    seed.insert(seed.end(), all.begin(), all.end());
    seeds.add("every_type_" + std::to_string(step), std::move(seed));
  }
  // What our writer sends for 1,500 game bytes and a flush.
  std::vector<std::uint8_t> wire{7};
  PlayerStream writer([&](const std::uint8_t* bytes, std::size_t n) {
    wire.insert(wire.end(), bytes, bytes + n);
    return long(n);
  });
  std::vector<std::uint8_t> game(1500, 0x21);
  writer.write(game.data(), game.size());
  writer.flush();
  seeds.add("written_data", std::move(wire));
}
