#include <gtest/gtest.h>

#include <cmath>

#include "motion/tv_missile_motion.h"
#include "weapon_motion_world.h"

namespace {

using namespace motion_test;

constexpr float kDegree = 3.14159265f / 180.0f;

class TvMissileMotionTest : public WeaponMotionWorld {
 protected:
  TvMissileMotion& missile(const Orientation& attitude = Orientation(), const Vector3& from = {0, 0, 1000}) {
    CEntity& e = addWeapon(ObjectTypes::GuidedWeapon, 630, MT_TV_MISSILE, from);
    auto& m = motionOf<TvMissileMotion>(e);
    m.startModelMotion(now(), SixDegFreedom{from, attitude}, forwardOf(attitude).scaled(250.0f));
    return m;
  }
  static Vector3 forwardOf(const Orientation& o) { return bodyForward(o); }
  static MotionInput stick(const SimTime& t, float pitch, float yaw) {
    MotionInput input;
    input.type = MI_JOYSTICK;
    input.time = t;
    input.value1 = pitch;
    input.value2 = yaw;
    return input;
  }
};

TEST_F(TvMissileMotionTest, TheSpeedProgrammeAndTheLaunchAttitude) {
  Orientation attitude;
  attitude.yaw = Angle(1.0f);
  attitude.pitch = Angle(0.1f);
  TvMissileMotion& m = missile(attitude);
  EXPECT_EQ(m.motionType(), MT_TV_MISSILE);
  for (double tau : {0.0, 2.0, 4.5}) EXPECT_NEAR(m.pathDistance(tau), 250.0 * tau + 10.0 * tau * tau, 1e-2);
  EXPECT_NEAR(m.absVelocity(now() + 6.0), 350.0f, 1e-3);
  EXPECT_DOUBLE_EQ(m.state()._poweredTime, 91.0);
  // The first update keeps the launch attitude: the flight leaves along it.
  EXPECT_NEAR(m.state()._orientation.yaw.value(), 1.0f, 1e-6);
  EXPECT_NEAR(m.state()._orientation.pitch.value(), 0.1f, 1e-6);
  EXPECT_TRUE(nearVector(m.location(now() + 1.0).linVec, Vector3(0, 0, 1000) + forwardOf(attitude).scaled(260.0f), 0.1f));
  const Vector3 launcher(0, 250, 0);
  EXPECT_TRUE(nearVector(m.fireEnvelope(nullptr, &launcher, nullptr),
                         {m.pathDistance(91.0), m.pathDistance(91.0), 260.0f}, 1.0f))
      << "metres";
}

TEST_F(TvMissileMotionTest, TheStickTurnsByLevelAndZoom) {
  const struct {
    float pitchStick, yawStick, zoom;
    float yawRate, pitchRate;  // degrees per second
  } cases[] = {
      {0.0f, 0.6f, 1.0f, 40.0f / 6.0f, 0.0f},    // yaw level 3
      {0.6f, 0.0f, 1.0f, 0.0f, -40.0f / 12.0f},  // pitch level 3 turns the nose down
      {-0.6f, 0.0f, 1.0f, 0.0f, 40.0f / 12.0f},
      {0.0f, -0.6f, 2.0f, -20.0f / 6.0f, 0.0f},  // twice the zoom, half the rate
      {0.0f, 0.6f, 0.0f, 40.0f / 6.0f, 0.0f},    // no zoom counts as 1
      {0.0f, 3.0f, 1.0f, 40.0f / 2.0f, 0.0f},    // beyond the stick's end: level 5
      {0.2f, 0.39f, 1.0f, 0.0f, 0.0f},           // level 1 in both axes: no turn
      {0.4f, 0.2f, 1.0f, 40.0f / 20.0f, -40.0f / 24.0f},  // once one axis turns, level 1 turns too
  };
  for (const auto& c : cases) {
    services.zoom = c.zoom;
    TvMissileMotion& m = missile();
    const MotionInput input = stick(now(), c.pitchStick, c.yawStick);
    m.handleMotionInput(&input);
    EXPECT_NEAR(m.yawRate(), c.yawRate * kDegree, 1e-5) << c.pitchStick << " " << c.yawStick << " " << c.zoom;
    EXPECT_NEAR(m.pitchRate(), c.pitchRate * kDegree, 1e-5) << c.pitchStick << " " << c.yawStick << " " << c.zoom;
  }
}

TEST_F(TvMissileMotionTest, PitchStaysWithinItsLimitsAndTheStickFreezesNearTheEnd) {
  TvMissileMotion& m = missile();
  m.steer(now(), -5, 0);
  float yaw = 0.0f, pitch = 0.0f;
  m.steeringAngles(now() + 60.0, yaw, pitch);
  EXPECT_NEAR(pitch, 20.0f * kDegree, 1e-6);
  m.steer(now(), 5, 0);
  m.steeringAngles(now() + 600.0, yaw, pitch);
  EXPECT_NEAR(pitch, -90.0f * kDegree, 1e-5);

  // Less than 2 s before the end the stick is ignored and the angles freeze.
  TvMissileMotion& late = missile();
  const SimTime end = late.lastTimeToUse();
  late.steer(end - 1.5, 0, 4);
  EXPECT_EQ(late.yawRate(), 0.0f);
  late.steer(end - 3.0, 0, 4);
  float y1 = 0.0f, y2 = 0.0f;
  late.steeringAngles(end - 1.0, y1, pitch);
  late.steeringAngles(end - 0.5, y2, pitch);
  EXPECT_EQ(y1, y2);
}

TEST_F(TvMissileMotionTest, TheFlightEndsAtItsAimPointAndRestsWhereItStopped) {
  services.modes[0] = 1;  // the TV view: the missile takes its weapon's target point
  CEntity& e = addWeapon(ObjectTypes::GuidedWeapon, 630, MT_TV_MISSILE);
  host.weapons[&e].targetPoint = {0, 3000, 1000};
  auto& m = motionOf<TvMissileMotion>(e);
  m.startModelMotion(now(), SixDegFreedom{Vector3(0, 0, 1000), Orientation()}, {0, 250, 0});
  EXPECT_TRUE(nearVector(m.state()._aimPoint, {0, 3000, 1000}, 0.0f));
  ASSERT_TRUE(flyUntilDetonated(20.0, 0.25));
  EXPECT_LT(distance(services.detonations[0].pose.linVec, {0, 3000, 1000}), 5.0f)
      << "within 5 m, or on the last segment nearest to it";
  EXPECT_EQ(simUnitPtr->pendingCount(), 0u);
  const Vector3 rest = m.location(now()).linVec;
  EXPECT_TRUE(nearVector(m.location(now() + 5.0).linVec, rest, 0.0f));

  // A stop in flight leaves the missile where it was, not back along its path.
  TvMissileMotion& flying = missile();
  advance(1.25);
  const Vector3 there = flying.location(now()).linVec;
  flying.stopModelMotion(now());
  EXPECT_TRUE(nearVector(flying.location(now() + 2.0).linVec, there, 1e-3f));
}

}  // namespace
