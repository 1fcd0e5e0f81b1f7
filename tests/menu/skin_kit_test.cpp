// The skinned control kit under scripted mouse and keys on a virtual clock, over the
// pictures our writer makes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kernel/uplink.h"
#include "menu/menu_utils.h"
#include "menu/skin_button.h"
#include "menu/skin_combo_box.h"
#include "menu/skin_edit.h"
#include "menu/skin_frame_wnd.h"
#include "menu/skin_list_box.h"
#include "menu/skin_scroll_bar.h"
#include "menuwriters/menu_writers.h"
#include "platform/app_loop.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/time.h"
#include "test_folder.h"

namespace {

namespace ws = kov::platform;

// Turns what the controls report into values that can be compared, so the tests can check a whole
// sequence of notifications at once. A test sends mouse or key messages straight to a control, the
// control notifies the recording parent, and the expectations read the parent's notes and scroll
// reports or the control's own state. Time moves only when a test advances the virtual clock, and
// timers are delivered only when messages are pumped. Painting tests draw the window tree into a
// surface and compare single pixels with the pictures that were loaded.
struct Note {
  int code;
  int low;
  ws::WindowHandle from;
  bool operator==(const Note&) const = default;
};

// The parent of the controls: a 640 x 480 window that records their notifications and
// scroll reports.
class RecordingParent : public ws::Window {
 public:
  // Recording comes before the default handling and never replaces it, so the parent only listens.
  // A control whose position or selection changes in a test has therefore changed it by itself.
  ws::LRESULT windowProc(unsigned message, ws::WPARAM wParam, ws::LPARAM lParam) override {
    if (message == ws::WM_COMMAND)
      notes.push_back({ws::hiWord(wParam), ws::loWord(wParam), static_cast<ws::WindowHandle>(lParam)});
    if (message == ws::WM_VSCROLL || message == ws::WM_HSCROLL) scrolls.push_back(static_cast<std::uint32_t>(wParam));
    return defWindowProc(message, wParam, lParam);
  }
  // Keeps the order of arrival but drops the low word. Tests that care about the reported index
  // compare whole notes instead.
  std::vector<int> codes(ws::WindowHandle from) const {
    std::vector<int> out;
    for (const Note& n : notes)
      if (n.from == from) out.push_back(n.code);
    return out;
  }
  std::vector<Note> notes;
  std::vector<std::uint32_t> scrolls;
};

// Each test gets its own clock and parent window, while the written pictures are shared by the
// whole suite. Controls are locals of the test body, so they are gone before TearDown destroys the
// parent.
class SkinKitTest : public ::testing::Test {
 protected:
  // Writing the pictures once per suite is enough because the tests only read them. A fixture
  // derived from this one is a suite of its own, so this runs again for it and fills the same
  // static pointer.
  static void SetUpTestSuite() {
    _folder = std::make_unique<TestFolder>("kov-kit");
    ASSERT_TRUE(menuwriters::writeMenuFiles(_folder->path() / "Menu"));
  }
  static void TearDownTestSuite() { _folder.reset(); }
  // The data root has to be set before a test loads anything, since names such as
  // "Bmp\\Misc\\edit.bmp" are relative to it. The parent is created after the reset, so it belongs
  // to the fresh window system.
  void SetUp() override {
    ws::windowSystem().reset();
    setMenuDataRoot((_folder->path() / "Menu").string());
    ASSERT_TRUE(parent.create("Test", "", 0, {0, 0, 640, 480}, nullptr));
  }
  void TearDown() override {
    parent.destroy();
    ws::windowSystem().reset();
    setMenuDataRoot("");
  }
  // Delivers everything due now (timers included), as the message loop does.
  void pump() {
    // The limit of 1000 messages ends the loop even if handling a message keeps producing another
    // one, so a test fails instead of hanging.
    ws::Message m;
    for (int guard = 0; guard < 1000 && ws::windowSystem().peekMessage(&m); ++guard)
      ws::windowSystem().dispatchMessage(m);
  }
  // Goes one millisecond at a time and pumps after each, so a timer due at 250 ms is handled when
  // the clock stands at 250. A single jump would handle it late and blur the exact counts the
  // tests expect.
  void advance(int ms) {
    for (int i = 0; i < ms; ++i) {
      clock.advanceMilliseconds(1);
      pump();
    }
  }
  // Coordinates are relative to the window that receives the message, so a point beyond its size
  // stands for a mouse outside it.
  static ws::LPARAM at(int x, int y) { return ws::makeLParam(x, y); }
  static Picture picture(const char* name) { return loadMenuPicture(std::string("Bmp\\Misc\\") + name); }

