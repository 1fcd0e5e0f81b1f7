// The head-up display: its data lines, its placement in the panel views, the reduced form
// and view 5, and the master modes' symbols that hold, blink and answer the flight window.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <limits>

#include "cockpit_fixture.h"
#include "cockpitview/head_up_display.h"
#include "platform/time.h"

using namespace cockpitview;

namespace {

// Each case starts from a default view state, changes a few fields and compares a single line of
// hudDataLines, so what a case leaves unset keeps its default.
TEST(HudDataLinesTest, EachValueIsFormattedWithinItsField) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)(CockpitViewState&);
    std::size_t line;
    const char* text;
  };
  // Out-of-range values are held to the field's width (a throttle of 1.0e6 reads 999, a load of
  // 1.0e9 reads +99.9), and values that are not finite leave the line empty. 3.25 and 4.25 are
  // exact in binary and lie halfway between two tenths; the expected 3.2 and 4.2 round to the even
  // digit. Steerpoint index 1 reads W02, as the display counts from one.
  const Case cases[] = {
      {"throttle", [](CockpitViewState& v) { v.engines[0].throttle = 0.85f; }, 0, "T 085%"},
      {"afterburner 2", [](CockpitViewState& v) { v.engines[0].afterburner = 2; }, 0, "AB 2"},
      {"larger stage of two", [](CockpitViewState& v) { v.engines[1].afterburner = 3; }, 0, "AB 3"},
      {"huge throttle", [](CockpitViewState& v) { v.engines[0].throttle = 1.0e6f; }, 0, "T 999%"},
      {"negative G", [](CockpitViewState& v) { v.hud.gLoad = -0.5f; }, 1, "-0.5G"},
      {"no G", [](CockpitViewState& v) { v.hud.gLoad = 0.0f; }, 1, "+0.0G"},
      {"huge G", [](CockpitViewState& v) { v.hud.gLoad = 1.0e9f; }, 1, "+99.9G"},
      {"G not finite", [](CockpitViewState& v) { v.hud.gLoad = std::numeric_limits<float>::quiet_NaN(); }, 1, ""},
      {"level autopilot", [](CockpitViewState& v) { v.hud.autopilotMode = 1; }, 1, "AP LVL"},
      {"weapon", [](CockpitViewState& v) { v.hud.cockpitMode = 3, v.hud.weaponCount = 2, v.hud.weaponName = "AIM9"; }, 2,
       "2 AIM9 MAL"},
      {"navigation", [](CockpitViewState& v) { v.hud.waypointTimeMin = 3.25f; }, 5, "3.2 MIN"},
      {"an hour to go", [](CockpitViewState& v) { v.hud.waypointTimeMin = 60.0f; }, 5, ""},
      {"waypoint", [](CockpitViewState& v) { v.currentSteerpoint = 1, v.hud.waypointDistanceNm = 7.5f; }, 4, "W02  7.5"},
      {"bomb time 95", [](CockpitViewState& v) { v.hud.cockpitMode = 5, v.hud.weaponTimeShown = 1, v.hud.weaponTime = 95.0f; },
       5, "XX SEC"},
      {"bomb time 89", [](CockpitViewState& v) { v.hud.cockpitMode = 5, v.hud.weaponTimeShown = 1, v.hud.weaponTime = 89.0f; },
       5, "89 SEC"},
      {"target left", [](CockpitViewState& v) { v.hud.cockpitMode = 3, v.hud.targetPresent = 1, v.hud.targetAngle = -0.6f; },
       4, " 3L"},
      {"target range", [](CockpitViewState& v) { v.hud.cockpitMode = 3, v.hud.targetPresent = 1, v.hud.targetRangeNm = 4.25f; },
       3, "R 4.2"},
      {"range not finite",
       [](CockpitViewState& v) {
         v.hud.cockpitMode = 3, v.hud.targetPresent = 1, v.hud.targetRangeNm = std::numeric_limits<float>::infinity();
       },
       3, ""},
  };
  for (const Case& c : cases) {
    CockpitViewState v;
    c.set(v);
    EXPECT_EQ(hudDataLines(v)[c.line], c.text) << c.what;
  }
}

// Runs the display on a hand-driven clock, so that blinking depends on the number of frames drawn
// and not on the machine's speed.
class HudTest : public CockpitPagesTest {
 protected:
  void SetUp() override {
    load(0);
    fillHud(record, 0);
  }
  // Frames 100 ms apart.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // The clock moves before the frame is drawn, so each frame sees a new time; the blink tests
      // rely on this.
      clock.advanceMilliseconds(100);
      frame();
    }
  }
  const HeadUpDisplay& hud() const { return instruments->hud(); }
  kov::platform::ManualTimeSource clock{1000000};
  // Declared after `clock`, which it refers to: members are built in this order and destroyed in
  // reverse, so the clock outlives its installation.
  kov::platform::ScopedTimeSource installed{clock};
};

