/*
 * Checks the two tile decoders against tiles made by the matching encoders. Colour tiles are JPEG
 * streams without their tables, so a JpegTileDecoder takes the tables once in init and then
 * decodes tile after tile; height tiles are LZO-packed rows of differences that HeightTileDecoder
 * unpacks and sums. Both are also fed short, oversized or meaningless data, which must give 0 and
 * not spoil later calls.
 */
#include <gtest/gtest.h>

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstdlib>

#include "streamwriter/stream_writer.h"
#include "terrain/stream/tile_decoders.h"

namespace {


// One colour for the whole tile, three bytes to a sample in r, g, b order.
std::vector<std::uint8_t> flatRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> rgb(kColourBytes);
  for (std::size_t i = 0; i < kTileSamples; ++i) {
    rgb[i * 3] = r;
    rgb[i * 3 + 1] = g;
    rgb[i * 3 + 2] = b;
  }
  return rgb;
}

// Red rises with the column and green with the row, so swapped axes or channels would raise the
// error. Doubling 0 to 127 ends at 254, so no value wraps.
std::vector<std::uint8_t> gradientRgb() {
  std::vector<std::uint8_t> rgb(kColourBytes);
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      const std::size_t p = (static_cast<std::size_t>(y) * kTile + x) * 3;
      rgb[p] = static_cast<std::uint8_t>(x * 2);
      rgb[p + 1] = static_cast<std::uint8_t>(y * 2);
      rgb[p + 2] = static_cast<std::uint8_t>(128);
    }
  return rgb;
}

// Pairs an encoder at quality 100 with a decoder that has been given its tables. If a check in
// SetUp fails, GoogleTest skips the test body, so no test runs on a decoder without tables.
class JpegTileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables = encoder.tables();
    ASSERT_FALSE(tables.empty());
    ASSERT_LE(tables.size(), kMaxJpegTables);
    ASSERT_EQ(decoder.init(kTile, tables.data(), tables.size()), 1);
  }
  // The length is passed apart from the vector so that a test can present only the beginning of a
  // tile.
  int decode(const std::vector<std::uint8_t>& tile, std::size_t length) {
    return decoder.decode(tile.data(), length, out.data(), kTile);
  }

  streamwriter::ColourTileEncoder encoder{100};
  std::vector<std::uint8_t> tables;
  JpegTileDecoder decoder;
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kColourBytes);
};

// A flat grey needs only the constant term of the brightness and neutral colour, so at quality 100
// nothing is lost and the comparison can be exact. 0 and 255 test the ends of the range.
TEST_F(JpegTileTest, FlatGreyTilesRoundTripExactly) {
  for (int grey : {0, 37, 128, 200, 255}) {
    const auto g = static_cast<std::uint8_t>(grey);
    const auto tile = encoder.encode(flatRgb(g, g, g).data(), kTile);
    ASSERT_FALSE(tile.empty());
    ASSERT_EQ(decode(tile, tile.size()), 1) << decoder.lastError();
    EXPECT_EQ(out, flatRgb(g, g, g)) << grey;
  }
}

TEST_F(JpegTileTest, TexturedTileComesBackClose) {
  const auto source = gradientRgb();
  const auto tile = encoder.encode(source.data(), kTile);
  ASSERT_EQ(decode(tile, tile.size()), 1);
  long error = 0;
  for (std::size_t i = 0; i < out.size(); ++i) error += std::abs(int(out[i]) - int(source[i]));
  // JPEG is lossy, so the limit is on the mean difference per byte, not on equality.
  EXPECT_LT(double(error) / double(out.size()), 4.0);
  // The decoder keeps its tables: a second tile decodes as well.
  ASSERT_EQ(decode(tile, tile.size()), 1);
}

