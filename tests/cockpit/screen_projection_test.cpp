#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "cockpit/mcockpit.h"
#include "cockpit/screen_projection.h"
#include "entity/entity.h"
#include "fake_store_weapons.h"
#include "kernel/uplink.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"

namespace {

// An eye at the origin looking along +y onto the 640 x 480 screen: the clamped projection
// puts a point behind the eye on the screen edge, the plain one reports it not visible.
class PinholeEngine final : public NullTerrainEngine {
 public:
  int ProjectClamped(float x, float y, float z, int* sx, int* sy, float*) override {
    if (y > 0.0f) {
      *sx = 320 + static_cast<int>(x / y * 320.0f);
      *sy = 240 - static_cast<int>(z / y * 320.0f);
      return 1;
    }
    *sx = x < 0.0f ? 0 : 639;
    *sy = 240;
    return 0;
  }
};

class ScreenProjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    api.AddView();
    api.replaceEngine(std::make_unique<BehindAwareEngine>());
    setMotionTerrain(&api);
  }
  void TearDown() override { setMotionTerrain(nullptr); }
  // Project() of the pinhole: visible only in front of the eye.
  class BehindAwareEngine final : public NullTerrainEngine {
   public:
    int Project(float x, float y, float z, int* sx, int* sy, float* depth) override {
      if (y <= 0.0f) return 0;
      return clamped.ProjectClamped(x, y, z, sx, sy, depth);
    }
    int ProjectClamped(float x, float y, float z, int* sx, int* sy, float* depth) override {
      return clamped.ProjectClamped(x, y, z, sx, sy, depth);
    }
    PinholeEngine clamped;
  };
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
