// The panel instruments and the display pages: the dial folds, needles and tapes, the page
// building and its bezel buttons, the lens table and the 8-bit bitmap reader.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "cockpit_fixture.h"
#include "cockpitview/cockpit_instruments.h"
#include "cockpitview/indexed_bitmap.h"
#include "cockpitview/lens_horizon.h"
#include "platform/bmp.h"

using namespace cockpitview;

namespace {

constexpr std::int64_t kNoon = 12LL * 3600 * 1000;
constexpr double kTurn = 6.283185;

TEST(CockpitInstrumentsTest, TheDialFoldsPastTheVerticalAndNeedlesAndTapesStayOnTheirScales) {
  // Pitch 100 with roll 10 is pitch 80 with roll 190; straight down is -90, not 270.
  const std::tuple<int, int, int, int> folds[] = {{100, 10, 80, 190}, {80, 190, 80, 190}, {270, 0, -90, 0},
                                                  {300, 20, -60, 20}, {-30, -10, -30, 350}, {90, 0, 90, 0},
                                                  {180, 0, 0, 180}};
  for (const auto& [p, r, fp, fr] : folds) {
    SCOPED_TRACE(testing::Message() << p << " " << r);
    EXPECT_EQ(foldAttitude(p, r), (FoldedAttitude{fp, fr}));
  }
  EXPECT_EQ(wholeDegrees(-0.5f), -28);
  EXPECT_EQ(wholeDegrees(7.0f), 41);  // 401 degrees
  EXPECT_EQ(wholeDegrees(std::nanf("")), 0);

  // 1,500 m is 4,921 ft: 0.921 of a turn of the long needle, 0.4921 of the short one.
  const AltimeterAngles a = altimeterAngles(1500.0f, 0.0f);
  EXPECT_NEAR(std::fmod(a.longNeedle, kTurn) / kTurn, 0.921, 0.001);
  EXPECT_NEAR(a.shortNeedle / kTurn, 0.4921, 0.0005);
  EXPECT_FLOAT_EQ(altimeterAngles(-50.0f, 0.3f).longNeedle, 0.3f);
  EXPECT_FLOAT_EQ(altimeterAngles(std::nanf(""), 0.3f).shortNeedle, 0.3f);

  // A negative value, or one not finite, points at the offset.
  EXPECT_FLOAT_EQ(needleAngle(-12.0f, 0.01f, 0.7f), 0.7f);
  EXPECT_FLOAT_EQ(needleAngle(std::nanf(""), 0.01f, 0.7f), 0.7f);
  EXPECT_FLOAT_EQ(needleAngle(100.0f, 0.01f, 0.7f), 1.7f);

  // +60,000 ft/min on a 400-pixel tape in a 100-pixel window: 200 - 50 - 400, held at 0.
  EXPECT_EQ(varioShift(60000.0f, 400), -400);
  EXPECT_EQ(tapeTop(400, 100, varioShift(60000.0f, 400)), 0);
  EXPECT_EQ(tapeTop(400, 100, varioShift(-60000.0f, 400)), 300);
  EXPECT_EQ(tapeTop(400, 100, varioShift(0.0f, 400)), 150);
  EXPECT_EQ(tapeTop(400, 100, aoaShift(0.1745329f, 400)), 150 + 79);  // 10 degrees
  EXPECT_EQ(tapeTop(50, 100, 0), 0);                                    // a window taller than its tape

  const std::pair<int, int> ranges[] = {{1, 5}, {2, 10}, {3, 20}, {4, 40}, {5, 80}, {6, 160}, {0, 5}, {7, 5}, {-3, 5}};
  for (const auto& [index, nm] : ranges) EXPECT_EQ(radarRangeNm(index), nm) << index;
}

TEST(CockpitInstrumentsTest, PageLooksAndDamageLines) {
  EXPECT_FALSE(mfdPageLook(14, 0, 0).valid);
  EXPECT_FALSE(mfdPageLook(-1, 0, 0).valid);
  EXPECT_STREQ(mfdPageLook(2, 1, 0).label, "STBY");
  EXPECT_STREQ(mfdPageLook(2, 9, 0).label, "");
  EXPECT_EQ(mfdPageLook(2, 7, 0).sheetX, 132);
  EXPECT_EQ(mfdPageLook(5, 0, 1).sheetY, 792);
  EXPECT_EQ(mfdPageLook(5, 0, 0).sheetY, 0);
  EXPECT_STREQ(mfdPageLook(13, 0, 0).label, "comm");

  std::array<int, 25> damage{};
  damage[4] = 1;  // a right-engine word
  auto text = [](const std::vector<DamageLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
  };
  const auto two = text(damageLines(damage, 2, true));
  EXPECT_EQ(two[0], "ENG L GO");
  EXPECT_EQ(two[2], "ENG R NOGO");
  EXPECT_EQ(two.size(), 20u);
  // One engine: no side letter and no right-engine lines; without the lamp no ECM line.
  const auto one = text(damageLines(damage, 1, false));
  EXPECT_EQ(one[0], "ENG  GO");
  EXPECT_EQ(one[1], "AB  GO");
  EXPECT_EQ(one.size(), 17u);
  for (const auto& l : one) EXPECT_EQ(l.find("ENG R"), std::string::npos);
}


TEST_F(CockpitPagesTest, APageIsBuiltOnceWhenItChangesAndARangeChangeRenewsOnlyTheLabel) {
  load(0);
  record._mfdPages = {0, 4, 0};
  frame();
  frame();
  const long before = instruments->pageBuilds(1);
  record._mfdPages = {0, 8, 0};
  frame();
  EXPECT_EQ(instruments->pageBuilds(1), before + 1);
  frame();
  frame();
  EXPECT_EQ(instruments->pageBuilds(1), before + 1);
  EXPECT_TRUE(instruments->mfdDrawn(1));

  // Radar in track-while-scan: a range step renews the label only; standby rebuilds.
  record._mfdPages = {2, 8, 0};
  record._airSensorKind = 5;
  frame();
  frame();
  const long builds = instruments->pageBuilds(0), labels = instruments->rangeLabels(0);
  record._airRangeIndex = 4;
  frame();
  EXPECT_EQ(instruments->pageBuilds(0), builds);
  EXPECT_EQ(instruments->rangeLabels(0), labels + 1);
  record._airSensorKind = 1;
  frame();
  EXPECT_EQ(instruments->pageBuilds(0), builds + 1);
  EXPECT_EQ(instruments->rangeLabels(0), labels + 1);

  // A page number out of range builds nothing and draws nothing.
  record._mfdPages = {2, 99, 0};
  frame();
  EXPECT_EQ(instruments->pageBuilds(1), before + 1);
}

TEST_F(CockpitPagesTest, TheSteerpointListScrollsWithTheCurrentSteerpointAndItsButtons) {
  load(0);
  record._mfdPages = {0, 1, 0};
  record._steerpointIndex = 0;
  frame();
  record._steerpointIndex = 2;
  frame();
  EXPECT_EQ(instruments->listScroll(), 0);
  record._steerpointIndex = 3;
  frame();
  EXPECT_EQ(instruments->listScroll(), 1);
  record._steerpointIndex = 0;
  frame();
  EXPECT_EQ(instruments->listScroll(), 0);
  // Bezel buttons 11 and 15 step the list within 0 .. the steerpoint count.
  instruments->pressMfdButton(render, 0, 11);
  EXPECT_EQ(instruments->listScroll(), 0);
  for (int i = 0; i < 10; ++i) instruments->pressMfdButton(render, 0, 15);
  EXPECT_EQ(instruments->listScroll(), 6);
  record._steerpointIndex = 50;  // beyond the list: held at its end
  frame();
  EXPECT_EQ(instruments->listScroll(), 6);
  EXPECT_TRUE(events.empty());
}

TEST_F(CockpitPagesTest, BezelButtonsPostThePagesGameEvents) {
  load(0);  // two displays, panel threat display, attitude dial on the panel
  record._mfdPages = {8, 1, 0};
  frame();
  const std::tuple<int, int, std::vector<std::tuple<int, int, int>>> cases[] = {
      {0, 6, {}},                     // the menu's own button 6
      {0, 20, {}},                    // "adi" without the attitude page
      {0, 14, {}},                    // "rwr" with the panel's threat display
      {0, 13, {{91, 1, 0}}},          // stores on this display
      {0, 11, {}},                    // FLIR without a pod
      {1, 6, {{91, 8, 1}}},           // the menu from the stores page
      {1, 1, {{76, 3, 0}}},           {1, 13, {{76, 0, 0}}}, {1, 14, {{74, 1, 0}}}, {1, 20, {{75, 0, 0}}},
      {1, 7, {}},
  };
  for (const auto& [mfd, button, expected] : cases) {
    SCOPED_TRACE(testing::Message() << mfd << " " << button);
    events.clear();
    instruments->pressMfdButton(render, mfd, button);
    EXPECT_EQ(events, expected);
  }
  record._mfdPages = {2, 5, 0};
  record._flirPodFitted = 1;
  frame();
  events.clear();
  instruments->pressMfdButton(render, 0, 11);
  instruments->pressMfdButton(render, 1, 12);
  EXPECT_EQ(events, (std::vector<std::tuple<int, int, int>>{{33, 0, 0}, {21, 0, 11}}));
}

TEST_F(CockpitPagesTest, TheMenuOffersTheAttitudePageOnlyWhereItIsAPage) {
  load(2);  // three displays, the attitude dial as a page
  record._mfdPages = {8, 8, 9};
  frame();
  frame();
  events.clear();
  instruments->pressMfdButton(render, 1, 20);
  instruments->pressMfdButton(render, 1, 14);
  EXPECT_EQ(events, (std::vector<std::tuple<int, int, int>>{{91, 9, 1}, {91, 7, 1}}));
  EXPECT_TRUE(instruments->mfdDrawn(2));
}

// An 8-bit BMP with a stride of padding, either row order and a chosen pixel offset.
std::vector<std::uint8_t> bmp8(int width, int height, bool topDown, bool zeroOffset) {
  std::vector<std::uint8_t> out;
  auto u16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const int stride = (width + 3) & ~3;
  out.push_back('B');
  out.push_back('M');
  u32(static_cast<std::uint32_t>(14 + 40 + 1024 + stride * height));
  u32(0);
  u32(zeroOffset ? 0 : 14 + 40 + 1024);
  u32(40);
  u32(static_cast<std::uint32_t>(width));
  u32(static_cast<std::uint32_t>(topDown ? -height : height));
  u16(1);
  u16(8);
  for (int i = 0; i < 6; ++i) u32(0);
  for (int i = 0; i < 256; ++i) u32(i == 1 ? 0xFFFFFFu : static_cast<std::uint32_t>(i) << 8);  // 1 white, others green
  for (int fileRow = 0; fileRow < height; ++fileRow) {
    const int y = topDown ? fileRow : height - 1 - fileRow;
    for (int x = 0; x < stride; ++x) out.push_back(x < width ? static_cast<std::uint8_t>(y * 10 + x) : 0xEE);
  }
  return out;
}

TEST(IndexedBitmapTest, ReadsEightBitFilesOfBothRowOrdersAndRefusesWhatDoesNotFit) {
  for (const bool topDown : {false, true})
    for (const bool zeroOffset : {false, true}) {
      SCOPED_TRACE(testing::Message() << topDown << zeroOffset);
      const auto bytes = bmp8(5, 3, topDown, zeroOffset);
      const IndexedBitmapFile file(bytes.data(), bytes.size());
      ASSERT_TRUE(file.ok());
      EXPECT_EQ(file.width(), 5);
      EXPECT_EQ(file.height(), 3);
      // Top-down rows without the padding.
      EXPECT_EQ(file.pixels(), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 20, 21, 22, 23, 24}));
    }
  auto bytes = bmp8(5, 3, false, false);
  // A file cut short, and a 24-bit picture, keep no pixels.
  EXPECT_FALSE(IndexedBitmapFile(bytes.data(), bytes.size() - 3).ok());
  EXPECT_EQ(IndexedBitmapFile(bytes.data(), bytes.size() - 3).palette(), nullptr);
  kov::platform::BmpImage rgb;
  rgb.width = 2;
  rgb.height = 2;
  rgb.pixels.assign(12, 0x80);
  const auto rgbBytes = kov::platform::encodeBmp(rgb);
  EXPECT_FALSE(IndexedBitmapFile(rgbBytes.data(), rgbBytes.size()).ok());
  // A huge size in the header against a small file.
  bytes[22] = 0xFF;
  bytes[23] = 0x7F;
  EXPECT_FALSE(IndexedBitmapFile(bytes.data(), bytes.size()).ok());
}

