/*
 * Pins down the byte layout of the message stream and how it fails. Values go into a fixed-size
 * buffer behind a tag byte and are read back in the same order, with separate read and write
 * offsets. Composite values are sequences of tagged simple ones. The first read or write that
 * fails marks the stream as failed, later calls are then refused, and the target of a failed read
 * keeps its value.
 */
#include <gtest/gtest.h>

#include <limits>

#include <cstring>
#include <vector>

#include "kernel/message_stream.h"

namespace {

// Stands in for an entity id. The stream writes the parent pair first, which is not the order of
// these fields, so the layout test would notice a plain copy of the struct.
struct TestId {
  std::uint32_t ObjTyp = 0;
  std::uint32_t SeqNm = 0;
  std::uint32_t PrntTyp = 0;
  std::uint32_t PrntNum = 0;
};

std::vector<std::uint8_t> bytesOf(const MessageStream& s) { return {s.data(), s.data() + s.writeOffset()}; }

TEST(MessageStreamTest, EntityIdLayout) {
  MessageStream s;
  s.writeEntityId(TestId{22, 3, 1, 2});
  // Each field takes a tag byte 6 and four bytes with the lowest first, in the order PrntTyp,
  // PrntNum, ObjTyp, SeqNm.
  EXPECT_EQ(bytesOf(s), (std::vector<std::uint8_t>{6, 1, 0, 0, 0, 6, 2, 0, 0, 0, 6, 22, 0, 0, 0, 6, 3, 0, 0, 0}));
  TestId back;
  ASSERT_TRUE(s.readEntityId(back));
  EXPECT_EQ(back.ObjTyp, 22u);
  EXPECT_EQ(back.SeqNm, 3u);
  EXPECT_EQ(back.PrntTyp, 1u);
  EXPECT_EQ(back.PrntNum, 2u);
}

TEST(MessageStreamTest, RoundTripsEveryKindOfValue) {
  MessageStream s;
  SixDegFreedom pose;
  pose.linVec = {1.5f, -2.0f, 300.0f};
  pose.angVec = Orientation(0.1f, -0.2f, 3.0f);
  s.writeByte(7).writeU32(0xDEADBEEF).writeFloat(2.5f).writeSimTime(1234.5678).writeVector({1, 2, 3});
  s.writeSixDegFreedom(pose).writeAngle(Angle(kPiF / 2)).writeText("label").applyManipulator(endLine);
  std::uint8_t b = 0;
  std::uint32_t u = 0;
  float f = 0;
  SimTime t = 0;
  Vector3 v;
  SixDegFreedom p;
  Angle a;
  std::string text;
  std::uint8_t lineEnd = 0;
  // The reads must follow the order of the writes, since a tag that does not match fails the
  // stream. The chain stops at the first failure.
  ASSERT_TRUE(s.readByte(b) && s.readU32(u) && s.readFloat(f) && s.readSimTime(t) && s.readVector(v) &&
              s.readSixDegFreedom(p) && s.readAngle(a) && s.readText(text) && s.readByte(lineEnd));
  EXPECT_EQ(b, 7);
  EXPECT_EQ(u, 0xDEADBEEFu);
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(t, 1234.5678);
  EXPECT_EQ(v, Vector3(1, 2, 3));
  EXPECT_EQ(p.linVec, pose.linVec);
  // Angles get a tolerance because the conversion between radians and degrees rounds; plain floats
  // must come back exactly.
  EXPECT_NEAR(p.angVec.yaw.value(), 3.0f, 1e-5f);
  EXPECT_NEAR(p.angVec.roll.value(), -0.2f, 1e-5f);
  EXPECT_NEAR(a.value(), kPiF / 2, 1e-6f);
  EXPECT_EQ(text, "label");
  EXPECT_EQ(lineEnd, 10);
  EXPECT_EQ(s.readOffset(), s.writeOffset());
  EXPECT_TRUE(s.ok());
}

TEST(MessageStreamTest, SizesOfTheSmallItems) {
  MessageStream s;
  s.writeVector({1, 2, 3});
  Vector3 v;
  ASSERT_TRUE(s.readVector(v));
  // Three components of one tag byte and four data bytes each make 15.
  EXPECT_EQ(s.readOffset(), 15u);
  EXPECT_EQ(s.writeOffset(), 15u);
  MessageStream angle;
  angle.writeAngle(Angle(kPiF / 2));
  float degrees = 0;
  // Reading the angle as a plain float shows what is stored: degrees, so pi/2 appears as 90.
  ASSERT_TRUE(angle.readFloat(degrees));
  EXPECT_FLOAT_EQ(degrees, 90.0f);
  MessageStream text;
  text.writeString("hello", 5);
  // Five characters and two bytes in front of them.
  EXPECT_EQ(text.writeOffset(), 7u);
}

// In text mode a composite puts a text label before its numbers. A reader has to take the label
// first, or the tag of the number will not match.
TEST(MessageStreamTest, TextModeLabelsComposites) {
  MessageStream s(1);
  EXPECT_TRUE(s.isTextMode());
  s.writeVector({1, 2, 3});
  std::string label;
  float x = 0;
  ASSERT_TRUE(s.readText(label));
  EXPECT_EQ(label, " X:");
  ASSERT_TRUE(s.readFloat(x));
  EXPECT_EQ(x, 1.0f);
  MessageStream id(1);
  id.writeEntityId(TestId{22, 3, 1, 2});
  ASSERT_TRUE(id.readText(label));
  EXPECT_EQ(label, "PrntTyp=");
}

TEST(MessageStreamTest, WritesThatDoNotFitAreRefused) {
  MessageStream s;
  for (int i = 0; i < 102; ++i) s.writeU32(static_cast<std::uint32_t>(i));  // 510 bytes
  EXPECT_TRUE(s.ok());
  s.writeU32(1);  // 5 more do not fit
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.writeOffset(), 510u);
  s.writeByte(1);  // a failed stream writes nothing more, even what would fit
  EXPECT_EQ(s.writeOffset(), 510u);
  MessageStream big;
  std::string longText(600, 'a');
  big.writeText(longText);
  EXPECT_FALSE(big.ok());
  // Neither the tag nor the length of the refused text was left behind, so the size is checked
  // before the first byte is written.
  EXPECT_EQ(big.writeOffset(), 0u);
}

