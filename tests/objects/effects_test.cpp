// Effect events: what each request adds (rings, fragments, debris, bomblets, smoke, puffs,
// flares, splashes) and how long it lives, the events they start of their own, the end of
// events with their model or the mission, the display list's limit, and a picture of an
// explosion with smoke and debris over the fixed ground.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/effects_fixture.h"
#include "platform/random.h"

namespace {

const EffectEvent& newest(EffectsRig& f) { return *f.event().events().front(); }

TEST(Effects, EachRequestPreparesItsParticlesAndLivesItsTime) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    float duration;
    std::size_t particles, smoke, bomblets;
    float lifetime;  // seconds until the event is gone
  };
  const Case cases[] = {
      {"ring", EffectFlag::kRing, 5.0f, 0, 0, 0, 1.05f},  // the ring's flag goes with slot 0's 1 s
      {"debris", EffectFlag::kDebris, 2.0f, 10, 0, 0, 2.0f},
      {"light debris", EffectFlag::kDebris | EffectFlag::kLightDebris, 2.0f, 20, 0, 0, 2.0f},
      {"cluster", EffectFlag::kCluster, 1.2f, 0, 0, 48, 0.8f},  // every bomblet fires within 0.8 s
      {"smoke column", EffectFlag::kSmokeColumn, 3.0f, 0, 33, 0, 3.0f},
      {"smoke trail", EffectFlag::kSmokeTrail, 4.0f, 12, 0, 0, 0.9f},  // the emitters fall within 0.9 s
      {"rising puff", EffectFlag::kRisingPuff, 5.0f, 0, 0, 0, 2.05f},
      {"fireball", EffectFlag::kFireball, 5.0f, 0, 0, 0, 1.55f},
      {"lens flare", EffectFlag::kLensFlare, 5.0f, 0, 0, 0, 0.05f},
      {"splash column", EffectFlag::kSplashColumn, 5.0f, 0, 0, 0, 2.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectsRig f;
    ASSERT_EQ(f.rig.layer.StartEvent(effectRequest(c.flags, c.duration, 0, 0, 5)), 1);
    const EffectEvent& e = newest(f);
    EXPECT_EQ(e.particles.size(), c.particles);
    EXPECT_EQ(e.smoke.size(), c.smoke);
    EXPECT_EQ(e.bomblets.size(), c.bomblets);
    const EffectEvent* self = &e;
    float t = 0;
    bool alive = true;
    while (alive && t < 10) {
      f.frame(0.05f);
      t += 0.05f;
      alive = false;
      for (const auto& other : f.event().events()) alive |= other.get() == self;
    }
    EXPECT_NEAR(t, c.lifetime, 0.11f);
  }
}

TEST(Effects, ChildEventsOfClustersTrailsAndColumns) {
  EffectsRig f;
  ASSERT_EQ(f.rig.layer.StartEvent(effectRequest(EffectFlag::kCluster, 2.0f, 0, 0, 15)), 1);
  // Ring radii 12, 7.8 and 5.07, each bomblet within 15 % of its ring, 10 m below the event.
  const EffectEvent& cluster = newest(f);
  for (std::size_t i = 0; i < cluster.bomblets.size(); ++i) {
    const Bomblet& b = cluster.bomblets[i];
    const float ring = 12.0f * std::pow(0.65f, float(i / 16));
    EXPECT_NEAR(std::hypot(b.x, b.y), ring, std::max(1.0f, 0.15f * ring) + 0.01f) << i;
    EXPECT_FLOAT_EQ(b.z, 5.0f);
    EXPECT_LT(b.delay, 0.75f);
  }
  for (int i = 0; i < 20; ++i) f.frame(0.05f);
  int fires = 0, columns = 0;
  for (const auto& e : f.event().events()) {
    fires += (e->flags & EffectFlag::kSmallFire) ? 1 : 0;
    columns += (e->flags & EffectFlag::kSmokeColumn) ? 1 : 0;
  }
  EXPECT_EQ(fires, 48);
  EXPECT_EQ(columns, 24);

  // A smoke trail rains puffs until its emitters fall, then leaves one column behind.
  EffectsRig g;
  g.rig.layer.StartEvent(effectRequest(EffectFlag::kSmokeTrail, 4.0f, 0, 0, 5));
  g.frame(0.05f);
  g.frame(0.05f);
  int puffs = 0;
  for (const auto& e : g.event().events()) puffs += (e->flags & EffectFlag::kRisingPuff) ? 1 : 0;
  EXPECT_EQ(puffs, 12);
  for (int i = 0; i < 20; ++i) g.frame(0.05f);
  columns = 0;
  for (const auto& e : g.event().events())
    if (e->flags & EffectFlag::kSmokeColumn) {
      ++columns;
      EXPECT_FLOAT_EQ(e->duration, 9.0f);
    }
  EXPECT_EQ(columns, 1);
}

