/*
 * Flies homing and guided missiles against moving targets and ground points, and checks how they
 * steer, when they end and what they leave behind. Unlike a precomputed flight, the path here
 * comes from repeated updates, so the tests advance the clock and read the burst from
 * services.detonations. A missile is set up with a target or aim point before startModelMotion,
 * and stopped before its target is removed at the end of a pass. The record builders supply the
 * flight data, while numbered parameters are passed separately to useWeapons.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/cm_chase_motion.h"
#include "motion/cm_guided_motion.h"
#include "weapon_motion_world.h"

namespace {

using namespace motion_test;

// The two homing types differ only in type number and chase type, so a difference in their flights
// comes from the steering. The times of 5, 15 and 5 s add up to the flight time of 25 s expected
// further down.
weaponwriters::Keys homingRecord(const char* type, const char* chaseType) {
  return {{"type", type},
          {"_chaseType", chaseType},
          {"_endType", "1"},
          {"_absAcceleration", "400"},
          {"_timeAcceleration", "5"},
          {"_timeConstVel", "15"},
          {"_timeDecceleration", "5"},
          {"_timeConstOrientation", "0.3"},
          {"_spiralAccel", "2"},
          {"_spiralAccelBeta", "0.5"}};
}

class HomingMotionTest : public WeaponMotionWorld {
 protected:
  HomingMotionTest() {
    // Parameter 0 is the speed of a standing launch, 50 m/s, which the aiming test checks at its
    // end.
    useWeapons({homingRecord("600", "1"), homingRecord("610", "2")}, {{0, "50"}, {1, "60"}, {15, "60"}});
  }
  // A missile of the type launched north at 300 m/s from (0, 0, 1000) at the target.
  CmChaseMotion& launch(int type, CEntity* target) {
    CEntity& e = addWeapon(ObjectTypes::HomingWeapon, type, MT_HOMING);
    auto& m = motionOf<CmChaseMotion>(e);
    // The aim point is the origin, so a missile that fell back on it after losing its target would
    // turn toward the launch area; the test without guidance rules that out.
    m.initForTarget(target, zeroVector());
    m.startModelMotion(now(), SixDegFreedom{Vector3(0, 0, 1000), Orientation()}, {0, 300, 0});
    return m;
  }
  // A target crossing 3 km ahead toward the east.
  CEntity& crossingTarget() { return addFlyingTarget({0, 3000, 1000}, {250, 0, 0}); }
};

TEST_F(HomingMotionTest, ACollisionCourseComesNearerACrossingTargetThanPurePursuit) {
  double hitTime[2] = {0.0, 0.0};
  float missDistance[2] = {0.0f, 0.0f};
  // Type 600 has chase type 1, pure pursuit, and type 610 has chase type 2, the collision course.
  // Index 0 and 1 of the result arrays follow this order.
  const int types[2] = {600, 610};
  for (int i = 0; i < 2; ++i) {
    services.detonations.clear();
    CEntity& target = crossingTarget();
    const SimTime t0 = now();
    CmChaseMotion& m = launch(types[i], &target);
    EXPECT_EQ(m.motionType(), MT_HOMING);
    ASSERT_TRUE(flyUntilDetonated(40.0)) << types[i];
    const auto& blast = services.detonations.front();
    hitTime[i] = blast.time - t0;
    // Taken at the time of the burst and not at the current time: the target moves 250 m/s, so a
    // tenth of a second would shift the result by 25 m.
    missDistance[i] = distance(blast.pose.linVec, target.motion()->position(blast.time));
    EXPECT_TRUE(m.ended());
    EXPECT_EQ(m.inMotion(now()), 0) << "end type 1 ends now";
    m.stopModelMotion(now());
    // Stopping must clear the update event, or the first missile would go on being updated during
    // the second pass.
    EXPECT_EQ(m.updateEventId(), 0u);
    removeEntity(target);
  }
  // Pure pursuit lags the crossing target and passes it on its first run, within the pass
  // distance (60 m here) though no update fell that near; the burst stands where the
  // missile came nearest. The collision course comes nearer, no later.
  EXPECT_LE(hitTime[1], hitTime[0] + 0.25);
  EXPECT_LT(missDistance[0], 60.0f);
  EXPECT_LT(missDistance[1], missDistance[0]);
}

TEST_F(HomingMotionTest, WithoutGuidanceTheMissileMissesAndEndsByTimeOrGround) {
  struct Case {
    const char* name;
    bool deleteTarget;
  } cases[] = {{"guidance dropped", false}, {"target deleted in flight", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.detonations.clear();
    CEntity& target = crossingTarget();
    const Vector3 start = target.motion()->position(now());
    const SimTime t0 = now();
    CmChaseMotion& m = launch(610, &target);
    // Half a second of guided flight comes first, so guidance is lost in the air and not missing
    // from the start.
    advance(0.5);
    if (c.deleteTarget) {
      removeEntity(target);
    } else {
      m.setGuidanceLost();
    }
    // The limit of 40 s lies beyond the latest end by time, about 31 s from 25 s of flight time
    // and the 6 s used below, so a missile that has not ended by then fails here.
    ASSERT_TRUE(flyUntilDetonated(40.0, 0.1));
    // In the second case nobody tells the missile: it has to notice by itself that its target is
    // gone.
    EXPECT_TRUE(m.guidanceLost());
    const auto& blast = services.detonations.front();
    const bool timedOut = blast.time - t0 > m.flightTime() + 6.0;
    const bool grounded = blast.pose.linVec.z <= 1.0f;
    EXPECT_TRUE(timedOut || grounded) << blast.time - t0 << " s at " << blast.pose.linVec.x << " " << blast.pose.linVec.y << " " << blast.pose.linVec.z << " m";
    // Worked out from the start position and the constant velocity, because in one of the cases
    // the target no longer exists to be asked.
    const Vector3 targetThen = start + Vector3(250, 0, 0).scaled(static_cast<float>(blast.time - t0));
    EXPECT_GT(distance(blast.pose.linVec, targetThen), 500.0f) << "no hit";
    EXPECT_GT(blast.pose.linVec.length(), 1000.0f) << "not drawn to the origin";
    m.stopModelMotion(now());
    if (!c.deleteTarget) removeEntity(target);
  }
}

// The weight is 2 times the factor, with the factor held between 0.1 and 1: 1.7 gives 2, 0.7 gives
// 1.4 and 0.05 gives 0.2. NaN counts as 1. Chase type 2 holds at 0.7 and gives way to type 1 at
// 0.69, while the flight time stays the same.
TEST_F(HomingMotionTest, AimingScalesOnlyTheCrossTrackWeight) {
  CEntity& target = addEntity(ObjectTypes::Aircraft, {0, 5000, 1000});
  CEntity& e = addWeapon(ObjectTypes::HomingWeapon, 610, MT_HOMING);
  auto& m = motionOf<CmChaseMotion>(e);
  const struct {
    float factor;
    int chaseType;
    float weight;
  } cases[] = {{1.7f, 2, 2.0f}, {0.7f, 2, 1.4f}, {0.69f, 1, 1.38f}, {0.05f, 1, 0.2f}, {NAN, 2, 2.0f}};
  for (const auto& c : cases) {
    // The same motion is set up again for each row, so the scaling must start from the record each
    // time: 0.69 after 0.7 has to give 1.38, not 0.69 times the 1.4 left before. The last row must
    // likewise bring chase type 2 back.
    m.initForTargetScaled(&target, c.factor);
    EXPECT_EQ(m.chaseType(), c.chaseType) << c.factor;
    EXPECT_FLOAT_EQ(m.crossTrackWeight(), c.weight) << c.factor;
    EXPECT_DOUBLE_EQ(m.flightTime(), 25.0);
  }
  EXPECT_FLOAT_EQ(m.parameter(21, now()), 1.0f);
  EXPECT_FLOAT_EQ(m.parameter(20, now()), 0.0f);
  // A standing launch leaves at debug parameter 0 along the launcher's nose.
  Orientation east;
  east.yaw = Angle(1.5707963f);
  // 4.9 m/s still counts as standing. The launcher drifts north but points east, and the expected
  // 50 m/s due east shows that the nose sets the direction and the drift is not added.
  m.startModelMotion(now(), SixDegFreedom{Vector3(0, 0, 1000), east}, {0, 4.9f, 0});
  EXPECT_TRUE(nearVector(m.linVelocity(now()), {50, 0, 0}, 1e-3f));
}

weaponwriters::Keys guidedRecord() {
  return {{"type", "620"},
          {"_absAcceleration", "40"},
          {"_absDeceleration", "100"},
          {"_timeAcceleration", "4"},
          {"_timeConstVel", "4000000"},
          {"_timeConstOrientation", "2"},
          {"_timeDecceleration", "20"},
          {"_rollRate", "0.1"},
          {"_spiralAccel", "80"},
          {"_spiralAccelBeta", "100"},
          {"_absReleaseAcceleration", "250"},
          {"_timeRelease", "-1"}};
}

class GuidedMotionTest : public WeaponMotionWorld {};

TEST_F(GuidedMotionTest, ItClimbsWhileFarAndDivesOntoTheMovedAimPoint) {
  useWeapons({guidedRecord()}, {{13, "5"}, {14, "400"}});
  CEntity& e = addWeapon(ObjectTypes::GuidedWeapon, 620, MT_GUIDED);
  auto& m = motionOf<CmGuidedMotion>(e);
  // The type code therefore cannot tell a guided missile from a homing one.
  EXPECT_EQ(m.motionType(), MT_HOMING) << "a guided missile reports 23";
  m.initForTarget({0, 9000, 0});
  // Before the launch as after it: no end of use, nothing to wait for a distance.
  EXPECT_EQ(m.lastTimeToUse(), 0.0);
  EXPECT_EQ(m.timeToPass(now(), 100.0f), 0.0);
  const SimTime t0 = now();
  m.startModelMotion(t0, SixDegFreedom{Vector3(0, 0, 200), Orientation()}, {0, 250, 0});
  advance(3.0);
  EXPECT_EQ(m.guidanceMode(), CmGuidedMotion::kCruise);
  EXPECT_GT(m.linVelocity(now()).z, 0.0f) << "climbing while far";
  EXPECT_GT(m.lastPose().linVec.z, 200.0f);
  EXPECT_EQ(m.inMotion(now() + 1.0), 1) << "in motion while it flies";
  EXPECT_EQ(m.timeToPass(now(), 410.0f), 0.0);
  // Zero here does not mean that the flight is over; inMotion is what tells whether the missile
  // still flies.
  EXPECT_EQ(m.lastTimeToUse(), 0.0);
  // Moved 600 m east during cruise. A missile that kept the old point would strike about 600 m
  // away and fail the 400 m limit below.
  m.setAimPoint({600, 9000, 0});

  // 9 km take 36 s at the launch speed of 250 m/s, so 60 s leave room for the climb and the dive.
  ASSERT_TRUE(flyUntilDetonated(60.0));
  const Vector3 hit = services.detonations.at(0).pose.linVec;
  EXPECT_NEAR(hit.z, 0.0f, 1e-3f) << "onto the ground";
  EXPECT_LT(distance(hit, {600, 9000, 0}), 400.0f);
  EXPECT_LT(distance(hit, {600, 9000, 0}), distance(hit, {0, 9000, 0}));
  EXPECT_EQ(m.inMotion(now()), 0);
  m.stopModelMotion(now());
  EXPECT_EQ(simUnitPtr->pendingCount(), 0u);
}

TEST_F(GuidedMotionTest, TheTerminalModeKeepsItsAimPoint) {
  useWeapons({guidedRecord()}, {{14, "400"}});
  CEntity& e = addWeapon(ObjectTypes::GuidedWeapon, 620, MT_GUIDED);
  auto& m = motionOf<CmGuidedMotion>(e);
  m.initForTarget({0, 9000, 0});
  // Launched close to the aim but still in cruise, where the point may move. Half a second at 250
  // m/s covers some 125 m, enough to bring on the terminal mode, in which the next setAimPoint
  // must have no effect.
  m.startModelMotion(now(), SixDegFreedom{Vector3(0, 8700, 300), Orientation()}, {0, 250, 0});
  m.setAimPoint({0, 9100, 0});
  EXPECT_TRUE(nearVector(m.aimPoint(), {0, 9100, 0}, 0.0f)) << "cruise: the point moves";
  advance(0.5);
  ASSERT_EQ(m.guidanceMode(), CmGuidedMotion::kTerminal);
  m.setAimPoint({5000, 5000, 0});
  EXPECT_TRUE(nearVector(m.aimPoint(), {0, 9100, 0}, 0.0f));
  m.stopModelMotion(now());
}

TEST_F(GuidedMotionTest, HeadingErrorsAreWrappedOnBothSides) {
  useWeapons({guidedRecord()});
  CEntity& e = addWeapon(ObjectTypes::GuidedWeapon, 620, MT_GUIDED);
  auto& m = motionOf<CmGuidedMotion>(e);
  // The bearing of the aim is about -3.04 rad: seen from yaw 3.0 and from -3.0 the error
  // is the short way round, within [-pi, pi]. Seen from yaw 3.0 the raw difference is
  // -6.04 rad: left unwrapped it would steer the missile the long way round with six times
  // the lateral acceleration.
  const Vector3 aim(-100, -1000, 0);
  // The arguments are x before y because bearings count from north toward east, the same way as
  // yaw.
  const float bearing = std::atan2(aim.x, aim.y);
  for (float yaw : {3.0f, -3.0f, 0.0f}) {
    float e1 = 0.0f, e2 = 0.0f;
    m.guidanceErrors(SixDegFreedom{Vector3(), Orientation(0.0f, 0.0f, yaw)}, aim, e1, e2);
    EXPECT_LE(std::fabs(e1), 3.1415927f) << yaw;
    // Compares modulo a full turn, so it accepts an unwrapped error as well; only together with
    // the range check above does it fix the value. From yaw 3.0 the raw -6.04 must come back as
    // about 0.24.
    EXPECT_NEAR(std::remainder(e1 - (bearing - yaw), 6.2831853f), 0.0f, 1e-4f) << yaw;
  }
}

}  // namespace
