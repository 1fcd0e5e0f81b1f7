#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "terrainwriters/demo_terrain_blocks.h"
#include "render_engine_fixture.h"
#include "streamwriter/demo_terrain.h"
#include "terrain/heightfield_block_source.h"

namespace {

using terraintest::EngineRig;
using terraintest::kNight;
using terraintest::kNoon;

struct Camera {
  const char* name;
  float altitude, pitch, heading, roll;
};

void place(EngineRig& rig, const Camera& c) {
  const auto& field = demoterrain::airfields()[0];
  rig.engine->SetCamera(static_cast<float>(field.x), static_cast<float>(field.y), static_cast<float>(field.z) + c.altitude,
                        c.pitch, static_cast<float>(field.yaw) + c.heading, c.roll);
}

int visibleColumnsCoveredTo(const EngineRig& rig, int row) {
  const auto& rect = rig.engine->raycaster().rectangle();
  int covered = 0;
  for (int c = rect.leftmost.x / 2 + 2; c <= rect.rightmost.x / 2 - 2; ++c) {
    if (rig.engine->compose().yBuffer()[static_cast<std::size_t>(c)] <= row) ++covered;
  }
  return covered;
}

TEST(TerrainFrames, DemoTerrainFromFixedCameras) {
  EngineRig rig(terrainwriters::demoTerrain());
  ASSERT_EQ(rig.initResult, 1);
  const Camera cameras[] = {
      {"level", 300, 0, 0, 0},          {"pitched_down", 300, -35, 0, 0}, {"rolled_30", 300, -5, 30, 30},
      {"rolled_90", 300, -5, 60, 90},    {"high", 5000, -20, 200, 0},      {"low", 30, 0, 0, 0},
      {"runway", 2.5f, 0, 0, 0},
  };
  for (const Camera& c : cameras) {
    place(rig, c);
    ASSERT_EQ(rig.engine->Render(kNoon), 1) << c.name;
    const auto noonRows = rig.engine->raycaster().rows().size();
    EXPECT_GT(noonRows, 0u) << c.name;
    EXPECT_LE(noonRows, static_cast<std::size_t>(kMaxRows)) << c.name;
    EXPECT_LT(rig.engine->raycaster().contourCount(), kMaxContours / 4) << c.name;  // far from the bound
    rig.writeFrame(std::string(c.name) + "_noon");
    std::vector<std::uint16_t> noon(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) noon[static_cast<std::size_t>(y * 640 + x)] = rig.pixel(x, y);

    ASSERT_EQ(rig.engine->Render(kNight), 1) << c.name;
    rig.writeFrame(std::string(c.name) + "_night");
    int differing = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) differing += noon[static_cast<std::size_t>(y * 640 + x)] != rig.pixel(x, y);
    EXPECT_GT(differing, 640 * 480 / 2) << c.name;
  }
}

TEST(TerrainFrames, LookingStraightUpShowsOnlySkyAndDownOnlyTerrain) {
  EngineRig rig(terrainwriters::demoTerrain());
  place(rig, {"up", 300, 90, 0, 0});
  ASSERT_EQ(rig.engine->Render(kNoon), 1);
  EXPECT_TRUE(rig.engine->raycaster().rows().empty());
  std::set<std::uint16_t> colours;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) colours.insert(rig.pixel(x, y));
  // The sky is a gradient of at most a few dozen colours, all blue-dominated at noon.
  EXPECT_LT(colours.size(), 80u);
  for (std::uint16_t c : colours) EXPECT_GE(c & 0x1F, (c >> 11) & 0x1F) << std::hex << c;
  rig.writeFrame("straight_up_noon");

  for (float pitch : {-35.0f, -60.0f, -90.0f}) {
    place(rig, {"down", 400, pitch, 0, 0});
    ASSERT_EQ(rig.engine->Render(kNoon), 1);
    const auto& rect = rig.engine->raycaster().rectangle();
    const int columns = rect.rightmost.x / 2 - 2 - (rect.leftmost.x / 2 + 2) + 1;
    EXPECT_EQ(visibleColumnsCoveredTo(rig, 400), columns) << pitch;
  }
}

