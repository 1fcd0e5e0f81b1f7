/*
 * Checks the drawing helpers below the cockpit renderer on small surfaces: colour packing, surface
 * creation under a memory budget, shading, recolouring, blits, clipping and bitmap loading. Most
 * tests fill a surface with one known 16-bit value, run a helper and read single pixels back. The
 * helpers report through their return value whether they acted, so refused calls are checked for
 * that result and, where a target is involved, for untouched pixels.
 */
#include "cockpitview/cockpit_surfaces.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/bmp.h"
#include "test_folder.h"

namespace {

using cockpitview::BlitOutcome;
using kov::platform::PixelFormat;
using kov::platform::Rect;
using kov::platform::Surface;
using kov::platform::SurfaceResult;

// The value is a raw RGB565 pixel, not a colour to be converted. No colour key is set; a test that
// needs one sets it itself.
std::unique_ptr<Surface> filled(int w, int h, std::uint32_t v) {
  auto s = Surface::create(w, h, PixelFormat::RGB565);
  s->fill(nullptr, v);
  return s;
}

TEST(CockpitSurfacesTest, PacksColoursAndKeepsTheVideoBudget) {
  // Colours hold red in the lowest byte and blue in the highest, while the packed pixel has red on
  // top. 0xFFFF00 is green and blue: 63 << 5 | 31 = 0x07FF with six green bits, 31 << 5 | 31 =
  // 0x03FF with five.
  EXPECT_EQ(cockpitview::packRgb(0xFFFF00, 5, 6, 5), 0x07FFu);
  EXPECT_EQ(cockpitview::packRgb(0xFFFF00, 5, 5, 5), 0x03FFu);
  EXPECT_EQ(cockpitview::colourToPixel(PixelFormat::RGB565, 0x0000FF), 0xF800u);

  cockpitview::SurfaceMaker maker;
  // A 320 x 200 surface at 2 bytes a pixel needs 128,000 bytes. A budget of 100,000 puts it in
  // system memory and stays as it was; an exact fit is accepted and leaves 0.
  maker.setBudget(100000);
  auto a = maker.create(320, 200, cockpitview::kKeyCyan, false);
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->describe().videoMemory);
  EXPECT_EQ(maker.budget(), 100000);
  maker.setBudget(128000);
  auto b = maker.create(320, 200, cockpitview::kKeyCyan, false);
  EXPECT_TRUE(b->describe().videoMemory);
  EXPECT_EQ(maker.budget(), 0);
  EXPECT_EQ(b->colorKey(), 0x07FFu);
  EXPECT_EQ(b->pixel(5, 5), 0u);
  // A target in system memory keeps everything there.
  maker.setBudget(128000);
  maker.setSystemMemoryTarget(true);
  EXPECT_FALSE(maker.create(320, 200, cockpitview::kKeyCyan, false)->describe().videoMemory);
  // A zero width or a height of 5000 yields no surface, so callers have to expect null.
  EXPECT_EQ(maker.create(0, 10, 0, true), nullptr);
  EXPECT_EQ(maker.create(10, 5000, 0, true), nullptr);
}

TEST(CockpitSurfacesTest, TheNightShadeDarkensFromTwentyToFiveAndLeavesTheKey) {
  struct Case {
    std::int64_t ms;
    bool night;
  };
  // Night includes 20:00 itself (72,000,000 ms) and ends just before 05:00: 17,990,000 ms is
  // 04:59:50 and still dark, 18,000,000 is day.
  for (const Case c : {Case{72000000, true}, Case{17990000, true}, Case{0, true}, Case{18000000, false},
                       Case{18001000, false}, Case{71999000, false}, Case{43200000, false}}) {
    auto s = filled(4, 1, 0xFFFF);
    s->setColorKey(0x07FF);
    s->setPixel(0, 0, 0x07FF);
    // The three shifts apply to red, green and blue. The key pixel has to keep its exact value, or
    // it would stop matching the colour key and be drawn as a dark spot.
    EXPECT_EQ(cockpitview::applyNightShade(*s, c.ms, 1, 2, 4), c.night) << c.ms;
    EXPECT_EQ(s->pixel(0, 0), 0x07FFu);
    // 0xFFFF: red 31 >> 1, green 63 >> 2, blue 31 >> 4.
    EXPECT_EQ(s->pixel(1, 0), c.night ? ((15u << 11) | (15u << 5) | 1u) : 0xFFFFu) << c.ms;
  }
}

