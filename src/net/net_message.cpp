/*
 * Turns game messages into bits and back. Pack writes the header and then calls packFields, and
 * unpack reads in the same order through unpackFields, so both sides of a message must change
 * together. PackedNetMessage bypasses these hooks and copies bits that a codec has already laid
 * out.
 */
#include "net/net_message.h"

#include <algorithm>

void NetMessageBase::pack(NetBitStream& stream) const {
  stream.startPacking();
  stream.put4(static_cast<std::uint32_t>(_sender)).put1(static_cast<std::uint32_t>(_flag)).put6(
      static_cast<std::uint32_t>(_type));
  packFields(stream);
}

bool NetMessageBase::unpack(NetBitStream& stream) {
  stream.resetCursor();
  std::uint32_t sender = 0, flag = 0, type = 0;
  stream.get4(sender).get1(flag).get6(type);
  _sender = static_cast<std::int32_t>(sender);
  _flag = static_cast<std::int32_t>(flag);
  _type = static_cast<std::int32_t>(type);
  unpackFields(stream);
  // The header and fields are overwritten even when this returns false, so the message must not be
  // used then.
  return !stream.overrun();
}

void NetMessage::packFields(NetBitStream& stream) const { stream.put32(_entityKey); }

void NetMessage::unpackFields(NetBitStream& stream) { stream.get32(_entityKey); }

PackedNetMessage::PackedNetMessage(const std::uint8_t* bytes, std::size_t byteCount, std::size_t bitCount,
                                   int destination)
    : NetMessageBase(0, destination), _bits(bytes, byteCount, bitCount) {
  NetHeader header;
  if (peekNetHeader(_bits, header)) setType(header.type);
}

void PackedNetMessage::pack(NetBitStream& stream) const {
  stream.startPacking();
  if (!valid()) return;
  NetBitStream source = _bits;
  source.resetCursor();
  // The sender is this machine's player, whatever the codec wrote.
  source.getBits(kSenderBits);
  stream.put4(static_cast<std::uint32_t>(sender()));
  // Copies in steps of up to 32 bits and keeps the exact length: a 75-bit message has 71 bits left
  // after the sender, which go as 32, 32 and 7.
  while (source.bitsLeft() > 0) {
    const int width = static_cast<int>(std::min<std::size_t>(source.bitsLeft(), 32));
    stream.putBits(source.getBits(width), width);
  }
}

bool peekNetHeader(const NetBitStream& stream, NetHeader& out) {
  NetBitStream copy = stream;
  copy.resetCursor();
  std::uint32_t sender = 0, flag = 0, type = 0;
  copy.get4(sender).get1(flag).get6(type);
  if (copy.overrun()) return false;
  out.sender = static_cast<int>(sender);
  out.flag = static_cast<int>(flag);
  out.type = static_cast<int>(type);
  return true;
}
