// Whole frames of the demo cockpits in the panel views, panned and by day and night, as a
// pilot sees them: the panel where it belongs, the view above it, lights and read-outs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "cockpit_fixture.h"
#include "platform/bmp.h"
#include "streamwriter/demo_terrain.h"

namespace {

constexpr std::int64_t kNoon = 12LL * 3600 * 1000;
constexpr std::int64_t kMidnight = 23LL * 3600 * 1000;

struct Frame {
  int type;
  int viewMode;
  float angle;  // head azimuth, radians
  std::int64_t time;
  const char* name;
};

TEST(CockpitFramesTest, TheDemoCockpitsDrawTheirPanelUnderTheViewInEveryPanelViewAndPan) {
  CockpitFolder folder;
  ASSERT_TRUE(folder.ok());
  const Frame frames[] = {{0, 1, 0.0f, kNoon, "eagle_day_centre"},   {0, 18, -0.5f, kNoon, "eagle_day_left"},
                          {0, 22, 0.5f, kNoon, "eagle_day_right"},   {0, 1, 0.0f, kMidnight, "eagle_night_centre"},
                          {1, 1, 0.0f, kNoon, "falcon_day_centre"},  {1, 18, 0.5f, kMidnight, "falcon_night_right"},
                          {2, 1, 0.0f, kNoon, "hornet_day_centre"},  {2, 22, -0.5f, kNoon, "hornet_day_left"}};
  const char* out = std::getenv("KOV_COCKPIT_FRAMES");
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    auto screen = makeScreen();
    CockpitRender render(nullptr, 0);
    render.setTargetSurface(screen.get());
    ASSERT_TRUE(render.setCockpitDir(folder.dir()));
    CockpitDisplayData record;
    record._cockpitType = f.type;
    ASSERT_TRUE(render.load(f.type, f.time));
    ASSERT_TRUE(render.loaded());
    CockpitViewState& view = render.viewState();
    view.viewMode = f.viewMode;
    view.viewAngleA = f.angle;
    record._lights = {1, 0, 1, 0, 0, 1, 0, 0, 1, 1};
    record._specialIndicators = {1, 2, 0, 1};
    record._chaffCount = 30;
    record._flareCount = 12;
    fillFlight(record);
    view.messageText = "TOWER CLEARED FOR TAKEOFF RUNWAY 27";
    render.setCockpitState(&record);
    kov::platform::Rect rect;
    ASSERT_TRUE(render.getViewRect(rect));
    EXPECT_GT(rect.bottom, 150);
    EXPECT_LT(rect.bottom, 480);
    // The 3D view is drawn into its rectangle, then the cockpit over it (a few frames, so
    // every light got its turn).
    for (int i = 0; i < 16; ++i) {
      ASSERT_EQ(render.renderFrame(f.time, 320, 100), 1);
      render.setCockpitState(&record);
    }
    // The top of the screen is the view, the bottom the panel.
    EXPECT_EQ(screen->pixel(320, 5), kSky565);
    EXPECT_NE(screen->pixel(320, 470), kSky565);
    EXPECT_NE(screen->pixel(5, 470), kSky565);
    EXPECT_NE(screen->pixel(635, 470), kSky565);
    if (out) {
      std::filesystem::create_directories(out);
      kov::platform::writeBmp((std::filesystem::path(out) / (std::string(f.name) + ".bmp")).string(),
                              kov::platform::surfaceToBmp(*screen));
    }
  }
}