TEST(CockpitSurfacesTest, RecolouringKeepsOnlyTheKeyColour) {
  auto s = filled(3, 1, 0x07FF);
  s->setPixel(1, 0, 0x1234);
  // The surface has no colour key of its own, so it is the fixed cyan value 0x07FF that is spared.
  // Everything else becomes the new colour.
  ASSERT_TRUE(cockpitview::recolourSurface(*s, 0x0000FF));
  EXPECT_EQ(s->pixel(0, 0), 0x07FFu);
  EXPECT_EQ(s->pixel(1, 0), 0xF800u);
}

TEST(CockpitSurfacesTest, HandBlitsCopyOnlyRectanglesInsideBothSurfaces) {
  auto src = filled(20, 20, 0x1111);
  src->setColorKey(0x1111);
  src->setPixel(3, 3, 0x2222);
  struct Case {
    int x, y;
    Rect rect;
    bool ok;
  };
  // A rectangle that leaves either surface is refused as a whole, not clipped, so callers have to
  // clip beforehand.
  const Case cases[] = {
      {635, 0, {0, 0, 10, 10}, false},   // beyond the right edge of a 640-wide target
      {-1, 0, {0, 0, 10, 10}, false},    // left of the target
      {0, 475, {0, 0, 10, 10}, false},   // below the target
      {0, 0, {-2, 0, 5, 5}, false},      // left of the source
      {0, 0, {0, 15, 10, 25}, false},    // below the source
      {0, 0, {5, 5, 5, 9}, false},       // empty
      {630, 470, {0, 0, 10, 10}, true},  // the far corner exactly
  };
  for (const Case& c : cases) {
    // A fresh target for each case keeps an earlier copy from hiding a stray write.
    auto dst = filled(640, 480, 0);
    EXPECT_EQ(cockpitview::systemBlt(*dst, c.x, c.y, *src, c.rect), c.ok) << c.x << "," << c.y;
    EXPECT_EQ(cockpitview::systemBltKeyed(*dst, c.x, c.y, *src, c.rect), c.ok) << c.x << "," << c.y;
    if (!c.ok) {
      EXPECT_EQ(dst->pixel(639, 0) | dst->pixel(0, 0) | dst->pixel(0, 479), 0u);
    }
  }
  // Whole rows of a source as wide as the target, past the target's bottom: nothing copied.
  auto wide = filled(640, 30, 0x3333);
  auto dst = filled(640, 480, 0);
  // 470 + 20 is past the 480 rows, so even the ten rows that would fit are not copied. From 460
  // the last row lands exactly on 479.
  EXPECT_FALSE(cockpitview::systemBlt(*dst, 0, 470, *wide, Rect{0, 0, 640, 20}));
  EXPECT_EQ(dst->pixel(0, 479), 0u);
  EXPECT_TRUE(cockpitview::systemBlt(*dst, 0, 460, *wide, Rect{0, 0, 640, 20}));
  EXPECT_EQ(dst->pixel(639, 479), 0x3333u);
  // The keyed copy skips key pixels.
  auto keyed = filled(10, 10, 0x0F0F);
  // The copy starts at source (2, 2), which holds the key, so target (0, 0) keeps its value. The
  // one other pixel, (3, 3), arrives at (1, 1).
  ASSERT_TRUE(cockpitview::systemBltKeyed(*keyed, 0, 0, *src, Rect{2, 2, 5, 5}));
  EXPECT_EQ(keyed->pixel(0, 0), 0x0F0Fu);
  EXPECT_EQ(keyed->pixel(1, 1), 0x2222u);
}