TEST(Effects, DefaultsMissingAnimationsAndTheSmokeDetail) {
  {
    EffectsRig f;
    f.rig.layer.StartEvent(effectRequest(EffectFlag::kSmokeColumn, 0.0f));
    EXPECT_FLOAT_EQ(newest(f).duration, Sprite::largestDuration());
    EXPECT_FLOAT_EQ(newest(f).duration, 4.0f);  // slot 6's, the longest
  }
  {
    EffectsRig f(true, 320, 240, false);
    f.rig.captureTrace();
    // Without slot 3 the puff has no flag left and goes at the next tick; without any slot
    // the trail and column drop out too.
    f.rig.layer.StartEvent(
        effectRequest(EffectFlag::kRisingPuff | EffectFlag::kSmokeTrail | EffectFlag::kSmokeColumn, 5.0f));
    EXPECT_EQ(newest(f).flags, 0u);
    f.frame();
    EXPECT_EQ(f.event().eventCount(), 0);
    // A lens flare without its animation is traced and gone after its frame.
    f.rig.layer.StartEvent(effectRequest(EffectFlag::kLensFlare, 5.0f));
    f.frame();
    EXPECT_TRUE(f.rig.traced("drawEventGraphics no lens-flare animation"));
  }
  for (const auto& [detail, count] : {std::pair{3, 33u}, std::pair{0, 8u}, std::pair{1, 11u}}) {
    EffectsRig f;
    ObjectsLayerSettings s = f.settings;
    s.setWord(ObjectsLayerSettings::kDeviceLevel, detail);
    f.rig.layer.ApplyRenderSettings(s);
    f.rig.layer.StartEvent(effectRequest(EffectFlag::kSmokeColumn, 5.0f));
    EXPECT_EQ(newest(f).smoke.size(), count) << detail;
  }
}

TEST(Effects, PolygonalExplosionsNeedTheirModelAndEndWithIt) {
  EffectsRig f;
  f.rig.write("test\\box.x", boxModel(6, 3, 2));
  ModelRecord* box = f.rig.layer.LoadObject("test\\", "box.x", "", 0, 0, 1.0f, 0, 1);
  ASSERT_NE(box, nullptr);
  ASSERT_GT(box->fragmentCount, 0);
  EffectEventDesc d =
      effectRequest(EffectFlag::kPolygonal | EffectFlag::kSmokeTrail | EffectFlag::kFragmentsAtOnce, 3.0f, 0, 0, 5);
  d.modelId = Event::modelIdOf(box);
  EXPECT_NE(d.modelId, 0u);
  EXPECT_EQ(Event::modelIdOf(box), d.modelId);  // one id per model
  ASSERT_EQ(f.rig.layer.StartEvent(d), 1);
  const EffectEvent& e = newest(f);
  EXPECT_EQ(e.particles.size(), box->fragmentCount);
  for (const EffectParticle& p : e.particles) EXPECT_FLOAT_EQ(p.delay, 0.0f);
  // With the model, 0x8 trails puffs from the big fragments instead of a trail of its own.
  EXPECT_TRUE(e.flags & EffectFlag::kSmokeTrail);
  const std::uint64_t before = deviceState().device->trianglesDrawn();
  f.frame();
  EXPECT_GE(deviceState().device->trianglesDrawn() - before, 2u * box->fragmentCount);

  // With an id the layer never gave, no fragments fly.
  f.rig.captureTrace();
  d.modelId = 999;
  f.rig.layer.StartEvent(d);
  EXPECT_TRUE(f.rig.traced("Object to preparePolygonalExplosion corrupt."));
  EXPECT_FALSE(newest(f).flags & EffectFlag::kPolygonal);

  // Removing the model ends its events before the next frame draws them.
  d.modelId = Event::modelIdOf(box);
  f.rig.layer.StartEvent(d);
  const int alive = f.event().eventCount();
  EXPECT_EQ(f.rig.layer.RemoveObject(BX_GO_POLYGON, box), 1);
  EXPECT_LT(f.event().eventCount(), alive);
  EXPECT_EQ(Event::modelOfId(d.modelId), nullptr);
  f.frame();
  f.rig.layer.ClearMission();
  EXPECT_EQ(f.event().eventCount(), 0);
}

