/*
 * Checks how world points become screen pixels and how the cockpit uses those pixels, with a
 * pinhole engine installed for the projection. The fixture publishes its terrain interface, so a
 * test can call the projection functions directly or reach them through a cockpit. Entity
 * positions come from fakes linked in for the length of a test, and results are read back from the
 * shared cockpit display data or from the view requests a fake aircraft records. The visible
 * pixels follow from a screen centre at 320, 240 and 320 pixels per unit of sideways offset over
 * depth.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "cockpit/mcockpit.h"
#include "cockpit/screen_projection.h"
#include "entity/entity.h"
#include "fake_sensor_world.h"
#include "fake_store_weapons.h"
#include "flying_cockpit.h"
#include "kernel/uplink.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

class ScreenProjectionTest : public ::testing::Test {
 protected:
  // The functions under test take no interface argument, so the engine is put in place before the
  // pointer to the interface is published.
  void SetUp() override {
    api.AddView();
    api.replaceEngine(std::make_unique<PinholeEngine>());
    setMotionTerrain(&api);
  }
  // The published pointer refers to a member of the fixture, so it is cleared while that member
  // still exists.
  void TearDown() override { setMotionTerrain(nullptr); }
  BrixAPI api;
};

// The eye sits at the origin looking along +y. For the visible point x is 320 + 320 * 10 / 100 =
// 352, and its zero height keeps y at 240.
TEST_F(ScreenProjectionTest, APointBehindTheEyeLandsOnTheEdgeAndIsNotVisible) {
  ScreenPoint clamped, plain;
  EXPECT_EQ(projectClamped(Vector3(-10.0f, -100.0f, 0.0f), &clamped), 0);
  // A plain division by the negative depth would mirror the point to 352, right of the centre,
  // although its offset of -10 lies to the left.
  EXPECT_EQ(clamped.x, 0) << "on the screen edge in its direction";
  EXPECT_EQ(projectPoint(Vector3(-10.0f, -100.0f, 0.0f), &plain), 0);
  ScreenPoint ahead;
  EXPECT_EQ(projectClamped(Vector3(10.0f, 100.0f, 0.0f), &ahead), 1);
  EXPECT_EQ(ahead.x, 352);
  EXPECT_EQ(ahead.y, 240);
  // A point that is not a number never reaches the engine.
  ScreenPoint untouched{7, 8};
  EXPECT_EQ(projectPoint(Vector3(std::nanf(""), 0.0f, 0.0f), &untouched), 0);
  // A refused point leaves the output as it was, so a caller must test the return value before
  // reading it.
  EXPECT_EQ(untouched.x, 7);
}

// At depth 100 the offsets 20 and 10 give x = 320 + 64 = 384 and y = 240 - 32 = 208, since screen
// y grows downward.
TEST_F(ScreenProjectionTest, TheTargetMarkerFollowsTheSensorTarget) {
  FakeStoreWeapons weapons;
  UpLink<StoreWeapons>::Scope scope{&weapons};
  CEntity owner, target;
  MCockpit cockpit(&owner);
  weapons.positions[&target] = Vector3(20.0f, 100.0f, 10.0f);
  cockpit.setSensorTarget(&target);
  // The display data outlives the test, so it is copied here and put back at the end. The checks
  // between are EXPECTs, which do not return early and skip that.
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

// The main camera at the eye of the pinhole view, its view mode, the panel cursor, and the
// views the cockpit asked the camera for.
class CursorAircraft final : public CockpitAircraft, public CockpitScreen {
 public:
  explicit CursorAircraft(FakeSensorWorld& world) : _world(world) {}
  bool pointInView(std::int32_t, std::int32_t) override { return true; }
  bool pointInOutsideView(std::int32_t, std::int32_t) override { return false; }
  ScreenPoint referencePoint() override { return ScreenPoint{320, 240}; }
  ScreenPoint cursor() override { return cursorAt; }
  bool aimPoint(Vector3*) override { return false; }
  bool playerControlled(const CEntity&) override { return true; }
  void motionInput(CEntity&, const MotionInput&) override {}
  float motionParameter(CEntity&, int, const SimTime&) override { return 0.0f; }
  void rackWeapons(CEntity&) override {}
  void ejectPressed(CEntity&, const SimTime&) override {}
  int viewMode(int camera) override { return camera == 0 ? mode : 0; }
  bool cameraPose(int, const SimTime&, SixDegFreedom* out) override {
    *out = SixDegFreedom{Vector3(), Orientation(0.0f, 0.0f, 0.0f)};
    return true;
  }
  bool entityPosition(CEntity& e, const SimTime&, Vector3* out) override {
    *out = _world.body(&e).at;
    return true;
  }
  void setPlayerToTargetView(CEntity& target, const SimTime&) override { views.push_back(&target); }

  int mode = 1;
  ScreenPoint cursorAt{350, 240};
  std::vector<CEntity*> views;

 private:
  FakeSensorWorld& _world;
};

TEST_F(ScreenProjectionTest, TheViewTowardTheCursorLooksAtThePickableEntityNearestIt) {
  FakeSensorWorld world;
  UpLink<SensorWorld>::Scope worldScope{&world};
  CursorAircraft aircraft(world);
  UpLink<CockpitAircraft>::Scope aircraftScope{&aircraft};
  UpLink<CockpitScreen>::Scope screenScope{&aircraft};
  // Height 0 puts a body on row 240, the cursor's row, so only the x offset decides which one is
  // nearest.
  auto at = [](float x, float y, std::int32_t type) {
    FakeSensorWorld::Body b;
    b.at = Vector3(x, y, 0.0f);
    b.objectType = type;
    return b;
  };
  // Seen at x = 320 + 0.32 x metres across, on the cursor's row.
  CEntity* own = world.add(at(94.0f, 1000.0f, 3));     // 350, under the cursor, but the own aircraft
  world.add(at(90.0f, 1000.0f, 4));                    // 348, a kind that is never picked
  world.add(at(94.0f, -1000.0f, 3));                   // behind the eye
  CEntity* nearer = world.add(at(40.0f, 1000.0f, 8));  // 332: 18 px off
  CEntity* near = world.add(at(10.0f, 1000.0f, 3));    // 323: 27 px off
  MCockpit cockpit(own);
  const std::int32_t data[2] = {0, 0};
  MCockpit::handleCommand(&cockpit, 103, data, 0);
  ASSERT_EQ(aircraft.views.size(), 1u);
  EXPECT_EQ(aircraft.views[0], nearer);
  // With the cursor at 320 the order flips: 323 is 3 pixels off and 332 is 12.
  aircraft.cursorAt = ScreenPoint{320, 240};
  MCockpit::handleCommand(&cockpit, 103, data, 0);
  ASSERT_EQ(aircraft.views.size(), 2u);
  EXPECT_EQ(aircraft.views[1], near);
  // Outside the panel views and the padlock nothing is picked and the view stays.
  aircraft.mode = 2;
  MCockpit::handleCommand(&cockpit, 103, data, 0);
  EXPECT_EQ(aircraft.views.size(), 2u);
}

}  // namespace
