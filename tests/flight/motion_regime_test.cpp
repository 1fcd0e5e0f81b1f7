#include <gtest/gtest.h>

#include <cmath>

#include "flight/aircraft_motion.h"
#include "flight/motion_regime.h"
#include "flight_fixture.h"

namespace {

using flight_test::vectorNear;

class MotionRegimeTest : public flight_test::FlightWorld {
 public:
  void SetUp() override {
    FlightWorld::SetUp();
    aircraft = makeAircraft();
  }
  // Makes a state record the read side as it is written.
  void commit(AircraftMotion::RegimeKind kind) {
    aircraft->writeState()._regime = aircraft->regime(kind);
    aircraft->markChanged();
    aircraft->commitState();
  }
  AircraftState& s() { return aircraft->writeState(); }
  MotionRegime& regime(AircraftMotion::RegimeKind kind) { return *aircraft->regime(kind); }

  std::unique_ptr<AircraftMotion> aircraft;
};

TEST_F(MotionRegimeTest, PositionsExtrapolateAtMostOnePointOneSeconds) {
  s()._onGround = 0;
  s()._posX.set(10.0, 100.0f, 10.0f, 2.0f);
  s()._posY.set(10.0, 0.0f, 0.0f, 0.0f);
  s()._posZ.set(10.0, 1000.0f, -5.0f, 0.0f);
  commit(AircraftMotion::kFlight);
  struct Case {
    double t, x, vx;
  };
  // Before the stamp the channel's own values; past 1.1 s no further.
  const Case cases[] = {{9.0, 100.0, 10.0}, {10.5, 105.25, 11.0}, {11.1, 112.21, 12.2}, {16.0, 112.21, 12.2}};
  for (const Case& c : cases) {
    EXPECT_NEAR(aircraft->linLocation(c.t).x, c.x, 1e-3) << c.t;
    EXPECT_NEAR(aircraft->linVelocity(c.t).x, c.vx, 1e-4) << c.t;
  }
  EXPECT_NEAR(aircraft->linLocation(16.0).z, 1000.0f - 5.5f, 1e-3f);
  // Tornado reports at most 200 m/s per axis.
  s()._posX.set(10.0, 0.0f, 250.0f, 0.0f);
  s()._posY.set(10.0, 0.0f, -300.0f, 0.0f);
  s()._posZ.set(10.0, 1000.0f, 10.0f, 0.0f);
  commit(AircraftMotion::kTornado);
  const Vector3 v = aircraft->linVelocity(10.0);
  EXPECT_EQ(v.x, 200.0f);
  EXPECT_EQ(v.y, -200.0f);
  EXPECT_EQ(v.z, 10.0f);
}

TEST_F(MotionRegimeTest, InMotionAboveAThousandthPerSecond) {
  struct Case {
    float rate, accel;
    bool moving;
  };
  const Case cases[] = {{0.0f, 0.0f, false}, {0.001f, -0.001f, false}, {0.0011f, 0.0f, true}, {0.0f, -0.0011f, true}};
  for (const Case& c : cases) {
    s()._posZ.set(1.0, 500.0f, c.rate, c.accel);
    commit(AircraftMotion::kFlight);
    EXPECT_EQ(aircraft->inMotion(1.0) != 0, c.moving) << c.rate << " " << c.accel;
    EXPECT_EQ(regime(AircraftMotion::kSpin).inMotion(1.0), c.moving);
  }
}

TEST_F(MotionRegimeTest, FlightAttitudeFollowsThePath) {
  s()._onGround = 0;
  // Climbing north-east at 30 degrees with the stored bank.
  const float climb = kPiF / 6;
  AircraftMotion::setAttitude(climb, 0.3f, kPiF / 4, s());
  s()._rollProfile.set(1.0, 0.3f, 0.0f, 0.0f);
  const float h = 100.0f * std::cos(climb);
  s()._posX.set(1.0, 0.0f, h * std::sin(kPiF / 4), 0.0f);
  s()._posY.set(1.0, 0.0f, h * std::cos(kPiF / 4), 0.0f);
  s()._posZ.set(1.0, 1000.0f, 100.0f * std::sin(climb), 0.0f);
  commit(AircraftMotion::kFlight);
  Orientation o = aircraft->angLocation(1.0);
  EXPECT_NEAR(o.yaw.value(), kPiF / 4, 1e-4f);
  EXPECT_NEAR(o.pitch.value(), climb, 1e-4f);
  // Without a bank change the roll is the one the stored wing axis carries.
  EXPECT_NEAR(o.roll.value(), 0.3f, 1e-4f);

  // A bank change turns the wing about the nose; an angle of attack raises the nose.
  AircraftMotion::setAttitude(0.0f, 0.0f, 0.0f, s());
  s()._posX.set(1.0, 0.0f, 0.0f, 0.0f);
  s()._posY.set(1.0, 0.0f, 100.0f, 0.0f);
  s()._posZ.set(1.0, 1000.0f, 0.0f, 0.0f);
  s()._rollProfile.set(1.0, 0.5f, 0.0f, 0.0f);
  s()._alphaProfile.set(1.0, 0.1f, 0.0f, 0.0f);
  commit(AircraftMotion::kFlight);
  o = aircraft->angLocation(1.0);
  EXPECT_NEAR(o.roll.value(), 0.5f, 0.01f);
  EXPECT_NEAR(o.pitch.value(), 0.1f * std::cos(0.5f), 0.01f);

  // Straight up: heading 0. Hovering in the air: the state's orientation.
  float speed = 0.0f;
  AircraftMotion::setAttitude(0.2f, 0.0f, 1.0f, s());
  o = regime(AircraftMotion::kFlight).attitude(0.0f, Vector3(0.0f, 0.0f, 50.0f), 0.0f, 0.0f, 0.0f, s(), speed);
  EXPECT_EQ(o.yaw.value(), 0.0f);
  EXPECT_NEAR(o.pitch.value(), kPiF / 2, 1e-4f);
  EXPECT_EQ(speed, 50.0f);
  o = regime(AircraftMotion::kFlight).attitude(0.0f, Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f, s(), speed);
  EXPECT_EQ(o.pitch.value(), 0.2f);
  EXPECT_EQ(o.yaw.value(), 1.0f);
  // The remote regime holds below 0.1 m/s as well.
  o = regime(AircraftMotion::kRemote).attitude(0.0f, Vector3(0.05f, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f, s(), speed);
  EXPECT_EQ(o.yaw.value(), 1.0f);
  EXPECT_FLOAT_EQ(speed, 0.05f);
}

TEST_F(MotionRegimeTest, RampAndProfileRegimes) {
  s()._pitchRamp.setTargetAndRate(2.0, -0.2f, -0.5236f, 0.1f);
  s()._rollRamp.min = -kPiF;
  s()._rollRamp.max = kPiF;
  s()._rollRamp.setTargetAndRate(2.0, 1.0f, 0.1f, 0.5f);
  s()._yawProfile.set(2.0, 0.5f, 1.0f, 1.0f);
  commit(AircraftMotion::kSpin);
  // Spin: everything extrapolates on the pitch ramp's clock, up to 3.5 s.
  Orientation o = aircraft->angLocation(4.0);
  EXPECT_NEAR(o.pitch.value(), -0.4f, 1e-5f);
  EXPECT_NEAR(o.roll.value(), 0.1f, 1e-5f);
  EXPECT_NEAR(o.yaw.value(), 2.5f, 1e-5f);
  o = aircraft->angLocation(10.0);
  EXPECT_NEAR(o.pitch.value(), -0.5236f, 1e-5f);

  // Remote with a received attitude: the three received angles.
  s()._hasRemoteAttitude = 1;
  s()._remotePitch.set(2.0, 0.1f, 0.0f, 0.0f);
  s()._remoteRoll.set(2.0, -0.2f, 0.0f, 0.0f);
  s()._remoteYaw.set(2.0, 4.0f, 0.0f, 0.0f);
  commit(AircraftMotion::kRemote);
  o = aircraft->angLocation(2.0);
  EXPECT_NEAR(o.pitch.value(), 0.1f, 1e-6f);
  EXPECT_NEAR(o.roll.value(), -0.2f, 1e-6f);
  EXPECT_NEAR(o.yaw.value(), 4.0f - 2.0f * kPiF, 1e-5f);

  // Tornado: pitch ramp, bank and heading profiles.
  s()._rollProfile.set(2.0, 0.7f, 0.0f, 0.0f);
  commit(AircraftMotion::kTornado);
  o = aircraft->angLocation(2.0);
  EXPECT_NEAR(o.roll.value(), 0.7f, 1e-6f);
  EXPECT_NEAR(o.pitch.value(), -0.2f, 1e-6f);
}

TEST_F(MotionRegimeTest, GroundTurnRunsOnACircleForItsRampTime) {
  // A right turn from heading 0 to pi/2 in 3 s about a pivot 30 m to the right.
  s()._turnHeading.min = -2 * kPiF;
  s()._turnHeading.max = 2 * kPiF;
  s()._turnHeading.setTargetAndRate(5.0, 0.0f, kPiF / 2, kPiF / 6);
  s()._turnCentre = Vector3(130.0f, 200.0f, 10.0f);
  s()._turnRadius = 30.0f;
  s()._turnSpeed = 8.0f;
  commit(AircraftMotion::kGroundTurn);
  EXPECT_TRUE(vectorNear(aircraft->linLocation(5.0), Vector3(100.0f, 200.0f, 10.0f)));
  EXPECT_TRUE(vectorNear(aircraft->linLocation(8.0), Vector3(130.0f, 230.0f, 10.0f)));
  EXPECT_TRUE(vectorNear(aircraft->linVelocity(8.0), Vector3(8.0f, 0.0f, 0.0f)));
  EXPECT_NEAR(aircraft->angLocation(6.5).yaw.value(), kPiF / 4, 1e-5f);
  EXPECT_EQ(aircraft->angLocation(6.5).pitch.value(), 0.0f);
  EXPECT_TRUE(aircraft->inMotion(7.99));
  EXPECT_FALSE(aircraft->inMotion(5.0 + s()._turnHeading.timeToTarget));
  // Radius 0 turns on the spot.
  s()._turnRadius = 0.0f;
  commit(AircraftMotion::kGroundTurn);
  EXPECT_TRUE(vectorNear(aircraft->linLocation(6.0), Vector3(130.0f, 200.0f, 10.0f)));
  // The update step advances the ramp of the state it writes.
  static_cast<GroundTurnRegime&>(regime(AircraftMotion::kGroundTurn)).advance(6.5);
  EXPECT_NEAR(s()._turnHeading.value, kPiF / 4, 1e-5f);
  EXPECT_EQ(s()._turnHeading.time, 6.5);
}

TEST(RotateAboutTest, RodriguesTurnsAboutTheAxis) {
  const Vector3 r = rotateAbout(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), kPiF / 2);
  EXPECT_NEAR(r.x, 0.0f, 1e-6f);
  EXPECT_NEAR(r.y, 1.0f, 1e-6f);
  const Vector3 same = rotateAbout(Vector3(0.0f, 0.0f, 2.0f), Vector3(0.0f, 0.0f, 1.0f), 1.0f);
  EXPECT_NEAR(same.z, 2.0f, 1e-6f);
}

}  // namespace
