#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "cockpit/mcockpit.h"
#include "cockpit/screen_projection.h"
#include "entity/entity.h"
#include "fake_store_weapons.h"
#include "flying_cockpit.h"
#include "kernel/uplink.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

class ScreenProjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    api.AddView();
    api.replaceEngine(std::make_unique<PinholeEngine>());
    setMotionTerrain(&api);
  }
  void TearDown() override { setMotionTerrain(nullptr); }
  BrixAPI api;
};

TEST_F(ScreenProjectionTest, APointBehindTheEyeLandsOnTheEdgeAndIsNotVisible) {
  ScreenPoint clamped, plain;
  EXPECT_EQ(projectClamped(Vector3(-10.0f, -100.0f, 0.0f), &clamped), 0);
  EXPECT_EQ(clamped.x, 0) << "on the screen edge in its direction";
  EXPECT_EQ(projectPoint(Vector3(-10.0f, -100.0f, 0.0f), &plain), 0);
  ScreenPoint ahead;
  EXPECT_EQ(projectClamped(Vector3(10.0f, 100.0f, 0.0f), &ahead), 1);
  EXPECT_EQ(ahead.x, 352);
  EXPECT_EQ(ahead.y, 240);
  // A point that is not a number never reaches the engine.
  ScreenPoint untouched{7, 8};
  EXPECT_EQ(projectPoint(Vector3(std::nanf(""), 0.0f, 0.0f), &untouched), 0);
  EXPECT_EQ(untouched.x, 7);
}

TEST_F(ScreenProjectionTest, TheTargetMarkerFollowsTheSensorTarget) {
  FakeStoreWeapons weapons;
  UpLink<StoreWeapons>::Scope scope{&weapons};
  CEntity owner, target;
  MCockpit cockpit(&owner);
  weapons.positions[&target] = Vector3(20.0f, 100.0f, 10.0f);
  cockpit.setSensorTarget(&target);
  const CockpitDisplayData saved = *cockpitDisplayDataPtr;
  CockpitModeHandler* marker = cockpit.modeHandlers().handler(7);
  EXPECT_EQ(marker->update(), 1);
  EXPECT_EQ(marker->lastMarker().x, 384);
  EXPECT_EQ(marker->lastMarker().y, 208);
  EXPECT_EQ(cockpitDisplayDataPtr->_handlerSensorMode, 7);
  EXPECT_EQ(cockpitDisplayDataPtr->_targetMarker[0], 384);
  EXPECT_EQ(cockpitDisplayDataPtr->_targetMarker[1], 208);
  *cockpitDisplayDataPtr = saved;
}

}  // namespace
