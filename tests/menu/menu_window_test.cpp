// The menu window's state machine driven by scripted mouse input over the demo menu data:
// which states can be entered, the palette dispatch, Back and Main/Quit, the button types,
// the slides and title, the pause, screenshots and the main menu's pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cockpit/mcockpit.h"
#include "kernel/game_events.h"
#include "kernel/uplink.h"
#include "menu/chat_line.h"
#include "menu/credits_wnd.h"
#include "menu/custom_mission.h"
#include "menu/game_settings.h"
#include "menu/menu_screen.h"
#include "menu/menu_wnd.h"
#include "menuwriters/menu_writers.h"
#include "net/multiplayer_session.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/screenshot.h"
#include "platform/time.h"
#include "platform/window.h"
#include "shellwriters/shell_writers.h"
#include "sound/sound_unit.h"
#include "menu_window_fixture.h"
#include "test_folder.h"

namespace {

namespace pf = kov::platform;

struct BoxRequest {
  int box, buttons;
  unsigned message;
  pf::WPARAM param;
};

class RecordingMenuShell final : public MenuShell {
 public:
  int postGameEvent(int code, std::int32_t a, std::int32_t b) override {
    events.push_back(std::to_string(code) + " " + std::to_string(a) + " " + std::to_string(b));
    return 1;
  }
  bool loadAircraft() override { return true; }
  void startFlight() override { ++flightsStarted; }
  bool bindPlayerAircraft() override { return hasPlayer; }
  bool networked() const override { return isNetworked; }
  bool hosting() const override { return isHost; }
  int sessionPlayers() const override { return players; }
  void beginGame() override { ++gamesBegun; }
  bool showBox(int box, int buttons, pf::WindowHandle, unsigned message, pf::WPARAM param) override {
    boxes.push_back({box, buttons, message, param});
    return true;
  }
  int askYesNo(const std::string&, const std::string& text) override {
    questions.push_back(text);
    return 7;
  }
  bool simulationRunning() const override { return running; }

  std::vector<std::string> events, questions;
  std::vector<BoxRequest> boxes;
  bool isNetworked = false, isHost = false, hasPlayer = true, running = false;
  int players = 1, gamesBegun = 0, flightsStarted = 0;
};

class MenuWindowTest : public MenuWindowFixture<RecordingMenuShell> {
 protected:
  MenuWindowTest() : MenuWindowFixture("kov-menu-wnd") {}