TEST(IndexedBitmapTest, ImagesTakeTheDisplaysFormatAndLoadOnce) {
  const auto bytes = bmp8(5, 3, false, false);
  const IndexedBitmapFile file(bytes.data(), bytes.size());
  IndexedImage16 direct555, direct565, indexed;
  ASSERT_TRUE(direct555.load(kov::platform::PixelFormat::RGB555, file, false));
  EXPECT_FALSE(direct555.load(kov::platform::PixelFormat::RGB555, file, false));
  ASSERT_TRUE(direct565.load(kov::platform::PixelFormat::RGB565, file, false));
  EXPECT_EQ(direct555.at(1, 0), 0x7FFF);  // index 1 is white
  EXPECT_EQ(direct565.at(1, 0), 0xFFFF);
  EXPECT_EQ(direct565.at(5, 0), 0);       // outside the image
  ASSERT_TRUE(indexed.load(kov::platform::PixelFormat::RGB565, file, true));
  EXPECT_EQ(indexed.at(1, 0), 0x07E0);  // only the green of white
  EXPECT_EQ(indexed.fullGreen(), 0x07E0);
  EXPECT_TRUE(indexed.unload());
  EXPECT_FALSE(indexed.loaded());
  EXPECT_TRUE(indexed.load(kov::platform::PixelFormat::RGB565, file, true));
  auto screen = makeScreen();
  IndexedImage16 missing;
  EXPECT_FALSE(missing.load(*screen, "no-such-file.bmp", true));
}

