/*
 * Exercises the terrain engine from its camera arithmetic up to the public facade. The first two
 * tests check angle folding and the rotated screen rectangle on their own. The middle ones run an
 * engine through EngineRig over the demo terrain, where the camera is set first and picking,
 * projection, visibility and rendering are then checked against one another. The start-up tests
 * build TerrainEngineImpl over a flat height source, and the last one drives BrixAPI on a stream
 * file it has just written. Their ini files sit in folders named after the process id, so parallel
 * test processes do not share them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/display.h"
#include "platform/ini.h"
#include "terrainwriters/demo_terrain_blocks.h"
#include "render_engine_fixture.h"
#include "streamwriter/demo_terrain.h"
#include "streamwriter/stream_writer.h"
#include "terrain/brix_api.h"
#include "terrain/heightfield_block_source.h"

namespace {

using terraintest::EngineRig;
using terraintest::kNight;
using terraintest::kNoon;

// Altitude is added to the height of the first demo airfield and heading to its yaw, so a heading
// of 0 looks along the airfield's own direction. Pitch and roll are passed through unchanged.
void lookFromAlder(EngineRig& rig, float altitude, float pitch, float heading = 0, float roll = 0) {
  const auto& field = demoterrain::airfields()[0];
  rig.engine->SetCamera(static_cast<float>(field.x), static_cast<float>(field.y), static_cast<float>(field.z) + altitude,
                        pitch, static_cast<float>(field.yaw) + heading, roll);
}

TEST(TerrainCamera, AnglesAreNormalised) {
  struct Case {
    CameraAngles in, out;
  };
  // A pitch past the vertical is folded back over the top, which turns heading and roll by 180:
  // pitch 100 with heading 10 becomes 180 - 100 = 80, heading 190 wraps to -170 and roll becomes
  // 180. Pitch -250 first wraps to 110 and then folds to 70, while 300 only wraps to -60. Both
  // ends of the range occur as results: roll -540 stops at -180, and a fold from 0 gives +180.
  for (const Case& c : {Case{{100, 10, 0}, {80, -170, 180}}, {{-100, 0, 10}, {-80, 180, -170}}, {{10, 190, 200}, {10, -170, -160}},
                        {{0, -190, 0}, {0, 170, 0}}, {{0, 0, -200}, {0, 0, 160}}, {{0, 0, -540}, {0, 0, -180}},
                        {{300, 0, 0}, {-60, 0, 0}}, {{-250, 10, 0}, {70, -170, 180}}}) {
    const auto r = normaliseCameraAngles(c.in);
    EXPECT_FLOAT_EQ(r.pitch, c.out.pitch);
    EXPECT_FLOAT_EQ(r.heading, c.out.heading);
    EXPECT_FLOAT_EQ(r.roll, c.out.roll);
  }
  TerrainCamera camera;
  camera.Set({1, 2, 3}, {30, 0, 0});
  EXPECT_FLOAT_EQ(camera.forward().x, 0.0f);
  // The y axis points up, so a pitch of 30 gives sin 30 = 0.5. Below, heading 90 turns the view
  // fully onto x and leaves nothing on z.
  EXPECT_NEAR(camera.forward().y, 0.5f, 1e-6f);
  camera.Set({1, 2, 3}, {0, 90, 0});
  EXPECT_NEAR(camera.forward().x, 1.0f, 1e-6f);
  EXPECT_NEAR(camera.forward().z, 0.0f, 1e-6f);
}

TEST(ProjectionFrame, RotatedRectangleAndColumnLimits) {
  ProjectionFrame frame;
  frame.Setup(640, 480);
  // The view is centred on the point (512, 400) of a larger frame: 512 - 320 = 192 and 400 - 240 =
  // 160.
  EXPECT_EQ(frame.left, 192);
  EXPECT_EQ(frame.top, 160);
  RotatedRectangle r;
  frame.ComputeRotatedRectangle(0.0f, r);
  // At zero rotation the rectangle is one pixel larger than the view on these sides, giving rows
  // 159 to 641 and a left edge at 191. Column 10 lies left of that edge.
  EXPECT_EQ(r.topmost.y, 400 - 240 - 1);
  EXPECT_EQ(r.bottommost.y, 400 + 240 + 1);
  EXPECT_EQ(r.leftmost.x, 512 - 320 - 1);
  EXPECT_EQ(r.bottomRow(256), 641);
  // Column limits are fixed-point with 1024 steps to a row, so row 159 is stored as 159 * 1024,
  // here less 4 steps.
  EXPECT_EQ(r.columns[256].top, 159 * 1024 - 4);
  EXPECT_EQ(r.columns[10].bottom, 0);  // outside the rectangle nothing is visible
  frame.ComputeRotatedRectangle(90.0f, r);
  // A quarter turn swaps the half extents: 240 now counts sideways and 320 up and down.
  EXPECT_EQ(r.leftmost.x, 512 - 240 - 1);
  EXPECT_EQ(r.topmost.y, 400 - 320 - 1);
  frame.ComputeRotatedRectangle(45.0f, r);
  // At 45 degrees both half extents add up along each axis: 561 * 0.7071 is about 396. With the
  // margin of 12 the rightmost corner comes to about 920 and the topmost to about -8, so corner
  // rows can be negative.
  const int half = static_cast<int>((320.5 + 240.5) * std::sqrt(0.5));
  EXPECT_NEAR(r.rightmost.x, 512 + half + 12, 1);
  EXPECT_NEAR(r.topmost.y, 400 - half - 12, 1);
  frame.ComputeRotatedRectangle(180.0f, r);
  // At 180 degrees the top lies on row 160 exactly, without the extra pixel found at 0 degrees.
  EXPECT_EQ(r.topmost.y, 400 - 240);
}

TEST(TerrainEngine, PickingAScreenPointGivesTheGroundPointThatProjectsBack) {
  EngineRig rig(terrainwriters::demoTerrain());
  ASSERT_EQ(rig.initResult, 1);
  for (float roll : {0.0f, 25.0f}) {
    lookFromAlder(rig, 400, -25, 30, roll);
    // The pixels are the centre of the view and three points nearer its edges, all at or below the
    // middle row. With the camera pitched 25 degrees down they land on ground.
    const int pixels[][2] = {{320, 240}, {100, 300}, {560, 420}, {40, 470}};
    for (const auto& p : pixels) {
      float x = 0, y = 0, z = 0;
      // A pick must succeed before anything else is compared, because the projection, height and
      // visibility checks all use the point it returns.
      ASSERT_EQ(rig.engine->ScreenToTerrain(p[0], p[1], &x, &y, &z), 1) << p[0] << "," << p[1];
      int sx = -1, sy = -1;
      float depth = 0;
      EXPECT_EQ(rig.engine->Project(x, y, z, &sx, &sy, &depth), 1);
      EXPECT_NEAR(sx, p[0], 2) << roll;
      EXPECT_NEAR(sy, p[1], 2) << roll;
      // The picked point must also agree with the engine's own height lookup, which does not
      // involve the camera.
      EXPECT_NEAR(rig.engine->GetHeight(x, y), z, 4.0f);
      float tx, ty, tz;
      EXPECT_EQ(rig.engine->IsPointVisible(x, y, z, &tx, &ty, &tz), 1);
      // The same point 60 m under the ground is hidden by the ground in front of it.
      EXPECT_EQ(rig.engine->IsPointVisible(x, y, z - 60.0f, &tx, &ty, &tz), 0);
    }
  }
  // A view away from the surface's corner: picking takes view pixels, projection gives
  // surface pixels, and a point seen at its own pixel is still visible.
  rig.engine->SetViewRect(0, {160, 120, 480, 360});
  lookFromAlder(rig, 400, -25, 30);
  // The view's corner at (160, 120) is added to a picked pixel before it is compared with the
  // projection: (160, 120) should come back near (320, 240), and (40, 200) near (200, 320).
  for (const auto& p : {std::pair{160, 120}, {40, 200}}) {
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(rig.engine->ScreenToTerrain(p.first, p.second, &x, &y, &z), 1);
    int sx = -1, sy = -1;
    float depth = 0;
    EXPECT_EQ(rig.engine->Project(x, y, z, &sx, &sy, &depth), 1);
    EXPECT_NEAR(sx, 160 + p.first, 2);
    EXPECT_NEAR(sy, 120 + p.second, 2);
    float tx, ty, tz;
    EXPECT_EQ(rig.engine->IsPointVisible(x, y, z, &tx, &ty, &tz), 1) << p.first;
    EXPECT_EQ(rig.engine->IsPointVisible(x, y, z - 60.0f, &tx, &ty, &tz), 0) << p.first;
  }
  // With the full view restored, pixel (320, 240) is its middle again for the pick below.
  rig.engine->SetViewRect(0, {0, 0, 640, 480});
  // Straight up nothing is picked.
  lookFromAlder(rig, 400, 90);
  // The outputs start at 1 so that the zero written by a failed pick can be told from an untouched
  // variable.
  float x = 1, y = 1, z = 1;
  EXPECT_EQ(rig.engine->ScreenToTerrain(320, 240, &x, &y, &z), 0);
  EXPECT_EQ(x, 0.0f);
}

TEST(TerrainEngine, ConversionsRoundTrip) {
  EngineRig rig(terrainwriters::demoTerrain());
  for (auto [x, y, z, h] : {std::tuple{312984.0f, 500459.0f, 59.0f, 90.0f}, {200000.0f, 650000.0f, 3000.0f, -45.0f}}) {
    float gx = x, gy = y, gz = z, gh = h;
    EXPECT_EQ(rig.engine->WorldToTerrain(&gx, &gy, &gz, &gh), 1);
    // After the call gx holds the grid column and gz the grid row, which grows southward. For the
    // first point these are (312984 + 166850) / 1.2411389, about 386608, and (1043780 - 500459) /
    // 1.2411389, about 437760.
    EXPECT_NEAR(gx, (x + 166850.0f) / 1.2411389f, 0.05f);
    EXPECT_NEAR(gz, (1043780.0f - y) / 1.2411389f, 0.05f);
    // Headings are mirrored about 90: 90 stays 90, and -45 becomes 225. The inverse conversion
    // must return -45 itself, not an equivalent angle.
    EXPECT_FLOAT_EQ(gh, 180.0f - h);
    EXPECT_EQ(rig.engine->TerrainToWorld(&gx, &gy, &gz, &gh), 1);
    EXPECT_NEAR(gx, x, 0.1f);
    EXPECT_NEAR(gy, y, 0.1f);
    EXPECT_NEAR(gz, z, 0.01f);
    EXPECT_FLOAT_EQ(gh, h);
  }
}

// An object layer that reports one occluder and keeps what the engine hands it.
class OccluderLayer final : public TerrainObjectLayer {
 public:
  Occluder occluder;
  int drawn = 0;
  int Init(kov::platform::Display*, kov::platform::Surface*, const std::string&, int) override { return 1; }
  int GetDeviceInfo() override { return 1; }
  int DrawObjects(int, int) override { return ++drawn; }
  // Starts at -1, so a display list that was never requested differs from one requested without
  // occluders.
  int collect = -1;
  int BuildDisplayList(int, DisplayRecord*, int, const DisplayRecord*, int collectOccluders) override {
    collect = collectOccluders;
    return 1;
  }
  Occluder* Occluders(int* count) override {
    *count = 1;
    // Hands out the address of the member itself, so the state the engine writes lands in this
    // object and the test can read it there.
    return &occluder;
  }
};

TEST(TerrainEngine, ObjectsBehindTheTerrainAreMarkedHidden) {
  auto layer = std::make_unique<OccluderLayer>();
  // The raw pointer is taken before the layer is moved into the rig, and is used only while the
  // rig is alive.
  OccluderLayer* objects = layer.get();
  EngineRig rig(terrainwriters::demoTerrain(), kov::platform::PixelFormat::RGB565,
                terrainwriters::encodeColorSetFile(terrainwriters::demoColorSets()), std::move(layer));
  ASSERT_EQ(rig.initResult, 1);
  lookFromAlder(rig, 200, -10);
  float gx, gy, gz;
  ASSERT_EQ(rig.engine->ScreenToTerrain(320, 300, &gx, &gy, &gz), 1);
  const auto& field = demoterrain::airfields()[0];
  // This repeats the eye position that lookFromAlder set above, 200 over the airfield. Points on
  // the line from here through the picked ground point all project to pixel (320, 300), the middle
  // of the occluder's box.
  const float ex = static_cast<float>(field.x), ey = static_cast<float>(field.y), ez = static_cast<float>(field.z) + 200;
  // At fraction 0.5 the object is halfway to the ground and stays visible. At 1.6 it lies beyond
  // the ground point on the same line, so the terrain covers it and its state becomes 0.
  for (auto [fraction, state] : {std::pair{0.5f, 1}, {1.6f, 0}}) {
    objects->occluder = {310, 290, 330, 310, 100.0f, 1, ex + (gx - ex) * fraction, ey + (gy - ey) * fraction,
                         ez + (gz - ez) * fraction};
    rig.engine->RenderObjects(0, nullptr, 0, 0);
    ASSERT_EQ(rig.engine->Render(kNoon), 1);
    ASSERT_EQ(rig.engine->occluders().size(), 1u);
    EXPECT_EQ(rig.engine->occluders()[0].state, state) << fraction;
    EXPECT_EQ(objects->occluder.state, state) << "the layer's own record is marked";
    EXPECT_EQ(objects->collect, 1);
  }
  EXPECT_GT(objects->drawn, 0);
}

TEST(TerrainEngine, ClipPlanesAndNightFollowTheCamera) {
  EngineRig rig(terrainwriters::demoTerrain());
  lookFromAlder(rig, 300, 0);
  rig.engine->UpdateClipPlanes(1);
  EXPECT_FLOAT_EQ(rig.engine->objectLayer().nearPlane(), 1.0f);
  EXPECT_FLOAT_EQ(rig.engine->objectLayer().farPlane(), 22000.0f);
  lookFromAlder(rig, 8000, 0);
  // The argument changes together with the altitude, so the two sets of planes do not show the
  // effect of either one alone.
  rig.engine->UpdateClipPlanes(0);
  EXPECT_FLOAT_EQ(rig.engine->objectLayer().nearPlane(), 4.0f);
  EXPECT_FLOAT_EQ(rig.engine->objectLayer().farPlane(), 60000.0f);

  lookFromAlder(rig, 300, 0);
  ASSERT_EQ(rig.engine->Render(kNight), 1);
  // Entry 7 of the layer's settings is 1 for a night frame and 0 for a noon frame, and it is
  // compared after each Render because that call brings it up to date.
  EXPECT_EQ(rig.engine->objectLayer().settings()[7], 1u);
  ASSERT_EQ(rig.engine->Render(kNoon), 1);
  EXPECT_EQ(rig.engine->objectLayer().settings()[7], 0u);
  EXPECT_EQ(rig.engine->objectLayer().settings()[6], 1u);
  // Back to the night (an earlier time of day) relights too.
  ASSERT_EQ(rig.engine->Render(kNight), 1);
  EXPECT_EQ(rig.engine->objectLayer().settings()[7], 1u);
}

TEST(TerrainEngine, FixedModeNeedsTheGroundPlane) {
  // Raw height 20000 everywhere is clearly not zero, so the zero heights expected below show that
  // fixed mode does not read this source.
  HeightfieldBlockSource flat([](int, int) { return HeightfieldSample{20000, 1, 2, 3}; }, 9.2575f, 1 << 20);
  const auto folder = std::filesystem::temp_directory_path() / ("kov_fixed_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string ini = (folder / "brix.ini").string();
  // The mode name is case-sensitive, and the lower-case spelling selects the fixed mode.
  std::ofstream(ini) << "[Render]\nTerrainType=stream\n";
  kov::platform::Surface surface(64, 48, kov::platform::PixelFormat::RGB565);
  renderSurface().Attach(&surface);
  BXPreference prefs;
  prefs.Load(ini);

  struct GroundPlaneLayer final : TerrainObjectLayer {
    // Succeeds only for the default ground bitmap name, which applies because the ini names no
    // other.
    int LoadTerrainBitmaps(const std::string& name) override { return name == "terrain.bmp" ? 1 : 0; }
  };
  for (bool withGround : {false, true}) {
    // The options are rebuilt on each pass because they are moved into the engine together with
    // the layer they own.
    TerrainEngineOptions options;
    options.preferences = &prefs;
    options.blockSource = &flat;
    // Nothing creates this file, so no terrain types are loaded and the type query below answers
    // 0.
    options.terrainTypePath = (folder / "none.dat").string();
    if (withGround) options.objectLayer = std::make_unique<GroundPlaneLayer>();
    TerrainEngineImpl engine(std::move(options));
    // Without a layer that can load the ground bitmap, Init fails. The queries below must give the
    // same answers in either case, and may be given null outputs.
    EXPECT_EQ(engine.Init(nullptr, &surface, ini, 0), withGround ? 1 : 0);
    EXPECT_FALSE(engine.streamed());
    EXPECT_EQ(engine.GetHeight(100, 100), 0.0f);
    // Both ends lie at -10, under the reported height of 0, yet the line counts as clear because
    // fixed mode has no relief to block it.
    EXPECT_EQ(engine.LineOfSight(0, 0, -10, 100, 100, -10, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(engine.IsPointVisible(1, 2, 3, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(engine.GetTerrainType(0, 0, nullptr), 0);
    engine.Shutdown();
  }
  std::filesystem::remove_all(folder);
}

TEST(TerrainEngine, RefusedTerrainParametersDoNotStart) {
  HeightfieldBlockSource flat([](int, int) { return HeightfieldSample{20000, 1, 2, 3}; }, 9.2575f, 1 << 20);
  const auto folder = std::filesystem::temp_directory_path() / ("kov_refused_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string ini = (folder / "brix.ini").string();
  // The spelling "Stream" selects streaming, so it is the stretch factor, far below the smallest
  // accepted value of 0.01, that stops the start.
  std::ofstream(ini) << "[Render]\nTerrainType=Stream\n[Terrain]\nHeightStretchFactorPR=1e-38\n";
  kov::platform::Surface surface(64, 48, kov::platform::PixelFormat::RGB565);
  renderSurface().Attach(&surface);
  BXPreference prefs;
  prefs.Load(ini);
  TerrainEngineOptions options;
  options.preferences = &prefs;
  options.blockSource = &flat;
  options.terrainTypePath = (folder / "none.dat").string();
  TerrainEngineImpl engine(std::move(options));
  EXPECT_EQ(engine.Init(nullptr, &surface, ini, 0), 0);
  EXPECT_EQ(engine.initialised, 0);
  engine.Shutdown();
  std::filesystem::remove_all(folder);
}

TEST(TerrainEngine, StartsThroughTheFacadeOnAStreamFile) {
  const auto folder = std::filesystem::temp_directory_path() / ("kov_facade_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Two levels of 2 x 2 blocks: a slope rising eastward, coloured by column.
  streamwriter::StreamFileWriter writer(75, 1);
  // The coarser level is added first. Each has 2 x 2 tiles of 128 samples, so shift 1 spans 512
  // full-resolution samples and shift 0 spans 256.
  for (int shift : {1, 0}) {
    streamwriter::LevelLayout level{0, 0, 256 << shift, 256 << shift, shift, 1};
    ASSERT_TRUE(writer.addLevel(level, [&](int column, int row, streamwriter::Tile& tile) {
      for (int j = 0; j < 128; ++j)
        for (int i = 0; i < 128; ++i) {
          // Both levels compute from the full-resolution column, so they describe the same slope.
          // The red byte wraps every 256 columns, while the height peaks at 20342 + 20 * 510 =
          // 30542 and fits 16 bits.
          const int x = ((column * 128 + i) << shift);
          tile.rgb[static_cast<std::size_t>((j * 128 + i) * 3)] = static_cast<std::uint8_t>(x);
          tile.rgb[static_cast<std::size_t>((j * 128 + i) * 3 + 1)] = 160;
          tile.rgb[static_cast<std::size_t>((j * 128 + i) * 3 + 2)] = static_cast<std::uint8_t>(row * 100);
          if (!tile.heights.empty()) tile.heights[static_cast<std::size_t>(j * 128 + i)] = static_cast<std::uint16_t>(20342 + 20 * x);
        }
    }));
  }
  ASSERT_TRUE(writer.writeTo(folder / "MAP.PTT"));
  const std::string ini = (folder / "brix.ini").string();
  std::ofstream(ini) << "[Render]\nTerrainType=Stream\n[Terrain]\nPlaneScalePR=1\nHeightStretchFactorPR=10\nSeaLevelPR=20000\n"
                        "DataXShiftPR=0\nDataYShiftPR=0\n[Zized]\nFileName=" << (folder / "MAP.PTT").string() << "\n";
  terrainPreferences().Load(ini);

  {
    BrixAPI api;
    ASSERT_EQ(api.AddView(), 0);
    kov::platform::Surface surface(640, 480, kov::platform::PixelFormat::RGB555);
    kov::platform::HeadlessDisplay display;  // the object layer starts its device on it
    ASSERT_EQ(api.InitScene(0, &display, &surface, ini, 0), 1);
    EXPECT_TRUE(api.realEngineInstalled());
    ViewParams view;
    api.GetViewSettings(&view);
    api.SetViewParams(0, &view);
    // With scale 1 and zero shifts, world (200, -300) is grid column 200 and row 300: past the 256
    // rows of the fine level but inside the 512 of the coarse one.
    api.SetCamera(0, 200.0f, -300.0f, 3000.0f, -30.0f, 90.0f, 0.0f);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(api.Render(0, static_cast<int>(kNoon)), 1);
    EXPECT_TRUE(std::isfinite(api.GetHeight(200.0f, -300.0f)));
    // A camera that is nowhere on the grid draws no frame (its grid columns would not fit an int);
    // the next good camera draws again.
    for (float x : {std::nanf(""), 1e30f}) {
      api.SetCamera(0, x, -300.0f, 3000.0f, -30.0f, 90.0f, 0.0f);
      EXPECT_EQ(api.Render(0, static_cast<int>(kNoon)), 0) << x;
    }
    api.SetCamera(0, 200.0f, -300.0f, 3000.0f, -30.0f, 90.0f, 0.0f);
    EXPECT_EQ(api.Render(0, static_cast<int>(kNoon)), 1);
    api.Shutdown();
    EXPECT_FALSE(api.realEngineInstalled());
  }
  // Loading a file that does not exist puts the built-in values back, so later tests do not
  // inherit this map's scale and shifts.
  terrainPreferences().Load((folder / "missing.ini").string());
  std::filesystem::remove_all(folder);
}

}  // namespace
