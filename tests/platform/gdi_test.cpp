#include <gtest/gtest.h>

#include "platform/font.h"
#include "platform/gdi.h"

namespace {

int countPixels(const kov::platform::Surface& s, std::uint32_t value, const kov::platform::Rect& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += s.pixel(x, y) == value;
  return n;
}

TEST(GdiTest, RectanglesUsePenOutlineAndBrushInside) {
  kov::platform::Surface s(10, 8, kov::platform::PixelFormat::RGB565);
  kov::platform::DeviceContext dc(s);
  dc.selectPen(kov::platform::Pen::solid({255, 0, 0}));
  dc.selectBrush(kov::platform::Brush::solid({0, 0, 255}));
  dc.rectangle(1, 1, 9, 7);
  EXPECT_EQ(s.pixel(1, 1), 0xF800u);
  EXPECT_EQ(s.pixel(8, 6), 0xF800u);
  EXPECT_EQ(s.pixel(4, 3), 0x001Fu);
  EXPECT_EQ(s.pixel(9, 7), 0u);  // right and bottom are exclusive
  // A hollow brush leaves the inside alone.
  kov::platform::Surface h(6, 6, kov::platform::PixelFormat::RGB555);
  kov::platform::DeviceContext dh(h);
  dh.selectBrush(kov::platform::Brush::none());
  dh.selectPen(kov::platform::Pen::solid({255, 255, 255}));
  dh.rectangle(0, 0, 6, 6);
  EXPECT_EQ(countPixels(h, 0x7FFF, h.bounds()), 20);
  // Round corners leave the corner pixel out.
  kov::platform::Surface rr(20, 20, kov::platform::PixelFormat::RGB565);
  kov::platform::DeviceContext dr(rr);
  dr.roundRect(0, 0, 20, 20, 10, 10);
  EXPECT_EQ(rr.pixel(0, 0), 0u);
  EXPECT_EQ(rr.pixel(10, 0), 0u);  // black pen on black surface: the outline is black...
  EXPECT_EQ(rr.pixel(10, 10), 0xFFFFu);  // ...and the inside white
}

TEST(GdiTest, TextIsMeasuredAlignedAndWrapped) {
  auto font = kov::platform::Font::create("Arial", -16);
  if (!font) GTEST_SKIP() << "no Liberation Sans installed";
  kov::platform::Surface s(200, 100, kov::platform::PixelFormat::RGB565);
  kov::platform::DeviceContext dc(s);
  dc.selectFont(font);
  const kov::platform::Size ext = dc.textExtent("KOVJets");
  EXPECT_GT(ext.cx, 30);
  EXPECT_EQ(ext.cy, font->lineHeight());
  EXPECT_EQ(dc.textExtent("").cx, 0);

  dc.setBkMode(kov::platform::BackgroundMode::Transparent);
  dc.setTextColor({255, 255, 255});
  dc.setTextAlign(kov::platform::TA_RIGHT | kov::platform::TA_TOP);
  dc.textOut(200, 0, "W");
  EXPECT_EQ(countPixels(s, 0, {0, 0, 150, 30}), 150 * 30);  // right-aligned: nothing on the left
  EXPECT_GT(200 * 30 - countPixels(s, 0, {0, 0, 200, 30}), 10);

  kov::platform::Rect measure{0, 0, 60, 0};
  const int height = dc.drawText("one two three four", &measure, kov::platform::DT_WORDBREAK | kov::platform::DT_CALCRECT);
  EXPECT_GE(height, 2 * font->lineHeight());
  EXPECT_EQ(measure.bottom, height);
  kov::platform::Rect single{0, 0, 60, 0};
  EXPECT_EQ(dc.drawText("one two", &single, kov::platform::DT_SINGLELINE | kov::platform::DT_CALCRECT), font->lineHeight());
  EXPECT_EQ(single.right, font->textWidth("one two"));
}

TEST(GdiTest, DecodesUtf8AndFallsBackToLatin1) {
  EXPECT_EQ(kov::platform::Font::decode("A\xC3\xA9"), (std::vector<char32_t>{U'A', U'\u00E9'}));
  EXPECT_EQ(kov::platform::Font::decode("\xE9z"), (std::vector<char32_t>{U'\u00E9', U'z'}));
  EXPECT_EQ(kov::platform::Font::decode("\xC3"), (std::vector<char32_t>{U'\u00C3'}));
}

}  // namespace