// Without a model no fragments fly, and the polygonal flag still keeps the separate smoke
// trail away: no emitters, no puffs, and the event lasts its duration.
TEST(Effects, APolygonalEventWithoutAModelStartsNoSmokeTrail) {
  EffectsRig f;
  ASSERT_EQ(f.rig.layer.StartEvent(effectRequest(EffectFlag::kPolygonal | EffectFlag::kSmokeTrail, 3.0f, 0, 0, 5)), 1);
  const EffectEvent* lone = &newest(f);
  EXPECT_TRUE(lone->particles.empty());
  EXPECT_EQ(lone->flags & (EffectFlag::kPolygonal | EffectFlag::kSmokeTrail),
            EffectFlag::kPolygonal | EffectFlag::kSmokeTrail);
  for (int i = 0; i < 50; ++i) f.frame(0.05f);  // 2.5 s of the 3
  ASSERT_EQ(f.event().eventCount(), 1);
  EXPECT_EQ(f.event().events().front().get(), lone);
  for (int i = 0; i < 12; ++i) f.frame(0.05f);
  EXPECT_EQ(f.event().eventCount(), 0);
}

TEST(Effects, FragmentsStopAtTheGroundOrBelowTheEvent) {
  EffectsRig f;
  f.rig.write("test\\box.x", boxModel(6, 3, 2));
  ModelRecord* box = f.rig.layer.LoadObject("test\\", "box.x", "", 0, 0, 1.0f, 0, 1);
  EffectEventDesc d =
      effectRequest(EffectFlag::kPolygonal | EffectFlag::kFragmentsStop | EffectFlag::kFragmentsAtOnce, 20.0f, 0, 0, 5);
  d.modelId = Event::modelIdOf(box);
  f.rig.layer.StartEvent(d);
  for (int i = 0; i < 60; ++i) f.frame(0.05f);
  const EffectEvent& e = newest(f);
  int landed = 0;
  for (const EffectParticle& p : e.particles)
    if (p.landed) {
      ++landed;
      EXPECT_LT(p.landing[1], 4.5f);
    }
  EXPECT_EQ(landed, static_cast<int>(e.particles.size()));
}

TEST(Effects, TheDisplayListTakesEveryEventUpToItsFreeSlots) {
  EffectsRig f;
  for (int i = 0; i < 5; ++i) f.rig.layer.StartEvent(effectRequest(EffectFlag::kFireball, 5.0f, float(i * 10), 0, 5));
  f.rig.layer.StartEvent(effectRequest(EffectFlag::kFireball, 5.0f, 0, -200, 5));  // behind the camera
  SortEntry entries[4];
  int count = 0;
  f.rig.captureTrace();
  f.event().addVisibleItems(entries, count, 4);
  EXPECT_EQ(count, 4);
  EXPECT_TRUE(f.rig.traced("addEventsToDisplayList overflow"));
  count = 0;
  SortEntry all[8];
  f.event().addVisibleItems(all, count, 8);
  ASSERT_EQ(count, 6);
  EXPECT_EQ(all[0].record->visible, 0);  // the newest, behind the camera, is entered all the same
  for (int i = 1; i < 6; ++i) EXPECT_EQ(all[i].record->visible, 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(all[i].record->kind, BX_GO_EFFECT);
  // A record no effect can be placed from is refused.
  EffectEventDesc bad = effectRequest(EffectFlag::kRing, 1.0f);
  bad.x = std::nanf("");
  EXPECT_EQ(f.event().startEvent(bad), 0);
}

// An explosion with its fireball, smoke column, puffs and debris, a splash and a ring over
// the fixed ground, a second in.
TEST(Effects, HeadlessPictureOfAnExplosionWithSmokeAndDebris) {
  EffectsRig f(true, 320, 240);
  f.rig.write("terrain.bmp", terrainBitmapForTests());
  ASSERT_EQ(f.rig.layer.LoadTerrainBitmaps("terrain.bmp"), 1);
  kov::platform::ScriptedRandom fixed({3, 7, 11, 20000, 9, 14, 1, 5});
  kov::platform::setRandomSource(&fixed);
  f.camera[1] = -70, f.camera[2] = 18, f.camera[3] = 8;
  f.rig.layer.SetLightVector(0.3f, 1.0f, -0.6f, 1, 1, 1, 0.6f);
  f.rig.layer.StartEvent(effectRequest(EffectFlag::kRing | EffectFlag::kFireball | EffectFlag::kDebris, 4.0f, 0, 0, 1));
  f.rig.layer.StartEvent(effectRequest(EffectFlag::kSmokeColumn, 20.0f, 4, 8, 0));
  f.rig.layer.StartEvent(effectRequest(EffectFlag::kSplashColumn | EffectFlag::kSplashRing, 3.0f, -22, 10, 0));
  f.rig.layer.StartEvent(effectRequest(EffectFlag::kDebris | EffectFlag::kLightDebris, 3.0f, 12, 4, 1));
  for (int i = 0; i < 22; ++i) f.frame(0.05f);
  kov::platform::setRandomSource(nullptr);
  EXPECT_GT(f.changedPixels(0), 320 * 240 / 2);
  f.savePicture("effects_explosion.bmp");
}

}  // namespace
