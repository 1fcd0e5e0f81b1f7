/*
 * Drives the cockpit renderer over a demo cockpit folder and a sky-coloured screen, then reads
 * back pixels, hit-test codes, rectangles and posted events. The fixture owns the folder, screen,
 * renderer and record, and SetUp joins them before a test loads a cockpit. A change to the view
 * mode or the record is handed over with setCockpitState, so the tests call it before they draw or
 * query. Pixels still equal to the sky colour show where the renderer drew nothing. The message
 * splitter is static and is tested without the fixture.
 */
#include "cockpitview/cockpit_render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cockpit_fixture.h"
#include "kernel/game_events.h"
#include "platform/file_io.h"

namespace {

using kov::platform::Rect;
using kov::platform::Surface;
using kov::platform::SurfaceResult;

// Times of day are milliseconds since midnight: noon is 43,200,000 and 22:00 is 79,200,000, which
// lies inside the shaded hours that start at 20:00.
constexpr std::int64_t kNoon = 12LL * 3600 * 1000;
constexpr std::int64_t kNight = 22LL * 3600 * 1000;

// One call of the event sink. The defaulted comparison lets a test compare the whole recorded
// sequence, order and repeats included, with a literal list.
struct Event {
  int code, a, b;
  bool operator==(const Event&) const = default;
};

// The demo cockpit of a type, loaded onto a sky screen, in the forward panel view.
class CockpitRenderTest : public ::testing::Test {
 protected:
  // The screen, directory and sink have to be in place before the first load. The renderer gets
  // the screen as a raw pointer, so the screen is declared before it and outlives it.
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    render.setTargetSurface(screen.get());
    render.setCockpitDir(folder.dir());
    render.setGameEventSink([this](int code, int a, int b) { events.push_back({code, a, b}); });
  }
  // Keeps the record's type equal to the loaded one, and sets the view mode before
  // setCockpitState, which is where the renderer takes up the change. Calling it again reloads the
  // cockpit, for another type or time of day.
  void loadForward(int type, std::int64_t time = kNoon) {
    record._cockpitType = type;
    ASSERT_TRUE(render.load(type, time));
    render.viewState().viewMode = 1;
    render.setCockpitState(&record);
  }
  CockpitFolder folder;
  std::unique_ptr<Surface> screen = makeScreen();
  CockpitRender render{nullptr, 0};
  CockpitDisplayData record;
  std::vector<Event> events;
};

// A type outside the known range is no error: the load succeeds and cockpitType reports 0, not the
// number asked for.
TEST_F(CockpitRenderTest, LoadsByTypeAndATypeOutOfRangeLoadsCockpitZero) {
  for (int type : {9, -1, 1000}) {
    ASSERT_TRUE(render.load(type, kNoon)) << type;
    EXPECT_EQ(render.cockpitType(), 0);
    EXPECT_TRUE(render.loaded());
  }
  ASSERT_TRUE(render.load(2, kNoon));
  EXPECT_EQ(render.description().mfdCount(), 3);
  // The threat symbol sheet takes the size of its file.
  ASSERT_NE(render.rwrSheet(), nullptr);
  EXPECT_EQ(render.rwrSheet()->width(), 300);
  EXPECT_EQ(render.rwrSheet()->height(), 10);
  EXPECT_TRUE(render.cursorImage(false).has_value());
  EXPECT_TRUE(render.cursorImage(true).has_value());
  // A missing bitmap leaves its surface black and the load goes on.
  std::filesystem::remove(folder.folder() / "Cockpits" / "Hornet" / "lights.bmp");
  // Loading the type that is already loaded reads the files again, so the removed bitmap shows up
  // here as pixel value 0. The load also requests a full redraw.
  ASSERT_TRUE(render.load(2, kNoon));
  EXPECT_TRUE(render.loaded());
  EXPECT_EQ(render.lightSheet()->pixel(5, 5), 0u);
  EXPECT_TRUE(render.fullRedraw);
  // The word NULL counts as no directory: the call fails and the stored path ends up empty. A real
  // name is stored with a trailing backslash, so file names can be appended directly.
  EXPECT_FALSE(render.setCockpitDir("NULL"));
  EXPECT_EQ(render.cockpitDir(), "");
  EXPECT_TRUE(render.setCockpitDir("Cockpits"));
  EXPECT_EQ(render.cockpitDir(), "Cockpits\\");
}

