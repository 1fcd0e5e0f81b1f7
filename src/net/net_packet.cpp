/*
 * Buffers and frames the bytes of one player connection in both directions. Outgoing game bytes
 * gather in _sendBuffer until flush() wraps them in a data packet, and sendPacket() sends it and
 * keeps what did not go in _pendingOut. Incoming bytes enter the ring through receiveSpace() and
 * commitReceived(); parse() then cuts whole packets out of it and read() takes the game bytes.
 * Once _failed is set, the sending calls refuse and no method clears it.
 */
#include "net/net_packet.h"

#include <algorithm>
#include <cstring>

#include "platform/net_socket.h"

namespace kov::net {

namespace {

constexpr std::array<std::uint32_t, kPacketTypeCount> kPayloadSizes = [] {
  std::array<std::uint32_t, kPacketTypeCount> sizes{};
  sizes[9] = 4;
  sizes[11] = 4;
  sizes[17] = 8;
  sizes[18] = 8;
  sizes[20] = 62;
  sizes[28] = 70;
  sizes[29] = 120;
  sizes[30] = 8;
  sizes[32] = 84;
  sizes[33] = 84;
  sizes[34] = 84;
  sizes[36] = 84;
  return sizes;
}();

// Read game bytes the stream keeps before it stops framing more (the ring then fills and
// the owner stops receiving until the game reads).
constexpr std::size_t kMaxReadableBytes = kStreamReceiveBufferBytes;

}  // namespace

std::uint32_t packetPayloadSize(std::uint16_t type) { return type < kPacketTypeCount ? kPayloadSizes[type] : 0; }

// The range check must come first, because the default case indexes kPayloadSizes. Variable types
// get their largest size: type 31 gives 4 + 4 + 8 * 48 = 392, while type 9 falls to the default
// and gives 4 + 4 = 8.
std::size_t packetLargestLength(std::uint16_t type) {
  if (type >= kPacketTypeCount) return 0;
  switch (type) {
    case kPacketData:
    case 22:  // text messages
    case 23: return kLargestPacketBytes;
    case 24: return kPacketHeaderBytes + kPayloadSizes[20];
    case 28: return kPacketHeaderBytes + kPayloadSizes[28] + 4;  // and the closed flag
    case 31:                                                     // rosters: count and 8 players
    case 35: return kPacketHeaderBytes + 4 + 8 * 48;
    case 38: return kPacketHeaderBytes + 4 + 40 + 80 + 320;  // settings and two texts
    default: return kPacketHeaderBytes + kPayloadSizes[type];
  }
}

void writePacketHeader(const PacketHeader& header, std::uint8_t* packet) {
  putU16(packet, header.type);
  putU16(packet + 2, header.length);
}

void initPacketHeader(std::uint16_t type, std::uint8_t* packet) {
  writePacketHeader(PacketHeader{type, std::uint16_t(packetPayloadSize(type) + kPacketHeaderBytes)}, packet);
}

PacketHeader readPacketHeader(const std::uint8_t* packet) { return PacketHeader{getU16(packet), getU16(packet + 2)}; }

// An unknown type has a largest length of 0, so no length can pass both tests.
bool packetHeaderAcceptable(const PacketHeader& header) {
  return header.length >= kPacketHeaderBytes && header.length <= packetLargestLength(header.type);
}

std::vector<std::uint8_t> buildPacket(std::uint16_t type, std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> packet(kPacketHeaderBytes + payload.size());
  writePacketHeader(PacketHeader{type, std::uint16_t(packet.size())}, packet.data());
  std::copy(payload.begin(), payload.end(), packet.begin() + kPacketHeaderBytes);
  return packet;
}

// 2500 bytes written to an empty buffer make two data packets of 1024 and leave 452 waiting for
// flush().
int PlayerStream::write(const void* bytes, std::size_t n) {
  if (_failed) return -1;
  const auto* from = static_cast<const std::uint8_t*>(bytes);
  std::size_t left = n;
  while (left > 0) {
    const std::size_t take = std::min(left, kStreamSendBufferBytes - _sendFill);
    std::memcpy(_sendBuffer.data() + _sendFill, from, take);
    _sendFill += take;
    from += take;
    left -= take;
    // Flushing as soon as the buffer is full keeps room for the next round; with none, take would
    // be 0 and the loop would not end.
    if (_sendFill == kStreamSendBufferBytes && !flush()) return -1;
  }
  return int(n);
}

bool PlayerStream::flush() {
  if (_failed) return false;
  if (_sendFill == 0) return true;
  std::array<std::uint8_t, kLargestPacketBytes> packet{};
  writePacketHeader(PacketHeader{kPacketData, std::uint16_t(kPacketHeaderBytes + _sendFill)}, packet.data());
  std::memcpy(packet.data() + kPacketHeaderBytes, _sendBuffer.data(), _sendFill);
  const std::size_t length = kPacketHeaderBytes + _sendFill;
  if (!sendPacket(std::span<const std::uint8_t>(packet.data(), length))) return false;
  // The buffer may be reused now, since sendPacket() has sent the bytes or copied them to
  // _pendingOut.
  _sendFill = 0;
  return true;
}

// True means the packet was taken over, not that it has left: if 600 of 1028 bytes go out, the
// other 428 wait in _pendingOut.
bool PlayerStream::sendPacket(std::span<const std::uint8_t> packet) {
  if (_failed) return false;
  // Earlier output goes first, so a packet never overtakes the rest of another.
  if (!sendPending()) return false;
  std::size_t sent = 0;
  if (_pendingOut.empty() && _send) {
    const long result = _send(packet.data(), packet.size());
    if (result < 0 && result != -platform::kSocketWouldBlock) {
      fail();
      return false;
    }
    sent = result > 0 ? std::size_t(result) : 0;
  }
  // Tested before appending, on the old backlog plus the rest of this packet.
  if (_pendingOut.size() + packet.size() - sent > kMaxPendingOutputBytes) {
    fail();
    return false;
  }
  _pendingOut.insert(_pendingOut.end(), packet.begin() + long(sent), packet.end());
  return true;
}

bool PlayerStream::sendPending() {
  if (_failed) return false;
  while (!_pendingOut.empty() && _send) {
    const long result = _send(_pendingOut.data(), _pendingOut.size());
    // A socket that takes nothing now is no failure; the rest stays queued in order for the next
    // call.
    if (result == -platform::kSocketWouldBlock || result == 0) break;
    if (result < 0) {
      fail();
      return false;
    }
    _pendingOut.erase(_pendingOut.begin(), _pendingOut.begin() + result);
  }
  return true;
}

std::span<std::uint8_t> PlayerStream::receiveSpace() {
  // A full ring must be caught first, because end then equals _ringStart just as in an empty one.
  if (_ringFill == _ring.size()) return {};
  const std::size_t end = (_ringStart + _ringFill) % _ring.size();
  // Only one unbroken stretch is offered. With start 8000 and fill 1000, end is 9000 and 1240
  // bytes are free; once those are committed, the next call offers 8000 from index 0.
  const std::size_t contiguous = end >= _ringStart ? _ring.size() - end : _ringStart - end;
  return std::span<std::uint8_t>(_ring.data() + end, contiguous);
}

void PlayerStream::commitReceived(std::size_t n) { _ringFill = std::min(_ring.size(), _ringFill + n); }

void PlayerStream::copyOut(std::size_t offset, std::uint8_t* out, std::size_t n) const {
  for (std::size_t i = 0; i < n; ++i) out[i] = _ring[(_ringStart + offset + i) % _ring.size()];
}

bool PlayerStream::parse(const ProtocolHandler& onProtocolPacket) {
  std::array<std::uint8_t, kLargestPacketBytes> packet{};
  while (_ringFill >= kPacketHeaderBytes && _data.size() < kMaxReadableBytes) {
    copyOut(0, packet.data(), kPacketHeaderBytes);
    const PacketHeader header = readPacketHeader(packet.data());
    // Also bounds the copy below: an accepted length fits packet[], and being at least 4 it moves
    // the loop on.
    if (!packetHeaderAcceptable(header)) return false;
    // An incomplete packet stays in the ring with its header, which the next call reads again.
    if (_ringFill < header.length) break;
    copyOut(0, packet.data(), header.length);
    _ringStart = (_ringStart + header.length) % _ring.size();
    _ringFill -= header.length;
    const std::span<const std::uint8_t> payload(packet.data() + kPacketHeaderBytes,
                                                header.length - kPacketHeaderBytes);
    if (header.type == kPacketData) {
      _data.insert(_data.end(), payload.begin(), payload.end());
    } else if (onProtocolPacket) {
      // The payload points into the local packet array, so the handler must copy what it wants to
      // keep.
      onProtocolPacket(header, payload);
    }
  }
  return true;
}

std::size_t PlayerStream::read(void* out, std::size_t n) {
  const std::size_t take = std::min(n, _data.size());
  std::copy_n(_data.begin(), take, static_cast<std::uint8_t*>(out));
  _data.erase(_data.begin(), _data.begin() + long(take));
  return take;
}

int PlayerStream::peek() const { return _data.empty() ? -1 : int(_data.front()); }

}  // namespace kov::net