  bool open(int state) { return menu.createWindow(state, &main); }
  pf::LPARAM at(int x, int y) { return pf::makeLParam(x, y); }
  // The centre of a palette button of the current state.
  std::pair<int, int> centre(const std::string& name) {
    const MenuButton* b = menu.button(name);
    EXPECT_NE(b, nullptr) << name;
    return b ? std::pair{(b->left + b->right) / 2, (b->top + b->bottom) / 2} : std::pair{-1, -1};
  }
  void writeState(const std::string& name, const MenuStateRecord& record) {
    ASSERT_TRUE(pf::writeFileBytes(folder / "Menu" / "Dat" / (name + ".trx"), menuwriters::menuStateText(record),
                                   pf::MakeFolders::Yes));
  }

};

TEST_F(MenuWindowTest, StatesWithoutDataAreRefusedAndKeepTheScreen) {
  ASSERT_TRUE(open(0));
  EXPECT_EQ(menu.getState(), 0);
  CMenuScreen* screen = menu.screen();
  ASSERT_NE(screen, nullptr);
  for (int state : {2, 4, 25, 26, 40, 41, -1}) {
    EXPECT_FALSE(menu.create(state)) << state;
    EXPECT_EQ(menu.getState(), 0) << state;
    EXPECT_EQ(menu.screen(), screen) << state;
  }
  // A state whose file is missing is refused the same way, and so is a window already gone.
  std::filesystem::remove(folder / "Menu" / "Dat" / "Ref.trx");
  EXPECT_FALSE(menu.create(5));
  EXPECT_EQ(menu.getState(), 0);
  CMenuWnd closed;
  EXPECT_FALSE(closed.create(1));
  EXPECT_FALSE(closed.close());
}

TEST_F(MenuWindowTest, PaletteButtonsMoveBetweenTheStates) {
  struct Case {
    int from;
    const char* button;
    bool networked, host;
    int players;
    int to;
  };
  const Case cases[] = {
      {0, "Login", false, false, 1, 1},           {1, "Training", false, false, 1, 6},
      {1, "Campaigns", false, false, 1, 11},      {1, "Preferences", false, false, 1, 3},
      {1, "MissionCreator", false, false, 1, 20}, {1, "PilotRecords", false, false, 1, 0},
      {1, "Reference", false, false, 1, 5},       {1, "MultiPlayer", false, false, 1, 21},
      {6, "Basic_Course", false, false, 1, 7},    {6, "Combat_Course", false, false, 1, 8},
      {7, "Mission_2", false, false, 1, 9},       {8, "Mission_1", false, false, 1, 10},
      {9, "F15", false, false, 1, 30},            {9, "F15", true, true, 2, 9},
      {11, "Historical", false, false, 1, 12},    {11, "Future", true, false, 2, 11},
      {12, "Third_War", false, false, 1, 16},     {13, "West_Front", false, false, 1, 19},
      {20, "Fly", false, false, 1, 30},           {20, "Fly", true, true, 2, 29},
      {20, "Fly", true, false, 2, 20},            {21, "IPX", false, false, 1, 21},
      {22, "Start", true, true, 1, 22},           {22, "Start", true, true, 2, 24},
      {23, "Start", true, true, 1, 24},           {23, "Start", false, false, 1, 23},
      {24, "AllOutWar", true, true, 2, 27},       {24, "Special", true, false, 2, 24},
      {28, "Mission_1", true, true, 2, 29},
  };
  for (const Case& c : cases) {
    shell.isNetworked = c.networked;
    shell.isHost = c.host;
    shell.players = c.players;
    if (!menu.exists()) {
      ASSERT_TRUE(open(c.from));
    }
    ASSERT_TRUE(menu.create(c.from)) << c.from;
    // The creator flies a mission of two flights a side; the host's session has a seat for
    // each of its players.
    MultiplayerSession session;
    MultiplayerSession* const previousSession = multiplayerSessionPtr;
    if (c.from == 20) {
      customMission().entries[0] = {2, 1, 0, 0};
      customMission().entries[2] = {2, 8, 0, 0};
      session.setHost(true);
      session.addPlayer(2);
      multiplayerSessionPtr = &session;
    }
    const int begun = shell.gamesBegun;
    // The session screen holds Start until its session has players; here the dispatch is tried.
    if (c.from == 22 || c.from == 23) menu.setButtonDisabled("Start", 0);
    click(c.button);
    multiplayerSessionPtr = previousSession;
    netHostFlag = 0;
    EXPECT_EQ(menu.getState(), c.to) << c.from << " " << c.button;
    if (c.from == 22 || c.from == 23) {
      EXPECT_EQ(shell.gamesBegun - begun, c.to == 24 ? 1 : 0) << c.from;
    }
  }
}

TEST_F(MenuWindowTest, BackLeadsToItsTargetAndAsksBeforeLeavingTheBriefing) {
  struct Case {
    int from, to;
  };
  ASSERT_TRUE(open(1));
  for (const Case& c : {Case{3, 1}, Case{5, 1}, Case{7, 6}, Case{10, 8}, Case{11, 1}, Case{15, 12}, Case{19, 13},
                        Case{22, 21}, Case{23, 21}, Case{0, 0}, Case{1, 1}, Case{34, 34}}) {
    ASSERT_TRUE(menu.create(c.from));
    menu.sendMessage(pf::WM_COMMAND, static_cast<pf::WPARAM>(SkinNotify::kClicked << 16),
                     static_cast<pf::LPARAM>(menu.backButton().handle()));
    EXPECT_EQ(menu.getState(), c.to) << c.from;
  }
  EXPECT_EQ(CMenuWnd::backTarget(11, 1, true, 0), 24);
  EXPECT_EQ(CMenuWnd::backTarget(30, 9, false, 531), 20);
  EXPECT_EQ(CMenuWnd::backTarget(30, 9, false, 512), 28);

  // From the briefing map Back asks box 8 and goes only on Yes, stopping the simulation.
  ASSERT_TRUE(menu.create(9));
  ASSERT_TRUE(menu.create(30));
  menu.sendMessage(pf::WM_COMMAND, static_cast<pf::WPARAM>(SkinNotify::kClicked << 16),
                   static_cast<pf::LPARAM>(menu.backButton().handle()));
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_EQ(shell.boxes[0].box, 8);
  EXPECT_EQ(shell.boxes[0].buttons, 2);
  EXPECT_EQ(shell.boxes[0].message, CMenuWnd::kStopMissionAnswerMessage);
  EXPECT_EQ(menu.getState(), 30);
  menu.sendMessage(CMenuWnd::kStopMissionAnswerMessage, shell.boxes[0].param, 7);
  EXPECT_EQ(menu.getState(), 30);
  shell.events.clear();
  menu.sendMessage(CMenuWnd::kStopMissionAnswerMessage, shell.boxes[0].param, 6);
  EXPECT_EQ(menu.getState(), 9);
  EXPECT_EQ(shell.events, (std::vector<std::string>{"116 0 0"}));
}

TEST_F(MenuWindowTest, PushCheckGroupAndRadioButtons) {
  // A push button dragged out and released outside does nothing; dragged back, it acts.
  ASSERT_TRUE(open(0));
  const auto [x, y] = centre("Login");
  menu.sendMessage(pf::WM_LBUTTONDOWN, 1, at(x, y));
  EXPECT_EQ(menu.button("Login")->state, 1);
  menu.sendMessage(pf::WM_MOUSEMOVE, 1, at(x + 300, y));
  EXPECT_EQ(menu.button("Login")->state, 0);
  menu.sendMessage(pf::WM_LBUTTONUP, 0, at(x + 300, y));
  EXPECT_EQ(menu.getState(), 0);
  menu.sendMessage(pf::WM_LBUTTONDOWN, 1, at(x, y));
  menu.sendMessage(pf::WM_MOUSEMOVE, 1, at(x + 300, y));
  menu.sendMessage(pf::WM_MOUSEMOVE, 1, at(x, y));
  EXPECT_EQ(menu.button("Login")->state, 1);
  menu.sendMessage(pf::WM_LBUTTONUP, 0, at(x, y));
  EXPECT_EQ(menu.getState(), 1);

  // The preferences' tabs are one group: one is set at a time, a set one stays set.
  ASSERT_TRUE(menu.create(3));
  click("Graphics");
  click("Sound");
  EXPECT_EQ(menu.button("Graphics")->state, 0);
  EXPECT_EQ(menu.button("Sound")->state, 1);
  click("Sound");
  EXPECT_EQ(menu.button("Sound")->state, 1);

  // A radio button takes no click; setting its state changes its picture.
  MenuStateRecord ref = menuwriters::demoMenuStates()[3].second;
  ASSERT_EQ(ref.title, "Ref");
  ref.palettes[0].buttons[0].type = MenuButtonType::Radio;
  const std::string radio = ref.palettes[0].buttons[0].name;
  writeState("Ref", ref);
  ASSERT_TRUE(menu.create(5));
  // The screen sets its side button as it is shown; the click itself changes nothing.
  EXPECT_TRUE(menu.setButtonState(radio, 0));
  click(radio);
  EXPECT_EQ(menu.button(radio)->state, 0);
  const CMenuPalette* left = menu.palette(CMenuWnd::kLeft);
  ASSERT_NE(left, nullptr);
  const MenuButton& b = *menu.button(radio);
  const std::uint32_t before = left->surface->pixel(b.left + 1 - left->x, b.top + 1 - left->y);
  EXPECT_TRUE(menu.setButtonState(radio, 1));
  EXPECT_NE(left->surface->pixel(b.left + 1 - left->x, b.top + 1 - left->y), before);
  EXPECT_FALSE(menu.setButtonState("NoSuchButton", 1));
}

TEST_F(MenuWindowTest, OnlyTheFirstTwentyButtonsTakeTheHover) {
  MenuStateRecord log = menuwriters::demoMenuStates()[0].second;
  log.palettes[0].buttons.clear();
  for (int i = 0; i < 22; ++i)
    log.palettes[0].buttons.push_back({std::string("B").append(std::to_string(i)), 10, 40 + 16 * i, 100, 12, MenuButtonType::Push, 0});
  writeState("Log", log);
  ASSERT_TRUE(open(0));
  menu.sendMessage(pf::WM_MOUSEMOVE, 0, at(50, 40 + 16 * 19 + 6));
  EXPECT_EQ(menu.hoveredIndex(), 19);
  menu.sendMessage(pf::WM_MOUSEMOVE, 0, at(50, 40 + 16 * 20 + 6));
  EXPECT_EQ(menu.hoveredIndex(), CMenuPalette::kNoButton);
  menu.sendMessage(pf::WM_LBUTTONDOWN, 1, at(50, 40 + 16 * 21 + 6));
  EXPECT_EQ(menu.button("B21")->state, 0);
}

TEST_F(MenuWindowTest, SlidesLastAsLongAsTheirSoundsAndAnUnchangedTitleStaysStill) {
  EXPECT_EQ(slideOffset(0, 200, 0, 100), 0);
  EXPECT_EQ(slideOffset(50, 200, 0, 100), 25);
  EXPECT_EQ(slideOffset(250, 200, 100, 0), 0);
  // A sound of no length: the end at once, no division by zero.
  EXPECT_EQ(slideOffset(0, 0, 0, 348), 348);
  EXPECT_EQ(slideDurationMs(-1.0), 0u);
  EXPECT_EQ(slideDurationMs(0.25), 250u);

  ASSERT_TRUE(open(0));
  // Without a sound unit every slide lasts the default 0.2 s: out (Log's left palette) and in.
  std::uint64_t start = clock.nowMicroseconds();
  const int titles = menu.titleAnimations();
  ASSERT_TRUE(menu.create(6));
  const std::uint64_t took = (clock.nowMicroseconds() - start) / 1000;
  EXPECT_GE(took, 400u + 300u);  // two slides and the title out and in
  EXPECT_LT(took, 400u + 300u + 100u);
  EXPECT_EQ(menu.titleAnimations(), titles + 2);
  // 9 and 10 share the title "Jet": no title animation between them.
  ASSERT_TRUE(menu.create(9));
  const int jet = menu.titleAnimations();
  ASSERT_TRUE(menu.create(10));
  EXPECT_EQ(menu.titleAnimations(), jet);

  // With a palette sound shorter than a millisecond the slides end at once.
  SoundUnit unit(8);
  ASSERT_EQ(unit.init(8, &main), 1);
  soundMngrPtr = &unit;
  pf::WavSound empty;
  empty.channels = 1;
  empty.sampleRate = 22050;
  empty.bitsPerSample = 16;
  empty.data = {0, 0};
  ASSERT_TRUE(shellwriters::writeWav((folder / "Menu" / "Wav" / "PaletteIn.wav").string(), empty));
  ASSERT_TRUE(shellwriters::writeWav((folder / "Menu" / "Wav" / "PaletteOut.wav").string(), empty));
  menu.destroy();
  ASSERT_TRUE(open(9));
  start = clock.nowMicroseconds();
  ASSERT_TRUE(menu.create(10));
  EXPECT_LT((clock.nowMicroseconds() - start) / 1000, 50u);
  menu.destroy();
  soundMngrPtr = nullptr;
}

TEST_F(MenuWindowTest, JumpInAsksForSevenMissionsAndLaunchesNoneOnNo) {
  CGameSettings::setText(gameSettings().pilotName, gameSettings().unlockName);
  CGameSettings::setText(gameSettings().callsign, gameSettings().unlockCallsign);
  ASSERT_TRUE(open(1));
  click("Jump_In");
  EXPECT_EQ(shell.questions.size(), 7u);
  EXPECT_EQ(shell.questions.front(), "Do you want a 401 mission ?");
  EXPECT_EQ(shell.questions.back(), "Do you want a 407 mission ?");
  EXPECT_TRUE(shell.events.empty());
  EXPECT_TRUE(menu.isOpen());

  // Without the hidden chooser Jump In flies a scramble mission at once.
  gameSettings().pilotName = {};
  click("Jump_In");
  EXPECT_FALSE(menu.isOpen());
  EXPECT_GE(gameSettings().missionId, 401);
  EXPECT_LE(gameSettings().missionId, 407);
  EXPECT_EQ(shell.flightsStarted, 1);
  pf::Message m;
  bool closed = false;
  while (pf::windowSystem().peekMessage(&m))
    if (m.message == CMenuWnd::kClosedMessage) closed = m.wParam == 1 && m.lParam == 1;
  EXPECT_TRUE(closed);
}

TEST_F(MenuWindowTest, TheJumpStateLaunchesAtItsFirstIdlePass) {
  gameSettings().missionId = 111;
  ASSERT_TRUE(open(39));
  EXPECT_TRUE(shell.events.empty());
  menu.onIdle();
  EXPECT_EQ(shell.events, (std::vector<std::string>{"109 111 0", "115 111 1", "117 0 0"}));
  EXPECT_FALSE(menu.isOpen());
  // A mission without a player aircraft leaves the player in the menus.
  shell.hasPlayer = false;
  ASSERT_TRUE(open(39));
  menu.onIdle();
  menu.onIdle();
  EXPECT_TRUE(menu.isOpen());
  EXPECT_EQ(menu.getState(), 0);
}

TEST_F(MenuWindowTest, ScreenshotsFollowTheNumbersAlreadyTaken) {
  ASSERT_TRUE(open(1));
  menu.onIdle();
  ASSERT_TRUE(pf::writeFileBytes(folder / "KovJetsMenu000.bmp", std::string("old"), pf::MakeFolders::No));
  ASSERT_TRUE(pf::writeFileBytes(folder / "KovJetsMenu001.bmp", std::string("old"), pf::MakeFolders::No));
  menu.sendMessage(CMenuWnd::kGameEventMessage, 136, 0);
  menu.sendMessage(CMenuWnd::kGameEventMessage, 136, 0);
  EXPECT_EQ(pf::readFileText(folder / "KovJetsMenu000.bmp").value_or(""), "old");
  EXPECT_TRUE(std::filesystem::exists(folder / "KovJetsMenu002.bmp"));
  EXPECT_TRUE(std::filesystem::exists(folder / "KovJetsMenu003.bmp"));
  EXPECT_EQ(pf::screenshotFileName("KovJetsMenu", 1000), "KovJetsMenu1000.bmp");
}

TEST_F(MenuWindowTest, ThePauseFreezesTheMapAndBlinksEveryHalfSecond) {
  ASSERT_TRUE(open(32));
  // The in-flight map lets the flight run under it until the pause.
  EXPECT_EQ(shell.events, (std::vector<std::string>{"118 0 0"}));
  shell.events.clear();
  shell.running = true;
  menu.sendMessage(CMenuWnd::kGameEventMessage, 132, 0);
  ASSERT_TRUE(menu.isPaused());
  EXPECT_FALSE(menu.isEnabled());
  EXPECT_EQ(shell.events, (std::vector<std::string>{"117 0 0"}));
  // The text shows in the on phase: the bottom-left of the picture changes every 500 ms.
  const auto textPixels = [&] {
    const pf::Surface& back = *display.backSurface();
    int lit = 0;
    for (int y = 410; y < 450; ++y)
      for (int x = 30; x < 200; ++x) lit += pf::unpackColor(back.format(), back.pixel(x, y)).g > 200;
    return lit;
  };
  menu.onIdle();
  const int off = textPixels();
  clock.advanceMilliseconds(501);
  menu.onIdle();
  const int on = textPixels();
  EXPECT_GT(on, off + 50);
  clock.advanceMilliseconds(200);
  menu.onIdle();
  EXPECT_EQ(textPixels(), on);
  clock.advanceMilliseconds(400);
  menu.onIdle();
  EXPECT_EQ(textPixels(), off);
  // The pause key again, or event 122, resumes.
  menu.sendMessage(CMenuWnd::kGameEventMessage, 122, 0);
  EXPECT_FALSE(menu.isPaused());
  EXPECT_TRUE(menu.isEnabled());
  EXPECT_EQ(shell.events.back(), "118 0 0");
  // Outside state 32 the pause key does nothing.
  ASSERT_TRUE(menu.create(1));
  menu.sendMessage(CMenuWnd::kGameEventMessage, 132, 0);
  EXPECT_FALSE(menu.isPaused());
}

TEST_F(MenuWindowTest, TheMainMenuShowsTheHoveredButtonsPicture) {
  EXPECT_EQ(CMainMenuScreen::pictureOfButton("training"), 1);
  EXPECT_EQ(CMainMenuScreen::pictureOfButton("Reference"), 6);
  EXPECT_EQ(CMainMenuScreen::pictureOfButton("Login"), 0);
  ASSERT_TRUE(open(1));
  CMenuScreen* screen = menu.screen();
  ASSERT_NE(screen, nullptr);
  const Picture own = screen->background();
  const auto hover = [&](const std::string& name) {
    const auto [x, y] = centre(name);
    menu.sendMessage(pf::WM_MOUSEMOVE, 0, at(x, y));
    return screen->background();
  };
  const Picture training = hover("Training");
  EXPECT_NE(training, own);
  menu.sendMessage(pf::WM_MOUSEMOVE, 0, at(400, 200));
  EXPECT_EQ(screen->background(), own);
  const Picture reference = hover("Reference");
  EXPECT_NE(reference, own);
  EXPECT_NE(reference, training);

  // A screen whose background file is missing is black; setBackground of a missing file keeps it.
  std::filesystem::remove(folder / "Menu" / "Bmp" / "Screens" / "Menu.bmp");
  ASSERT_TRUE(menu.create(3));
  const Picture black = menu.screen()->background();
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->width(), 453);
  EXPECT_EQ(pf::unpackColor(black->format(), black->pixel(100, 100)).g, 0);
  menu.screen()->setBackground((folder / "missing.bmp").string());
  EXPECT_EQ(menu.screen()->background(), black);
}

