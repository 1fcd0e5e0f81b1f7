// Texture formats, shrink mode, picture files with the cyan key, the shared dictionary and
// the TGA and .pal readers.
#include <gtest/gtest.h>

#include "objects/layer/texture.h"
#include "objects/layer/texture_tga.h"
#include "objects/layer/tracked_alloc.h"
#include "objects/layer_fixture.h"
#include "texturewriters/builtin_art.h"

namespace {

using kov::platform::PixelFormat;
using kov::platform::Surface;

// A 4 x 2 bitmap: index 0 red, 1 cyan (also at 3, so the last cyan entry is the key).
texturewriters::IndexedPicture smallBitmap() {
  texturewriters::IndexedPicture p;
  p.width = 4;
  p.height = 2;
  p.colours[0] = 0xFF0000;
  p.colours[1] = 0x00FFFF;
  p.colours[2] = 0x0000FF;
  p.colours[3] = 0x00FFFF;
  p.colourCount = 4;
  // Index 3 lies at (1, 0) and (2, 1); index 1, the other cyan, is used by no pixel, so a key of 1
  // would make nothing transparent.
  p.indices = {0, 3, 2, 0, 2, 2, 3, 0};
  return p;
}

// Alpha stays at 0x80 and blue at 0x30, while red grows with x and green with y. A step of 16
// raises the high nibble by one, so neighbours still differ once only four bits per channel are
// kept; pixel (2, 1) is 0x80201030.
texturewriters::ArgbPicture gradient(int w, int h) {
  texturewriters::ArgbPicture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.pixels.push_back(0x80000000u | std::uint32_t(x * 16 & 0xFF) << 16 | std::uint32_t(y * 16 & 0xFF) << 8 | 0x30);
  return p;
}

// The numbers of the four RGB formats are the same with and without palette textures. Only the
// default moves: 4, a palette format, when the device offers one, otherwise 0, which is also the
// number of format565.
TEST(Texture, FormatChoiceTable) {
  struct Row {
    bool palette;
    int defaultFormat, f4444, f1555, f555, f565;
    bool defaultIsPalette;
  };
  for (const Row& row : {Row{true, 4, 3, 2, 1, 0, true}, Row{false, 0, 3, 2, 1, 0, false}}) {
    SCOPED_TRACE(row.palette ? "with palette textures" : "without palette textures");
    kov::platform::device3d::DeviceProfile profile;
    profile.offerPaletteTextures = row.palette;
    LayerFixture f(profile);
    ASSERT_TRUE(f.start());
    Texture texture(f.objectsFolder());
    const TextureModuleState& t = textureState();
    EXPECT_EQ(t.defaultFormat, row.defaultFormat);
    EXPECT_EQ(t.format4444, row.f4444);
    EXPECT_EQ(t.format1555, row.f1555);
    EXPECT_EQ(t.format555, row.f555);
    EXPECT_EQ(t.format565, row.f565);
    EXPECT_EQ(t.current.palette != 0, row.defaultIsPalette);
    // The switch replaces the current format whatever the default was, so it is tried in both
    // rows.
    ASSERT_EQ(Texture::useFormat1555(), 1);
    EXPECT_EQ(textureState().current.description.format, PixelFormat::ARGB1555);
  }
}

// The memory needed depends on the default format. 7,000,000 bytes are enough for palette textures
// but not for RGB ones, so the palette limit lies between 5,000,000 and 7,000,000 and the RGB
// limit between 7,000,000 and 32 MiB. A software device shrinks however much memory it reports.
TEST(Texture, ShrinkTable) {
  struct Row {
    const char* what;
    bool hardware, palette;
    std::uint32_t memory;
    int shrink;
  };
  const Row rows[] = {
      {"7,000,000 bytes, RGB default", true, false, 7000000, 1},
      {"7,000,000 bytes, palette default", true, true, 7000000, 0},
      {"5,000,000 bytes, palette default", true, true, 5000000, 1},
      {"ample memory, RGB default", true, false, 32u << 20, 0},
      {"software device", false, true, 32u << 20, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    kov::platform::device3d::DeviceProfile profile;
    profile.reportHardware = row.hardware;
    profile.offerPaletteTextures = row.palette;
    profile.localVideoMemory = row.memory;
    LayerFixture f(profile);
    ASSERT_TRUE(f.start(0, 1));  // separate device: hardware allowed at any memory size
    Texture texture(f.objectsFolder());
    Texture::chooseShrinkMode();
    EXPECT_EQ(textureState().shrink, row.shrink);
  }
}

// A second load of the same name returns the first handle and adds a user instead of a texture.
// Each release takes one user away, and only the last one removes the name, the device's texture
// and the remembered non-alpha handle.
TEST(Texture, BitmapLoadsWithTheCyanKeyAndIsSharedByName) {
  LayerFixture f;
  ASSERT_TRUE(f.start());
  f.write("small.bmp", texturewriters::encodeBmp8(smallBitmap()));
  Texture texture(f.objectsFolder());
  // The name is passed as a variable because loadTexture can rewrite it to the file it really
  // took, as the flame test below shows.
  std::string name = "small.bmp";
  std::uint32_t first = 0, second = 0;
  // Refused files return 0 as well, so a successful load is recognised by the handle and not by
  // this result.
  EXPECT_EQ(Texture::loadTexture(name, first), 0);
  ASSERT_NE(first, 0u);
  Texture::loadTexture(name, second);
  EXPECT_EQ(first, second);
  const TextureRecord* record = Texture::recordOf(first);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->users, 2);
  const Surface& s = *record->surface;
  EXPECT_EQ(s.format(), PixelFormat::Palette8);
  ASSERT_TRUE(s.colorKey().has_value());
  EXPECT_EQ(*s.colorKey(), 3u);  // the last cyan entry
  EXPECT_EQ(s.pixel(1, 0), 3u);
  // The mask leaves out the top byte of the palette entry, which this test makes no claim about.
  EXPECT_EQ(s.palette()[0] & 0xFFFFFF, 0xFF0000u);

  // One texture has two numbers: the handle from loadTexture, used for records and names, and the
  // immediate handle, which the device knows and the release takes.
  const kov::platform::device3d::Handle immediate = Texture::immediateHandleOf(first);
  EXPECT_TRUE(deviceState().device->isTexture(immediate));
  Texture::releaseByImmediateHandle(immediate);
  // One of the two users is left, so name and texture must both survive the first release.
  EXPECT_EQ(Texture::findByName("small.bmp"), first);
  EXPECT_EQ(textureState().firstNonAlphaHandle, immediate);
  Texture::releaseByImmediateHandle(immediate);
  EXPECT_EQ(Texture::findByName("small.bmp"), 0u);
  EXPECT_FALSE(deviceState().device->isTexture(immediate));
  EXPECT_EQ(textureState().firstNonAlphaHandle, 0u);  // no plain texture that is gone
}

// Here the key's palette entry no longer holds cyan but a grey chosen from the other entries: it
// has to differ from each of them by at least 5 in some channel. The key index itself stays 3.
TEST(Texture, ASeparateDeviceKeysOnAGreyNoColourComesNear) {
  LayerFixture f;
  ASSERT_TRUE(f.start(0, 1));
  texturewriters::IndexedPicture picture = smallBitmap();
  // Grey 6 rules out the values 2 to 10, so with the lower limit of 5 the darkest grey allowed is
  // 11, or 0x0B0B0B.
  picture.colours[2] = 0x060606;  // near the darkest greys
  f.write("small.bmp", texturewriters::encodeBmp8(picture));
  Texture texture(f.objectsFolder());
  std::string name = "small.bmp";
  std::uint32_t handle = 0;
  Texture::loadTexture(name, handle);
  ASSERT_NE(handle, 0u);
  const Surface& s = *Texture::recordOf(handle)->surface;
  ASSERT_EQ(s.colorKey(), std::optional<std::uint32_t>(3u));
  const std::uint32_t grey = s.palette()[3] & 0xFFFFFF;
  const int v = static_cast<int>(grey & 0xFF);
  // Multiplying by 0x010101 repeats the low byte in all three channels, which proves that the
  // colour is a pure grey.
  EXPECT_EQ(grey, static_cast<std::uint32_t>(v * 0x010101));
  EXPECT_GE(v, 5);
  EXPECT_LE(v, 250);
  // Entry 3 is left out because it holds the grey itself. Entry 1 counts although no pixel uses
  // it.
  for (int i : {0, 1, 2}) {
    const std::uint32_t c = s.palette()[i];
    // A colour is near only when all three channels are within 4 of the grey. Red and cyan can
    // never be, as their channels lie 255 apart.
    const bool near = std::abs(int((c >> 16) & 0xFF) - v) < 5 && std::abs(int((c >> 8) & 0xFF) - v) < 5 &&
                      std::abs(int(c & 0xFF) - v) < 5;
    EXPECT_FALSE(near) << "entry " << i;
  }
  EXPECT_EQ(s.pixel(1, 0), 3u);  // the keyed pixels keep their index
}

TEST(Texture, RgbTexturesKeyCyanAndThe1555SwitchUsesTheAlphaBit) {
  kov::platform::device3d::DeviceProfile profile;
  profile.offerPaletteTextures = false;
  LayerFixture f(profile);
  ASSERT_TRUE(f.start());
  f.write("small.bmp", texturewriters::encodeBmp8(smallBitmap()));
  // The same picture needs a second name: loading small.bmp again would return the shared texture
  // in its old format.
  f.write("other.bmp", texturewriters::encodeBmp8(smallBitmap()));
  Texture texture(f.objectsFolder());
  std::string name = "small.bmp";
  std::uint32_t handle = 0;
  Texture::loadTexture(name, handle);
  const Surface& rgb = *Texture::recordOf(handle)->surface;
  EXPECT_EQ(rgb.format(), PixelFormat::RGB565);
  // Cyan in 565 is no red, 63 in green and 31 in blue: 63 x 32 + 31 = 0x07FF. Full red is 31 << 11
  // = 0xF800.
  EXPECT_EQ(rgb.colorKey(), std::optional<std::uint32_t>(0x07FF));
  EXPECT_EQ(rgb.pixel(1, 0), 0x07FFu);
  EXPECT_EQ(rgb.pixel(0, 0), 0xF800u);

  ASSERT_EQ(Texture::useFormat1555(), 1);
  std::string other = "other.bmp";
  Texture::loadTexture(other, handle);
  const Surface& keyed = *Texture::recordOf(handle)->surface;
  EXPECT_EQ(keyed.format(), PixelFormat::ARGB1555);
  EXPECT_EQ(keyed.pixel(1, 0), 0u);          // cyan became transparent
  // 0xFC00 is the alpha bit 0x8000 plus full red, 31 << 10 = 0x7C00. A cleared alpha bit marks the
  // transparent pixels.
  EXPECT_EQ(keyed.pixel(0, 0), 0xFC00u);     // red, opaque
}

// The extension asked for is only a wish. With alpha textures a .pal beside the .tga wins; without
// them the .bmp of the same base name is taken.
TEST(Texture, AlphaNamesFallBackToBitmapsAndPalBeatsTga) {
  {
    LayerFixture f;
    ASSERT_TRUE(f.start());
    f.write("flame.tga", texturewriters::encodeTga32(gradient(4, 4)));
    // The .pal is 2 x 2 and the .tga 4 x 4, so the width checked below tells which of them was
    // read.
    f.write("flame.pal", texturewriters::encodePal({2, 2, {0xF00F, 0xF0F0, 0xFF00, 0x8888}}));
    Texture texture(f.objectsFolder());
    std::string name = "flame.tga";
    std::uint32_t handle = 0;
    Texture::loadTexture(name, handle);
    // The caller's name now tells which file was taken.
    EXPECT_EQ(name, "flame.pal");
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(Texture::transparencyOf(handle), 1);
    const Surface& s = *Texture::recordOf(handle)->surface;
    EXPECT_EQ(s.format(), PixelFormat::ARGB4444);
    EXPECT_EQ(s.width(), 2);
    // The words are stored row by row, so (1, 1) is the last of the four.
    EXPECT_EQ(s.pixel(1, 1), 0x8888u);
  }
  {
    LayerFixture f(kov::platform::device3d::DeviceProfile{false});  // no hardware: no alpha textures
    ASSERT_TRUE(f.start());
    f.write("flame.tga", texturewriters::encodeTga32(gradient(4, 4)));
    f.write("flame.bmp", texturewriters::encodeBmp8(smallBitmap()));
    Texture texture(f.objectsFolder());
    std::string name = "flame.tga";
    std::uint32_t handle = 0;
    Texture::loadTexture(name, handle);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(Texture::transparencyOf(handle), 0);
    EXPECT_EQ(Texture::recordOf(handle)->surface->width(), 4);
    EXPECT_EQ(Texture::recordOf(handle)->surface->height(), 2);  // the bitmap's shape
  }
}

TEST(Texture, FilesItDoesNotUnderstandAreRefused) {
  LayerFixture f;
  ASSERT_TRUE(f.start());
  Texture texture(f.objectsFolder());
  kov::platform::BmpImage truecolour;
  truecolour.width = truecolour.height = 2;
  truecolour.bitsPerPixel = 24;
  // Four pixels of three bytes each.
  truecolour.pixels.assign(12, 0x40);
  ASSERT_TRUE(kov::platform::writeBmp((f.folder / "deep.bmp").string(), truecolour));
  std::string bad = texturewriters::encodeBmp8(smallBitmap());
  // Cutting the tail leaves the header with its full sizes, so the reader has to notice that the
  // data ends early.
  f.write("short.bmp", bad.substr(0, bad.size() - 5));
  f.write("wrong.gif", "GIF89a");
  for (const char* file : {"deep.bmp", "short.bmp", "missing.bmp", "wrong.gif", "noextension"}) {
    SCOPED_TRACE(file);
    std::string name = file;
    // A handle that is not zero beforehand shows that a refusal clears it and does not merely
    // leave it alone.
    std::uint32_t handle = 123;
    EXPECT_EQ(Texture::loadTexture(name, handle), 0);
    EXPECT_EQ(handle, 0u);
  }
}

TEST(TextureTGA, ReadersUseThePitchAndRefuseBadFiles) {
  LayerFixture f;
  ASSERT_TRUE(f.start());
  Texture texture(f.objectsFolder());
  const std::string tga = (f.folder / "p.tga").string();
  // Width 3: the surface rows are padded to 8 bytes, so a width x 2 pitch would shear rows.
  texturewriters::ArgbPicture picture = gradient(3, 2);
  f.write("p.tga", texturewriters::encodeTga32(picture, 5));
  int w = 0, h = 0;
  ASSERT_EQ(TextureTGA::probeTga(tga, w, h), 1);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  Surface surface(3, 2, PixelFormat::ARGB4444);
  // Three pixels of two bytes make 6, padded to 8. A reader stepping by 6 would put the first
  // pixel of row 1 into the padding of row 0. Without padding the comparison below could not tell
  // the two apart.
  ASSERT_EQ(surface.pitch(), 8);
  ASSERT_EQ(TextureTGA::readTga(tga, surface), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(surface.pixel(x, y), texturewriters::toArgb4444(picture.pixels[y * 3 + x]));

  f.write("deep24.tga", texturewriters::encodeTga32(picture, 0, 24));
  EXPECT_EQ(TextureTGA::probeTga((f.folder / "deep24.tga").string(), w, h), 0);
  const std::string full = texturewriters::encodeTga32(picture);
  // The header is whole and only the last pixel lacks a byte, so this case is given to the reader,
  // which needs all the pixels.
  f.write("short.tga", full.substr(0, full.size() - 1));
  EXPECT_EQ(TextureTGA::readTga((f.folder / "short.tga").string(), surface), 0);
  // Ten bytes are less than the 18 of a TGA header, so even the probe has to fail.
  f.write("header.tga", full.substr(0, 10));
  EXPECT_EQ(TextureTGA::probeTga((f.folder / "header.tga").string(), w, h), 0);
  std::string runLength = full;
  runLength[2] = 10;  // run-length compressed true colour
  f.write("rle.tga", runLength);
  EXPECT_EQ(TextureTGA::probeTga((f.folder / "rle.tga").string(), w, h), 0);
  EXPECT_EQ(TextureTGA::readTga((f.folder / "rle.tga").string(), surface), 0);
  // A colour map in front of true-colour pixels is skipped.
  std::string mapped = full;
  // Byte 1 of the header says that a colour map follows, bytes 5 and 6 hold its number of entries,
  // low byte first, and byte 7 the bits of an entry.
  mapped[1] = 1;
  mapped[5] = 2;   // two entries
  mapped[7] = 24;  // of three bytes
  // Two entries of three bytes are 6, placed right behind the 18-byte header. A reader that
  // ignored them would start one and a half pixels too early.
  mapped.insert(18, "ABCDEF");
  f.write("mapped.tga", mapped);
  // The surface still holds the same picture from the first read. Clearing it makes sure that the
  // pixel checked below comes from this file.
  surface.fill(nullptr, 0);
  ASSERT_EQ(TextureTGA::readTga((f.folder / "mapped.tga").string(), surface), 1);
  EXPECT_EQ(surface.pixel(2, 1), texturewriters::toArgb4444(picture.pixels[5]));
  // A surface narrower than the picture is refused; the picture is not cropped to fit.
  Surface tooSmall(2, 2, PixelFormat::ARGB4444);
  EXPECT_EQ(TextureTGA::readTga(tga, tooSmall), 0);

  const texturewriters::Pal16Picture pal{3, 2, {1, 2, 3, 4, 5, 6}};
  f.write("p.pal", texturewriters::encodePal(pal));
  ASSERT_EQ(TextureTGA::readPal((f.folder / "p.pal").string(), surface), 1);
  // Row 1 starts at the fourth word, again behind the padding of row 0.
  EXPECT_EQ(surface.pixel(0, 1), 4u);
  EXPECT_EQ(surface.pixel(2, 1), 6u);
  f.write("v2.pal", texturewriters::encodePal(pal, 8, 2));
  EXPECT_EQ(TextureTGA::probePal((f.folder / "v2.pal").string(), w, h), 0);
  const std::string palBytes = texturewriters::encodePal(pal);
  // Two bytes are one 16-bit pixel, so exactly the last one is missing.
  f.write("short.pal", palBytes.substr(0, palBytes.size() - 2));
  EXPECT_EQ(TextureTGA::readPal((f.folder / "short.pal").string(), surface), 0);
}

// The reduced picture takes pixel (2x, 2y) for each (x, y) and averages nothing: (31, 5) comes
// from (62, 10), which is pixel 10 x 64 + 62 = 702 of the file.
TEST(TextureTGA, ReducedSizeKeepsEvenColumnsAndRows) {
  LayerFixture f;
  ASSERT_TRUE(f.start());
  Texture texture(f.objectsFolder());
  // Shrinking is set by hand, so the test does not depend on the memory of the fixture's device.
  textureState().shrink = 1;
  texturewriters::ArgbPicture picture{64, 64, {}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) picture.pixels.push_back(0xF0000000u | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 4) << 8);
  f.write("big.tga", texturewriters::encodeTga32(picture));
  Surface surface(32, 32, PixelFormat::ARGB4444);
  ASSERT_EQ(TextureTGA::readTga((f.folder / "big.tga").string(), surface), 1);
  for (int y : {0, 5, 31})
    for (int x : {0, 7, 31}) EXPECT_EQ(surface.pixel(x, y), texturewriters::toArgb4444(picture.pixels[(2 * y) * 64 + 2 * x]));
}

// The layer mirrors v for alpha pictures, so an alpha picture must lie in its surface upside
// down against its bitmap fallback, or flames, flashes and splashes show upside down on
// devices with alpha textures.
TEST(Texture, BuiltInAlphaPicturesAreStoredBottomUpAgainstTheirBitmaps) {
  LayerFixture f;
  ASSERT_TRUE(f.start());
  for (const texturewriters::ArtFile& file : texturewriters::builtinTextureFiles()) f.write(file.name, file.bytes);
  Texture texture(f.objectsFolder());
  int checked = 0;
  for (const texturewriters::ArtFile& file : texturewriters::builtinTextureFiles()) {
    const std::string ext = file.name.substr(file.name.size() - 4);
    // Bitmaps are not checked by themselves; they serve as the partner of the alpha picture with
    // the same base name, which therefore must exist.
    if (ext == ".bmp") continue;
    SCOPED_TRACE(file.name);
    std::string alphaPath = f.objectsFolder() + file.name;
    std::string bitmapPath = f.objectsFolder() + file.name.substr(0, file.name.size() - 4) + ".bmp";
    int w = 0, h = 0, alpha = 0, bw = 0, bh = 0, bitmapAlpha = 0;
    const std::shared_ptr<Surface> picture = Texture::loadImageSurface(alphaPath, w, h, alpha);
    const std::shared_ptr<Surface> bitmap = Texture::loadImageSurface(bitmapPath, bw, bh, bitmapAlpha);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(alpha, 1);
    ASSERT_TRUE(bitmap->colorKey().has_value());
    ASSERT_EQ(w, bw);
    ASSERT_EQ(h, bh);
    int mismatches = 0, opaque = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool keyed = bitmap->pixel(x, y) == *bitmap->colorKey();
        // The top four bits of an ARGB4444 pixel are its alpha. An alpha of 95 gives 5 and counts
        // as faint, 96 gives 6 and does not. Row h - 1 - y turns the picture over.
        const bool faint = (picture->pixel(x, h - 1 - y) >> 12) < 6;  // the fallback keys alpha below 96
        mismatches += keyed != faint;
        opaque += !keyed;
      }
    EXPECT_EQ(mismatches, 0);
    // A bitmap keyed all over would match an empty picture in any orientation, so some opaque
    // pixels are required.
    EXPECT_GT(opaque, 0);
    ++checked;
  }
  // Guards against a short or empty list of built-in files, with which the loop would pass without
  // checking much.
  EXPECT_GE(checked, 12);
}

