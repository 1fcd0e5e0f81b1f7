// The rich-text documents and link tables, and the rich-text, picture and video views over
// the pictures and documents our writers make.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "menu/content_views.h"
#include "menu/menu_utils.h"
#include "menuwriters/briefing_writers.h"
#include "menuwriters/menu_writers.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "test_folder.h"

namespace {

namespace ws = kov::platform;

// Widens each byte to one code point without decoding UTF-8, so it suits ASCII text only. The cast
// to unsigned char keeps a byte of 0x80 or more from being sign-extended into a huge code point.
std::u32string u32(std::string_view s) {
  std::u32string out;
  for (char c : s) out.push_back(static_cast<unsigned char>(c));
  return out;
}

// Each row is parsed into a fresh document, and its whole text is compared after line breaks are
// made visible as "|".
TEST(RichTextDocumentTest, ReadsTextEscapesAndFormats) {
  struct Case {
    const char* rtf;
    const char* text;  // the text as UTF-8, "|" for a line break
  };
  const Case cases[] = {
      {"{\\rtf1 Hello\\par World}", "Hello|World"},
      {"{\\rtf1 a\\'e9b\\line c}",
       "a\xC3\xA9"
       "b|c"},
      {"{\\rtf1 {\\*\\generator Riched20;}{\\info{\\title T}}x}", "x"},
      {"{\\rtf1\\uc1 euro \\u8364?!}", "euro \xE2\x82\xAC!"},
      {"{\\rtf1 \\ldblquote q\\rdblquote  \\{b\\}\\\\}", "\"q\" {b}\\"},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f1 mono}", "mono"},
      {"plain\r\ntext", "plain|text"},
      {"{\\rtf1 cut \\'4", "cut "},
  };
  for (const Case& c : cases) {
    RichTextDocument document;
    document.parse(c.rtf);
    std::string text = document.utf8(0, document.text().size());
    for (char& ch : text)
      if (ch == '\n') ch = '|';
    EXPECT_EQ(text, c.text) << c.rtf;
  }
  // Font numbers are keys, not positions: Courier New is the table's second entry but is found
  // under 3. The table itself adds no text, so position 0 is already the "a".
  RichTextDocument fonts;
  fonts.parse("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f3\\fmodern Courier New;}}\\f3 a}");
  EXPECT_EQ(fonts.face(3), "Courier New");
  EXPECT_EQ(fonts.formatAt(0).font, 3);
  EXPECT_EQ(fonts.face(7), "Arial");  // not in the table
}

TEST(RichTextDocumentTest, LinksAreUnderlinedYellowRunsAndGroupsRestoreTheFormat) {
  RichTextDocument document;
  // The colour table's first entry is the empty one before the first semicolon. That makes \cf1
  // the yellow 255,255,0 and \cf2 the red.
  document.parse(
      "{\\rtf1{\\colortbl;\\red255\\green255\\blue0;\\red255\\green0\\blue0;}"
      "go {\\ul\\cf1 north gate} now {\\ul\\cf2 red}\\par {\\ul\\cf1 x}}");
  const std::u32string& text = document.text();
  const std::size_t gate = text.find(u32("gate"));
  ASSERT_NE(gate, std::u32string::npos);
  // The position may lie anywhere inside the link: starting from "gate" the run grows back to take
  // in "north ". The pair is half-open, so last - first is the length.
  const auto [first, last] = document.linkRun(gate);
  EXPECT_EQ(document.utf8(first, last - first), "north gate");
  EXPECT_FALSE(document.formatAt(text.find(u32("now"))).underline);  // the group ended
  // Underlined in another colour is no link; a link stops at the line break.
  const std::size_t red = text.find(u32("red"));
  // Where there is no link the run is empty, with both ends at the position asked for.
  EXPECT_EQ(document.linkRun(red), std::make_pair(red, red));
  const std::size_t x = text.find(U'x');
  EXPECT_EQ(document.linkRun(x), std::make_pair(x, x + 1));
}

