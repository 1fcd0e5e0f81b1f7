/*
 * Plays small generated movies through CMovieWnd and checks placement, repeats, queueing, damaged
 * files, pacing and skipping. A test queues requests and then calls onIdle, which decodes and
 * shows pictures, while pump delivers the messages that finish a play or carry an answer. Both are
 * needed: idle passes alone do not complete a stop. Answers arrive at the fixture's parent window,
 * which records them, and pictures land in the surface back. Display, clock, path root and notice
 * sink are process-wide and are set up around every test.
 */
#include "menu/avi_player_wnd.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "moviewriters/movie_writer.h"
#include "platform/app_loop.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/time.h"
#include "test_folder.h"

namespace {
using kov::platform::LPARAM;
using kov::platform::Rect;
using kov::platform::WPARAM;

// It has to be at least WM_USER, or AnswerWindow would not record it.
constexpr unsigned kAnswer = 1364;
constexpr int kFrames = 4;

// The window the answers go to: it keeps every message it gets.
class AnswerWindow final : public kov::platform::Window {
 public:
  struct Got {
    unsigned message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Got&) const = default;
  };
  // Only messages from WM_USER upwards are recorded, so window management traffic does not disturb
  // the comparisons. Everything is still passed on to the default handling.
  kov::platform::LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override {
    if (message >= kov::platform::WM_USER) got.push_back({message, wParam, lParam});
    return defWindowProc(message, wParam, lParam);
  }
  std::vector<Got> got;
};

class AviPlayerTest : public ::testing::Test {
 protected:
  // The services receive pointers to members of the fixture, so they must be in place before the
  // parent window or a player is created.
  void SetUp() override {
    kov::platform::windowSystem().reset();
    kov::platform::setActiveDisplay(&display);
    kov::platform::setTimeSource(&clock);
    kov::platform::PathService::instance().setRoot(folder.path());
    kov::platform::setNoticeSink([this](std::string_view t) { notices.emplace_back(t); });
    ASSERT_TRUE(parent.create("Test", "parent", kov::platform::WS_POPUP | kov::platform::WS_VISIBLE, {0, 0, 640, 480},
                              nullptr));
    movie = writeMovie("colours.avi", moviewriters::colourCycleMovie(32, 24, kFrames));
  }
  // The display, the clock and the sink refer to members that are about to be destroyed, so the
  // global services let go of them here.
  void TearDown() override {
    kov::platform::setNoticeSink({});
    kov::platform::setTimeSource(nullptr);
    kov::platform::setActiveDisplay(nullptr);
    kov::platform::windowSystem().reset();
  }
  std::string writeMovie(const std::string& name, const moviewriters::MovieRecipe& movie) {
    const auto path = folder.path() / name;
    EXPECT_TRUE(moviewriters::writeMovie(path, movie));
    return path.string();
  }
  // Without pacing, an idle pass decodes the next picture whatever the clock says, which lets
  // tests count passes instead of time. The screen's present function only counts its calls.
  std::unique_ptr<CMovieWnd> makePlayer(bool paced = false) {
    auto player = std::make_unique<CMovieWnd>(&parent, 3, 0, 0, 640, 480);
    MovieScreen screen;
    screen.back = &back;
    screen.present = [this] { ++presents; };
    screen.paced = paced;
    player->setScreen(std::move(screen));
    return player;
  }
  // The stage comes back as wParam of the answer and so tells which request was finished. A repeat
  // count of 0 means until stopped.
  AVIPlayRequest request(const std::string& file, int repeat = 1, WPARAM stage = 1) const {
    AVIPlayRequest r;
    r.file = file;
    r.repeatCount = repeat;
    r.answer = {parent.handle(), kAnswer, stage, 0, {}};
    return r;
  }
  static void pump() {
    kov::platform::Message m;
    while (kov::platform::windowSystem().peekMessage(&m)) kov::platform::windowSystem().dispatchMessage(m);
  }
  // Idle passes with their messages, until the player's queue is empty or the passes run out.
  static int playOut(CAVIPlayerWnd& player, int passes = 200) {
    int n = 0;
    for (; n < passes && player.queueLength() > 0; ++n) {
      player.onIdle();
      pump();
    }
    return n;
  }
  static std::vector<AnswerWindow::Got> answers(std::initializer_list<WPARAM> stages) {
    std::vector<AnswerWindow::Got> out;
    for (WPARAM s : stages) out.push_back({kAnswer, s, 0});
    return out;
  }

