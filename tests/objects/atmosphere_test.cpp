// The sky, the sun with its flare and glare, the red-out and black-out overlay, and the
// cloud layer: its names, dome, drift, cut and in-cloud haze; with pictures of the sun and
// of the clouds from below and inside them.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/effects_fixture.h"
#include "objects/layer/object_camera.h"
#include "platform/random.h"

namespace {

// Lights the scene so that the sun stands at screen pixel (x, y) of a camera at the origin
// looking north.
void sunAt(EffectsRig& f, float x, float y) {
  const DeviceState& s = deviceState();
  const float scale = float(s.viewport.right - s.viewport.left) * s.projectionScaleFactor;
  const float cx = (s.viewport.left + s.viewport.right) * 0.5f, cy = (s.viewport.top + s.viewport.bottom) * 0.5f;
  const float a = (x - cx) / scale, b = (cy - y) / scale;
  f.rig.layer.SetLightVector(-a, -1.0f, -b, 1, 1, 1, 0.6f);
}

struct SunRig : EffectsRig {
  SunRig() : EffectsRig(true, 320, 240, false) {
    rig.layer.LoadEventAnimation(nullptr, "Lens4.pal", 250, 1.0f);
    camera[0] = camera[1] = 0, camera[2] = 100;
    place();
  }
  void update() {
    place();
    rig.layer.BuildDisplayList(0, nullptr, 0, nullptr, 0, 0, 0);
  }
};

TEST(Atmosphere, TheSunCountsUpTo80PixelsOutsideTheViewport) {
  SunRig f;
  for (const auto& [x, visible] : {std::pair{160.0f, true}, std::pair{-70.0f, true}, std::pair{-90.0f, false},
                                   std::pair{390.0f, true}, std::pair{410.0f, false}}) {
    sunAt(f, x, 120);
    f.update();
    EXPECT_EQ(f.atmosphere().sunVisible(), visible) << x;
  }
  // Behind the camera, or at night, there is no sun.
  f.rig.layer.SetLightVector(0, 1, 0.2f, 1, 1, 1, 0.6f);
  f.update();
  EXPECT_FALSE(f.atmosphere().sunVisible());
  sunAt(f, 160, 120);
  ObjectsLayerSettings night = f.settings;
  night.setWord(ObjectsLayerSettings::kNightMode, 1);
  f.rig.layer.ApplyRenderSettings(night);
  f.update();
  EXPECT_FALSE(f.atmosphere().sunVisible());
}

TEST(Atmosphere, SunOffsetsAreFromTheViewportCentreWhereverTheViewportLies) {
  SunRig f;
  f.rig.layer.SetViewport({100, 40, 300, 200});
  f.place();
  sunAt(f, 230, 150);
  f.update();
  ASSERT_TRUE(f.atmosphere().sunVisible());
  EXPECT_NEAR(f.atmosphere().sunDx(), 30, 1);
  EXPECT_NEAR(f.atmosphere().sunDy(), 30, 1);
  ScreenRect r;
  ASSERT_EQ(f.atmosphere().sunRectangle(r), 1);
  EXPECT_NEAR((r.left + r.right) / 2, 230, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, 150, 1);
  EXPECT_GT(r.right - r.left, 0);
}

TEST(Atmosphere, GlareFallsWithTheSunsDistanceFromTheCentre) {
  EXPECT_EQ(Atmosphere::glareAlpha(0, 0), 0);
  EXPECT_EQ(Atmosphere::glareAlpha(3, 0), 255);
  EXPECT_EQ(Atmosphere::glareAlpha(0, -100), 50);
  EXPECT_EQ(Atmosphere::glareAlpha(60, 80), 50);
  EXPECT_EQ(Atmosphere::glareAlpha(5000, 0), 1);
}

TEST(Atmosphere, SkyIsOneFlatQuadLookingDownAndAFilledViewportOnSoftware) {
  {
    EffectsRig f;
    f.camera[3] = 40;  // looking 40 degrees down
    f.frame(0.05f);
    const std::uint16_t top = f.rig.surface.pixel(160, 2), bottom = f.rig.surface.pixel(160, 237);
    EXPECT_EQ(top, bottom);
    EXPECT_NE(top, 0);
  }
  {
    EffectsRig f(false);
    f.frame(0.05f);
    // 0xFF5A7AD0 as 5-6-5.
    EXPECT_EQ(f.atmosphere().skyPixel(), (0x5A >> 3) << 11 | (0x7A >> 2) << 5 | (0xD0 >> 3));
    EXPECT_EQ(f.rig.surface.pixel(10, 230), f.atmosphere().skyPixel());
  }
}

TEST(Overlay, BlackoutAndRedoutAccumulators) {
  struct Step {
    float load, dt;
    int frames;
    float black, red;
    int drew;
  };
  const Step steps[] = {
      {0, 0.1f, 1, 0, 0, 0},                      // nothing loaded, nothing drawn
      {100, 0.5f, 1, 20.25f, 0, 1},               // 21.5 up, 1.25 down: black-out
      {0, 1.0f, 2, 15.25f, 0, 1},                 // 2.5 a second back down
      {0, 1.0f, 7, 0, 0, 0},                      // and not below 0
      {-100, 0.15f, 1, 0, -2.9625f, 1},           // -3 at most, then 0.25 a second back
      {0, 1.0f, 8, 0, -0.9625f, 0},               // r = 0.019: too faint to draw
      {0, 1.0f, 4, 0, 0, 0},                      // and back to 0
  };
  EffectsRig f;
  for (const Step& s : steps) {
    int drew = 0;
    for (int i = 0; i < s.frames; ++i) {
      deviceState().frameStep = s.dt;
      drew = f.rig.layer.UpdateBlackout(s.load, 1);
    }
    EXPECT_NEAR(f.overlay().blackout(), s.black, 1e-3f) << s.load << " " << s.frames;
    EXPECT_NEAR(f.overlay().redout(), s.red, 1e-3f) << s.load << " " << s.frames;
    EXPECT_EQ(drew, s.drew) << s.load << " " << s.frames;
  }
  // Disabled, the accumulators still run and nothing is drawn.
  deviceState().frameStep = 0.5f;
  EXPECT_EQ(f.rig.layer.UpdateBlackout(100, 0), 0);
  EXPECT_NEAR(f.overlay().blackout(), 20.25f, 1e-3f);
  // On a software device nothing changes.
  EffectsRig soft(false);
  deviceState().frameStep = 0.5f;
  EXPECT_EQ(soft.rig.layer.UpdateBlackout(100, 1), 0);
  EXPECT_EQ(soft.overlay().blackout(), 0.0f);
}

TEST(Overlay, RedoutCoversTheViewAndTheTunnelClosesIn) {
  EffectsRig f;
  f.frame(0.05f);
  deviceState().frameStep = 0.15f;
  EXPECT_EQ(f.rig.layer.UpdateBlackout(-100, 1), 1);  // red -2.96: dark red at alpha 252
  const std::uint32_t red = f.rig.surface.pixel(160, 120);
  EXPECT_GT(red >> 11, 10u);
  EXPECT_LT((red >> 5) & 0x3F, 4u);
  EffectsRig g;
  g.camera[3] = 40;  // the one flat sky quad over the whole view
  g.frame(0.05f);
  deviceState().frameStep = 0.5f;
  EXPECT_EQ(g.rig.layer.UpdateBlackout(105, 1), 1);  // black 21.3: b = 0.79, tunnel from 134 px
  EXPECT_GT(g.overlay().tunnelPasses(), 0);
  EXPECT_LE(g.overlay().tunnelPasses(), 7);
  // The edges go darker than the middle.
  auto brightness = [&](int x, int y) {
    const std::uint32_t p = g.rig.surface.pixel(x, y);
    return (p >> 11) + ((p >> 5) & 0x3F) / 2 + (p & 0x1F);
  };
  EXPECT_LT(brightness(2, 2), brightness(160, 120));
  EXPECT_GT(brightness(160, 120), 0u);
  g.savePicture("overlay_blackout.bmp");
  const kov::platform::Rect rect{10, 10, 60, 40};
  EXPECT_EQ(g.rig.layer.DrawOverlayRect(&rect, 255, 255, 0, 255), 1);
  EXPECT_EQ(g.rig.surface.pixel(30, 20), 0xFFE0u);
}

TEST(Atmosphere, SunAndFlarePicture) {
  SunRig f;
  f.rig.write("terrain.bmp", terrainBitmapForTests());
  ASSERT_EQ(f.rig.layer.LoadTerrainBitmaps("terrain.bmp"), 1);
  sunAt(f, 250, 60);
  f.frame(0.05f);
  EXPECT_TRUE(f.atmosphere().sunVisible());
  // The sun's middle is near white.
  const std::uint32_t p = f.rig.surface.pixel(250, 60);
  EXPECT_GT(p >> 11, 24u);
  f.savePicture("atmosphere_sun.bmp");
}

struct CloudRig : EffectsRig {
  CloudRig(bool hardware = true) : EffectsRig(hardware, 320, 240, false) {
    for (const texturewriters::ArtFile& file : texturewriters::cloudTextureFiles(32)) rig.write(file.name, file.bytes);
    rig.layer.SetCloudFiles(nullptr, "Cloud256.pal", 251);
    rig.layer.SetClipPlanes(4.0f, 22000.0f);
    kov::platform::ScriptedRandom two({2});
    kov::platform::setRandomSource(&two);
    rig.layer.ClearMission();
    kov::platform::setRandomSource(nullptr);
  }
};

TEST(Clouds, FileNamesAreSplitAndBounded) {
  AtmosphereClouds c;
  c.setFiles("clouds", "Cloud256.pal", 251);
  EXPECT_EQ(c.base(), "Cloud256");
  EXPECT_EQ(c.extension(), "pal");
  c.setFiles("", "Haze", 251);
  EXPECT_EQ(c.folder(), "clouds");  // an empty folder keeps the last
  EXPECT_EQ(c.base(), "Haze");
  EXPECT_EQ(c.extension(), "pal");
  c.setFiles(std::string(300, 'f'), std::string(200, 'n') + "." + std::string(40, 'e'), 251);
  EXPECT_EQ(c.folder().size(), 127u);
  EXPECT_EQ(c.base().size(), 127u);
  EXPECT_EQ(c.extension().size(), 11u);

  CloudRig f;
  ASSERT_NE(f.atmosphere().clouds().texture(), nullptr);  // "Cloud256_2.pal"
  EXPECT_EQ(Sprite::findAnimation(251), f.atmosphere().clouds().texture());
}

TEST(Clouds, DomeRingsRunFromOverheadToTheHorizonAndStopAtTheCut) {
  CloudRig f;
  AtmosphereClouds& c = f.atmosphere().clouds();
  float inner, outer, innerHeight, outerHeight;
  ASSERT_TRUE(c.ringShape(1, false, inner, outer, innerHeight, outerHeight));
  EXPECT_FLOAT_EQ(inner, 0);
  EXPECT_FLOAT_EQ(innerHeight, 7000);
  float lastOuter = 0, lastHeight = 7000;
  for (int k = 1; k <= AtmosphereClouds::kRings; ++k) {
    ASSERT_TRUE(c.ringShape(k, false, inner, outer, innerHeight, outerHeight)) << k;
    EXPECT_GT(outer, inner);
    EXPECT_LE(outerHeight, innerHeight + 1);
    lastOuter = outer, lastHeight = outerHeight;
  }
  EXPECT_NEAR(lastOuter, 0.73f * 22000.0f, 200.0f);
  EXPECT_NEAR(lastHeight, 0.0f, 150.0f);
  // Above the clouds the rings lie flat; a cut ends the dome where it falls below it.
  ASSERT_TRUE(c.ringShape(9, true, inner, outer, innerHeight, outerHeight));
  EXPECT_FLOAT_EQ(outerHeight, 7000);
  f.rig.layer.SetCloudCutHeight(5000.0f);
  int rings = 0;
  while (rings < AtmosphereClouds::kRings && c.ringShape(rings + 1, false, inner, outer, innerHeight, outerHeight)) {
    EXPECT_GE(outerHeight, 5000.0f);
    ++rings;
  }
  EXPECT_GT(rings, 1);
  EXPECT_LT(rings, AtmosphereClouds::kRings);
}

TEST(Clouds, TheTextureDriftsWithTheWind) {
  CloudRig f;
  ObjectsLayerSettings s = f.settings;
  s.setFloatWord(ObjectsLayerSettings::kWindDirection, 90.0f);
  s.setFloatWord(ObjectsLayerSettings::kWindSpeed, 4.0f);
  f.rig.layer.ApplyRenderSettings(s);
  f.frame(0.5f);
  EXPECT_NEAR(f.atmosphere().clouds().scrollU(), 0.5f * 4.0f * 15.0f, 1e-3f);
  EXPECT_NEAR(f.atmosphere().clouds().scrollV(), 0.0f, 1e-3f);
}

TEST(Clouds, HazeNearTheCloudHeightOnlyWithHardwareAndClouds) {
  struct Case {
    float height;
    int low, high;
  };
  for (const Case& c : {Case{7000, 240, 255}, Case{6001, 0, 15}, Case{5000, 0, 0}, Case{7500, 110, 140}}) {
    CloudRig f;
    f.camera[2] = c.height;
    f.frame(0.05f);
    EXPECT_GE(f.atmosphere().clouds().hazeAlpha(), c.low) << c.height;
    EXPECT_LE(f.atmosphere().clouds().hazeAlpha(), c.high) << c.height;
  }
  {
    CloudRig f;
    ObjectsLayerSettings off = f.settings;
    off.setWord(ObjectsLayerSettings::kCloudsOn, 0);
    f.rig.layer.ApplyRenderSettings(off);
    f.camera[2] = 7000;
    f.frame(0.05f);
    EXPECT_EQ(f.atmosphere().clouds().hazeAlpha(), 0);
  }
  CloudRig soft(false);
  soft.camera[2] = 7000;
  soft.frame(0.05f);
  EXPECT_EQ(soft.atmosphere().clouds().hazeAlpha(), 0);
}

TEST(Clouds, TheCutOfSightLinesIsFiniteForEveryPoint) {
  CloudRig f;
  f.camera[2] = 500;
  f.place();
  float a = -1, b = -1;
  // A point ahead and up, one level with the camera, one straight above it.
  float ahead[3] = {0, 5000, 2000}, level[3] = {0, 8000, 500}, above[3] = {0, 0, 3000};
  EXPECT_EQ(f.rig.layer.GetCloudLayer(ahead, level, &a, &b), 1);
  EXPECT_TRUE(std::isfinite(a) && std::isfinite(b));
  EXPECT_GT(a, 0);
  EXPECT_GT(b, a);  // the level sight line meets the sinking layer farther out
  EXPECT_EQ(f.rig.layer.GetCloudLayer(above, above, &a, &b), 1);
  EXPECT_TRUE(std::isfinite(a) && std::isfinite(b));
  EXPECT_TRUE(std::isfinite(f.atmosphere().clouds().cutHeight()));
}

TEST(Clouds, ADescendingSightLineIsCutBeyondTheLayersEdge) {
  CloudRig f;  // cloud height 7000, far plane 22000: the cone reaches the ground 16060 m out
  f.camera[2] = 500;
  f.place();
  const float h = 7000, r = 0.73f * 22000, slope = h / r, z = 500;
  // Horizontal distance 10000 m north of the camera, at a rise of +0.1 and of -0.1: the
  // descending line meets the cone 19353 m out, past the layer's edge.
  float up[3] = {0, -60 + 10000, z + 1000}, down[3] = {0, -60 + 10000, z - 1000};
  const auto expected = [&](float rise) {
    const float d = (h - z) / (rise + slope);
    const float slant = std::hypot(d, h - d * slope - z);
    return slant * 10000 / std::hypot(10000.0f, 1000.0f);  // onto the level forward axis
  };
  float a = 0, b = 0;
  ASSERT_EQ(f.rig.layer.GetCloudLayer(up, down, &a, &b), 1);
  EXPECT_NEAR(a, expected(0.1f), 2.0f);
  EXPECT_NEAR(b, expected(-0.1f), 2.0f);
  EXPECT_GT(b, r);
  // The cut height: the larger of the descending line's height at the edge (-1106 m) and the
  // cone's height at its cut (-1435 m).
  EXPECT_NEAR(f.atmosphere().clouds().cutHeight(), z - 0.1f * r, 1.0f);
}

TEST(Clouds, PicturesFromBelowAndInside) {
  for (const auto& [height, file] : {std::pair{2000.0f, "clouds_below.bmp"}, std::pair{6950.0f, "clouds_inside.bmp"}}) {
    CloudRig f;
    f.rig.write("terrain.bmp", terrainBitmapForTests());
    ASSERT_EQ(f.rig.layer.LoadTerrainBitmaps("terrain.bmp"), 1);
    f.camera[2] = height, f.camera[3] = -12;  // looking up a little
    f.frame(0.05f);
    f.savePicture(file);
  }
}

}  // namespace
