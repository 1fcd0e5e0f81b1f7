/*
 * Packs and unpacks bit fields over a fixed buffer. The stream methods check the range and keep
 * the cursor, the valid-bit count and the overrun flag; the free functions beneath them move the
 * bits and check nothing. Once the overrun flag is set, field reads give 0 and field writes are
 * dropped until the cursor is reset, so a caller can chain many fields and test once at the end.
 */
#include "net/net_bit_stream.h"

#include <algorithm>
#include <cstring>

void copyBits(std::uint8_t* destination, const std::uint8_t* source, int n, int destinationBit, int sourceBit) {
  while (n > 0) {
    std::uint8_t& out = destination[destinationBit / 8];
    const int outOffset = destinationBit % 8;
    if (outOffset == 0) out = 0;
    int free = 8 - outOffset;
    while (free > 0 && n > 0) {
      const int inOffset = sourceBit % 8;
      // Each piece ends at a source byte boundary, a destination byte boundary or the end of the
      // field. Ten bits from source bit 0 to destination bit 6 go as pieces of 2, 6 and 2.
      const int k = std::min({8 - inOffset, free, n});
      const unsigned bits = (static_cast<unsigned>(source[sourceBit / 8]) >> inOffset) & ((1u << k) - 1u);
      // The bits are ORed in, so a byte entered past its first bit must already hold zeros where
      // they land.
      out = static_cast<std::uint8_t>(out | (bits << (8 - free)));
      free -= k;
      n -= k;
      sourceBit += k;
      destinationBit += k;
    }
  }
}

int packBits(std::uint8_t* buffer, std::uint32_t value, int n, int position) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  copyBits(buffer, bytes, n, position, 0);
  return position + n;
}

int unpackBits(std::uint32_t& value, const std::uint8_t* buffer, int n, int position) {
  // copyBits clears only the bytes it enters; the zeros here extend a field shorter than 32 bits.
  std::uint8_t bytes[4] = {0, 0, 0, 0};
  copyBits(bytes, buffer, n, 0, position);
  value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return position + n;
}

NetBitStream::NetBitStream(const std::uint8_t* bytes, std::size_t byteCount, std::size_t bitCount) {
  const std::size_t n = bytes ? std::min(byteCount, kBytes) : 0;
  if (n > 0) std::memcpy(_buffer.data(), bytes, n);
  // Three bytes with a bitCount of 20 give 20 valid bits; with a bitCount of 30 they give 24.
  _validBits = std::min(bitCount, n * 8);
}

void NetBitStream::load(const std::uint8_t* bytes, std::size_t n) {
  // Old bytes past n stay in the buffer but lie outside the valid bits, so getBits cannot reach
  // them.
  n = bytes ? std::min(n, kBytes) : 0;
  if (n > 0) std::memcpy(_buffer.data(), bytes, n);
  _validBits = n * 8;
}

void NetBitStream::putBits(std::uint32_t value, int width) {
  width = std::clamp(width, 0, 32);
  if (width == 0) return;
  if (_overrun || cursor() + static_cast<std::size_t>(width) > kBits) {
    _overrun = true;
    return;
  }
  // A field overwriting the middle of the buffer keeps the valid bits after it.
  const std::size_t end = cursor() + static_cast<std::size_t>(width);
  const std::size_t keep = _validBits;
  std::uint8_t after = 0;
  // For 6 bits written at cursor 4, end is 10: copyBits clears byte 1 on entry, and mask 0xFC
  // below brings back its bits 2 to 7.
  const bool midByte = end % 8 != 0 && keep > end;
  if (midByte) after = _buffer[end / 8];
  // A field starting inside a byte replaces the bits it covers there (copyBits only clears
  // a byte it enters at its first bit).
  if (const std::size_t offset = cursor() % 8; offset != 0) {
    const std::size_t covered = std::min<std::size_t>(8 - offset, static_cast<std::size_t>(width));
    const unsigned mask = ((1u << covered) - 1u) << offset;
    _buffer[cursor() / 8] = static_cast<std::uint8_t>(_buffer[cursor() / 8] & ~mask);
  }
  _cursor = packBits(_buffer.data(), value, width, _cursor);
  if (midByte) {
    const unsigned high = ~((1u << (end % 8)) - 1u) & 0xFFu;
    _buffer[end / 8] = static_cast<std::uint8_t>((_buffer[end / 8] & ~high) | (after & high));
  }
  _validBits = std::max(keep, end);
}

std::uint32_t NetBitStream::getBits(int width) {
  width = std::clamp(width, 0, 32);
  if (width == 0) return 0;
  // The limit is the valid bits, not the buffer size. A field that is only partly there is not
  // read at all, and the cursor stays.
  if (_overrun || cursor() + static_cast<std::size_t>(width) > _validBits) {
    _overrun = true;
    return 0;
  }
  std::uint32_t value = 0;
  _cursor = unpackBits(value, _buffer.data(), width, _cursor);
  return value;
}

std::int32_t NetBitStream::getSigned(int width) {
  const std::uint32_t raw = getBits(width);
  if (width <= 0 || width >= 32) return static_cast<std::int32_t>(raw);
  const std::uint32_t signBit = 1u << (width - 1);
  // Flipping the sign bit and subtracting it extends the sign: for width 5, raw 29 becomes 13,
  // then -3, while raw 5 becomes 21, then 5.
  const std::uint32_t extended = (raw ^ signBit) - signBit;
  return static_cast<std::int32_t>(extended);
}

NetBitStream& NetBitStream::putBytes(const NetByteBlock& block) {
  // The count field and the data must fit the 512 bits of the buffer.
  const std::size_t room = kBits > cursor() + 16 ? kBits - cursor() - 16 : 0;
  const std::size_t bits = static_cast<std::size_t>(std::min<std::uint32_t>(block.count, NetByteBlock::kCapacity)) * 8;
  if (bits > room || block.count > NetByteBlock::kCapacity) {
    // The zero count must go in before the flag is set, since putBits writes nothing on an overrun
    // stream.
    putBits(0, 16);
    _overrun = true;
    return *this;
  }
  putBits(static_cast<std::uint32_t>(bits), 16);
  if (bits == 0) return *this;
  const std::size_t end = cursor() + bits;
  copyBits(_buffer.data(), block.data.data(), static_cast<int>(bits), _cursor, 0);
  _cursor = static_cast<std::int32_t>(end);
  _validBits = std::max(_validBits, end);
  return *this;
}

NetBitStream& NetBitStream::getBytes(NetByteBlock& block) {
  // Emptied first, so each early return leaves an empty block.
  block.count = 0;
  const std::uint32_t bits = getBits(16);
  if (_overrun) return *this;
  if (bits > bitsLeft() || bits > NetByteBlock::kCapacity * 8) {
    _overrun = true;
    return *this;
  }
  // A count that is not a multiple of 8 is rounded down here, but the cursor passes all its bits:
  // 20 bits give 2 bytes.
  block.count = bits / 8;
  if (bits > 0) copyBits(block.data.data(), _buffer.data(), static_cast<int>(bits), 0, _cursor);
  _cursor += static_cast<std::int32_t>(bits);
  return *this;
}