  TestFolder folder{"kov-avi-player"};
  kov::platform::HeadlessDisplay display;
  kov::platform::ManualTimeSource clock{5000000};
  kov::platform::Surface back{640, 480, kov::platform::PixelFormat::RGB565};
  AnswerWindow parent;
  std::string movie;
  std::vector<std::string> notices;
  int presents = 0;
};

TEST_F(AviPlayerTest, PlacementCentresAndTakesTheMovieSizeFor65535) {
  struct Case {
    int x, y, width, height;
    Rect expected;
  };
  constexpr int D = AVIPlayRequest::kDefault;
  // With a 32 x 24 movie in a 640 x 480 window, centring gives (640 - 32) / 2 = 304 and (480 - 24)
  // / 2 = 228. In the fourth row the given 20 is ignored, and 100 x 50 is centred at 270, 215.
  const std::vector<Case> cases = {
      {D, D, 640, 480, {0, 0, 640, 480}},      // the start-up movies
      {D, D, D, D, {304, 228, 336, 252}},      // own size, centred
      {10, 20, 100, 50, {10, 20, 110, 70}},    // as asked
      {D, 20, 100, 50, {270, 215, 370, 265}},  // either 65535 centres both
      {10, 20, D, 50, {10, 20, 42, 44}},       // either 65535 takes both sizes
  };
  for (const Case& c : cases) {
    // The surface starts out white, so black around the picture can only come from the player's
    // own drawing.
    back.fill(nullptr, 0xFFFF);
    auto player = makePlayer();
    AVIPlayRequest r = request(movie);
    r.x = c.x, r.y = c.y, r.width = c.width, r.height = c.height;
    ASSERT_EQ(player->addToQueue(r), 1);
    EXPECT_EQ(player->destination(), c.expected) << c.x << " " << c.y << " " << c.width << " " << c.height;
    player->onIdle();
    // The first picture (red) fills the rectangle; the rest of the window is black.
    const Rect& e = c.expected;
    // The colour is checked with wide limits because the 16-bit surface cannot hold every shade
    // exactly.
    const kov::platform::Rgba8 inside = kov::platform::unpackColor(back.format(), back.pixel(e.left + 1, e.bottom - 2));
    EXPECT_GT(inside.r, 150) << e.left;
    EXPECT_LT(inside.g, 100) << e.left;
    // A movie that fills the window has left 0 and bottom 480, so no pixel lies outside it and the
    // reads would fall off the surface.
    if (e.left > 0) {
      EXPECT_EQ(back.pixel(e.left - 1, e.top), 0u);
    }
    if (e.bottom < 480) {
      EXPECT_EQ(back.pixel(e.left, e.bottom), 0u);
    }
  }
  EXPECT_GT(presents, 0);
}

TEST_F(AviPlayerTest, RepeatCountsAndStopsThatCountAsAPlay) {
  {
    auto player = makePlayer();
    ASSERT_EQ(player->addToQueue(request(movie, 2)), 1);
    playOut(*player);
    // Two plays of four pictures make 8, but the request as a whole is answered once.
    EXPECT_EQ(player->framesDecoded(), 2 * kFrames);
    EXPECT_EQ(parent.got, answers({1}));
  }
  parent.got.clear();
  {
    // 0: until stopped. A stop ends one play and the movie starts again.
    auto player = makePlayer();
    ASSERT_EQ(player->addToQueue(request(movie, 0)), 1);
    // A play takes kFrames + 1 passes, four for pictures and one that finds the end, so 15 passes
    // are three full plays. The return value of 15 shows that the request is still queued.
    EXPECT_EQ(playOut(*player, 3 * (kFrames + 1)), 3 * (kFrames + 1));
    EXPECT_EQ(player->currentRequest()->plays, 3);
    // This pass begins the fourth play. The stop then cuts it short, and once pump has delivered
    // the notice it counts as play 4.
    player->onIdle();
    EXPECT_EQ(player->stopCurrent(), 1);
    pump();
    EXPECT_EQ(player->currentRequest()->plays, 4);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(parent.got.empty());
    EXPECT_EQ(player->stopAll(), 1);
    EXPECT_EQ(player->queueLength(), 0u);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->stopAll(), 0);
    EXPECT_EQ(player->stopCurrent(), 0);
    EXPECT_EQ(player->pause(), 0);
    pump();
    EXPECT_TRUE(parent.got.empty());  // stopAll answers nobody
  }
  {
    // Stopped in the middle of its last play: the request is finished.
    auto player = makePlayer();
    ASSERT_EQ(player->addToQueue(request(movie, 2)), 1);
    // Six passes cover the first play's four pictures, the pass that ends it and the first picture
    // of the second play, so the stop arrives with 5 of the 8 pictures decoded.
    for (int n = 0; n < kFrames + 2; ++n) player->onIdle(), pump();
    player->stopCurrent();
    player->stopCurrent();  // a second stop before the notice is the same stop
    pump();
    EXPECT_EQ(player->queueLength(), 0u);
    EXPECT_LT(player->framesDecoded(), 2 * kFrames);
    EXPECT_EQ(parent.got, answers({1}));
  }
}