TEST_F(HudTest, ViewFiveDoublesTheDisplayAndSpacesItsLinesBySixteen) {
  for (int view : {1, 5}) {
    render.viewState().viewMode = view;
    frames(1);
    const HudPlacement& p = hud().placement();
    ASSERT_TRUE(p.shown);
    // The two data lines are picked out of the drawn texts by their content, so the size check
    // below also fails if one is missing or drawn twice.
    std::vector<HudText> lines;
    for (const HudText& t : hud().texts())
      if (t.text == hud().dataLines()[0] || t.text == hud().dataLines()[1]) lines.push_back(t);
    ASSERT_EQ(lines.size(), 2u) << view;
    const auto& d = render.description();
    if (view == 5) {
      EXPECT_EQ(p.scale, 2);
      EXPECT_EQ(p.centre.x, 320);
      // Offsets from the description are doubled in view 5, but the line spacing is not: it goes
      // from 7 to 16, not 14.
      EXPECT_EQ(p.window.left, 320 + 2 * d.hudLeft);
      EXPECT_EQ(lines[0].x, 320 - 2 * d.textOffX);
      EXPECT_EQ(lines[1].y - lines[0].y, 16);
    } else {
      EXPECT_EQ(p.scale, 1);
      EXPECT_EQ(p.window.left, p.centre.x + d.hudLeft);
      EXPECT_EQ(lines[1].y - lines[0].y, 7);
    }
  }
  // The loop ends in view 5, so the failed display is checked there.
  record._hudSymbols.failed = 1;
  frames(1);
  EXPECT_FALSE(hud().placement().shown);
}

TEST_F(HudTest, APanelPannedFarShowsTheReducedDisplay) {
  render.viewState().viewAngleA = 0.21f;  // 256 pixels to the right
  frames(1);
  // The pan need only come near the 256 pixels; the lower bound leaves room for rounding.
  EXPECT_GE(render.panelX(), 250);
  EXPECT_TRUE(hud().placement().reduced);
  EXPECT_TRUE(hud().reducedShown());
  EXPECT_EQ(hud().placement().centre.y, 220);
  render.viewState().viewAngleA = 0.1f;
  frames(1);
  EXPECT_FALSE(hud().placement().reduced);
}

TEST_F(HudTest, TheGunRangeArcClosesAtTwoNauticalMiles) {
  fillHud(record, 4);
  // The arc takes 180 degrees per nautical mile: 0.5 gives 90. At 2.0 it would be a full 360, and
  // the expected value is 0, as it is for a negative range.
  const std::pair<float, int> arcs[] = {{1.0f, 180}, {0.5f, 90}, {2.0f, 0}, {-1.0f, 0}};
  for (const auto& [range, degrees] : arcs) {
    record._targetRangeNm = range;
    frames(1);
    EXPECT_EQ(hud().rangeArcDegrees(), degrees) << range;
  }
}

TEST_F(HudTest, ATargetFarLeftIsHeldOnTheEdgeWithACrossAndALocator) {
  fillHud(record, 1);
  frames(1);
  EXPECT_FALSE(hud().targetHeld());
  // The centre is read after a frame has been drawn, since drawing sets the placement. Giving the
  // marker the same height keeps the held box and the locator line on one row, where the pixels
  // are tested.
  const CockpitPoint c = hud().placement().centre;
  record._targetMarker = {-2000, c.y};
  frames(1);
  EXPECT_TRUE(hud().targetHeld());
  const kov::platform::Rect& w = hud().placement().window;
  // The box stands on the left edge, the locator line runs toward it from the centre.
  EXPECT_NE(screen->pixel(w.left + 7, c.y - 7), kSky565);
  // Comparing with the sky colour asks only that something was drawn here, whatever its colour.
  EXPECT_NE(screen->pixel(c.x - 40, c.y), kSky565);
}

TEST_F(HudTest, TheBlinkingPipperStillAnswersTheMouseTarget) {
  fillHud(record, 5);
  record._pipperBlink = 1;
  record._pipperScreen = {318, 130};
  bool hidden = false, shown = false;
  // Twelve frames cover 1.2 seconds, which must include both phases of the blink. The mouse target
  // is asked for in each of them, so it is tested while the pipper is hidden too.
  for (int i = 0; i < 12; ++i) {
    frames(1);
    (hud().pipperShown() ? shown : hidden) = true;
    CockpitPoint p;
    ASSERT_TRUE(render.mouseTarget(p));
    EXPECT_EQ(p.x, 318);
    EXPECT_EQ(p.y, 130);
  }
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(shown);
}