TEST(LensHorizonTest, TheLensTableMagnifiesInsideTheGlassForEachRadius) {
  const auto bytes = bmp8(5, 3, false, false);
  const IndexedBitmapFile file(bytes.data(), bytes.size());
  // Radius 10 and 20 with factor 3: five pixels right of the centre reach 7 and 6 texture
  // pixels out; beyond the glass the offsets are doubled.
  const std::tuple<int, int, int, int, int> cases[] = {
      {20, 15, 10, 7, 0}, {40, 25, 20, 6, 0}, {20, 10, 10, 0, 0}, {20, 0, 0, -20, -20}, {40, 0, 20, -40, 0}};
  for (const auto& [diameter, col, row, ox, oy] : cases) {
    LensHorizon lens;
    ASSERT_TRUE(lens.load(kov::platform::PixelFormat::RGB565, file, diameter, 3.0f));
    EXPECT_EQ(lens.tableAt(col, row), std::make_pair(ox, oy)) << diameter << " " << col << " " << row;
  }
  LensHorizon lens;
  EXPECT_FALSE(lens.load(kov::platform::PixelFormat::RGB565, IndexedBitmapFile("missing.bmp"), 20, 3.0f));
  auto target = kov::platform::Surface::create(20, 20, kov::platform::PixelFormat::RGB565);
  EXPECT_FALSE(lens.draw(*target, target->bounds(), 64, 0, 0.55f, 0.0f));
  // Level flight shows the texture's row 62.
  EXPECT_EQ(LensHorizon::rowOffsetOf(0.0f), 62 * 65536);
}

