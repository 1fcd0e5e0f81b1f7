// The credits: the text reader's segments, styles and limits, the picture reader, the fade
// arithmetic and a run ended by a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/credits_wnd.h"
#include "menuwriters/menu_writers.h"

namespace {

const char* const kFonts = "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times;}}\r\n";

struct Seg {
  std::string text;
  int font, bold, size, lineEnd;
  bool operator==(const Seg&) const = default;
};

std::vector<Seg> segmentsOf(const std::string& body) {
  CreditsText t;
  t.parse(std::string(kFonts) + body);
  std::vector<Seg> out;
  for (const CreditsSegment& s : t.segments()) out.push_back({s.text, s.font, s.bold, s.size, s.lineEnd});
  return out;
}

TEST(CreditsTextTest, LinesBecomeSegmentsByTheControlWords) {
  struct Case {
    const char* line;
    std::vector<Seg> segments;
  };
  const std::vector<Case> cases = {
      {"Hello \\b World\\par", {{"Hello ", 0, 0, 0, 0}, {"World", 0, 1, 0, 1}}},
      {"Text\\line", {{"Text", 0, 0, 0, 1}, {"", 0, 0, 0, 1}}},
      {"a {brace} b", {{"a {brace} b", 0, 0, 0, 1}}},
      {"caf\\'e9", {{"caf\xC3\xA9", 0, 0, 0, 1}}},
      {"\\fs40 Title\\par", {{"Title", 0, 0, 40, 1}}},
      {"\\f1\\b Bold\\b0  plain", {{"Bold", 1, 1, 0, 0}, {" plain", 1, 0, 0, 1}}},
      {"\\ldblquote Quoted\\rdblquote", {{"\"Quoted\"", 0, 0, 0, 1}}},
      // Font numbers past the table's ten are ignored.
      {"\\f12 Same\\par", {{"Same", 0, 0, 0, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(segmentsOf(c.line), c.segments) << c.line;
  // A line beginning with a brace is dropped with the one after it.
  EXPECT_EQ(segmentsOf("}\r\ngone\r\nkept\r\n"), (std::vector<Seg>{{"kept", 0, 0, 0, 1}}));
  // Without a font table there is no text.
  CreditsText none;
  none.parse("Hello\r\nWorld\r\n");
  EXPECT_TRUE(none.segments().empty());
}

TEST(CreditsTextTest, StylesAreSharedAndTheTablesLimitsHold) {
  CreditsText t;
  t.parse(std::string(kFonts) + "\\fs30 One\\par\r\n\\fs30 Two\\par\r\n\\b Three\\par\r\n");
  ASSERT_EQ(t.segments().size(), 3u);
  EXPECT_EQ(t.styles().size(), 2u);
  EXPECT_EQ(t.segments()[0].style, t.segments()[1].style);
  EXPECT_EQ(t.styles()[0].face, "Arial");
  EXPECT_EQ(t.fontCount(), 2);

  std::string many(kFonts);
  for (int i = 0; i < 600; ++i) many += "\\fs" + std::to_string(10 + i) + " Line" + std::to_string(i) + "\r\n";
  t.parse(many);
  EXPECT_EQ(static_cast<int>(t.segments().size()), CreditsText::kMaxSegments);
  EXPECT_EQ(static_cast<int>(t.styles().size()), CreditsText::kMaxStyles);
  for (const CreditsSegment& s : t.segments()) EXPECT_LT(s.style, CreditsText::kMaxStyles);
}

TEST(CreditsTextTest, PicturesAndFades) {
  CreditsPicture p;
  const std::vector<std::uint8_t> bytes = menuwriters::creditsPictureBytes(0);
  ASSERT_TRUE(p.read(bytes));
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.height, 480);
  // Cut files and other depths are refused.
  EXPECT_FALSE(p.read(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 2000)));
  std::vector<std::uint8_t> deep = bytes;
  deep[28] = 24;
  EXPECT_FALSE(p.read(deep));
  EXPECT_FALSE(p.read({}));
  // 50 steps toward black and back.
  EXPECT_EQ(creditsFadeOut(0x00FF8040, 0, 0, 50), 0x00FF8040u);
  EXPECT_EQ(creditsFadeOut(0x00FF8040, 0, 25, 50), 0x00804020u);
  EXPECT_EQ(creditsFadeOut(0x00FF8040, 0, 50, 50), 0u);
  EXPECT_EQ(creditsFadeIn(0x00FF8040, 0, 50, 50), 0x00FF8040u);
  EXPECT_EQ(creditsFadeIn(0x00FF8040, 0x00FFFFFF, 0, 50), 0x00FFFFFFu);
}

}  // namespace
