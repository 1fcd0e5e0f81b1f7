/*
 * Drops ballistic bombs in a simulated weapon world and checks the arc they fly, when they
 * detonate and the state they are left in. The fixture sets up one weapon type and hands over a
 * bomb that knows its aim but is not yet moving. The tests then start the motion with their own
 * pose and velocity and read it at chosen times. The expected figures come from free fall at 9.806
 * m/s² plus a constant horizontal correction toward the aim.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/ballistic_motion.h"
#include "weapon_motion_world.h"

namespace {

using namespace motion_test;

class BallisticMotionTest : public WeaponMotionWorld {
 protected:
  // The weapon table has to be in place before the entity is added, and 500 must agree in both
  // calls. The bomb only gets its aim here; the caller still has to call startModelMotion.
  CEntity& bomb(const Vector3& aim, const std::vector<std::pair<int, std::string>>& debug = {}) {
    useWeapons({{{"type", "500"}, {"_limitDist", "1000"}, {"_velocityJump", "30"}}}, debug);
    CEntity& e = addWeapon(ObjectTypes::BallisticWeapon, 500, MT_BALLISTIC_28);
    motionOf<BallisticMotion>(e).initForPoint(aim);
    return e;
  }
};

TEST_F(BallisticMotionTest, ABombFallsOnItsCorrectedParabolaAndDetonatesNearTheAim) {
  CEntity& e = bomb({0, 2000, 0});
  auto& m = motionOf<BallisticMotion>(e);
  const SimTime t0 = now();
  m.startModelMotion(t0, SixDegFreedom{Vector3(0, 0, 1000), Orientation()}, {0, 200, 0});
  const double fall = std::sqrt(2.0 * 1000.0 / 9.806);
  EXPECT_NEAR(m.lastTimeToUse() - t0, fall, 1e-3);
  // Solves aim = v*t + a*t*t/2 for a: 200 m/s over the 14.28 s fall would carry the bomb 2856 m,
  // 856 m too far, so it is braked by about 8.4 m/s².
  EXPECT_NEAR(m.linAcceleration(t0).y, 2.0 * (2000.0 - 200.0 * fall) / (fall * fall), 1e-3);
  EXPECT_NEAR(m.linAcceleration(t0).y, -8.4f, 0.05f);
  EXPECT_TRUE(nearVector(m.location(t0 + fall).linVec, {0, 2000, 0}, 0.5f)) << "over the aim at its height";
  EXPECT_TRUE(nearVector(m.fireEnvelope(nullptr, nullptr, nullptr), {1000, 1000, 100}, 0.0f)) << "metres";

  ASSERT_TRUE(flyUntilDetonated(20.0, 0.5));
  const auto& blast = services.detonations.at(0);
  EXPECT_NEAR(blast.time - t0, 14.5, 1e-6) << "the first update after the fall";
  EXPECT_LT(distance(blast.pose.linVec, {0, 2000, 0}), 20.0f);
  ASSERT_EQ(host.hidden.size(), 1u) << "hidden once, 30 m above the ground";
  EXPECT_TRUE(m.state()._stoppedFlag);
  EXPECT_TRUE(nearVector(m.location(now() + 10.0).linVec, blast.pose.linVec, 0.0f)) << "at rest where it hit";
  EXPECT_EQ(m.updateEventId(), 0u);
  EXPECT_EQ(simUnitPtr->pendingCount(), 0u);
}

TEST_F(BallisticMotionTest, ThePlayersOwnBombsHaveALimitedCorrection) {
  // The release matches the first test, where the correction is about -8.4 m/s²; the debug value
  // 2.0 cuts it to -2.0 and leaves gravity whole.
  CEntity& e = bomb({0, 2000, 0}, {{16, "2.0"}});
  host.weapons[&e].playerLaunched = true;
  auto& m = motionOf<BallisticMotion>(e);
  m.startModelMotion(now(), SixDegFreedom{Vector3(0, 0, 1000), Orientation()}, {0, 200, 0});
  EXPECT_FLOAT_EQ(m.linAcceleration(now()).y, -2.0f);
  EXPECT_FLOAT_EQ(m.linAcceleration(now()).z, -9.806f);
}

TEST_F(BallisticMotionTest, DegenerateReleasesNeitherDivideByZeroNorTurn) {
  struct Case {
    const char* name;
    Vector3 from, velocity, aim;
    bool detonatesAtStart;
    Vector3 horizontalAcceleration;
  } cases[] = {
      // Straight above the aim: the launch keeps its own direction and gets no correction.
      {"above the aim", {0, 0, 500}, {30, 40, 0}, {0, 0, 0}, false, {0, 0, 0}},
      // Released at the aim's height: no fall, the end is now.
      {"at the aim's height", {100, 0, 0.5f}, {0, 50, 0}, {100, 0.5f, 0.5f}, true, {0, 0, 0}},
      // The aim above the reach of the launch.
      {"aim out of reach", {0, 0, 100}, {0, 100, 0}, {0, 1000, 500}, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Detonations pile up in the shared services, so one left from an earlier case would be taken
    // for this one's.
    services.detonations.clear();
    CEntity& e = bomb(c.aim);
    auto& m = motionOf<BallisticMotion>(e);
    m.startModelMotion(now(), SixDegFreedom{c.from, Orientation()}, c.velocity);
    // No time has been advanced, so a detonation seen here can only come from the start itself.
    EXPECT_EQ(!services.detonations.empty(), c.detonatesAtStart);
    const Vector3 a = m.linAcceleration(now());
    EXPECT_TRUE(nearVector({a.x, a.y, 0}, c.horizontalAcceleration, 1e-5f));
    EXPECT_TRUE(std::isfinite(m.lastTimeToUse()));
    if (!c.detonatesAtStart) {
      EXPECT_TRUE(nearVector(m.linVelocity(now()), c.velocity, 1e-3f));
    }
    const SixDegFreedom p = m.location(now() + 0.25);
    EXPECT_TRUE(std::isfinite(p.angVec.pitch.value()));
    m.stopModelMotion(now());
  }
}

TEST_F(BallisticMotionTest, AStandingBombKeepsItsPitch) {
  CEntity& e = bomb({0, 0, 0});
  auto& m = motionOf<BallisticMotion>(e);
  Orientation nose;
  nose.pitch = Angle(-0.5f);
  m.startModelMotion(now(), SixDegFreedom{Vector3(0, 0, 100), nose}, {0, 0, 9.806f});
  // Thrown straight up, it stands still one second on: no speed, no direction, and it keeps
  // the pitch it last had.
  const float pitch = m.location(now() + 1.0).angVec.pitch.value();
  EXPECT_TRUE(std::isfinite(pitch));
  // Straight up is the direction of the launch velocity, not the -0.5 of the release pose.
  EXPECT_NEAR(pitch, 1.5707963f, 1e-4);
}

}  // namespace