// The lengths run from nothing at all to a tile that lacks only its last two bytes, the JPEG end
// marker; even that one is refused. The final decode of the full tile shows that no failure has
// left the decoder in a bad state.
TEST_F(JpegTileTest, TruncatedAndCorruptTilesFailAndLeaveTheDecoderUsable) {
  const auto tile = encoder.encode(gradientRgb().data(), kTile);
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{20}, tile.size() / 3,
                             tile.size() / 2, tile.size() - 2}) {
    EXPECT_EQ(decode(tile, length), 0) << length;
  }
  std::vector<std::uint8_t> zeros(tile.size(), 0);
  EXPECT_EQ(decode(zeros, zeros.size()), 0);
  std::vector<std::uint8_t> noise(tile.size());
  // A fixed pattern instead of random bytes, so a failure can be repeated. It begins with 7, not
  // with the 0xFF that starts a JPEG marker.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 131 + 7);
  EXPECT_EQ(decode(noise, noise.size()), 0);
  ASSERT_EQ(decode(tile, tile.size()), 1);
}

TEST_F(JpegTileTest, TileOfAnotherSizeIsRefused) {
  auto tile = encoder.encode(flatRgb(90, 90, 90).data(), kTile);
  // Rewrite the frame header's height and width (SOF0: FF C0, length, precision, H, W).
  for (std::size_t i = 0; i + 8 < tile.size(); ++i) {
    // From the marker, the height is at bytes 5 and 6 and the width at 7 and 8, high byte first,
    // so 256 is written as 1, 0. A side of 4096 would need about 50 MB, while the output buffer
    // holds 49,152 bytes.
    if (tile[i] == 0xFF && tile[i + 1] == 0xC0) {
      for (int side : {64, 256, 4096}) {
        auto patched = tile;
        patched[i + 5] = static_cast<std::uint8_t>(side >> 8);
        patched[i + 6] = static_cast<std::uint8_t>(side & 0xFF);
        patched[i + 7] = static_cast<std::uint8_t>(side >> 8);
        patched[i + 8] = static_cast<std::uint8_t>(side & 0xFF);
        EXPECT_EQ(decode(patched, patched.size()), 0) << side;
      }
      // Leaving after the first header keeps the test from reaching the FAIL below, which reports
      // a tile where none was found.
      return;
    }
  }
  FAIL() << "no frame header in the tile";
}

// Half the tables, plain junk and a complete tile are each refused. The last init uses the same
// decoder, so a failed init must leave it ready for another try.
TEST(JpegTileInit, RefusesTablesThatAreNotATablesOnlyStream) {
  streamwriter::ColourTileEncoder encoder(75);
  const auto tables = encoder.tables();
  const auto image = encoder.encode(flatRgb(1, 2, 3).data(), kTile);
  JpegTileDecoder decoder;
  EXPECT_EQ(decoder.init(kTile, tables.data(), tables.size() / 2), 0);
  std::vector<std::uint8_t> junk(200, 0x55);
  EXPECT_EQ(decoder.init(kTile, junk.data(), junk.size()), 0);
  EXPECT_EQ(decoder.init(kTile, image.data(), image.size()), 0);
  EXPECT_EQ(decoder.init(kTile, tables.data(), tables.size()), 1);
}

// Packs raw bytes as they are, without taking row differences, so tests can store exact deltas or
// a wrong size. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::vector<std::uint8_t> lzo(const void* data, std::size_t bytes) {
  EXPECT_EQ(lzo_init(), LZO_E_OK);
  // LZO can enlarge data that does not compress; this is its worst case, 34,883 bytes for a tile
  // of 32,768.
  std::vector<std::uint8_t> out(bytes + bytes / 16 + 67);
  std::vector<std::uint8_t> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint length = out.size();
  EXPECT_EQ(lzo1x_1_compress(static_cast<const unsigned char*>(data), bytes, out.data(), &length, work.data()), LZO_E_OK);
  out.resize(length);
  return out;
}

