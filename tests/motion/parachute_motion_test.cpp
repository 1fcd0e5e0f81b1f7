#include "motion/parachute_motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "entity/entity_id.h"
#include "kernel/motion_types.h"
#include "motion/mmotion.h"
#include "motion_world.h"

namespace {

using namespace motion_test;

class ParachuteMotionTest : public MotionWorld {
 protected:
  // A parachuter jumping at the height above flat ground at 10 m, as the ejection starts
  // it: the seat's position, zero orientation, (25, 30, -5) m/s.
  CMParachuteMotion& jump(float height) {
    useTerrain(TestTerrain::flat(10.0f));
    advance(1.0);  // a start well after time 0, as in flight
    CEntity& man = addEntity(ObjectTypes::Parachute, {0.0f, 0.0f, 0.0f});
    unit = man.motion();
    auto* chute = dynamic_cast<CMParachuteMotion*>(unit->setMotionType(MT_PARACHUTE));
    EXPECT_NE(chute, nullptr);
    chute->initParachute(SixDegFreedom{{100.0f, 200.0f, 10.0f + height}, Orientation()}, Vector3{25.0f, 30.0f, -5.0f});
    unit->commitPendingMotion();
    start = now();
    unit->startCurrentMotion(start, SixDegFreedom{}, zeroVector());
    return *chute;
  }
  // Steps of 0.05 s until the flight ends; its time since the start. An update comes due
  // just after its 0.2 s mark and runs at the next step.
  double flyToTheEnd(CMParachuteMotion& chute) {
    for (int i = 0; i < 1000 && !chute.landed(); ++i) advance(0.05);
    return now() - start;
  }

  MMotion* unit = nullptr;
  SimTime start = 0.0;
};

TEST_F(ParachuteMotionTest, DescendsWithDriftAndEndsTenSecondsBeforeTheLandingTime) {
  struct Case {
    float height;
    double fallTime;
    double endsAfter;
    float endHeight;
  };
  for (const Case& c : {Case{100.0f, 70.0 / 6.0, 1.8, 86.1f}, Case{2000.0f, 39.89, 30.0, 500.0f}}) {
    CMParachuteMotion& chute = jump(c.height);
    EXPECT_EQ(chute.motionType(), MT_HOMING);
    EXPECT_NEAR(chute.landingTime() - start, c.fallTime, 0.01) << c.height;
    EXPECT_NEAR(chute.lastTimeToUse(), chute.landingTime() - 10.0, 1e-9);
    EXPECT_EQ(chute.timeToPass(now(), 100.0f), 0.0);
    EXPECT_EQ(chute.inMotion(now()), 1);
    // The start swings the parachuter out to 30 degrees pitch and 20 roll.
    EXPECT_NEAR(unit->orientation(now()).pitch, 30.0f * 3.14159265f / 180.0f, 1e-5f);

    for (int i = 0; i < 20; ++i) advance(0.05);
    const Vector3 p = unit->position(now());
    EXPECT_NEAR(p.x, 100.0f + 25.0f, 0.01f);
    EXPECT_NEAR(p.y, 200.0f + 30.0f, 0.01f);
    EXPECT_NEAR(p.z, 10.0f + c.height - 5.0f - 1.5f, 0.01f);

    EXPECT_NEAR(flyToTheEnd(chute), c.endsAfter + 0.05, 0.01) << c.height;
    EXPECT_EQ(chute.inMotion(now()), 0);
    EXPECT_EQ(chute.updateEventId(), 0u);
    // The parachuter holds where the flight ended, not at the origin.
    const Vector3 end = unit->position(now());
    const double tau = now() - start;
    EXPECT_NEAR(end.z - 10.0f, c.endHeight, 6.0f) << c.height;
    EXPECT_NEAR(end.z, 10.0f + c.height - 5.0 * tau - 1.5 * tau * tau, 0.05) << c.height;
    EXPECT_GT(end.x, 100.0f);
    advance(5.0);
    EXPECT_FLOAT_EQ(unit->position(now()).z, end.z);
    EXPECT_FLOAT_EQ(unit->linVelocity(now()).length(), 0.0f);
  }
}

TEST_F(ParachuteMotionTest, SwingsAfterTheFirstUpdateAndLowJumpsEndAtOnce) {
  CMParachuteMotion& chute = jump(2000.0f);
  advance(0.25);  // the first update: no swing yet
  EXPECT_FLOAT_EQ(unit->currentMotion()->angAcceleration(now()).roll, 0.0f);
  advance(0.2);  // the second: the roll swings back toward level
  EXPECT_LT(unit->currentMotion()->angAcceleration(now()).roll, 0.0f);
  EXPECT_LT(unit->currentMotion()->angAcceleration(now()).pitch, 0.0f);
  // Freezing and resuming shift nothing and do not stop the updates.
  chute.freezeMotion(now());
  chute.resumeMotion(now());
  EXPECT_NE(chute.updateEventId(), 0u);

  CMParachuteMotion& low = jump(15.0f);
  advance(0.25);
  EXPECT_TRUE(low.landed());
}

TEST_F(ParachuteMotionTest, RemovingTheParachuterCancelsItsUpdates) {
  jump(2000.0f);
  advance(0.2);
  removeEntity(*unit->owner());
  advance(1.0);  // a dangling update would be reported by the sanitizers
  SUCCEED();
}

}  // namespace
