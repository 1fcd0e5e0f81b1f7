// The fixed terrain: the square bitmap at four sizes, the footprint of the view on the
// ground (corners, horizon points, nothing above the horizon), the ground colour, the
// bitmap written from the demo land, and pictures at noon and at night.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/effects_fixture.h"
#include "platform/bmp.h"
#include "streamwriter/demo_terrain.h"

namespace {

TEST(FixedTerrain, TheBitmapMustBeSquareAndLoadsAtFourSizes) {
  EffectsRig f;
  // Capture starts before the load, since the refusal is checked by the message it traces.
  f.rig.captureTrace();
  texturewriters::IndexedPicture wide;
  wide.width = 512, wide.height = 256;
  wide.indices.assign(512 * 256, 3);
  f.rig.write("wide.bmp", texturewriters::encodeBmp8(wide));
  EXPECT_EQ(f.rig.layer.LoadTerrainBitmaps("wide.bmp"), 0);
  EXPECT_TRUE(f.rig.traced("Terrain texture wide.bmp must be square."));
  EXPECT_FALSE(f.terrain().loaded());
  EXPECT_EQ(f.rig.layer.LoadTerrainBitmaps("missing.bmp"), 0);
  f.place();
  // The device keeps a running total, so a draw is judged by the difference before and after it.
  const std::uint64_t before = deviceState().device->trianglesDrawn();
  f.terrain().draw();
  EXPECT_EQ(deviceState().device->trianglesDrawn(), before);  // no texture, no ground

  f.rig.write("terrain.bmp", terrainBitmapForTests());
  ASSERT_EQ(f.rig.layer.LoadTerrainBitmaps("terrain.bmp"), 1);
  for (int level = 0; level < Terrain::kLevels; ++level) {
    const TerrainTile& t = f.terrain().tile(level);
    ASSERT_NE(t.texture, 0u) << level;
    EXPECT_NE(t.material, 0u);
    const TextureRecord* record = Texture::recordOf(t.record);
    ASSERT_NE(record, nullptr);
    // Each level halves the one before: 64, 32, 16 and 8 pixels.
    EXPECT_EQ(record->surface->width(), 64 >> level);
  }
  // Loading again replaces the tiles rather than stacking them.
  ASSERT_EQ(f.rig.layer.LoadTerrainBitmaps("terrain.bmp"), 1);
}

TEST(FixedTerrain, FootprintFollowsTheCamera) {
  EffectsRig f;
  struct Case {
    const char* name;
    float z, pitch;
    int minPoints, maxPoints;
    bool valid;
  };
  // Positive pitch looks down. A view above the horizon is still valid but has no points, whereas
  // an eye almost on the ground makes the footprint invalid.
  const Case cases[] = {
      {"looking straight down", 500, 90, 4, 4, true},
      {"looking at the horizon", 500, 0, 2, 8, true},
      {"looking above the horizon", 500, -40, 0, 0, true},
      {"on the ground", 0.005f, 10, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.camera[0] = 1000, f.camera[1] = 2000, f.camera[2] = c.z, f.camera[3] = c.pitch;
    // The footprint is read through a static call and reflects the camera placed last, so each
    // case must place its own camera first.
    f.place();
    const GroundFootprint& g = Terrain::footprint();
    EXPECT_EQ(g.valid, c.valid);
    EXPECT_GE(g.count, c.minPoints);
    EXPECT_LE(g.count, c.maxPoints);
    for (int i = 0; i < g.count; ++i) {
      const double dx = g.points[static_cast<std::size_t>(i)].x - 1000, dy = g.points[static_cast<std::size_t>(i)].y - 2000;
      // Points towards the horizon must be cut off at the far plane; the factor allows 0.1 percent
      // for rounding.
      EXPECT_LE(std::hypot(dx, dy), deviceState().farPlane * 1.001);
    }
    if (c.valid) {
      EXPECT_DOUBLE_EQ(g.centre.x, 1000);
    }
  }
  // Straight down from 500 m the corners lie around the camera, as wide as the view.
  f.camera[2] = 500, f.camera[3] = 90;
  f.place();
  const GroundFootprint& g = Terrain::footprint();
  const DeviceState& s = deviceState();
  // Half the view is 160 pixels, widened by a margin of 2. At a height of 500 that reaches 500 *
  // 162 / 320, or 253.125, divided by the projection scale.
  const double half = 500.0 * (160 + 2) / (320 * s.projectionScaleFactor);
  for (int i = 0; i < g.count; ++i) {
    // The absolute value lets the same check serve the corners on the left and on the right of the
    // camera.
    EXPECT_NEAR(std::fabs(g.points[static_cast<std::size_t>(i)].x - 1000), half, 1.0);
  }
}

TEST(FixedTerrain, GroundColourFromTheAmbientWordAndPlaneDrawnOnlyWithTwoPoints) {
  EffectsRig f;
  ObjectsLayerSettings s = f.settings;
  // Settings words are signed 32-bit values, so the colour is cast on the way in; the same bits
  // must come back unsigned.
  s.setWord(ObjectsLayerSettings::kAmbientColour, static_cast<std::int32_t>(0xFF102030u));
  f.rig.layer.ApplyRenderSettings(s);
  EXPECT_EQ(f.terrain().groundColour(), 0xFF102030u);
  f.rig.write("terrain.bmp", terrainBitmapForTests());
  ASSERT_EQ(f.rig.layer.LoadTerrainBitmaps("terrain.bmp"), 1);
  f.camera[3] = -40;  // nothing of the ground in view
  f.place();
  std::uint64_t before = deviceState().device->trianglesDrawn();
  // Having nothing to draw is not a failure: the call returns 1 and adds no triangles.
  EXPECT_EQ(f.terrain().draw(), 1);
  EXPECT_EQ(deviceState().device->trianglesDrawn(), before);
  f.camera[3] = 30;
  f.place();
  before = deviceState().device->trianglesDrawn();
  EXPECT_EQ(f.terrain().draw(), 1);
  EXPECT_GE(deviceState().device->trianglesDrawn() - before, 4u);
}

TEST(FixedTerrain, TheBitmapIsTheDemoLandAroundTheFirstAirfield) {
  const texturewriters::IndexedPicture p = terrainwriters::terrainBitmap(64);
  ASSERT_EQ(p.width, 64);
  ASSERT_EQ(p.indices.size(), 64u * 64u);
  // Each pixel shows the land at the point the ground plane maps to it.
  for (int column : {0, 31, 63})
    for (int row : {0, 40}) {
      double x, y;
      terrainwriters::terrainBitmapPoint(64, column, row, x, y);
      // One repeat of the bitmap spans 10000 units of ground. The fractional part must fall on the
      // pixel's centre: column 0 gives 0.5 / 64 = 0.0078125 and column 63 gives 0.9921875.
      const double u = (300000.0 - x) * 0.0001, v = (300000.0 - y) * 0.0001;
      EXPECT_NEAR(u - std::floor(u), (column + 0.5) / 64.0, 1e-9);
      EXPECT_NEAR(v - std::floor(v), (row + 0.5) / 64.0, 1e-9);
      // Half of the 10000-unit span, so the bitmap is centred on the airfield in x.
      EXPECT_LE(std::fabs(x - demoterrain::airfields()[0].x), 5000.0);
    }
  int used = 0;
  // Counts palette entries that are not black, to show that the land uses a range of colours.
  for (int i = 0; i < p.colourCount; ++i) used += p.colours[static_cast<std::size_t>(i)] != 0 ? 1 : 0;
  EXPECT_GT(used, 8);
}

TEST(FixedTerrain, PicturesAtNoonAndAtNight) {
  for (const bool night : {false, true}) {
    // A new rig for each pass keeps the night settings and the loaded tiles out of the other
    // picture.
    EffectsRig f;
    f.rig.write("terrain.bmp", terrainBitmapForTests());
    ASSERT_EQ(f.rig.layer.LoadTerrainBitmaps("terrain.bmp"), 1);
    ObjectsLayerSettings s = f.settings;
    if (night) {
      s.setWord(ObjectsLayerSettings::kNightMode, 1);
      s.setWord(ObjectsLayerSettings::kAmbientColour, static_cast<std::int32_t>(0xFF303848u));
      s.setWord(ObjectsLayerSettings::kSkyColour, static_cast<std::int32_t>(0xFF0A0C20u));
      s.setWord(ObjectsLayerSettings::kFogColour, static_cast<std::int32_t>(0xFF141828u));
    }
    f.rig.layer.ApplyRenderSettings(s);
    const demoterrain::Airfield& a = demoterrain::airfields()[0];
    // The eye is 2500 units short of the airfield in y, 400 up and pitched 10 degrees down, so
    // that there is ground in view.
    f.camera[0] = float(a.x), f.camera[1] = float(a.y) - 2500, f.camera[2] = 400, f.camera[3] = 10;
    f.camera[4] = float(a.yaw);
    f.frame(0.05f);
    f.savePicture(night ? "fixed_terrain_night.bmp" : "fixed_terrain_noon.bmp");
  }
}

}  // namespace