namespace {

TEST(GdiTest, PolygonsEllipsesArcsAndDashedLines) {
  using kov::platform::GdiPoint;
  kov::platform::Surface s(40, 40, kov::platform::PixelFormat::RGB565);
  kov::platform::DeviceContext dc(s);
  dc.selectPen(kov::platform::Pen::solid({255, 0, 0}));
  dc.selectBrush(kov::platform::Brush::solid({0, 0, 255}));
  // A filled triangle with its outline.
  const GdiPoint triangle[] = {{2, 2}, {30, 2}, {2, 30}};
  dc.polygon(triangle, 3);
  EXPECT_EQ(s.pixel(6, 6), 0x001Fu);
  EXPECT_EQ(s.pixel(2, 10), 0xF800u);
  EXPECT_EQ(s.pixel(30, 30), 0u);
  // An ellipse: outline at its edge, brush inside, nothing in the rectangle's corner.
  s.fill(nullptr, 0);
  dc.ellipse(0, 0, 20, 20);
  EXPECT_EQ(s.pixel(10, 10), 0x001Fu);
  EXPECT_EQ(s.pixel(10, 0), 0xF800u);
  EXPECT_EQ(s.pixel(0, 0), 0u);
  // A counter-clockwise arc from the right (east) to the top (north): the upper right quarter.
  s.fill(nullptr, 0);
  dc.arc(0, 0, 20, 20, 20, 10, 10, 0);
  EXPECT_EQ(countPixels(s, 0xF800, {10, 0, 20, 10}) > 5, true);
  EXPECT_EQ(countPixels(s, 0xF800, {0, 10, 10, 20}), 0);
  // A dashed line leaves gaps; a polyline joins its points; a huge ellipse is clipped.
  s.fill(nullptr, 0);
  dc.selectPen(kov::platform::Pen::dash({0, 255, 0}));
  dc.moveTo(0, 5);
  dc.lineTo(40, 5);
  const int lit = countPixels(s, 0x07E0, {0, 5, 40, 6});
  EXPECT_GT(lit, 20);
  EXPECT_LT(lit, 40);
  dc.selectPen(kov::platform::Pen::solid({255, 255, 255}, 2));
  const GdiPoint line[] = {{0, 20}, {10, 20}, {10, 30}};
  dc.polyline(line, 3);
  EXPECT_EQ(s.pixel(5, 20), 0xFFFFu);
  EXPECT_EQ(s.pixel(5, 21), 0xFFFFu);  // two pixels wide
  EXPECT_EQ(s.pixel(10, 25), 0xFFFFu);
  dc.ellipse(-1000000, -1000000, 1000000, 1000000);
  dc.polygon(nullptr, 3);
}

TEST(GdiTest, CirclesAndArcsKeepToTheSixteenBitCoordinates) {
  kov::platform::Surface s(40, 40, kov::platform::PixelFormat::RGB565);
  kov::platform::DeviceContext dc(s);
  dc.selectPen(kov::platform::Pen::solid({255, 0, 0}));
  dc.selectBrush(kov::platform::Brush::solid({0, 0, 255}));
  const kov::platform::Rect all{0, 0, 40, 40};
  // Twice 16379 stays below 32760: drawn. Twice 16380 reaches it: nothing, on any side.
  dc.ellipse(0, 0, 20, 16379);
  EXPECT_GT(countPixels(s, 0x001F, all), 0);
  const int corners[][4] = {{0, 0, 20, 16380}, {-16380, 0, 20, 20}, {0, -16380, 20, 20}, {0, 0, 16380, 20}};
  for (const auto& c : corners) {
    s.fill(nullptr, 0);
    dc.ellipse(c[0], c[1], c[2], c[3]);
    dc.arc(c[0], c[1], c[2], c[3], 20, 10, 10, 0);
    EXPECT_EQ(countPixels(s, 0, all), 40 * 40) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
  }
  s.fill(nullptr, 0);
  dc.arc(0, 0, 20, 20, 16380, 10, 10, 0);  // an end point past the limit
  EXPECT_EQ(countPixels(s, 0, all), 40 * 40);
}

}  // namespace
