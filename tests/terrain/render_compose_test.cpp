#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "terrain/engine/lod_table.h"
#include "terrain/engine/terrain_engine_impl.h"
#include "terrain/render/compose.h"
#include "terrain/heightfield_block_source.h"
#include "terrain/render/projection_frame.h"

namespace {


TEST(FarDistance, SmallChangesStepBy200LargeOnesAreTakenAtOnce) {
  struct Case {
    float target, next;
  };
  const Case cases[] = {
      {29900, 29900},  // within 200: taken
      {30200, 30200},  {29750, 29800},  // 250 below: one step of 200
      {29700, 29800},  {30300, 30200},  // 300 either way: one step
      {29601, 29800},  {29600, 29600},  // 400 or more: taken at once
      {20000, 20000},  {40000, 40000},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(followFarDistance(30000.0f, c.target), c.next) << c.target;
}

TEST(ComposeRoll, AxisCasesAreExact) {
  struct Case {
    float roll;
    std::int32_t sin, cos;
  };
  const Case cases[] = {{0.5f, 0, 65536},    {-0.99f, 0, 65536},   {179.0f, 0, -65536}, {-179.5f, 0, -65536},
                        {90.5f, 65536, 0},   {89.2f, 65536, 0},    {-90.9f, -65536, 0}, {30.0f, 32767, 56755},
                        {-45.0f, -46340, 46340}};
  Compose compose;
  for (const Case& c : cases) {
    compose.SetupRoll(c.roll);
    EXPECT_EQ(compose.rollSin(), c.sin) << c.roll;
    EXPECT_EQ(compose.rollCos(), c.cos) << c.roll;
  }
}

// A frame whose every pixel tells where it lies: the row in the high bits, the column low.
std::unique_ptr<Compose> patternedFrame() {
  auto compose = std::make_unique<Compose>();
  for (int row = 0; row < kFrameRows; ++row)
    for (int x = 0; x < kFrameWidthPixels; ++x)
      compose->frame()[row * kFrameWidthPixels + x] = static_cast<std::uint16_t>(((row & 0x7F) << 9) | x);
  return compose;
}

std::uint16_t at(int row, int x) { return static_cast<std::uint16_t>(((row & 0x7F) << 9) | x); }

TEST(ComposeCopy, UnrolledAndQuarterTurnedCopies) {
  auto compose = patternedFrame();
  std::vector<std::uint16_t> pixels(640 * 480, 0xBEEF);
  const SurfaceView16 surface{pixels.data(), 640, 640, 480};
  const ViewGeometry view{640, 480, 0, 0, 640, 480};

  compose->SetupRoll(0.5f);  // copies without rotation
  compose->CopyRotated(surface, view);
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) wrong += pixels[static_cast<std::size_t>(y * 640 + x)] != at(y + 160, (x + 192) / 2);
  EXPECT_EQ(wrong, 0);

  // A quarter turn: output rows walk down frame columns from the right, columns walk frame rows.
  compose->SetupRoll(90.0f);
  compose->CopyRotated(surface, view);
  wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      wrong += pixels[static_cast<std::size_t>(y * 640 + x)] != at(400 + x - 320, (512 - (y - 240)) / 2);
  EXPECT_EQ(wrong, 0);
}

TEST(ComposeCopy, ViewsOverTheSurfaceEdgeAreClipped) {
  auto compose = patternedFrame();
  compose->SetupRoll(0.0f);
  std::vector<std::uint16_t> pixels(320 * 200, 0xBEEF);
  const SurfaceView16 surface{pixels.data(), 320, 320, 200};
  // The view starts 40 pixels left of and 20 above the surface and ends beyond its right edge.
  compose->CopyRotated(surface, {640, 480, -40, -20, 640, 480});
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(pixels[static_cast<std::size_t>(y * 320 + x)], at(y + 20 + 160, (x + 40 + 192) / 2)) << x << "," << y;
  // Wholly outside: nothing is written.
  std::vector<std::uint16_t> untouched(320 * 200, 0xBEEF);
  const SurfaceView16 other{untouched.data(), 320, 320, 200};
  compose->CopyRotated(other, {640, 480, 320, 0, 640, 480});
  compose->CopyRotated(other, {64, 48, -64, -48, 64, 48});
  for (std::uint16_t p : untouched) ASSERT_EQ(p, 0xBEEF);
}

// The turned copy written the plain way, one clamped 64-bit step per pixel: the fast copy
// must give exactly its pixels.
void referenceCopy(const Compose& compose, const SurfaceView16& s, const ViewGeometry& v) {
  if (v.viewLeft + v.viewWidth <= 0 || v.viewTop + v.viewHeight <= 0 || v.viewLeft >= s.width || v.viewTop >= s.height) return;
  const int x0 = std::max(0, -v.viewLeft), x1 = std::min(v.viewWidth, s.width - v.viewLeft);
  const int y0 = std::max(0, -v.viewTop), y1 = std::min(v.viewHeight, s.height - v.viewTop);
  const int width = (x1 - x0) & ~7;
  const std::int64_t c = compose.rollCos(), sn = compose.rollSin();
  const std::int64_t rw = v.renderWidth, rh = v.renderHeight, vw = v.viewWidth, vh = v.viewHeight;
  for (int y = y0; y < y1; ++y) {
    const std::int64_t dx = x0 - vw / 2, dy = y - vh / 2;
    std::int64_t fx = (dx * c - dy * sn) * rw / vw + (static_cast<std::int64_t>(kCentreX) << 16);
    std::int64_t fy = (dx * sn + dy * c) * rh / vh + (static_cast<std::int64_t>(kCentreY) << 16);
    for (int i = 0; i < width; ++i) {
      const std::int64_t px = std::clamp<std::int64_t>(fx >> 16, 0, kVirtualWidth - 1);
      const std::int64_t py = std::clamp<std::int64_t>(fy >> 16, 0, kFrameRows - 1);
      s.pixels[(v.viewTop + y) * s.pitchPixels + v.viewLeft + x0 + i] =
          compose.frame()[py * kFrameWidthPixels + (px >> 1)];
      fx += c * rw / vw;
      fy += sn * rw / vw;
    }
  }
}

TEST(ComposeCopy, EveryRollAndGeometryGivesThePlainCopysPixels) {
  auto compose = std::make_unique<Compose>();
  for (int i = 0; i < kFrameWidthPixels * kFrameRows; ++i) compose->frame()[i] = static_cast<std::uint16_t>(i * 40503u >> 3);
  const float rolls[] = {0.0f,   0.7f,   3.0f,   13.7f, 45.0f,  89.5f,  90.0f,
                         121.0f, 179.5f, 180.0f, -0.3f, -33.0f, -90.0f, -150.0f};
  // Views over the surface's edges start lines at both phases of the level doubling copy;
  // the wide views reach past the frame's sides, so turned bands hold lines of unequal parts
  // inside the frame; heights that are not a multiple of eight leave a short last band.
  const ViewGeometry views[] = {
      {640, 480, 0, 0, 640, 480},       {640, 480, 0, 0, 320, 240},     {640, 480, -40, -20, 640, 480},
      {640, 480, -41, -21, 640, 480},   {333, 211, 17, 9, 640, 480},    {333, 211, -3, 9, 333, 211},
      {640, 480, 0, 0, 1280, 960},      {800, 600, 0, 0, 800, 600},     {1400, 300, -100, 0, 1400, 300},
      {1401, 301, -101, -3, 1401, 301}, {320, 240, 300, 200, 640, 480}, {64, 48, 0, 0, 2000, 1500},
      {700, 520, -30, -20, 641, 479},
  };
  // A surface as wide as its pitch and one narrower, so that the pitch between lines differs.
  struct SurfaceShape {
    int pitch, width, height;
  };
  for (const SurfaceShape shape : {SurfaceShape{640, 640, 480}, SurfaceShape{712, 600, 470}}) {
    for (float roll : rolls) {
      compose->SetupRoll(roll);
      for (const ViewGeometry& view : views) {
        std::vector<std::uint16_t> fast(static_cast<std::size_t>(shape.pitch * shape.height), 0xBEEF), plain(fast);
        compose->CopyRotated({fast.data(), shape.pitch, shape.width, shape.height}, view);
        referenceCopy(*compose, {plain.data(), shape.pitch, shape.width, shape.height}, view);
        int wrong = 0;
        for (std::size_t i = 0; i < fast.size(); ++i) wrong += fast[i] != plain[i];
        EXPECT_EQ(wrong, 0) << "roll " << roll << " view " << view.viewWidth << "x" << view.viewHeight << " at "
                            << view.viewLeft << "," << view.viewTop << " render " << view.renderWidth
                            << " surface width " << shape.width;
      }
    }
  }
}

TEST(ComposeSky, GradientFromHorizonToZenithWithDitheredRows) {
  ProjectionFrame projection;
  projection.Setup(640, 480);
  auto rect = std::make_unique<RotatedRectangle>();
  projection.ComputeRotatedRectangle(0.0f, *rect);
  Compose compose;
  const int start = 500;
  compose.FillSky(start, 0, {255, 0, 0}, {0, 0, 255}, *rect);
  auto px = [&](int row, int x) { return compose.pixel(x, row); };
  const int left = rect->leftmost.x / 2, right = rect->rightmost.x / 2;
  // Rows below the start and columns outside the rectangle are left alone.
  EXPECT_EQ(px(start + 1, 300), 0);
  EXPECT_EQ(px(300, left - 1), 0);
  EXPECT_EQ(px(300, right + 1), 0);
  // The horizon colour at the start, the zenith colour at the top.
  EXPECT_EQ(px(start, left), 0xF800);
  EXPECT_EQ(px(rect->topmost.y, right), 0x001F);
  EXPECT_EQ(px(rect->topmost.y - 1, 300), 0);
  // Upward, red only falls and blue only rises; rows 2 and 3 of every four alternate two colours.
  int lastRed = 31, lastBlue = 0, dithered = 0;
  for (int row = start; row >= rect->topmost.y; --row) {
    const bool alternates = px(row, 300) != px(row, 301);
    dithered += alternates;
    if ((row & 3) >= 2) continue;
    EXPECT_FALSE(alternates) << row;
    const int red = px(row, 300) >> 11, blue = px(row, 300) & 0x1F;
    EXPECT_LE(red, lastRed) << row;
    EXPECT_GE(blue, lastBlue) << row;
    lastRed = red;
    lastBlue = blue;
  }
  EXPECT_GT(dithered, 10);
}

TEST(ComposeRows, ARowAboveTheFrameFillsTheColumnsToTheTopForGood) {
  // Red ground west of column 10000, blue east of it.
  HeightfieldBlockSource source(
      [](int x, int) {
        return x < 10000 ? HeightfieldSample{0, 255, 0, 0} : HeightfieldSample{0, 0, 0, 255};
      },
      1.0f, 1 << 16);
  ::LodTable lod;
  TerrainCamera camera;
  EyeHeightOffset eyeOffset;
  ProjectionFrame projection;
  projection.Setup(640, 480);
  TerrainRaycaster raycaster(source, lod, camera, eyeOffset, projection);
  auto rect = std::make_unique<RotatedRectangle>();
  projection.ComputeRotatedRectangle(0.0f, *rect);

  // Two rows projected wholly above the frame: the near one red, the far one blue.
  auto row = [](int column) {
    TerrainRow r;
    r.aColumn = column << 10;
    r.bColumn = (column + 1000) << 10;
    r.aRow = r.bRow = 1000 << 10;
    r.firstX = 192;
    r.lastX = 832;
    r.projectionOffset = -5 * 65536;
    r.weight = 256;
    return r;
  };
  Compose compose;
  compose.ResetYBuffer(*rect);
  compose.RasteriseRow(row(1000), raycaster);
  compose.RasteriseRow(row(20000), raycaster);
  for (int x = 96; x < 416; ++x) {
    ASSERT_EQ(compose.yBuffer()[static_cast<std::size_t>(x)], -1) << x;
    for (int r : {0, 1, 400, 641}) ASSERT_EQ(compose.pixel(x, r), 0xF800) << x << "," << r;
  }
}

}  // namespace
