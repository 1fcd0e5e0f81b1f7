#include <algorithm>

#include "kernel/game_events.h"
#include "menu/chat_line.h"
#include "menu/game_settings.h"
#include "menu/menu_wnd.h"
#include "menu/mission_weapons.h"
#include "net/multiplayer_session.h"
#include "platform/app_loop.h"
#include "shell/direct_input.h"
#include "shell/flight_wnd.h"
#include "shell/main_window.h"
#include "shell/message_box.h"
#include "shell/shell_globals.h"
#include "shell/shell_services.h"
#include "shell/window_message_relay.h"
#include "shell/window_messages.h"
#include "shell_fixture.h"

namespace {
using shelltest::ShellTest;

// The idle passes of the main menu: a switch the program refuses starts at the main menu
// without the movies, and no mission is launched between the passes.
class IdlePassTest : public ShellTest {
 protected:
  StartupOptions options() { return ShellTest::options("/Menu"); }
};

TEST_F(IdlePassTest, RunsInputNetworkSimulationMenuInOrder) {
  CKOVApp app(options());
  ASSERT_TRUE(app.InitInstance());
  recording->refresh = true;
  recording->isNetworked = true;
  std::vector<long> seen;
  recording->onStep = [&] {
    // The step of a pass comes after that pass's input update and before its menu frame.
    seen.push_back(inputMngrPtr->updates());
    seen.push_back(menuWndPtr->framesDrawn());
  };
  log.clear();
  EXPECT_TRUE(app.OnIdle(0));
  EXPECT_TRUE(app.OnIdle(1));
  EXPECT_EQ(log, (std::vector<std::string>{"session refresh", "poll disconnect", "pump peers", "step",
                                           "session refresh", "poll disconnect", "pump peers", "step"}));
  EXPECT_EQ(seen, (std::vector<long>{1, 0, 2, 1}));
  EXPECT_EQ(menuWndPtr->framesDrawn(), 2);
  ASSERT_NE(display.lastFrame(), nullptr);
  EXPECT_EQ(display.lastFrame()->width(), 640);
  EXPECT_EQ(display.lastFrame()->height(), 480);
}

TEST_F(IdlePassTest, SkipsWhatDoesNotExistAndStopsWithoutAMainWindow) {
  CKOVApp app(options());
  EXPECT_FALSE(app.OnIdle(0));  // before the main window
  ASSERT_TRUE(app.InitInstance());
  recording->refresh = false;  // no refresh, no network session: only the step
  log.clear();
  EXPECT_TRUE(app.OnIdle(0));
  EXPECT_EQ(log, (std::vector<std::string>{"poll disconnect", "step"}));
  app.mainFrame()->destroy();
  log.clear();
  EXPECT_FALSE(app.OnIdle(0));
  EXPECT_TRUE(log.empty());
}

TEST_F(IdlePassTest, FrameLimitEndsThroughTheNormalShutdown) {
  StartupOptions o = options();
  o.frameLimit = 3;
  CKOVApp app(std::move(o));
  ASSERT_TRUE(app.InitInstance());
  log.clear();
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.idlePasses(), 3);
  // The quit answer: SIM_STOP, then the window goes; the window object is deleted at exit.
  EXPECT_EQ(log, (std::vector<std::string>{"poll disconnect", "step", "poll disconnect", "step", "poll disconnect", "step",
                                           "event 116 0 0", "delete ManageUnit"}));
  EXPECT_EQ(app.mainFrame(), nullptr);
  EXPECT_EQ(mainWindowPtr, nullptr);
}

TEST_F(IdlePassTest, CtrlCAndSigtermEndThroughTheNormalShutdown) {
  // Headless and without a frame limit the run would last for ever: the signal's request
  // ends it as the quit box's Yes does.
  CKOVApp app(options());
  ASSERT_TRUE(app.InitInstance());
  log.clear();
  recording->onStep = [] { kov::platform::requestTermination(); };
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"poll disconnect", "step", "event 116 0 0", "delete ManageUnit"}));
  EXPECT_FALSE(kov::platform::terminationPending());
  EXPECT_EQ(mainWindowPtr, nullptr);
}

