/*
 * Checks how BrixAPI answers through its null engine, and what it forwards once another engine
 * takes that place. Engines arrive in two ways: replaceEngine installs one directly, while
 * InitScene takes one from the static factory and keeps it only if its Init succeeds.
 * RecordingEngine appends each overridden call to a string, so a test can compare both the calls
 * and their order. The factory, the trace sink and the surface behind renderSurface() are shared
 * beyond a single BrixAPI, so the test that sets the first two clears them again.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/surface.h"
#include "platform/trace.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"
#include "terrain/render_surface.h"
#include "terrain/stream/bx_stream.h"

namespace {

// A null engine that records what reaches it.
class RecordingEngine final : public NullTerrainEngine {
 public:
  // The log is borrowed, not owned, so the string must outlive every call made on the engine.
  explicit RecordingEngine(std::string* log) : _log(log) {}
  void Shutdown() override { *_log += "shutdown;"; }
  int GetTerrainType(int x, int y, int*) override {
    *_log += "type " + std::to_string(x) + " " + std::to_string(y) + ";";
    // An arbitrary value that the forwarding test expects back, showing that the engine's answer
    // is returned unchanged.
    return 7;
  }
  int SelectView(int view) override {
    *_log += "select " + std::to_string(view) + ";";
    return 1;
  }
  int Render(int timeMs) override {
    *_log += "render " + std::to_string(timeMs) + ";";
    return 1;
  }
  void SetCamera(float, float, float, float, float, float) override { *_log += "camera;"; }

 private:
  std::string* _log;
};

TEST(BrixApiNullEngineTest, AnswersConstantsWithoutTouchingOutputs) {
  BrixAPI api;
  EXPECT_EQ(api.GetHeight(100.0f, 200.0f), 0.0f);
  // Preset to 9 so that a write to an output by the null engine would show.
  float hx = 9.0f, hy = 9.0f, hz = 9.0f;
  EXPECT_EQ(api.LineOfSight(0, 0, 0, 1, 1, 1, &hx, &hy, &hz), 0);
  EXPECT_EQ(hx, 9.0f);
  EXPECT_EQ(api.IsHardware3D(), 0);
  ViewParams params;
  params[ViewParams::kWidth] = 123;
  EXPECT_EQ(api.GetViewSettings(&params), 1);
  EXPECT_EQ(params[ViewParams::kWidth], 123);
  EXPECT_EQ(api.LoadObject("a", "b", "c", 1, 2, 1.0f, 0, 1), nullptr);
  EXPECT_EQ(getMissionListPath(api, "/nonexistent/KOV.ibx"), "Resource\\missions\\MISSIONLIST.low");
  // The detail ceiling is the stream's, whichever engine answers.
  api.stream().detailCeiling = 3;
  EXPECT_EQ(api.GetMaxTerrainDetail(), 3);
}

// AddView returns the new view's index, or -1 once two exist, so the valid indices are 0 and 1;
// calls with -1 or 2 return 0.
TEST(BrixApiNullEngineTest, HandsOutTwoViewsAndChecksIndices) {
  BrixAPI api;
  EXPECT_EQ(api.AddView(), 0);
  EXPECT_EQ(api.AddView(), 1);
  EXPECT_EQ(api.AddView(), -1);
  EXPECT_EQ(api.viewCount(), 2);
  ViewParams params;
  EXPECT_EQ(api.SetViewParams(2, &params), 0);
  EXPECT_EQ(api.Invalidate(1), 1);
  EXPECT_EQ(api.Invalidate(2), 0);
  EXPECT_EQ(api.SetCamera(1, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(api.SetCamera(-1, 0, 0, 0, 0, 0, 0), 0);
}

TEST(BrixApiNullEngineTest, InitSceneRefusesAnyDepthButSixteen) {
  std::string traced;
  kov::platform::setTraceSink([&](std::string_view text) { traced += std::string(text) + "\n"; });
  BrixAPI api;
  EXPECT_EQ(api.InitScene(0, nullptr, nullptr, "brix.ini", 0), 0);  // no view yet
  api.AddView();
  kov::platform::Surface deep(8, 8, kov::platform::PixelFormat::XRGB8888);
  EXPECT_EQ(api.InitScene(0, nullptr, &deep, "brix.ini", 0), 0);
  EXPECT_NE(traced.find("Windows depth must be set to 16 bits color."), std::string::npos);
  // Starting from -1, a sum of 0 shows that the counts were really written and that the refused
  // surface left no format behind.
  int r = -1, g = -1, b = -1;
  renderSurface().GetBitCounts(&r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
  EXPECT_FALSE(api.realEngineInstalled());
  EXPECT_EQ(api.GetHeight(1, 1), 0.0f);

  // A 16-bit surface gets past the depth check; an engine whose start-up fails is shut
  // down and the null engine comes back.
  std::string log;
  // RecordingEngine doesn't override Init, so the inherited one makes this start-up fail.
  BrixAPI::setEngineFactory([&] { return std::make_unique<RecordingEngine>(&log); });
  kov::platform::Surface screen(8, 8, kov::platform::PixelFormat::RGB565);
  EXPECT_EQ(api.InitScene(0, nullptr, &screen, "brix.ini", 0), 0);
  EXPECT_EQ(log, "shutdown;");
  EXPECT_FALSE(api.realEngineInstalled());
  renderSurface().GetBitCounts(&r, &g, &b);
  // The surface's format stays known after the failed start: RGB565 has 6 green bits.
  EXPECT_EQ(g, 6);
  // One that starts stays installed.
  BrixAPI::setEngineFactory([] {
    struct Starts final : NullTerrainEngine {
      int Init(kov::platform::Display*, kov::platform::Surface*, const std::string&, int) override { return 1; }
    };
    return std::make_unique<Starts>();
  });
  EXPECT_EQ(api.InitScene(0, nullptr, &screen, "brix.ini", 0), 1);
  EXPECT_TRUE(api.realEngineInstalled());
  // The factory is static, so it would otherwise carry over into later tests.
  BrixAPI::setEngineFactory({});
  api.Shutdown();
  EXPECT_FALSE(api.realEngineInstalled());
  EXPECT_EQ(api.GetHeight(1, 1), 0.0f);
  // The sink holds a reference to the local string, so it must go before that string does.
  kov::platform::setTraceSink({});
}

TEST(BrixApiNullEngineTest, RenderSurfacePacksByGreenBits) {
  RenderSurface rs;
  kov::platform::Surface s555(2, 1, kov::platform::PixelFormat::RGB555);
  kov::platform::Surface s565(2, 1, kov::platform::PixelFormat::RGB565);
  kov::platform::Surface other(2, 1, kov::platform::PixelFormat::ARGB4444);
  struct Case {
    kov::platform::Surface* surface;
    std::uint32_t white;
  };
  // Six green bits give the 5-6-5 layout, where white is 0xFFFF. Other formats are packed as
  // 5-5-5: 255 becomes 31 per channel, and 31<<10 | 31<<5 | 31 is 0x7FFF, even for the 4-bit
  // surface.
  for (const Case& c : {Case{&s555, 0x7FFF}, Case{&s565, 0xFFFF}, Case{&other, 0x7FFF}}) {
    ASSERT_EQ(rs.Attach(c.surface), 1);
    ASSERT_EQ(rs.Fill(nullptr, 255, 255, 255), 1);
    EXPECT_EQ(c.surface->pixel(1, 0), c.white);
  }
  ASSERT_EQ(rs.Attach(&s565), 1);
  std::uint8_t* bits = rs.Lock();
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(rs.Lock(), nullptr);  // nested lock refused
  EXPECT_EQ(rs.Unlock(), 0);
  EXPECT_EQ(rs.Attach(nullptr), 0);
}

TEST(BrixApiForwardingTest, ShiftsTerrainTypesAndSelectsViewsFirst) {
  // Declared before the API so that it is destroyed after the engine that writes to it.
  std::string log;
  BrixAPI api;
  api.AddView();
  api.AddView();
  api.replaceEngine(std::make_unique<RecordingEngine>(&log));
  EXPECT_EQ(api.GetTerrainType(0, 0, nullptr), 7);
  EXPECT_EQ(api.Render(1, 5000), 1);
  EXPECT_EQ(api.SetCamera(0, 1, 2, 3, 0, 0, 0), 1);
  EXPECT_EQ(api.Render(2, 1), 0);  // bad view: nothing forwarded
  api.Shutdown();
  // Terrain position (0, 0) reaches the engine as (337, -410). Render selects its view before
  // drawing, whereas SetCamera passes the camera on first and selects the view afterwards.
  EXPECT_EQ(log, "type 337 -410;select 1;render 5000;camera;select 0;shutdown;");
  EXPECT_FALSE(api.realEngineInstalled());
}

}  // namespace
