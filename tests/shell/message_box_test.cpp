/*
 * Exercises the message box holder, which shows one box at a time and queues further requests.
 * With the flight window open a box is drawn into the frame; otherwise it is a menu box made of
 * bitmaps, modal in single player and modeless in a network game. Tests open a box, inject a key
 * or click, pump the messages and compare what the recording window received: message, the
 * record's value and the answer. For a modal box the input must be injected before the call,
 * because the call runs its own loop until the box ends.
 */
#include "overlay_fixture.h"
#include "shell/direct_input.h"
#include "shellwriters/shell_writers.h"

namespace {
using shelltest::OverlayTest;
using shelltest::RecordingWindow;
using Got = RecordingWindow::Got;

class MessageBoxTest : public OverlayTest {
 protected:
  // Null when no box is open or when the open one is a menu box, so a test can tell the two kinds
  // apart by it.
  CKOVRenderMsgBoxDlg* drawnBox() { return dynamic_cast<CKOVRenderMsgBoxDlg*>(msgBoxHolder().openBox()); }
  CKOVMenuMsgBoxDlg* menuBox() { return dynamic_cast<CKOVMenuMsgBoxDlg*>(msgBoxHolder().openBox()); }
  // A click on a button of the open box (drawn or menu).
  void clickButton(int i) {
    kov::platform::Rect b;
    if (CKOVRenderMsgBoxDlg* d = drawnBox()) b = d->buttonRect(i);
    else b = menuBox()->buttonRect(i);
    // Button rectangles are relative to the box, so the box's corner is added to reach the middle
    // of the button on the screen.
    const kov::platform::Rect r = msgBoxHolder().openBox()->rect();
    click(r.left + (b.left + b.right) / 2, r.top + (b.top + b.bottom) / 2);
    pump();
  }
  int inputEnabled() {
    // The count is read after an input pass, so that changes made since the last one are taken in.
    inputMngrPtr->update();
    return inputMngrPtr->enabledCount();
  }
  // The box pictures of the demo world.
  void writeBoxBitmaps() {
    std::filesystem::create_directories(root / "Menu/Bmp/Misc");
    kov::platform::writeBmp((root / "Menu/Bmp/Misc/Mbgback.bmp").string(), shellwriters::messageBoxBackground(360, 170));
    // Each button set becomes four files, one for each state, named base_0.bmp to base_3.bmp.
    for (const shellwriters::ButtonSet& set : shellwriters::messageBoxButtonSets())
      for (int state = 0; state < 4; ++state)
        kov::platform::writeBmp((root / "Menu/Bmp/Misc" / (std::string(set.base) + "_" + std::to_string(state) + ".bmp")).string(),
                                shellwriters::messageBoxButton(set.label, state));
  }
};

TEST_F(MessageBoxTest, RequestsWaitForTheOpenBoxAndAreShownInOrder) {
  openFlight();
  MsgBoxNotify a = to(2000, 1), b = to(2001, 2), c = to(2002, 3);
  // The return value tells the two outcomes apart: 0 for a box that opened, kQueued for one that
  // has to wait.
  EXPECT_EQ(msgBoxHolder().showMessageBox(true, 30, &a, 0, BoxType::kOk), 0);
  EXPECT_EQ(msgBoxHolder().showMessageBox(true, 31, &b, 0, BoxType::kYesNo), CMsgBoxHolder::kQueued);
  EXPECT_EQ(msgBoxHolder().showMessageBox(true, 32, &c, 0, BoxType::kDebriefFlyExit), CMsgBoxHolder::kQueued);
  EXPECT_EQ(msgBoxHolder().openBoxId(), 30);
  EXPECT_EQ(msgBoxHolder().queued(), 2u);
  key(kov::platform::kVkReturn);
  pump();
  EXPECT_EQ(msgBoxHolder().openBoxId(), 31);
  // Escape on a yes/no box counts as No, hence the 7 in the expected list.
  key(kov::platform::kVkEscape);
  pump();
  EXPECT_EQ(msgBoxHolder().openBoxId(), 32);
  clickButton(2);
  EXPECT_FALSE(msgBoxHolder().isShowing());
  EXPECT_EQ(target.got, (std::vector<Got>{{2000, 1, 1}, {2001, 2, 7}, {2002, 3, 102}}));
}

TEST_F(MessageBoxTest, EachTypeHasItsButtonsLabelsAndAnswers) {
  openFlight();
  struct Case {
    int type;
    std::vector<std::string> labels;
    int ok, cancel;
  };
  // ok and cancel are the answers of Return and Escape, which need not match the last button:
  // Escape gives No (7) on yes/no/cancel and Fly (101) on debrief/fly/exit. On a plain OK box it
  // gives 2, an answer apart from the button's 1.
  const std::vector<Case> cases = {
      {BoxType::kOk, {"OK"}, 1, 2},
      {BoxType::kOkCancel, {"OK", "Cancel"}, 1, 2},
      {BoxType::kYesNoCancel, {"Yes", "No", "Cancel"}, 6, 7},
      {BoxType::kYesNo, {"Yes", "No"}, 6, 7},
      {BoxType::kDebriefFly, {"Debrief", "Fly"}, 100, 101},
      {BoxType::kDebriefFlyExit, {"Debrief", "Fly", "Exit"}, 100, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::vector<int> answers = boxAnswers(c.type);
    std::vector<Got> expected;
    MsgBoxNotify answer = to(2100);
    // One box for each button, so every answer in boxAnswers is matched with the button at the
    // same index.
    for (std::size_t i = 0; i < answers.size(); ++i) {
      msgBoxHolder().showMessageBox(true, 40, &answer, 0, c.type);
      ASSERT_NE(drawnBox(), nullptr);
      ASSERT_EQ(drawnBox()->buttonCount(), static_cast<int>(c.labels.size()));
      EXPECT_EQ(drawnBox()->label(static_cast<int>(i)), c.labels[i]);
      clickButton(static_cast<int>(i));
      expected.push_back({2100, 0, answers[i]});
    }
    for (int k : {kov::platform::kVkReturn, kov::platform::kVkEscape}) {
      msgBoxHolder().showMessageBox(true, 40, &answer, 0, c.type);
      key(k);
      pump();
      expected.push_back({2100, 0, k == kov::platform::kVkReturn ? c.ok : c.cancel});
    }
    EXPECT_EQ(target.got, expected);
    target.got.clear();
  }
}

TEST_F(MessageBoxTest, TheDrawnBoxIsLaidOutByOurFontAndDrawnIntoTheFrame) {
  openFlight();
  MsgBoxNotify answer = to(2200);
  msgBoxHolder().showMessageBox(true, 7, &answer, 0, BoxType::kYesNo);
  CKOVRenderMsgBoxDlg* box = drawnBox();
  ASSERT_NE(box, nullptr);
  // Sizes are measured with the box's own font instead of being written down, so the checks hold
  // whatever the font's metrics are.
  const std::shared_ptr<kov::platform::Font> font = overlay::fittedFont("Arial", 11, 400);
  ASSERT_NE(font, nullptr);
  const int t = font->textWidth("QUIT THE GAME?"), th = font->lineHeight();
  // Both buttons get the width of the wider label.
  const int lw = std::max(font->textWidth("YES"), font->textWidth("NO")), lh = th;
  const int bw = lw + 48;
  // With a widest label of 30, bw is 78 and each button is 94 wide. Two buttons then need 2 * 104,
  // so a short text gives w = 228, with buttons at 10 to 104 and 124 to 218. The height 59 is made
  // up of fixed margins and padding around one text line and one label line.
  const int w = 20 + std::max(t + 16, 2 * (bw + 26)), h = lh + th + 59;
  EXPECT_EQ(box->rect().width(), w);
  EXPECT_EQ(box->rect().height(), h);
  EXPECT_EQ(box->rect().left, (640 - w) / 2);
  EXPECT_EQ(box->rect().top, (480 - h) / 2);
  EXPECT_EQ(box->textRect().bottom, th + 26);
  EXPECT_EQ(box->buttonRect(0).left, 10);
  EXPECT_EQ(box->buttonRect(0).right, bw + 26);
  EXPECT_EQ(box->buttonRect(1).left, w - 26 - bw);
  EXPECT_EQ(box->buttonRect(1).right, w - 10);
  EXPECT_EQ(box->buttonRect(1).top, th + 33);
  EXPECT_EQ(box->buttonRect(1).height(), lh + 16);

  // The box covers the overlay menu; the button under the cursor is highlighted.
  flight->openOverlayMenu();
  const kov::platform::Rect r = box->rect();
  const kov::platform::Rect yes = box->buttonRect(0), no = box->buttonRect(1);
  // The cursor rests near the corner of No, clear of the label, and the same offset is sampled in
  // both buttons, so only the fill colour differs.
  overlay::noteCursor(r.left + no.left + 5, r.top + no.top + 4);
  flight->render(1);
  keepFrame("drawn_box.bmp");
  EXPECT_EQ(back().pixel(r.left + no.left + 5, r.top + no.top + 4), packed(overlay::kHighlightFill));
  EXPECT_EQ(back().pixel(r.left + yes.left + 5, r.top + yes.top + 4), packed(overlay::kNormalFill));
  const kov::platform::Rect item = inFlightMenu().itemRect(0);
  EXPECT_NE(back().pixel(item.left + 4, item.top + 3), packed(overlay::kNormalFill));  // the menu is not drawn
}

TEST_F(MessageBoxTest, ATextTooWideForTheScreenIsWrappedInTheDrawnBox) {
  openFlight();
  // No answer record is given, since only the layout matters here.
  msgBoxHolder().showMessageBox(true, 25, nullptr, 0, BoxType::kOk);
  CKOVRenderMsgBoxDlg* box = drawnBox();
  ASSERT_NE(box, nullptr);
  const int line = overlay::fittedFont("Arial", 11, 400)->lineHeight();
  EXPECT_LE(box->rect().width(), 640);
  EXPECT_GE(box->rect().left, 0);
  EXPECT_GE(box->textRect().height(), 2 * line + 16);
  // 33 is the gap of 7 below the text, 16 of button padding and the bottom margin of 10, the same
  // parts as in the one-line box. Only the text area grows with wrapping.
  EXPECT_EQ(box->rect().height(), box->textRect().bottom + line + 33);
  flight->render(1);
  keepFrame("wrapped_box.bmp");
}

TEST_F(MessageBoxTest, AMenuBoxShowsItsBitmapsAndAModalOneReturnsItsAnswer) {
  // The pictures must exist before the box opens, because its size comes from the background.
  writeBoxBitmaps();
  // A network box over the menu is modeless: it stays up and shows itself.
  recording->isNetworked = true;
  MsgBoxNotify answer = to(2300);
  // 0 means that the box is up and the answer will arrive later through the record.
  EXPECT_EQ(showMsgBox(7, &answer, 0, BoxType::kYesNo), 0);
  CKOVMenuMsgBoxDlg* box = menuBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->className(), CKOVMenuMsgBoxDlg::kClassName);
  const kov::platform::Rect r = box->rect();
  // The background is 360 by 170 on a 640 by 480 screen: (640 - 360) / 2 = 140 and (480 - 170) / 2
  // = 155.
  EXPECT_EQ(r, (kov::platform::Rect{140, 155, 500, 325}));  // the background's size, centred
  const kov::platform::BmpImage yes = shellwriters::messageBoxButton("YES", 0);
  const kov::platform::Rect b0 = box->buttonRect(0), b1 = box->buttonRect(1);
  EXPECT_EQ(b0.width(), yes.width);
  EXPECT_EQ(b0.top, 170 - yes.height * 5 / 3);
  EXPECT_EQ(b1.left - b0.right, yes.width / 2);  // half a button apart
  // For buttons 80 wide the first ends at 160 and the second starts at 200, so the gap of 40 is
  // centred on 180, half the box's width.
  EXPECT_EQ(b0.right + yes.width / 4, 180);      // about the centre
  keepFrame("menu_box.bmp");
  // The picture is stored row by row with three bytes a pixel; this is column 3 of the middle row,
  // compared with the same spot on the screen.
  const std::uint8_t* px = yes.pixels.data() + (static_cast<std::size_t>(yes.height / 2) * yes.width + 3) * 3;
  EXPECT_EQ(back().pixel(r.left + b0.left + 3, r.top + b0.top + yes.height / 2), packed({px[0], px[1], px[2]}));
  EXPECT_FALSE(menuWndPtr->isEnabled());
  clickButton(1);
  EXPECT_EQ(target.got, (std::vector<Got>{{2300, 0, 7}}));
  EXPECT_TRUE(menuWndPtr->isEnabled());

  // Single player: modal. Without answer record the answer is the result; with one, 0.
  recording->isNetworked = false;
  // The key has to be waiting already: the modal call below does not return until it is answered.
  key(kov::platform::kVkEscape);
  EXPECT_EQ(showMsgBox(7, nullptr, 0, BoxType::kYesNo), 7);
  key(kov::platform::kVkReturn);
  EXPECT_EQ(showMsgBox(7, &answer, 0, BoxType::kOkCancel), 0);
  EXPECT_EQ(target.got.back(), (Got{2300, 0, 1}));
  EXPECT_FALSE(msgBoxHolder().isShowing());
}

TEST_F(MessageBoxTest, ASinglePlayerBoxFreezesTheRunningSimulationWhileItIsUp) {
  openFlight();
  recording->running = true;
  MsgBoxNotify answer = to(2400);
  struct Case {
    bool singlePlayer;
    bool paused;
    std::vector<std::string> onShow, onAnswer;
  };
  // Event 117 freezes the simulation and 118 lets it run again. A box that is not single player
  // sends neither. Under a pause the box still sends 117, but its answer must not send 118, or the
  // game would run on although it is paused.
  for (const Case& c : {Case{true, false, {"event 117 0 0"}, {"event 118 0 0"}}, Case{false, false, {}, {}},
                        // The pause keeps the simulation frozen after the box.
                        Case{true, true, {"event 117 0 0"}, {}}}) {
    SCOPED_TRACE(std::to_string(c.singlePlayer) + " " + std::to_string(c.paused));
    if (c.paused) flight->pause();
    // Taken after the pause, so the drop by one below comes from the box alone.
    const int before = inputEnabled();
    log.clear();
    msgBoxHolder().showMessageBox(c.singlePlayer, 7, &answer, 0, BoxType::kOk);
    EXPECT_EQ(events(), c.onShow);
    EXPECT_EQ(inputEnabled(), before - 1);
    EXPECT_FALSE(flight->isEnabled());
    log.clear();
    msgBoxHolder().answer(1);
    EXPECT_EQ(events(), c.onAnswer);
    EXPECT_EQ(inputEnabled(), before);
    EXPECT_TRUE(flight->isEnabled());
    if (c.paused) flight->resume();
  }
}

TEST_F(MessageBoxTest, DismissalBitsDropBoxesForEachMode) {
  openFlight();
  struct Case {
    int mode;
    bool openDropped;
    std::vector<int> left;  // the boxes queued behind it that stay, in order
  };
  // The open box has bits 3; the queued ones 1, 2, 4 and 0 (box ids 51, 52, 54, 50).
  for (const Case& c : {Case{1, true, {52, 54, 50}}, Case{2, true, {51, 54, 50}}, Case{4, false, {51, 52, 50}},
                        Case{6, true, {51, 50}}}) {
    SCOPED_TRACE(c.mode);
    MsgBoxNotify answer = to(2500);
    msgBoxHolder().showMessageBox(true, 53, &answer, 3, BoxType::kOk);
    for (int bits : {1, 2, 4, 0}) msgBoxHolder().showMessageBox(true, 50 + bits, &answer, bits, BoxType::kOk);
    msgBoxHolder().dismissForMode(c.mode);
    std::vector<int> shown;
    // Closing each box brings up the next, so the loop lists the survivors in the order they are
    // shown.
    while (msgBoxHolder().isShowing()) {
      shown.push_back(msgBoxHolder().openBoxId());
      msgBoxHolder().answer(-1);  // a dismissal sends nothing
    }
    std::vector<int> expected = c.left;
    if (!c.openDropped) expected.insert(expected.begin(), 53);
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(target.got.empty());
  }

  // A modal menu box dismissed while its loop runs ends without an answer.
  flight->exitState = 3;
  flight->destroy(1);
  // The message is posted before the box opens and so is delivered inside the box's own loop. The
  // mode must match the box's bit 1, or the call would go on waiting.
  target.onMessage = [](unsigned m) {
    if (m == 2501) msgBoxHolder().dismissForMode(BoxMode::kSinglePlayer);
  };
  target.postMessage(2501);
  EXPECT_EQ(msgBoxHolder().showMessageBox(true, 7, nullptr, 1, BoxType::kYesNo), -1);
  EXPECT_FALSE(msgBoxHolder().isShowing());
}

TEST_F(MessageBoxTest, BoxesMoveBetweenMenuAndFlightWithTheirAnswerRecord) {
  // A modeless menu box becomes a drawn box when the flight window opens, and back.
  recording->isNetworked = true;
  recording->isHost = true;  // a client's debriefing would open box 39 over the menu
  MsgBoxNotify answer = to(2600, 9);
  showMsgBox(14, &answer, 0, BoxType::kDebriefFlyExit);
  ASSERT_NE(menuBox(), nullptr);
  // Exit state 4 of the menu starts the flight while the box is still up.
  main->sendMessage(MSG_MENU_CLOSED, 0, 4);
  ASSERT_TRUE(flight->isOpen());
  ASSERT_NE(drawnBox(), nullptr);
  EXPECT_EQ(drawnBox()->params().boxId, 14);
  EXPECT_EQ(drawnBox()->params().type, BoxType::kDebriefFlyExit);
  // Exit state 3 leads to menu state 34, the debriefing, once the main window has handled the
  // close.
  flight->exitState = 3;
  flight->destroy(1);
  pump();  // the main window hears of it and opens the debriefing
  EXPECT_EQ(menuWndPtr->getState(), 34);
  ASSERT_NE(menuBox(), nullptr);
  clickButton(2);
  // The record's 9 and the Exit answer 102 arrive once, although the box changed its form twice.
  EXPECT_EQ(target.got, (std::vector<Got>{{2600, 9, 102}}));

  // A modal menu box whose loop sees the flight window open is replaced by a drawn box;
  // the answer comes later through the record.
  recording->isNetworked = false;
  target.onMessage = [this](unsigned m) {
    if (m == 2601) main->sendMessage(MSG_MENU_CLOSED, 0, 4);
  };
  target.postMessage(2601);
  // The modal call returns 0 as soon as the drawn box takes over, so the key is pressed only
  // afterwards.
  EXPECT_EQ(showMsgBox(8, &answer, 0, BoxType::kYesNo), 0);
  ASSERT_NE(drawnBox(), nullptr);
  EXPECT_EQ(drawnBox()->params().boxId, 8);
  key(kov::platform::kVkReturn);
  pump();
  // The middle entry is the posted trigger message itself, which the window records like any
  // other.
  EXPECT_EQ(target.got, (std::vector<Got>{{2600, 9, 102}, {2601, 0, 0}, {2600, 9, 6}}));
}

TEST_F(MessageBoxTest, ABoxAnsweredAfterItsWindowClosedSendsNothing) {
  openFlight();
  MsgBoxNotify gone = to(2700);
  msgBoxHolder().showMessageBox(true, 16, &gone, 0, BoxType::kOk);
  msgBoxHolder().showMessageBox(true, 17, nullptr, 0, BoxType::kOk);
  // The window goes while its box is still open; the answer is then dropped, but closing the box
  // must still bring up the queued one.
  target.destroy();
  key(kov::platform::kVkReturn);
  pump();
  EXPECT_TRUE(target.got.empty());
  // The next request follows; without answer record it answers to the main window.
  EXPECT_EQ(msgBoxHolder().openBoxId(), 17);
  key(kov::platform::kVkReturn);
  pump();
  EXPECT_FALSE(msgBoxHolder().isShowing());
  EXPECT_TRUE(main->exists());
}

}  // namespace
