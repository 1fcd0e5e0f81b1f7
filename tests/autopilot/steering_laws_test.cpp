/*
 * Checks the steering laws that control loops share by calling them directly on a bare loop. The
 * fixture puts one aircraft in flight and binds the loop to it. Most tests then hand the laws
 * invented poses and rates, so a stick value depends on the arguments and the aircraft's data,
 * with no simulated flight in between. The gear and ground watch tests also use the real aircraft
 * and its pilot, so there the order of flying, commanding and clearing the recordings matters.
 * Angles are in radians throughout.
 */
#include <cmath>

#include "autopilot_fixture.h"
#include "flight/aircraft_parameters.h"

namespace {

using autopilot_test::AutopilotWorld;
using autopilot_test::kDegrees;

// A leaf that only offers the laws.
class LawLoop final : public ControlLoop {
 public:
  const char* name() const override { return "LawLoop"; }
};

// The loop under test is not one of the pilot's own: it is bound by hand and never ticked, so only
// the calls a test makes reach the laws.
class SteeringLaws : public AutopilotWorld {
 protected:
  void SetUp() override {
    AutopilotWorld::SetUp();
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 200.0f);
    // Bound after fly(), to the aircraft just put in flight. A test that calls fly() again binds
    // the loop again before it asks anything.
    law.init(now(), aircraft.get(), 0, nullptr, nullptr);
  }
  // Roll comes first here, although Orientation takes pitch first: at(0.2f) is a bank of 0.2 with
  // the nose level. The position equals the one SetUp() flies at.
  SixDegFreedom at(float roll, float pitch = 0.0f, float yaw = 0.0f) {
    return SixDegFreedom{Vector3(0.0f, 0.0f, 3000.0f), Orientation(pitch, roll, yaw)};
  }
  LawLoop law;
};

// The rate term is halved for the faster roll, so rate 4 asks for less stick than rate 3: 0.02 *
// 0.5 * 4 = 0.04 times parameter 11 against 0.02 * 3 = 0.06 times it. The expected values are
// clamped too, because a parameter above about 16.7 would already saturate the slower case.
TEST_F(SteeringLaws, RollLawIsZeroOnTargetAndHalvesAFastRollsRateTerm) {
  const SimTime t = now();
  EXPECT_FLOAT_EQ(law.rollStick(t, 0.2f, at(0.2f), Orientation()), 0.0f);
  const float a = aircraft->parameter(11, t);
  // Rates are not angles: a roll rate above pi is held as it stands.
  Orientation slowRoll, fastRoll;
  // makeRaw() matters for the second value: 4.0 wrapped as an angle would become about -2.28 and
  // turn the expected stick the other way.
  slowRoll.roll = Angle::makeRaw(3.0f);
  fastRoll.roll = Angle::makeRaw(4.0f);
  const float slow = law.rollStick(t, 0.0f, at(0.0f), slowRoll);
  const float fast = law.rollStick(t, 0.0f, at(0.0f), fastRoll);
  EXPECT_FLOAT_EQ(slow, std::clamp(-0.02f * 3.0f * a, -1.0f, 1.0f));
  EXPECT_FLOAT_EQ(fast, std::clamp(-0.02f * 0.5f * a * 4.0f, -1.0f, 1.0f));
  // Right of the wanted bank asks for left stick, and the command is bounded.
  EXPECT_LT(law.rollStick(t, 0.0f, at(0.5f), Orientation()), 0.0f);
  // Only the lower bound is checked. The error is 6 rad as a plain difference but about -0.28 once
  // wrapped, so this line does not settle the direction.
  EXPECT_GE(law.rollStick(t, 3.0f, at(-3.0f), Orientation()), -1.0f);
}

