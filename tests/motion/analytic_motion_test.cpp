/*
 * Checks two motion laws that give a pose for any time by formula: one that stands still and one
 * that follows a straight line while its speed changes evenly to a final value. A law is started
 * either directly or inside an MMotion unit, where it is first pending, then gets its duration and
 * final speed, and is put into force by the switch. That order matters, since a line without
 * parameters does not move. Several tests add a terrain and check how the pose is fitted to it
 * according to the entity kind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/mmotion.h"
#include "motion/stationary_motion.h"
#include "motion/straight_line_motion.h"
#include "motion_world.h"

namespace motion_test {
namespace {

using StationaryMotionTest = MotionWorld;
using StraightLineTest = MotionWorld;

TEST_F(StationaryMotionTest, HoldsItsPoseForEveryTime) {
  useTerrain(TestTerrain::flat(30.0f));
  StationaryMotion m(EK_GROUND, nullptr);
  // A starting velocity is handed over on purpose; the law drops it, as the zero velocity below
  // shows.
  m.startModelMotion(5.0, poseAt(1, 2, 80, 0.1f, 0.2f, 0.3f), Vector3(100, 0, 0));
  // The times include some before the start at 5, where the pose is the same.
  for (SimTime t : {-10.0, 0.0, 5.0, 1e6}) {
    EXPECT_EQ(m.location(t).linVec, Vector3(1, 2, 80)) << t;  // no terrain placement
    EXPECT_FLOAT_EQ(m.location(t).angVec.yaw.value(), 0.3f) << t;
  }
  EXPECT_EQ(m.linVelocity(6.0), Vector3());
  EXPECT_EQ(m.inMotion(6.0), 0);
  EXPECT_EQ(m.timeToPass(6.0, 10.0f), kSimTimeNever);
  // 80 m of height over ground at 30 m leaves 50 m.
  EXPECT_FLOAT_EQ(m.heightAboveGround(6.0), 50.0f);
  m.freezeMotion(8.0);
  // Freezing and resuming only restamp the state with the time given; there is no course to shift.
  EXPECT_EQ(m.state().time, 8.0);
  m.resumeMotion(11.0);
  EXPECT_EQ(m.state().time, 11.0);
  m.setLocation(12.0, Vector3(9, 9, 9));
  m.setOrientation(13.0, Orientation(0, 0, 1.0f));
  // No history is kept: a location set at time 12 also answers for time 0.
  EXPECT_EQ(m.location(0.0).linVec, Vector3(9, 9, 9));
  EXPECT_EQ(m.state().time, 13.0);
  noTerrain();
  EXPECT_FLOAT_EQ(m.heightAboveGround(0.0), 9.0f);  // the terrain counts as 0 without one
}

// Starts a straight line of the entity kind at (0, 0, 1000) northward at 100 m/s,
// speeding up to 200 m/s over 10 s.
StraightLineMotion& startLine(MMotion& unit, const Vector3& from = Vector3(0, 0, 1000),
                              const Vector3& velocity = Vector3(0, 100, 0)) {
  auto& line = static_cast<StraightLineMotion&>(*unit.setMotionType(MT_STRAIGHT_LINE));
  // The parameters have to be in place before the switch, because the start derives the
  // acceleration from them and the start speed: (200 - 100) / 10 = 10 m/s².
  line.setMotionParams(10.0, 200.0f);
  unit.switchToPendingMotionAt(0.0, SixDegFreedom{from, Orientation()}, velocity);
  return line;
}

TEST_F(StraightLineTest, FifteenHundredMetresInTenSecondsThenTheReachedSpeed) {
  MMotion unit(nullptr, EK_AIRCRAFT);
  StraightLineMotion& line = startLine(unit);
  EXPECT_FLOAT_EQ(line.state()._acceleration, 10.0f);
  // 100 * 10 + 10 * 10² / 2 = 1000 + 500 = 1500 m. The next ten seconds at 200 m/s add 2000 m,
  // hence the 3500 below.
  EXPECT_TRUE(nearVector(unit.location(10.0).linVec, Vector3(0, 1500, 1000), 1e-3f));
  EXPECT_FLOAT_EQ(line.absVelocity(10.0), 200.0f);
  EXPECT_FLOAT_EQ(line.absVelocity(5.0), 150.0f);
  EXPECT_TRUE(nearVector(line.linAcceleration(5.0), Vector3(0, 10, 0), 1e-5f));
  // The acceleration ends with the speed change at 10 s.
  EXPECT_EQ(line.linAcceleration(12.0), Vector3());
  EXPECT_TRUE(nearVector(unit.location(20.0).linVec, Vector3(0, 3500, 1000), 1e-3f));
  EXPECT_TRUE(nearVector(unit.linVelocity(20.0), Vector3(0, 200, 0), 1e-4f));
  EXPECT_EQ(line.inMotion(1e7), 1);
  // After the speed change a distance takes distance / speed; during it the kinematic root.
  EXPECT_NEAR(line.timeToPass(12.0, 100.0f), 0.5, 1e-9);
  // Solves 100 t + 5 t² = 1500, which gives t = 10. Once the speed is steady the same call just
  // divides, 100 / 200 = 0.5 s.
  EXPECT_NEAR(line.timeToPass(0.0, 1500.0f), 10.0, 1e-4);
}

TEST_F(StraightLineTest, EveryKindButTheFlyersRunsOnTheGround) {
  useTerrain(TestTerrain::slope(0.0f, 0.0f, 0.01f));
  for (int kind : {EK_GROUND, EK_BOAT, EK_WEAPON, EK_HUMAN, EK_OTHER}) {
    MMotion unit(nullptr, kind);
    startLine(unit);
    for (SimTime t : {0.0, 4.0, 20.0}) {
      const Vector3 at = unit.location(t).linVec;
      // The start height of 1000 m does not matter for these kinds. At 20 s the line has reached y
      // = 3500, where the slope stands at 35 m, and that is the expected height.
      EXPECT_NEAR(at.z, 0.01f * at.y, 1e-3) << kind << " " << t;
    }
  }
}

TEST_F(StraightLineTest, AFlyerKeepsTwentyFiveMetresAboveTheRidge) {
  // Level at 300 m over flat ground, with a ridge rising to 290 m across the way at 3 km.
  useTerrain(TestTerrain::ridge(0.0f, 3000.0f, 290.0f, 500.0f));
  MMotion unit(nullptr, EK_AIRCRAFT);
  startLine(unit, Vector3(0, 0, 300));
  float highest = 0.0f;
  // The steps hit the crest exactly: 1500 m after 10 s plus 7.5 s at 200 m/s is 3000 m, at t =
  // 17.5.
  for (SimTime t = 0.0; t < 30.0; t += 0.25) {
    const Vector3 at = unit.location(t).linVec;
    const float ground = terrain()->GetHeight(at.x, at.y);
    EXPECT_GE(at.z - ground, 25.0f - 1e-3f) << t;
    // The lift applies only where the ground rises above 275 m, and the flyer is back at 300 m
    // behind the ridge: the correction does not feed into the line itself. The crest gives 290 +
    // 25 = 315.
    EXPECT_NEAR(at.z, std::max(300.0f, ground + 25.0f), 1e-3) << t;
    highest = std::max(highest, at.z);
  }
  EXPECT_NEAR(highest, 315.0f, 1.0f);

  // Started 10 m above the ground, it is placed 25 m above it from the first query on.
  MMotion low(nullptr, EK_HELICOPTER);
  startLine(low, Vector3(0, 0, 10));
  EXPECT_NEAR(low.location(0.0).linVec.z, 25.0f, 1e-4);
}

TEST_F(StraightLineTest, DirectionFromTheVelocityOrElseFromTheOrientation) {
  StraightLineMotion m(EK_WEAPON, nullptr);
  m.setMotionParams(1.0, 10.0f);
  // With no velocity the yaw decides. Yaw 0 points along y, so a quarter turn gives the direction
  // (1, 0, 0).
  m.startModelMotion(0.0, Vector3(0, 0, 500), Orientation(0, 0, kPiF / 2.0f), Vector3());
  EXPECT_TRUE(nearVector(m.state()._direction, Vector3(1, 0, 0), 1e-6f));
  EXPECT_FLOAT_EQ(m.state()._startOrientation.yaw.value(), kPiF / 2.0f);

  m.startModelMotion(0.0, Vector3(0, 0, 500), Orientation(0, 0, 1.0f), Vector3(0, 0, -50));
  // Straight down has no compass direction, so the yaw becomes 0 and the given 1.0 is dropped.
  EXPECT_NEAR(m.state()._startOrientation.pitch.value(), -kPiF / 2.0f, 1e-6);
  EXPECT_EQ(m.state()._startOrientation.yaw.value(), 0.0f);

  m.startModelMotion(0.0, Vector3(0, 0, 500), Orientation(0.5f, 0.3f, 0), Vector3(30, 30, 0));
  // Equal parts of x and y make 45 degrees. A velocity replaces the given orientation, and the
  // roll goes to 0.
  EXPECT_NEAR(m.state()._startOrientation.yaw.value(), kPiF / 4.0f, 1e-6);
  EXPECT_EQ(m.state()._startOrientation.roll.value(), 0.0f);
}

TEST_F(StraightLineTest, WithoutTimeToChangeSpeedTheFinalSpeedHoldsAtOnce) {
  // Neither zero nor a negative duration may be divided by: the position has to stay finite and
  // follow the final speed, 50 * 4 = 200 m.
  for (double duration : {0.0, -2.0}) {
    MMotion unit(nullptr, EK_WEAPON);
    auto& line = static_cast<StraightLineMotion&>(*unit.setMotionType(MT_STRAIGHT_LINE));
    line.setMotionParams(duration, 50.0f);
    unit.switchToPendingMotionAt(0.0, poseAt(0, 0, 0), Vector3(0, 10, 0));
    EXPECT_FLOAT_EQ(line.absVelocity(0.5), 50.0f) << duration;
    const Vector3 at = unit.location(4.0).linVec;
    EXPECT_TRUE(std::isfinite(at.y)) << duration;
    EXPECT_NEAR(at.y, 200.0f, 1e-3) << duration;
    EXPECT_NEAR(line.timeToPass(1.0, 100.0f), 2.0, 1e-9) << duration;
  }
  // A line that never got its parameters stands where it started.
  MMotion unit(nullptr, EK_WEAPON);
  // setMotionParams is left out here. The start velocity of 10 m/s alone does not set the line
  // going.
  StraightLineMotion* bare = static_cast<StraightLineMotion*>(unit.setMotionType(MT_STRAIGHT_LINE));
  unit.switchToPendingMotionAt(0.0, poseAt(5, 0, 0), Vector3(0, 10, 0));
  EXPECT_EQ(bare->inMotion(1.0), 0);
  EXPECT_EQ(bare->timeToPass(1.0, 100.0f), kSimTimeNever);
  EXPECT_NEAR(unit.location(3.0).linVec.x, 5.0f, 1e-6);
}

TEST_F(StraightLineTest, AStopHoldsThePlacedPoseOfItsTime) {
  MMotion unit(nullptr, EK_AIRCRAFT);
  StraightLineMotion& line = startLine(unit);
  // Taken before the stop, since the stop replaces the moving line by a fixed pose.
  const SixDegFreedom at10 = unit.location(10.0);
  line.stopModelMotion(10.0);
  for (SimTime t : {10.0, 15.0, 100.0}) EXPECT_TRUE(nearVector(line.location(t).linVec, at10.linVec, 1e-3f)) << t;
  EXPECT_EQ(line.timeToPass(20.0, 100.0f), kSimTimeNever);
  EXPECT_EQ(line.linVelocity(20.0), Vector3());
}

TEST_F(StraightLineTest, AFreezeShiftsTheLaw) {
  MMotion unit(nullptr, EK_AIRCRAFT);
  StraightLineMotion& line = startLine(unit);
  // Read before the freeze. The pause from 10 to 15 delays everything by 5 s, so the place of time
  // 12 is reached at 17.
  const Vector3 at12 = line.location(12.0).linVec;
  line.freezeMotion(10.0);
  line.resumeMotion(15.0);
  EXPECT_TRUE(nearVector(line.location(17.0).linVec, at12, 1e-3f));
  // The end time moves by the same 5 s, even for a line that has no end set.
  EXPECT_EQ(line.state()._endTime, kSimTimeNever + 5.0);
}

}  // namespace
}  // namespace motion_test
