// The eased value members of the player flight models: height profile, collective lever,
// yaw ramp, two-stage pitch, hover ramps and controller, turn path; and their streams.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "flight/flight_profiles.h"
#include "flight/hover_control.h"
#include "flight/turn_path.h"
#include "flight_fixture.h"
#include "kernel/message_stream.h"

namespace {

using flight_test::vectorNear;

// Checks motion curves that are planned once from a start time and a control input and can then be
// evaluated at a chosen time. Most tests build a curve with fixed constants, give it a command and
// compare its values with figures worked out by hand, before and after its phases change. The
// lever tests also need the manual clock, because their updates are delivered by the scheduler.
// The stream tests write a plan, read it into a second object and compare both at several times,
// and several of them also feed in a cut or unfit stream that must be refused.
ClimbProfile realProfile() { return ClimbProfile(70.0f, 350.0f, -0.1f, 70.0f, 0.5f, 0.15f, 0.01f, 0.00214f); }

// Lever 100 is 30 above neutral 70, so the plateau is 0.01 x 30^2 = 9 m/s. At 15 m/s^2 it is
// reached after 0.6 s, having gained 2.7 m. The remaining 247.3 m at 9 m/s take 27.478 s, which
// ends the second phase at 28.078 s.
TEST(ClimbProfileTest, FullLeverFromRestClimbsToTheLimit) {
  ClimbProfile p = realProfile();
  p.setLeverFrom(0.0, 100.0f, 100.0f);
  EXPECT_NEAR(p.phase1End(), 0.6f, 1e-5f);
  EXPECT_NEAR(p.plateauRate(), 9.0f, 1e-5f);
  EXPECT_NEAR(p.valueAt(0.6), 102.7f, 1e-3f);
  EXPECT_NEAR(p.phase2End(), 28.078f, 1e-3f);
  EXPECT_NEAR(p.valueAt(28.0), 349.3f, 1e-2f);
  EXPECT_FLOAT_EQ(p.valueAt(30.0), 350.0f);
  EXPECT_FLOAT_EQ(p.rateAt(30.0), 0.0f);
  EXPECT_FALSE(p.isChanging(30.0));
  EXPECT_TRUE(p.isChanging(10.0));
}

TEST(ClimbProfileTest, NeutralLeverStopsAClimbWithinHalfASecond) {
  ClimbProfile p = realProfile();
  p.setLeverFrom(0.0, 100.0f, 90.0f);  // plateau 0.01 x 20^2 = 4 m/s
  ASSERT_FLOAT_EQ(p.rateAt(2.0), 4.0f);
  const float h = p.valueAt(2.0);
  p.setLever(2.0, 70.0f);
  // The 4 m/s are lost evenly over half a second: 2 m/s are left after 0.25 s, and the climb still
  // gains 4 x 0.5 / 2 = 1 m.
  EXPECT_NEAR(p.rateAt(2.25), 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(p.rateAt(2.5), 0.0f);
  EXPECT_NEAR(p.valueAt(3.0), h + 1.0f, 1e-4f);
}

TEST(ClimbProfileTest, AccelerationGrowsWithDeflectionUpToItsCap) {
  const struct {
    float lever;
    float acceleration;
  } cases[] = {{89.0f, 2.85f}, {90.0f, 15.0f}, {100.0f, 15.0f}, {51.0f, -2.85f}, {10.0f, -15.0f}};
  for (const auto& c : cases) {
    ClimbProfile p = realProfile();
    p.setLeverFrom(0.0, 100.0f, c.lever);
    EXPECT_NEAR(p.accelerationAt(0.01), c.acceleration, 1e-4f) << c.lever;
  }
}

TEST(ClimbProfileTest, LimitsHoldAndClampTheParabola) {
  ClimbProfile p = realProfile();
  p.setLeverFrom(0.0, 350.0f, 100.0f);
  EXPECT_FLOAT_EQ(p.valueAt(0.0), 350.0f);
  EXPECT_FLOAT_EQ(p.valueAt(50.0), 350.0f);
  EXPECT_FLOAT_EQ(p.rateAt(1.0), 0.0f);
  // Just under the roof the first phase alone would overshoot it.
  p.setLeverFrom(10.0, 349.9f, 100.0f);
  // Unclamped, half a second at 15 m/s^2 would add 1.875 m and give 351.775. Only the height is
  // clamped here; the rate still reports the climb of the first phase.
  EXPECT_FLOAT_EQ(p.valueAt(10.5), 350.0f);
  EXPECT_GT(p.rateAt(10.5), 0.0f);
  p.setLeverFrom(20.0, -0.1f, 10.0f);
  EXPECT_FLOAT_EQ(p.valueAt(25.0), -0.1f);
}

// Reset returns the lever to neutral and stops at once, without the half second of slowing that
// setLever gives.
TEST(ClimbProfileTest, ResetHoldsTheValueOfItsTime) {
  ClimbProfile p = realProfile();
  p.setLeverFrom(0.0, 100.0f, 100.0f);
  const float h = p.valueAt(5.0);
  p.reset(5.0);
  EXPECT_FLOAT_EQ(p.lever(), 70.0f);
  for (double t : {5.0, 6.0, 100.0}) EXPECT_FLOAT_EQ(p.valueAt(t), h);
}

TEST(ClimbProfileTest, StreamCarriesThePlanAndRefusesABrokenOne) {
  ClimbProfile p = realProfile();
  p.setLeverFrom(3.0, 100.0f, 95.0f);
  MessageStream out;
  p.write(out);
  ClimbProfile q = realProfile();
  MessageStream in = MessageStream::fromBytes(out.data(), out.writeOffset());
  ASSERT_TRUE(q.read(in));
  for (double t : {3.0, 3.5, 10.0, 60.0}) EXPECT_FLOAT_EQ(q.valueAt(t), p.valueAt(t));
  // Three bytes short, the last value cannot be read. The refused profile must still give height 0
  // and not part of the streamed plan.
  MessageStream cut = MessageStream::fromBytes(out.data(), out.writeOffset() - 3);
  ClimbProfile r = realProfile();
  EXPECT_FALSE(r.read(cut));
  EXPECT_FLOAT_EQ(r.valueAt(10.0), 0.0f);
}

// A motion that counts the throttle inputs it gets.
class CountingMotion final : public ModelMotion {
 public:
  CountingMotion() : ModelMotion(MT_STATIONARY, EK_AIRCRAFT, nullptr) {}
  // Stores a copy, so a test can look at the input after the call that delivered it has returned.
  void handleMotionInput(const MotionInput* input) override { inputs.push_back(*input); }
  std::vector<MotionInput> inputs;
};

class CollectiveTest : public flight_test::FlightWorld {};

// The three changes carry times 0.1 s apart, but the clock does not move until advance. One step
// of 0.4 s then passes the 0.333 s delay and delivers the last position only. The 5 is held to the
// lower end 10, which reaches the owner as -1; 150 is held to 100.
TEST_F(CollectiveTest, ABurstOfChangesReachesTheOwnerOnce) {
  CountingMotion owner;
  Collective lever;
  lever.setOwner(&owner);
  const SimTime t0 = now();
  lever.set(t0, 50.0f);
  lever.set(t0 + 0.1, 60.0f);
  lever.set(t0 + 0.2, 5.0f);
  EXPECT_FLOAT_EQ(lever.lever(), 10.0f);
  advance(0.4);
  ASSERT_EQ(owner.inputs.size(), 1u);
  EXPECT_EQ(owner.inputs[0].type, MI_THROTTLE);
  EXPECT_FLOAT_EQ(owner.inputs[0].value1, -1.0f);
  EXPECT_FALSE(lever.pending());
  lever.set(now(), 150.0f);
  EXPECT_FLOAT_EQ(lever.lever(), 100.0f);
}

// The second change is stamped 0.4 s after the first, later than the first update's due time of
// 0.333 s, while the clock stands at only 0.2 s. A lever that went by the stamp alone would post a
// second update beside the first.
TEST_F(CollectiveTest, ALateChangeReplacesThePendingUpdate) {
  CountingMotion owner;
  Collective lever;
  lever.setOwner(&owner);
  lever.set(now(), 50.0f);
  advance(0.2);
  // The first update is still pending 0.333 s after its post: only one may ever fire.
  lever.set(now() + 0.2, 60.0f);
  advance(1.0);
  EXPECT_EQ(owner.inputs.size(), 1u);
}

TEST_F(CollectiveTest, AGoneLeverFiresNoUpdate) {
  CountingMotion owner;
  {
    // The lever dies at the end of this block with the update for 40 still pending, while its
    // owner lives on. Its destruction must withdraw that update, or the scheduler would call into
    // a dead lever.
    Collective lever;
    lever.setOwner(&owner);
    lever.set(now(), 50.0f);
    lever.cancel();
    lever.cancel();  // nothing pending: nothing to do
    lever.set(now(), 40.0f);
  }
  advance(1.0);
  EXPECT_TRUE(owner.inputs.empty());
}

TimeRamp yawRamp() { return TimeRamp(0.0f, 0.0f, 0.0f, 0.0f, 0.348f, 0.0f, 0, 0.0035f); }

// The slope is 200 x 0.0035 = 0.7 per second: 0.14 after 0.2 s, and the limit 0.348 after 0.497 s.
// Direction 0 from 0.3 becomes -1, towards zero, and gives 0.3 - 0.14 = 0.16 after 0.2 s; it stops
// at zero without crossing.
TEST(TimeRampTest, RunsToItsLimitAndBackToZero) {
  TimeRamp r = yawRamp();
  r.setDirection(0.0, 200.0f, 200.0f, 1);
  EXPECT_FLOAT_EQ(r.valueAt(0.2), 0.14f);
  EXPECT_NEAR(r.valueAt(0.497), 0.348f, 1e-3f);
  EXPECT_FLOAT_EQ(r.valueAt(2.0), 0.348f);
  TimeRamp back = yawRamp();
  back.setDirectionFrom(0.0, 0.3f, 200.0f, 200.0f, 0);
  EXPECT_EQ(back.direction(), -1);
  EXPECT_NEAR(back.valueAt(0.2), 0.16f, 1e-6f);
  EXPECT_FLOAT_EQ(back.valueAt(1.0), 0.0f);
  // A value already beyond the would-be limit stays where it is.
  TimeRamp high = yawRamp();
  high.setDirectionFrom(0.0, 0.3f, 0.2f, 0.2f, 1);
  EXPECT_FLOAT_EQ(high.storedLimit(), 0.3f);
  EXPECT_FLOAT_EQ(high.valueAt(5.0), 0.3f);
}

TEST(TimeRampTest, StreamRoundTripAndABadDirection) {
  TimeRamp r = yawRamp();
  r.setDirectionFrom(2.0, -0.1f, 50.0f, 70.0f, -1);
  MessageStream out;
  r.write(out);
  TimeRamp q = yawRamp();
  MessageStream in = MessageStream::fromBytes(out.data(), out.writeOffset());
  ASSERT_TRUE(q.read(in));
  for (double t : {2.0, 2.5, 4.0}) EXPECT_FLOAT_EQ(q.valueAt(t), r.valueAt(t));
  MessageStream bad;
  // A stream of full length with 7 where the direction belongs, which must be refused.
  bad.writeFloat(1.0f).writeFloat(0.0f).writeFloat(0.1f).writeU32(7u).writeFloat(0.0f);
  MessageStream badIn = MessageStream::fromBytes(bad.data(), bad.writeOffset());
  EXPECT_FALSE(q.read(badIn));
}

IntermidPointTransition pitchTransition() {
  return IntermidPointTransition(0.0f, 0.0f, 0.0f, 1.0e8f, 1.5f, 0.5f, 0.785398f, -0.785398f, 0.01f);
}

// The first stage heads from 0 for 0.4 and is halfway, at 0.2, after 1.5 s, which is its time
// constant. From the switch at 2 s it turns back towards 0.1.
TEST(IntermidPointTransitionTest, TwoStagesAndTheSnap) {
  IntermidPointTransition p = pitchTransition();
  p.restart(0.0, 0.0f, 0.4f, 0.1f, 2.0f);
  EXPECT_NEAR(p.getCurrentPoint(1.5), 0.2f, 1e-6f);
  EXPECT_LT(p.getCurrentPoint(2.5), p.getCurrentPoint(2.0));
  // Looks for the moment when the value equals the target exactly. A curve that only draws closer
  // might never do so; the snap makes it happen, and the bound of 100 s ends the loop if it does
  // not.
  double snap = 2.0;
  while (p.getCurrentPoint(snap) != 0.1f && snap < 100.0) snap += 0.01;
  EXPECT_LT(snap, 100.0);
  EXPECT_FLOAT_EQ(p.getCurrentPoint(snap + 10.0), 0.1f);
  p.restart(0.0, 2.0f, -2.0f, 0.0f, 1.0f);
  // The start value is held to the limit as well: 2.0 becomes 0.785398.
  EXPECT_FLOAT_EQ(p.getCurrentPoint(0.0), 0.785398f);
}

// The switch lies at 2 s, so at 3 s the new intermediate 0.3 is passed over for the final 0.2. The
// call at 4 s sets the next switch 1 s later, at 5 s, so the call at 4.5 s still takes its
// intermediate value.
TEST(IntermidPointTransitionTest, RetargetAfterTheSwitchHeadsForTheFinalValue) {
  IntermidPointTransition p = pitchTransition();
  p.restart(0.0, 0.0f, 0.4f, 0.1f, 2.0f);
  p.retarget(3.0, 0.3f, 0.2f, 1.0f);
  EXPECT_FLOAT_EQ(p.intermidPt(), 0.2f);
  p.retarget(4.0, -0.3f, 0.2f, 1.0f);  // the sign changed
  EXPECT_FLOAT_EQ(p.intermidPt(), -0.3f);
  p.retarget(4.5, 0.5f, 0.2f, 1.0f);  // before the switch time
  EXPECT_FLOAT_EQ(p.intermidPt(), 0.5f);
}

TEST(IntermidPointTransitionTest, StreamRoundTripAndAZeroSecondConstant) {
  IntermidPointTransition p = pitchTransition();
  p.restart(1.0, 0.1f, 0.4f, -0.1f, 0.8f);
  MessageStream out;
  p.write(out);
  IntermidPointTransition q = pitchTransition();
  q.restart(0.0, 0.0f, 0.0f, 0.0f, 0.8f);
  MessageStream in = MessageStream::fromBytes(out.data(), out.writeOffset());
  ASSERT_TRUE(q.read(in));
  for (double t : {1.0, 1.5, 3.0}) EXPECT_FLOAT_EQ(q.getCurrentPoint(t), p.getCurrentPoint(t));
  MessageStream bad;
  // The values stand in the constructor's order; the sixth, the second stage's constant, is zero
  // and makes the stream unusable.
  for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 1.5f, 0.0f, 1.0f, -1.0f, 0.01f}) bad.writeFloat(f);
  MessageStream badIn = MessageStream::fromBytes(bad.data(), bad.writeOffset());
  EXPECT_FALSE(q.read(badIn));
}