TEST_F(MenuWindowTest, AKeyInTheFirstFadeEndsTheCredits) {
  pf::setActiveDisplay(&headless);
  CCreditsWnd credits(&main, "Menu\\Txt\\credits.trx", 9, "Menu\\Bmp\\Screens\\cr", &display);
  EXPECT_GT(credits.text().segments().size(), 20u);
  pf::InputEvent key;
  key.type = pf::InputEventType::KeyDown;
  key.virtualKey = pf::kVkSpace;
  headless.injectEvent(key);
  const long presented = headless.presentCount();
  EXPECT_TRUE(credits.run(50, 8, 5000, 0));
  pf::setActiveDisplay(nullptr);
  // The first picture began to fade in from black, and the key ended the run at once.
  EXPECT_EQ(credits.pictureIndex(), 0);
  EXPECT_EQ(credits.fadePhase(), 2);
  EXPECT_GT(headless.presentCount(), presented);
  EXPECT_FALSE(credits.exists());
  // Without a main window the credits do not run.
  CCreditsWnd none(nullptr, "Menu\\Txt\\credits.trx", 9, "", nullptr);
  EXPECT_FALSE(none.run(50, 8, 5000, 0));
}

TEST_F(MenuWindowTest, AWalkThroughEveryStateShowsItsScreenTitleAndPalette) {
  // KOV_MENU_SHOTS=<folder> keeps a picture of every state there, to be looked at.
  const char* shots = std::getenv("KOV_MENU_SHOTS");
  ASSERT_TRUE(open(0));
  for (int state = 0; state <= 39; ++state) {
    if (CMenuWnd::stateDataName(state, false).empty()) continue;
    ASSERT_TRUE(menu.create(state)) << state;
    menu.onIdle();
    if (!menu.exists()) break;  // the jump state flies
    const pf::Surface& frame = *display.backSurface();
    if (shots)
      pf::writeBmp((std::filesystem::path(shots) / ("state" + std::to_string(state) + ".bmp")).string(),
                   pf::surfaceToBmp(frame));
    const CMenuPalette* left = menu.palette(CMenuWnd::kLeft);
    if (!left || left->buttons.empty()) continue;
    // The first button's frame line is drawn in the menu's green (unless the state disabled it).
    const MenuButton& b = left->buttons[0];
    if (b.disabled) continue;
    EXPECT_GT(pf::unpackColor(frame.format(), frame.pixel(b.left, (b.top + b.bottom) / 2)).g, 200) << state;
  }
}

}  // namespace

