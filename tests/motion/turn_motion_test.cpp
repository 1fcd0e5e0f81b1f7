/*
 * Checks four motions that turn or climb against closed formulas: a steady circle, a banked turn
 * to a heading, a turn onto a point and a climb in three phases. The tests have one shape: make
 * the motion pending, set its parameters, switch the unit to it at time 0 with a pose and a
 * velocity, then ask for places at chosen times. Start values such as radius, centre, bank and end
 * time are read from state() after the switch. Terrain comes from the fixture and matters where
 * heights are kept above ground. The units have no owner, and no test advances the clock.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/banked_turn_motion.h"
#include "motion/circle_motion.h"
#include "motion/mmotion.h"
#include "motion/turn_to_point_motion.h"
#include "motion/vertical_profile_motion.h"
#include "motion_world.h"

namespace motion_test {
namespace {

constexpr float kPi = kPiF;

// Makes the motion for the code pending on the unit and returns it as its own class; the cast
// shows whether the code gives the class the test expects. The switch starts this same object, so
// the reference serves first to set parameters and later to read the state.
template <class M>
M& pend(MMotion& unit, int code) {
  M* m = dynamic_cast<M*>(unit.setMotionType(code));
  EXPECT_NE(m, nullptr) << code;
  return *m;
}

using CircleTest = MotionWorld;
using BankedTurnTest = MotionWorld;
using TurnToPointTest = MotionWorld;
using VerticalProfileTest = MotionWorld;

TEST_F(CircleTest, HalfACircleOfAThousandMetres) {
  MMotion unit(nullptr, EK_AIRCRAFT);
  CircleMotion& c = pend<CircleMotion>(unit, MT_CIRCLE);
  EXPECT_EQ(c.inMotion(5.0), 0);  // no parameters yet
  c.setMotionParams(0.1f);
  unit.switchToPendingMotionAt(0.0, poseAt(0, 0, 1000), Vector3(0, 100, 0));
  // The radius is speed over rate, 100 / 0.1 = 1000 m. A positive rate turns right, so from a
  // northward start the centre lies 1000 m to the east.
  EXPECT_FLOAT_EQ(c.state()._turnRadius, 1000.0f);
  EXPECT_TRUE(nearVector(c.state()._turnCenter, Vector3(1000, 0, 1000), 1e-3f));
  const SimTime half = 10.0 * kPi;
  const SixDegFreedom at = unit.location(half);
  EXPECT_TRUE(nearVector(at.linVec, Vector3(2000, 0, 1000), 0.05f));
  // Half a circle ends due south, which is pi and -pi alike, so the sign is left out of the
  // comparison.
  EXPECT_NEAR(std::fabs(at.angVec.yaw.value()), kPi, 1e-4);
  EXPECT_TRUE(nearVector(c.linVelocity(half), Vector3(0, -100, 0), 1e-3f));
  // The pull points to the centre, now west of the unit, with speed times rate: 100 * 0.1 = 10
  // m/s^2.
  EXPECT_TRUE(nearVector(c.linAcceleration(half), Vector3(-10, 0, 0), 1e-3f));
  // 10 m/s^2 banks 0.267 rad, rolled in at 0.2 rad/s.
  EXPECT_NEAR(c.state()._bankAngle, kPi * 10.0f / 117.672f, 1e-6);
  EXPECT_NEAR(c.state()._rollTime, 1.3349, 1e-3);
  // The roll grows linearly, so half the roll time of 0.267 / 0.2 = 1.335 s shows half the bank.
  // At 2 s the roll-in is over and the full bank stands.
  EXPECT_NEAR(unit.location(c.state()._rollTime / 2).angVec.roll.value(), 0.1335f, 1e-3);
  EXPECT_NEAR(unit.location(2.0).angVec.roll.value(), 0.2670f, 1e-3);
  EXPECT_FLOAT_EQ(c.angVelocity(3.0).yaw.value(), 0.1f);
  // The distance counts along the arc: 500 m at 100 m/s take 5 s.
  EXPECT_NEAR(c.timeToPass(3.0, 500.0f), 5.0, 1e-6);
}

TEST_F(CircleTest, BankLimitMirrorLiftStraightAndSpotTurn) {
  // 50 m/s^2 (above 4 g) banks 60 degrees; a negative rate turns left with a negative bank.
  MMotion left(nullptr, EK_AIRCRAFT);
  CircleMotion& l = pend<CircleMotion>(left, MT_CIRCLE);
  l.setMotionParams(-0.5f);
  left.switchToPendingMotionAt(0.0, poseAt(0, 0, 1000), Vector3(0, 100, 0));
  // In proportion to the pull the bank would be pi * 50 / 117.672 = 1.33 rad, so the limit of
  // pi/3, about 1.05 rad, applies and takes the sign of the rate.
  EXPECT_FLOAT_EQ(l.state()._bankAngle, -kPi / 3);
  EXPECT_TRUE(nearVector(l.state()._turnCenter, Vector3(-200, 0, 1000), 1e-3f));
  EXPECT_LT(left.location(1.0).angVec.yaw.value(), 0.0f);

  // Started 10 m above the ground: held 25 m above it, the centre from the unlifted start.
  useTerrain(TestTerrain::slope(50.0f, 0.01f, 0.0f));
  MMotion low(nullptr, EK_HELICOPTER);
  CircleMotion& c = pend<CircleMotion>(low, MT_CIRCLE);
  c.setMotionParams(0.1f);
  low.switchToPendingMotionAt(0.0, poseAt(0, 0, 60), Vector3(0, 50, 0));
  EXPECT_FLOAT_EQ(c.state()._turnCenter.z, 60.0f);
  // The height follows the ground under the circle of 500 m radius. At 20 s the unit is at x = 500
  // * (1 - cos 2) = 708, where the ground is 57.08 m high, so it flies at 82.08 m.
  for (SimTime t : {0.0, 7.0, 20.0}) {
    const Vector3 at = low.location(t).linVec;
    EXPECT_NEAR(at.z - (50.0f + 0.01f * at.x), 25.0f, 1e-3) << t;
  }

  // Rate 0: straight along the horizontal velocity, the full speed reported.
  useTerrain(TestTerrain::flat(0.0f));
  MMotion straight(nullptr, EK_AIRCRAFT);
  CircleMotion& s = pend<CircleMotion>(straight, MT_CIRCLE);
  s.setMotionParams(0.0f);
  straight.switchToPendingMotionAt(0.0, poseAt(0, 0, 500), Vector3(30, 0, 40));
  // The 40 m/s of climb count in the speed, sqrt(30^2 + 40^2) = 50, but do not change the height,
  // which stays at 500 m. The heading comes from the eastward velocity, not from the pose, whose
  // yaw is 0.
  EXPECT_TRUE(nearVector(straight.location(2.0).linVec, Vector3(60, 0, 500), 1e-3f));
  EXPECT_FLOAT_EQ(straight.location(2.0).angVec.yaw.value(), kPi / 2);
  EXPECT_FLOAT_EQ(s.absVelocity(2.0), 50.0f);

  // No speed: it turns on the spot.
  MMotion spot(nullptr, EK_GROUND);
  CircleMotion& p = pend<CircleMotion>(spot, MT_CIRCLE);
  p.setMotionParams(0.2f);
  spot.switchToPendingMotionAt(0.0, poseAt(5, 5, 0, 0, 0, 1.0f), Vector3());
  EXPECT_TRUE(nearVector(spot.location(3.0).linVec, Vector3(5, 5, 0), 1e-4f));
  // The heading starts at the pose's yaw, as there is no velocity to take it from: 1.0 + 0.2 * 3 =
  // 1.6 rad. Without speed no distance is covered, so timeToPass answers kSimTimeNever.
  EXPECT_NEAR(spot.location(3.0).angVec.yaw.value(), 1.6f, 1e-5);
  EXPECT_EQ(p.timeToPass(3.0, 10.0f), kSimTimeNever);

  // A stop holds the position; the heading keeps turning on the spot.
  MMotion stopped(nullptr, EK_AIRCRAFT);
  CircleMotion& st = pend<CircleMotion>(stopped, MT_CIRCLE);
  st.setMotionParams(0.1f);
  stopped.switchToPendingMotionAt(0.0, poseAt(0, 0, 1000), Vector3(0, 100, 0));
  // The place is read before the stop, because the stop changes the state from which places are
  // worked out.
  const Vector3 at5 = stopped.location(5.0).linVec;
  st.stopModelMotion(5.0);
  EXPECT_TRUE(nearVector(st.location(9.0).linVec, at5, 1e-3f));
}

TEST_F(BankedTurnTest, AQuarterTurnLeavesAlongEast) {
  MMotion unit(nullptr, EK_AIRCRAFT);
  BankedTurnMotion& b = pend<BankedTurnMotion>(unit, MT_BANKED_TURN);
  // The rate is in radians per second but the heading in degrees. A quarter turn at 0.1 rad/s
  // takes (pi/2) / 0.1 = 15.7 s.
  b.setMotionParams(0.1f, 90.0f);
  unit.switchToPendingMotionAt(0.0, poseAt(0, 0, 1000), Vector3(0, 100, 0));
  const double turn = 5.0 * kPi;
  EXPECT_NEAR(b.state()._turnTime, turn, 1e-5);
  EXPECT_NEAR(b.state()._bankAngle, 0.267f, 1e-3);
  // The centre is at (1000, 0), so a quarter of the circle ends at its northernmost point, (1000,
  // 1000). From there the unit flies straight east, 1000 m in the next 10 s.
  EXPECT_TRUE(nearVector(b.state()._exitPose.linVec, Vector3(1000, 1000, 1000), 0.05f));
  EXPECT_TRUE(nearVector(b.linVelocity(turn + 1.0), Vector3(100, 0, 0), 1e-2f));
  EXPECT_TRUE(nearVector(unit.location(turn + 10.0).linVec, Vector3(2000, 1000, 1000), 0.1f));
  EXPECT_NEAR(unit.location(turn + 10.0).angVec.yaw.value(), kPi / 2, 1e-4);
  // The roll-out starts when the turn ends and runs at the same 0.2 rad/s: after 0.67 s half of
  // the 0.267 rad is left, and after 1.335 s none, so 1.5 s gives exactly 0.
  EXPECT_NEAR(unit.location(turn + 0.67).angVec.roll.value(), 0.1335f, 2e-3);
  EXPECT_EQ(unit.location(turn + 1.5).angVec.roll.value(), 0.0f);
  // The pull toward the centre lasts as long as the turn; the turn rate is answered
  // during the turn and after it.
  EXPECT_FLOAT_EQ(b.angVelocity(turn - 1.0).yaw.value(), 0.1f);
  EXPECT_NEAR(b.linAcceleration(turn / 2).length(), 10.0f, 1e-3);
  EXPECT_FLOAT_EQ(b.angVelocity(turn + 1.0).yaw.value(), 0.1f);
  EXPECT_FLOAT_EQ(b.angVelocity(turn + 100.0).yaw.value(), 0.1f);
  EXPECT_EQ(b.linAcceleration(turn + 1.0), Vector3());
  EXPECT_EQ(b.inMotion(turn + 100.0), 1);
  EXPECT_NEAR(b.timeToPass(0.0, 250.0f), 2.5, 1e-6);
}

TEST_F(BankedTurnTest, TheShorterWayRound) {
  const struct {
    float yaw;
    float heading;
    float angle;
    float rateSign;
  } cases[] = {
      {0.0f, 270.0f, kPi / 2, -1.0f},
      {170.0f, -170.0f, 20.0f * kPi / 180, 1.0f},
      {-170.0f, 350.0f, 160.0f * kPi / 180, 1.0f},
      {0.0f, 180.0f, kPi, 1.0f},
      {0.0f, -180.0f, kPi, -1.0f},
  };
  // The difference of the headings is wrapped before the side is chosen. From -170 to 350, which
  // is -10, it is 160 degrees to the right. Exactly half a turn can go either way, and there the
  // sign of the heading asked for decides.
  for (const auto& c : cases) {
    MMotion unit(nullptr, EK_AIRCRAFT);
    BankedTurnMotion& b = pend<BankedTurnMotion>(unit, MT_BANKED_TURN);
    b.setMotionParams(0.1f, c.heading);
    const float yaw = c.yaw * kPi / 180.0f;
    // The poses have yaw 0 in all rows, so the start heading reaches the motion through the
    // direction of the velocity.
    unit.switchToPendingMotionAt(0.0, poseAt(0, 0, 1000), Vector3(100 * std::sin(yaw), 100 * std::cos(yaw), 0));
    EXPECT_NEAR(b.state()._turnTime, c.angle / 0.1f, 1e-3) << c.yaw << " " << c.heading;
    EXPECT_EQ(b.state()._turnRate > 0.0f ? 1.0f : -1.0f, c.rateSign) << c.yaw << " " << c.heading;
    EXPECT_EQ(b.state()._bankAngle > 0.0f ? 1.0f : -1.0f, c.rateSign) << c.yaw << " " << c.heading;
  }
  // The heading it already has: no turn, straight on.
  MMotion same(nullptr, EK_AIRCRAFT);
  BankedTurnMotion& s = pend<BankedTurnMotion>(same, MT_BANKED_TURN);
  s.setMotionParams(0.1f, 0.0f);
  same.switchToPendingMotionAt(0.0, poseAt(0, 0, 1000), Vector3(0, 100, 0));
  // The rate of 0.1 that was asked for is replaced by 0 when there is no angle to turn, so the
  // unit flies straight instead of circling.
  EXPECT_EQ(s.state()._turnRate, 0.0f);
  EXPECT_EQ(s.angVelocity(1.0).yaw.value(), 0.0f);
  EXPECT_TRUE(nearVector(same.location(3.0).linVec, Vector3(0, 300, 1000), 1e-3f));
  // No speed: a turn on the spot, then the heading is held.
  MMotion spot(nullptr, EK_GROUND);
  BankedTurnMotion& p = pend<BankedTurnMotion>(spot, MT_BANKED_TURN);
  p.setMotionParams(0.5f, 90.0f);
  spot.switchToPendingMotionAt(0.0, poseAt(3, 4, 0), Vector3());
  EXPECT_NEAR(spot.location(1.0).angVec.yaw.value(), 0.5f, 1e-5);
  // The turn takes (pi/2) / 0.5 = 3.14 s, so at 10 s it is long over and the heading must not have
  // run on past east.
  EXPECT_NEAR(spot.location(10.0).angVec.yaw.value(), kPi / 2, 1e-5);
  EXPECT_TRUE(nearVector(spot.location(10.0).linVec, Vector3(3, 4, 0), 1e-4f));
}

TEST_F(TurnToPointTest, TurnsOntoTheBearingAndFliesToThePoint) {
  MMotion unit(nullptr, EK_AIRCRAFT);
  TurnToPointMotion& m = pend<TurnToPointMotion>(unit, MT_TURN_TO_POINT);
  m.setMotionParams(10.0f, Vector3(1000, 0, 500));
  unit.switchToPendingMotionAt(0.0, poseAt(0, 0, 500), Vector3(0, 50, 0));
  // A start speed of 50 m/s at 10 rad/s would make a circle of 5 m, but 20 m is expected, and the
  // speed follows the radius: 20 * 10 = 200 m/s.
  EXPECT_FLOAT_EQ(m.state()._turnRadius, 20.0f);
  EXPECT_FLOAT_EQ(m.state()._speed, 200.0f);
  EXPECT_FLOAT_EQ(m.state()._bankAngle, kPi / 3);
  EXPECT_NEAR(m.state()._turnTime, 0.1591, 1e-3);
  const SimTime arrival = m.state()._endTime;
  // The unit leaves the circle on the tangent through the point. The centre is 980 m from it, so
  // the tangent is sqrt(980^2 - 20^2) = 979.8 m long. The turn goes asin(20 / 980) beyond the
  // quarter, 1.591 rad in all, which takes 0.159 s.
  EXPECT_NEAR(arrival, m.state()._turnTime + std::sqrt(980.0 * 980.0 - 400.0) / 200.0, 1e-3);
  const SixDegFreedom final = unit.location(arrival);
  EXPECT_TRUE(nearVector(final.linVec, Vector3(1000, 0, 500), 0.05f));
  EXPECT_EQ(m.lastTimeToUse(), arrival);
  // After the arrival the motion holds its final pose exactly, with no speed, and unlike the
  // circle and the banked turn it reports itself out of motion.
  for (SimTime t : {arrival + 0.5, arrival + 100.0}) {
    EXPECT_EQ(m.location(t).linVec, m.state()._finalPose.linVec) << t;
    EXPECT_EQ(m.linVelocity(t), Vector3()) << t;
    EXPECT_EQ(m.absVelocity(t), 0.0f) << t;
    EXPECT_EQ(m.inMotion(t), 0) << t;
  }
  EXPECT_LT(m.timeLeftToUse(arrival + 1.0), 0.0);

  // Straight ahead: no turn, the start speed, the 3-D distance over it.
  MMotion ahead(nullptr, EK_AIRCRAFT);
  TurnToPointMotion& a = pend<TurnToPointMotion>(ahead, MT_TURN_TO_POINT);
  a.setMotionParams(10.0f, Vector3(0, 1000, 100));
  ahead.switchToPendingMotionAt(0.0, poseAt(0, 0, 100), Vector3(0, 50, 0));
  EXPECT_EQ(a.state()._turnRate, 0.0f);
  // With no turn the start speed is kept, so 1000 m at 50 m/s take 20 s.
  EXPECT_NEAR(a.state()._endTime, 20.0, 1e-6);
  EXPECT_TRUE(nearVector(ahead.location(10.0).linVec, Vector3(0, 500, 100), 1e-3f));
}

TEST_F(TurnToPointTest, NearPointsTightenTheTurnAndAPointBehindTurnsOnTheSpot) {
  // 30 m away at bearing 30 degrees: the tangent circle would be 30 m, capped at 20.
  MMotion near(nullptr, EK_GROUND);
  TurnToPointMotion& n = pend<TurnToPointMotion>(near, MT_TURN_TO_POINT);
  n.setMotionParams(2.0f, Vector3(15, 30 * std::cos(kPi / 6), 0));
  near.switchToPendingMotionAt(0.0, poseAt(0, 0, 0), Vector3(0, 10, 0));
  // The circle that leaves north and passes through the point has the radius 30 / (2 * sin 30) =
  // 30 m. The limit of 20 m gives a speed of 20 * 2 = 40 m/s.
  EXPECT_FLOAT_EQ(n.state()._turnRadius, 20.0f);
  EXPECT_FLOAT_EQ(n.state()._speed, 40.0f);

  // 30 m straight behind: no circle reaches it; it turns round on the spot and goes.
  MMotion back(nullptr, EK_GROUND);
  TurnToPointMotion& b = pend<TurnToPointMotion>(back, MT_TURN_TO_POINT);
  b.setMotionParams(1.0f, Vector3(0, -30, 0));
  back.switchToPendingMotionAt(0.0, poseAt(0, 0, 0), Vector3(0, 10, 0));
  EXPECT_EQ(b.state()._turnRadius, 0.0f);
  EXPECT_NEAR(b.state()._turnTime, kPi, 1e-5);
  EXPECT_TRUE(nearVector(back.location(kPi / 2).linVec, Vector3(0, 0, 0), 1e-4f));
  EXPECT_NEAR(back.location(kPi / 2).angVec.yaw.value(), kPi / 2, 1e-4);
  // The half turn at 1 rad/s takes pi seconds without leaving the place, and then the 30 m back
  // are flown at 15 m/s in 2 s.
  EXPECT_NEAR(b.state()._endTime, kPi + 30.0 / 15.0, 1e-4);
  const Vector3 arrived = back.location(b.state()._endTime + 1.0).linVec;
  // With a turn radius of 0 a division by it would spoil the place, so the result is checked for
  // being finite before it is compared.
  EXPECT_TRUE(std::isfinite(arrived.x));
  EXPECT_TRUE(nearVector(arrived, Vector3(0, -30, 0), 1e-3f));
}

TEST_F(TurnToPointTest, FlyersClimbOverTheTripAndAStopHoldsThePose) {
  useTerrain(TestTerrain::slope(0.0f, 0.0f, 0.02f));
  MMotion unit(nullptr, EK_AIRCRAFT);
  TurnToPointMotion& m = pend<TurnToPointMotion>(unit, MT_TURN_TO_POINT);
  m.setMotionParams(0.0f, Vector3(0, 2000, 40.0f + 300.0f));  // 300 m above the ground there
  unit.switchToPendingMotionAt(0.0, poseAt(0, 0, 100), Vector3(0, 100, 0));
  const SimTime arrival = m.state()._endTime;
  // The height above the ground grows from 100 to 300 m over 2000 m, so the trip is hypot(2000,
  // 200) = 2010 m and takes 20.1 s. The rise of the ground itself is not part of this length.
  EXPECT_NEAR(arrival, std::hypot(2000.0, 200.0) / 100.0, 1e-3);
  const SimTime half = arrival / 2;
  const Vector3 mid = unit.location(half).linVec;
  EXPECT_NEAR(mid.z - 0.02f * mid.y, 200.0f, 0.05);
  const float v = m.absVelocity(half);
  // Solved for the pitch, this is two ninths of the sine of climb rate over speed, so the nose
  // rises much less than the flight path does.
  EXPECT_NEAR(unit.location(half).angVec.pitch.value() * 9.0f / 2.0f, std::sin(m.state()._climbRate / v), 1e-4);
  const Vector3 end = unit.location(arrival).linVec;
  EXPECT_NEAR(end.z - 0.02f * end.y, 300.0f, 0.05);
  m.stopModelMotion(half);
  EXPECT_TRUE(nearVector(m.location(half + 50.0).linVec, mid, 1e-3f));
  EXPECT_EQ(m.inMotion(half + 1.0), 0);
}

TEST_F(VerticalProfileTest, ThreePhasesReachTheHeightWithNoVerticalSpeed) {
  const struct {
    float w0;
    float h10, h20;
    float a, b;
  } cases[] = {{0.0f, 75.0f, 225.0f, 1.5f, 1.5f}, {10.0f, 112.5f, 237.5f, 0.25f, 1.25f}};
  // The 30 s fall into three phases of 10 s: speed up, steady climb, slow down to 0. With a start
  // climb of 10 m/s the steady climb w has to meet 5 * (10 + w) + 10 * w + 5 * w = 300, so w =
  // 12.5. That gives (12.5 - 10) / 10 = 0.25 and 12.5 / 10 = 1.25 m/s^2.
  for (const auto& c : cases) {
    MMotion unit(nullptr, EK_AIRCRAFT);
    VerticalProfileMotion& m = pend<VerticalProfileMotion>(unit, MT_VERTICAL_PROFILE);
    m.setMotionParams(300.0f, 30.0);
    unit.switchToPendingMotionAt(0.0, poseAt(0, 0, 1000), Vector3(0, 100, c.w0));
    EXPECT_FLOAT_EQ(m.state()._verticalAcceleration, c.a) << c.w0;
    EXPECT_FLOAT_EQ(m.state()._verticalDeceleration, c.b) << c.w0;
    EXPECT_NEAR(unit.location(10.0).linVec.z, 1000.0f + c.h10, 1e-3) << c.w0;
    EXPECT_NEAR(unit.location(20.0).linVec.z, 1000.0f + c.h20, 1e-3) << c.w0;
    EXPECT_NEAR(unit.location(30.0).linVec.z, 1300.0f, 1e-3) << c.w0;
    EXPECT_NEAR(unit.location(60.0).linVec.z, 1300.0f, 1e-3) << c.w0;
    // The profile governs the height alone: after its 30 s the unit keeps its 100 m/s northward
    // and holds the height it reached.
    EXPECT_NEAR(unit.location(60.0).linVec.y, 6000.0f, 1e-2) << c.w0;
    EXPECT_EQ(m.linVelocity(30.0).z, 0.0f) << c.w0;
    // It is in motion while it flies the profile and never ends by itself.
    EXPECT_EQ(m.inMotion(15.0), 1) << c.w0;
    EXPECT_EQ(m.lastTimeToUse(), kSimTimeNever) << c.w0;
  }
  MMotion unit(nullptr, EK_AIRCRAFT);
  VerticalProfileMotion& m = pend<VerticalProfileMotion>(unit, MT_VERTICAL_PROFILE);
  m.setMotionParams(300.0f, 30.0);
  unit.switchToPendingMotionAt(0.0, poseAt(0, 0, 1000), Vector3(0, 100, 0));
  EXPECT_FLOAT_EQ(m.linVelocity(15.0).z, 15.0f);
  // During the steady phase the unit climbs at 15 m/s, and the nose points along the flight path,
  // atan2(15, 100) = 0.149 rad.
  EXPECT_NEAR(unit.location(15.0).angVec.pitch.value(), std::atan2(15.0f, 100.0f), 1e-5);
  EXPECT_FLOAT_EQ(m.linAcceleration(5.0).z, 1.5f);
  EXPECT_FLOAT_EQ(m.linAcceleration(25.0).z, -1.5f);
}

TEST_F(VerticalProfileTest, TerrainSlowFlightNoTimeAndStop) {
  // Over rising ground the profile rides on top of the terrain.
  useTerrain(TestTerrain::slope(0.0f, 0.0f, 0.1f));
  MMotion unit(nullptr, EK_AIRCRAFT);
  VerticalProfileMotion& m = pend<VerticalProfileMotion>(unit, MT_VERTICAL_PROFILE);
  m.setMotionParams(300.0f, 30.0);
  unit.switchToPendingMotionAt(0.0, poseAt(0, 0, 200), Vector3(0, 100, 0));
  // At 10 s the unit is at y = 1000, where the ground has risen by 100 m. The first phase has
  // added 75 m to the 200 m at the start, so it is 275 m above ground at a height of 375 m.
  EXPECT_NEAR(unit.location(10.0).linVec.z, 200.0f + 75.0f + 100.0f, 1e-2);
  EXPECT_NEAR(m.heightAboveGround(10.0), 275.0f, 1e-2);

  // Slower than 1 m/s horizontally the nose stays level; without a duration it flies level.
  for (float duration : {30.0f, 0.0f}) {
    MMotion slow(nullptr, EK_HELICOPTER);
    VerticalProfileMotion& s = pend<VerticalProfileMotion>(slow, MT_VERTICAL_PROFILE);
    s.setMotionParams(duration > 0.0f ? 90.0f : 0.0f, duration);
    slow.switchToPendingMotionAt(0.0, poseAt(0, 0, 100), Vector3(0.5f, 0, 0));
    // The climb of 90 m has a steady phase at 4.5 m/s, which over 0.5 m/s forward would point the
    // nose up by about 84 degrees. The second round has no duration, so the phases must not be
    // divided by it.
    EXPECT_EQ(slow.location(15.0).angVec.pitch.value(), 0.0f) << duration;
    EXPECT_TRUE(std::isfinite(slow.location(15.0).linVec.z)) << duration;
  }
  MMotion level(nullptr, EK_AIRCRAFT);
  VerticalProfileMotion& l = pend<VerticalProfileMotion>(level, MT_VERTICAL_PROFILE);
  level.switchToPendingMotionAt(0.0, poseAt(0, 0, 300), Vector3(0, 50, 5));
  // The 20 m taken off are the rise of the ground by y = 200. The height above ground stays at 300
  // m, so the 5 m/s of climb at the start are dropped when no parameters are set.
  EXPECT_NEAR(level.location(4.0).linVec.z - 20.0f, 300.0f, 1e-3);
  EXPECT_EQ(l.inMotion(4.0), 0);  // no profile asked for

  // A stop levels off where it is.
  const Vector3 at12 = unit.location(12.0).linVec;
  m.stopModelMotion(12.0);
  const Vector3 later = m.location(22.0).linVec;
  EXPECT_NEAR(later.y, at12.y + 1000.0f, 1e-2);
  // The stop ends the climb but not the flight: the unit goes on at 100 m/s for 1000 m in 10 s and
  // keeps the height above the ground it had at 12 s, 200 + 75 + 2 * 15 = 305 m.
  EXPECT_NEAR(later.z - 0.1f * later.y, at12.z - 0.1f * at12.y, 1e-2);
  EXPECT_EQ(m.inMotion(22.0), 1);
}

}  // namespace
}  // namespace motion_test