// A positive step gives a negative bank: step 4 is -12 degrees and step -6 is 30 degrees. Steps
// past 6 count as 6. The radius is the speed over the signed turn rate, so step 1 at 30 m/s gives
// about -1719 m. Step 0 or no speed gives 0, which a turn path takes as straight flight.
TEST(StickStepTableTest, BankAndRadiusOfASteps) {
  EXPECT_FLOAT_EQ(bankForStep(0), 0.0f);
  EXPECT_FLOAT_EQ(bankForStep(4), -0.2094385f);
  EXPECT_FLOAT_EQ(bankForStep(-6), 0.5235978f);
  EXPECT_FLOAT_EQ(bankForStep(9), bankForStep(6));
  EXPECT_FLOAT_EQ(turnRadiusForStep(1, 30.0f), 30.0f / -0.0174533f);
  EXPECT_FLOAT_EQ(turnRadiusForStep(0, 30.0f), 0.0f);
  EXPECT_FLOAT_EQ(turnRadiusForStep(2, 0.0f), 0.0f);
}

TEST(RateRampTest, StepsRunToTheLimitAndBackToZero) {
  RateRamp side(0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 8.0f, -8.0f);
  side.setSteps(0.0, 3);
  EXPECT_NEAR(side.valueAt(1.333), 8.0f, 1e-2f);
  EXPECT_FLOAT_EQ(side.valueAt(3.0), 8.0f);
  EXPECT_NEAR(side.integralAt(2.0), 10.667f, 1e-3f);
  side.setSteps(3.0, 0);
  EXPECT_FLOAT_EQ(side.rateAt(3.5), -2.0f);
  EXPECT_FLOAT_EQ(side.valueAt(5.0), 4.0f);
  EXPECT_FLOAT_EQ(side.valueAt(7.5), 0.0f);
  RateRamp nine(0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 8.0f, -8.0f);
  nine.setSteps(0.0, 9);
  EXPECT_FLOAT_EQ(nine.rateAt(0.1), 10.0f);
}