  static std::unique_ptr<TestFolder> _folder;
  ws::ManualTimeSource clock{1000000};
  // Must stay below the clock it is built on. Members are destroyed in reverse order, so this one
  // ends while the clock still exists.
  ws::ScopedTimeSource scopedClock{clock};
  RecordingParent parent;
};
std::unique_ptr<TestFolder> SkinKitTest::_folder;

TEST_F(SkinKitTest, AButtonReleasedOutsideSendsPressAndReleaseButNoClick) {
  // Codes 17, 18 and 19 are press, release and click. The button is 96 wide, so x = 200 is
  // outside.
  CSkinButton button;
  ASSERT_EQ(button.create(&parent, 10, 10, "Bmp\\Misc\\bCnfrm"), 1);
  EXPECT_EQ(button.rect().width(), 96);
  button.sendMessage(ws::WM_LBUTTONDOWN, 0, at(5, 5));
  button.sendMessage(ws::WM_MOUSEMOVE, 0, at(200, 5));
  button.sendMessage(ws::WM_LBUTTONUP, 0, at(200, 5));
  EXPECT_EQ(parent.codes(button.handle()), (std::vector<int>{17, 18}));
  parent.notes.clear();
  // Back over the button (its right edge counts) the release clicks.
  button.sendMessage(ws::WM_LBUTTONDOWN, 0, at(5, 5));
  // Leaving with the button held reports 18 and coming back reports 17 again. The release then
  // adds 18 and 19, which makes the five codes expected below.
  button.sendMessage(ws::WM_MOUSEMOVE, 0, at(200, 5));
  // 96 is the width itself, one past the last pixel column 95, so this pins the inclusive edge.
  button.sendMessage(ws::WM_MOUSEMOVE, 0, at(96, 26));
  button.sendMessage(ws::WM_LBUTTONUP, 0, at(96, 26));
  EXPECT_EQ(parent.codes(button.handle()), (std::vector<int>{17, 18, 17, 18, 19}));
  // The release must give the mouse back, or later input would still go to this button.
  EXPECT_EQ(ws::windowSystem().capture(), 0u);
  // Without pictures a button is 50 x 50.
  CSkinButton bare;
  // Missing pictures do not make the creation fail: it still returns 1 and falls back to a fixed
  // size.
  ASSERT_EQ(bare.create(&parent, 0, 0, "Bmp\\Misc\\none"), 1);
  EXPECT_EQ(bare.rect(), (ws::Rect{0, 0, 50, 50}));
  EXPECT_EQ(bare.create(&parent, 0, 0, nullptr), 0);  // the window exists
}

TEST_F(SkinKitTest, AnAutoRepeatButtonClicksEveryFiftyMillisecondsAfterTheDelay) {
  CSkinButton button;
  ASSERT_EQ(button.create(&parent, 0, 0, "Bmp\\Misc\\ScrUp"), 1);
  button.setAutoRepeat(true);
  const auto clicks = [&] {
    // Adds one for each 19, so the presses and releases in the same list do not count.
    int n = 0;
    for (int c : parent.codes(button.handle())) n += c == 19;
    return n;
  };
  button.sendMessage(ws::WM_LBUTTONDOWN, 0, at(2, 2));
  // One millisecond short of the first tick, which together with the next step pins it to exactly
  // 250 ms.
  advance(249);
  EXPECT_EQ(clicks(), 0);  // the 200 ms delay, then the first tick at 250 ms
  advance(1);
  EXPECT_EQ(clicks(), 1);
  // Brings the time since the press to 1000 ms. Ticks fall at 250, 300 and so on up to 1000, which
  // is (1000 - 250) / 50 + 1 = 16.
  advance(750);
  EXPECT_EQ(clicks(), 16);  // one more every 50 ms up to one second
  button.sendMessage(ws::WM_LBUTTONUP, 0, at(2, 2));
  advance(200);
  EXPECT_EQ(clicks(), 16);  // nothing on release, no tick after it
  // A quick click sends exactly one 19, on release.
  parent.notes.clear();
  button.sendMessage(ws::WM_LBUTTONDOWN, 0, at(2, 2));
  // The release comes at 100 ms, before the delay is over, so no repeated click has been sent and
  // the release has to send the only one.
  advance(100);
  button.sendMessage(ws::WM_LBUTTONUP, 0, at(2, 2));
  // Runs to 400 ms after the press, well past the 250 ms of a first tick, so a timer left running
  // would show up as an extra 19.
  advance(300);
  EXPECT_EQ(parent.codes(button.handle()), (std::vector<int>{17, 18, 19}));
}

class EditTest : public SkinKitTest {
 protected:
  void SetUp() override {
    SkinKitTest::SetUp();
    font = createFittedFont(11);
    ASSERT_NE(font, nullptr);
  }
  // Sends characters directly, without key presses before them. The cast keeps a char above 127
  // from becoming a huge value through sign extension.
  void type(CSkinEdit& edit, const std::string& keys) {
    for (char c : keys) edit.sendMessage(ws::WM_CHAR, static_cast<unsigned char>(c));
  }
  std::shared_ptr<ws::Font> font;
};

TEST_F(EditTest, TheFieldTakesItsCharactersUpToItsLimitAndWidth) {
  CSkinEdit edit;
  ASSERT_EQ(edit.create(&parent, 0, 0, picture("edit.bmp"), font, 8, "ab"), 1);
  edit.setFocus();
  EXPECT_EQ(parent.codes(edit.handle()), (std::vector<int>{11}));
  // Moves the caret behind the initial "ab", so that the typed characters are appended.
  edit.sendMessage(ws::WM_KEYDOWN, ws::kVkEnd);
  type(edit, "c!d ");
  EXPECT_EQ(edit.getText(), "abcd ");  // "!" is refused, the blank taken
  // Five characters are already there and the limit is 8, so "efg" fits and "hij" is refused one
  // by one. The text in front stays as it was.
  type(edit, "efghij");
  EXPECT_EQ(edit.getText(), "abcd efg");  // at most 8 characters
  edit.sendMessage(ws::WM_KEYDOWN, ws::kVkHome);
  edit.sendMessage(ws::WM_KEYDOWN, ws::kVkDelete);
  EXPECT_EQ(edit.getText(), "bcd efg");
  edit.sendMessage(ws::WM_KEYDOWN, ws::kVkEnd);
  // Backspace arrives as a character, while Delete above arrives as a key press. The two take
  // different ways through the field.
  edit.sendMessage(ws::WM_CHAR, ws::kVkBack);
  EXPECT_EQ(edit.getText(), "bcd ef");
  // Enter, Tab and Escape are reported to the parent as 13, 14 and 15. The list below also shows
  // that ordinary typing and deleting sent no notification, since only the 11 from gaining the
  // focus comes before them.
  type(edit, "\r\t\x1b");
  EXPECT_EQ(parent.codes(edit.handle()), (std::vector<int>{11, 13, 14, 15}));

  // A field whose text fills its width refuses one more character; one that is not
  // editable shows the beginning of a longer text.
  CSkinEdit narrow;
  // A limit of -1 sets no count, so only the 30 pixel width can stop the typing.
  ASSERT_EQ(narrow.create(&parent, 0, 30, cropPicture(picture("edit.bmp"), 30, 20), font, -1, ""), 1);
  narrow.setFocus();
  type(narrow, "WWWWWWWWWWWW");
  const std::string full = narrow.getText();
  // Without this check a field that refused everything would pass the two size checks that follow.
  EXPECT_FALSE(full.empty());
  EXPECT_LT(full.size(), 12u);
  EXPECT_LE(font->textWidth(full), 30);
  // The width check applies to typing into an editable field. Once it is not editable, setText
  // accepts all twelve characters although fewer of them fitted before.
  narrow.setEditable(false);
  EXPECT_EQ(narrow.setText("WWWWWWWWWWWW"), 1);
  // Its window text goes with the window and comes back at the next create.
  narrow.destroy();
  EXPECT_EQ(narrow.getText(), "WWWWWWWWWWWW");
}

TEST_F(SkinKitTest, ListsHoldTheirItemsSelectAndScroll) {
  auto font = createFittedFont(11);
  CSkinListBox list;
  // The 5 is the number of visible rows, which the scroll positions below depend on.
  ASSERT_EQ(list.create(&parent, nullptr, 0, 0, 5, picture("ListBack.bmp"), picture("ListRow.bmp"), nullptr, font), 1);
  EXPECT_EQ(list.rowHeight(), 20);
  static const char* kText = "item";
  // Each call returns the index of the new item, and a full list returns -1 without changing the
  // count.
  for (int i = 0; i < CSkinListBox::kMaxItems; ++i) ASSERT_EQ(list.addItem(kText), i);
  EXPECT_EQ(list.addItem(kText), -1);  // the 1023rd
  EXPECT_EQ(list.getCount(), 1022);
  list.clear();
  for (int i = 0; i < 20; ++i) list.addItem(kText);
  // The list scrolls just far enough to show the selected row at the bottom: 19 - 5 + 1 = 15.
  EXPECT_EQ(list.setSelection(19), 19);
  EXPECT_EQ(list.getTopIndex(), 15);
  parent.notes.clear();
  // Any negative index checked here ends as -1, meaning no selection. The notification carries it
  // in a 16 bit word, so the parent sees 65535.
  EXPECT_EQ(list.setSelection(-5), -1);
  ASSERT_EQ(parent.notes.size(), 1u);
  EXPECT_EQ(parent.notes[0], (Note{16, 65535, list.handle()}));
  EXPECT_EQ(list.setSelection(-5), -1);
  EXPECT_EQ(parent.notes.size(), 1u);  // no change, no report
  // Keys move the selection; a press selects the row under it.
  list.sendMessage(ws::WM_KEYDOWN, ws::kVkHome);
  // Home selects item 0 and the page key moves on by the five visible rows, to 5.
  list.sendMessage(ws::WM_KEYDOWN, ws::kVkNext);
  EXPECT_EQ(list.getSelection(), 5);
  // With 20 items and 5 rows the last possible top index is 15, so 30 is cut back to it.
  EXPECT_EQ(list.setTopIndex(30), 0);
  EXPECT_EQ(list.getTopIndex(), 15);
  // 45 / 20 is row 2 of the visible ones, and with item 15 on top that is item 17.
  list.sendMessage(ws::WM_LBUTTONDOWN, 0, at(10, 45));
  EXPECT_EQ(list.getSelection(), 17);
}

TEST_F(SkinKitTest, TheScrollBarStepsDragsAndKeepsAZeroRangeAtTheStart) {
  CSkinScrollBar bar;
  // The second window is the one that gets the scroll reports; here it is the parent too. The four
  // numbers are left, top, right and bottom, so the bar is 14 wide and 200 high.
  ASSERT_EQ(bar.create(&parent, &parent, true, 600, 0, 614, 200, picture("ScrTrack.bmp"), picture("ScrThumb.bmp"),
                       "Bmp\\Misc\\ScrDown", "Bmp\\Misc\\ScrUp"),
            1);
  // 200 - 14 - 24 - 14 = 148 free pixels.
  EXPECT_EQ(bar.freeTrack(), 148);
  EXPECT_EQ(bar.endButton().rect().top, 186);
  bar.setRange(0, 10, true);
  bar.setLineStep(3);
  bar.setPos(9, true);
  // A step that would leave the range is dropped, not cut back: 9 + 3 = 12 leaves the position at
  // 9 and does not move it to 10. A report is sent all the same, with the position in the high
  // word and 4 in the low word.
  bar.endButton().sendMessage(ws::WM_LBUTTONDOWN, 0, at(2, 2));
  bar.endButton().sendMessage(ws::WM_LBUTTONUP, 0, at(2, 2));
  EXPECT_EQ(bar.getPos(), 9);  // 12 is outside the range
  ASSERT_FALSE(parent.scrolls.empty());
  EXPECT_EQ(parent.scrolls.back(), (9u << 16) | 4u);
  // The bar moves itself from 9 to 6, as the recording parent never sets a position in answer to a
  // report.
  bar.startButton().sendMessage(ws::WM_LBUTTONDOWN, 0, at(2, 2));
  bar.startButton().sendMessage(ws::WM_LBUTTONUP, 0, at(2, 2));
  EXPECT_EQ(bar.getPos(), 6);

  // A bar of 100 free pixels over range 5: the thumb at the middle gives 2 (2.5 rounds
  // down), at 51 pixels 3.
  CSkinScrollBar drag;
  ASSERT_EQ(drag.create(&parent, &parent, true, 500, 0, 514, 152, picture("ScrTrack.bmp"), picture("ScrThumb.bmp"),
                        "Bmp\\Misc\\ScrDown", "Bmp\\Misc\\ScrUp"),
            1);
  ASSERT_EQ(drag.freeTrack(), 100);
  drag.setRange(0, 5, true);
  // Scroll reports do not record their sender, so those of the first bar have to go before this
  // one is checked.
  parent.scrolls.clear();
  drag.sendMessage(ws::WM_LBUTTONDOWN, 0, at(5, 14));  // on the thumb's top
  // The thumb was gripped at its very top, so the distance moved is also its offset on the track:
  // 50 * 5 / 100 = 2.5.
  drag.sendMessage(ws::WM_MOUSEMOVE, 0, at(5, 14 + 50));
  EXPECT_EQ(drag.offset(), 2);
  drag.sendMessage(ws::WM_MOUSEMOVE, 0, at(5, 14 + 51));
  EXPECT_EQ(drag.offset(), 3);
  drag.sendMessage(ws::WM_LBUTTONUP, 0, at(5, 14 + 51));
  // One report for each new position. The press and the release add none.
  EXPECT_EQ(parent.scrolls, (std::vector<std::uint32_t>{(2u << 16) | 4u, (3u << 16) | 4u}));
  // Paging below the thumb sends page steps toward the end.
  parent.scrolls.clear();
  // Sent to the bar itself and not to its end button, so it counts as a press below the thumb. The
  // report has code 3 and a zero high word, so it carries no position.
  drag.sendMessage(ws::WM_LBUTTONDOWN, 0, at(5, 140));
  drag.sendMessage(ws::WM_LBUTTONUP, 0, at(5, 140));
  EXPECT_EQ(parent.scrolls, (std::vector<std::uint32_t>{3u}));

  // No range, or no free track: no division, the thumb stays at the start.
  CSkinScrollBar flat;
  // Two buttons of 14 and a thumb of 24 use up all 52 pixels, which leaves nothing to divide by.
  ASSERT_EQ(flat.create(&parent, &parent, true, 400, 0, 414, 52, picture("ScrTrack.bmp"), picture("ScrThumb.bmp"),
                        "Bmp\\Misc\\ScrDown", "Bmp\\Misc\\ScrUp"),
            1);
  EXPECT_EQ(flat.freeTrack(), 0);
  flat.setRange(0, 10, true);
  flat.setPos(7, true);
  EXPECT_EQ(flat.thumbPosition(), 14);
  flat.sendMessage(ws::WM_LBUTTONDOWN, 0, at(5, 15));
  // Dragging cannot change the position here because no pixel of the track stands for another
  // value, so the 7 set above survives.
  flat.sendMessage(ws::WM_MOUSEMOVE, 0, at(5, 40));
  flat.sendMessage(ws::WM_LBUTTONUP, 0, at(5, 40));
  EXPECT_EQ(flat.getPos(), 7);
  // Equal ends give a range of zero, the other case where the thumb position would divide by zero.
  // It stays at 14, right below the start button.
  bar.setRange(3, 3, true);
  EXPECT_EQ(bar.thumbPosition(), 14);
}

TEST_F(SkinKitTest, ComboBoxesDropDownOrUpAndReportTheChoice) {
  auto font = createFittedFont(11);
  const std::string rows = menuPath("Bmp\\Misc\\CmbRows.bmp"), selected = menuPath("Bmp\\Misc\\CmbSel.bmp");
  struct Case {
    int y;
    bool up;
    bool grid;
  };
  // At y = 20 there is room below for the list. At y = 440 the closed box ends at 458, and four
  // rows do not fit above the bottom of the 480 high parent, so the list has to open upwards.
  for (const Case c : {Case{20, false, false}, Case{440, true, false}, Case{20, false, true}, Case{440, true, true}}) {
    parent.notes.clear();
    std::unique_ptr<CSkinComboBox> combo =
        c.grid ? std::make_unique<CSkinGridComboBox>() : std::make_unique<CSkinComboBox>();
    ASSERT_EQ(combo->create(&parent, 30, c.y, font, picture("CmbFrame.bmp"), picture("CmbEdit.bmp"),
                            "Bmp\\Misc\\CmbBut", rows, 4, selected),
              1);
    EXPECT_EQ(combo->rect(), (ws::Rect{30, c.y, 30 + 140 + 18, c.y + 18}));
    const int listHeight = combo->list().background()->height();
    // A row is the font's line height plus 2, and the grid variant has one more pixel for the
    // whole list.
    EXPECT_EQ(listHeight, (font->lineHeight() + 2) * 4 + (c.grid ? 1 : 0));
    EXPECT_EQ(dynamic_cast<CSkinGridList*>(&combo->list()) != nullptr, c.grid);
    combo->addItem("Alpha");
    combo->addItem("Bravo");
    combo->addItem("Charlie");
    // The list opens on the press already, so the state is checked before the release.
    combo->button().sendMessage(ws::WM_LBUTTONDOWN, 0, at(3, 3));
    EXPECT_TRUE(combo->dropped());
    EXPECT_EQ(combo->droppedUp(), c.up);
    // When it opens upwards only the top moves. The bottom stays at y + 18, because the height
    // grows by the same listHeight + 1.
    EXPECT_EQ(combo->rect().top, c.up ? c.y - listHeight - 1 : c.y);
    EXPECT_EQ(combo->rect().height(), listHeight + 18 + 1);
    combo->button().sendMessage(ws::WM_LBUTTONUP, 0, at(3, 3));
    // The open list holds the mouse after the button is released, so the next release anywhere
    // reaches it.
    EXPECT_EQ(ws::windowSystem().capture(), combo->list().handle());
    // Moving over the second row and releasing chooses it.
    const int rowHeight = combo->list().rowHeight();
    // Two pixels into the second row, which is index 1. The move highlights it and the release
    // takes it.
    combo->list().sendMessage(ws::WM_MOUSEMOVE, 0, at(10, rowHeight + 2));
    combo->list().sendMessage(ws::WM_LBUTTONUP, 0, at(10, rowHeight + 2));
    EXPECT_FALSE(combo->dropped());
    EXPECT_EQ(combo->rect(), (ws::Rect{30, c.y, 30 + combo->list().rect().width() + 2, c.y + 18}));
    EXPECT_EQ(combo->text(), "Bravo");
    ASSERT_FALSE(parent.notes.empty());
    // The notification names the combo box and not its inner list, so the parent has a single
    // sender to deal with.
    EXPECT_EQ(parent.notes.back(), (Note{16, 1, combo->handle()}));
    // A text that matches no item clears the selection, which is reported as -1 in 16 bits.
    combo->setText("Nothing");
    EXPECT_EQ(parent.notes.back(), (Note{16, 65535, combo->handle()}));
    EXPECT_EQ(combo->findText("Charlie"), 2);
  }
}

// Adds nothing to the base, but as a separate suite it gets its own shared folder and its own
// group of results.
class FrameTest : public SkinKitTest {};

TEST_F(FrameTest, FramesKeepTheirSizesThroughMinimiseMaximiseAndEdges) {
  // A frame larger than its parent is cut to the parent's 640 x 480.
  CSkinFrameWnd big(&parent, 0, 0, 800, 600,
                    CSkinFrameWnd::kCloseButton | CSkinFrameWnd::kMaximiseButton | CSkinFrameWnd::kMinimiseButton);
  EXPECT_EQ(big.rect().width(), 640);
  EXPECT_EQ(big.rect().height(), 480);

  CSkinFrameWnd frame(&parent, 50, 60, 300, 200, CSkinFrameWnd::kMaximiseButton | CSkinFrameWnd::kMinimiseButton);
  ASSERT_EQ(frame.borderWidth(), 4);
  ASSERT_EQ(frame.titleHeight(), 14);
  EXPECT_EQ(frame.titleBar()->closeButton(), nullptr);  // no 0x80000, no close button
  ASSERT_NE(frame.titleBar()->maximiseButton(), nullptr);
  // In the frame's own coordinates: the border of 4 on each side, and on top also the title of 14,
  // so 4 + 14 = 18 and 300 - 4 = 296.
  EXPECT_EQ(frame.contentRect(), (ws::Rect{4, 18, 296, 196}));
  const ws::Rect normal = frame.rect();
  frame.toggleMinimise();
  // The height left is the title between two borders, 4 + 14 + 4 = 22. The top left corner stays
  // in place.
  EXPECT_EQ(frame.rect(), (ws::Rect{50, 60, 50 + 148, 60 + 22}));
  frame.toggleMinimise();
  EXPECT_EQ(frame.rect(), normal);
  // Maximising a minimised frame and restoring gives the rectangle before the minimise.
  frame.toggleMinimise();
  frame.toggleMaximise();
  // The borders are pushed outside the parent by their width of 4, so the inner part of the frame
  // spans the full 640 pixels.
  EXPECT_EQ(frame.rect(), (ws::Rect{-4, -4, 644, 484}));
  frame.toggleMaximise();
  EXPECT_EQ(frame.rect(), normal);
  // The title bar's buttons toggle too and change their pictures.
  frame.titleBar()->maximiseButton()->sendMessage(ws::WM_LBUTTONDOWN, 0, at(2, 2));
  frame.titleBar()->maximiseButton()->sendMessage(ws::WM_LBUTTONUP, 0, at(2, 2));
  EXPECT_TRUE(frame.maximised());
  EXPECT_EQ(frame.titleBar()->maximiseButton()->baseName(), "Bmp\\FrameWnd\\NormBut");
  frame.toggleMaximise();
  // The frame was toggled by a direct call, so the test asks for the new button pictures itself.
  frame.titleBar()->updateButtonPictures();
  EXPECT_EQ(frame.titleBar()->maximiseButton()->baseName(), "Bmp\\FrameWnd\\MaxBut");

  // The left edge dragged to the right stops at the minimum width.
  frame.sendMessage(ws::WM_MOUSEMOVE, 0, at(1, 100));
  // x = 1 lies within the 4 pixel border, and y = 100 is far from the corners, so only the left
  // edge is gripped.
  frame.sendMessage(ws::WM_LBUTTONDOWN, 0, at(1, 100));
  // The drag of 280 pixels would leave a width of 20. The frame stops at 150 and the right edge
  // must not move, so the left one ends at 200.
  frame.sendMessage(ws::WM_MOUSEMOVE, 0, at(281, 100));
  EXPECT_EQ(frame.rect().width(), 150);
  EXPECT_EQ(frame.rect().right, normal.right);
  frame.sendMessage(ws::WM_LBUTTONUP, 0, at(281, 100));
  EXPECT_EQ(ws::windowSystem().capture(), 0u);
  // The title bar moves the frame.
  const ws::Rect before = frame.rect();
  frame.titleBar()->sendMessage(ws::WM_LBUTTONDOWN, 0, at(20, 5));
  frame.titleBar()->sendMessage(ws::WM_MOUSEMOVE, 0, at(30, 15));
  frame.titleBar()->sendMessage(ws::WM_LBUTTONUP, 0, at(30, 15));
  EXPECT_EQ(frame.rect(), (ws::Rect{before.left + 10, before.top + 10, before.right + 10, before.bottom + 10}));
  EXPECT_TRUE(frame.active());
}

TEST_F(FrameTest, ADoubleClickOnTheTitleBarMaximisesAndRestores) {
  CSkinFrameWnd frame(&parent, 50, 60, 300, 200, CSkinFrameWnd::kMaximiseButton);
  const ws::Rect normal = frame.rect();
  // Goes through the input translation with parent coordinates, unlike the direct messages
  // elsewhere, because that is where two presses are joined into a double click. With the frame at
  // y = 60 and a border of 4, y = 66 is in the title bar.
  const auto press = [&](int x, int y) {
    for (auto type : {ws::InputEventType::MouseButtonDown, ws::InputEventType::MouseButtonUp}) {
      ws::InputEvent e;
      e.type = type;
      e.x = x;
      e.y = y;
      e.button = 1;
      ws::translateInputEvent(e, parent.handle());
      pump();
    }
  };
  press(100, 66);
  clock.advanceMilliseconds(120);
  press(101, 67);
  EXPECT_TRUE(frame.maximised());
  EXPECT_EQ(frame.titleBar()->maximiseButton()->baseName(), "Bmp\\FrameWnd\\NormBut");
  // Slower presses are two single clicks.
  clock.advanceMilliseconds(1000);
  frame.toggleMaximise();
  press(100, 66);
  // Both presses are at the same point, so the time between them is the only thing that keeps them
  // apart.
  clock.advanceMilliseconds(600);
  press(100, 66);
  EXPECT_FALSE(frame.maximised());
  EXPECT_EQ(frame.rect(), normal);
}

TEST_F(FrameTest, TheInputPromptsEscapeKeepsTheInitialText) {
  CSkinInputDlg dialog(&parent, 16, "Your callsign:", "Maverick");
  ASSERT_TRUE(dialog.exists());
  EXPECT_EQ(ws::windowSystem().focus(), dialog.edit().handle());
  dialog.edit().sendMessage(ws::WM_KEYDOWN, ws::kVkEnd);
  dialog.edit().sendMessage(ws::WM_CHAR, 'X');
  // The prompt is closed before runModal is called, so that call returns at once with the stored
  // result and does not wait for input. The typed X is dropped with it.
  dialog.edit().sendMessage(ws::WM_CHAR, 0x1B);
  EXPECT_EQ(dialog.runModal(), CSkinInputDlg::kCancelled);
  EXPECT_EQ(dialog.text(), "Maverick");
  // A null prompt text is accepted, and the dialog still works as usual.
  CSkinInputDlg confirm(&parent, 16, nullptr, "Ice");
  confirm.edit().sendMessage(ws::WM_KEYDOWN, ws::kVkEnd);
  confirm.edit().sendMessage(ws::WM_CHAR, 'y');
  confirm.confirmButton().sendMessage(ws::WM_LBUTTONDOWN, 0, at(3, 3));
  confirm.confirmButton().sendMessage(ws::WM_LBUTTONUP, 0, at(3, 3));
  EXPECT_EQ(confirm.runModal(), CSkinInputDlg::kConfirmed);
  EXPECT_EQ(confirm.text(), "Icey");
}

TEST_F(SkinKitTest, TheProgressBarFontsAndPointTests) {
  ws::Surface screen(640, 480, menuPixelFormat());
  int presented = 0;
  MissionProgressBar bar(&screen, false, [&] { ++presented; });
  EXPECT_EQ(MissionProgressBar::barLength(0), 0);
  EXPECT_EQ(MissionProgressBar::barLength(1), 3);
  // The full length is 399 and not 400. One percent would be 3.99 and gives 3, so fractions are
  // cut off.
  EXPECT_EQ(MissionProgressBar::barLength(100), 399);
  EXPECT_EQ(bar.draw(0), 1);
  const Picture back = loadMenuPicture("Bmp\\Mis\\PBBack.bmp");
  const Picture slider = loadMenuPicture("Bmp\\Mis\\PBSlider.bmp");
  ASSERT_TRUE(back && slider);
  // At 0 the strip is the background with the slider's right part at its start.
  EXPECT_EQ(screen.pixel(26 + 20, 172 + 7), back->pixel(26 + 20, 172 + 7));
  // The slider starts 6 pixels before the end of the bar. At length 0 its first six columns fall
  // outside the strip, so the strip begins with the slider's column 6.
  EXPECT_EQ(screen.pixel(26, 172 + 7), slider->pixel(6, 7));
  EXPECT_EQ(bar.draw(100), 1);
  const Picture fill = loadMenuPicture("Bmp\\Mis\\PBBar.bmp");
  EXPECT_EQ(screen.pixel(26 + 300, 172 + 2), fill->pixel(300, 2));
  EXPECT_EQ(screen.pixel(26 + 399, 172 + 7), slider->pixel(6, 7));  // slider left edge at 393
  // Each draw calls the given function once.
  EXPECT_EQ(presented, 2);
  bar.draw(40);
  if (const char* copy = std::getenv("KOV_PROGRESS_PICTURE")) ws::writeBmp(copy, ws::surfaceToBmp(screen));
  // The menu's bar is the one the mission loader draws while it is set, and no longer after.
  setMissionProgressBar(&bar);
  ASSERT_EQ(UpLink<MissionLoadingBar>::get(), &bar);
  // The draw at 40 before this left column 300 unfilled, so the fill colour can only appear there
  // if this call reached the same bar.
  UpLink<MissionLoadingBar>::get()->draw(100);
  EXPECT_EQ(screen.pixel(26 + 300, 172 + 2), fill->pixel(300, 2));
  // The link holds the address of a local object, so it has to be cleared before the bar goes out
  // of scope.
  setMissionProgressBar(nullptr);
  EXPECT_EQ(UpLink<MissionLoadingBar>::get(), nullptr);

  // The far corner belongs to the rectangle. For the circle, 9 + 16 = 25 is exactly on the radius
  // of 5 and counts, while 16 + 16 = 32 does not.
  EXPECT_TRUE(pointInRect(10, 20, 0, 0, 10, 20));
  EXPECT_FALSE(pointInRect(11, 20, 0, 0, 10, 20));
  EXPECT_TRUE(pointInCircle(3, 4, 0, 0, 5));
  EXPECT_FALSE(pointInCircle(4, 4, 0, 0, 5));

  // Fitted fonts take the character height of the alphabet's height at 100, scaled.
  const int at100 = ws::Font::create("Arial", -100)->lineHeight();
  for (int h : {9, 11, 16, 24}) {
    auto f = createFittedFont(h);
    ASSERT_NE(f, nullptr);
    // Rounds to the nearest whole height. If the height at 100 were 115, a request for 11 would
    // give 12.65 and so 13.
    const int expected = static_cast<int>(at100 * 0.01 * h + 0.5);
    EXPECT_EQ(f->lineHeight(), ws::Font::create("Arial", -expected)->lineHeight()) << h;
    EXPECT_GE(f->lineHeight(), h) << h;
  }
  // The key font is found by its base name; under another name it is registered only.
  const std::string keyPath = menuPath("Fnt\\key.fnt");
  auto key = installFont(keyPath);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->family(), "key");
  EXPECT_GT(key->textWidth("F1"), 0);
  const std::string other = (_folder->path() / "other.fnt").string();
  // The file is called other but the font in it is still named key, so the lookup by base name
  // finds nothing. The registration remains and has to be removed although no font was returned.
  ASSERT_TRUE(ws::writeFileBytes(other, menuwriters::keyFontBytes("key")));
  EXPECT_EQ(installFont(other), nullptr);
  EXPECT_TRUE(isFontInstalled(other));
  removeFont(other);
  EXPECT_FALSE(isFontInstalled(other));
  removeFont(keyPath);
}