TEST_F(AviPlayerTest, QueueAnswersInOrderAndSkipsWhatCannotPlay) {
  const std::string missing = (folder.path() / "missing.avi").string();
  {
    auto player = makePlayer();
    // A missing file: nothing queued, nothing answered, nobody told on standard error.
    EXPECT_EQ(player->addToQueue(request(missing)), 0);
    EXPECT_EQ(player->queueLength(), 0u);
    EXPECT_EQ(player->addToQueue(request(movie, 1, 1)), 1);
    // The same missing file is refused when the queue is empty, because it is opened at once, but
    // accepted behind another request. It is tried only when its turn comes and is then passed
    // over without an answer.
    EXPECT_EQ(player->addToQueue(request(missing, 1, 2)), 1);
    AVIPlayRequest silent = request(movie, 1, 3);
    silent.answer.window = 0;  // no answer wanted
    EXPECT_EQ(player->addToQueue(silent), 1);
    EXPECT_EQ(player->addToQueue(request(movie, 1, 4)), 1);
    EXPECT_EQ(player->queueLength(), 4u);
    playOut(*player);
    EXPECT_EQ(parent.got, answers({1, 4}));
    // Three movies were played, the silent one included, although only two answers came back.
    EXPECT_EQ(player->framesDecoded(), 3 * kFrames);
    EXPECT_TRUE(notices.empty());
  }
  // The answer reaches a window that is gone: dropped.
  auto player = makePlayer();
  AVIPlayRequest r = request(movie);
  // An answer that cannot be delivered must not hold up the queue, which still has to empty.
  r.answer.window = 999;
  ASSERT_EQ(player->addToQueue(r), 1);
  playOut(*player);
  EXPECT_EQ(player->queueLength(), 0u);
}

TEST_F(AviPlayerTest, DamagedMoviesAreRefusedOrEndedAndTheCallerGoesOn) {
  const std::string text = (folder.path() / "text.avi").string();
  ASSERT_TRUE(kov::platform::writeFileBytes(text, std::string("RIFF....AVI LIST not really a movie")));
  auto player = makePlayer();
  EXPECT_EQ(player->addToQueue(request(text)), 0);
  EXPECT_EQ(player->queueLength(), 0u);
  // A file that exists but is no movie gives one notice with its name, unlike a missing file,
  // which is passed over in silence.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("text.avi"), std::string::npos) << notices[0];

  // Damage after the header: the movie plays as far as it can and its answer still comes.
  std::vector<std::uint8_t> bytes = moviewriters::encodeMovie(moviewriters::colourCycleMovie(32, 24, 12));
  ASSERT_FALSE(bytes.empty());
  std::vector<std::uint8_t> damagedBytes = bytes;
  // Every seventh byte from a third of the way in is altered. The formula never leaves a byte as
  // it was, because 30 * b + 5 is odd and so cannot be a multiple of 256; a 0, for example,
  // becomes 5.
  for (std::size_t i = bytes.size() / 3; i < bytes.size(); i += 7)
    damagedBytes[i] = static_cast<std::uint8_t>(bytes[i] * 31 + 5);
  const std::string damaged = (folder.path() / "damaged.avi").string();
  ASSERT_TRUE(kov::platform::writeFileBytes(damaged, damagedBytes));
  ASSERT_EQ(player->addToQueue(request(damaged, 1, 1)), 1);
  // How many pictures survive the damage is not fixed, so the test only demands that the player
  // gets to the end well before the 200-pass limit.
  EXPECT_LT(playOut(*player), 100);
  // The pictures end where the file holds them: the header and nothing after its list of
  // pictures. Even asked to repeat until stopped, a movie without a picture is finished.
  const std::string marker = "movi";
  const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  ASSERT_NE(at, bytes.end());
  const std::string empty = (folder.path() / "empty.avi").string();
  // The copy stops right after the four letters of the marker, which leaves the headers whole and
  // the list without a single picture.
  ASSERT_TRUE(kov::platform::writeFileBytes(empty, std::vector<std::uint8_t>(bytes.begin(), at + 4)));
  // The decoded count runs on over the player's whole life and already includes the damaged movie,
  // so the empty one is measured against this value.
  const long before = player->framesDecoded();
  ASSERT_EQ(player->addToQueue(request(empty, 0, 2)), 1);
  EXPECT_LT(playOut(*player), 10);
  EXPECT_EQ(player->framesDecoded(), before);
  EXPECT_EQ(parent.got, answers({1, 2}));
}