TEST(LensHorizonTest, TheBallShowsSkyAboveAndGroundBelowAndStaysInsideItsSurface) {
  CockpitFolder folder;
  ASSERT_TRUE(folder.ok());
  LensHorizon lens;
  auto target = kov::platform::Surface::create(56, 56, kov::platform::PixelFormat::RGB565);
  ASSERT_TRUE(lens.load(*target, (folder.folder() / "Cockpits" / "Falcon" / "lens.bmp").string(), 56, 3.0f));
  ASSERT_TRUE(lens.draw(*target, target->bounds(), 64, LensHorizon::rowOffsetOf(0.0f), 0.55f, 0.0f));
  const auto sky = kov::platform::unpackColor(kov::platform::PixelFormat::RGB565, target->pixel(28, 10));
  const auto ground = kov::platform::unpackColor(kov::platform::PixelFormat::RGB565, target->pixel(28, 46));
  EXPECT_GT(sky.b, sky.r);
  EXPECT_GT(ground.r, ground.b);
  // A ball larger than its surface, a wild roll and a rect off the surface draw only inside.
  EXPECT_TRUE(lens.draw(*target, Rect{-100, -100, 10, 10}, 64, LensHorizon::rowOffsetOf(-7.0f), 0.55f, 123.0f));
  EXPECT_FALSE(lens.draw(*target, target->bounds(), 64, 0, std::nanf(""), 0.0f));
}

}  // namespace