TEST(CockpitSurfacesTest, TheFastBlitFallsBackToTheHandBlitAndTellsALostSurface) {
  auto src = filled(8, 8, 0x4444);
  struct Case {
    SurfaceResult fault;
    BlitOutcome outcome;
    bool copied;
  };
  // Only an unsupported blit is repeated by hand. A lost surface is reported separately from other
  // failures, so the caller can tell when to reload; in both cases the target stays unchanged.
  for (const Case c : {Case{SurfaceResult::Ok, BlitOutcome::Ok, true}, Case{SurfaceResult::Unsupported, BlitOutcome::Ok, true},
                       Case{SurfaceResult::SurfaceLost, BlitOutcome::Lost, false},
                       Case{SurfaceResult::InvalidParams, BlitOutcome::Failed, false}}) {
    auto dst = filled(16, 16, 0);
    dst->injectBlitFault(c.fault, c.fault == SurfaceResult::Ok ? 0 : 1);
    EXPECT_EQ(cockpitview::blitWithFallback(*dst, 2, 2, *src, Rect{0, 0, 8, 8}, false), c.outcome);
    // An 8 x 8 block placed at (2, 2) ends at (9, 9), so this pixel shows that the copy ran to its
    // end.
    EXPECT_EQ(dst->pixel(9, 9) == 0x4444u, c.copied);
  }
}

TEST(CockpitSurfacesTest, ClipsBlitsToTheScreen) {
  // Both rectangles are changed in place. The target loses 10 columns on the left, which moves the
  // source's left edge to 10, and 20 rows at the bottom.
  Rect s{0, 0, 30, 30}, t{-10, 470, 20, 500};
  ASSERT_TRUE(cockpitview::clipBlitToScreen(s, t));
  EXPECT_EQ(t, (Rect{0, 470, 20, 480}));
  // The source keeps the target's size: 20 x 10.
  EXPECT_EQ(s, (Rect{10, 0, 30, 10}));
  // Targets that only touch the screen from outside, and one of zero width, leave nothing to draw.
  for (Rect target : {Rect{0, 480, 10, 490}, Rect{0, -10, 10, 0}, Rect{640, 0, 650, 10}, Rect{-10, 0, 0, 10}, Rect{5, 5, 5, 10}}) {
    Rect source{0, 0, 10, 10};
    EXPECT_FALSE(cockpitview::clipBlitToScreen(source, target));
  }
  // Edge 0 is the left side: the segment crosses x = 0 halfway, at (0, 50).
  const cockpitview::Point p = cockpitview::clipSegmentToEdge(Rect{0, 0, 100, 100}, {-50, 50}, {50, 50}, 0);
  EXPECT_EQ(p, (cockpitview::Point{0, 50}));
}

TEST(CockpitSurfacesTest, BitmapsLoadFromTheirTopLeftAndAMissingOneLeavesTheSurfaceBlack) {
  TestFolder folder;
  // Width 3: rows of 9 bytes padded to 12.
  kov::platform::BmpImage image;
  image.width = 3;
  image.height = 2;
  // Red, green and blue triples, top row first: the top row is red, green, blue and the lower one
  // starts with white.
  image.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 10, 20, 30};
  const std::string path = (folder / "three.bmp").string();
  ASSERT_TRUE(kov::platform::writeBmp(path, image));
  // The surface is larger than the image, so (3, 3) shows that pixels outside the bitmap keep
  // their value.
  auto s = filled(4, 4, 0);
  ASSERT_TRUE(cockpitview::loadBitmapToSurface(*s, path));
  EXPECT_EQ(s->pixel(0, 0), 0xF800u);
  EXPECT_EQ(s->pixel(1, 0), 0x07E0u);
  EXPECT_EQ(s->pixel(2, 0), 0x001Fu);
  EXPECT_EQ(s->pixel(0, 1), 0xFFFFu);
  EXPECT_EQ(s->pixel(3, 3), 0u);
  auto black = filled(4, 4, 0);
  EXPECT_FALSE(cockpitview::loadBitmapToSurface(*black, (folder / "none.bmp").string()));
  EXPECT_EQ(black->pixel(0, 0), 0u);
}

}  // namespace
