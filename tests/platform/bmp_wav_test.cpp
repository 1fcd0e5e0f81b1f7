/*
 * Checks the BMP and WAV codecs on bytes built in memory. The BMP tests encode a small synthetic
 * image, then decode it unchanged, damaged or with its rows reordered, and also carry it into an
 * RGB565 surface and back. Their byte patches count on the encoder writing a 14-byte file header
 * and a 40-byte info header, so 24-bit pixels start at byte 54. The WAV test assembles its own
 * header, which lets it claim a data length that differs from the bytes present.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/bmp.h"
#include "platform/wav.h"

namespace {

// Channels follow column, row and their sum, so swapped axes or channel order would change the
// data: pixel (2, 1) is 80, 60, 3. Rows are packed without padding, and the casts wrap from x = 7
// or y = 5 on.
kov::platform::BmpImage gradient24(int w, int h) {
  kov::platform::BmpImage img;
  img.width = w;
  img.height = h;
  img.bitsPerPixel = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      img.pixels.push_back(static_cast<std::uint8_t>(x * 40));
      img.pixels.push_back(static_cast<std::uint8_t>(y * 60));
      img.pixels.push_back(static_cast<std::uint8_t>(x + y));
    }
  return img;
}

TEST(BmpTest, RoundTripsTwentyFourAndEightBitImages) {
  // Width 3 makes every 24-bit row need padding.
  const kov::platform::BmpImage img = gradient24(3, 2);
  const auto bytes = kov::platform::encodeBmp(img);
  // Each row is 3 x 3 = 9 bytes rounded up to 12, so the file takes 78.
  ASSERT_EQ(bytes.size(), 14u + 40u + 2u * 12u);
  auto back = kov::platform::decodeBmp(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, img.pixels);

  kov::platform::BmpImage pal;
  pal.width = 5;
  pal.height = 3;
  pal.bitsPerPixel = 8;
  pal.paletteSize = 256;
  // Entry 7 becomes 0xFF070E15; high entries carry into the next channel, and the OR keeps the top
  // byte at 0xFF.
  for (int i = 0; i < 256; ++i) pal.palette[static_cast<std::size_t>(i)] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010203);
  for (int i = 0; i < 15; ++i) pal.pixels.push_back(static_cast<std::uint8_t>(i * 7));
  const auto palBytes = kov::platform::encodeBmp(pal);
  auto palBack = kov::platform::decodeBmp(palBytes.data(), palBytes.size());
  ASSERT_TRUE(palBack);
  EXPECT_EQ(palBack->pixels, pal.pixels);
  EXPECT_EQ(palBack->palette, pal.palette);
  EXPECT_EQ(palBack->colorAt(1, 0).r, static_cast<std::uint8_t>((7 * 0x010203) >> 16));
}

TEST(BmpTest, RefusesTruncatedAndUnsupportedFiles) {
  auto bytes = kov::platform::encodeBmp(gradient24(4, 4));
  // Nothing, part of the file header, one byte short of both headers, and one byte short of the
  // last pixel.
  for (std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{53}, bytes.size() - 1})
    EXPECT_FALSE(kov::platform::decodeBmp(bytes.data(), cut)) << cut;
  auto rle = bytes;
  rle[14 + 16] = 1;  // compressed
  EXPECT_FALSE(kov::platform::decodeBmp(rle.data(), rle.size()));
  auto huge = bytes;
  huge[14 + 4 + 3] = 0x7F;  // width beyond any sane size
  EXPECT_FALSE(kov::platform::decodeBmp(huge.data(), huge.size()));
  auto offset = bytes;
  // The little-endian pixel offset becomes 0x7FFFFFFF, so a signed 32-bit sum with anything added
  // would overflow.
  offset[10] = 0xFF, offset[11] = 0xFF, offset[12] = 0xFF, offset[13] = 0x7F;  // pixels past the end
  EXPECT_FALSE(kov::platform::decodeBmp(offset.data(), offset.size()));
}

TEST(BmpTest, ReadsTopDownFilesAndConvertsToSurfaces) {
  const kov::platform::BmpImage img = gradient24(2, 2);
  auto bytes = kov::platform::encodeBmp(img);
  // Flip the stored rows and mark the height negative: the same picture, stored top-down.
  const std::size_t row = 8, at = 54;
  // The first stored row is saved because the next copy overwrites it.
  std::vector<std::uint8_t> swapped(bytes.begin() + at, bytes.begin() + at + row);
  std::copy(bytes.begin() + at + row, bytes.begin() + at + 2 * row, bytes.begin() + at);
  std::copy(swapped.begin(), swapped.end(), bytes.begin() + at + row);
  const std::int32_t negative = -2;
  // Height sits 8 bytes into the info header; memcpy writes it in host byte order, so this relies
  // on a little-endian host.
  std::memcpy(bytes.data() + 22, &negative, 4);
  auto back = kov::platform::decodeBmp(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, img.pixels);

  auto surface = kov::platform::bmpToSurface(img, kov::platform::PixelFormat::RGB565);
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->pixel(1, 1), kov::platform::packColor(kov::platform::PixelFormat::RGB565, 40, 60, 2));
  const kov::platform::BmpImage shot = kov::platform::surfaceToBmp(*surface);
  EXPECT_EQ(shot.colorAt(1, 1).r, 41);  // 5-bit red 40 >> 3 = 5, expanded to 41

  // Dithering spreads a level between two 5-bit steps over both; white stays white.
  kov::platform::BmpImage flat;
  flat.width = flat.height = 4;
  flat.pixels.assign(4 * 4 * 3, 0);
  // Red 36 falls between 5-bit levels 4 and 5, which unpack to 33 and 41.
  for (std::size_t i = 0; i < flat.pixels.size(); i += 3) flat.pixels[i] = 36, flat.pixels[i + 1] = 255;
  auto dithered = kov::platform::bmpToSurface(flat, kov::platform::PixelFormat::RGB565, kov::platform::ColorReduction::OrderedDither);
  int low = 0, high = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const auto c = kov::platform::unpackColor(kov::platform::PixelFormat::RGB565, dithered->pixel(x, y));
      low += c.r == 33;
      high += c.r == 41;
      EXPECT_EQ(c.g, 255);
    }
  EXPECT_EQ(low + high, 16);
  EXPECT_EQ(high, 8);  // 36 lies halfway from 32 to 40
}

std::vector<std::uint8_t> wavBytes(std::uint32_t dataLength, std::size_t actualData) {
  std::vector<std::uint8_t> b;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* fourCC) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(fourCC[i]));
  };
  tag("RIFF");
  // This size stays true to the bytes present, so only the data chunk lies.
  put32(static_cast<std::uint32_t>(36 + actualData));
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);
  put16(1);
  put32(22050);
  put32(44100);
  put16(2);
  put16(16);
  tag("data");
  put32(dataLength);
  b.resize(b.size() + actualData, 0x11);
  return b;
}

TEST(WavTest, ReadsPcmAndRefusesLyingChunkSizes) {
  auto good = wavBytes(8, 8);
  auto sound = kov::platform::decodeWav(good.data(), good.size());
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->sampleRate, 22050);
  EXPECT_EQ(sound->data.size(), 8u);
  // Added to the 44-byte header, this length passes the signed 32-bit maximum.
  auto lying = wavBytes(0x7FFFFFF0u, 8);
  EXPECT_FALSE(kov::platform::decodeWav(lying.data(), lying.size()));
  // Eleven bytes end inside the WAVE tag.
  EXPECT_FALSE(kov::platform::decodeWav(good.data(), 11));
}

}  // namespace