TEST_F(CockpitRenderTest, DoNotLoadDrawsNothing) {
  // Replaces the index file before the load. With the flag set, load still returns true, so
  // loaded() is what tells whether there is a cockpit to draw.
  ASSERT_TRUE(kov::platform::writeFileBytes(folder.folder() / "Cockpits" / "Cockpits.ibx", std::string("[COCKPITS]\nDoNotLoad=1\n")));
  ASSERT_TRUE(render.load(0, kNoon));
  EXPECT_FALSE(render.loaded());
  render.viewState().viewMode = 1;
  render.setCockpitState(&record);
  // Each frame returns 0 and leaves the screen alone, even at (320, 470), where a loaded cockpit
  // paints its panel.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(render.renderFrame(kNoon, 10, 10), 0);
  EXPECT_EQ(screen->pixel(320, 470), kSky565);
}

TEST_F(CockpitRenderTest, TheNightShadeFollowsTheTimeOfDayAndALostSurfaceReloadsWithIt) {
  loadForward(0, kNoon);
  // Strip 2 starts at panel x 640, the left edge of the forward view. The same panel pixel is read
  // after both loads, so only the shade can make the values differ.
  const std::uint32_t day = render.strip(2)->pixel(200, 200);
  loadForward(0, kNight);
  const std::uint32_t night = render.strip(2)->pixel(200, 200);
  EXPECT_NE(day, night);
  // A lost target in the frame reloads the cockpit with the frame's time of day: by day the
  // panel comes back unshaded.
  loadForward(0, kNoon);
  // Arms a single failure: the next blit to the screen reports a lost surface, and the blits after
  // it work again, so the reload can finish.
  screen->injectBlitFault(SurfaceResult::SurfaceLost, 1);
  render.renderFrame(kNoon, 0, 0);
  ASSERT_TRUE(render.loaded());
  EXPECT_EQ(render.strip(2)->pixel(200, 200), day);
  // A reload that meets a lost surface again gives up instead of reloading for ever.
  int made = 0;
  // Arms a lost blit on each surface as it is made, so a reload runs into the same loss again. The
  // count of surfaces made shows that the attempts end.
  render.surfaceMaker().onCreate = [&made](Surface& s) {
    ++made;
    s.injectBlitFault(SurfaceResult::SurfaceLost, 1);
  };
  EXPECT_FALSE(render.load(0, kNoon));
  EXPECT_FALSE(render.loaded());
  EXPECT_LT(made, 40);
}

TEST_F(CockpitRenderTest, TheVisibleStripsFollowTheHorizontalOffset) {
  loadForward(0);
  // Gives each strip its own pixel value, 0x0100 plus its index, so a screen pixel tells which
  // strip it came from.
  for (int i = 0; i < 6; ++i) render.strip(i)->fill(nullptr, 0x0100 + i);
  struct Case {
    int h;
    std::vector<std::pair<int, int>> columns;  // screen x and the strip seen there (-1: none)
  };
  // Screen x 0 shows panel x h + 640, and a strip is 320 wide. For h = -500 that is panel x 140:
  // strip 0 fills 320 - 140 = 180 columns, strip 1 runs from 180 to 499 and strip 2 from 500. For
  // h = 1279 only the last panel column, 1919, is left at screen x 0.
  const Case cases[] = {{-640, {{0, 0}, {319, 0}, {320, 1}, {639, 1}}},
                        {0, {{0, 2}, {319, 2}, {320, 3}, {639, 3}}},
                        {1279, {{0, 5}, {1, -1}, {639, -1}}},
                        {-500, {{0, 0}, {179, 0}, {180, 1}, {499, 1}, {500, 2}, {639, 2}}}};
  for (const Case& c : cases) {
    screen->fill(nullptr, kSky565);
    ASSERT_TRUE(render.drawPanelStrips(c.h, 0, 480)) << c.h;
    for (const auto& [x, strip] : c.columns)
      EXPECT_EQ(screen->pixel(x, 475), strip < 0 ? kSky565 : 0x0100u + static_cast<unsigned>(strip)) << c.h << " x " << x;
  }
  // No panel row on the screen: nothing drawn, and no negative row count.
  screen->fill(nullptr, kSky565);
  // The offsets push the panel below and above the screen. Having nothing to draw still counts as
  // success.
  EXPECT_TRUE(render.drawPanelStrips(0, 600, 480));
  EXPECT_TRUE(render.drawPanelStrips(0, -5000, 480));
  EXPECT_EQ(screen->pixel(320, 479), kSky565);
}