TEST(JoystickAttitudeControlTest, SmallSideStepTurnsSlowly) {
  JoystickAttitudeControl c;
  c.start(0.0, SixDegFreedom{Vector3(10.0f, 20.0f, 30.0f), Orientation(0.0f, 0.0f, 1.0f)});
  c.handleJoystickChange(0.0, 0, 1, 0);
  EXPECT_TRUE(c.turning());
  EXPECT_NEAR(c.turnAccelerationAt(0.1), 2.0f * kPiF / 50.0f, 1e-5f);
  EXPECT_FLOAT_EQ(c.turnAccelerationAt(0.2), 0.0f);  // 0.018277 rad/s reached after 0.145 s
  EXPECT_NEAR(c.headingAt(10.0) - c.headingAt(9.0), 0.018277f, 1e-4f);
  // Centring the stick freezes the heading at the rebased value.
  c.rebase(10.0);
  const float h = c.headingAt(10.0);
  // The rebase has to come first: it makes the heading turned to so far the new start, which
  // centring the stick then keeps.
  c.handleJoystickChange(10.0, 0, 0, 0);
  EXPECT_FLOAT_EQ(c.headingAt(20.0), h);
}

// At heading 0 the speed of 8 points along -y. After the release at 1 s it falls by 2 per second,
// to 4 at 3 s and to zero at 5 s, and the height stays at 5 throughout.
TEST(JoystickAttitudeControlTest, ForwardStepsAndTheirRelease) {
  JoystickAttitudeControl c;
  c.start(0.0, SixDegFreedom{Vector3(0.0f, 0.0f, 5.0f), Orientation(0.0f, 0.0f, 0.0f)});
  c.handleJoystickChange(0.0, -2, 0, 0);
  EXPECT_TRUE(c.moving());
  EXPECT_FLOAT_EQ(c.speedAt(1.0), 8.0f);
  EXPECT_TRUE(vectorNear(c.velocityAt(1.0), Vector3(0.0f, -8.0f, 0.0f)));
  c.rebase(1.0);
  c.handleJoystickChange(1.0, 2, 0, 0);  // a positive forward step is no command
  EXPECT_FALSE(c.moving());
  EXPECT_FLOAT_EQ(c.speedAt(3.0), 4.0f);
  EXPECT_FLOAT_EQ(c.speedAt(5.0), 0.0f);
  EXPECT_FLOAT_EQ(c.positionAt(9.0).z, 5.0f);
}

