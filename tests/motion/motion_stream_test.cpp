/*
 * Tests how the message stream stores times, floats and poses, in binary and in text form, and how
 * it refuses damaged records. Values are read back in the order they were written, each behind a
 * tag. A failed read leaves the caller's variable alone and marks the stream as bad.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "kernel/message_stream.h"
#include "motion_world.h"

namespace motion_test {
namespace {

TEST(MotionStreamTest, BinaryRoundTripsAndSizes) {
  MessageStream s;
  s.writeSimTime(123.25);
  // One tag byte and eight bytes of double make 9; the float below adds a tag and four bytes,
  // giving 14.
  EXPECT_EQ(s.writeOffset(), 9u);
  s.writeFloat(-4.5f);
  EXPECT_EQ(s.writeOffset(), 14u);
  const SixDegFreedom pose = poseAt(1, -2, 3000, 0.25f, -0.5f, 1.5f);
  s.writeSixDegFreedom(pose);
  EXPECT_EQ(s.writeOffset(), 14u + 6u * 5u);
  // Six tagged floats, the angles in degrees.
  const std::uint8_t* bytes = s.data() + 14;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bytes[5 * i], MessageStream::kTagFloat) << i;
  float yawDegrees = 0.0f;
  // Yaw is the sixth float: five records of 5 bytes and its own tag put it at 26. The copy avoids
  // reading a float from an unaligned address.
  std::memcpy(&yawDegrees, bytes + 26, 4);
  EXPECT_NEAR(yawDegrees, 1.5f * 180.0f / kPiF, 1e-3);

  SimTime t = 0;
  float f = 0;
  SixDegFreedom back;
  ASSERT_TRUE(s.readSimTime(t));
  ASSERT_TRUE(s.readFloat(f));
  ASSERT_TRUE(s.readSixDegFreedom(back));
  EXPECT_EQ(t, 123.25);
  EXPECT_EQ(f, -4.5f);
  EXPECT_EQ(back.linVec, pose.linVec);
  // The angles pass through degrees and back, so they may differ by rounding, while the position
  // is stored as it is and compares exactly.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back.angVec.at(i).value(), pose.angVec.at(i).value(), 1e-5) << i;
}

TEST(MotionStreamTest, TheTextFormOfAPose) {
  MessageStream s(1);
  EXPECT_TRUE(s.isTextMode());
  s.writeSixDegFreedom(poseAt(1, 2, 3));
  // Nine labels and six floats (116 bytes with tags and lengths), nothing else.
  EXPECT_EQ(s.writeOffset(), 116u);
  std::string label;
  ASSERT_TRUE(s.readText(label));
  EXPECT_EQ(label, "[SixDegFreedom]");
  ASSERT_TRUE(s.readText(label));
  EXPECT_EQ(label, "  linVec:    ");
  float v = 0;
  for (const char* axis : {" X:", " Y:", " Z:"}) {
    ASSERT_TRUE(s.readText(label));
    EXPECT_EQ(label, axis);
    ASSERT_TRUE(s.readFloat(v));
  }
  EXPECT_EQ(v, 3.0f);
  ASSERT_TRUE(s.readText(label));
  EXPECT_EQ(label, "  angVec: ");
  for (const char* angle : {" P: ", " R: ", " Y: "}) {
    ASSERT_TRUE(s.readText(label));
    EXPECT_EQ(label, angle);
    ASSERT_TRUE(s.readFloat(v));
  }
  // Only labels stand between the values: no line-end records.
  EXPECT_EQ(s.readOffset(), s.writeOffset());
}

TEST(MotionStreamTest, ABadRecordFailsAsAWhole) {
  MessageStream whole;
  whole.writeSixDegFreedom(poseAt(1, 2, 3, 0.1f, 0.2f, 0.3f));
  const SixDegFreedom untouched = poseAt(7, 7, 7);
  // Cut anywhere inside: the pose is not read and nothing of it is stored.
  for (std::size_t n = 0; n < whole.writeOffset(); ++n) {
    MessageStream cut = MessageStream::fromBytes(whole.data(), n);
    SixDegFreedom pose = untouched;
    EXPECT_FALSE(cut.readSixDegFreedom(pose)) << n;
    // The position comes first in the record, so most cuts fall after some of it was readable. It
    // must still not be stored.
    EXPECT_EQ(pose.linVec, untouched.linVec) << n;
    EXPECT_FALSE(cut.ok()) << n;
  }
  // A wrong tag in the middle, and values that are not numbers.
  MessageStream tagged;
  // Two good floats precede the integer, so a reader that stored values as it went would already
  // have changed the pose.
  tagged.writeFloat(1.0f).writeFloat(2.0f).writeU32(3).writeFloat(0).writeFloat(0).writeFloat(0);
  SixDegFreedom pose = untouched;
  EXPECT_FALSE(tagged.readSixDegFreedom(pose));
  EXPECT_EQ(pose.linVec, untouched.linVec);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    MessageStream s;
    // Writing accepts such values; the check is made on reading.
    s.writeSixDegFreedom(poseAt(bad, 0, 0));
    EXPECT_FALSE(s.readSixDegFreedom(pose));
    MessageStream f;
    f.writeFloat(bad);
    float v = 5.0f;
    EXPECT_FALSE(f.readFloat(v));
    EXPECT_EQ(v, 5.0f);
  }
  MessageStream time;
  time.writeSimTime(std::numeric_limits<double>::infinity());
  SimTime t = 1.0;
  EXPECT_FALSE(time.readSimTime(t));
  EXPECT_EQ(t, 1.0);
  // Five of the record's nine bytes hold the tag and only half of the double.
  MessageStream shortTime = MessageStream::fromBytes(time.data(), 5);
  EXPECT_FALSE(shortTime.readSimTime(t));
}

}  // namespace
}  // namespace motion_test