// A type whose record gives no roll rate must not turn the roll laws' division into an
// infinite or undefined command.
TEST_F(SteeringLaws, ZeroRollRateIsGuarded) {
  // The record is reached through a const accessor and changed in place, so the zero is visible to
  // everything that reads this aircraft's data until it is put back.
  AircraftParameters& record = const_cast<AircraftParameters&>(aircraft->aircraftData());
  const float saved = record._maxRollRate;
  record._maxRollRate = 0.0f;
  const SimTime t = now();
  const float onTarget = law.rollStick(t, 0.0f, at(0.0f), Orientation());
  const float off = law.rollStick(t, 0.5f, at(0.0f), Orientation());
  float pitch = 0.0f, roll = 0.0f;
  law.lookAt(at(0.0f), Orientation(), 0.0f, 0.0f, 200.0f, &pitch, &roll);
  // Restored before the first check, so that no check, even one that leaves the test early, can
  // strand the zero in the record.
  record._maxRollRate = saved;
  // With no error the unguarded division would be 0 / 0. NaN equals nothing, so this comparison
  // catches it as well as a wrong number.
  EXPECT_FLOAT_EQ(onTarget, 0.0f);
  EXPECT_FLOAT_EQ(off, 1.0f);
  EXPECT_FLOAT_EQ(roll, 0.0f);
  EXPECT_TRUE(std::isfinite(pitch));
}

// Negative stick pulls. At 90 degrees of bank the result must be a true zero: EXPECT_FLOAT_EQ
// leaves almost no room around 0, and a bare factor of cos(pi/2) in float, about -4e-8, would
// fail.
TEST_F(SteeringLaws, PitchLawPullsToClimbAndIsNeutralAtKnifeEdge) {
  const SimTime t = now();
  EXPECT_LT(law.pitchStick(t, 10.0f * kDegrees, at(0.0f), Orientation()), 0.0f) << "pull to raise the nose";
  EXPECT_GT(law.pitchStick(t, -10.0f * kDegrees, at(0.0f), Orientation()), 0.0f) << "push to lower it";
  EXPECT_FLOAT_EQ(law.pitchStick(t, 0.3f, at(kPiF / 2.0f), Orientation()), 0.0f);
  EXPECT_FLOAT_EQ(law.pitchStickMirrored(t, 0.3f, at(-kPiF / 2.0f), Orientation()), 0.0f);
  // Inverted, the same error gives the other stick sign.
  EXPECT_GT(law.pitchStick(t, 10.0f * kDegrees, at(kPiF), Orientation()), 0.0f);
}

// Above 150 m/s under an AI command other than going home the gear, flaps and brakes come in.
TEST_F(SteeringLaws, PitchLawCleansTheAircraftUnderACommand) {
  // The gear is lowered straight through the aircraft's motion input, and five seconds are flown
  // so that parameter 25 reaches 1 before the law is asked.
  services.commands.clear();
  MotionInput gear;
  gear.type = MI_GEAR;
  gear.time = now();
  gear.word1 = 1;
  aircraft->handleMotionInput(&gear);
  run(5.0);
  ASSERT_EQ(aircraft->parameter(25, now()), 1.0f) << "gear down";
  law.pitchStick(now(), 0.0f, at(0.0f), Orientation());
  EXPECT_TRUE(services.commands.empty()) << "no command: nothing";
  command(12);
  // Stopping the pilot keeps its own loops from adding cockpit commands. The single command
  // expected below shows that command 12 still counts as standing afterwards.
  pilot().stop();
  services.commands.clear();
  law.pitchStick(now(), 0.0f, at(0.0f), Orientation());
  ASSERT_EQ(services.commands.size(), 1u);
  // Code 14 with 0 raises the gear. Flaps and brakes were not out, so nothing is sent for them.
  EXPECT_EQ(services.commands[0], (std::pair<int, std::int32_t>(14, 0)));
}

// The wanted speed comes before the actual one: 250 against 200 opens the throttle, and large
// errors end at the limits 1 and 0.
TEST_F(SteeringLaws, ThrottleLawHoldsNeutralAtTheWantedSpeed) {
  const SimTime t = now();
  const Orientation level;
  const float neutral = law.speedThrottle(&t, 200.0f, 200.0f, &level);
  EXPECT_GT(law.speedThrottle(&t, 250.0f, 200.0f, &level), neutral);
  EXPECT_FLOAT_EQ(law.speedThrottle(&t, 1000.0f, 200.0f, &level), 1.0f);
  EXPECT_FLOAT_EQ(law.speedThrottle(&t, 0.0f, 600.0f, &level), 0.0f);
  EXPECT_FLOAT_EQ(law.taxiThrottle(&t, 200.0f, 200.0f, &level), neutral) << "the demo gains are equal";
}