// Forward and side steps together make the position depend on heading and speed, so a lost field
// would show as drift by 30 s. A stream one byte short is refused and leaves the heading at 0.
TEST(JoystickAttitudeControlTest, StreamCopyOfATurningControllerFliesTheSame) {
  JoystickAttitudeControl c;
  c.start(1.0, SixDegFreedom{Vector3(5.0f, 6.0f, 7.0f), Orientation(0.0f, 0.0f, 0.5f)});
  c.handleJoystickChange(1.0, -3, 4, 0);
  MessageStream out;
  c.write(out);
  JoystickAttitudeControl copy;
  MessageStream in = MessageStream::fromBytes(out.data(), out.writeOffset());
  ASSERT_TRUE(copy.read(in));
  for (double t : {1.0, 1.7, 4.0, 30.0}) {
    EXPECT_FLOAT_EQ(copy.headingAt(t), c.headingAt(t));
    EXPECT_TRUE(vectorNear(copy.positionAt(t), c.positionAt(t), 1e-4f));
  }
  MessageStream cut = MessageStream::fromBytes(out.data(), out.writeOffset() - 1);
  JoystickAttitudeControl untouched;
  EXPECT_FALSE(untouched.read(cut));
  EXPECT_FLOAT_EQ(untouched.headingAt(5.0), 0.0f);
}