namespace {

TEST(CockpitRadarTest, ContactsPlaceHeadingsAndTheSteerpointCaret) {
  // 5 nm over 112 pixels; a contact on the window's edge is neither drawn nor picked.
  const double mpp = 5 * 16.544643;
  struct Case {
    float azimuth, range, width;
    bool shown;
    int sx, sy;
  };
  // With a scan 112 radians wide an azimuth is a pixel count.
  const Case cases[] = {{0.0f, 50.5f * static_cast<float>(mpp), 112.0f, true, 66, 65},
                        {-58.0f, 1000.0f, 112.0f, false, 0, 0},  // x + 8
                        {58.0f, 1000.0f, 112.0f, false, 0, 0},   // x + 124
                        {57.0f, 1000.0f, 112.0f, true, 123, 103},
                        {0.0f, 107.5f * static_cast<float>(mpp), 112.0f, false, 0, 0},  // y + 8
                        {0.0f, 106.5f * static_cast<float>(mpp), 112.0f, true, 66, 9},
                        {0.0f, 1000.0f, 0.0f, false, 0, 0},  // a scan of no width
                        {0.0f, std::nanf(""), 112.0f, true, 66, 115}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.azimuth << " " << c.range << " " << c.width);
    const auto p = bScopePoint(0, 0, 0.0f, c.azimuth, c.width, c.range, mpp);
    ASSERT_EQ(p.has_value(), c.shown);
    if (p) {
      EXPECT_EQ(std::make_pair(p->x, p->y), std::make_pair(c.sx, c.sy));
    }
  }
  constexpr float kRad = 0.017453292f;
  const std::pair<float, int> octants[] = {{44.0f, 0}, {45.5f, 1}, {-45.5f, -1}, {180.0f, 4}, {215.0f, -3}, {-100.0f, -2}};
  for (const auto& [deg, k] : octants) EXPECT_EQ(headingOctant(deg * kRad), k) << deg;
  EXPECT_EQ(contactHeadingText(355.5f * kRad), " 1L");
  EXPECT_EQ(contactHeadingText(180.5f * kRad), "18R");
  EXPECT_EQ(contactHeadingText(90.5f * kRad), " 9R");
  // The steerpoint 59 degrees off the nose is shown, 60 is not.
  const float d = 10000.0f;
  EXPECT_EQ(steerpointBearing(0, 0, d * std::sin(59.5f * kRad), d * std::cos(59.5f * kRad), 0.0f), 59);
  EXPECT_EQ(steerpointBearing(0, 0, d * std::sin(60.5f * kRad), d * std::cos(60.5f * kRad), 0.0f), 60);
  EXPECT_EQ(steerpointBearing(0, 0, 0.0f, -d, 0.5f * kRad), 180);
  EXPECT_EQ(steerpointBearing(0, 0, -1.0f, -d, 10.5f * kRad), 171);  // -179 - 10, brought round
}

TEST_F(CockpitPagesTest, TrackWhileScanPicksPostDesignationOnceAndADoubleClickLocksOnce) {
  load(0);
  record._mfdPages = {2, 1, 0};
  record._airSensorKind = 5;
  record._airRangeIndex = 1;
  record._airSectorWidth = 1.0f;
  record._airTrackCount = 2;
  const float mpp = 5 * 16.544643f;
  record._airTracks[0].distance = 50.0f * mpp;
  record._airTracks[0].entityKey = 7;
  record._airTracks[1].distance = 20.0f * mpp;
  record._airTracks[1].azimuth = 0.2f;
  record._airTracks[1].entityKey = 9;
  record._airTracks[1].designated = 1;
  frame();
  const auto& d = render.description();
  const int sx = d.mfdX[0] - render.panelX() - 640 + 66;
  const int sy = d.mfdY[0] + render.panelY() + d.mainOffsetY + 65;
  auto at = [&] {
    render.setCockpitState(&record);
    ASSERT_EQ(render.renderFrame(kNoon, sx + 1, sy), 1);
  };
  at();
  ASSERT_EQ(render.hoveredArea(), 1);
  events.clear();
  render.onLButtonDown(0, sx + 1, sy);
  at();
  at();  // held down: still one
  EXPECT_EQ(events, (std::vector<std::tuple<int, int, int>>{{50, 7, 0}}));
  render.onLButtonUp(0, sx + 1, sy);
  render.onLButtonDown(0, sx + 1, sy);
  at();
  EXPECT_EQ(events.size(), 1u);  // latched until the radar designates it
  render.onLButtonUp(0, sx + 1, sy);
  record._airTracks[0].designated = 1;
  record._airTracks[1].designated = 0;
  at();
  EXPECT_FALSE(instruments->radarClickLatched());
  render.onLButtonDown(0, sx + 1, sy);
  at();
  EXPECT_EQ(events.size(), 1u);  // the designated contact again: nothing
  render.onLButtonUp(0, sx + 1, sy);
  // A double click locks once until the page is built again.
  events.clear();
  render.onLButtonDblClk(0, sx + 1, sy);
  at();
  render.onLButtonDblClk(0, sx + 1, sy);
  at();
  EXPECT_EQ(events, (std::vector<std::tuple<int, int, int>>{{42, 7, 0}}));
  record._airSensorKind = 1;
  frame();
  record._airSensorKind = 5;
  frame();
  render.onLButtonDblClk(0, sx + 1, sy);
  at();
  EXPECT_EQ(events.size(), 2u);
}

}  // namespace

