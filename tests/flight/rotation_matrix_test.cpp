/*
 * Pins down the rotation built from pitch, roll and yaw: transform takes world axes to body axes,
 * transformBack the reverse. Single-angle cases fix the signs; compound angles then check only
 * that length and the round trip survive.
 */
#include <gtest/gtest.h>

#include "flight/rotation_matrix.h"

namespace {

// The default tolerance suits expected values written to four decimals.
void expectNear(const Vector3& got, const Vector3& want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(RotationMatrixTest, ZeroAnglesAreTheIdentity) {
  RotationMatrix m(0.0f, 0.0f, 0.0f);
  Vector3 v(1.5f, -2.0f, 3.25f), out;
  m.transform(v, out);
  EXPECT_EQ(out, v);
  m.transformBack(v, out);
  EXPECT_EQ(out, v);
}

TEST(RotationMatrixTest, BodyAxesInWorldAxes) {
  struct Case {
    float pitch, roll, yaw;
    Vector3 body, world;
  };
  // One angle per row keeps each sign readable: yaw 0.5 takes body y to (sin 0.5, cos 0.5, 0) =
  // (0.4794, 0.8776, 0), so positive yaw swings it toward world x.
  const Case cases[] = {
      {0.0f, 0.0f, 0.5f, {0, 1, 0}, {0.4794f, 0.8776f, 0}},
      {0.0f, 0.0f, 0.5f, {1, 0, 0}, {0.8776f, -0.4794f, 0}},
      {0.3f, 0.0f, 0.0f, {0, 1, 0}, {0, 0.9553f, 0.2955f}},
      {0.3f, 0.0f, 0.0f, {0, 0, 1}, {0, -0.2955f, 0.9553f}},
      {0.0f, 0.4f, 0.0f, {1, 0, 0}, {0.9211f, 0, -0.3894f}},
      {0.0f, 0.4f, 0.0f, {0, 0, 1}, {0.3894f, 0, 0.9211f}},
      {0.0f, 0.0f, 1.5707963f, {0, 1, 0}, {1, 0, 0}},
      {0.0f, 0.0f, 1.5707963f, {1, 0, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pitch << " " << c.roll << " " << c.yaw);
    RotationMatrix m(c.pitch, c.roll, c.yaw);
    Vector3 world, body;
    m.transformBack(c.body, world);
    expectNear(world, c.world);
    m.transform(c.world, body);
    expectNear(body, c.body);
  }
}

TEST(RotationMatrixTest, ToBodyAndBackReturnsTheVector) {
  const float angles[][3] = {{0.2f, -1.1f, 2.9f}, {-1.4f, 3.0f, -0.7f}, {1.0f, 0.5f, 6.0f}};
  const Vector3 v(120.0f, -35.5f, 9.81f);
  for (const auto& a : angles) {
    RotationMatrix m(a[0], a[1], a[2]);
    Vector3 body, back;
    m.transform(v, body);
    // A rotation keeps length; the looser 1e-3 allows for float rounding on a vector about 125
    // long.
    EXPECT_NEAR(body.length(), v.length(), 1e-3f);
    m.transformBack(body, back);
    expectNear(back, v, 1e-3f);
  }
}

}  // namespace
