/*
 * Checks the two films shown at the start and what follows them. The fixture writes films of a
 * chosen length into the test world, and its helper drives idle passes and empties the message
 * queue until the movie window is gone, noting which files were played. The second stage, seen by
 * its log line and the open menu, must wait for the films to end, or run within the start itself
 * when none can be played. One test leaves the passes to the program's own loop with a frame
 * limit.
 */
#include <algorithm>

#include "menu/avi_player_wnd.h"
#include "menu/menu_wnd.h"
#include "moviewriters/movie_writer.h"
#include "platform/app_loop.h"
#include "platform/notice.h"
#include "shell/main_window.h"
#include "shell/shell_globals.h"
#include "shell/window_messages.h"
#include "shell_fixture.h"

namespace {
using shelltest::ShellTest;

class StartupMoviesTest : public ShellTest {
 protected:
  // An ASSERT in a helper leaves only the helper; the test that called it goes on.
  void writeMovies(int morskFrames, int introFrames) {
    ASSERT_TRUE(moviewriters::writeMovie(root / "Resource" / "Avi" / "morsk.avi",
                                         moviewriters::colourCycleMovie(32, 24, morskFrames)));
    ASSERT_TRUE(moviewriters::writeMovie(root / "Resource" / "Avi" / "intro.avi",
                                         moviewriters::colourCycleMovie(48, 32, introFrames)));
  }
  // Goes on until the queue is empty, so messages posted while another is dispatched are handled
  // in the same call.
  static void drain() {
    kov::platform::Message m;
    while (kov::platform::windowSystem().peekMessage(&m)) kov::platform::windowSystem().dispatchMessage(m);
  }
  // Idle passes until the movies are over; the files played, each named once, in order.
  std::vector<std::string> playMovies(CKOVApp& app, const std::function<void(int pass)>& eachPass = {}) {
    std::vector<std::string> played;
    // The window is asked for anew in each pass, since it is null once the films are over. The
    // limit of 100 passes keeps a film that never ends from hanging the test.
    for (int pass = 0; pass < 100 && app.mainFrame()->movieWindow(); ++pass) {
      if (const AVIPlayRequest* r = app.mainFrame()->movieWindow()->currentRequest()) {
        // Compares with the last name only: passes on A, A, B give A, B.
        if (played.empty() || played.back() != r->file) played.push_back(r->file);
      }
      // Runs before the idle pass, while the movie window is known to exist, so callbacks may use
      // it without a null check.
      if (eachPass) eachPass(pass);
      app.OnIdle(pass);
      drain();
    }
    return played;
  }
  bool logHas(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

TEST_F(StartupMoviesTest, APlainStartPlaysBothMoviesAndThenRunsTheSecondStage) {
  writeMovies(4, 6);
  CKOVApp app(options(""));
  ASSERT_TRUE(app.InitInstance());
  CAVIPlayerWnd* movies = app.mainFrame()->movieWindow();
  ASSERT_NE(movies, nullptr);
  EXPECT_EQ(kov::platform::windowSystem().focus(), movies->handle());
  EXPECT_EQ(movies->destination(), (kov::platform::Rect{0, 0, 640, 480}));
  EXPECT_FALSE(logHas("create ManageUnit"));
  long frames = 0;
  const std::vector<std::string> played = playMovies(app, [&](int pass) {
    // The window is gone after the films, so its count is sampled in every pass and the highest
    // kept. The count runs on across both films: 4 + 6 = 10.
    frames = std::max(frames, app.mainFrame()->movieWindow()->framesDecoded());
    if (pass == 2) {
      // No quitting while the movies play; game events have nowhere to go yet.
      app.mainFrame()->sendMessage(kov::platform::WM_CLOSE);
      app.mainFrame()->sendMessage(MSG_GAME_EVENT, 64, 0);
    }
  });
  EXPECT_EQ(played, (std::vector<std::string>{"D:\\Resource\\Avi\\morsk.avi", "D:\\Resource\\Avi\\intro.avi"}));
  EXPECT_EQ(frames, 4 + 6);
  EXPECT_TRUE(app.mainFrame()->exists());
  EXPECT_EQ(app.mainFrame()->movieWindow(), nullptr);
  EXPECT_TRUE(logHas("create ManageUnit"));
  EXPECT_FALSE(logHas("event 64 0 0"));
  ASSERT_NE(menuWndPtr, nullptr);
  EXPECT_TRUE(menuWndPtr->isOpen());
  EXPECT_EQ(menuWndPtr->getState(), 0);
  // Headless the pictures are decoded but never shown.
  EXPECT_EQ(display.presentCount(), 0);
}

TEST_F(StartupMoviesTest, EscapeSkipsEachMovie) {
  writeMovies(30, 30);
  CKOVApp app(options(""));
  ASSERT_TRUE(app.InitInstance());
  kov::platform::InputEvent esc;
  esc.type = kov::platform::InputEventType::KeyDown;
  esc.virtualKey = kov::platform::kVkEscape;
  long frames = 0;
  const std::vector<std::string> played = playMovies(app, [&](int pass) {
    frames = std::max(frames, app.mainFrame()->movieWindow()->framesDecoded());
    // Escape is pressed in passes 2, 5, 8 and so on, so each film gets a few passes before it is
    // cut short. Played out, the two would decode 60 frames.
    if (pass % 3 == 2) kov::platform::translateInputEvent(esc, app.mainFrame()->handle());
  });
  EXPECT_EQ(played.size(), 2u);
  EXPECT_LT(frames, 10);
  EXPECT_TRUE(menuWndPtr->isOpen());
}

TEST_F(StartupMoviesTest, MissingOrUnreadableMoviesLeaveTheMenuUpWhenTheStartReturns) {
  std::vector<std::string> notices;
  kov::platform::setNoticeSink([&](std::string_view t) { notices.emplace_back(t); });
  // The missing files come first, because the damaged ones stay in the folder once written.
  for (bool damaged : {false, true}) {
    if (damaged) {
      write("Resource/Avi/morsk.avi", "not a movie");
      write("Resource/Avi/intro.avi", "RIFF");
    }
    // Without this the second round would find the "create ManageUnit" line of the first.
    log.clear();
    CKOVApp app(options(""));
    ASSERT_TRUE(app.InitInstance());
    // No idle pass has run yet, so the second stage must have been reached inside InitInstance.
    EXPECT_EQ(app.mainFrame()->movieWindow(), nullptr) << damaged;
    EXPECT_TRUE(logHas("create ManageUnit")) << damaged;
    EXPECT_TRUE(menuWndPtr->isOpen()) << damaged;
  }
  // The sink refers to the local list, so it is removed before the list goes out of scope.
  kov::platform::setNoticeSink({});
  // The unreadable files are named; missing ones are not news.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_NE(notices[0].find("morsk.avi"), std::string::npos) << notices[0];
  EXPECT_NE(notices[1].find("intro.avi"), std::string::npos) << notices[1];
}

TEST_F(StartupMoviesTest, ACountedHeadlessRunPlaysTheMoviesAndReachesTheMenu) {
  writeMovies(5, 5);
  StartupOptions o = options("");
  o.frameLimit = 40;
  CKOVApp app(std::move(o));
  ASSERT_TRUE(app.InitInstance());
  bool menuSeen = false;
  // Remembers that the menu was open at some step, whatever its state when Run returns. The null
  // check is needed for the steps before the menu exists.
  recording->onStep = [&] { menuSeen = menuSeen || (menuWndPtr && menuWndPtr->isOpen()); };
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.idlePasses(), 40);
  EXPECT_TRUE(menuSeen);
  EXPECT_TRUE(logHas("event 116 0 0"));
}

}  // namespace
