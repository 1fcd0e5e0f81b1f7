/*
 * Packs integers bit by bit into a growing byte vector and reads them back through a separate
 * cursor, so writing leaves the read position alone. Widths are not stored: the reader must ask
 * for the same ones in the same order.
 */
#include "entity/net_bit_stream.h"

#include <algorithm>

NetBitStream::NetBitStream(const std::uint8_t* bytes, std::size_t byteCount, std::size_t bitCount) {
  if (bytes && byteCount > 0) _bytes.assign(bytes, bytes + byteCount);
  _bitLength = std::min(bitCount, _bytes.size() * 8);
}

void NetBitStream::putBits(std::uint32_t value, int width) {
  width = std::clamp(width, 0, 32);
  for (int i = 0; i < width; ++i) {
    const std::size_t bit = _bitLength + static_cast<std::size_t>(i);
    if (bit / 8 >= _bytes.size()) _bytes.push_back(0);
    if ((value >> i) & 1u) _bytes[bit / 8] = static_cast<std::uint8_t>(_bytes[bit / 8] | (1u << (bit % 8)));
  }
  _bitLength += static_cast<std::size_t>(width);
}

std::uint32_t NetBitStream::getBits(int width) {
  width = std::clamp(width, 0, 32);
  // A failed read leaves the cursor where it was, and the mark makes later reads fail too until
  // resetCursor.
  if (_overrun || _cursor + static_cast<std::size_t>(width) > _bitLength) {
    _overrun = true;
    return 0;
  }
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) {
    const std::size_t bit = _cursor + static_cast<std::size_t>(i);
    if ((_bytes[bit / 8] >> (bit % 8)) & 1u) value |= 1u << i;
  }
  _cursor += static_cast<std::size_t>(width);
  return value;
}

std::int32_t NetBitStream::getSigned(int width) {
  const std::uint32_t raw = getBits(width);
  if (width <= 0 || width >= 32) return static_cast<std::int32_t>(raw);
  const std::uint32_t signBit = 1u << (width - 1);
  // Copies the sign bit upward: at width 10, raw 0x3FF becomes 0x1FF, and subtracting 0x200 gives
  // -1.
  const std::uint32_t extended = (raw ^ signBit) - signBit;
  return static_cast<std::int32_t>(extended);
}