// --- TurnPath ---

Vector3 origin() { return Vector3(100.0f, 200.0f, 50.0f); }

// Radius 0 stands for straight flight. Yaw 0 points along +y and yaw pi/2 along +x, so 2 s at 50
// m/s move x from 100 to 200.
TEST(TurnPathTest, NoRadiusIsAStraightLine) {
  TurnPath p;
  p.update(10.0, origin(), kPiF / 2.0f, 0.0f, 0.0f, 50.0f, 0.0f, 0.0f, 0.0f, 2.0f);
  EXPECT_TRUE(p.allStraight());
  EXPECT_TRUE(vectorNear(p.positionAt(12.0), Vector3(200.0f, 200.0f, 50.0f)));
  EXPECT_FLOAT_EQ(p.turnRateAt(11.0), 0.0f);
  EXPECT_FLOAT_EQ(p.radiusAt(11.0), 0.0f);
  EXPECT_TRUE(vectorNear(p.velocityAt(11.0), Vector3(50.0f, 0.0f, 0.0f)));
}

TEST(TurnPathTest, FromStraightIntoATurn) {
  TurnPath p;
  p.update(0.0, origin(), 0.0f, 0.0f, 300.0f, 100.0f, 0.0f, 0.0f, 0.0f, 2.0f);
  // The turn does not start from a rate of zero: the first radius is 1500 m, five times the 300 m
  // aimed for. The 2 s horizon is split into four equal parts.
  EXPECT_NEAR(p.turnRateAt(0.0), 100.0f / 1500.0f, 1e-5f);
  EXPECT_NEAR(p.turnRateAt(2.0), 100.0f / 300.0f, 1e-5f);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(p.duration(i), 0.5f);
  // After the horizon it follows the 300 m circle: every point is 300 m from one centre.
  const Vector3 a = p.positionAt(3.0), b = p.positionAt(5.0), c = p.positionAt(9.0);
  // With yaw 0 along +y, (cos yaw, -sin yaw) points to the right of the path, where the centre of
  // a turn with positive radius lies.
  const Vector3 centre = p.segmentStart(5) + Vector3(300.0f * std::cos(p.yawAt(2.0)), -300.0f * std::sin(p.yawAt(2.0)), 0.0f);
  for (const Vector3& q : {a, b, c}) EXPECT_NEAR(distance(q, centre), 300.0f, 0.05f);
  EXPECT_NEAR(p.radiusAt(5.0), 300.0f, 0.01f);
}

