/*
 * Drives the flight window inside a started program and checks how it opens, closes, warms up,
 * pauses, zooms, saves pictures and asks questions in the network mission. The fixture starts the
 * program with start(), which picks up the window through a shared pointer, and each test then
 * feeds it game event codes or calls it directly. Results are read back from the window's counters
 * and exit state, the fixture's log, the main window's message queue and the files in the test
 * directory. The window must be closed and the pause lifted before the program object goes away,
 * because the tests hold the window by a plain pointer.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "cockpitview/cockpit_render.h"
#include "menu/game_settings.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/bmp.h"
#include "platform/window.h"
#include "shell/flight_wnd.h"
#include "shell/main_window.h"
#include "shell/message_box.h"
#include "shell/shell_globals.h"
#include "shell/shell_services.h"
#include "shell/window_messages.h"
#include "shell_fixture.h"

namespace {
using shelltest::ShellTest;

class FlightWindowTest : public ShellTest {
 protected:
  void start(const std::string& warmFrames = "") {
    // With no argument brix.ini is left as the base fixture set it up. Otherwise the file has to
    // be written before the program is built and initialised, so that start-up finds the warm
    // frame count.
    if (!warmFrames.empty())
      write("brix.ini", "[Resource]\nResource=Resource\n[MENU]\nDataPath=Menu\n[RENDER]\nFullScreen=0\nWarmFrames=" +
                            warmFrames + "\n");
    app = std::make_unique<CKOVApp>(options());
    ASSERT_TRUE(app->InitInstance());
    flight = renderWndPtr;
    ASSERT_NE(flight, nullptr);
  }
  void TearDown() override {
    // The window is destroyed directly rather than through Esc, since in the network mission Esc
    // opens a question and leaves the window standing.
    if (flight && flight->exists()) {
      flight->exitState = 8;
      flight->destroy(0);
    }
    // The pause is program-wide state that can outlast a closed window, so it is toggled off here
    // while flight is still usable; otherwise the next test could begin paused.
    if (isFlightPaused() && flight) flight->OnGameEvent(132);
    app.reset();
    ShellTest::TearDown();
  }
  // The exit states that reached the main window's queue.
  std::vector<int> closedStates() {
    // Drains the whole queue and drops the other messages, so a call also serves to discard what
    // was posted earlier and a second call reports only newer closings.
    std::vector<int> states;
    kov::platform::Message m;
    while (kov::platform::windowSystem().peekMessage(&m))
      if (m.message == MSG_FLIGHT_CLOSED) states.push_back(static_cast<int>(m.lParam));
    return states;
  }
  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

  std::unique_ptr<CKOVApp> app;
  CFlightWnd* flight = nullptr;
};

TEST_F(FlightWindowTest, OpensAsACentredChildAndReportsItsExitStateWhenItCloses) {
  start();
  ASSERT_TRUE(flight->create(mainWindowPtr));
  EXPECT_FALSE(flight->create(mainWindowPtr));  // already open
  EXPECT_TRUE(flight->isOpen());
  EXPECT_EQ(flight->parent(), mainWindowPtr);
  EXPECT_EQ(flight->rect().width(), 640);
  EXPECT_EQ(flight->rect().height(), 480);
  const kov::platform::Rect client = mainWindowPtr->clientRect();
  EXPECT_EQ(flight->rect().left, (client.width() - 640) / 2);
  // 9 is the value while no way out has been chosen; later tests rely on it to show that the
  // flight goes on.
  EXPECT_EQ(flight->exitState, 9);
  closedStates();

  flight->OnGameEvent(127);  // leave to the in-flight map
  EXPECT_FALSE(flight->exists());
  EXPECT_FALSE(flight->isOpen());
  EXPECT_EQ(closedStates(), std::vector<int>{1});
  // Codes outside the window's range change nothing; a closed window closes again quietly.
  flight->OnGameEvent(121);
  flight->destroy(1);
  EXPECT_TRUE(closedStates().empty());
}

TEST_F(FlightWindowTest, TheWarmUpRendersWarmFramesWithoutShowingThem) {
  for (const char* warm : {"0", "20"}) {
    SCOPED_TRACE(warm);
    start(warm);
    log.clear();
    // Counted as a difference, so that frames drawn during start-up do not matter.
    const long before = flight->renders();
    flight->startFlight();
    EXPECT_EQ(flight->renders() - before, std::stol(warm));
    EXPECT_EQ(flight->presents(), 0);
    // Two simulation steps run between the resume and the freeze.
    const auto resume = std::find(log.begin(), log.end(), "event 118 0 0");
    ASSERT_NE(resume, log.end());
    EXPECT_EQ(std::vector<std::string>(resume, std::min(log.end(), resume + 4)),
              (std::vector<std::string>{"event 118 0 0", "step", "step", "event 117 0 0"}));
    ASSERT_NE(flight->cockpitRender(), nullptr);
    EXPECT_EQ(flight->cockpitRender()->targetSurface(), direct2DMngPtr->backSurface());
    // The program is started again in the next round, so this one must end here. Clearing the
    // pointer keeps TearDown from touching a window that went with the program.
    app.reset();
    flight = nullptr;
  }
}

TEST_F(FlightWindowTest, ThePauseTextBlinksInRealTimeAndNetworkGamesNeverPause) {
  start("0");
  flight->startFlight();
  ASSERT_TRUE(flight->create(mainWindowPtr));
  recording->running = true;
  log.clear();
  flight->OnGameEvent(133);  // the overlay menu holds off the pause
  flight->OnGameEvent(132);
  EXPECT_FALSE(isFlightPaused());
  // The second 133 closes the overlay menu again, so the same 132 that was ignored above now
  // pauses.
  flight->OnGameEvent(133);
  flight->OnGameEvent(132);
  ASSERT_TRUE(isFlightPaused());
  EXPECT_TRUE(logged("event 117 0 0"));
  flight->OnGameEvent(133);  // no menu while paused
  EXPECT_FALSE(flight->overlayMenuOpen());

  // Half-period 500 ms: on, still on at 400 ms, off past 500, on again past 1000.
  std::vector<bool> shown;
  // The steps add up to 0, 400, 600, 1000 and 1200 ms since the pause. The text is off at 600,
  // still off at exactly 1000 and back on at 1200.
  for (int ms : {0, 400, 200, 400, 200}) {
    clock.advanceMilliseconds(static_cast<std::uint64_t>(ms));
    flight->render(1);
    shown.push_back(flight->pauseTextShown());
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false, true}));
  EXPECT_EQ(flight->presents(), 5);

  log.clear();
  flight->OnGameEvent(122);  // Esc first resumes
  EXPECT_FALSE(isFlightPaused());
  EXPECT_TRUE(logged("event 118 0 0"));
  EXPECT_TRUE(flight->exists());

  recording->isNetworked = true;
  flight->OnGameEvent(132);
  flight->OnGameEvent(133);
  EXPECT_FALSE(isFlightPaused());
  EXPECT_FALSE(flight->overlayMenuOpen());
}

TEST_F(FlightWindowTest, TheViewRecordsTakeTheGameSettingsDetail) {
  start();
  CGameSettings& settings = gameSettings();
  // The settings are shared by the whole program, so a copy is kept and put back after the loop.
  const CGameSettings saved = settings;
  struct Case {
    float terrain, objects1, objects2;
    std::int32_t terrainWord, objectWord1, objectWord2;
  };
  // 1 + trunc(4 x terrain), 1 + trunc(2 x each object setting); a setting outside 0..1 or
  // not a number counts as its nearest end.
  const Case cases[] = {{1.0f, 1.0f, 1.0f, 5, 3, 3},
                        {0.49f, 0.5f, 0.0f, 2, 2, 1},
                        {-3.0f, 7.0f, std::nanf(""), 1, 3, 1}};
  for (const Case& c : cases) {
    settings.terrainDetail = c.terrain;
    settings.detailLevel1 = c.objects1;
    settings.detailLevel2 = c.objects2;
    settings.viewWord1 = 0;
    settings.viewWord13 = 1;
    flight->applyViewSettings();
    const ViewParams& p = mainViewParams();
    EXPECT_EQ(p.words[ViewParams::kTerrainDetail], c.terrainWord) << c.terrain;
    EXPECT_EQ(p.words[ViewParams::kObjectDetail1], c.objectWord1) << c.objects1;
    EXPECT_EQ(p.words[ViewParams::kObjectDetail2], c.objectWord2) << c.objects2;
    EXPECT_EQ(p.words[ViewParams::kHardware3D], 0);
    EXPECT_EQ(p.words[ViewParams::kDaylightEffect], 1);
    EXPECT_EQ(p.words[ViewParams::kHaze], 1);
  }
  settings = saved;
}

TEST_F(FlightWindowTest, ZoomSetsTheFieldOfViewOfTheMainAndSecondViewOnly) {
  start();
  struct Case {
    int view;
    float zoom;
    bool accepted;
    float fov;
  };
  // The angle is 50 degrees divided by the zoom, so zoom 2 gives 25. View 2 and a zoom of 0 are
  // refused and leave the angle at 50. Each case uses a new window, so no earlier zoom carries
  // over.
  const Case cases[] = {{0, 1.0f, true, 50.0f}, {1, 2.0f, true, 25.0f}, {2, 2.0f, false, 50.0f}, {0, 0.0f, false, 50.0f}};
  for (const Case& c : cases) {
    CFlightWnd window;
    EXPECT_EQ(window.setZoom(c.view, c.zoom), c.accepted) << c.view;
    EXPECT_FLOAT_EQ(window.fieldOfView(c.view), c.fov) << c.view;
  }
  // The simulation's zoom reaches the open flight window through the shell's services.
  KernelShellServices().setFlightWindowZoom(1, 4.0f);
  EXPECT_FLOAT_EQ(flight->fieldOfView(1), 12.5f);
}

TEST_F(FlightWindowTest, ScreenshotsContinueAfterTheFilesOfEarlierRuns) {
  start();
  ASSERT_TRUE(flight->create(mainWindowPtr));
  kov::platform::Surface* back = direct2DMngPtr->backSurface();
  ASSERT_NE(back, nullptr);
  // A solid green surface makes the saved file's content checkable, not just its existence.
  back->fill(nullptr, kov::platform::packColor(back->format(), 0, 255, 0));
  write("KovJets000.bmp", "earlier");
  write("KovJets001.bmp", "earlier");
  ASSERT_TRUE(flight->saveScreenshot());
  std::ifstream earlier(root / "KovJets000.bmp");
  std::string text;
  earlier >> text;
  EXPECT_EQ(text, "earlier");
  const auto picture = kov::platform::readBmp((root / "KovJets002.bmp").string());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->bitsPerPixel, 24);
  EXPECT_EQ(picture->width, back->width());
  EXPECT_EQ(picture->colorAt(10, 10).g, 255);

  // Past 999 the numbers take four digits.
  EXPECT_EQ(screenshotName(999), "KovJets999.bmp");
  EXPECT_EQ(screenshotName(1000), "KovJets1000.bmp");
  // Number 2 was taken by the screenshot above and 0 and 1 by the earlier files, so this fills
  // every number up to 999 and the next free one is 1000.
  for (int i = 3; i < 1000; ++i) write(screenshotName(i), "x");
  flight->OnGameEvent(136);
  EXPECT_TRUE(std::filesystem::exists(root / "KovJets1000.bmp"));

  // A surface that cannot be read writes nothing.
  kov::platform::LockedRect locked;
  // The test holds the lock itself, which makes the window's own attempt to read the surface fail.
  ASSERT_EQ(back->lock(nullptr, &locked), kov::platform::SurfaceResult::Ok);
  EXPECT_FALSE(flight->saveScreenshot());
  back->unlock();
  EXPECT_FALSE(std::filesystem::exists(root / "KovJets1001.bmp"));
  // The failed attempt used up no number: the search from 0 passes 0 to 1000 and stops at 1001.
  EXPECT_EQ(nextScreenshotNumber(root.string(), 0), 1001);
}

}  // namespace

namespace {

TEST_F(FlightWindowTest, TheNetworkMissionAsksBeforeLeavingAndShowsTheSessionEvents) {
  start("0");
  flight->startFlight();
  CGameSettings& settings = gameSettings();
  const int mission = settings.missionId;
  settings.missionId = 541;
  recording->isNetworked = true;
  struct Case {
    const char* what;
    bool host;
    int code;
    int box;
    int bits;
  };
  // Esc asks a different question on the host (box 8) than on a client (box 11), while code 127
  // opens box 12 for both. Only Esc on a client gives bits 1; the other rows give 3.
  const Case cases[] = {
      {"Esc on a client", false, 122, 11, 1},
      {"Esc on the host", true, 122, 8, 3},
      {"player out on a client", false, 127, 12, 3},
      {"player out on the host", true, 127, 12, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recording->isHost = c.host;
    ASSERT_TRUE(flight->create(mainWindowPtr));
    flight->OnGameEvent(c.code);
    EXPECT_TRUE(flight->exists()) << "the flight goes on behind the question";
    EXPECT_EQ(flight->exitState, 9);
    const CMsgBoxHolder::Shown& shown = msgBoxHolder().lastShown();
    EXPECT_EQ(shown.boxId, c.box);
    EXPECT_EQ(shown.bits, c.bits);
    EXPECT_EQ(shown.type, BoxType::kYesNo);
    EXPECT_TRUE(shown.hasAnswer);
    // The question is dropped unanswered and the window closed by hand, so the next row starts
    // with a new window and no open box.
    msgBoxHolder().reset();
    flight->exitState = 8;
    flight->destroy(0);
  }

  // The session's events while only the flight window is up: an OK box each, or the
  // boxes that may not stay dismissed.
  ASSERT_TRUE(flight->create(mainWindowPtr));
  for (const auto& [code, box] : {std::pair{31, 16}, std::pair{42, 15}, std::pair{45, 17}}) {
    flight->onNetworkEvent(code, 0);
    EXPECT_EQ(msgBoxHolder().lastShown().boxId, box) << code;
    EXPECT_EQ(msgBoxHolder().lastShown().type, BoxType::kOk) << code;
    msgBoxHolder().reset();
  }
  const int before = msgBoxHolder().lastShown().boxId;
  flight->onNetworkEvent(44, 0);
  EXPECT_EQ(msgBoxHolder().lastShown().boxId, before) << "other codes show nothing";

  // The host left, so the session is over: the OK of its box leaves the game, and the flight
  // ends for the menus' state of a game left.
  recording->isNetworked = false;
  // The same code 31 as in the loop above, but now the session flag is already off and the box is
  // answered instead of being reset.
  flight->onNetworkEvent(31, 0);
  ASSERT_NE(msgBoxHolder().openBox(), nullptr);
  // Cleared after the box is up, so the events compared below come from the OK alone: the resume
  // (118) goes out before 126.
  log.clear();
  msgBoxHolder().openBox()->OnOK();
  EXPECT_FALSE(msgBoxHolder().isShowing());
  EXPECT_EQ(flight->exitState, 7);
  EXPECT_EQ(events(), (std::vector<std::string>{"message list", "event 118 0 0", "event 126 0 0"}));
  settings.missionId = mission;
}

}  // namespace
