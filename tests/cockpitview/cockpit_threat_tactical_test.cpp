// The threat warning display (page 7 and the panel's receiver), the tactical page with its
// map, filters and zooms, and the full-screen display of view 11.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "cockpit_fixture.h"
#include "cockpitview/full_screen_mfd.h"
#include "cockpitview/vector_map.h"
#include "platform/file_io.h"
#include "platform/time.h"
#include "streamwriter/demo_terrain.h"

using namespace cockpitview;

namespace {

class PagesTest : public CockpitPagesTest {
 protected:
  explicit PagesTest(int exclusive = 0) : CockpitPagesTest(exclusive) {}
  void frames(int n, int ms = 100) {
    for (int i = 0; i < n; ++i) {
      clock.advanceMilliseconds(static_cast<std::uint64_t>(ms));
      frame();
    }
  }
  // The top-left corner of a display on the screen.
  CockpitPoint corner(int mfd) const {
    const auto& d = render.description();
    return {d.mfdX[static_cast<std::size_t>(mfd)] - render.panelX() - 640,
            d.mfdY[static_cast<std::size_t>(mfd)] + render.panelY() + d.mainOffsetY};
  }
  bool anyLit(int left, int top, int right, int bottom) const {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (screen->pixel(x, y) != 0) return true;
    return false;
  }
  kov::platform::ManualTimeSource clock{1000000};
  kov::platform::ScopedTimeSource installed{clock};
};

TEST(ThreatWarningTest, SymbolsByTypeAndPlacesAroundTheAircraft) {
  EXPECT_EQ(threatSymbolColumn(300), 10);
  EXPECT_EQ(threatSymbolColumn(390), 60);
  EXPECT_EQ(threatSymbolColumn(210), -1);
  CockpitViewState v;
  v.ownX = 1000.0f;
  v.ownY = 2000.0f;
  // Heading 0: north up. 50 km to the north-east sits on the circle's edge.
  const CockpitViewThreat far{300, 1000.0f + 35355.0f, 2000.0f + 35355.0f, 0, 1};
  const CockpitPoint p = threatPoint(v, far, 66, 66, 56);
  EXPECT_NEAR(std::hypot(p.x - 66, p.y - 66), 56.0, 1.5);
  EXPECT_GT(p.x, 66);
  EXPECT_LT(p.y, 66);
  // Heading east: a threat to the north shows on the left.
  v.heading = 1.5707963f;
  const CockpitPoint north = threatPoint(v, {300, 1000.0f, 12000.0f, 0, 1}, 66, 66, 56);
  EXPECT_LT(north.x, 66);
  EXPECT_NEAR(north.y, 66, 1);
}

TEST_F(PagesTest, ALaunchBlinksAPlainThreatStaysAndAFailedReceiverShowsMal) {
  load(0);  // the cockpit with the panel receiver
  record._mfdPages = {0, 7, 0};
  record._contactCount = 3;
  record._contacts[0] = {300, {5000.0f, 9000.0f, 0.0f}, 0, 1};
  record._contacts[1] = {210, {0.0f, 9000.0f, 0.0f}, 0, 1};   // not a type of the sheet
  record._contacts[2] = {150, {-3000.0f, 0.0f, 0.0f}, 1, 1};  // a launch
  std::set<int> counts;
  for (int i = 0; i < 10; ++i) {
    frames(1);
    counts.insert(instruments->threatsDrawn());
  }
  // The plain threat always, the launch every other 300 ms, on the page and on the panel.
  EXPECT_EQ(counts, (std::set<int>{1, 2}));
  record._threatFailed = 1;
  frames(1);
  EXPECT_EQ(instruments->threatsDrawn(), 0);
  const CockpitPoint c = corner(1);
  EXPECT_TRUE(anyLit(c.x + 101, c.y + 3, c.x + 116, c.y + 8));  // "Mal"
}

TEST(TacticalPageTest, TheZoomCyclesAndPolygonsClipToTheSquare) {
  const std::tuple<int, bool, int> steps[] = {{10, true, 20}, {40, true, 80}, {80, true, 10}, {10, false, 80},
                                              {40, false, 20}, {33, true, 20}, {33, false, 20}};
  for (const auto& [zoom, next, after] : steps) EXPECT_EQ(tacticalZoomAfter(zoom, next), after) << zoom << next;
  const kov::platform::Rect square{10, 10, 122, 122};
  const auto clipped = clipPolygon({{0, 0}, {200, 0}, {200, 200}, {0, 200}}, square);
  ASSERT_FALSE(clipped.empty());
  for (const auto& p : clipped) {
    EXPECT_GE(p.x, 10);
    EXPECT_LE(p.x, 122);
    EXPECT_GE(p.y, 10);
    EXPECT_LE(p.y, 122);
  }
  EXPECT_TRUE(clipPolygon({{200, 200}, {300, 200}, {250, 300}}, square).empty());
}

TEST_F(PagesTest, TheTacticalPageDrawsItsMapRouteAndFilters) {
  load(0);
  record._mfdPages = {3, 0, 0};
  const auto& field = demoterrain::airfields()[0];
  record._position = {static_cast<float>(field.x), static_cast<float>(field.y), 1500.0f};
  record._waypointCount = 2;
  record._waypoints[0].x = record._position[0];
  record._waypoints[0].y = record._position[1] + 20000.0f;
  record._waypoints[1].x = record._position[0];
  record._waypoints[1].y = record._position[1] + 40000.0f;
  record._attitude[2] = 0.0f;
  frames(2);
  EXPECT_TRUE(instruments->tacticalMapLoaded());
  const CockpitPoint c = corner(0);
  // At zoom 40 a waypoint 20 km north is 30 pixels up, the next 60: the route between them.
  const int routeY = c.y + 85 - 45;
  EXPECT_NE(screen->pixel(c.x + 65, routeY), 0);
  record._waypointCount = 1;
  frames(1);
  EXPECT_EQ(screen->pixel(c.x + 65, routeY), 0) << "one waypoint draws no route";
  EXPECT_NE(screen->pixel(c.x + 65, c.y + 85 - 30 - 2), 0) << "but its glyph";

  // "ma" off: no labels and no map, the other filters' boxes stay.
  EXPECT_TRUE(anyLit(c.x + 113, c.y + 22, c.x + 123, c.y + 27));
  render.onMouseMove(0, 0);
  instruments->pressMfdButton(render, 0, 18);
  EXPECT_FALSE(instruments->tacticalFilter(2));
  frames(1);
  EXPECT_FALSE(anyLit(c.x + 113, c.y + 22, c.x + 123, c.y + 27));
  EXPECT_NE(screen->pixel(c.x + 111, c.y + 24), 0);

  // Zoom steps from the bezel.
  instruments->pressMfdButton(render, 0, 11);
  EXPECT_EQ(instruments->tacticalZoom(), 80);
  instruments->pressMfdButton(render, 0, 12);
  instruments->pressMfdButton(render, 0, 12);
  EXPECT_EQ(instruments->tacticalZoom(), 20);

  // A SAM circle below a pixel draws only its centre box.
  record._samSiteCount = 2;
  record._samSites[0] = {record._position[0] + 5000.0f, record._position[1], 9000.0f, 1};
  record._samSites[1] = {record._position[0] - 5000.0f, record._position[1], 10.0f, 1};
  frames(1);
  EXPECT_EQ(instruments->samRingsDrawn(), 1);
}

TEST_F(PagesTest, ADamagedMapFileLeavesTheMapUnloadedAndThePageDrawn) {
  ASSERT_TRUE(kov::platform::writeFileBytes(folder.folder() / "Cockpits" / "Emf" / "map.emf", std::string(64, 'x')));
  load(0);
  record._mfdPages = {3, 0, 0};
  frames(2);
  EXPECT_FALSE(instruments->tacticalMapLoaded());
  const CockpitPoint c = corner(0);
  EXPECT_NE(screen->pixel(c.x + 65, c.y + 81), 0);  // the own-aircraft symbol
}

TEST(FullScreenTest, BezelButtonsAndThePictureAnswerTheHitTest) {
  FullScreenRender fs;
  CockpitFolder folder;
  ASSERT_TRUE(folder.ok());
  SurfaceMaker maker;
  fs.setDirectory("Cockpits\\FsMfd");
  ASSERT_TRUE(fs.load(maker, 1));
  const kov::platform::Rect pic = fs.pictureRect();
  EXPECT_GT(pic.right, pic.left);
  const std::tuple<int, int, int> hits[] = {{193 + 57 + 10, 20, 3}, {193 + 30, 20, 0},  {193, 12, 2},
                                            {192 + 57 * 4, 450, 11}, {100, 108 + 57 * 2, 14}, {530, 109, 17},
                                            {(pic.left + pic.right) / 2, (pic.top + pic.bottom) / 2, 1}, {5, 5, 0}};
  for (const auto& [x, y, hit] : hits) EXPECT_EQ(fs.hitTest(x, y), hit) << x << "," << y;
  EXPECT_FALSE(fs.setDirectory("NULL"));
}

TEST(FullScreenTest, TheSteerpointLabelStaysInsideTheList) {
  CockpitViewState v;
  EXPECT_EQ(fullScreenSteerpointLabel(v), "");
  v.steerpointCount = 15;
  v.currentSteerpoint = 15;
  EXPECT_EQ(fullScreenSteerpointLabel(v), "15");
  v.steerpoints[14].kind = 5;
  EXPECT_EQ(fullScreenSteerpointLabel(v), "T");
  v.currentSteerpoint = -4;
  EXPECT_EQ(fullScreenSteerpointLabel(v), "1");
}

TEST_F(PagesTest, ViewElevenShowsTheTvPageOverTheCameraAndItsHorizonBlinksPastForty) {
  load(0);
  record._mfdPages = {0, 5, 0};
  record._seekerValid = 2;
  record._attitude[0] = 50.0f / 57.29578f;
  record._attitude[1] = 0.0f;
  render.viewState().viewMode = 11;
  bool hidden = false;
  for (int i = 0; i < 8; ++i) {
    frames(1);
    EXPECT_EQ(instruments->fullScreen().horizonPitch(), 40);
    hidden = hidden || !instruments->fullScreen().horizonShown();
  }
  EXPECT_TRUE(hidden);
  EXPECT_EQ(instruments->fullScreen().mfd(), 1);
  kov::platform::Rect rect;
  EXPECT_TRUE(render.getMfdRect(rect));
  EXPECT_EQ(rect, instruments->fullScreen().pictureRect());
  const std::pair<double, const char*> times[] = {{300.0, "XXX SEC"}, {12.7, " 12 SEC"}};
  for (const auto& [t, text] : times) {
    record._weaponTimeToImpact = t;
    frames(1);
    EXPECT_EQ(instruments->fullScreen().texts()[3], text);
  }
  EXPECT_EQ(instruments->fullScreen().texts()[1], "TRA");
  record._attitude[0] = 0.1f;
  frames(1);
  EXPECT_TRUE(instruments->fullScreen().horizonShown());
  // A bezel click presses the button of the display shown.
  render.onMouseMove(193 + 57 + 10, 20);
  EXPECT_EQ(render.pressedButton(1), 2);
}

class ExclusivePagesTest : public PagesTest {
 protected:
  ExclusivePagesTest() : PagesTest(1) {}
};

TEST_F(ExclusivePagesTest, TheCursorSpriteHidesWhileTheBezelIsPainted) {
  load(0);
  record._mfdPages = {0, 5, 0};
  record._seekerValid = 2;
  const AnimClass& sprite = render.cursorSprite();
  ASSERT_TRUE(sprite.initialised());
  render.viewState().viewMode = 11;
  // The mouse moves over a bezel button every frame: the cursor shows on each move, and the
  // three frames that paint the bezel hide it again.
  for (int i = 0; i < 4; ++i) {
    clock.advanceMilliseconds(100);
    render.setCockpitState(&record);
    ASSERT_EQ(render.renderFrame(kFixtureNoon, 193 + 57 + 10, 20 + (i & 1)), 1);
    EXPECT_EQ(sprite.visible(), i == 3) << i;
  }
}

}  // namespace
