/*
 * Checks the geometry helpers against values worked out by hand: angle reduction, vectors,
 * row-vector transforms, planes and orientations. The transform tests lean on one convention: rows
 * 0 to 2 hold the turned axes, elements 12 to 14 the translation, and a new call acts along the
 * axes as they already stand. Two yaw signs meet here, since rotate() turns x toward y while the
 * yaw of a pose counts from north toward east.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kernel/math_types.h"

namespace {

constexpr float kPi = kPiF;
constexpr float kTolerance = 1e-5f;

float deg(float d) { return d * kPi / 180.0f; }

struct AngleCase {
  float input;
  float expected;
};

// A value above pi loses one full turn, but a value below minus pi is left alone: 3pi/2 becomes
// -pi/2, yet -3pi/2 stays. Pi itself is not reduced.
TEST(AngleTest, ReducesWithOneSubtractionAbovePi) {
  const AngleCase cases[] = {
      {3 * kPi / 2, -kPi / 2}, {-3 * kPi / 2, -3 * kPi / 2}, {2 * kPi, 0.0f}, {kPi, kPi},
      {0.5f, 0.5f},            {-kPi / 4, -kPi / 4},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Angle(c.input).value(), c.expected, kTolerance) << c.input;
  }
  EXPECT_NEAR((-Angle(kPi / 2)).value(), -kPi / 2, kTolerance);
  EXPECT_EQ(Angle::makeRaw(7.0f).value(), 7.0f);
}

TEST(AngleTest, DegreesReduceWith360And180) {
  const AngleCase cases[] = {{270.0f, -90.0f}, {540.0f, 180.0f}, {180.0f, 180.0f}, {-270.0f, -270.0f}, {45.0f, 45.0f}};
  // The tolerance is wider than kTolerance because neighbouring floats near 270 are about 3e-5
  // apart.
  for (const auto& c : cases) EXPECT_NEAR(AngleDeg(c.input).value(), c.expected, 1e-4f) << c.input;
  EXPECT_NEAR(AngleDeg(90.0f).toRadians().value(), kPi / 2, kTolerance);
  EXPECT_NEAR(Angle(kPi / 2).toDegrees().value(), 90.0f, 1e-4f);
}

// The result is the second angle minus the first, brought back by a full turn: 10 - 350 = -340
// becomes 20, and 170 - (-170) = 340 becomes -20.
TEST(AngleTest, DifferenceLiesInMinusPiToPi) {
  EXPECT_NEAR(angleDifference(deg(350), deg(10)), deg(20), kTolerance);
  EXPECT_NEAR(angleDifference(deg(10), deg(350)), deg(-20), kTolerance);
  EXPECT_NEAR(angleDifference(deg(-170), deg(170)), deg(-20), kTolerance);
}

TEST(Vector3Test, ZeroVectorNormalisesToItself) {
  Vector3 zero;
  EXPECT_EQ(zero.normalized(), zero);
  // A zero vector reports the factor 1 instead of dividing by zero, which is why normalising it
  // gives zero again.
  EXPECT_EQ(zero.inverseLength(), 1.0f);
  Vector3 v(3, 4, 0);
  EXPECT_FLOAT_EQ(v.length(), 5.0f);
  EXPECT_FLOAT_EQ(v.inverseLength(), 0.2f);
  EXPECT_FLOAT_EQ(v.normalized().x, 0.6f);
  EXPECT_EQ(Vector3(1, 0, 0).cross(Vector3(0, 1, 0)), Vector3(0, 0, 1));
  EXPECT_FLOAT_EQ(distanceSquared(Vector3(1, 1, 1), Vector3(2, 3, 4)), 14.0f);
  EXPECT_EQ(scaleVector(2.0f, v), Vector3(6, 8, 0));
}

TEST(TransformTest, ZeroRotationLeavesTransformUnchanged) {
  Transform4x4 t;
  t.translateXYZ(1, 2, 3);
  Transform4x4 before = t;
  t.rotate(Orientation(0, 0, 0));
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(t.m[i], before.m[i]);
}

TEST(TransformTest, RowVectorRotationsAndTranslation) {
  // rotateZ by 90 degrees turns the x axis (row 0) into +y.
  Transform4x4 t;
  t.rotateZ(kPi / 2);
  Vector3 p = transformPoint(Vector3(1, 0, 0), t);
  EXPECT_NEAR(p.x, 0.0f, kTolerance);
  EXPECT_NEAR(p.y, 1.0f, kTolerance);
  // Translation is taken along the rotated axes.
  t.translateXYZ(2, 0, 0);
  // Row 0 is now (0, 1, 0), so a move of 2 along x lands in the y element of the translation.
  EXPECT_NEAR(t.m[12], 0.0f, kTolerance);
  EXPECT_NEAR(t.m[13], 2.0f, kTolerance);
  Transform4x4 x;
  x.rotateX(kPi / 2);
  Vector3 q = transformPoint(Vector3(0, 1, 0), x);
  EXPECT_NEAR(q.z, 1.0f, kTolerance);
  Transform4x4 y;
  y.rotateY(kPi / 2);
  Vector3 r = transformPoint(Vector3(1, 0, 0), y);
  EXPECT_NEAR(r.z, -1.0f, kTolerance);
  // The transpose of a pure rotation is its inverse, so it must bring r back to the starting
  // point.
  y.transpose();
  Vector3 back = transformPoint(r, y);
  EXPECT_NEAR(back.x, 1.0f, kTolerance);
}

TEST(TransformTest, RotateAppliesYawThenPitchThenRoll) {
  // The arguments are pitch, roll and yaw. All three differ, so a swapped axis or order would show
  // up in the matrix.
  Orientation o(0.3f, -0.4f, 1.1f);
  Transform4x4 combined;
  combined.translateXYZ(5, 6, 7);
  Transform4x4 stepwise = combined;
  combined.rotate(o);
  stepwise.rotateZ(1.1f);
  stepwise.rotateX(0.3f);
  stepwise.rotateY(-0.4f);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(combined.m[i], stepwise.m[i]) << i;
  // The forward axis of a pose turned by heading h (negated yaw) points at (sin h, cos h).
  Transform4x4 heading;
  heading.rotate(Orientation(0, 0, -kPi / 6));
  EXPECT_NEAR(heading.row1().x, std::sin(kPi / 6), kTolerance);
  EXPECT_NEAR(heading.row1().y, std::cos(kPi / 6), kTolerance);
}

// The coefficients describe z = a*x + b*y + c: the first point gives c = 1, a step in x adds 1 and
// a step in y adds 2.
TEST(PlaneTest, ThroughThreePointsAndCollinear) {
  PlaneCoefficients p = planeThroughPoints({0, 0, 1}, {1, 0, 2}, {0, 1, 3});
  EXPECT_FLOAT_EQ(p.a, 1.0f);
  EXPECT_FLOAT_EQ(p.b, 2.0f);
  EXPECT_FLOAT_EQ(p.c, 1.0f);
  // Seen from above these points lie on one line, so no slope can be solved; the result is a level
  // plane at the height of the first point.
  PlaneCoefficients line = planeThroughPoints({0, 0, 7}, {1, 1, 2}, {2, 2, 3});
  EXPECT_EQ(line.a, 0.0f);
  EXPECT_EQ(line.b, 0.0f);
  EXPECT_EQ(line.c, 7.0f);
}

TEST(OrientationTest, LookAlong) {
  Orientation o;
  o.lookAlong({0, 0, 1}, {1, 0, 0});
  EXPECT_NEAR(o.pitch.value(), 0.0f, kTolerance);
  EXPECT_NEAR(o.roll.value(), 0.0f, kTolerance);
  EXPECT_NEAR(o.yaw.value(), kPi / 2, kTolerance);
  o.lookAlong({1, 0, 0}, {0, 1, 0});
  EXPECT_NEAR(o.pitch.value(), 0.0f, kTolerance);
  EXPECT_NEAR(o.roll.value(), kPi / 2, kTolerance);
  EXPECT_NEAR(o.yaw.value(), 0.0f, kTolerance);
}

TEST(AxisRotationTest, QuarterTurnAboutZThroughCentre) {
  AxisRotation rotation({0, 0, 2});  // any length: the axis is normalised
  // The offset from the centre (1, 0, 5) turns into (0, 1, 5), and adding the centre back gives
  // (1, 2, 5).
  Vector3 p = rotation.rotatePoint(kPi / 2, 1.0, {2, 1, 5}, {1, 1, 0});
  EXPECT_NEAR(p.x, 1.0f, kTolerance);
  EXPECT_NEAR(p.y, 2.0f, kTolerance);
  EXPECT_NEAR(p.z, 5.0f, kTolerance);
}

}  // namespace

TEST(PoseTransform, PlacesOffsetsAlongTheHeadingFromNorthTowardEast) {
  SixDegFreedom pose;
  pose.linVec = Vector3(10, 20, 30);
  pose.angVec = Orientation(0.0f, 0.0f, 1.5707964f);  // heading east
  const Vector3 ahead = transformPoint(Vector3(0, 1, 0), poseTransform(pose));
  EXPECT_NEAR(ahead.x, 11.0f, 1e-5f);
  EXPECT_NEAR(ahead.y, 20.0f, 1e-5f);
  EXPECT_NEAR(ahead.z, 30.0f, 1e-5f);
  const Vector3 forward = poseAttitude(pose).row1();
  EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
}