TEST_F(CockpitRenderTest, HotAreasFindTheBezelButtonsScreensAndLights) {
  loadForward(0);  // Eagle: display 0 at panel (723, 65), display 1 at (1065, 63)
  ASSERT_EQ(render.panelX(), 0);
  ASSERT_EQ(render.panelY(), 0);
  // With panelX and panelY at 0, a panel point shows at x - 640 and y + 220. Display 0 therefore
  // has its corner at (83, 285) and display 1 at (425, 283).
  const int x0 = 723 - 640, y0 = 65 + 220;
  const int x1 = 1065 - 640, y1 = 63 + 220;
  // The mfd and button columns count only for code 5, a bezel button; in the other rows they are
  // fillers. Codes 1 and 2 are the screens of displays 0 and 1, and 0 means no hot area.
  struct Case {
    int x, y, code, mfd, button;
  };
  // The first two points lie 4 pixels apart and hit buttons 1 and 0, which pins the border between
  // them.
  const Case cases[] = {{x0 + 24, y0 - 8, 5, 0, 1},   {x0 + 28, y0 - 8, 5, 0, 0},    {x0 + 100, y0 - 8, 5, 0, 5},
                        {x0 + 44, y0 + 140, 5, 0, 7}, {x1 - 8, y1 + 61, 5, 1, 13},   {x1 + 140, y1 + 81, 5, 1, 19},
                        {x0 + 60, y0 + 60, 1, 0, 0},  {x1 + 20, y1 + 20, 2, 0, 0},   {930 - 640 + 5, 222 + 220 + 5, 7, 0, 0},
                        {690 - 640 + 5, 442 + 5, 15, 0, 0}, {1110 - 640 + 3, 236 + 220 + 3, 6, 0, 0}, {5, 5, 0, 0, 0}, {320, 40, 14, 0, 0}};
  for (const Case& c : cases) {
    render.onMouseMove(c.x, c.y);
    EXPECT_EQ(render.hoveredArea(), c.code) << c.x << "," << c.y;
    if (c.code == 5) {
      EXPECT_EQ(render.pressedButton(c.mfd), c.button) << c.x << "," << c.y;
    }
  }
  // Clicking a light posts its event at every click; moving off it shows the normal cursor.
  render.onMouseMove(930 - 640 + 5, 447);
  EXPECT_EQ(render.cursorShape(), 2);
  // The button handler acts on the area found by the last onMouseMove: it is passed zeros here and
  // still posts the light's event. Two presses without a release between them post two events.
  render.onLButtonDown(1, 0, 0);
  render.onLButtonDown(1, 0, 0);
  EXPECT_EQ(events, (std::vector<Event>{{GEV_TGL_AUTOPILOT, 0, 0}, {GEV_TGL_AUTOPILOT, 0, 0}}));
  EXPECT_TRUE(render.buttonDown());
  render.onLButtonUp(0, 0, 0);
  EXPECT_FALSE(render.buttonDown());
  render.onMouseMove(5, 5);
  EXPECT_EQ(render.cursorShape(), 1);
  // With the mouse mode on, hovering a light leaves the cursor alone.
  render.setMouseMode(true);
  const int shape = render.cursorShape();
  render.onMouseMove(930 - 640 + 6, 447);
  EXPECT_EQ(render.cursorShape(), shape);
  // A display that is not there has neither buttons nor a screen.
  loadForward(1);  // Falcon: display 0 only
  // The same point hit the screen of display 1 in the Eagle cockpit, so the 0 comes from the
  // missing display and not from the place.
  render.onMouseMove(x1 + 20, y1 + 20);
  EXPECT_EQ(render.hoveredArea(), 0);
}