TEST(RichTextDocumentTest, WholeWordFindAndReplaceKeepTheFormat) {
  RichTextDocument document;
  document.parse("{\\rtf1 a<header>b {\\b <header>} end}");
  // "end" matches because a blank and the end of the text bound it, while "en" is refused as part
  // of a longer word.
  const std::size_t at = document.findWholeWord(U"end");
  EXPECT_EQ(at, document.text().find(u32("end")));
  EXPECT_EQ(document.findWholeWord(U"en"), std::u32string::npos);
  // The first "<header>" touches the letters a and b, so the search passes over it and finds the
  // bold one between blanks.
  const std::size_t header = document.findWholeWord(U"<header>");
  ASSERT_NE(header, std::u32string::npos);
  document.replace(header, 8, "Mission 7");
  EXPECT_EQ(document.utf8(0, document.text().size()), "a<header>b Mission 7 end");
  // "Mission 7" is one character longer than the 8 it replaces. Offset 8 is therefore the added
  // "7", which must have taken on the bold format too.
  EXPECT_TRUE(document.formatAt(header + 8).bold);
}

TEST(LinkTableTest, RecordsTerminatorsAndPartialRecords) {
  std::vector<std::uint8_t> bytes =
      menuwriters::linkTableBytes({{"Convoy", 0x01020304, "\\Avi\\intro.avi"}, {"Alder", -2, "a.rtf"}});
  bytes.resize(1100);  // two records and a partial one
  // The first text fills its 256 bytes without a terminator.
  std::memset(bytes.data(), 'x', LinkRecord::kTextSize);
  const std::vector<LinkRecord> table = readLinkTable(bytes);
  ASSERT_EQ(table.size(), 2u);
  // Without a terminator the text stops at the field's width. The code and argument behind it are
  // still read correctly, as the memset touched the text field alone.
  EXPECT_EQ(table[0].text, std::string(256, 'x'));
  EXPECT_EQ(table[0].code, 0x01020304);
  EXPECT_EQ(table[0].argument, "\\Avi\\intro.avi");
  EXPECT_EQ(table[1].code, -2);
  // The lookup ignores case but needs the entire text, so "Ald" does not find "Alder". The result
  // points into the table and is valid only as long as the table is.
  EXPECT_EQ(findLink(table, "ALDER"), &table[1]);
  EXPECT_EQ(findLink(table, "Ald"), nullptr);
}

TEST(LinkTableTest, LinkPathsStayUnderTheirRoot) {
  const std::filesystem::path root = "world/Resource";
  struct Case {
    const char* argument;
    const char* resolved;  // null: refused
  };
  // A leading backslash counts as the root itself, backslashes become separators and "." parts
  // vanish. Climbing above the root, a drive letter, a server share and a path with nothing left
  // after its leading separator are all refused.
  const Case cases[] = {
      {"\\Avi\\intro.avi", "world/Resource/Avi/intro.avi"},
      {"Briefing/./Alder.rtf", "world/Resource/Briefing/Alder.rtf"},
      {"\\Briefing\\..\\..\\secret", nullptr},
      {"..", nullptr},
      {"C:\\Windows\\win.ini", nullptr},
      {"\\\\server\\share\\x", nullptr},
      {"", nullptr},
      {"\\", nullptr},
  };
  for (const Case& c : cases) {
    const auto path = resolveLinkPath(root, c.argument);
    if (!c.resolved) {
      EXPECT_FALSE(path.has_value()) << c.argument;
    } else {
      ASSERT_TRUE(path.has_value()) << c.argument;
      // generic_string() gives forward slashes on every platform, so one expected text serves them
      // all.
      EXPECT_EQ(path->generic_string(), c.resolved);
    }
  }
}