namespace {

TEST_F(MenuWindowTest, TheChatWindowOpensInANetworkGameAndGoesWithIt) {
  CockpitMessageList ring;
  cockpitMessageListPtr = &ring;
  ring.addMessage("Earlier line");
  ASSERT_TRUE(open(1));
  menu.sendMessage(CMenuWnd::kGameEventMessage, 137);
  EXPECT_EQ(menu.chatFrame(), nullptr);  // single player has no chat

  shell.isNetworked = true;
  menu.sendMessage(CMenuWnd::kGameEventMessage, 137);
  CChatFrame* frame = menu.chatFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->parent(), menu.workArea());
  EXPECT_EQ(frame->rect(), (pf::Rect{231, 0, 451, 107}));
  EXPECT_EQ(frame->titleBar()->closeButton(), nullptr);
  menu.sendMessage(CMenuWnd::kGameEventMessage, 137);
  EXPECT_EQ(menu.chatFrame(), frame);  // one window at a time
  menu.onIdle();
  ASSERT_NE(frame->pane()->shown(), nullptr);

  // Leaving the game deletes the window and empties the history.
  menu.leaveMultiplayer();
  EXPECT_EQ(menu.chatFrame(), nullptr);
  EXPECT_EQ(ring.line(0), "");
  // A chat window open when the menu goes goes with it.
  menu.sendMessage(CMenuWnd::kGameEventMessage, 137);
  ASSERT_NE(menu.chatFrame(), nullptr);
  menu.destroy();
  EXPECT_EQ(menu.chatFrame(), nullptr);
  cockpitMessageListPtr = nullptr;
}

}  // namespace
