/*
 * Checks the geometry helpers of the motion code against values worked out by hand: time to cover
 * a distance, nearest point on a segment, attitude to direction, angle wrapping, and the placing
 * of objects on terrain. The pure functions run as plain tests over small tables. The terrain
 * tests use a fixture and first choose a terrain, or none, since the height and placement
 * functions read whichever one is currently installed. The last test checks the terrain double
 * itself, on which the others rely.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/motion_geometry.h"
#include "motion/motion_terrain.h"
#include "motion_world.h"

namespace motion_test {
namespace {

using GeometryTest = MotionWorld;

// Solves v*t + a*t*t/2 = d. With 30, -2 and 200 the roots are 10 and 20 s and the earlier one
// counts. With 10, -2 and 100 there is no real root, and the answer falls back to distance over
// speed, 10 s. Without acceleration the sign of the speed is ignored, so -10 also gives 10 s, and
// with no speed either the time is kSimTimeNever.
TEST(TimeToCoverTest, SmallestNonNegativeRootOrTheFixedAnswers) {
  const struct {
    float v, a, d;
    SimTime expected;
  } cases[] = {
      {20, 2, 0, 0.0},     {0, 0, 100, kSimTimeNever}, {10, 0, 100, 10.0}, {-10, 0, 100, 10.0},
      {0, 2, 100, 10.0},   {10, -2, 100, 10.0},        {10, -1, 50, 10.0}, {30, -2, 200, 10.0},
      {10, 2, 200, 10.0},  {20, -2, 75, 5.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(timeToCover(c.v, c.a, c.d), c.expected, 1e-4) << c.v << " " << c.a << " " << c.d;
}

// The two ends are treated differently. Beyond b the result is b, but behind a it is the point
// itself, as it is for a point within a few centimetres of the line. A caller that measures the
// distance to the result gets zero in those cases.
TEST(ClosestPointTest, ProjectionClampedAtTheEndAndThePointItselfOnTheLineOrBehind) {
  const Vector3 a(0, 0, 0), b(10, 0, 0);
  const struct {
    Vector3 p, expected;
  } cases[] = {
      {{5, 3, 0}, {5, 0, 0}},       {{15, 3, 0}, {10, 0, 0}}, {{-5, 3, 0}, {-5, 3, 0}},
      {{5, 0.05f, 0}, {5, 0.05f, 0}}, {{2, 0, 4}, {2, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_TRUE(nearVector(closestPointOnSegment(c.p, a, b), c.expected, 1e-5f));
  // A segment shorter than 0.1 m is its start point.
  EXPECT_EQ(closestPointOnSegment(Vector3(5, 5, 0), a, Vector3(0.05f, 0, 0)), a);
}

// Angles are in radians, with yaw counted from north (+y) toward east (+x) and positive pitch
// raising the nose. This gives x = sin(yaw)cos(pitch), y = cos(yaw)cos(pitch) and z = sin(pitch).
TEST(ForwardVectorTest, TheBodyAxisTurnedByPitchAndYaw) {
  const float half = kPiF / 2.0f;
  const struct {
    Orientation o;
    Vector3 expected;
  } cases[] = {
      {Orientation(0, 0, 0), {0, 1, 0}},
      {Orientation(0, 0, half), {1, 0, 0}},
      {Orientation(0, 0, -half), {-1, 0, 0}},
      {Orientation(half, 0, 0), {0, 0, 1}},
      {Orientation(0.3f, 0, 1.0f), {std::sin(1.0f) * std::cos(0.3f), std::cos(1.0f) * std::cos(0.3f), std::sin(0.3f)}},
      // Roll turns the body about its forward axis: the axis itself stays.
      {Orientation(0, 0.7f, 0), {0, 1, 0}},
  };
  for (const auto& c : cases) EXPECT_TRUE(nearVector(forwardVector(c.o), c.expected, 1e-5f));
}

// The result is the second angle minus the first, brought back by a full turn where needed: from 3
// to -3 the raw -6 becomes about 0.28. The zero vector has no direction, and safeAtan2 answers 0
// for it.
TEST(WrapAngleTest, DifferencesComeBackIntoHalfATurn) {
  EXPECT_NEAR(wrapAngleDifference(3.0f, -3.0f), 2.0f * kPiF - 6.0f, 1e-5);
  EXPECT_NEAR(wrapAngleDifference(-3.0f, 3.0f), 6.0f - 2.0f * kPiF, 1e-5);
  EXPECT_NEAR(wrapAngleDifference(0.5f, 1.5f), 1.0f, 1e-6);
  EXPECT_NEAR(wrapAngleDifference(0.0f, 7.0f), 7.0f - 2.0f * kPiF, 1e-5);
  EXPECT_EQ(safeAtan2(0.0, 0.0), 0.0);
  EXPECT_NEAR(safeAtan2(1.0, 0.0), kPiF / 2.0f, 1e-6);
}

TEST_F(GeometryTest, PlacementByEntityKind) {
  useTerrain(TestTerrain::flat(40.0f));
  const Orientation tilted(0.45f, 0.2f, 1.0f);
  const Vector3 at(10, 20, 500);
  const struct {
    int kind;
    float pitch, roll;
  } cases[] = {
      {EK_GROUND, 0.0f, 0.0f},          // laid onto the flat ground
      {EK_AIRCRAFT, 0.1f, 0.2f},        // keeps two ninths of its pitch
      {EK_HELICOPTER, -10.0f * kPiF / 180.0f, 0.2f},
      {EK_BOAT, 0.0f, 0.0f},
      {EK_WEAPON, 0.45f, 0.2f},
      {EK_HUMAN, 0.0f, 0.0f},
      {EK_OTHER, 0.45f, 0.2f},
  };
  for (const auto& c : cases) {
    const SixDegFreedom placed = placeByEntityKind(c.kind, at, tilted, forwardVector(tilted), 5.0f);
    EXPECT_FLOAT_EQ(placed.linVec.x, 10.0f) << c.kind;
    EXPECT_FLOAT_EQ(placed.linVec.y, 20.0f) << c.kind;
    // The height of 500 m passed in is dropped for each kind: 40 m of ground plus the 5 m offset
    // give 45 m.
    EXPECT_FLOAT_EQ(placed.linVec.z, 45.0f) << c.kind;
    EXPECT_NEAR(placed.angVec.pitch.value(), c.pitch, 1e-5) << c.kind;
    EXPECT_NEAR(placed.angVec.roll.value(), c.roll, 1e-5) << c.kind;
    EXPECT_NEAR(placed.angVec.yaw.value(), 1.0f, 1e-6) << c.kind;
  }
}

TEST_F(GeometryTest, AGroundVehicleLiesOnTheSlope) {
  // The ground rises 0.2 m per metre northward and 0.1 m eastward.
  useTerrain(TestTerrain::slope(100.0f, 0.1f, 0.2f));
  // The normal of z = 100 + 0.1x + 0.2y, used below to test whether an axis lies in the surface:
  // its dot product with the normal is then zero.
  const Vector3 n = Vector3(-0.1f, -0.2f, 1.0f).normalized();
  for (float yaw : {0.0f, 0.8f, -2.0f, 3.0f}) {
    SixDegFreedom pose = poseAt(50, 50, 0, 0, 0, yaw);
    placeOnTerrain(EK_GROUND, pose, 0.0f);
    EXPECT_NEAR(pose.linVec.z, 100.0f + 5.0f + 10.0f, 1e-3) << yaw;
    // Compared through Angle, so that both sides are in the same representation whatever range it
    // keeps.
    EXPECT_NEAR(pose.angVec.yaw.value(), Angle(yaw).value(), 1e-6) << yaw;
    // Its forward and right axes lie in the surface (to within the small turn that keeping
    // the heading costs on a slope of this steepness).
    const Transform4x4 m = poseAttitude(pose);
    EXPECT_NEAR(m.row(1).dot(n), 0.0f, 5e-3) << yaw;
    EXPECT_NEAR(m.row(0).dot(n), 0.0f, 5e-3) << yaw;
    // The two dot products would also accept a vehicle lying on its roof; the sign of the up axis
    // rules that out.
    EXPECT_GT(m.row(2).z, 0.0f) << yaw;
  }
  // Heading uphill the nose rises; downhill it dips.
  SixDegFreedom uphill = poseAt(0, 0, 0);
  EXPECT_GT(placeOnTerrain(EK_GROUND, uphill, 0.0f).angVec.pitch.value(), 0.0f);
  SixDegFreedom downhill = poseAt(0, 0, 0, 0, 0, kPiF);
  EXPECT_LT(placeOnTerrain(EK_GROUND, downhill, 0.0f).angVec.pitch.value(), 0.0f);
}

TEST_F(GeometryTest, WithoutATerrainObjectsStandAtTheFallbackHeightAndKeepTheirHeading) {
  noTerrain();
  EXPECT_FLOAT_EQ(terrainHeightAt(Vector3(1, 2, 3)), kNoTerrainHeight);
  EXPECT_FLOAT_EQ(terrainHeightUnder(poseAt(1, 2, 3)), kNoTerrainHeight);
  // Relies on the kinds being consecutive numbers from EK_GROUND to EK_OTHER; a kind added outside
  // that range would not be covered.
  for (int kind = EK_GROUND; kind <= EK_OTHER; ++kind) {
    SixDegFreedom pose = poseAt(5, 6, 300, 0, 0, 1.2f);
    placeOnTerrain(kind, pose, 0.0f);
    EXPECT_FLOAT_EQ(pose.linVec.z, kNoTerrainHeight) << kind;
    EXPECT_NEAR(pose.angVec.yaw.value(), 1.2f, 1e-6) << kind;
  }
  float h = 0.0f;
  const Orientation level = attitudeFromTerrain(Vector3(0, 0, 0), 0.7f, h);
  EXPECT_EQ(level.pitch.value(), 0.0f);
  EXPECT_EQ(level.roll.value(), 0.0f);
  EXPECT_NEAR(level.yaw.value(), 0.7f, 1e-6);
  EXPECT_FLOAT_EQ(h, kNoTerrainHeight);
}

TEST_F(GeometryTest, AFacadeWithoutAnEngineCountsAsNoTerrain) {
  BrixAPI idle;
  // A facade is installed here, yet motionTerrain() must still answer null, so callers need only
  // that one null test to cover both situations.
  setMotionTerrain(&idle);
  EXPECT_EQ(motionTerrain(), nullptr);
  EXPECT_FLOAT_EQ(terrainHeightAt(Vector3(1, 2, 3)), kNoTerrainHeight);
}

TEST_F(GeometryTest, TheTerrainDoubleBlocksSightOverTheRidgeAndKnowsItsKinds) {
  TestTerrain& ridge = useTerrain(TestTerrain::ridge(0.0f, 1000.0f, 300.0f, 200.0f));
  BrixAPI* facade = motionTerrain();
  ASSERT_NE(facade, nullptr);
  float hx = 0, hy = 0, hz = 0;
  // The sight line at 50 m meets the near slope, which starts 200 m before the crest at 1000 m;
  // the result is 0 and the point of contact comes back through the last three arguments. At 400 m
  // it clears the 300 m crest and the result is 1.
  EXPECT_EQ(facade->LineOfSight(0, 0, 50, 0, 2000, 50, &hx, &hy, &hz), 0);
  EXPECT_GT(hy, 800.0f);
  EXPECT_LT(hy, 1000.0f);
  EXPECT_EQ(facade->LineOfSight(0, 0, 400, 0, 2000, 400, &hx, &hy, &hz), 1);
  ridge.setKind(250, 150, 2);
  EXPECT_EQ(facade->IsTerrainOfKind(250, 150, 2), 1);
  EXPECT_EQ(facade->IsTerrainOfKind(250, 150, 1), 0);
  // A point 200 m to the west is unaffected, so setKind marks a limited area and not the whole
  // terrain.
  EXPECT_EQ(facade->IsTerrainOfKind(50, 150, 2), 0);
}

}  // namespace
}  // namespace motion_test