// A parent that records what the views send it.
class RecordingFrame : public ws::Window {
 public:
  // Messages are recorded and then still handed to the default handling, so the frame goes on
  // behaving as an ordinary window.
  ws::LRESULT windowProc(unsigned message, ws::WPARAM wParam, ws::LPARAM lParam) override {
    if (message == SkinMessage::kActivateFrame) activations.push_back(static_cast<int>(wParam));
    // For a link, lParam carries a pointer to the argument's characters. The text is copied into a
    // std::string here, so the record does not depend on the sender's buffer.
    if (message == CRichTextView::kLinkClicked)
      links.emplace_back(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
    return defWindowProc(message, wParam, lParam);
  }
  std::vector<int> activations;
  std::vector<std::pair<int, std::string>> links;
};

class ContentViewTest : public ::testing::Test {
 protected:
  // The menu files are written once for the whole suite and shared by its tests. A test that adds
  // files to the folder should use names of its own.
  static void SetUpTestSuite() {
    _folder = std::make_unique<TestFolder>("kov-views");
    ASSERT_TRUE(menuwriters::writeMenuFiles(_folder->path() / "Menu"));
  }
  static void TearDownTestSuite() { _folder.reset(); }
  void SetUp() override {
    ws::windowSystem().reset();
    setMenuDataRoot((_folder->path() / "Menu").string());
    ASSERT_TRUE(frame.create("Frame", "", 0, {0, 0, 640, 480}, nullptr));
  }
  // Views are locals of the test bodies, so they are gone before their parent frame is destroyed
  // here. The window system is reset only after that.
  void TearDown() override {
    frame.destroy();
    ws::windowSystem().reset();
    setMenuDataRoot("");
  }
  std::string writeDocument(const std::string& name, const std::string& text) {
    const std::filesystem::path path = _folder->path() / name;
    // EXPECT is used because ASSERT needs a function returning void.
    EXPECT_TRUE(ws::writeFileBytes(path, text));
    return path.string();
  }
  static std::unique_ptr<TestFolder> _folder;
  RecordingFrame frame;
};
std::unique_ptr<TestFolder> ContentViewTest::_folder;

TEST_F(ContentViewTest, TheHeaderMarkShowsTheHeaderText) {
  // The document's title is the mark itself, so the constructor's header text takes its place at
  // the very start. Loading the same file with a null header leaves the mark standing.
  const std::string file = writeDocument("head.rtf", menuwriters::briefingDocument("<header>", {"Text."}));
  CRichTextView view(&frame, &frame, 0, 0, 300, 200, file.c_str(), "Strike North");
  EXPECT_EQ(view.document().utf8(0, 12), "Strike North");
  ASSERT_EQ(view.loadFile(file.c_str(), nullptr), 1);
  EXPECT_EQ(view.document().utf8(0, 8), "<header>");
  // A missing file leaves the view as it was.
  EXPECT_EQ(view.loadFile((_folder->path() / "none.rtf").string().c_str(), "x"), 0);
  EXPECT_EQ(view.document().utf8(0, 8), "<header>");
}

TEST_F(ContentViewTest, ClickingTheMiddleOfALinkSendsItsCodeOnce) {
  const std::string file =
      writeDocument("links.rtf", menuwriters::briefingDocument("Title", {"Attack [the convoy] now."}));
  // The link table has the document's name with the extension .brl and must exist before the view
  // loads the document. "THE CONVOY" differs in case from the document's text on purpose.
  ASSERT_TRUE(
      ws::writeFileBytes(_folder->path() / "links.brl",
                         menuwriters::linkTableBytes({{"Alder", 0, "a.rtf"}, {"THE CONVOY", 1, "\\Avi\\c.avi"}})));
  CRichTextView view(&frame, &frame, 0, 0, 400, 200, file.c_str(), nullptr);
  ASSERT_EQ(view.links().size(), 2u);
  // Find the link's extent on the second line by probing across it.
  const int y = view.lineTop(1) + 3;
  // The extent is measured rather than computed, so the test does not depend on the font's widths.
  int left = -1, right = -1;
  for (int x = 0; x < 400; ++x)
    if (view.linkAtPoint(x, y) != std::u32string::npos) {
      if (left < 0) left = x;
      right = x;
    }
  ASSERT_GE(left, 0);
  EXPECT_EQ(view.linkAtPoint(left - 2, y), std::u32string::npos);
  view.sendMessage(ws::WM_LBUTTONDOWN, 0, ws::makeLParam((left + right) / 2, y));
  EXPECT_EQ(frame.links, (std::vector<std::pair<int, std::string>>{{1, "\\Avi\\c.avi"}}));
  // Plain text sends nothing.
  view.sendMessage(ws::WM_LBUTTONDOWN, 0, ws::makeLParam(view.formatRect().left + 2, y));
  EXPECT_EQ(frame.links.size(), 1u);

  // Without its link table the same click does nothing.
  std::filesystem::remove(_folder->path() / "links.brl");
  // The table is read along with the document, so the file is loaded again after the table is
  // removed.
  ASSERT_EQ(view.loadFile(file.c_str(), nullptr), 1);
  EXPECT_TRUE(view.links().empty());
  view.sendMessage(ws::WM_LBUTTONDOWN, 0, ws::makeLParam((left + right) / 2, y));
  EXPECT_EQ(frame.links.size(), 1u);
}

TEST_F(ContentViewTest, ScrollingByLinesPagesAndThumb) {
  std::vector<std::string> lines;
  for (int i = 0; i < 60; ++i) lines.push_back("Line " + std::to_string(i));
  const std::string file = writeDocument("long.rtf", menuwriters::briefingDocument("Long", lines));
  CRichTextView view(&frame, &frame, 0, 0, 300, 120, file.c_str(), nullptr);
  ASSERT_NE(view.scrollBar(), nullptr);
  const int n = view.lineCount();
  EXPECT_EQ(n, 62);  // title, 60 lines and the empty last paragraph
  int minimum = 0, maximum = 0;
  view.scrollBar()->getRange(&minimum, &maximum);
  // With 62 lines the maximum is 64 less linesPerPageLessOne().
  EXPECT_EQ(maximum, n - view.linesPerPageLessOne() + 2);

  view.sendMessage(ws::WM_KEYDOWN, ws::kVkDown);
  EXPECT_EQ(view.firstVisibleLine(), 1);
  view.sendMessage(ws::WM_KEYDOWN, ws::kVkNext);
  const int paged = view.firstVisibleLine();
  EXPECT_GT(paged, 2);
  EXPECT_EQ(view.scrollBar()->getPos(), paged);
  // Page up goes back to the first line of the page above, short of where page down began.
  view.sendMessage(ws::WM_KEYDOWN, ws::kVkPrior);
  EXPECT_GT(view.firstVisibleLine(), 1);
  EXPECT_LT(view.firstVisibleLine(), paged);
  view.sendMessage(ws::WM_KEYDOWN, ws::kVkPrior);
  EXPECT_EQ(view.firstVisibleLine(), 0);
  // The message carries the thumb's position in the high word of wParam and the scroll code in the
  // low word.
  view.sendMessage(ws::WM_VSCROLL, 20u << 16 | CSkinScrollBar::kThumb);
  EXPECT_EQ(view.firstVisibleLine(), 20);
  // Paging down stops once the last line is in view.
  for (int i = 0; i < 40; ++i) view.sendMessage(ws::WM_KEYDOWN, ws::kVkNext);
  EXPECT_LE(view.lineTop(n - 1), view.formatRect().bottom - 20);
  const int end = view.firstVisibleLine();
  view.sendMessage(ws::WM_KEYDOWN, ws::kVkDown);
  EXPECT_EQ(view.firstVisibleLine(), end);
  view.sendMessage(ws::WM_KEYDOWN, ws::kVkUp);
  // One step up shows at once, so the surplus page downs were not stored up beyond the end.
  EXPECT_EQ(view.firstVisibleLine(), end - 1);
}

TEST_F(ContentViewTest, ViewsTellTheirFrameOfTheFocus) {
  CRichTextView text(&frame, &frame, 0, 0, 100, 100, nullptr, nullptr);
  EXPECT_EQ(frame.activations, (std::vector<int>{1}));  // a new view takes the focus
  CPictureView picture(&frame, &frame, 100, 0, 200, 100, nullptr);
  // The old view reports losing the focus (0) before the new one reports gaining it (1).
  EXPECT_EQ(frame.activations, (std::vector<int>{1, 0, 1}));
  text.sendMessage(SkinMessage::kTakeFocus);
  EXPECT_EQ(ws::windowSystem().focus(), text.handle());
  frame.activations.clear();
  text.sendMessage(SkinMessage::kTakeFocus);  // already focused: nothing
  EXPECT_TRUE(frame.activations.empty());
}

TEST_F(ContentViewTest, PictureZoomSteps) {
  CPictureView view(&frame, &frame, 0, 0, 40, 40, nullptr);
  const auto click = [&](unsigned button, int times) {
    for (int i = 0; i < times; ++i) view.sendMessage(button, 0, ws::makeLParam(5, 5));
  };
  // Without the zoom flag clicks only take the focus.
  frame.setFocus();
  click(ws::WM_LBUTTONDOWN, 1);
  EXPECT_EQ(view.zoom(), 1.0f);
  EXPECT_EQ(ws::windowSystem().focus(), view.handle());
  view.zoomEnabled = true;
  std::vector<float> zooms;
  for (int i = 0; i < 10; ++i) {
    click(ws::WM_LBUTTONDOWN, 1);
    zooms.push_back(view.zoom());
  }
  // From 1 the zoom goes to 2, then rises by 2 up to 16, where further clicks change nothing.
  EXPECT_EQ(zooms, (std::vector<float>{2, 4, 6, 8, 10, 12, 14, 16, 16, 16}));
  zooms.clear();
  for (int i = 0; i < 12; ++i) {
    click(ws::WM_RBUTTONDOWN, 1);
    zooms.push_back(view.zoom());
  }
  // Going down, the steps of 2 end at 2. After that each click halves the zoom until it stays at
  // 0.125.
  EXPECT_EQ(zooms, (std::vector<float>{14, 12, 10, 8, 6, 4, 2, 1, 0.5f, 0.25f, 0.125f, 0.125f}));
  zooms.clear();
  for (int i = 0; i < 5; ++i) {
    click(ws::WM_LBUTTONDOWN, 1);
    zooms.push_back(view.zoom());
  }
  // Starting from 0.125, the zoom doubles until it reaches 2 and then adds 2 again.
  EXPECT_EQ(zooms, (std::vector<float>{0.25f, 0.5f, 1, 2, 4}));
}

TEST_F(ContentViewTest, APictureIsDrawnScaledInTheMiddleAndAMissingOneIsBlack) {
  const std::filesystem::path file = _folder->path() / "red.bmp";
  ASSERT_TRUE(ws::writeBmp(file.string(), menuwriters::solid(4, 6, 255, 0, 0)));
  CPictureView view(&frame, &frame, 0, 0, 20, 20, file.string().c_str());
  int w = 0, h = 0;
  view.getPictureSize(&w, &h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 6);
  view.zoomEnabled = true;
  view.sendMessage(ws::WM_LBUTTONDOWN);  // zoom 2: 8 x 12 at (6, 4)
  ws::Surface target(20, 20, menuPixelFormat());
  view.draw(target, 0, 0, 20, 20);
  const std::uint32_t red = ws::packColor(target.format(), 255, 0, 0);
  // The 8 x 12 picture is centred in 20 x 20: (20 - 8) / 2 = 6 and (20 - 12) / 2 = 4. It covers x
  // 6 to 13 and y 4 to 15, so the first and last red pixels are checked along with black ones just
  // outside.
  EXPECT_EQ(target.pixel(6, 4), red);
  EXPECT_EQ(target.pixel(13, 15), red);
  EXPECT_EQ(target.pixel(5, 4), 0u);
  EXPECT_EQ(target.pixel(14, 16), 0u);
  // A new picture starts at zoom 1; a missing one leaves the view black.
  EXPECT_EQ(view.setPicture((_folder->path() / "none.bmp").string().c_str()), 1);
  EXPECT_EQ(view.zoom(), 1.0f);
  view.getPictureSize(&w, &h);
  EXPECT_EQ(w + h, 0);
  view.draw(target, 0, 0, 20, 20);
  // The target still held red at this point from the first draw, so black here shows that the view
  // paints its background even without a picture.
  EXPECT_EQ(target.pixel(10, 10), 0u);
}

TEST_F(ContentViewTest, AVideoViewRefusesAMovieItCannotPlay) {
  CVideoView view(&frame, &frame, 0, 0, 160, 120, nullptr);
  AVIPlayRequest request;
  request.file = (_folder->path() / "none.avi").string();
  // A refused movie gives 0 and is not left in the queue, yet the view holds the focus afterwards.
  EXPECT_EQ(view.play(request), 0);
  EXPECT_EQ(view.queueLength(), 0u);
  EXPECT_EQ(ws::windowSystem().focus(), view.handle());
  EXPECT_EQ(ws::windowSystem().cursor(), ws::WindowSystem::Cursor::Arrow);  // the wait cursor is gone
}

}  // namespace