TEST_F(SkinKitTest, ChildrenAreDrawnInsideTheirParentsOnly) {
  CBitmapPanel panel(menuPath("Bmp\\Misc\\ListBack.bmp"));
  ASSERT_EQ(panel.create(&parent, 20, 20), 1);
  CSkinButton button;
  ASSERT_EQ(button.create(&panel, 170, 10, "Bmp\\Misc\\bCnfrm"), 1);
  ws::Surface screen(640, 480, menuPixelFormat());
  const std::uint32_t blank = ws::packColor(menuPixelFormat(), 1, 2, 3);
  screen.fill(nullptr, blank);
  paintWindowTree(screen, parent);
  const Picture up = loadMenuPicture("Bmp\\Misc\\bCnfrm_0.bmp");
  EXPECT_EQ(screen.pixel(20 + 175, 20 + 15), up->pixel(5, 5));  // inside the panel
  // The button reaches well past this point, being 96 wide, so only the clipping to the panel
  // leaves it blank.
  EXPECT_EQ(screen.pixel(20 + 185, 20 + 15), blank);            // past its right edge
  // A hidden parent hides its children.
  panel.show(false);
  screen.fill(nullptr, blank);
  paintWindowTree(screen, parent);
  EXPECT_EQ(screen.pixel(20 + 175, 20 + 15), blank);
}