namespace {

TEST(CockpitSensorPagesTest, ZoomLaserRangeAndEmitterTexts) {
  EXPECT_EQ(seekerZoomText(0.0f), "1");
  EXPECT_EQ(seekerZoomText(12.0f), "10");
  EXPECT_EQ(seekerZoomText(std::nanf("")), "1");
  EXPECT_EQ(laserRangeText(20.0f / 0.0005396654f), "XXX.X");
  EXPECT_EQ(laserRangeText(19.5f / 0.0005396654f), "19.5");
  EXPECT_EQ(laserRangeText(std::nanf("")), "0.0");
  EXPECT_EQ(emitterSymbol(370), '0');
  EXPECT_EQ(emitterSymbol(340), 'H');
  EXPECT_EQ(emitterSymbol(9), 'I');
  EXPECT_FALSE(emitterPoint(0, 0, 0, 0, 0, 0, 0.0f).has_value());
  ASSERT_TRUE(emitterPoint(0, 0, 0, 0, 0.1f, 0.1f, 1.12f).has_value());
  EXPECT_EQ(emitterPoint(0, 0, 0, 0, 0.1f, 0.1f, 1.12f)->x, 76);
  EXPECT_EQ(emitterPoint(0, 0, 0, 0, 0.1f, 0.1f, 1.12f)->y, 56);
}

TEST_F(CockpitPagesTest, PickingAnEmitterPostsOnceAndTheSelectedOneNothing) {
  load(0);
  record._mfdPages = {10, 1, 0};
  frame();
  const auto& d = render.description();
  const int x = d.mfdX[0] - render.panelX() - 640, y = d.mfdY[0] + render.panelY() + d.mainOffsetY;
  auto at = [&] {
    render.setCockpitState(&record);
    CockpitViewState& v = render.viewState();
    v.emitterCount = 2;
    v.emitterFieldWidth = 1.12f;
    v.emitters[0] = {300, 0, 21, 0.0f, 0.0f};
    v.emitters[1] = {340, 1, 22, 0.3f, 0.0f};
    ASSERT_EQ(render.renderFrame(kNoon, x + 66, y + 66), 1);
  };
  at();
  events.clear();
  render.onLButtonDown(0, x + 66, y + 66);
  at();
  at();
  EXPECT_EQ(events, (std::vector<std::tuple<int, int, int>>{{55, 21, 0}}));
  render.onLButtonUp(0, x + 66, y + 66);
  events.clear();
  // The selected emitter under the mouse: nothing.
  render.setCockpitState(&record);
  CockpitViewState& v = render.viewState();
  v.emitterCount = 1;
  v.emitterFieldWidth = 1.12f;
  v.emitters[0] = {300, 1, 21, 0.0f, 0.0f};
  render.onLButtonDown(0, x + 66, y + 66);
  ASSERT_EQ(render.renderFrame(kNoon, x + 66, y + 66), 1);
  EXPECT_TRUE(events.empty());
}

}  // namespace