TEST_F(IdlePassTest, ASignalUnderTheQuitBoxEndsTheBoxAndThenTheProgram) {
  CKOVApp app(options());
  ASSERT_TRUE(app.InitInstance());
  log.clear();
  // The signal arrives while the quit question waits for its answer.
  bool asked = false;
  recording->onStep = [&] {
    if (asked) return;
    asked = true;
    kov::platform::requestTermination();
    app.mainFrame()->sendMessage(kov::platform::WM_CLOSE, 0, 0);
  };
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(asked);
  EXPECT_EQ(log.back(), "delete ManageUnit");
  EXPECT_NE(std::find(log.begin(), log.end(), "event 116 0 0"), log.end());
}

TEST_F(IdlePassTest, ExposedWindowShowsItsLastFrameAgainWithOrWithoutABox) {
  CKOVApp app(options());
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(app.OnIdle(0));  // the menu presents a frame
  ASSERT_NE(display.lastFrame(), nullptr);
  kov::platform::InputEvent exposed;
  exposed.type = kov::platform::InputEventType::Exposed;
  display.injectEvent(exposed);
  kov::platform::translateDisplayEvents(&display, app.mainFrame()->handle());
  EXPECT_EQ(display.repaintCount(), 1);
  // Under a modal box nothing else draws: its loop repaints too, then the box is answered.
  kov::platform::InputEvent key;
  key.type = kov::platform::InputEventType::KeyDown;
  key.virtualKey = 'N';
  display.injectEvent(exposed);
  display.injectEvent(key);
  app.mainFrame()->sendMessage(kov::platform::WM_CLOSE, 0, 0);
  EXPECT_EQ(display.repaintCount(), 2);
  EXPECT_TRUE(app.mainFrame()->exists());
}

class MainWindowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    start();
  }
  void start(const std::string& commandLine = "/G12") {
    app = std::make_unique<CKOVApp>(options(commandLine));
    ASSERT_TRUE(app->InitInstance());
    main = app->mainFrame();
    log.clear();
  }
  void TearDown() override {
    app.reset();
    ShellTest::TearDown();
  }
  void drain() {
    kov::platform::Message m;
    while (kov::platform::windowSystem().peekMessage(&m)) kov::platform::windowSystem().dispatchMessage(m);
  }
  // The next message box is answered with its first button (the Return key).
  void answerNextBoxWithFirstButton() {
    kov::platform::InputEvent key;
    key.type = kov::platform::InputEventType::KeyDown;
    key.virtualKey = kov::platform::kVkReturn;
    display.injectEvent(key);
  }
  // Raw input to window messages, dispatched: a modeless box gets its keys.
  void pump() {
    kov::platform::translateDisplayEvents(&display, main->handle());
    drain();
  }
  void setSession(bool networked, bool host) {
    recording->isNetworked = networked;
    recording->isHost = host;
  }
  std::unique_ptr<CKOVApp> app;
  CMainWindow* main = nullptr;
};

