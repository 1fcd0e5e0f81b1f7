/*
 * Checks surfaces in memory: colour packing, pitch, filling, locking, loss and copying. Most tests
 * build small surfaces, write known pixel values, run one operation and read the pixels back.
 * Rectangles exclude their right and bottom edges. A surface moves between usable, locked and
 * lost, and operations report which state stopped them through a result code.
 */
#include "platform/surface.h"

#include <gtest/gtest.h>

namespace {

using kov::platform::kBlitSourceColorKey;
using kov::platform::kColorKeyCyan565;
using kov::platform::LockedRect;
using kov::platform::PixelFormat;
using kov::platform::Rect;
using kov::platform::Surface;
using kov::platform::SurfaceResult;

TEST(PixelFormatTest, PacksAndUnpacksEveryLayout) {
  struct Case {
    PixelFormat format;
    std::uint32_t white;
    std::uint32_t red;
  };
  // Formats with an alpha channel are packed opaque: red is 0x7C00 in RGB555 but 0xFC00 in
  // ARGB1555, where the top bit is set as well. XRGB8888 leaves its unused top byte at zero.
  for (const Case& c : {Case{PixelFormat::RGB565, 0xFFFF, 0xF800}, Case{PixelFormat::RGB555, 0x7FFF, 0x7C00},
                        Case{PixelFormat::ARGB4444, 0xFFFF, 0xFF00}, Case{PixelFormat::ARGB1555, 0xFFFF, 0xFC00},
                        Case{PixelFormat::XRGB8888, 0xFFFFFF, 0xFF0000}}) {
    EXPECT_EQ(kov::platform::packColor(c.format, 255, 255, 255), c.white);
    EXPECT_EQ(kov::platform::packColor(c.format, 255, 0, 0), c.red);
    auto back = kov::platform::unpackColor(c.format, c.red);
    // Five bits of red, 31, must widen to the full 255; a plain shift by three would give 248.
    EXPECT_EQ(back.r, 255);
    EXPECT_EQ(back.g, 0);
  }
  // Full green 0x07E0 and full blue 0x001F together make the key colour 0x07FF.
  EXPECT_EQ(kov::platform::packColor(PixelFormat::RGB565, 0, 255, 255), kColorKeyCyan565);
  EXPECT_EQ(kov::platform::pixelFormatInfo(PixelFormat::Palette8).bitsPerPixel, 8);
}

TEST(SurfaceTest, DescribesItselfWithPaddedPitch) {
  Surface s(3, 2, PixelFormat::RGB565);
  auto d = s.describe();
  EXPECT_EQ(d.width, 3);
  EXPECT_EQ(d.height, 2);
  // Three pixels of two bytes are 6 bytes, padded to 8, so code that walks the rows must step by
  // the pitch and not by the width.
  EXPECT_EQ(d.pitch, 8);
  EXPECT_EQ(d.pixel.greenMask, 0x07E0u);
  // A surface without width is refused with null.
  EXPECT_EQ(Surface::create(0, 4, PixelFormat::RGB565), nullptr);
}

TEST(SurfaceTest, FillsOnlyTheRectangle) {
  Surface s(4, 3, PixelFormat::RGB565);
  // Covers x 1 and 2 in row 1, two pixels in all.
  Rect r{1, 1, 3, 2};
  ASSERT_EQ(s.fill(&r, 0x1234), SurfaceResult::Ok);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.pixel(x, y), (y == 1 && x >= 1 && x < 3) ? 0x1234u : 0u) << x << "," << y;
  // The right edge 5 lies beyond the width 4. A fill rejects such a rectangle instead of clipping
  // it.
  Rect outside{2, 2, 5, 3};
  EXPECT_EQ(s.fill(&outside, 1), SurfaceResult::InvalidRect);
}