TEST(HeightTile, RowDeltasAccumulateWithWrap) {
  // Stored rows: 100, 1, 1, 65535, then zeros.
  std::vector<std::uint16_t> stored(kTileSamples, 0);
  for (int r = 0; r < kTile; ++r) {
    std::uint16_t* row = stored.data() + r * kTile;
    row[0] = static_cast<std::uint16_t>(100 + r);
    row[1] = 1;
    row[2] = 1;
    row[3] = 65535;
  }
  const auto packed = lzo(stored.data(), kHeightBytes);
  HeightTileDecoder decoder;
  ASSERT_EQ(decoder.init(), 1);
  std::vector<std::uint16_t> out(kTileSamples, 7);
  ASSERT_EQ(decoder.decode(packed.data(), packed.size(), out.data(), kTile), 1);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], 101);
  EXPECT_EQ(out[2], 102);
  // Sums are kept to 16 bits: 102 + 65535 = 65637, less 65536, is 101. The zeros after it repeat
  // 101 to the end of the row.
  EXPECT_EQ(out[3], 101);
  EXPECT_EQ(out[127], 101);
  // Row 1 begins with 101 and gives 101, 102, 103, 102. Carrying the sum over from row 0 would
  // have started it at 202.
  EXPECT_EQ(out[kTile + 3], 102);  // every row starts from its own first sample
}

// Sides below, at and past the eight heights the row sums take at a time, with heights
// that wrap around 2^16 between neighbours.
TEST(HeightTile, RowsOfEverySideAddUp) {
  HeightTileDecoder decoder;
  ASSERT_EQ(decoder.init(), 1);
  std::uint32_t seed = 5;
  for (const int side : {1, 2, 7, 8, 9, 15, 16, 17, 31, 128}) {
    SCOPED_TRACE(side);
    std::vector<std::uint16_t> heights(static_cast<std::size_t>(side) * side);
    for (auto& h : heights) {
      seed = seed * 1664525u + 1013904223u;
      h = static_cast<std::uint16_t>(seed >> 16);
    }
    const auto packed = streamwriter::encodeHeightTile(heights.data(), side);
    // Eight marked samples follow the tile, so a sum that runs on in groups of eight would
    // overwrite the first of them without leaving the vector.
    std::vector<std::uint16_t> out(heights.size() + 8, 0xABCD);
    ASSERT_EQ(decoder.decode(packed.data(), packed.size(), out.data(), side), 1);
    EXPECT_TRUE(std::equal(heights.begin(), heights.end(), out.begin()));
    EXPECT_EQ(out[heights.size()], 0xABCD) << "nothing past the tile is written";
  }
}

TEST(HeightTile, WriterRoundTripAndBadInput) {
  std::vector<std::uint16_t> heights(kTileSamples);
  for (std::size_t i = 0; i < heights.size(); ++i) heights[i] = static_cast<std::uint16_t>(i * 977 + (i >> 5) * 13);
  const auto packed = streamwriter::encodeHeightTile(heights.data(), kTile);
  HeightTileDecoder decoder;
  ASSERT_EQ(decoder.init(), 1);
  std::vector<std::uint16_t> out(kTileSamples);
  ASSERT_EQ(decoder.decode(packed.data(), packed.size(), out.data(), kTile), 1);
  EXPECT_EQ(out, heights);

  // 32,766 bytes of output instead of 32,768.
  const auto shortTile = lzo(heights.data(), kHeightBytes - 2);
  // This stream unpacks without error but is two bytes short, so the decoder has to compare the
  // unpacked size with the tile's.
  EXPECT_EQ(decoder.decode(shortTile.data(), shortTile.size(), out.data(), kTile), 0);
  // More output than a tile holds is stopped at the tile's size.
  std::vector<std::uint16_t> big(kTileSamples * 2, 3);
  const auto longTile = lzo(big.data(), big.size() * 2);
  EXPECT_EQ(decoder.decode(longTile.data(), longTile.size(), out.data(), kTile), 0);
  // Truncated and garbage input.
  EXPECT_EQ(decoder.decode(packed.data(), packed.size() / 2, out.data(), kTile), 0);
  std::vector<std::uint8_t> junk(500, 0xEE);
  EXPECT_EQ(decoder.decode(junk.data(), junk.size(), out.data(), kTile), 0);
  // No data: nothing happens and that is fine.
  std::vector<std::uint16_t> untouched(kTileSamples, 42);
  // An empty height tile counts as success and leaves the output alone, whereas the JPEG decoder
  // returns 0 for length 0.
  EXPECT_EQ(decoder.decode(packed.data(), 0, untouched.data(), kTile), 1);
  EXPECT_EQ(untouched[0], 42);
}

}  // namespace
