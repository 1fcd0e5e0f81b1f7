// The value types of the camera computation: the polar turn and its limits, the angle
// helpers.
#include "view/camera_controls.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// Radians in one degree: multiply to get radians, divide to get degrees.
constexpr float kDeg = kPiF / 180.0f;

TEST(CameraControlsTest, ThePolarOffsetTurnsAboutTheCentreAndKeepsTheDistance) {
  struct Case {
    float azimuthDeg;
    float elevationDeg;
    Vector3 expected;
  };
  // The point lies 100 m south of the centre; headings turn from +y toward +x.
  const Case cases[] = {
      {0.0f, 0.0f, Vector3(0.0f, -100.0f, 0.0f)},
      {90.0f, 0.0f, Vector3(-100.0f, 0.0f, 0.0f)},
      {0.0f, 30.0f, Vector3(0.0f, -86.6025f, 50.0f)},
      {0.0f, 120.0f, Vector3(0.0f, 50.0f, 86.6025f)},  // over the top
  };
  // Each case starts from a fresh PolarOffset, so no turn adds to the one before. At 30 degrees of
  // elevation the 100 m arm gives y = -100 cos 30 = -86.6 and z = 100 sin 30 = 50.
  for (const Case& c : cases) {
    PolarOffset turn;
    turn.setAzimuth(c.azimuthDeg * kDeg);
    turn.setElevation(c.elevationDeg * kDeg);
    const Vector3 r = turn.apply(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, -100.0f, 0.0f));
    EXPECT_NEAR(r.x, c.expected.x, 1e-3f) << c.azimuthDeg << " " << c.elevationDeg;
    EXPECT_NEAR(r.y, c.expected.y, 1e-3f) << c.azimuthDeg << " " << c.elevationDeg;
    EXPECT_NEAR(r.z, c.expected.z, 1e-3f) << c.azimuthDeg << " " << c.elevationDeg;
  }
  PolarOffset turn;
  turn.setElevation(1.0f);
  const Vector3 centre(5.0f, 5.0f, 5.0f);
  // A point on the centre has no direction to turn, and must come back exactly, not as NaN from a
  // division by zero length.
  EXPECT_EQ(turn.apply(centre, centre), centre);
}

TEST(CameraControlsTest, ThePolarOffsetSnapsAnglesOutsideItsLimitsToTheNearerEnd) {
  PolarOffset turn;
  // An azimuth interval that wraps through pi: from 150 to -150 degrees.
  turn.setLimits(150.0f * kDeg, -150.0f * kDeg, -10.0f * kDeg, 40.0f * kDeg, 50.0f, 500.0f);
  turn.setAzimuth(170.0f * kDeg);
  EXPECT_NEAR(turn.azimuth(), 170.0f * kDeg, 1e-6f);
  // 100 degrees lies 50 from the 150 end and 110 from the -150 end, so it snaps to 150.
  turn.setAzimuth(100.0f * kDeg);
  EXPECT_NEAR(turn.azimuth(), 150.0f * kDeg, 1e-6f);
  turn.setAzimuth(-100.0f * kDeg);
  EXPECT_NEAR(turn.azimuth(), -150.0f * kDeg, 1e-6f);
  turn.setElevation(60.0f * kDeg);
  EXPECT_NEAR(turn.elevation(), 40.0f * kDeg, 1e-6f);
  turn.setDistance(1000.0f);
  EXPECT_FLOAT_EQ(turn.distance(), 500.0f);
}

TEST(CameraControlsTest, RampsAndAngleHelpers) {
  ClampedRamp ramp;
  // The FLT_MAX limits leave the ramp in effect unclamped.
  ramp.reset(10.0f, -FLT_MAX, FLT_MAX, 0.0);
  ramp.start(1.0, 2.0f);
  // Two seconds at 2 per second from 10 give 14; after the stop that value holds.
  EXPECT_FLOAT_EQ(ramp.valueAt(3.0), 14.0f);
  ramp.stop(3.0);
  EXPECT_FLOAT_EQ(ramp.valueAt(100.0), 14.0f);

  EXPECT_NEAR(wrapAngle(1.5f * kPiF), -0.5f * kPiF, 1e-5f);
  EXPECT_NEAR(wrapAngle(-1.5f * kPiF), 0.5f * kPiF, 1e-5f);
  EXPECT_FLOAT_EQ(wrapAngle(3.0f), 3.0f);
  // The angle of a zero vector is undefined in mathematics; the helper must settle on 0.
  EXPECT_EQ(safeAtan2(0.0f, 0.0f), 0.0f);
  // The cockpit pitch floor: -9 degrees ahead, 0 abeam, +9 behind.
  EXPECT_NEAR(pitchFloor(-30.0f * kDeg, 0.0f) / kDeg, -9.0f, 1e-4f);
  EXPECT_NEAR(pitchFloor(-30.0f * kDeg, kPiF) / kDeg, 9.0f, 1e-4f);
  // Straight ahead, the floor also depends on the first argument: -9 degrees at -30, -5.5 at 0.
  EXPECT_NEAR(pitchFloor(0.0f, 0.0f) / kDeg, -5.5f, 1e-4f);

  FlyInOffset flyIn;
  flyIn.init(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 100.0f, 0.0f), 2.0);
  EXPECT_NEAR(flyIn.offsetAt(2.0).y, 100.0f, 1e-4f);
  // The offset starts as the full 100 m between the points and has shrunk to 30 m after one
  // second.
  EXPECT_NEAR(flyIn.offsetAt(3.0).y, 30.0f, 1e-4f);
  FlyInOffset none;
  // Equal points leave no distance to fly in, so the offset is the default vector from the start.
  none.init(Vector3(1.0f, 1.0f, 1.0f), Vector3(1.0f, 1.0f, 1.0f), 0.0);
  EXPECT_EQ(none.offsetAt(0.0), Vector3());
}

}  // namespace
