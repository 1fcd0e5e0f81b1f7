/*
 * Checks the stop conditions that end control loops, by calling test directly with made-up poses
 * instead of flying. The plain ones compare the aircraft's pose with a target pose; others
 * remember earlier calls, combine two conditions, or look up a target aircraft by key through the
 * fixture's target table. A result of 1 means that the loop should end. The conditions with memory
 * depend on the order of the calls, so their steps cannot be rearranged.
 */
#include <cmath>

#include "autopilot_fixture.h"
#include "entity/entity.h"

namespace {

using autopilot_test::AutopilotWorld;

// Orientation is left at its default, since these tests vary only the position.
SixDegFreedom at(float x, float y, float z) { return SixDegFreedom{Vector3(x, y, z), Orientation()}; }

// The cases sit on either side of each limit, and the limits are exclusive: 249 m from the target
// height counts as reached, 250 m does not.
TEST(LoopConditions, AltitudeAndRadiusTests) {
  const SixDegFreedom target = at(0.0f, 0.0f, 1000.0f);
  struct Case {
    LoopCondition* condition;
    SixDegFreedom point;
    std::int32_t expected;
  };
  AltitudeReachedCondition reached;
  AltitudeWithinCondition within;
  within.tolerance = 50.0f;
  AltitudeOffsetCondition offset;
  offset.offset = 500.0f;
  AboveTargetCondition above;
  // The limit is 1000 + 1828.8 = 2828.8 m, so 2829 holds and 2828 does not.
  above.offset = 1828.8f;
  WithinRadiusCondition radius;
  // Only the horizontal distance counts: (60, 79) is about 99.2 m away and holds even at a height
  // of 9000 m, while (60, 80) is exactly 100 m and fails.
  radius.radius = 100.0f;
  // The base class itself serves as a condition that does not hold, even exactly at the target.
  LoopCondition never;
  const Case cases[] = {
      {&reached, at(0.0f, 0.0f, 1249.0f), 1}, {&reached, at(0.0f, 0.0f, 1250.0f), 0},
      {&reached, at(0.0f, 0.0f, 751.0f), 1},  {&within, at(0.0f, 0.0f, 1049.0f), 1},
      {&within, at(0.0f, 0.0f, 1050.0f), 0},  {&offset, at(0.0f, 0.0f, 1700.0f), 1},
      {&offset, at(0.0f, 0.0f, 1000.0f), 0},  {&above, at(0.0f, 0.0f, 2829.0f), 1},
      {&above, at(0.0f, 0.0f, 2828.0f), 0},   {&radius, at(60.0f, 79.0f, 9000.0f), 1},
      {&radius, at(60.0f, 80.0f, 0.0f), 0},   {&never, at(0.0f, 0.0f, 1000.0f), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point.linVec.z);
    EXPECT_EQ(c.condition->test(0.0, &c.point, 0, &target), c.expected);
  }
}

// One object is used for all the steps because each result depends on the call before. At 1500 m
// it arms, at 1400 m it is still closing, and at 1410 m the distance has grown, so the point
// counts as passed.
TEST(LoopConditions, PassedPointArmsInsideTheRadiusAndHoldsOnceFarther) {
  PassedPointCondition passed;
  const SixDegFreedom target = at(0.0f, 0.0f, 0.0f);
  struct Step {
    float distance;
    std::int32_t result;
    std::int32_t armed;
  };
  const Step steps[] = {{2000.0f, 0, 0}, {1500.0f, 0, 1}, {1400.0f, 0, 1}, {1410.0f, 1, 1}};
  for (const Step& s : steps) {
    // The 500 m of height is left out of the measure: the recorded distance is 1410, not the
    // slanted 1496.
    const SixDegFreedom p = at(s.distance, 0.0f, 500.0f);
    EXPECT_EQ(passed.test(0.0, &p, 0, &target), s.result) << s.distance;
    EXPECT_EQ(passed.armed, s.armed);
  }
  EXPECT_FLOAT_EQ(passed.recordedDistance, 1410.0f);
  passed.reset();
  const SixDegFreedom inside = at(1000.0f, 0.0f, 0.0f), outside = at(1900.0f, 0.0f, 0.0f);
  // Called for its effect only: it arms the condition at 1000 m, so that the next call at 1900 m
  // counts as leaving.
  passed.test(0.0, &inside, 0, &target);
  EXPECT_EQ(passed.test(0.0, &outside, 0, &target), 1) << "left the radius while armed";

  // The combination keeps the passed-point record current even while the altitude holds.
  PassedOrAltitudeCondition either;
  const SixDegFreedom high = at(1000.0f, 0.0f, 100.0f);
  EXPECT_EQ(either.test(0.0, &high, 0, &target), 1);
  EXPECT_EQ(either.passed.armed, 1);
}

TEST(LoopConditions, EitherAsksTheSecondOnlyWhenTheFirstFails) {
  AltitudeReachedCondition reached;
  WithinRadiusCondition radius;
  EitherCondition either;
  either.first = &reached;
  either.second = &radius;
  const SixDegFreedom target = at(0.0f, 0.0f, 0.0f), near = at(0.0f, 10.0f, 0.0f), far = at(0.0f, 5000.0f, 0.0f);
  // A marker value: if the second condition were asked it would overwrite the 7, so finding it
  // unchanged shows that the first one settled the result.
  radius.inside = 7;
  EXPECT_EQ(either.test(0.0, &near, 0, &target), 1);
  EXPECT_EQ(radius.inside, 7) << "not asked";
  // Fails both parts, 9000 m off in height and 5000 m away. The point after it is just as far but
  // at the target's height, so the first part alone makes it hold.
  const SixDegFreedom farHigh = at(0.0f, 5000.0f, 9000.0f);
  EXPECT_EQ(either.test(0.0, &farHigh, 0, &target), 0);
  EXPECT_EQ(either.test(0.0, &far, 0, &target), 1);
}

// The target-aircraft conditions look the target up by its key on every test; a key that
// names nothing any more ends the loop as the target gone.
class TargetConditions : public AutopilotWorld {};

TEST_F(TargetConditions, RangeAndElevationOfATargetAndTheTargetGone) {
  // Declared before the entity so that the model factory and its link outlive the motion that is
  // created through them.
  FlightMotionModels models;
  UpLink<MotionModelFactory>::Scope modelsLink(&models);
  CEntity targetEntity;
  targetEntity.setMotion(std::make_unique<MMotion>(&targetEntity, EK_AIRCRAFT));
  MMotion* unit = targetEntity.motion();
  ASSERT_NE(unit->setMotionType(MT_AIRCRAFT), nullptr);
  unit->switchToPendingMotionAt(now(), SixDegFreedom{Vector3(0.0f, 3000.0f, 3000.0f), Orientation()},
                                Vector3(0.0f, 200.0f, 0.0f));
  constexpr std::int32_t kKey = 0x10203;
  // The table holds a plain pointer; the motion stays owned by targetEntity.
  targets.motions[kKey] = unit;

  TargetRangeCondition range;
  range.range = 3708.0f;
  TargetElevationCondition elevation;
  elevation.threshold = 35.0f * kPiF / 180.0f;
  const SixDegFreedom none = at(0.0f, 0.0f, 0.0f);
  // From 1500 m up, the range is about 3354 m, inside 3708, and the elevation about 26.6 degrees,
  // under the threshold of 35. Time does not advance in this test, so the target's 200 m/s does
  // not shift these numbers.
  struct Case {
    SixDegFreedom own;
    std::int32_t inRange;
    std::int32_t above;
  };
  // The target at (0, 3000, 3000): 4243 m and 45 degrees up from the origin.
  const Case cases[] = {{at(0.0f, 0.0f, 0.0f), 0, 1}, {at(0.0f, 0.0f, 1500.0f), 1, 0}, {at(0.0f, 0.0f, 3000.0f), 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own.linVec.z);
    EXPECT_EQ(range.test(now(), &c.own, kKey, &none), c.inRange);
    EXPECT_EQ(elevation.test(now(), &c.own, kKey, &none), c.above);
  }
  const SixDegFreedom point = at(0.0f, 100.0f, 0.0f);
  EXPECT_EQ(range.test(now(), &none, 0, &point), 1) << "argument 0: the target point";
  // Only the key goes; the entity is still alive. From the origin the range test gave 0 while the
  // key was known, so the 1 now comes from the failed lookup.
  targets.motions.erase(kKey);
  EXPECT_EQ(range.test(now(), &none, kKey, &none), 1) << "the target is gone";
  EXPECT_EQ(elevation.test(now(), &none, kKey, &none), 1) << "the target is gone";
}

}  // namespace