TEST(SurfaceTest, LockRulesAndLostSurfaces) {
  Surface s(2, 2, PixelFormat::RGB555);
  LockedRect lr;
  ASSERT_EQ(s.lock(nullptr, &lr), SurfaceResult::Ok);
  EXPECT_EQ(lr.pitch, 4);
  // Locks do not nest, and a locked surface refuses fills as well until it is unlocked.
  EXPECT_EQ(s.lock(nullptr, &lr), SurfaceResult::SurfaceBusy);
  EXPECT_EQ(s.fill(nullptr, 1), SurfaceResult::SurfaceBusy);
  EXPECT_EQ(s.unlock(), SurfaceResult::Ok);
  EXPECT_EQ(s.unlock(), SurfaceResult::NotLocked);
  // A lost surface refuses locks and fills until restore() is called.
  s.markLost();
  EXPECT_EQ(s.lock(nullptr, &lr), SurfaceResult::SurfaceLost);
  EXPECT_EQ(s.fill(nullptr, 1), SurfaceResult::SurfaceLost);
  EXPECT_EQ(s.restore(), SurfaceResult::Ok);
  EXPECT_EQ(s.fill(nullptr, 1), SurfaceResult::Ok);
}

TEST(SurfaceTest, BlitCopiesStretchesAndHonoursTheColourKey) {
  Surface src(2, 2, PixelFormat::RGB565);
  src.setPixel(0, 0, 0x1111);
  src.setPixel(1, 0, kColorKeyCyan565);
  src.setPixel(0, 1, 0x3333);
  src.setPixel(1, 1, 0x4444);
  Surface dst(4, 4, PixelFormat::RGB565);
  dst.fill(nullptr, 0xAAAA);

  // Keyed 1:1 copy at (1, 1): the cyan pixel leaves the destination as it was.
  EXPECT_EQ(dst.bltFast(1, 1, src, nullptr, kBlitSourceColorKey), SurfaceResult::NoColorKey);
  // Setting the key is not enough by itself: the copy has to ask for it with the flag, and asking
  // without a key set is the error seen above.
  src.setColorKey(kColorKeyCyan565);
  ASSERT_EQ(dst.bltFast(1, 1, src, nullptr, kBlitSourceColorKey), SurfaceResult::Ok);
  EXPECT_EQ(dst.pixel(1, 1), 0x1111u);
  // This is where source pixel (1, 0), the cyan one, would have landed.
  EXPECT_EQ(dst.pixel(2, 1), 0xAAAAu);
  EXPECT_EQ(dst.pixel(2, 2), 0x4444u);

  // Stretch 2x2 onto 4x4: each source pixel becomes a 2x2 block.
  ASSERT_EQ(dst.blit(nullptr, src, nullptr), SurfaceResult::Ok);
  EXPECT_EQ(dst.pixel(1, 1), 0x1111u);
  // The source still has its key, but this blit does not ask for it, so cyan is copied like any
  // other colour.
  EXPECT_EQ(dst.pixel(3, 0), kColorKeyCyan565);
  EXPECT_EQ(dst.pixel(0, 3), 0x3333u);
  EXPECT_EQ(dst.pixel(3, 3), 0x4444u);

  // bltFast clips at the destination edge.
  ASSERT_EQ(dst.bltFast(3, 3, src, nullptr), SurfaceResult::Ok);
  // Only source pixel (0, 0) falls inside the 4x4 target; the rest is cut off without an error.
  EXPECT_EQ(dst.pixel(3, 3), 0x1111u);

  Surface other(2, 2, PixelFormat::RGB555);
  // Formats are not converted: RGB555 onto RGB565 is refused even though both have 16 bits.
  EXPECT_EQ(dst.blit(nullptr, other, nullptr), SurfaceResult::Unsupported);
  Rect bad{0, 0, 3, 3};
  EXPECT_EQ(dst.blit(nullptr, src, &bad), SurfaceResult::InvalidRect);
}