TEST(TerrainFrames, FlatColourTerrainGivesAnExactFrame) {
  HeightfieldBlockSource flat([](int, int) { return HeightfieldSample{25000, 100, 150, 50}; }, 9.2575f,
                                       1 << 20);
  // One colour set: black haze at full amount, so the ground colour is the terrain colour.
  terrainwriters::ColorSetRecord record;
  record.haze = {0, 0, 0};
  record.hazeAmount = 255;
  const std::string sets = terrainwriters::encodeColorSetFile({record});
  struct Case {
    kov::platform::PixelFormat format;
    std::uint16_t expected;
  };
  // 4 x colour x (weight 255 >> 2): red 25200, green 37800, blue 12600, packed.
  for (const Case& c : {Case{kov::platform::PixelFormat::RGB565, 0x6486}, {kov::platform::PixelFormat::RGB555, 0x3246}}) {
    EngineRig rig(flat, c.format, sets, nullptr, 4, 0);
    ASSERT_EQ(rig.initResult, 1);
    // Every roll, the exact axis cases included: the frame's edge columns are drawn too.
    for (float roll : {0.0f, 37.0f, 90.0f, -90.0f, 180.0f}) {
      rig.engine->SetCamera(400000.0f, 500000.0f, 3000.0f, -60.0f, 30.0f, roll);
      ASSERT_EQ(rig.engine->Render(kNoon), 1);
      int wrong = 0;
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) wrong += rig.pixel(x, y) != c.expected;
      EXPECT_EQ(wrong, 0) << roll << ": " << std::hex << rig.pixel(0, 0) << " " << rig.pixel(320, 240) << " "
                          << rig.pixel(639, 479);
      if (wrong) rig.writeFrame("flat_colour_wrong");
    }
  }
}

TEST(TerrainFrames, NoCameraReadsOutsideATileOrTheFrame) {
  // Sanitizers watch every read and write; the frame must also stay within the row cap.
  HeightfieldBlockSource hills(
      [](int x, int y) {
        const double h = 22000 + 4000 * std::sin(x / 900.0) * std::cos(y / 700.0);
        return HeightfieldSample{static_cast<std::uint16_t>(h), static_cast<std::uint8_t>(x), 120,
                                          static_cast<std::uint8_t>(y)};
      },
      9.2575f, 1 << 19);
  EngineRig rig(hills, kov::platform::PixelFormat::RGB565);
  const float positions[][3] = {{400000, 500000, 3000}, {400000, 500000, -2000}, {-5.0e6f, 9.0e6f, 500}, {400000, 500000, 40000}};
  for (const auto& p : positions) {
    for (float pitch : {-90.0f, -45.0f, 0.0f, 90.0f}) {
      for (float roll : {-179.5f, -90.0f, -30.0f, 0.5f, 89.95f, 135.0f, 180.0f}) {
        rig.engine->SetCamera(p[0], p[1], p[2], pitch, 77.0f, roll);
        ASSERT_EQ(rig.engine->Render(kNoon), 1);
        EXPECT_LE(rig.engine->raycaster().rows().size(), static_cast<std::size_t>(kMaxRows));
      }
    }
  }
  // Views that hang over the surface's edges, and a small one at the lowest detail.
  for (const kov::platform::Rect& view : {kov::platform::Rect{-100, -50, 540, 430}, {300, 200, 940, 680}, {600, 10, 664, 58}}) {
    rig.engine->SetViewRect(0, view);
    for (float roll : {0.0f, 37.0f, 90.0f}) {
      rig.engine->SetCamera(400000.0f, 500000.0f, 3000.0f, -10.0f, 0.0f, roll);
      ASSERT_EQ(rig.engine->Render(kNoon), 1);
    }
  }
  // Narrow and degenerate views: far out, the ends of a contour across a few pixels lie
  // more than half the 32-bit range apart.
  for (const kov::platform::Rect& view : {kov::platform::Rect{600, 10, 624, 58}, {300, 200, 307, 260}, {300, 200, 301, 201},
                                          {300, 200, 300, 200}, {300, 200, 290, 260}, {0, 0, 640, 1}}) {
    SCOPED_TRACE(::testing::Message() << view.left << "," << view.top << "," << view.right << "," << view.bottom);
    rig.engine->SetViewRect(0, view);
    for (float pitch : {-10.0f, 0.0f, 5.0f}) {
      for (float roll : {0.0f, 37.0f, 90.0f, 135.0f}) {
        rig.engine->SetCamera(400000.0f, 500000.0f, 500.0f, pitch, 33.0f, roll);
        ASSERT_EQ(rig.engine->Render(kNoon), 1);
      }
    }
  }
}