TEST_F(CockpitRenderTest, ViewRectanglesAndQueriesFollowTheViewMode) {
  loadForward(0);
  Rect rect;
  ASSERT_TRUE(render.getViewRect(rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 640);
  EXPECT_EQ(rect.bottom % 8, 1);  // the view-mode change raised it by 1
  EXPECT_GT(rect.bottom, 200);
  // A frame and a second setCockpitState with the same view mode end the one-time raise, and the
  // bottom edge is a multiple of 8 again.
  render.renderFrame(kNoon, 0, 0);
  render.setCockpitState(&record);
  ASSERT_TRUE(render.getViewRect(rect));
  EXPECT_EQ(rect.bottom % 8, 0);
  EXPECT_TRUE(render.hitView(320, 10));
  EXPECT_FALSE(render.hitView(320, 470));
  // Column 0 is no hit, although the view rectangle above starts at left 0.
  EXPECT_FALSE(render.hitView(0, 10));
  // The display showing page 6 gives the second view its rectangle.
  render.viewState().mfdPage = {6, 0, 0};
  EXPECT_TRUE(render.getMfdRect(rect));
  // The picture is a 112-pixel square set 10 pixels in from the display's corner at (83, 285),
  // which gives (93, 295) to (205, 407).
  EXPECT_EQ(rect, (Rect{723 - 630, 65 + 220 + 10, 723 - 630 + 112, 65 + 220 + 122}));
  render.viewState().mfdPage = {5, 0, 0};
  EXPECT_FALSE(render.getMfdRect(rect));
  // View mode 11 is the full-screen display: no view rectangle; an instrument set without
  // one draws the mode as a view.
  render.viewState().viewMode = 11;
  render.setCockpitState(&record);
  // The rectangle is filled in even when the call returns false, so a caller has to check the
  // result and not the rectangle.
  EXPECT_FALSE(render.getViewRect(rect));
  EXPECT_EQ(rect, (Rect{0, 0, 640, 400}));
  render.setInstruments(std::make_unique<CockpitInstruments>());
  EXPECT_TRUE(render.getViewRect(rect));
  EXPECT_EQ(rect, (Rect{0, 0, 640, 480}));
  // Overrides nothing but the capability query, so the different answer from getViewRect can only
  // come from it. Swapping the instruments takes effect without another setCockpitState.
  struct FullScreen : CockpitInstruments {
    bool hasFullScreenMfd() const override { return true; }
  };
  render.setInstruments(std::make_unique<FullScreen>());
  EXPECT_FALSE(render.getViewRect(rect));
  EXPECT_EQ(rect, (Rect{0, 0, 640, 400}));
  render.viewState().viewMode = 3;
  render.setCockpitState(&record);
  ASSERT_TRUE(render.getViewRect(rect));
  EXPECT_EQ(rect, (Rect{0, 0, 640, 480}));
  EXPECT_EQ(render.panelX(), 0);
  EXPECT_TRUE(render.hitHud(1, 1));  // outside the panel views every point counts
}

TEST_F(CockpitRenderTest, AFrameDrawsThePanelTheCountersAndTheTimeCompression) {
  loadForward(0);
  record._timeCompression = 4.0f;
  record._colourStep = 12;
  render.setCockpitState(&record);
  ASSERT_EQ(render.renderFrame(kNoon, 0, 0), 1);
  // The record asks for step 12 and the renderer reports 10. The finished frame has also cleared
  // the full-redraw request that the load made.
  EXPECT_EQ(render.colourStep(), 10);
  EXPECT_FALSE(render.fullRedraw);
  EXPECT_EQ(screen->pixel(320, 5), kSky565);
  EXPECT_NE(screen->pixel(320, 470), kSky565);
  // Counts the pixels in a rectangle that are no longer sky. The checks ask for more than a few or
  // for none, so they don't depend on the exact glyph shapes.
  auto litIn = [&](Rect r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += screen->pixel(x, y) != kSky565;
    return n;
  };
  EXPECT_GT(litIn(Rect{600, 8, 631, 24}), 5);  // "4X" at the top right
  // The renderer leaves the sky area as it finds it, so the old "4X" has to be wiped before the
  // next frame can show that a factor of 1 draws no text.
  screen->fill(nullptr, kSky565);
  record._timeCompression = 1.0f;
  render.setCockpitState(&record);
  render.renderFrame(kNoon, 0, 0);
  EXPECT_EQ(litIn(Rect{600, 8, 631, 24}), 0);
}

TEST_F(CockpitRenderTest, BitmapTextIsUpperCaseAndRightAlignedTextEndsAtX) {
  loadForward(0);
  // Runs one drawing call on a fresh black target of 120 x 5 and returns its pixels column by
  // column, so that two drawings can be compared as a whole.
  auto drawn = [&](auto draw) {
    auto target = Surface::create(120, 5, kov::platform::PixelFormat::RGB565);
    target->fill(nullptr, 0);
    draw(*target);
    std::vector<std::uint32_t> px;
    for (int x = 0; x < 120; ++x)
      for (int y = 0; y < 5; ++y) px.push_back(target->pixel(x, y));
    return px;
  };
  EXPECT_EQ(drawn([&](Surface& t) { render.drawTextLeft(0, 0, t, "ab1", 3); }),
            drawn([&](Surface& t) { render.drawTextLeft(0, 0, t, "AB1", 3); }));
  // Characters are 5 pixels wide. Two of them ending at x 100 start at 90 and 95.
  EXPECT_EQ(drawn([&](Surface& t) { render.drawTextRight(100, 0, t, "12", 2); }),
            drawn([&](Surface& t) {
              render.drawTextLeft(90, 0, t, "1", 1);
              render.drawTextLeft(95, 0, t, "2", 1);
            }));
  // Proves that text lights pixels at all; otherwise the comparisons above could pass with two
  // black targets.
  EXPECT_NE(drawn([&](Surface& t) { render.drawTextLeft(0, 0, t, "1", 1); }),
            drawn([&](Surface& t) { (void)t; }));
  EXPECT_EQ(CockpitRender::glyphX('#'), 180);
  // Glyphs lie 5 pixels apart in the font bitmap and lower case is folded to upper: z comes 25
  // letters after a, so 25 * 5 = 125.
  EXPECT_EQ(CockpitRender::glyphX('z'), 125);
  EXPECT_EQ(CockpitRender::glyphX('%'), 205);
  // Text off the target is clipped.
  drawn([&](Surface& t) { render.drawTextRight(2, 0, t, "HELLO", 5); });
}

TEST(CockpitPanelMessageTest, MessagesSplitAtTheLastBlankOrAtTheLineLength) {
  struct Case {
    std::string text;
    int n;
    std::string line1, line2;
  };
  // Only a text shorter than n stays whole: the third one has exactly 20 characters and is still
  // split at its blank. The blank stays at the end of the first line. Without a blank in the first
  // n characters the cut falls at n, and a second line longer than n loses its tail. A length of 0
  // gives two empty lines.
  const Case cases[] = {{"SHORT", 20, "SHORT", ""},
                        {"ABCDEFGHIJKLMNOPQ STUVWXY", 20, "ABCDEFGHIJKLMNOPQ ", "STUVWXY"},
                        {"ABCDEFGHIJ KLMNOPQRS", 20, "ABCDEFGHIJ ", "KLMNOPQRS"},
                        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, "ABCDEFGHIJKLMNOPQRST", "UVWXYZ"},
                        {"AAAAA BBBBBBBBBBBBBBBBBBBBBBBBBBBB", 20, "AAAAA ", "BBBBBBBBBBBBBBBBBBBB"},
                        {"", 20, "", ""},
                        {"ANY", 0, "", ""}};
  for (const Case& c : cases) {
    const auto [a, b] = CockpitRender::splitPanelMessage(c.text, c.n);
    EXPECT_EQ(a, c.line1) << c.text;
    EXPECT_EQ(b, c.line2) << c.text;
  }
}

}  // namespace