TEST(TurnPathTest, RadiiAndHorizonRules) {
  TurnPath p;
  p.update(0.0, origin(), 0.0f, 300.0f, -300.0f, 100.0f, 0.0f, 0.0f, 0.0f, 2.0f);
  // When the turn changes sides the four parts are uneven: 10, 35, 20 and 35 percent of the 2 s.
  const float expected[4] = {0.2f, 0.7f, 0.4f, 0.7f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.duration(i), expected[i], 1e-6f);
  p.update(0.0, origin(), 0.0f, 100.0f, 1000.0f, 100.0f, 0.0f, 0.0f, 0.0f, 2.0f);
  // A radius of 1000 is asked for from 100, and the path settles at 700.
  EXPECT_FLOAT_EQ(p.radius(4), 700.0f);
  // A horizon that is too short and one that is too long both end at 0.7 s.
  for (float horizon : {0.3f, 100.0f}) {
    p.update(0.0, origin(), 0.0f, 100.0f, 200.0f, 100.0f, 0.0f, 0.0f, 0.0f, horizon);
    EXPECT_FLOAT_EQ(p.horizon(), 0.7f) << horizon;
  }
  p.update(0.0, origin(), 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 120.0f, 0.0005f, 2.0f);
  EXPECT_TRUE(p.constantSpeed());
  // An acceleration of 0.0005 counts as none, and 1.0e8 s stands for a target speed that is not
  // reached.
  EXPECT_FLOAT_EQ(p.timeToTargetSpeed(), 1.0e8f);
  // A target behind the start speed is reached at once.
  p.update(0.0, origin(), 0.0f, 0.0f, 0.0f, 10.0f, 5.0f, 5.0f, 2.0f, 2.0f);
  EXPECT_FLOAT_EQ(p.timeToTargetSpeed(), 0.0f);
  EXPECT_FLOAT_EQ(p.speedAt(1.0), 5.0f);
}