// Every control in its states, drawn the way the menu draws them: the picture goes to the
// test folder (and to KOV_KIT_PICTURE when set, to be looked at).
TEST_F(SkinKitTest, APictureOfEveryControl) {
  auto font = createFittedFont(11);
  CSkinButton up, down, disabled;
  up.create(&parent, 10, 10, "Bmp\\Misc\\bCnfrm");
  down.create(&parent, 110, 10, "Bmp\\Misc\\bCnfrm");
  disabled.create(&parent, 210, 10, "Bmp\\Misc\\bCancl");
  // Never released, so the button is still in its pressed state when the tree is painted.
  down.sendMessage(ws::WM_LBUTTONDOWN, 0, at(2, 2));
  disabled.setDisabled(true);
  CSkinEdit edit;
  edit.create(&parent, 10, 50, picture("edit.bmp"), font, 20, "Maverick");
  CSkinListBox list;
  list.create(&parent, nullptr, 10, 80, 5, picture("ListBack.bmp"), picture("ListRow.bmp"), picture("ListSel.bmp"),
              font);
  for (const char* t : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"}) list.addItem(t);
  list.setSelection(1);
  CSkinTextList texts;
  texts.create(&parent, nullptr, 200, 80, 5, picture("ListBack.bmp"), picture("ListRow.bmp"), picture("ListSel.bmp"),
               font);
  for (const char* t : {"One", "Two", "Three"}) texts.addItem(t);
  texts.setSelection(2);
  CSkinScrollBar bar;
  // The list is the receiver of the scroll reports here, while the parent only hosts the bar.
  bar.create(&parent, &list, true, 192, 80, 206, 180, picture("ScrTrack.bmp"), picture("ScrThumb.bmp"),
             "Bmp\\Misc\\ScrDown", "Bmp\\Misc\\ScrUp");
  bar.setRange(0, 5, true);
  bar.setPos(2, true);
  const std::string rows = menuPath("Bmp\\Misc\\CmbRows.bmp"), selected = menuPath("Bmp\\Misc\\CmbSel.bmp");
  CSkinComboBox folded;
  folded.create(&parent, 400, 10, font, picture("CmbFrame.bmp"), picture("CmbEdit.bmp"), "Bmp\\Misc\\CmbBut", rows, 4,
                selected);
  folded.addItem("Easy");
  folded.selectItem(0);
  CSkinGridComboBox grid;
  grid.create(&parent, 400, 40, font, picture("CmbFrame.bmp"), picture("CmbEdit.bmp"), "Bmp\\Misc\\CmbBut", rows, 4,
              selected);
  for (const char* t : {"Red", "Blue", "Green"}) grid.addItem(t);
  grid.button().sendMessage(ws::WM_LBUTTONDOWN, 0, at(2, 2));
  // Set directly on the list, which changes the highlighted row but leaves the box open for the
  // picture.
  grid.list().setSelection(1);
  CSkinFrameWnd frame(&parent, 240, 200, 300, 160,
                      CSkinFrameWnd::kCloseButton | CSkinFrameWnd::kMaximiseButton | CSkinFrameWnd::kMinimiseButton);
  frame.setActive(true);
  CSkinFrameWnd inactive(&parent, 20, 300, 200, 120, CSkinFrameWnd::kCloseButton);
  CSkinInputDlg dialog(&parent, 16, "Enter your callsign:", "Iceman");
  // Moves the dialog to a fixed place and keeps its own size, so it can be told apart from the
  // other frames in the picture.
  dialog.moveWindow({400, 320, 400 + dialog.rect().width(), 320 + dialog.rect().height()});

  ws::Surface screen(640, 480, menuPixelFormat());
  screen.fill(nullptr, ws::packColor(menuPixelFormat(), 0, 20, 40));
  paintWindowTree(screen, parent);
  const std::string out = (_folder->path() / "kit.bmp").string();
  ASSERT_TRUE(ws::writeBmp(out, ws::surfaceToBmp(screen)));
  if (const char* copy = std::getenv("KOV_KIT_PICTURE")) ws::writeBmp(copy, ws::surfaceToBmp(screen));
  // The pressed button shows picture 2, the disabled one picture 3, the grid combo is open.
  const Picture p2 = loadMenuPicture("Bmp\\Misc\\bCnfrm_2.bmp"), p3 = loadMenuPicture("Bmp\\Misc\\bCancl_3.bmp");
  EXPECT_EQ(screen.pixel(110 + 5, 10 + 5), p2->pixel(5, 5));
  EXPECT_EQ(screen.pixel(210 + 5, 10 + 5), p3->pixel(5, 5));
  EXPECT_TRUE(grid.dropped());
}

}  // namespace