TEST_F(HudTest, TheTargetDotBlinksOnlyWhileHeldOnTheEdge) {
  fillHud(record, 2);
  record._targetMarker = {330, 100};
  bool hidden = false;
  // The frame is drawn first and the dot sampled after it; `hidden` stays set once a single frame
  // lacks the dot. It is still false after this loop, so the second loop can go on using it.
  for (int i = 0; i < 8; ++i) frames(1), hidden = hidden || !hud().targetDotShown();
  EXPECT_FALSE(hidden);
  record._targetMarker = {3000, 100};
  for (int i = 0; i < 8; ++i) frames(1), hidden = hidden || !hud().targetDotShown();
  EXPECT_TRUE(hidden);
}

TEST_F(HudTest, RadarModeThreeShowsTheCentreCrossInEveryMasterMode) {
  // The mode changes while the sensor kinds are the same two, so the cross must follow the kind
  // alone: 3 shows it, 5 does not.
  for (int mode : {0, 3, 6}) {
    fillHud(record, mode);
    record._airSensorKind = 3;
    frames(1);
    EXPECT_TRUE(hud().centreCrossShown()) << mode;
    record._airSensorKind = 5;
    frames(1);
    EXPECT_FALSE(hud().centreCrossShown()) << mode;
  }
}

TEST_F(HudTest, DirectionMarkersStandOnTheViewCircleAndTheCountIsHeldToTheList) {
  HudSymbolsDisplay& h = record._hudSymbols;
  render.viewState().viewMode = 5;  // the whole screen is the view: the circle's radius is 240
  // The markers lie in the given directions from the centre (320, 240), moved onto the circle: x =
  // 630 is drawn at 320 + 240 = 560, and x = 10 at 320 - 240 = 80.
  const int half = 240;
  // One far right with value 0 (a block, no line), one far left with value 1 (a line of a
  // fifth of the radius), blue and red.
  h.directions[0] = {{630, half}, 0.0f, 1};
  h.directions[1] = {{10, half}, 1.0f, 0};
  h.directionCount = 2;
  frames(1);
  EXPECT_EQ(hud().directionMarkersDrawn(), 0);  // not shown
  h.directionsShown = 1;
  frames(1);
  EXPECT_EQ(hud().directionMarkersDrawn(), 2);
  EXPECT_EQ(screen->pixel(320 + half, half), 0x001Fu);
  // Eight pixels inside the circle is past the block, so sky here shows that value 0 draws no
  // line.
  EXPECT_EQ(screen->pixel(320 + half - 8, half), kSky565);
  EXPECT_EQ(screen->pixel(320 - half, half), 0xF800u);
  // The line runs inward for 240 / 5 = 48 pixels, from 80 to 128. The tested x is 80 + 24 + 4 =
  // 108, near its middle and clear of the block.
  EXPECT_NE(screen->pixel(320 - half + half / 10 + 4, half), kSky565);
  // A count past the list draws the list and no further.
  h.directionCount = 1000;
  frames(1);
  EXPECT_EQ(hud().directionMarkersDrawn(), HudSymbolsDisplay::kDirections);
  // A negative count must draw nothing, though the list still holds the two entries.
  h.directionCount = -3;
  frames(1);
  EXPECT_EQ(hud().directionMarkersDrawn(), 0);
}

TEST_F(HudTest, TheDebugCockpitShowsTheRawTargetInAWhiteBox) {
  fillHud(record, 1);
  const std::pair<int, int> raw{250, 120};
  record._targetScreen = {raw.first, raw.second};
  frames(1);
  EXPECT_FALSE(hud().rawTargetBoxShown());
  // The left side of the box would stand 7 pixels from the raw target; this pixel must not be
  // white yet, or the same check after the reload would prove nothing.
  EXPECT_NE(screen->pixel(raw.first - 7, raw.second), 0xFFFFu);
  const auto list = folder.folder() / "Cockpits" / "Cockpits.ibx";
  std::stringstream text;
  text << std::ifstream(list).rdbuf();
  std::string edited = text.str();
  const auto at = edited.find("Debug=0");
  // Without this stop, replace would be called with npos and throw.
  ASSERT_NE(at, std::string::npos);
  edited.replace(at, 7, "Debug=1");
  // The temporary stream closes at the end of this statement, so the edited list is on disk before
  // the cockpit is loaded again.
  std::ofstream(list) << edited;
  // The changed setting takes effect through this load; the record keeps its raw target from
  // before.
  ASSERT_TRUE(render.load(0, kFixtureNoon));
  frames(1);
  EXPECT_TRUE(hud().rawTargetBoxShown());
  EXPECT_EQ(screen->pixel(raw.first - 7, raw.second), 0xFFFFu);
  EXPECT_EQ(screen->pixel(raw.first + 7, raw.second - 7), 0xFFFFu);
}

}  // namespace