TEST(MessageStreamTest, ShortOrMistaggedInputFailsTheWholeRead) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // The wrong-tag case is complete and only its first tag is off. The last case holds two good
  // components, so it proves that the vector is assigned only after all three were read.
  const Case cases[] = {
      {"empty", {}},
      {"tag only", {10}},
      {"short float", {10, 0, 0}},
      {"wrong tag", {6, 0, 0, 128, 63, 10, 0, 0, 0, 64, 10, 0, 0, 64, 64}},
      {"third component missing", {10, 0, 0, 128, 63, 10, 0, 0, 0, 64}},
  };
  for (const auto& c : cases) {
    MessageStream s = MessageStream::fromBytes(c.bytes.data(), c.bytes.size());
    Vector3 v(9, 9, 9);
    EXPECT_FALSE(s.readVector(v)) << c.name;
    EXPECT_EQ(v, Vector3(9, 9, 9)) << c.name;
    EXPECT_FALSE(s.ok()) << c.name;
  }
  // A text whose length runs past the written end.
  std::vector<std::uint8_t> text = {13, 200, 0, 'a', 'b'};
  MessageStream s = MessageStream::fromBytes(text.data(), text.size());
  std::string out = "kept";
  EXPECT_FALSE(s.readText(out));
  EXPECT_EQ(out, "kept");
  // A failed stream fails every later read.
  std::uint8_t b = 0;
  EXPECT_FALSE(s.readByte(b));
  std::uint32_t raw = 0;
  MessageStream r = MessageStream::fromBytes(text.data(), text.size());
  // Five bytes are there to be read, so it is the count that is refused: a 32-bit target holds
  // four at most.
  EXPECT_FALSE(r.readRaw(5, raw));
  std::vector<std::uint8_t> huge(1000, 1);
  MessageStream cut = MessageStream::fromBytes(huge.data(), huge.size());
  // Input beyond the capacity is dropped, so the write offset never passes the end of the buffer.
  EXPECT_EQ(cut.writeOffset(), MessageStream::kCapacity);
}

// A float or time that is not a finite number fails the read like damaged input, and the
// target keeps its value.
TEST(MessageStreamTest, NonFiniteNumbersFailTheRead) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The bad number sits in a different component each time, so a check of only the first one would
  // not pass.
  for (const Vector3 bad : {Vector3(nan, 0, 0), Vector3(0, inf, 0), Vector3(0, 0, -inf)}) {
    MessageStream s;
    s.writeVector(bad);
    MessageStream in = MessageStream::fromBytes(s.data(), s.writeOffset());
    Vector3 v(9, 9, 9);
    EXPECT_FALSE(in.readVector(v));
    EXPECT_EQ(v, Vector3(9, 9, 9));
    EXPECT_FALSE(in.ok());
  }
  for (const float degrees : {nan, inf}) {
    MessageStream s;
    // Writes an orientation by hand as three tagged floats, with the bad one in the middle so that
    // the read gets past a good component first.
    s.writeFloat(0.0f).writeFloat(degrees).writeFloat(0.0f);
    MessageStream in = MessageStream::fromBytes(s.data(), s.writeOffset());
    Orientation o;
    EXPECT_FALSE(in.readOrientation(o));
  }
  for (const double t : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
    MessageStream s;
    s.writeSimTime(t);
    MessageStream in = MessageStream::fromBytes(s.data(), s.writeOffset());
    SimTime read = 5.0;
    EXPECT_FALSE(in.readSimTime(read));
    EXPECT_EQ(read, 5.0);
  }
}

TEST(MessageStreamTest, RawReadsAreLittleEndian) {
  const std::uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12};
  MessageStream s = MessageStream::fromBytes(bytes, sizeof bytes);
  std::uint32_t v = 0;
  // Raw reads look for no tag. The first three bytes 78 56 34 give 0x345678, which leaves one
  // byte.
  ASSERT_TRUE(s.readRaw(3, v));
  EXPECT_EQ(v, 0x345678u);
  // skipTag passes one byte whatever its value, here the remaining 0x12, and fails once the
  // written end is reached.
  EXPECT_TRUE(s.skipTag());
  EXPECT_FALSE(s.skipTag());
}

}  // namespace
