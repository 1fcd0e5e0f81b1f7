// Smoke and contrail trails: the limits (99 trails, 256 points, slots), ageing and removal,
// the head flare of missile trails, the ribbon of one and many segments, and a picture of
// a contrail and a missile trail.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/effects_fixture.h"
#include "platform/random.h"

namespace {

TEST(Trails, LimitsOfTrailsPointsAndSlots) {
  {
  EffectsRig f;
  f.rig.captureTrace();
  for (int i = 0; i < Trails::kMaxTrails; ++i) ASSERT_NE(f.rig.layer.CreateTrail(6, float(i), 0, 100, 0, 0, 0.01f), nullptr);
  EXPECT_EQ(f.rig.layer.CreateTrail(6, 0, 0, 100, 0, 0, 0.01f), nullptr);
  EXPECT_TRUE(f.rig.traced("createTrail overflow"));
  EXPECT_EQ(f.trails().trailCount(), 99);
  }
  {
  EffectsRig g(true, 320, 240, false);
  g.rig.captureTrace();
  EXPECT_EQ(g.rig.layer.CreateTrail(12, 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(g.rig.layer.CreateTrail(-1, 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(g.rig.layer.CreateTrail(6, 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_TRUE(g.rig.traced("createTrail AnimAssociation not valid"));
  }
  EffectsRig h;
  h.rig.captureTrace();
  void* trail = h.rig.layer.CreateTrail(6, 0, 0, 100, 0, 0, 0.01f);
  for (int i = 1; i < Trail::kMaxPoints; ++i) ASSERT_EQ(h.rig.layer.UpdateTrail(trail, 0, float(i), 100), 1);
  EXPECT_EQ(h.rig.layer.UpdateTrail(trail, 0, 999, 100), 0);
  EXPECT_TRUE(h.rig.traced("addPoint overflow 256 (256)"));
  int unknown = 0;
  EXPECT_EQ(h.rig.layer.UpdateTrail(&unknown, 0, 0, 0), 0);
  EXPECT_TRUE(h.rig.traced("addPoint trail not valid"));
  h.frame();  // a full ring of points draws
}

TEST(Trails, PointsAgeOutAndAnIdleTrailRemovesItself) {
  EffectsRig f;
  void* trail = f.rig.layer.CreateTrail(6, 0, 0, 100, 0, 0, 0.01f);  // slot 6: 4 s points
  for (int i = 1; i < 10; ++i) {
    f.rig.layer.UpdateTrail(trail, 0, float(i) * 10, 100);
    f.frame(0.5f);
  }
  // The oldest points, added 4.5 s and more ago, are gone.
  const Trail* t = f.trails().find(trail);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->count, 8);
  EXPECT_FLOAT_EQ(t->points[static_cast<std::size_t>(t->oldest)].y, 20.0f);
  // No more points: they age out, and 3 s after the last one the trail goes.
  float idle = 0;
  while (f.trails().find(trail) && idle < 20) f.frame(0.5f), idle += 0.5f;
  EXPECT_EQ(f.trails().find(trail), nullptr);
  EXPECT_NEAR(idle, 4.0f, 0.01f);  // the last point, 0.5 s old, ages out 4 s later
}

TEST(Trails, WhileTimeStandsStillTheSamePointAgainAddsNothing) {
  EffectsRig f;
  void* trail = f.rig.layer.CreateTrail(5, 0, 0, 8, 1, 0, 0.02f);
  const Trail* t = f.trails().find(trail);
  ASSERT_NE(t, nullptr);
  // A paused flight draws the same moment frame after frame: the trail neither grows nor
  // loses its head flare.
  for (int frame = 0; frame < 5; ++frame) {
    EXPECT_EQ(f.rig.layer.UpdateTrail(trail, 0, 0, 8), 1);
    deviceState().frameStep = 0.0f;
    f.trails().tick();
    EXPECT_EQ(t->count, 1);
    EXPECT_TRUE(t->headFlare);
  }
  // A point elsewhere at the same moment, and the same place once time moved on, are taken.
  EXPECT_EQ(f.rig.layer.UpdateTrail(trail, 0, 5, 8), 1);
  EXPECT_EQ(t->count, 2);
  deviceState().frameStep = 0.05f;
  f.trails().tick();
  EXPECT_EQ(f.rig.layer.UpdateTrail(trail, 0, 5, 8), 1);
  EXPECT_EQ(t->count, 3);
}

TEST(Trails, MissileTrailsShowTheirHeadFlareOnlyWhileGrowing) {
  EffectsRig f;
  void* missile = f.rig.layer.CreateTrail(5, 0, 0, 8, 1, 0, 0.02f);
  void* contrail = f.rig.layer.CreateTrail(6, 5, 0, 8, 0, 0, 0.01f);
  const Trail* m = f.trails().find(missile);
  const Trail* c = f.trails().find(contrail);
  for (int frame = 0; frame < 6; ++frame) {
    const bool grows = frame % 2 == 0;
    if (grows) {
      f.rig.layer.UpdateTrail(missile, 0, float(frame) * 5, 8);
      f.rig.layer.UpdateTrail(contrail, 5, float(frame) * 5, 8);
    }
    deviceState().frameStep = 0.05f;
    f.trails().tick();
    EXPECT_EQ(m->headFlare, grows) << frame;
    EXPECT_FALSE(c->headFlare);
  }
}

TEST(Trails, RibbonsOfOneAndManySegmentsDraw) {
  for (int points : {1, 2, 3, 40}) {
    SCOPED_TRACE(points);
    EffectsRig f;
    void* trail = f.rig.layer.CreateTrail(6, -10, 0, 8, 0, 0, 0.05f);
    for (int i = 1; i < points; ++i) f.rig.layer.UpdateTrail(trail, -10 + float(i), float(i) * 2, 8 + 0.1f * float(i));
    f.frame(0.01f, 0);
    const std::uint64_t before = deviceState().device->trianglesDrawn();
    EXPECT_EQ(f.trails().addTrailsToDisplayList(), 1);
    // Each segment is two quads from both sides.
    EXPECT_EQ(deviceState().device->trianglesDrawn() - before, static_cast<std::uint64_t>(8 * std::max(0, points - 1)));
  }
  // A trail whose animation went is refused.
  EffectsRig g;
  g.rig.captureTrace();
  void* trail = g.rig.layer.CreateTrail(6, 0, 0, 8, 0, 0, 0.05f);
  g.rig.layer.UpdateTrail(trail, 0, 10, 8);
  g.rig.layer.RemoveObject(BX_GO_ANIMATION, Sprite::association(6).animation);
  EXPECT_EQ(g.trails().addTrailsToDisplayList(), 0);
  EXPECT_TRUE(g.rig.traced("Can't find trail animation."));
}

// Two contrails from wing tips curving across the view, and a missile trail with its flare.
TEST(Trails, HeadlessPictureOfContrailsAndAMissileTrail) {
  EffectsRig f(true, 320, 240);
  f.rig.write("terrain.bmp", terrainBitmapForTests());
  ASSERT_EQ(f.rig.layer.LoadTerrainBitmaps("terrain.bmp"), 1);
  kov::platform::ScriptedRandom fixed({15});
  kov::platform::setRandomSource(&fixed);
  f.flyContrailsAndAMissile(60, 0.05f, 1);
  kov::platform::setRandomSource(nullptr);
  f.savePicture("trails_contrail.bmp");
}

}  // namespace