// Left and right turns, through the heading wrap, slowing and speeding up: the position and
// the heading have no jump at any segment boundary, and the middle segments of a left turn
// are arcs like those of a right turn.
TEST(TurnPathTest, PathIsContinuousAcrossSegments) {
  // The yaws 6.2 and 0.05 lie close to a full circle, so the right turn passes 2 pi and the left
  // turn passes 0 on the way.
  const struct {
    float yaw, a, b, speed, accel;
  } cases[] = {{0.0f, 0.0f, 300.0f, 100.0f, 0.0f},   {1.0f, 0.0f, -300.0f, 100.0f, 0.0f},
               {6.2f, 200.0f, 400.0f, 80.0f, 3.0f},  {0.05f, -200.0f, -400.0f, 80.0f, -3.0f},
               {3.0f, 300.0f, -250.0f, 60.0f, 0.0f}, {-3.1f, -150.0f, 0.0f, 90.0f, 0.0f}};
  for (const auto& c : cases) {
    TurnPath p;
    p.update(0.0, origin(), c.yaw, c.a, c.b, c.speed, 20.0f, 150.0f, c.accel, 4.0f);
    if (c.a < 0.0f && c.b < 0.0f) {
      for (int i = 1; i < 4; ++i) EXPECT_FALSE(p.straight(i)) << "left turn segment " << i;
    }
    double boundary = 0.0;
    for (int i = 0; i < 4; ++i) {
      boundary += p.duration(i);
      // The two samples lie 0.0002 s apart, which is about 0.02 m of flight at 100 m/s, so the
      // 0.05 m allowed leaves no room for a real jump.
      const Vector3 before = p.positionAt(boundary - 1e-4);
      const Vector3 after = p.positionAt(boundary + 1e-4);
      EXPECT_LT(distance(before, after), 0.05f) << c.yaw << " " << c.a << " " << c.b << " boundary " << i;
      // The difference is taken as an angle, so a yaw that wraps between the samples does not look
      // like a jump of 2 pi.
      EXPECT_LT(std::fabs(angleDifference(p.yawAt(boundary - 1e-4), p.yawAt(boundary + 1e-4))), 1e-3f);
      EXPECT_TRUE(vectorNear(p.positionAt(boundary), p.segmentStart(i + 1), 0.05f));
    }
  }
}

TEST(TurnPathTest, StreamRebuildsTheSamePath) {
  for (float b : {0.0f, 250.0f, -600.0f}) {
    TurnPath p;
    p.update(4.0, origin(), 2.0f, -300.0f, b, 70.0f, 10.0f, 10.0f, -2.0f, 3.0f);
    MessageStream out;
    p.write(out);
    TurnPath q;
    MessageStream in = MessageStream::fromBytes(out.data(), out.writeOffset());
    ASSERT_TRUE(q.read(in));
    // The times cover the moment before the start at 4 s, the start itself, the middle of the
    // turn, the stretch after the horizon at 7 s, and flight at the target speed, reached after
    // (70 - 10) / 2 = 30 s.
    for (double t : {3.0, 4.0, 5.3, 8.0, 40.0}) {
      EXPECT_TRUE(vectorNear(q.positionAt(t), p.positionAt(t), 1e-3f)) << b << " " << t;
      EXPECT_FLOAT_EQ(q.yawAt(t), p.yawAt(t));
      EXPECT_FLOAT_EQ(q.speedAt(t), p.speedAt(t));
    }
  }
  MessageStream bad;
  bad.writeSimTime(0.0).writeVector(origin());
  // The fourth number, 1.0e9, is far out of scale beside the others, and the read must return
  // false.
  for (float f : {0.0f, 0.0f, 0.0f, 1.0e9f, 0.0f, 0.0f, 1.0f}) bad.writeFloat(f);
  MessageStream badIn = MessageStream::fromBytes(bad.data(), bad.writeOffset());
  TurnPath r;
  EXPECT_FALSE(r.read(badIn));
}

}  // namespace
