/*
 * Checks the arithmetic of the time-stamped channels: ramps, accelerated values, turn profiles and
 * a fitted line. A channel is set at a clock time and then read at a number of seconds since that
 * stamp. The elapsed calls turn clock time into such seconds, held between zero and a cap, while
 * the advance calls take clock time, store the moved value and restamp the channel. Mixing the two
 * kinds of time gives wrong expectations. Numbers are small enough to work out by hand, and each
 * test builds its own channels, so none depends on another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "flight/kinematic_channels.h"
#include "kernel/math_types.h"

namespace {

TEST(RampValueTest, MovesTowardItsTargetAndRests) {
  RampValue ramp(-10.0f, 10.0f);
  // The sign of the given rate is ignored: going from 1 up to 5 turns -2 into +2, and the 4 units
  // take 2 s.
  ramp.setTargetAndRate(2.0, 1.0f, 5.0f, -2.0f);
  EXPECT_FLOAT_EQ(ramp.rate, 2.0f);
  EXPECT_FLOAT_EQ(ramp.timeToTarget, 2.0f);
  EXPECT_FLOAT_EQ(ramp.valueAt(ramp.elapsed(3.0)), 3.0f);
  EXPECT_FLOAT_EQ(ramp.valueAt(ramp.elapsed(4.0)), 5.0f);
  // Reversal: the same magnitude points down toward a lower target.
  ramp.setTarget(4.0, 5.0f, -1.0f);
  EXPECT_FLOAT_EQ(ramp.rate, -2.0f);
  EXPECT_FLOAT_EQ(ramp.timeToTarget, 3.0f);
  // The argument is seconds since the stamp at 4.0, not a clock time: 5 - 2 x 1 = 3.
  EXPECT_FLOAT_EQ(ramp.valueAt(1.0), 3.0f);
  // At its target the rate stays positive and the target is answered for every dt.
  ramp.setTarget(0.0, 4.0f, 4.0f);
  EXPECT_FLOAT_EQ(ramp.rate, 2.0f);
  EXPECT_FLOAT_EQ(ramp.timeToTarget, 0.0f);
  for (double dt : {0.0, 0.5, 100.0}) EXPECT_FLOAT_EQ(ramp.valueAt(dt), 4.0f);
}

TEST(RampValueTest, ElapsedIsCappedAndBoundsWinOverTheTarget) {
  RampValue ramp(0.0f, 100.0f);
  ramp.setTargetAndRate(0.0, 0.0f, 50.0f, 1.0f);
  EXPECT_DOUBLE_EQ(ramp.elapsed(-1.0), 0.0);
  EXPECT_DOUBLE_EQ(ramp.elapsed(5.0), kChannelRampCap);
  ramp.advance(5.0);  // moves as if 3.5 s had passed
  EXPECT_FLOAT_EQ(ramp.value, 3.5f);
  // The stamp takes the full clock time although only 3.5 s of motion was applied, so the other
  // 1.5 s is dropped and not caught up later.
  EXPECT_DOUBLE_EQ(ramp.time, 5.0);
  EXPECT_FLOAT_EQ(ramp.timeToTarget, 46.5f);

  RampValue bounded(-1.0f, 1.0f);
  bounded.setTargetAndRate(0.0, 0.0f, 3.0f, 1.0f);
  // The target 3 lies outside the bounds, so the reading stops at 1 even long after the ramp's 3 s
  // are over.
  EXPECT_FLOAT_EQ(bounded.valueAt(10.0), 1.0f);
  float v = -7.0f;
  bounded.clamp(v);
  EXPECT_FLOAT_EQ(v, -1.0f);
}

TEST(RampValueTest, ZeroRateNeverArrives) {
  RampValue ramp(-100.0f, 100.0f);
  for (float to : {10.0f, -10.0f}) {
    ramp.setTargetAndRate(0.0, 2.0f, to, 0.0f);
    // A zero rate must give a huge arrival time instead of a division by zero, for targets on
    // either side of the value.
    EXPECT_GE(ramp.timeToTarget, kChannelNever) << to;
    EXPECT_FLOAT_EQ(ramp.valueAt(3.0), 2.0f) << to;
    ramp.advance(3.0);
    EXPECT_FLOAT_EQ(ramp.value, 2.0f) << to;
  }
}

TEST(AcceleratedValueTest, ExtrapolatesAtMostOnePointOneSeconds) {
  AcceleratedValue pos(-1500.0f, 30000.0f);
  pos.set(10.0, 100.0f, 20.0f, 2.0f);
  // 100 + 20 x 1 + 0.5 x 2 x 1 squared = 121.
  EXPECT_FLOAT_EQ(pos.valueAt(pos.elapsed(11.0)), 121.0f);
  EXPECT_DOUBLE_EQ(pos.elapsed(20.0), kChannelAngleCap);
  pos.advance(20.0);
  EXPECT_NEAR(pos.value, 100.0f + 1.1f * (20.0f + 1.1f), 1e-4);
  EXPECT_NEAR(pos.rate, 22.2f, 1e-5);
  pos.advanceSetRate(21.0, -5.0f);
  EXPECT_FLOAT_EQ(pos.rate, -5.0f);
  EXPECT_DOUBLE_EQ(pos.time, 21.0);
  pos.set(0.0, 29990.0f, 100.0f, 0.0f);
  EXPECT_FLOAT_EQ(pos.valueAt(1.0), 30000.0f);
}

// The two accelerations differ so that a test can tell from the result which one was picked.
TurnProfile makeProfile() {
  TurnProfile p;
  p.startAccel = 2.0f;
  p.stopAccel = 0.5f;
  p.minRate = -1.0f;
  p.maxRate = 1.0f;
  return p;
}

TEST(TurnProfileTest, AcceleratesToTheTargetRateThenTurnsSteadily) {
  TurnProfile p = makeProfile();
  p.set(0.0, 0.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(p.accel, 2.0f);
  EXPECT_FLOAT_EQ(p.timeToRate, 0.5f);
  EXPECT_FLOAT_EQ(p.angleAtRate, 0.25f);
  EXPECT_FLOAT_EQ(p.rateAt(0.25), 0.5f);
  EXPECT_FLOAT_EQ(p.angleAt(0.25), 0.0625f);
  EXPECT_FLOAT_EQ(p.rateAt(1.0), 1.0f);
  // The first 0.5 s of acceleration covers 0.25, and the remaining 0.5 s at rate 1 adds 0.5.
  EXPECT_FLOAT_EQ(p.angleAt(1.0), 0.75f);
  // Reversal toward a negative rate decelerates first.
  p.advanceSetTarget(1.0, -1.0f);
  EXPECT_FLOAT_EQ(p.angle, 0.75f);
  EXPECT_FLOAT_EQ(p.rate, 1.0f);
  EXPECT_FLOAT_EQ(p.accel, -2.0f);
  EXPECT_FLOAT_EQ(p.timeToRate, 1.0f);
  // Slowing from 1 to 0 and speeding up to -1 take half a second each and cancel out, so the angle
  // is back at 0.75.
  EXPECT_FLOAT_EQ(p.angleAt(1.0), 0.75f);
  // A later time than the cap behaves as 1.1 s.
  p.advance(10.0);
  EXPECT_NEAR(p.rate, -1.0f, 1e-6);
  EXPECT_NEAR(p.angle, 0.75f - 0.1f, 1e-6);
}

TEST(TurnProfileTest, TargetRateIsBoundedAndPicksItsAcceleration) {
  struct Case {
    float target;
    float storedTarget;
    float accel;
  };
  // From rest, 0.025 still uses the starting acceleration while 0.015 uses the stopping one, so
  // the switch lies between them; the sign follows the target.
  const Case cases[] = {{5.0f, 1.0f, 2.0f}, {0.025f, 0.025f, 2.0f}, {0.015f, 0.015f, 0.5f}, {-0.015f, -0.015f, -0.5f}};
  for (const Case& c : cases) {
    TurnProfile p = makeProfile();
    p.set(0.0, 0.0f, 0.0f, c.target);
    EXPECT_FLOAT_EQ(p.targetRate, c.storedTarget) << c.target;
    EXPECT_FLOAT_EQ(p.accel, c.accel) << c.target;
  }
}

TEST(TurnProfileTest, ZeroAccelerationKeepsTheRateWithoutNaN) {
  TurnProfile p;  // startAccel and stopAccel are 0 until the aircraft record sets them
  p.set(0.0, 0.3f, 0.2f, 0.9f);
  EXPECT_GE(p.timeToRate, kChannelNever);
  EXPECT_FLOAT_EQ(p.angleAtRate, 0.3f);
  EXPECT_FALSE(std::isnan(p.angleAt(1.0)));
  // With no acceleration the target 0.9 is out of reach and the old rate carries on: 0.3 + 0.2 x 1
  // = 0.5.
  EXPECT_NEAR(p.angleAt(1.0), 0.5f, 1e-6);
  EXPECT_FLOAT_EQ(p.rateAt(1.0), 0.2f);
  p.advance(1.0);
  EXPECT_FALSE(std::isnan(p.angle));
  EXPECT_FLOAT_EQ(p.rate, 0.2f);
}

TEST(TurnProfileTest, AnglesWrapKeepingTheirSign) {
  TurnProfile p;
  p.set(0.0, 7.0f, 0.0f, 0.0f);
  EXPECT_NEAR(p.angleAt(0.0), 0.7168147f, 1e-5);
  p.set(0.0, -7.0f, 0.0f, 0.0f);
  EXPECT_NEAR(p.angleAt(0.0), -0.7168147f, 1e-5);
}

TEST(HoldingTurnProfileTest, CommandsTowardTheTargetAngle) {
  HoldingTurnProfile p;
  p.startAccel = p.stopAccel = 1.0f;
  p.minRate = -2.0f;
  p.maxRate = 2.0f;
  p.gain = 8.0f;
  p.damping = 0.1f;
  p.targetAngle = 0.5f;
  p.set(0.0, 0.5f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(p.holdCommand(0.0), 0.0f);
  p.set(0.0, 0.0f, 0.0f, 0.0f);
  // At rate 0 damping adds nothing. The share 0.5 / pi x 8 / 2 is about 0.64, under the limit of
  // 1, and is scaled by the maximum rate 2 to about 1.27.
  EXPECT_NEAR(p.holdCommand(0.0), 0.5f / kPiF * 8.0f / 2.0f * 2.0f, 1e-5);
  // Beyond pi the damping term is halved.
  p.minRate = -10.0f;
  p.maxRate = 10.0f;
  p.targetAngle = 0.0f;
  // Set after the bounds are widened, since a target rate of 4 would be cut to 2 by the earlier
  // ones. The angle error is 0, leaving damping alone.
  p.set(0.0, 0.0f, 4.0f, 4.0f);
  EXPECT_NEAR(p.holdCommand(0.0), -1.0f * 10.0f, 1e-5);  // -(0.5 x 10 x 0.1 x 4) = -2, clamped
  p.damping = 0.01f;
  EXPECT_NEAR(p.holdCommand(0.0), -0.5f * 10.0f * 0.01f * 4.0f * 10.0f, 1e-4);
  // No rate range: nothing to command, and no division by zero.
  p.minRate = p.maxRate = 0.0f;
  EXPECT_FLOAT_EQ(p.holdCommand(0.0), 0.0f);
}

TEST(LinearMapTest, FitsTwoPoints) {
  LinearMap map;
  map.fitTwoPoints(20.0f, 0.05f, 220.0f, 5.0f);
  EXPECT_NEAR(map.at(120.0f), 2.525f, 1e-5);
  EXPECT_NEAR(map.inverseSlope, 1.0f / map.slope, 1e-3);
  LinearMap same = map;
  map.fitTwoPoints(3.0f, 1.0f, 3.0f, 9.0f);  // one x: unchanged
  // Exact comparison, because a rejected fit must leave the old line untouched, not merely close.
  EXPECT_EQ(map.slope, same.slope);
  EXPECT_EQ(map.intercept, same.intercept);
  map.fitTwoPoints(1.0f, 4.0f, 2.0f, 4.0f);  // level: keeps the old inverse slope
  EXPECT_FLOAT_EQ(map.slope, 0.0f);
  EXPECT_FLOAT_EQ(map.intercept, 4.0f);
  EXPECT_EQ(map.inverseSlope, same.inverseSlope);
}

}  // namespace