// The same three variables pass through both calls, so a change made by either one would show in
// the checks at the end.
TEST_F(SteeringLaws, GroundWatchLeavesTheCommandsWhenOffOrClear) {
  float roll = 0.3f, pitch = -0.2f, throttle = 0.4f;
  pilot().setGroundWatch(0);
  EXPECT_EQ(law.groundWatch(now(), &roll, &pitch, &throttle, pose(), Orientation(), 200.0f, 0.0f), 0);
  pilot().setGroundWatch(1);
  EXPECT_EQ(law.groundWatch(now(), &roll, &pitch, &throttle, pose(), Orientation(), 200.0f, 0.0f), 0);
  EXPECT_FLOAT_EQ(roll, 0.3f);
  EXPECT_FLOAT_EQ(pitch, -0.2f);
  EXPECT_FLOAT_EQ(throttle, 0.4f);
}

// Thirty degrees nose down at 250 m/s loses 250 * 0.5 = 125 m each second, so 1000 m lasts eight
// seconds. The test does not switch the watch on; it relies on it being on already.
TEST_F(SteeringLaws, GroundWatchClimbsAwayFromTheGround) {
  fly(100, Vector3(0.0f, 0.0f, 1000.0f), Orientation(-30.0f * kDegrees, 0.4f, 0.0f), 250.0f);
  law.init(now(), aircraft.get(), 0, nullptr, nullptr);
  // Roll and pitch start with the signs opposite to the recovery, so the negative results can only
  // come from the watch.
  float roll = 0.9f, pitch = 1.0f, throttle = 0.9f;
  const SixDegFreedom p = pose();
  EXPECT_EQ(law.groundWatch(now(), &roll, &pitch, &throttle, p, Orientation(), 200.0f, 0.0f), 1);
  EXPECT_LT(roll, 0.0f) << "wings level from a right bank";
  EXPECT_LT(pitch, 0.0f) << "nose up";
  EXPECT_GE(throttle, 0.9f) << "never lowered";
}

TEST_F(SteeringLaws, PointSteeringAtItsEdges) {
  const SixDegFreedom p = at(0.0f);
  // Both outputs are preset to 7, outside the stick's range of -1 to 1, so a value the law did not
  // write is recognisable.
  auto steer = [&](const Vector3& offset, int mode, float& pitch, float& roll) {
    pitch = roll = 7.0f;
    law.steerToPoint(p, Orientation(), SixDegFreedom{p.linVec + offset, Orientation()}, mode, 200.0f, &pitch, &roll);
  };
  float pitch = 0.0f, roll = 0.0f;
  steer(Vector3(), 0, pitch, roll);
  EXPECT_FLOAT_EQ(pitch, 7.0f) << "a target at the aircraft writes nothing";
  steer(Vector3(0.0f, 3000.0f, 0.0f), 0, pitch, roll);
  EXPECT_FLOAT_EQ(roll, 0.0f) << "straight ahead";
  EXPECT_EQ(law.noseOnTarget(), 1);
  steer(Vector3(0.0f, -3000.0f, 0.0f), 1, pitch, roll);
  EXPECT_FLOAT_EQ(roll, 0.0f) << "straight behind: no bank, the nose comes round";
  EXPECT_LT(pitch, 0.0f);
  EXPECT_EQ(law.noseOnTarget(), 0);
  steer(Vector3(3000.0f, 0.0f, 0.0f), 1, pitch, roll);
  EXPECT_GT(roll, 0.0f) << "90 degrees right: roll right";
  float level = 0.0f, unused = 0.0f;
  // The reference is lookAt() asked for a 90 degree roll and no pitch. Despite its name, the last
  // output is used: it is the roll compared below.
  law.lookAt(p, Orientation(), kPiF / 2.0f, 0.0f, 200.0f, &level, &unused);
  EXPECT_FLOAT_EQ(pitch, level) << "with no pitch demand while rolling";
  EXPECT_FLOAT_EQ(unused, roll);
}

// The target banks 1.5 rad, about 86 degrees, to the left, while its point lies to the right of
// the nose. A roll equal to what lookAt() gives for 30 degrees left therefore cannot come from the
// bearing.
TEST_F(SteeringLaws, DelicateFormationModeNeverAsksMoreThanThirtyDegrees) {
  const SixDegFreedom p = at(0.0f);
  float pitch = 0.0f, roll = 0.0f, limit = 0.0f;
  // 5 degrees right of the nose, well inside the cone: the clamp decides.
  const Vector3 point(std::sin(5.0f * kDegrees) * 500.0f, std::cos(5.0f * kDegrees) * 500.0f, 0.0f);
  law.steerToPoint(p, Orientation(), SixDegFreedom{p.linVec + point, Orientation(0.0f, -1.5f, 0.0f)}, 4, 200.0f, &pitch,
                   &roll);
  law.lookAt(p, Orientation(), -30.0f * kDegrees, 0.0f, 200.0f, &pitch, &limit);
  EXPECT_FLOAT_EQ(roll, limit);
}