TEST(Texture, SysBltTakesEveryStepthPixel) {
  Surface source(64, 64, PixelFormat::RGB565), destination(40, 40, PixelFormat::RGB565);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) source.setPixel(x, y, static_cast<std::uint32_t>(y * 64 + x));
  // Step 2 turns 64 x 64 into 32 x 32, placed at (4, 2), so it covers columns 4 to 35 and rows 2
  // to 33. Its last pixel comes from (62, 62), with the value 62 x 64 + 62 = 4030.
  sysBlt(destination, 4, 2, 2, source, kov::platform::Rect{0, 0, 64, 64});
  EXPECT_EQ(destination.pixel(4, 2), 0u);
  EXPECT_EQ(destination.pixel(35, 33), static_cast<std::uint32_t>(62 * 64 + 62));
  EXPECT_EQ(destination.pixel(36, 2), 0u);  // outside the 32 x 32 block
  Surface eightBit(8, 8, PixelFormat::Palette8);
  // The mark would be overwritten if the copy between different depths took place.
  destination.setPixel(0, 0, 77);
  sysBlt(destination, 0, 0, 1, eightBit, kov::platform::Rect{0, 0, 8, 8});  // depths differ: nothing copied
  EXPECT_EQ(destination.pixel(0, 0), 77u);
  // 20 + 64 = 84 exceeds the 40 pixels of the destination. Pixel (39, 39) was outside the first
  // block too, so it must still be 0.
  sysBlt(destination, 20, 20, 1, source, kov::platform::Rect{0, 0, 64, 64});  // does not fit: refused
  EXPECT_EQ(destination.pixel(39, 39), 0u);
}

// The totals cover the whole program, so the test compares with their values at its start and not
// with zero.
TEST(TrackedAlloc, CountsOutstandingBlocksAndTheMaximum) {
  const TrackedTotals before = trackedTotals();
  void* a = trackedAlloc("objects/layer/x.cpp", 10, 100);
  void* b = trackedAlloc("objects/layer/x.cpp", 10, 50);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(trackedTotals().bytesOutstanding, before.bytesOutstanding + 150);
  // The maximum may have been higher before this test, so only a lower bound holds.
  EXPECT_GE(trackedTotals().maximumBytes, before.bytesOutstanding + 150);
  trackedFree(__FILE__, __LINE__, a);
  trackedFree(__FILE__, __LINE__, b);
  trackedFree(__FILE__, __LINE__, nullptr);  // reported, harmless
  EXPECT_EQ(trackedTotals().bytesOutstanding, before.bytesOutstanding);
  EXPECT_EQ(trackedTotals().allocationsOutstanding, before.allocationsOutstanding);
}

}  // namespace