TEST_F(AviPlayerTest, PacedPicturesFollowTheClockAndWaitWhilePaused) {
  auto player = makePlayer(true);
  ASSERT_EQ(player->addToQueue(request(movie)), 1);
  player->onIdle();
  EXPECT_EQ(player->framesDecoded(), 1);  // the first picture at once
  player->onIdle();
  EXPECT_EQ(player->framesDecoded(), 1);
  clock.advanceMilliseconds(100);  // 10 pictures a second
  player->onIdle();
  EXPECT_EQ(player->framesDecoded(), 2);
  EXPECT_EQ(player->pause(), 1);
  EXPECT_TRUE(player->isPaused());
  // A whole second passes while paused. If it counted, the movie would be far behind on resume and
  // the next pass would decode more pictures at once.
  clock.advanceMilliseconds(1000);
  player->onIdle();
  EXPECT_EQ(player->framesDecoded(), 2);
  EXPECT_EQ(player->resume(), 1);
  player->onIdle();
  EXPECT_EQ(player->framesDecoded(), 2);  // the pause does not count as played time
  // Played time stood at 100 ms when the pause began, so this step brings it to 200 ms and makes
  // the third picture due.
  clock.advanceMilliseconds(100);
  player->onIdle();
  EXPECT_EQ(player->framesDecoded(), 3);
  // Far behind: it catches up a few pictures per pass and then ends.
  clock.advanceMilliseconds(5000);
  const int passes = playOut(*player);
  EXPECT_LE(passes, 3);
  EXPECT_EQ(player->framesDecoded(), kFrames);
  EXPECT_EQ(parent.got, answers({1}));
  // The six are the onIdle calls made directly above, including those that decoded nothing and the
  // one during the pause.
  EXPECT_EQ(presents, 6 + passes);  // once per pass while a movie is open
}

TEST_F(AviPlayerTest, AKeyOrAMouseButtonSkipsTheMovie) {
  struct Case {
    const char* what;
    kov::platform::InputEvent event;
  };
  kov::platform::InputEvent esc;
  esc.type = kov::platform::InputEventType::KeyDown;
  esc.virtualKey = kov::platform::kVkEscape;
  kov::platform::InputEvent left;
  left.type = kov::platform::InputEventType::MouseButtonDown;
  left.button = 1;
  left.x = 320, left.y = 240;
  // Copying the left click keeps its position inside the player, so the cases differ only in the
  // kind of event or button.
  kov::platform::InputEvent right = left;
  right.button = 3;
  kov::platform::InputEvent move = left;
  move.type = kov::platform::InputEventType::MouseMove;
  for (const Case& c : {Case{"Esc", esc}, Case{"left click", left}, Case{"right click", right}}) {
    parent.got.clear();
    auto player = makePlayer();
    // Key events go to the window that has the focus, so Esc would not reach the player without
    // this.
    player->setFocus();
    ASSERT_EQ(player->addToQueue(request(movie)), 1);
    player->onIdle();
    kov::platform::translateInputEvent(move, parent.handle());  // moving the mouse skips nothing
    pump();
    EXPECT_EQ(player->queueLength(), 1u) << c.what;
    // Translating the event only queues its message; the skip happens when pump dispatches it.
    kov::platform::translateInputEvent(c.event, parent.handle());
    pump();
    EXPECT_EQ(player->queueLength(), 0u) << c.what;
    EXPECT_EQ(player->framesDecoded(), 1) << c.what;
    // A skip ends the only play that was asked for, so the caller gets the same answer as after a
    // movie shown to its end.
    EXPECT_EQ(parent.got, answers({1})) << c.what;
  }
}

}  // namespace