TEST(TerrainFrames, RowListStopsAtItsCap) {
  // Needles of random height in every sample make every column a run of many rows.
  HeightfieldBlockSource needles(
      [](int x, int y) {
        const auto h = static_cast<std::uint32_t>(x * 73856093u ^ y * 19349663u);
        return HeightfieldSample{static_cast<std::uint16_t>(20000 + (h % 40000)), 200, 200, 200};
      },
      9.2575f, 1 << 19);
  EngineRig rig(needles, kov::platform::PixelFormat::RGB565, terrainwriters::encodeColorSetFile(terrainwriters::demoColorSets()),
                nullptr, 5);
  rig.engine->SetCamera(400000.0f, 500000.0f, 6000.0f, -20.0f, 10.0f, 0.0f);
  ASSERT_EQ(rig.engine->Render(kNoon), 1);
  EXPECT_LE(rig.engine->raycaster().rows().size(), static_cast<std::size_t>(kMaxRows));
  EXPECT_GT(rig.engine->raycaster().rows().size(), 1000u);
  EXPECT_TRUE(rig.engine->raycaster().rowListFilled()) << rig.engine->raycaster().rows().size();
}

// A camera two billion metres out on the grid, looking along the columns: a float's step
// there is 128 columns, more than twice a near contour's step, so the sweep's position rounds
// back to the same column every contour. The sweep ends at its bound all the same. (Off the
// world the ground is the zero block, grid height 0: 2727 m below sea level.)
TEST(TerrainFrames, AContourSweepThatMakesNoProgressEnds) {
  HeightfieldBlockSource flat([](int, int) { return HeightfieldSample{20000, 90, 140, 60}; }, 9.2575f, 1 << 19);
  EngineRig rig(flat);
  ASSERT_EQ(rig.initResult, 1);
  rig.engine->SetCamera(-2.0e9f, 500000.0f, -2400.0f, -10.0f, 90.0f, 0.0f);
  ASSERT_EQ(rig.engine->Render(kNoon), 1);
  EXPECT_EQ(rig.engine->raycaster().contourCount(), kMaxContours);
  EXPECT_LE(rig.engine->raycaster().rows().size(), static_cast<std::size_t>(kMaxRows));
}

// An object layer of a hardware device that keeps the terrain silhouette it is given.
class SilhouetteLayer final : public TerrainObjectLayer {
 public:
  int strips = 0, largest = 0;
  int GetDeviceInfo() override { return 1; }
  int RenderStrip(const void*, int count, float, float) override {
    ++strips;
    largest = std::max(largest, count);
    return 1;
  }
};

TEST(TerrainFrames, TerrainSilhouetteStaysWithinItsVertexArray) {
  auto layer = std::make_unique<SilhouetteLayer>();
  SilhouetteLayer* strips = layer.get();
  EngineRig rig(terrainwriters::demoTerrain(), kov::platform::PixelFormat::RGB565,
                terrainwriters::encodeColorSetFile(terrainwriters::demoColorSets()), std::move(layer), 5);
  ASSERT_EQ(rig.initResult, 1);
  const auto& field = demoterrain::airfields()[0];
  for (float roll : {0.0f, 45.0f, 80.0f}) {
    rig.engine->SetCamera(static_cast<float>(field.x), static_cast<float>(field.y), static_cast<float>(field.z) + 200, 2.0f,
                          static_cast<float>(field.yaw), roll);
    ASSERT_EQ(rig.engine->Render(kNoon), 1);
  }
  EXPECT_GT(strips->strips, 0);
  EXPECT_LE(strips->largest, kMaxSilhouetteVertices);
  EXPECT_GT(strips->largest, 4);
}

// From the cockpit on the runway the centre-line dash ahead is a few texels wide and many
// pixels: its side edge must run straight toward the vanishing point, row after row, with
// no teeth (each row's texel positions exact across the row, not stepped by a rounded
// per-pixel increment).
TEST(TerrainFrames, TexelEdgesNearTheEyeRunStraight) {
  EngineRig rig(terrainwriters::demoTerrain());
  ASSERT_EQ(rig.initResult, 1);
  place(rig, {"runway", 2.5f, 0, 0, 0});
  ASSERT_EQ(rig.engine->Render(kNoon), 1);
  const auto light = [&](int x, int y) {
    const std::uint16_t p = rig.pixel(x, y);
    return (p >> 11) >= 24 && ((p >> 5) & 63) >= 48 && (p & 31) >= 24;
  };
  int previousEdge = -1, rows = 0, teeth = 0;
  for (int y = 300; y < 480; ++y) {
    int x = 300;
    while (x < 640 && !light(x, y)) ++x;
    if (x >= 400) {  // no dash in this row
      previousEdge = -1;
      continue;
    }
    while (x < 639 && light(x + 1, y)) ++x;
    ++rows;
    // Lower rows lie nearer: the right edge moves right or stays.
    if (previousEdge >= 0 && x < previousEdge - 1) ++teeth;
    previousEdge = x;
  }
  EXPECT_GT(rows, 40) << "no near dash in view";
  EXPECT_EQ(teeth, 0);
  if (teeth) rig.writeFrame("runway_teeth");
}

}  // namespace