namespace {

class CockpitRadarMapTest : public CockpitPagesTest {
 protected:
  void start(bool withPicture) {
    if (!withPicture) std::filesystem::remove(folder.folder() / "Cockpits" / "isr.bmp");
    load(0);
    record._mfdPages = {1, 2, 0};
    record._airSensorKind = 8;
    record._airRangeIndex = 1;
    record._airTrackCount = 1;
    record._airTracks[0].position = {1000.0f, 2000.0f + 30.0f * 5 * 19.712767f, 0.0f};  // 30 pixels ahead
    record._airTracks[0].entityKey = 5;
    record._airTracks[0].locked = 1;
    record._attitude = {0.0f, 0.0f, 0.0f};
    frame();
    const auto& d = render.description();
    x = d.mfdX[1] - render.panelX() - 640;
    y = d.mfdY[1] + render.panelY() + d.mainOffsetY;
  }
  void at(int mx, int my, int expanded = 0) {
    render.setCockpitState(&record);
    render.viewState().radarMapExpanded = expanded;
    ASSERT_EQ(render.renderFrame(kNoon, mx, my), 1);
  }
  int x = 0, y = 0;
};

TEST_F(CockpitRadarMapTest, AGroundPickCentresTheExpandedMapAndALockedContactIsGround) {
  start(true);
  EXPECT_TRUE(instruments->radarMapLoaded());
  // A double click on the locked contact 30 pixels ahead picks the ground under it.
  at(x + 66, y + 79);
  events.clear();
  render.onLButtonDblClk(0, x + 66, y + 79);
  at(x + 66, y + 79);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<0>(events[0]), 47);
  EXPECT_EQ(std::get<1>(events[0]), 1000);
  EXPECT_NEAR(std::get<2>(events[0]), 2000 + 30 * 5 * 19.712767, 2.0);
  // The expanded map freezes there.
  at(x + 66, y + 79, 1);
  EXPECT_EQ(instruments->radarMapCentre().first, 1000.0);
  EXPECT_NEAR(instruments->radarMapCentre().second, 2000 + 30 * 5 * 19.712767, 2.0);
  // Unlocked, the contact is picked; the expanded map has it at its centre.
  record._airTracks[0].locked = 0;
  events.clear();
  render.onLButtonDblClk(0, x + 66, y + 66);
  at(x + 66, y + 66, 1);
  EXPECT_EQ(events, (std::vector<std::tuple<int, int, int>>{{42, 5, 0}}));
  // A press on this display's screen toggles the mode once.
  events.clear();
  render.onLButtonDown(0, x + 60, y + 60);
  at(x + 60, y + 60, 1);
  at(x + 60, y + 60, 1);
  EXPECT_EQ(events, (std::vector<std::tuple<int, int, int>>{{48, 0, 0}}));
}

TEST_F(CockpitRadarMapTest, AMissingPictureLeavesTheMapBlackAndTheOverlayDrawn) {
  start(false);
  EXPECT_FALSE(instruments->radarMapLoaded());
  at(x + 66, y + 79);
  at(x + 66, y + 79);
  // The contact's lock cross stands on the black glass.
  const std::uint32_t black = 0;
  EXPECT_EQ(screen->pixel(x + 30, y + 40), black);
  EXPECT_NE(screen->pixel(x + 66 + 8, y + 79), black);
}

}  // namespace

namespace {

TEST_F(CockpitPagesTest, ADialSquareAcrossAStripEdgeIsRestoredFromBothStrips) {
  load(0);
  frame();
  const auto& d = render.description();
  const int px = 945, py = 220;  // the square runs across panel x 960, strips 2 and 3
  const int sx = px - render.panelX() - 640, sy = py + render.panelY() + d.mainOffsetY;
  const kov::platform::Rect square{sx, sy, sx + 30, sy + 10};
  screen->fill(&square, 0x1234);
  ASSERT_TRUE(render.restorePanelArea(px, py, 30, 10));
  for (const int dx : {2, 25}) {
    const int panelX = px + dx;
    const kov::platform::Surface* strip = render.strip(panelX / 320);
    const std::uint32_t expected = strip->pixel(panelX % 320, py + 5 - d.stripTop[static_cast<std::size_t>(panelX / 320)]);
    ASSERT_NE(expected, strip->colorKey().value_or(0x10000));
    EXPECT_EQ(screen->pixel(sx + dx, sy + 5), expected) << dx;
  }
}

}  // namespace