TEST_F(SteeringLaws, NoseOffAngle) {
  const SixDegFreedom p = at(0.0f);
  const Vector3 ahead(0.0f, 100.0f, 3000.0f), right(100.0f, 0.0f, 3000.0f), above(0.0f, 0.0f, 4000.0f);
  // The tolerance is wider here than below: near zero an arc cosine turns a rounding error of 6e-8
  // into about 3.5e-4 rad.
  EXPECT_NEAR(noseOffAngle(&p, &ahead), 0.0f, 1e-3f);
  EXPECT_NEAR(noseOffAngle(&p, &right), kPiF / 2.0f, 1e-5f);
  EXPECT_NEAR(noseOffAngle(&p, &above), kPiF / 2.0f, 1e-5f);
}

// The intercept heading toward a target aircraft: bearings along the axes, a target that
// outruns the aircraft, and a target straight above or below (no horizontal distance).
TEST_F(SteeringLaws, InterceptHeading) {
  auto other = makeAircraft();
  other->selectAircraftType(100);
  auto heading = [&](const Vector3& at, const Vector3& velocity, float speed, float& course, float& wanted,
                     float& horizontal) {
    // The flight model flies along its nose: the nose points along the velocity.
    const Orientation nose(0.0f, 0.0f, std::atan2(velocity.x, velocity.y));
    other->startModelMotion(now(), SixDegFreedom{at, nose}, velocity);
    law.interceptHeading(now(), 0.0f, 0.0f, 3000.0f, 0.0f, 0.0f, 0.0f, other.get(), speed, &course, &wanted,
                         &horizontal);
  };
  float course = 0.0f, wanted = 0.0f, horizontal = 0.0f;
  struct Case {
    Vector3 at;
    float course;
  };
  // Courses count from +y and grow toward +x, so a target at +x lies at pi/2 and one at -x at
  // -pi/2.
  const Case still[] = {{Vector3(0.0f, 5000.0f, 3000.0f), 0.0f},
                        {Vector3(5000.0f, 0.0f, 3000.0f), kPiF / 2.0f},
                        {Vector3(-5000.0f, 0.0f, 3000.0f), -kPiF / 2.0f}};
  for (const Case& c : still) {
    heading(c.at, Vector3(0.0f, 0.0f, 0.0f), 200.0f, course, wanted, horizontal);
    EXPECT_NEAR(course, c.course, 1e-3f);
    EXPECT_FLOAT_EQ(wanted, 200.0f);
    EXPECT_NEAR(horizontal, 5000.0f, 0.5f);
  }
  heading(Vector3(0.0f, -5000.0f, 3000.0f), Vector3(), 200.0f, course, wanted, horizontal);
  // Straight behind, pi and -pi are the same course, so only the magnitude is checked.
  EXPECT_NEAR(std::fabs(course), kPiF, 1e-3f);
  // Away along +x faster than the aircraft: no course; twice the speed, aimed ahead of it
  // by distance / speed = 25 s of its flight.
  heading(Vector3(0.0f, 5000.0f, 3000.0f), Vector3(300.0f, 0.0f, 0.0f), 200.0f, course, wanted, horizontal);
  EXPECT_FLOAT_EQ(wanted, 400.0f);
  // In numbers: 5000 / 200 = 25 s, in which the target covers 7500 along x, giving atan2(7500,
  // 5000), about 0.98 rad.
  EXPECT_NEAR(course, std::atan2(300.0f * 25.0f, 5000.0f), 2e-2f);
  // Straight above: a heading all the same, along the target's course.
  heading(Vector3(0.0f, 0.0f, 5000.0f), Vector3(200.0f, 0.0f, 0.0f), 200.0f, course, wanted, horizontal);
  EXPECT_FLOAT_EQ(horizontal, 0.0f);
  EXPECT_TRUE(std::isfinite(course));
  EXPECT_NEAR(course, kPiF / 2.0f, 1e-3f);
  EXPECT_TRUE(std::isfinite(wanted));
}

}  // namespace