// Every page on every display of the demo cockpits, from a scripted record.
TEST(CockpitFramesTest, EveryPageShowsOnEveryDisplay) {
  CockpitFolder folder;
  ASSERT_TRUE(folder.ok());
  const char* out = std::getenv("KOV_COCKPIT_FRAMES");
  for (int type : {0, 1, 2}) {
    auto screen = makeScreen();
    CockpitRender render(nullptr, 0);
    render.setTargetSurface(screen.get());
    ASSERT_TRUE(render.setCockpitDir(folder.dir()));
    ASSERT_TRUE(render.load(type, kNoon));
    CockpitDisplayData record;
    record._cockpitType = type;
    fillFlight(record);
    render.viewState().viewMode = 1;
    for (int first = 0; first < 14; first += 3) {
      record._mfdPages = {first, (first + 1) % 14, (first + 2) % 14};
      for (int i = 0; i < 3; ++i) {
        render.setCockpitState(&record);
        ASSERT_EQ(render.renderFrame(kNoon, 320, 100), 1);
      }
      if (out) {
        std::filesystem::create_directories(out);
        const std::string name = "pages_" + std::to_string(type) + "_" + std::to_string(first) + ".bmp";
        kov::platform::writeBmp((std::filesystem::path(out) / name).string(), kov::platform::surfaceToBmp(*screen));
      }
    }
    // The radar in its other modes: ground map, radar map, track.
    record._mfdPages = {2, 2, 2};
    // Over the first airfield, where the radar map shows the demo terrain.
    const auto& field = demoterrain::airfields()[0];
    record._position = {static_cast<float>(field.x), static_cast<float>(field.y), 1500.0f};
    for (int mode : {7, 8, 2}) {
      record._airSensorKind = mode;
      record._airTrackCount = 2;
      record._airTracks[0] = {{record._position[0] + 500.0f, record._position[1] + 7000.0f, 3000.0f}, 0.5f, 0, 1, 1, 1, 7, 450.0f, 0.0f, 0.05f, 0.0f, 7000.0f, 1.2f};
      record._airTracks[1] = {{record._position[0] - 3500.0f, record._position[1] + 10000.0f, 3000.0f}, 2.0f, 0, 0, 0, 1, 8, 300.0f, 0.0f, -0.1f, 0.0f, 10000.0f, 0.8f};
      record._airSectorWidth = 1.0f;
      for (int i = 0; i < 3; ++i) {
        render.setCockpitState(&record);
        ASSERT_EQ(render.renderFrame(kNoon, 320, 100), 1);
      }
      if (out) {
        const std::string name = "radar_" + std::to_string(type) + "_" + std::to_string(mode) + ".bmp";
        kov::platform::writeBmp((std::filesystem::path(out) / name).string(), kov::platform::surfaceToBmp(*screen));
      }
    }
  }
}

// The head-up display in every master mode the record shows, over the panel (view 1) and
// alone at twice the size (view 5), and the full-screen display over the weapon camera.
TEST(CockpitFramesTest, TheHeadUpDisplayShowsEveryMasterModeAndTheFullScreenDisplayItsPage) {
  CockpitFolder folder;
  ASSERT_TRUE(folder.ok());
  const char* out = std::getenv("KOV_COCKPIT_FRAMES");
  for (int viewMode : {1, 5, 11}) {
    for (int mode = 0; mode <= 8; ++mode) {
      if (viewMode == 11 && mode > 1) break;
      SCOPED_TRACE(viewMode * 100 + mode);
      auto screen = makeScreen();
      CockpitRender render(nullptr, 0);
      render.setTargetSurface(screen.get());
      ASSERT_TRUE(render.setCockpitDir(folder.dir()));
      ASSERT_TRUE(render.load(0, kNoon));
      CockpitDisplayData record;
      fillFlight(record);
      fillHud(record, mode);
      // Over the first airfield, where the tactical map shows the demo terrain.
      const auto& field = demoterrain::airfields()[0];
      record._position = {static_cast<float>(field.x), static_cast<float>(field.y), 1500.0f};
      record._mfdPages = {3, viewMode == 11 ? (mode == 0 ? 5 : 6) : 7, 0};
      record._contactCount = 2;
      record._contacts[0] = {300, {record._position[0] + 3000.0f, record._position[1] + 12000.0f, 0.0f}, 0, 1};
      record._contacts[1] = {150, {record._position[0] - 9000.0f, record._position[1] - 4000.0f, 0.0f}, 1, 1};
      record._samSiteCount = 1;
      record._samSites[0] = {record._position[0] + 6000.0f, record._position[1] + 15000.0f, 9000.0f, 1};
      for (int i = 0; i < 6; ++i) {
        auto& w = record._waypoints[static_cast<std::size_t>(i)];
        w.x = record._position[0] + 8000.0f * static_cast<float>(i);
        w.y = record._position[1] + 12000.0f * static_cast<float>(i % 3);
      }
      record._waypoints[3].kind = 5;
      record._laserOn = 1;
      record._laserRange = 9000.0f;
      record._steerpointScreen = viewMode == 11 ? std::array<std::int32_t, 2>{400, 200} : record._steerpointScreen;
      render.viewState().viewMode = viewMode;
      for (int i = 0; i < 4; ++i) {
        screen->fill(nullptr, kSky565);
        render.setCockpitState(&record);
        ASSERT_EQ(render.renderFrame(kNoon, 320, 100), 1);
      }
      if (out) {
        std::filesystem::create_directories(out);
        const std::string name = "hud_" + std::to_string(viewMode) + "_" + std::to_string(mode) + ".bmp";
        kov::platform::writeBmp((std::filesystem::path(out) / name).string(), kov::platform::surfaceToBmp(*screen));
      }
    }
  }
}

}  // namespace
