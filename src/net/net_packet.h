// Packets of the connection library and the buffered stream of one player connection: a
// 4-byte little-endian header (type, total length) and a payload, framed out of a circular
// receive buffer and written through a send buffer that becomes one data packet per flush.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

namespace kov::net {

inline constexpr std::size_t kPacketHeaderBytes = 4;
inline constexpr std::uint16_t kPacketTypeCount = 39;
inline constexpr std::uint16_t kPacketData = 5;
inline constexpr std::size_t kStreamSendBufferBytes = 1024;
inline constexpr std::size_t kStreamReceiveBufferBytes = 10240;
inline constexpr std::size_t kLargestPacketBytes = kPacketHeaderBytes + kStreamSendBufferBytes;
// Output a peer has not taken yet; beyond this the connection is given up.
inline constexpr std::size_t kMaxPendingOutputBytes = 256 * 1024;

// The fixed payload of each packet type (0 for types without one or of variable length).
std::uint32_t packetPayloadSize(std::uint16_t type);
// The largest total length a packet of the type may have; 0 for a type that does not exist.
std::size_t packetLargestLength(std::uint16_t type);

struct PacketHeader {
  std::uint16_t type = 0;
  std::uint16_t length = 0;
};

// Writes the header of a packet of the type with its fixed length into packet[0..3].
void initPacketHeader(std::uint16_t type, std::uint8_t* packet);
void writePacketHeader(const PacketHeader& header, std::uint8_t* packet);
PacketHeader readPacketHeader(const std::uint8_t* packet);
// A header that may arrive: a known type, at least a header long, at most the type's largest.
bool packetHeaderAcceptable(const PacketHeader& header);

// A whole packet of the type with the payload given (the length set from it).
std::vector<std::uint8_t> buildPacket(std::uint16_t type, std::span<const std::uint8_t> payload);

inline void putU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = std::uint8_t(value);
  at[1] = std::uint8_t(value >> 8);
}
inline void putU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(value >> (8 * i));
}
inline std::uint16_t getU16(const std::uint8_t* at) { return std::uint16_t(at[0] | (at[1] << 8)); }
inline std::uint32_t getU32(const std::uint8_t* at) {
  return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16) |
         (std::uint32_t(at[3]) << 24);
}

// The byte streams of one connection. It never touches a socket: the owner hands it the
// function that sends and the bytes received, so it runs the same over a socket and in tests.
class PlayerStream {
 public:
  // Sends bytes now, returning how many went (>= 0) or -error (would-block is 10035).
  using SendFunction = std::function<long(const std::uint8_t* bytes, std::size_t n)>;
  using ProtocolHandler = std::function<void(const PacketHeader& header, std::span<const std::uint8_t> payload)>;

  explicit PlayerStream(SendFunction send = {}) : _send(std::move(send)) {}

  // Sending. Game bytes collect in the send buffer; a full buffer or flush() makes a data
  // packet. Every call returns false once the connection has failed.
  int write(const void* bytes, std::size_t n);
  bool flush();
  bool sendPacket(std::span<const std::uint8_t> packet);
  // Sends what the socket did not take before (on the write event).
  bool sendPending();
  std::size_t bufferedBytes() const { return _sendFill; }
  std::size_t pendingOutputBytes() const { return _pendingOut.size(); }
  bool failed() const { return _failed; }

  // Receiving: the free part of the ring up to its end, then the bytes that arrived there.
  std::span<std::uint8_t> receiveSpace();
  void commitReceived(std::size_t n);
  // Frames every complete packet: data payloads become readable, other packets go to the
  // handler. Returns false on a header no peer may send (the connection must close).
  bool parse(const ProtocolHandler& onProtocolPacket);

  // Game bytes received, in order across packets; never waits.
  std::size_t read(void* out, std::size_t n);
  int peek() const;
  std::size_t readableBytes() const { return _data.size(); }

 private:
  void fail() { _failed = true; }
  void copyOut(std::size_t offset, std::uint8_t* out, std::size_t n) const;

  SendFunction _send;
  std::array<std::uint8_t, kStreamSendBufferBytes> _sendBuffer{};
  std::size_t _sendFill = 0;
  std::vector<std::uint8_t> _pendingOut;
  bool _failed = false;

  std::array<std::uint8_t, kStreamReceiveBufferBytes> _ring{};
  std::size_t _ringStart = 0;
  std::size_t _ringFill = 0;
  std::deque<std::uint8_t> _data;
};

}  // namespace kov::net
