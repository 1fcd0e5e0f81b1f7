// The metafile subset: our writer's files read back, and damaged files refused whole.
#include <gtest/gtest.h>

#include "emfwriters/emf_writer.h"
#include "platform/emf.h"

using kov::platform::EmfRecord;
using kov::platform::parseEmf;
using kov::platform::Rect;

namespace {

// The two polygons cover both point widths: 100010 does not fit a signed 16-bit number, while the
// second polygon's coordinates all do.
std::vector<std::uint8_t> sample() {
  emfwriters::EmfWriter w(Rect{10, 20, 100010, 220});
  w.brush(0x123456);
  w.polygon({{10, 20}, {100010, 20}, {50, 220}});  // needs 32-bit points
  w.brush(0, true);
  w.polygon({{11, 21}, {19, 21}, {15, 29}, {-4, 25}});
  w.text(30, 40, "Alder");
  return w.finish();
}

// Stores the value low byte first, so 0x7FFFFFF0 becomes F0 FF FF 7F. Nothing checks the range:
// the four bytes from `at` must lie inside `b`.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The offset of the n-th record after the header.
std::size_t recordAt(const std::vector<std::uint8_t>& b, int n) {
  std::size_t at = 0;
  // A record's length stands at its byte 4, so the walk adds lengths from the header on; n = 0
  // takes one step and lands just after the header.
  for (int i = 0; i <= n; ++i) at += EmfRecord{0, b}.u32(at + 4);
  return at;
}

}  // namespace

TEST(Emf, WriterFileReadsBack) {
  const auto picture = parseEmf(sample());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->bounds, (Rect{10, 20, 100010, 220}));
  ASSERT_EQ(picture->polygons.size(), 2u);
  EXPECT_EQ(picture->polygons[0].brush.colour, 0x123456u);
  EXPECT_FALSE(picture->polygons[0].brush.hollow);
  EXPECT_EQ(picture->polygons[0].points[1].x, 100010);
  EXPECT_TRUE(picture->polygons[1].brush.hollow);
  EXPECT_EQ(picture->polygons[1].points[3].x, -4);  // 16-bit points keep their sign
  EXPECT_EQ(picture->polygons[1].bounds, (Rect{-4, 21, 19, 29}));
  ASSERT_EQ(picture->texts.size(), 1u);
  EXPECT_EQ(picture->texts[0].text, "Alder");
  EXPECT_EQ(picture->texts[0].at.y, 40);
}

TEST(Emf, DamagedRecordsRefuseTheFile) {
  const auto good = sample();
  // Record 2 is the first polygon (after the brush's create and select).
  const std::size_t polygon = recordAt(good, 2);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  // The triangle's record holds its length at byte 4, its point count at byte 24 and its points
  // from byte 28: 28 + 3 * 8 = 52 bytes, so a count of 4 would need 60. With the huge count, 28 +
  // 8 * 0xFFFFFFFF wraps to 20 in 32 bits and would seem to fit.
  const Case cases[] = {
      {"size 0 (would loop for ever)", polygon + 4, 0},
      {"size below 8", polygon + 4, 4},
      {"size not a multiple of 4", polygon + 4, 30},
      {"size past the file", polygon + 4, 0x7FFFFFF0u},
      {"point count past the record", polygon + 24, 4},
      {"huge point count", polygon + 24, 0xFFFFFFFFu},
      {"header not first", 0, 3},
      {"header too short", 4, 16},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that a refusal comes from that one damaged field.
    auto bad = good;
    put32(bad, c.at, c.value);
    EXPECT_FALSE(parseEmf(bad)) << c.what;
  }
  auto cut = good;
  // Twelve bytes leave the record's type and length readable but cut its body.
  cut.resize(polygon + 12);
  EXPECT_FALSE(parseEmf(cut)) << "a record cut by the end of the file";
  EXPECT_FALSE(parseEmf({})) << "an empty file";
}

TEST(Emf, DemoMapHoldsAFewHundredPolygonsInsideItsBounds) {
  const auto picture = parseEmf(emfwriters::demoTacticalMap());
  ASSERT_TRUE(picture);
  EXPECT_GT(picture->polygons.size(), 50u);
  EXPECT_LT(picture->polygons.size(), 2000u);
  for (const auto& p : picture->polygons) {
    EXPECT_GE(p.bounds.left, picture->bounds.left);
    EXPECT_LE(p.bounds.right, picture->bounds.right);
  }
}
