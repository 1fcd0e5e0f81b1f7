// The bit-packed stream that game messages travel in: a fixed 64-byte buffer and one bit
// cursor. Fields of 1 to 32 bits go least significant bit first (stream bit i is bit
// i mod 8 of byte i / 8). A packed message travels as the bytes its cursor covered.
//
// A stream also knows how many of its bits are valid: those written, or those received.
// A read beyond them, or a write beyond the 512 bits of the buffer, yields 0, changes
// nothing and marks the stream as overrun; a message read from an overrun stream is
// refused whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The argument of putBytes and getBytes: a byte count and up to 64 bytes.
struct NetByteBlock {
  static constexpr std::size_t kCapacity = 64;
  std::uint32_t count = 0;
  std::array<std::uint8_t, kCapacity> data{};
};

class NetBitStream {
 public:
  static constexpr std::size_t kBytes = 64;
  static constexpr std::size_t kBits = kBytes * 8;

  NetBitStream() = default;
  // A stream over received bytes holding bitCount valid bits (at most the bytes given and
  // at most 64 bytes).
  NetBitStream(const std::uint8_t* bytes, std::size_t byteCount, std::size_t bitCount);

  // Writes the low n bits of value at the cursor and advances it; higher bits are dropped.
  NetBitStream& put1(std::uint32_t v) { return put(v, 1); }
  NetBitStream& put2(std::uint32_t v) { return put(v, 2); }
  NetBitStream& put4(std::uint32_t v) { return put(v, 4); }
  NetBitStream& put5(std::uint32_t v) { return put(v, 5); }
  NetBitStream& put6(std::uint32_t v) { return put(v, 6); }
  NetBitStream& put10(std::uint32_t v) { return put(v, 10); }
  NetBitStream& put15(std::uint32_t v) { return put(v, 15); }
  NetBitStream& put16(std::uint32_t v) { return put(v, 16); }
  NetBitStream& put22(std::uint32_t v) { return put(v, 22); }
  NetBitStream& put30(std::uint32_t v) { return put(v, 30); }
  NetBitStream& put31(std::uint32_t v) { return put(v, 31); }
  NetBitStream& put32(std::uint32_t v) { return put(v, 32); }
  // Reads n bits at the cursor, zero-extended.
  NetBitStream& get1(std::uint32_t& v) { return get(v, 1); }
  NetBitStream& get2(std::uint32_t& v) { return get(v, 2); }
  NetBitStream& get4(std::uint32_t& v) { return get(v, 4); }
  NetBitStream& get5(std::uint32_t& v) { return get(v, 5); }
  NetBitStream& get6(std::uint32_t& v) { return get(v, 6); }
  NetBitStream& get10(std::uint32_t& v) { return get(v, 10); }
  NetBitStream& get15(std::uint32_t& v) { return get(v, 15); }
  NetBitStream& get16(std::uint32_t& v) { return get(v, 16); }
  NetBitStream& get22(std::uint32_t& v) { return get(v, 22); }
  NetBitStream& get30(std::uint32_t& v) { return get(v, 30); }
  NetBitStream& get31(std::uint32_t& v) { return get(v, 31); }
  NetBitStream& get32(std::uint32_t& v) { return get(v, 32); }

  // A 16-bit count of bits (the block's bytes x 8), then the bits. A block of more than
  // 62 bytes does not fit a message: only its count (0) is written and the stream is
  // marked overrun.
  NetBitStream& putBytes(const NetByteBlock& block);
  // Reads the count b, then b bits; a count beyond the valid bits fails the message (the
  // block is then empty).
  NetBitStream& getBytes(NetByteBlock& block);

  // Any width 0 to 32 (the other widths of the codecs that share the stream).
  void putBits(std::uint32_t value, int width);
  void putSigned(std::int32_t value, int width) { putBits(static_cast<std::uint32_t>(value), width); }
  std::uint32_t getBits(int width);
  // Reads width bits and extends their sign.
  std::int32_t getSigned(int width);

  // Cursor to 0 for packing a new message: nothing written is valid any more.
  void startPacking() {
    _cursor = 0;
    _validBits = 0;
    _overrun = false;
  }
  // Cursor to 0 for reading what is there.
  void resetCursor() {
    _cursor = 0;
    _overrun = false;
  }
  // Copies min(n, 64) received bytes; they all become valid. The cursor is not touched.
  void load(const std::uint8_t* bytes, std::size_t n);
  // Copies the buffer, the cursor and the valid bits of other.
  void assign(const NetBitStream& other) { *this = other; }

  // ceil(cursor / 8): the bytes a packed message occupies on the wire.
  std::size_t byteLength() const { return (static_cast<std::size_t>(_cursor) + 7) / 8; }
  std::size_t cursor() const { return static_cast<std::size_t>(_cursor); }
  std::size_t bitLength() const { return _validBits; }
  std::size_t bitsLeft() const { return _validBits > cursor() ? _validBits - cursor() : 0; }
  bool overrun() const { return _overrun; }
  // The valid bytes.
  std::span<const std::uint8_t> bytes() const { return {_buffer.data(), (_validBits + 7) / 8}; }
  const std::array<std::uint8_t, kBytes>& buffer() const { return _buffer; }

 private:
  NetBitStream& put(std::uint32_t value, int width) {
    putBits(value, width);
    return *this;
  }
  NetBitStream& get(std::uint32_t& value, int width) {
    value = getBits(width);
    return *this;
  }

  std::array<std::uint8_t, kBytes> _buffer{};
  std::int32_t _cursor = 0;
  std::size_t _validBits = 0;
  bool _overrun = false;
};

// Bit copies beneath the stream, least significant bit first. The caller keeps every
// position inside its buffers.
// Copies n bits from source bit position sourceBit to destination bit position
// destinationBit; a destination byte is cleared when its first bit is written.
void copyBits(std::uint8_t* destination, const std::uint8_t* source, int n, int destinationBit, int sourceBit);
// Writes the low n bits of value at bit position; returns the new position.
int packBits(std::uint8_t* buffer, std::uint32_t value, int n, int position);
// Reads n bits at bit position into value; returns the new position.
int unpackBits(std::uint32_t& value, const std::uint8_t* buffer, int n, int position);