namespace {

TEST_F(CockpitRenderTest, TheMessageListShowsAtMostItsFourteenNewestLines) {
  loadForward(0);
  CockpitMessageList list;
  // Twenty lines and an empty one are more than the display holds. Fourteen rows still light up,
  // so the empty slot costs no row.
  for (int i = 0; i < 20; ++i) list.addLine("MESSAGE LINE");
  list.addLine("");  // an empty slot among the newest is skipped
  render.viewState().viewMode = 3;  // outside the panel views: only the text
  render.setCockpitState(&record);
  render.setMessageList(&list);
  ASSERT_EQ(render.renderFrame(kNoon, 0, 0), 1);
  EXPECT_EQ(render.messageList(), nullptr);  // handed over for one frame only
  // Rows are 15 pixels apart from y 10. Looking at just 12 pixel rows keeps a neighbouring line
  // from counting; the fifteenth row would start at y 220.
  auto rowLit = [&](int top) {
    for (int y = top; y < top + 12; ++y)
      for (int x = 4; x < 80; ++x)
        if (screen->pixel(x, y) != kSky565) return true;
    return false;
  };
  for (int k = 0; k < 14; ++k) EXPECT_TRUE(rowLit(10 + 15 * k)) << k;
  EXPECT_FALSE(rowLit(10 + 15 * 14));
}

TEST_F(CockpitRenderTest, TheScoreListStandsAtTheTopRightOneRowAPlayer) {
  loadForward(0);
  record.addPlayer("ACE", 1);
  record.addPlayer("BEE", 2);
  // Gives player 2 three kills. BEE was added last but moves ahead of ACE, so the list is ordered
  // by score and not by entry.
  record.setPlayerKills(2, 3);
  render.viewState().viewMode = 3;
  render.setCockpitState(&record);
  ASSERT_EQ(render.renderFrame(kNoon, 0, 0), 1);
  EXPECT_EQ(render.viewState().scoreLines, (std::vector<std::string>{"BEE - 3 : 0", "ACE - 0 : 0"}));
  auto rowLit = [&](int top) {
    for (int y = top; y < top + 12; ++y)
      for (int x = 520; x < 600; ++x)
        if (screen->pixel(x, y) != kSky565) return true;
    return false;
  };
  EXPECT_TRUE(rowLit(10));
  EXPECT_TRUE(rowLit(25));
  EXPECT_FALSE(rowLit(40));
}

}  // namespace
