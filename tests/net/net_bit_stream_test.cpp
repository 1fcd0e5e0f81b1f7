/*
 * Checks the bit stream that network messages are packed into: field order, widths, byte blocks,
 * limits and overwriting. One cursor serves both writing and reading, so a test either resets it
 * or builds a second stream from the bytes. The buffer holds 64 bytes, 512 bits; going past it, or
 * past the bits received, sets the overrun flag instead of touching other memory.
 */
#include "net/net_bit_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "net/net_message.h"

namespace {

TEST(NetBitStreamTest, FieldsGoLeastSignificantBitFirst) {
  NetBitStream s;
  // 5 fills bits 0 to 3 and the 1 is bit 4. Of 35 (100011) the low three bits, 011, fill bits 5 to
  // 7, giving 0x75; the upper three, 100, start the next byte as 0x04.
  s.put4(5).put1(1).put6(35);
  EXPECT_EQ(s.buffer()[0], 0x75);
  EXPECT_EQ(s.buffer()[1], 0x04);
  EXPECT_EQ(s.cursor(), 11u);
  EXPECT_EQ(s.byteLength(), 2u);

  NetBitStream high;
  // 21 is 10101 in binary; its low four bits, 0101, are the 5 read back below.
  high.put4(21);  // the bits above the field are dropped
  high.resetCursor();
  std::uint32_t v = 0;
  high.get4(v);
  EXPECT_EQ(v, 5u);

  struct Length {
    int cursor;
    std::size_t bytes;
  };
  for (const Length& c : {Length{0, 0}, Length{1, 1}, Length{8, 1}, Length{9, 2}}) {
    NetBitStream b;
    // The byte length rounds up: 8 bits need one byte, 9 need two.
    b.putBits(0, c.cursor);
    EXPECT_EQ(b.byteLength(), c.bytes) << c.cursor;
  }
}

TEST(NetBitStreamTest, EveryWidthReadsBackWhatWasWritten) {
  using Put = NetBitStream& (NetBitStream::*)(std::uint32_t);
  using Get = NetBitStream& (NetBitStream::*)(std::uint32_t&);
  struct Width {
    int bits;
    Put put;
    Get get;
  };
  const Width widths[] = {{1, &NetBitStream::put1, &NetBitStream::get1},    {2, &NetBitStream::put2, &NetBitStream::get2},
                          {4, &NetBitStream::put4, &NetBitStream::get4},    {5, &NetBitStream::put5, &NetBitStream::get5},
                          {6, &NetBitStream::put6, &NetBitStream::get6},    {10, &NetBitStream::put10, &NetBitStream::get10},
                          {15, &NetBitStream::put15, &NetBitStream::get15}, {16, &NetBitStream::put16, &NetBitStream::get16},
                          {22, &NetBitStream::put22, &NetBitStream::get22}, {30, &NetBitStream::put30, &NetBitStream::get30},
                          {31, &NetBitStream::put31, &NetBitStream::get31}, {32, &NetBitStream::put32, &NetBitStream::get32}};
  // An odd start (3 bits) puts every field across byte edges.
  NetBitStream s;
  s.put2(3).put1(0);
  std::uint32_t seed = 0x9E3779B9u;
  for (const Width& w : widths) {
    // Shifting a 32-bit value by 32 is undefined in C++, so the full width gets its mask
    // separately.
    const std::uint32_t mask = w.bits == 32 ? 0xFFFFFFFFu : (1u << w.bits) - 1u;
    (s.*w.put)(seed & mask);
    (s.*w.put)(mask);  // all ones
    // Steps a repeatable number sequence; the reading loop restarts from the same seed and so
    // knows each value without storing it.
    seed = seed * 1664525u + 1013904223u;
  }
  const std::size_t written = s.cursor();
  // Received as bytes, read back in the same order.
  NetBitStream in(s.buffer().data(), s.byteLength(), written);
  std::uint32_t v = 0;
  in.getBits(3);
  seed = 0x9E3779B9u;
  for (const Width& w : widths) {
    const std::uint32_t mask = w.bits == 32 ? 0xFFFFFFFFu : (1u << w.bits) - 1u;
    (in.*w.get)(v);
    EXPECT_EQ(v, seed & mask) << w.bits;
    (in.*w.get)(v);
    EXPECT_EQ(v, mask) << w.bits;
    seed = seed * 1664525u + 1013904223u;
  }
  EXPECT_FALSE(in.overrun());
  // 351 bits were written into 44 bytes, so one padding bit is left. It must not be readable: the
  // stream goes by the bit count it was given, returns 0 and sets the flag.
  EXPECT_EQ(in.getSigned(1), 0);
  EXPECT_TRUE(in.overrun()) << "a read past the received bits fails";
}

TEST(NetBitStreamTest, ByteBlocksAreBoundedByTheBitsReceived) {
  NetByteBlock empty;
  NetBitStream s;
  s.putBytes(empty);
  // An empty block is just its 16-bit count.
  EXPECT_EQ(s.cursor(), 16u);
  s.resetCursor();
  NetByteBlock back;
  // A leftover count that the read has to replace with 0.
  back.count = 7;
  s.getBytes(back);
  EXPECT_EQ(back.count, 0u);
  EXPECT_FALSE(s.overrun());

  NetByteBlock text;
  text.count = 5;
  for (std::uint8_t i = 0; i < 5; ++i) text.data[i] = static_cast<std::uint8_t>('a' + i);
  NetBitStream t;
  // The single bit in front moves the block off the byte edges, and the 6-bit field after it shows
  // that reading stops exactly at the block's end.
  t.put1(1).putBytes(text).put6(9);
  NetBitStream in(t.buffer().data(), t.byteLength(), t.cursor());
  std::uint32_t flag = 0, after = 0;
  in.get1(flag).getBytes(back).get6(after);
  EXPECT_EQ(back.count, 5u);
  EXPECT_EQ(back.data[4], 'e');
  EXPECT_EQ(after, 9u);

  // A peer's count of 8,000 bits in a 4-byte message: the block is refused, never read
  // past the buffer.
  const std::uint8_t lying[4] = {0x40, 0x1F, 0xFF, 0xFF};
  NetBitStream hostile(lying, sizeof lying, 32);
  // The first two bytes, low one first, make 0x1F40 = 8000, while 16 bits remain in the stream.
  hostile.getBytes(back);
  EXPECT_TRUE(hostile.overrun());
  EXPECT_EQ(back.count, 0u);

  // A block larger than a message holds is not written.
  NetByteBlock huge;
  huge.count = 64;
  NetBitStream full;
  // 64 bytes of data and the 16-bit count would need 528 bits, more than the 512 available.
  full.putBytes(huge);
  EXPECT_TRUE(full.overrun());
  EXPECT_LE(full.cursor(), NetBitStream::kBits);
}

TEST(NetBitStreamTest, WritesStopAtTheBufferAndLoadTakesAtMostSixtyFourBytes) {
  NetBitStream s;
  for (int i = 0; i < 16; ++i) s.put32(0xFFFFFFFFu);
  EXPECT_EQ(s.byteLength(), 64u);
  s.put1(1);
  EXPECT_TRUE(s.overrun());
  // The refused bit does not move the cursor past the end.
  EXPECT_EQ(s.cursor(), 512u);

  std::uint8_t big[100];
  for (int i = 0; i < 100; ++i) big[i] = static_cast<std::uint8_t>(i);
  NetBitStream in;
  in.load(big, sizeof big);
  EXPECT_EQ(in.bitLength(), 512u);
  EXPECT_EQ(in.buffer()[63], 63);
  NetBitStream copy;
  copy.assign(in);
  EXPECT_EQ(copy.buffer(), in.buffer());
}

TEST(NetBitStreamTest, PackingFromTheStartLeavesNoStaleBits) {
  NetBitStream s;
  // Leaves 128 one bits and the cursor behind them; pack() has to start at bit 0 and overwrite
  // what it uses.
  for (int i = 0; i < 4; ++i) s.put32(0xFFFFFFFFu);
  NetMessage m(7, 9, 0);
  m.pack(s);
  EXPECT_EQ(s.cursor(), 43u);
  EXPECT_EQ(s.buffer()[2], 0x00);
  // The 11-bit header and the 32-bit key take bits 0 to 42, so the lowest three bits of byte 5 are
  // the end of the key, which is 0.
  EXPECT_EQ(s.buffer()[5] & 0x07, 0x00);
  NetMessage back(0, 9, 1);
  ASSERT_TRUE(back.unpack(s));
  EXPECT_EQ(back.type(), 7);
  EXPECT_EQ(back.entityKey(), 0u);
}

TEST(NetBitStreamTest, AFieldWrittenOverOthersReplacesOnlyItsOwnBits) {
  const std::uint8_t ones[2] = {0xFF, 0xFF};
  NetBitStream s(ones, 2, 16);
  // Reading moves the shared cursor to where the next field is to be written: 2 bits in, then
  // after the 3-bit field at 5, on by 6 to 11.
  s.resetCursor();
  s.getBits(2);
  s.putBits(0, 3);  // bits 2 to 4
  s.getBits(6);
  s.putBits(0, 4);  // bits 11 to 14
  // Clearing bits 2 to 4 of 0xFF leaves 0xE3, and clearing bits 3 to 6 of the second byte leaves
  // 0x87.
  EXPECT_EQ(s.buffer()[0], 0xE3);
  EXPECT_EQ(s.buffer()[1], 0x87);
  EXPECT_EQ(s.bitLength(), 16u);
}

}  // namespace
