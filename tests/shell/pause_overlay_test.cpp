#include "overlay_fixture.h"
#include "shell/direct_input.h"

namespace {
using shelltest::OverlayTest;

class PauseOverlayTest : public OverlayTest {
 protected:
  // The input manager's enabled count once the pending change is applied.
  int inputEnabled() {
    inputMngrPtr->update();
    return inputMngrPtr->enabledCount();
  }
  void clickItem(int item) {
    const kov::platform::Rect r = inFlightMenu().itemRect(item);
    click((r.left + r.right) / 2 + flight->rect().left, (r.top + r.bottom) / 2 + flight->rect().top);
    pump();
  }
};

TEST_F(PauseOverlayTest, PauseFreezesOnlyARunningSimulationAndSuspendsInput) {
  openFlight();
  struct Case {
    bool running;
    std::vector<std::string> onPause, onResume;
  };
  for (const Case& c : {Case{true, {"event 117 0 0"}, {"event 118 0 0"}}, Case{false, {}, {}}}) {
    SCOPED_TRACE(c.running);
    recording->running = c.running;
    const int before = inputEnabled();
    log.clear();
    EXPECT_TRUE(flight->pause());
    EXPECT_TRUE(isFlightPaused());
    EXPECT_EQ(events(), c.onPause);
    EXPECT_NE(std::find(log.begin(), log.end(), "event 22 -1 -5"), log.end());  // the held keys let go
    EXPECT_EQ(inputEnabled(), before - 1);
    EXPECT_FALSE(flight->pause());  // already paused
    // The simulation starting meanwhile does not make the resume thaw what it did not freeze.
    recording->running = true;
    log.clear();
    EXPECT_TRUE(flight->resume());
    EXPECT_FALSE(isFlightPaused());
    EXPECT_EQ(events(), c.onResume);
    EXPECT_EQ(inputEnabled(), before);
    EXPECT_FALSE(flight->resume());
  }
}

TEST_F(PauseOverlayTest, TheMenuIsLaidOutByTheWidestUpperCasedLabel) {
  openFlight();
  recording->running = true;
  flight->OnGameEvent(133);
  ASSERT_TRUE(flight->overlayMenuOpen());
  EXPECT_EQ(events(), (std::vector<std::string>{"event 117 0 0"}));
  EXPECT_FALSE(inFlightMenu().open(5, 10));  // a second open changes nothing
  EXPECT_TRUE(flight->openOverlayMenu());
  EXPECT_EQ(events(), (std::vector<std::string>{"event 117 0 0"}));  // frozen once

  const std::shared_ptr<kov::platform::Font> font = overlay::fittedFont("Arial", 10, 400);
  ASSERT_NE(font, nullptr);
  int widest = 0;
  for (const char* label : {"RESUME", "END FLIGHT", "REPLAY MISSION", "NEW MISSION", "PREFERENCES", "QUIT"})
    widest = std::max(widest, font->textWidth(label));
  const int h = font->lineHeight();
  for (int i = 0; i < CInFlightMenu::kItems; ++i) {
    const kov::platform::Rect r = inFlightMenu().itemRect(i);
    EXPECT_EQ(r.left, 15) << i;
    EXPECT_EQ(r.width(), widest + 16) << i;
    EXPECT_EQ(r.top, 20 + i * (h + 23)) << i;
    EXPECT_EQ(r.height(), h + 16) << i;
  }
  EXPECT_EQ(inFlightMenu().label(2), "Replay mission");
  EXPECT_EQ(inFlightMenu().label(5), "Quit");
  const kov::platform::Rect frame = inFlightMenu().frame();
  EXPECT_EQ(frame.left, 5);
  EXPECT_EQ(frame.top, 10);
  EXPECT_EQ(frame.right, inFlightMenu().itemRect(5).right + 10);
  EXPECT_EQ(frame.bottom, inFlightMenu().itemRect(5).bottom + 10);

  // Edges belong to the item; the gap between items to none.
  const kov::platform::Rect first = inFlightMenu().itemRect(0);
  EXPECT_EQ(inFlightMenu().hitTest(first.left, first.top), 0);
  EXPECT_EQ(inFlightMenu().hitTest(first.right, first.bottom), 0);
  EXPECT_EQ(inFlightMenu().hitTest(first.left, first.bottom + 3), -1);
  EXPECT_EQ(inFlightMenu().hitTest(first.left - 1, first.top), -1);

  // The frame: the item under the cursor is highlighted, the others are not.
  const kov::platform::Rect second = inFlightMenu().itemRect(1);
  overlay::noteCursor(second.left + 4 + flight->rect().left, second.top + 3 + flight->rect().top);
  flight->render(1);
  keepFrame("overlay_menu.bmp");
  EXPECT_EQ(back().pixel(second.left + 4, second.top + 3), packed(overlay::kHighlightFill));
  EXPECT_EQ(back().pixel(first.left + 4, first.top + 3), packed(overlay::kNormalFill));
  // The inner outline lies on the outer one's first row; its second row shows.
  EXPECT_EQ(back().pixel(frame.left + 40, frame.top), packed(overlay::kInnerPenColor));
  EXPECT_EQ(back().pixel(frame.left + 40, frame.top + 1), packed(overlay::kOuterPenColor));

  log.clear();
  flight->OnGameEvent(133);
  EXPECT_FALSE(flight->overlayMenuOpen());
  EXPECT_EQ(events(), (std::vector<std::string>{"event 118 0 0"}));
  EXPECT_FALSE(flight->closeOverlayMenu());
}

TEST_F(PauseOverlayTest, EachItemLeadsToItsQuestionOrScreen) {
  struct Case {
    int item;
    int box;
    unsigned message;
    kov::platform::WPARAM param;
    int bits;
  };
  openFlight();
  for (const Case& c : {Case{1, 8, MSG_END_FLIGHT_ANSWER, 3, 2}, Case{2, 9, MSG_END_FLIGHT_ANSWER, 4, 0},
                        Case{3, 10, MSG_END_FLIGHT_ANSWER, 6, 0}, Case{5, 7, MSG_QUIT_ANSWER, 0, 0}}) {
    SCOPED_TRACE(c.item);
    flight->openOverlayMenu();
    clickItem(c.item);
    ASSERT_TRUE(msgBoxHolder().isShowing());
    const MsgBoxParams& p = msgBoxHolder().openBox()->params();
    EXPECT_EQ(p.boxId, c.box);
    EXPECT_EQ(p.bits, c.bits);
    EXPECT_EQ(p.type, BoxType::kYesNo);
    ASSERT_TRUE(p.answer.has_value());
    EXPECT_EQ(p.answer->window, main->handle());
    EXPECT_EQ(p.answer->message, c.message);
    EXPECT_EQ(p.answer->param, c.param);
    EXPECT_TRUE(msgBoxHolder().openBox()->isDrawnBox());
    // No: the menu is still there.
    key('N');
    pump();
    EXPECT_FALSE(msgBoxHolder().isShowing());
    EXPECT_TRUE(flight->overlayMenuOpen());
    flight->closeOverlayMenu();
  }

  // Back to the flight.
  recording->running = true;
  flight->openOverlayMenu();
  log.clear();
  clickItem(0);
  EXPECT_FALSE(flight->overlayMenuOpen());
  EXPECT_EQ(events(), (std::vector<std::string>{"event 118 0 0"}));

  // The in-flight menu screen: exit state 2, the window closes and the menu state 33 opens
  // with the simulation frozen.
  flight->openOverlayMenu();
  log.clear();
  clickItem(4);
  EXPECT_FALSE(flight->exists());
  EXPECT_FALSE(flight->overlayMenuOpen());
  EXPECT_EQ(menuWndPtr->getState(), 33);
  EXPECT_EQ(events(), (std::vector<std::string>{"event 118 0 0", "event 117 0 0"}));
  // Coming back with exit state 5 opens the overlay menu again.
  log.clear();
  main->sendMessage(MSG_MENU_CLOSED, 0, 5);
  EXPECT_TRUE(flight->exists());
  EXPECT_TRUE(flight->overlayMenuOpen());
  EXPECT_EQ(events(), (std::vector<std::string>{"event 118 0 0", "event 117 0 0"}));
}

TEST_F(PauseOverlayTest, WhilePausedTheMenuNeitherHighlightsNorAnswersClicks) {
  openFlight();
  flight->openOverlayMenu();
  ASSERT_TRUE(flight->pause());
  const kov::platform::Rect r = inFlightMenu().itemRect(0);
  EXPECT_EQ(inFlightMenu().hitTest(r.left + 2, r.top + 2), -1);
  clickItem(0);
  flight->onOverlayCommand(5);
  EXPECT_TRUE(flight->overlayMenuOpen());
  EXPECT_FALSE(msgBoxHolder().isShowing());
  overlay::noteCursor(r.left + 4, r.top + 3);
  flight->render(1);
  EXPECT_EQ(back().pixel(r.left + 4, r.top + 3), packed(overlay::kNormalFill));
  flight->onOverlayCommand(6);  // outside the menu
  flight->onOverlayCommand(-1);
  EXPECT_TRUE(flight->exists());
}

TEST_F(PauseOverlayTest, TogglesAreRefusedWhilePausedOrUnderABox) {
  openFlight();
  // A box over the flight holds off the pause, but not the menu.
  MsgBoxNotify answer = to(MSG_QUIT_ANSWER);
  msgBoxHolder().showMessageBox(true, 7, &answer, 0, BoxType::kYesNo);
  flight->OnGameEvent(132);
  EXPECT_FALSE(isFlightPaused());
  msgBoxHolder().answer(7);

  // Menu and pause exclude each other; Esc first resumes, then closes the menu.
  flight->OnGameEvent(133);
  flight->OnGameEvent(132);
  EXPECT_FALSE(isFlightPaused());
  flight->OnGameEvent(122);
  EXPECT_FALSE(flight->overlayMenuOpen());
  EXPECT_TRUE(flight->exists());
  flight->OnGameEvent(132);
  flight->OnGameEvent(133);
  EXPECT_FALSE(flight->overlayMenuOpen());
  flight->OnGameEvent(122);
  EXPECT_FALSE(isFlightPaused());
  EXPECT_TRUE(flight->exists());
  // (A network session refuses both: FlightWindowTest.)
}

TEST_F(PauseOverlayTest, ClosingTheFlightWindowClosesTheMenu) {
  openFlight();
  recording->running = true;
  flight->openOverlayMenu();
  log.clear();
  flight->exitState = 3;
  flight->destroy(1);
  EXPECT_FALSE(inFlightMenu().isOpen());
  EXPECT_EQ(events(), (std::vector<std::string>{"event 118 0 0"}));
}

}  // namespace
