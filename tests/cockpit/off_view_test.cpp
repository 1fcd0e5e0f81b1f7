/*
 * Covers the cues for aircraft outside the view: a short list sorted by distance, and the filter
 * that decides which bodies of the sensor world enter it. The filter runs in update(), which does
 * nothing until setChanged() has been called, and then publishes the count to the display record.
 */
#include <gtest/gtest.h>

#include "cockpit/off_view.h"
#include "fake_sensor_world.h"
#include "flying_cockpit.h"

namespace {

OffViewContact at(float distance, std::uint32_t key = 0) {
  OffViewContact c;
  c.distance = distance;
  c.key = key;
  return c;
}

TEST(FarthestContactListTest, TheSixFarthestStayFarthestFirst) {
  FarthestContactList list;
  // Eight distances compete for six places: 500 pushes out 100, and 400 pushes out 200.
  for (float d : {100.0f, 800.0f, 300.0f, 700.0f, 200.0f, 600.0f, 500.0f, 400.0f}) list.insert(at(d));
  ASSERT_EQ(list.count(), 6);
  const float expected[] = {800.0f, 700.0f, 600.0f, 500.0f, 400.0f, 300.0f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(list.at(i).distance, expected[i]);
  EXPECT_FALSE(list.insert(at(300.0f))) << "the tail's own distance is dropped";
  // Just beyond the tail is enough to replace it, and the return value tells whether the contact
  // was kept.
  EXPECT_TRUE(list.insert(at(300.5f)));
  EXPECT_FLOAT_EQ(list.at(5).distance, 300.5f);
  // Equal distances keep their arrival order.
  FarthestContactList ties;
  ties.insert(at(50.0f, 1));
  ties.insert(at(50.0f, 2));
  EXPECT_EQ(ties.at(0).key, 1u);
  EXPECT_EQ(ties.at(1).key, 2u);
}

class OffViewTest : public FlyingCockpitTest {
 protected:
  FakeSensorWorld world;
  UpLink<SensorWorld>::Scope worldScope{&world};
};

TEST_F(OffViewTest, OnlyLivingVisibleAircraftOtherThanTheOwnArePublished) {
  fly(0.0f, 0.0f, 1000.0f, 100.0f);
  auto body = [](float x, float y) {
    FakeSensorWorld::Body b;
    b.at = Vector3(x, y, 1000.0f);
    return b;
  };
  // Each rejected body differs from this one in a single property besides its place. They are also
  // farther away, so one slipping through would raise the count and take index 0.
  world.add(body(0.0f, -2000.0f));  // behind: a cue
  FakeSensorWorld::Body destroyed = body(3000.0f, 0.0f);
  destroyed.status = 5;
  world.add(destroyed);
  FakeSensorWorld::Body hidden = body(-3000.0f, 0.0f);
  hidden.visible = false;
  world.add(hidden);
  FakeSensorWorld::Body ground = body(0.0f, 4000.0f);
  ground.objectType = 7;  // not an aircraft
  world.add(ground);
  OffViewContacts& off = cockpit->offViewContacts();
  EXPECT_EQ(off.update(), 0) << "only after a change";
  off.setChanged();
  EXPECT_EQ(off.update(), 1);
  ASSERT_EQ(off.contacts().count(), 1);
  EXPECT_FLOAT_EQ(off.contacts().at(0).distance, 2000.0f);
  EXPECT_NEAR(off.contacts().at(0).offAxis, 2.0f, 1e-5f) << "straight behind";
  EXPECT_EQ(record()._offViewContactCount, off.contacts().count());
}

}  // namespace