TEST(SurfaceTest, KeyedCopiesOfLongRowsKeepTheTargetUnderEveryKeyPixel) {
  // Rows long enough for whole vectors and a tail, at 8, 16 and 32 bits a pixel, the key
  // pixels scattered so that runs of them start and end inside and across vectors.
  for (const PixelFormat format : {PixelFormat::Palette8, PixelFormat::RGB565, PixelFormat::XRGB8888}) {
    // With 16-byte vectors, 37 pixels are 2 whole vectors and 5 left over at 8 bits, 4 and 5 at 16
    // bits, 9 and 1 at 32 bits.
    constexpr int kWidth = 37, kHeight = 3;
    const std::uint32_t key = format == PixelFormat::Palette8 ? 7u : format == PixelFormat::RGB565 ? 0x07FFu : 0x00FF00FFu;
    Surface src(kWidth, kHeight, format);
    // The larger target leaves a border on all four sides of the copy at (3, 1), where a write
    // past either end of a row would show.
    Surface dst(kWidth + 4, kHeight + 2, format);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        src.setPixel(x, y, (x * 7 + y) % 5 == 0 || (x > 9 && x < 19) ? key : static_cast<std::uint32_t>(x + 10 * y + 20));
    for (int y = 0; y < kHeight + 2; ++y)
      for (int x = 0; x < kWidth + 4; ++x) dst.setPixel(x, y, static_cast<std::uint32_t>(100 + x + y));
    // The target was filled with 100 to 144, which fits a byte and does not overlap the source
    // values, so a wrongly copied or skipped pixel cannot go unnoticed.
    src.setColorKey(key);
    ASSERT_EQ(dst.bltFast(3, 1, src, nullptr, kBlitSourceColorKey), SurfaceResult::Ok);
    for (int y = 0; y < kHeight + 2; ++y)
      for (int x = 0; x < kWidth + 4; ++x) {
        const bool inside = x >= 3 && x < 3 + kWidth && y >= 1 && y < 1 + kHeight;
        const std::uint32_t under = static_cast<std::uint32_t>(100 + x + y);
        const std::uint32_t expected = !inside || src.pixel(x - 3, y - 1) == key ? under : src.pixel(x - 3, y - 1);
        ASSERT_EQ(dst.pixel(x, y), expected) << static_cast<int>(format) << " at " << x << ", " << y;
      }
  }
  // A key a 16-bit pixel cannot hold matches none of them: the whole row is copied.
  Surface src(20, 1, PixelFormat::RGB565), dst(20, 1, PixelFormat::RGB565);
  src.fill(nullptr, 0xFFFF);
  // Cut down to 16 bits this key would be 0xFFFF, equal to every source pixel, and nothing would
  // be copied. The comparison has to use the full key.
  src.setColorKey(0x1FFFF);
  ASSERT_EQ(dst.bltFast(0, 0, src, nullptr, kBlitSourceColorKey), SurfaceResult::Ok);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(dst.pixel(x, 0), 0xFFFFu);
}

TEST(SurfaceTest, OverlappingCopyWithinOneSurface) {
  Surface s(4, 1, PixelFormat::RGB565);
  for (int x = 0; x < 4; ++x) s.setPixel(x, 0, static_cast<std::uint32_t>(x + 1));
  // Source columns 0 to 2 land on 1 to 3. Copying forwards in place would read pixels already
  // overwritten and give 1 1 1 1; the right result is 1 1 2 3.
  Rect from{0, 0, 3, 1};
  ASSERT_EQ(s.bltFast(1, 0, s, &from, kov::platform::kBlitNone), SurfaceResult::Ok);
  EXPECT_EQ(s.pixel(0, 0), 1u);
  EXPECT_EQ(s.pixel(1, 0), 1u);
  EXPECT_EQ(s.pixel(2, 0), 2u);
  EXPECT_EQ(s.pixel(3, 0), 3u);
}

}  // namespace
