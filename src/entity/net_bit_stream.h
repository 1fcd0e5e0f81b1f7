// The bit-packed stream that game messages travel in: fields of 1 to 32 bits, least
// significant bit first. Reading never goes past the bits that were written: a read
// beyond them yields 0 and marks the stream as overrun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class NetBitStream {
 public:
  NetBitStream() = default;
  // A stream over received bytes holding bitCount valid bits (at most the bytes given).
  NetBitStream(const std::uint8_t* bytes, std::size_t byteCount, std::size_t bitCount);

  // Appends the low width bits of value (width 1 to 32).
  void putBits(std::uint32_t value, int width);
  // Appends a signed value as width bits of two's complement.
  void putSigned(std::int32_t value, int width) { putBits(static_cast<std::uint32_t>(value), width); }
  // Reads width bits; 0 and the overrun mark when fewer remain.
  std::uint32_t getBits(int width);
  // Reads width bits and extends their sign.
  std::int32_t getSigned(int width);

  void resetCursor() {
    _cursor = 0;
    _overrun = false;
  }
  std::size_t cursor() const { return _cursor; }
  std::size_t bitLength() const { return _bitLength; }
  bool overrun() const { return _overrun; }
  const std::vector<std::uint8_t>& bytes() const { return _bytes; }

 private:
  std::vector<std::uint8_t> _bytes;
  std::size_t _bitLength = 0;
  std::size_t _cursor = 0;
  bool _overrun = false;
};
