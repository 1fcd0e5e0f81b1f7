#include <gtest/gtest.h>

#include <cmath>

#include "kernel/message_stream.h"
#include "motion/value_transition.h"

namespace {

TEST(ValueTransitionTest, EqualValuesHoldWithoutRateAndAreDone) {
  const ValueTransition v(0.4f, 0.4f, 10.0f, 20.0f, 1.0f, -1.0f, 0.01f);
  for (double t : {0.0, 10.0, 11.0, 5000.0}) {
    EXPECT_FLOAT_EQ(v.valueAt(t), 0.4f);
    EXPECT_FLOAT_EQ(v.rateAt(t), 0.0f);
    EXPECT_TRUE(v.isDone(t));
  }
}

// From 0 to 1 with factor 20 the time constant is 1 s: half way after 1 s, snapping onto
// the target once the eased value is within the threshold (tan(0.99 pi/2) = 63.66 s).
TEST(ValueTransitionTest, EasesHalfWayInOneTimeConstantAndSnapsWithinThreshold) {
  const ValueTransition v(0.0f, 1.0f, 100.0f, 20.0f, 2.0f, -2.0f, 0.01f);
  EXPECT_FLOAT_EQ(v.duration(), 1.0f);
  EXPECT_NEAR(v.valueAt(101.0), 0.5f, 1e-5f);
  EXPECT_NEAR(v.rateAt(100.0), 2.0f / 3.1415927f, 1e-5f);
  EXPECT_NEAR(v.rateAt(101.0), 1.0f / 3.1415927f, 1e-5f);
  EXPECT_LT(v.valueAt(163.0), 1.0f);
  EXPECT_FALSE(v.isDone(163.0));
  EXPECT_EQ(v.valueAt(164.0), 1.0f);
  EXPECT_TRUE(v.isDone(164.0));
  // Before its start the value is the start value, not an extrapolation backwards.
  EXPECT_EQ(v.valueAt(50.0), 0.0f);
}

TEST(ValueTransitionTest, ElapsedTimeStopsAtAnHour) {
  const ValueTransition v(0.0f, 1000.0f, 0.0f, 20.0f, 1000.0f, 0.0f, 0.1f);  // time constant 1000 s
  EXPECT_LT(v.valueAt(3600.0), 1000.0f);
  EXPECT_EQ(v.valueAt(1.0e6), v.valueAt(3600.0));
}

TEST(ValueTransitionTest, NewStartsClampTargetsAndStarts) {
  ValueTransition v(0.0f, 0.5f, 0.0f, 20.0f, 1.0f, -1.0f, 0.01f);
  v.retarget(1.0, 5.0f);
  EXPECT_EQ(v.to(), 1.0f);
  // From the value at 1 s, two time constants in: atan(2) / (pi / 2) of the way.
  const float reached = 0.5f * static_cast<float>(std::atan(2.0) / (3.14159265 / 2.0));
  EXPECT_NEAR(v.from(), reached, 1e-5f);
  EXPECT_EQ(v.startTime(), 1.0f);
  EXPECT_NEAR(v.duration(), 1.0f - reached, 1e-5f);

  v.restart(2.0, -3.0f, 0.5f);
  EXPECT_EQ(v.from(), -1.0f);
  EXPECT_EQ(v.to(), 0.5f);
  EXPECT_NEAR(v.duration(), 1.5f, 1e-5f);

  // Raising clamps only at the top, lowering only at the bottom.
  v.restart(3.0, 0.0f, 0.5f);
  v.raiseTarget(3.0, 2.0f);
  EXPECT_EQ(v.to(), 1.0f);
  v.lowerTarget(3.0, 0.5f);
  EXPECT_EQ(v.to(), 0.5f);
  v.lowerTarget(3.0, 5.0f);
  EXPECT_EQ(v.to(), -1.0f);

  v.rebase(3.0);
  EXPECT_EQ(v.from(), 0.0f);
  EXPECT_EQ(v.to(), -1.0f);
}

TEST(ValueTransitionTest, StateCopyKeepsTheReceiversConfiguration) {
  const ValueTransition source(0.0f, 0.8f, 5.0f, 20.0f, 1.0f, -1.0f, 0.1f);
  ValueTransition receiver(0.0f, 0.0f, 0.0f, 60.0f, 0.3f, -0.3f, 0.01f);
  receiver.copyStateFrom(source);
  EXPECT_EQ(receiver.to(), 0.8f);
  EXPECT_EQ(receiver.startTime(), 5.0f);
  EXPECT_EQ(receiver.duration(), source.duration());
  EXPECT_EQ(receiver.max(), 0.3f);
  EXPECT_EQ(receiver.factor(), 60.0f);
  EXPECT_EQ(receiver.threshold(), 0.01f);
}

TEST(ValueTransitionTest, StreamsItsMovingFieldsAndRefusesBadRecords) {
  const ValueTransition sent(0.1f, 0.9f, 42.5f, 20.0f, 1.0f, -1.0f, 0.01f);
  MessageStream stream;
  sent.write(stream);
  ValueTransition received(0.0f, 0.0f, 0.0f, 20.0f, 0.5f, -0.5f, 0.01f);
  ASSERT_TRUE(received.read(stream));
  EXPECT_EQ(received.startTime(), 42.5f);
  EXPECT_EQ(received.from(), 0.1f);
  EXPECT_EQ(received.to(), 0.5f);  // clamped into the receiver's own bounds
  EXPECT_EQ(received.duration(), sent.duration());

  struct Bad {
    const char* name;
    float fields[4];
    int count;
  };
  const Bad bad[] = {
      {"cut short", {1.0f, 0.0f, 0.5f, 0.0f}, 3},
      {"not finite", {1.0f, std::nanf(""), 0.5f, 0.5f}, 4},
      {"negative time constant", {1.0f, 0.0f, 0.5f, -1.0f}, 4},
  };
  for (const Bad& b : bad) {
    MessageStream in;
    for (int i = 0; i < b.count; ++i) in.writeFloat(b.fields[i]);
    ValueTransition kept(0.3f, 0.3f, 7.0f, 20.0f, 1.0f, -1.0f, 0.01f);
    EXPECT_FALSE(kept.read(in)) << b.name;
    EXPECT_EQ(kept.from(), 0.3f) << b.name;
    EXPECT_EQ(kept.startTime(), 7.0f) << b.name;
  }
}

}  // namespace