TEST_F(MainWindowTest, GameEventsKeepWindowCodesAndPassTheRest) {
  main->sendMessage(MSG_GAME_EVENT, GEV_FIREWPN, kov::platform::makeLParam(-3, 7));
  main->sendMessage(MSG_GAME_EVENT, GEV_NULL, 0);
  main->sendMessage(MSG_GAME_EVENT, GEV_PLAYER_OUT, 0);
  const bool muted = gameSettings().soundMuted != 0;
  main->sendMessage(MSG_GAME_EVENT, GEV_TOGGLE_MUTE, 0);
  EXPECT_EQ(gameSettings().soundMuted != 0, !muted);
  EXPECT_EQ(log, (std::vector<std::string>{"event 64 -3 7", muted ? "unmuted" : "muted"}));
  // A code the simulation hands to the windows does not go back to it.
  log.clear();
  KernelShellServices services;
  services.sendGameEventToWindows(GEV_FIREWPN, 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(MainWindowTest, GameEventsBeforeManageUnitAreDropped) {
  main->link().destroyManageUnit();
  log.clear();
  main->sendMessage(MSG_GAME_EVENT, GEV_FIREWPN, 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(MainWindowTest, FlightClosedOpensTheMenuStateOfItsExitState) {
  struct Case {
    int exitState;
    int menuState;  // -1: none
    std::vector<std::string> events;  // the in-flight map lets the flight run under it
  };
  const std::vector<Case> cases = {
      {1, 32, {"event 117 1 0", "event 118 0 0"}}, {2, 33, {"event 117 0 0"}}, {3, 34, {}}, {4, 35, {}}, {5, 36, {}},
      {6, 37, {}},                {7, 38, {}},                {8, 1, {"event 116 0 0"}}, {9, -1, {}},
  };
  for (const Case& c : cases) {
    menuWndPtr->create(0);
    log.clear();
    main->sendMessage(MSG_FLIGHT_CLOSED, 0, c.exitState);
    EXPECT_EQ(log, c.events) << c.exitState;
    EXPECT_EQ(menuWndPtr->getState(), c.menuState < 0 ? 0 : c.menuState) << c.exitState;
  }
}

TEST_F(MainWindowTest, TheMenuPauseSetsAndClearsTheSharedFlightPause) {
  menuWndPtr->create(32);
  menuWndPtr->pause();
  EXPECT_TRUE(menuWndPtr->isPaused());
  EXPECT_TRUE(isFlightPaused());
  menuWndPtr->resume();
  EXPECT_FALSE(isFlightPaused());
  // Paused by the flight window already, the game stays under that pause.
  ASSERT_TRUE(renderWndPtr->pause());
  menuWndPtr->pause();
  EXPECT_FALSE(menuWndPtr->isPaused());
  EXPECT_TRUE(renderWndPtr->resume());
  EXPECT_FALSE(isFlightPaused());
}

TEST_F(MainWindowTest, MenuClosedStartsTheFlightForItsExitStates) {
  for (int exitState : {1, 2, 4}) {
    log.clear();
    main->sendMessage(MSG_MENU_CLOSED, 0, exitState);
    EXPECT_EQ(log, (std::vector<std::string>{"event 118 0 0"})) << exitState;
  }
  // State 5 comes back to the overlay menu, which freezes the simulation again.
  log.clear();
  main->sendMessage(MSG_MENU_CLOSED, 0, 5);
  EXPECT_EQ(events(), (std::vector<std::string>{"event 118 0 0", "event 117 0 0"}));
  EXPECT_TRUE(renderWndPtr->overlayMenuOpen());
  renderWndPtr->closeOverlayMenu();
  for (int exitState : {3, 6}) {
    log.clear();
    main->sendMessage(MSG_MENU_CLOSED, 0, exitState);
    EXPECT_TRUE(log.empty()) << exitState;
  }
}

TEST_F(MainWindowTest, CloseAsksAndOnlyYesQuits) {
  // No: everything stays.
  kov::platform::InputEvent no;
  no.type = kov::platform::InputEventType::KeyDown;
  no.virtualKey = 'N';
  display.injectEvent(no);
  main->sendMessage(kov::platform::WM_CLOSE);
  EXPECT_TRUE(main->exists());
  EXPECT_TRUE(menuWndPtr->isOpen());
  EXPECT_FALSE(msgBoxHolder().isShowing());
  EXPECT_TRUE(events().empty());
  // Yes: SIM_STOP, the menu closes, the window is destroyed and the loop is told to end.
  kov::platform::InputEvent yes = no;
  yes.virtualKey = 'Y';
  display.injectEvent(yes);
  main->sendMessage(kov::platform::WM_CLOSE);
  EXPECT_FALSE(main->exists());
  EXPECT_FALSE(menuWndPtr->isOpen());
  EXPECT_EQ(events(), (std::vector<std::string>{"event 116 0 0"}));
  kov::platform::Message m;
  bool quit = false;
  while (kov::platform::windowSystem().peekMessage(&m)) quit = quit || m.message == kov::platform::WM_QUIT;
  EXPECT_TRUE(quit);
}

TEST_F(MainWindowTest, APlainStartRunsTheCreditsWhenItQuits) {
  app.reset();
  write("Menu/Txt/credits.trx", "KOVJets\r\nThanks for flying\r\n");
  start("");
  const long presented = display.presentCount();
  // A key ends the credits.
  kov::platform::InputEvent key;
  key.type = kov::platform::InputEventType::KeyDown;
  key.virtualKey = kov::platform::kVkSpace;
  display.injectEvent(key);
  main->sendMessage(MSG_QUIT_ANSWER, 0, BoxAnswer::kYes);
  EXPECT_FALSE(main->exists());
  EXPECT_GT(display.presentCount(), presented);
  ASSERT_NE(display.lastFrame(), nullptr);
  EXPECT_EQ(display.lastFrame()->pixel(0, 0), 0u);  // the credits' black page was shown last
}

TEST_F(MainWindowTest, ActivationAcquiresInputOnlyWhenActiveAndNotMinimised) {
  struct Case {
    unsigned state;
    int minimised;
    bool active;
  };
  for (const Case& c : {Case{kov::platform::WA_ACTIVE, 0, true}, Case{kov::platform::WA_CLICKACTIVE, 0, true},
                        Case{kov::platform::WA_INACTIVE, 0, false}, Case{kov::platform::WA_ACTIVE, 1, false}}) {
    main->sendMessage(kov::platform::WM_ACTIVATE, static_cast<kov::platform::WPARAM>(kov::platform::makeLParam(static_cast<int>(c.state), c.minimised)));
    EXPECT_EQ(inputMngrPtr->active(), c.active) << c.state << " " << c.minimised;
  }
}

TEST_F(MainWindowTest, CloseIsIgnoredWhileNoMenuOrFlightWindowIsUp) {
  menuWndPtr->close();
  main->sendMessage(kov::platform::WM_CLOSE);
  EXPECT_TRUE(main->exists());
  EXPECT_FALSE(msgBoxHolder().isShowing());
}

TEST_F(MainWindowTest, RelayedWindowMessagesAreCheckedBeforeDelivery) {
  recording->isNetworked = true;
  struct Case {
    unsigned message;
    kov::platform::WPARAM w;
    kov::platform::LPARAM l;
    bool delivered;
  };
  const std::vector<Case> cases = {
      {MSG_HOST_ENDED_FLIGHT, 0, 0, true},
      {MSG_HOST_ENDED_FLIGHT, 1, 0, false},
      // flight | station << 8 | count << 16, weapon id
      {MSG_LOADOUT_CHANGE, 3u | 2u << 8 | 4u << 16, 565, true},
      {MSG_LOADOUT_CHANGE, 3u | 9u << 8 | 4u << 16, 565, false},   // no station 9
      {MSG_LOADOUT_CHANGE, 11u | 2u << 8 | 4u << 16, 565, false},  // no flight 11
      {MSG_LOADOUT_CHANGE, 3u | 2u << 8 | 4u << 16, -1, false},    // beyond the wire's 32 bits
      {MSG_CHAT_FRAME, 120u | 3u << 16, 0, true},                  // a creator change for the screen
      {MSG_CHAT_FRAME, 120u | 3u << 16, 1, false},
      {kov::platform::WM_CLOSE, 0, 0, false},
      {kov::platform::WM_DESTROY, 0, 0, false},
      {MSG_QUIT_ANSWER, 0, 6, false},
      {MSG_GAME_EVENT, GEV_FIREWPN, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(main->deliverRelayedMessage(c.message, c.w, c.l), c.delivered) << c.message;
  }
  EXPECT_TRUE(main->exists());

  // Over the wire: 11 header bits and five 16-bit values, unpacked in the same order.
  WindowMessageRelay relay(MSG_LOADOUT_CHANGE, 3u | 2u << 8 | 4u << 16, 565);
  NetBitStream stream;
  relay.pack(stream);
  EXPECT_EQ(stream.bitLength(), 91u);
  stream.resetCursor();
  log.clear();
  EXPECT_TRUE(receiveWindowMessageRelay(stream));
  WindowMessageRelay quit(kov::platform::WM_CLOSE, 0, 0);
  NetBitStream hostile;
  quit.pack(hostile);
  hostile.resetCursor();
  EXPECT_FALSE(receiveWindowMessageRelay(hostile));
  EXPECT_TRUE(main->exists());
}

TEST_F(MainWindowTest, EndFlightOnTheHostTellsThePeers) {
  recording->isNetworked = true;
  recording->isHost = true;
  main->sendMessage(MSG_GAME_EVENT, GEV_END_FLIGHT, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"event 118 0 0", "event 126 0 0", "relay 1363"}));
  // A client ignores it.
  recording->isHost = false;
  log.clear();
  main->sendMessage(MSG_GAME_EVENT, GEV_END_FLIGHT, 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(MainWindowTest, MissionResultBoxesFollowTheSessionRole) {
  enum Role { kSingle, kHost, kClient };
  struct Case {
    int code;
    Role role;
    int missionId;
    int box;
    int bits;
    int type;
    bool hasAnswer;
    std::vector<std::string> events;  // after the first button is chosen
  };
  const std::vector<std::string> ends = {"event 118 0 0", "event 126 0 0"};
  const std::vector<std::string> hostEnds = {"event 118 0 0", "event 126 0 0", "relay 1363"};
  const std::vector<Case> cases = {
      {128, kSingle, 515, 13, 0, BoxType::kDebriefFly, true, ends},
      {128, kHost, 12, 13, 1, BoxType::kDebriefFly, true, hostEnds},
      {128, kHost, 531, 53, 1, BoxType::kDebriefFly, true, hostEnds},
      {128, kClient, 515, 53, 1, BoxType::kOk, false, {}},
      {129, kSingle, 12, 14, 0, BoxType::kDebriefFlyExit, true, ends},
      {129, kHost, 512, 54, 1, BoxType::kDebriefFlyExit, true, hostEnds},
      {129, kClient, 12, 14, 1, BoxType::kOk, false, {}},
  };
  for (const Case& c : cases) {
    setSession(c.role != kSingle, c.role == kHost);
    gameSettings().missionId = c.missionId;
    answerNextBoxWithFirstButton();
    log.clear();
    main->sendMessage(MSG_GAME_EVENT, static_cast<kov::platform::WPARAM>(c.code), 0);
    pump();  // a network box is modeless
    const CMsgBoxHolder::Shown& shown = msgBoxHolder().lastShown();
    EXPECT_EQ(shown.boxId, c.box) << c.code << " " << c.role;
    EXPECT_EQ(shown.bits, c.bits) << c.code << " " << c.role;
    EXPECT_EQ(shown.type, c.type) << c.code << " " << c.role;
    EXPECT_EQ(shown.hasAnswer, c.hasAnswer) << c.code << " " << c.role;
    EXPECT_EQ(events(), c.events) << c.code << " " << c.role;
    EXPECT_FALSE(msgBoxHolder().isShowing());
  }
}

TEST_F(MainWindowTest, EndOfFlightQuestionAndItsAnswers) {
  recording->stopped = false;
  // A single player is asked debrief, fly or exit; debrief ends the flight.
  answerNextBoxWithFirstButton();
  main->sendMessage(MSG_GAME_EVENT, GEV_ASK_END_FLIGHT, kov::platform::makeLParam(4, 0));
  pump();
  EXPECT_EQ(msgBoxHolder().lastShown().boxId, 8);
  EXPECT_EQ(msgBoxHolder().lastShown().bits, 3);
  EXPECT_EQ(msgBoxHolder().lastShown().type, BoxType::kDebriefFlyExit);
  EXPECT_EQ(events(), (std::vector<std::string>{"event 118 0 0", "event 126 0 0"}));

  // Fly on, no, and a dismissal change nothing; exit leaves for menu state 1.
  for (int answer : {BoxAnswer::kFly, BoxAnswer::kNo, BoxAnswer::kDismissed}) {
    log.clear();
    main->sendMessage(MSG_END_FLIGHT_ANSWER, 4, answer);
    EXPECT_TRUE(log.empty()) << answer;
    EXPECT_EQ(menuWndPtr->getState(), 39) << answer;
  }
  main->sendMessage(MSG_END_FLIGHT_ANSWER, 4, BoxAnswer::kExit);
  EXPECT_EQ(menuWndPtr->getState(), 1);

  // A network client is asked whether to leave the game; yes leaves it.
  setSession(true, false);
  log.clear();
  answerNextBoxWithFirstButton();
  main->sendMessage(MSG_GAME_EVENT, GEV_ASK_END_FLIGHT, 0);
  pump();
  EXPECT_EQ(msgBoxHolder().lastShown().boxId, 11);
  EXPECT_EQ(msgBoxHolder().lastShown().bits, 1);
  EXPECT_EQ(msgBoxHolder().lastShown().type, BoxType::kYesNo);
  EXPECT_EQ(events(), (std::vector<std::string>{"leave session", "message list", "event 118 0 0", "event 126 0 0"}));
  EXPECT_EQ(menuWndPtr->pendingState, 38);
  log.clear();
  main->sendMessage(MSG_LEAVE_ANSWER, 0, BoxAnswer::kNo);
  EXPECT_TRUE(log.empty());
}

TEST_F(MainWindowTest, HostEndOfFlightAndChatLine) {
  // The host's end reaches a client that is not already in the debriefing.
  main->sendMessage(MSG_HOST_ENDED_FLIGHT);
  EXPECT_EQ(log, (std::vector<std::string>{"event 118 0 0", "event 126 0 0"}));
  menuWndPtr->create(34);
  log.clear();
  main->sendMessage(MSG_HOST_ENDED_FLIGHT);
  EXPECT_TRUE(log.empty());

  // The chat line opens only in a network session.
  ASSERT_NE(chatLinePtr, nullptr);
  main->sendMessage(MSG_GAME_EVENT, GEV_OPEN_CHAT, kov::platform::makeLParam(2, 0));
  EXPECT_FALSE(chatLinePtr->isActive());
  setSession(true, false);
  main->sendMessage(MSG_GAME_EVENT, GEV_OPEN_CHAT, kov::platform::makeLParam(2, 0));
  EXPECT_TRUE(chatLinePtr->isActive());
  EXPECT_EQ(chatLinePtr->mode(), CChatInputEdit::kOtherSide);
  // The menu opens its chat window for the same event; giving the game up closes both.
  menuWndPtr->sendMessage(MSG_GAME_EVENT, GEV_OPEN_CHAT, kov::platform::makeLParam(2, 0));
  ASSERT_NE(menuWndPtr->chatFrame(), nullptr);
  main->sendMessage(MSG_LEAVE_ANSWER, 0, BoxAnswer::kYes);
  EXPECT_EQ(menuWndPtr->chatFrame(), nullptr);
  EXPECT_FALSE(chatLinePtr->isActive());
}

TEST_F(MainWindowTest, LoadoutChangesAreStoredAndTheHostRelaysThem) {
  CMissionWeapons& weapons = missionWeapons();
  weapons.workingLoadout = {};
  // flight 3, station 2, four units of weapon 565
  setSession(true, false);
  main->sendMessage(MSG_LOADOUT_CHANGE, 3u | 2u << 8 | 4u << 16, 565);
  EXPECT_TRUE(log.empty());  // a client only stores it
  EXPECT_EQ(weapons.working(3, 2), (LoadoutEntry{565, 4}));
  setSession(true, true);
  main->sendMessage(MSG_LOADOUT_CHANGE, 1u | 8u << 8 | 2u << 16, 600);
  EXPECT_EQ(log, (std::vector<std::string>{"relay 1361"}));
  EXPECT_EQ(weapons.working(1, 8), (LoadoutEntry{600, 2}));
  // From the network: a flight above 10 or a station above 8 is dropped.
  EXPECT_FALSE(main->deliverRelayedMessage(MSG_LOADOUT_CHANGE, 11u | 0u << 8 | 1u << 16, 600));
  EXPECT_FALSE(main->deliverRelayedMessage(MSG_LOADOUT_CHANGE, 1u | 9u << 8 | 1u << 16, 600));
  // The host takes a client's change only for the flight whose leader seat it holds.
  EXPECT_FALSE(main->deliverRelayedMessage(MSG_LOADOUT_CHANGE, 2u | 0u << 8 | 1u << 16, 600, 3));
  EXPECT_EQ(weapons.working(2, 0), LoadoutEntry{});
  MultiplayerSession session;
  MultiplayerSession* const previous = multiplayerSessionPtr;
  session.setHost(true);
  session.setLocalPlayer(3);
  ASSERT_TRUE(session.requestSeat(2));  // player 3 leads flight 2
  session.setLocalPlayer(1);
  multiplayerSessionPtr = &session;
  EXPECT_TRUE(main->deliverRelayedMessage(MSG_LOADOUT_CHANGE, 2u | 0u << 8 | 1u << 16, 600, 3));
  EXPECT_EQ(weapons.working(2, 0), (LoadoutEntry{600, 1}));
  EXPECT_FALSE(main->deliverRelayedMessage(MSG_LOADOUT_CHANGE, 1u | 0u << 8 | 1u << 16, 600, 3));
  EXPECT_FALSE(main->deliverRelayedMessage(MSG_LOADOUT_CHANGE, 9u | 0u << 8 | 1u << 16, 600, 3));
  multiplayerSessionPtr = previous;
  session.setHost(false);
  weapons.workingLoadout = {};
}

TEST_F(MainWindowTest, MessageBoxModeBits) {
  recording->stopped = true;
  EXPECT_EQ(main->getMessageBoxMode(false), 3);
  recording->isNetworked = true;
  recording->stopped = false;
  EXPECT_EQ(main->getMessageBoxMode(true), 4);
  recording->stopped = true;
  EXPECT_EQ(main->askEndFlight(3), 0);  // nothing to end while the simulation is stopped
}

}  // namespace
