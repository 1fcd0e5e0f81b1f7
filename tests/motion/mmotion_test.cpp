#include <gtest/gtest.h>

#include "flight/aircraft_motion.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"

namespace {

TEST(MMotionTest, StartsWithTheStationaryPose) {
  MMotion unit(nullptr, 3);
  unit.setInitialPose(0.0, {1, 2, 3}, Orientation(0, 0, 0.5f));
  EXPECT_EQ(unit.location(5.0).linVec, Vector3(1, 2, 3));
  EXPECT_EQ(unit.position(5.0), Vector3(1, 2, 3));
  EXPECT_EQ(unit.currentMotion()->motionType(), kStationaryMotionType);
}

TEST(MMotionTest, PendingMotionBecomesCurrentWhenSwitched) {
  // The flight models come from the layer above, as the world installs them.
  FlightMotionModels flightModels;
  UpLink<MotionModelFactory>::Scope installed(&flightModels);
  MMotion unit(nullptr, 3);
  ModelMotion* pending = unit.setMotionType(kMotionAircraft);
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(pending->motionType(), kMotionAircraft);
  EXPECT_NE(dynamic_cast<AircraftMotion*>(pending), nullptr);
  // A second request replaces the owned pending motion.
  ModelMotion* replaced = unit.setMotionType(kMotionRealFlight);
  EXPECT_EQ(replaced->motionType(), kMotionRealFlight);
  EXPECT_EQ(unit.currentMotion()->motionType(), kStationaryMotionType);
  SixDegFreedom pose;
  pose.linVec = {10, 20, 30};
  unit.switchToPendingMotionAt(2.0, pose, {0, 100, 0});
  EXPECT_EQ(unit.currentMotion(), replaced);
  EXPECT_EQ(unit.pendingMotion(), nullptr);
  EXPECT_EQ(unit.location(2.0).linVec, Vector3(10, 20, 30));
  unit.startDestruction(3.0);
  EXPECT_EQ(unit.currentMotion()->motionType(), kMotionDestruction);
  unit.stopAtCurrentLocation(4.0);
  EXPECT_EQ(unit.currentMotion()->motionType(), kStationaryMotionType);
  EXPECT_EQ(unit.location(9.0).linVec, Vector3(10, 20, 30));
}

TEST(MMotionTest, EntityKindFollowsTheObjectType) {
  struct Case {
    int objectType;
    int kind;
  };
  const Case cases[] = {{3, 1}, {28, 1}, {22, 5}, {26, 5}, {15, 4}, {6, 2}, {4, 6}, {12, 3}};
  for (const auto& c : cases) {
    MMotion unit(nullptr, 3);
    unit.computeEntityKind(c.objectType);
    EXPECT_EQ(unit.entityKind(), c.kind) << c.objectType;
  }
}

TEST(AircraftMotionTest, SpeedIsCappedAndEnginesReported) {
  AircraftMotion model;
  SixDegFreedom pose;
  model.start(0.0, pose, {0, 2000, 0});
  EXPECT_FLOAT_EQ(model.absoluteSpeed(0.0), 1200.0f);
  model.setEngineValues(55.5f, 100.0f);
  EXPECT_FLOAT_EQ(model.engineValue1(0.0), 55.5f);
  EXPECT_FLOAT_EQ(model.engineValue2(0.0), 100.0f);
  float a = 1, b = 1;
  model.shake(a, b);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
}

}  // namespace
