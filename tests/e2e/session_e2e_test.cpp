// Two copies of the whole program play one network game on this machine: the host on
// 127.0.0.1 hosts from its command line, a second process on 127.0.0.2 joins it by the
// typed address, the host starts the game and picks the team mission from the
// menus, each takes a side and chats, the mission flies on both and the client leaves.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "cockpit/mcockpit.h"
#include "e2e/flight_fixture.h"
#include "menu/menu_wnd.h"
#include "net/multiplayer_session.h"
#include "platform/app_loop.h"
#include "platform/ini.h"
#include "shell/shell_globals.h"

namespace {

namespace fs = std::filesystem;
namespace pf = kov::platform;

// A port of its own, so that the loopback tests of the network layer running beside this one
// never answer it.
constexpr const char* kPort = "28417";

// What each process reached, as bits of the client's exit status.
enum Reached : int {
  kJoined = 1,
  kSideScreen = 2,
  kFlew = 4,
  kHeardTheOther = 8,
};

bool ringHolds(std::string_view text) {
  if (!cockpitMessageListPtr) return false;
  for (int i = 0; i < CockpitMessageList::kLines; ++i)
    if (cockpitMessageListPtr->line(i).find(text) != std::string_view::npos) return true;
  return false;
}

bool menuIn(int state) { return menuWndPtr && menuWndPtr->exists() && menuWndPtr->getState() == state; }

// Presses and releases a palette button at its middle, as the player clicks it; false when
// the screen has no such button or it is disabled.
bool click(const std::string& name) {
  const MenuButton* b = menuWndPtr ? menuWndPtr->button(name) : nullptr;
  if (!b || b->disabled) return false;
  const pf::LPARAM at = pf::makeLParam((b->left + b->right) / 2, (b->top + b->bottom) / 2);
  menuWndPtr->sendMessage(pf::WM_MOUSEMOVE, 0, at);
  menuWndPtr->sendMessage(pf::WM_LBUTTONDOWN, 1, at);
  menuWndPtr->sendMessage(pf::WM_LBUTTONUP, 0, at);
  return true;
}

// The menus' passes are quick: a rest of one step keeps both programs' fixed-step clocks near real
// time, so that the join's time-outs measure the other process and not this one's speed.
void rest() { std::this_thread::sleep_for(std::chrono::milliseconds(e2e::kStepMs)); }

class TwoProcessSessionTest : public e2e::FlightWorldTest {
 protected:
  static void useAddress(const fs::path& root, const std::string& address) {
    const std::string ibx = (root / "KOV.ibx").string();
    ASSERT_TRUE(pf::writeProfileString("Communication", "LocalAddress", address, ibx));
    ASSERT_TRUE(pf::writeProfileString("Communication", "TcpPort", kPort, ibx));
  }

  // The client's run, in the forked process: returns the Reached bits.
  int playClient(int startPipe, int leavePipe) {
    char go = 0;
    if (::read(startPipe, &go, 1) != 1) return 0;
    int reached = 0;
    long flying = 0, inSideScreen = 0;
    bool left = false;
    commandLine = "/J TCP 127.0.0.1 /Nclient";
    drawEvery = 1;
    fly("", 6000, 7, [&](const e2e::FlightSample& s) {
      MultiplayerSession* session = multiplayerSessionPtr;
      if (!session || left) return;
      if (!(reached & kJoined) && menuIn(22) && session->isNetworked() && session->playerCount() >= 2) {
        reached |= kJoined;
        keepFrame("session_client");
      }
      if (ringHolds("from the host")) reached |= kHeardTheOther;
      // The players' streams stand once the host has begun the game. The line goes before
      // the side, which completes the sides and so launches the mission: the launch clears
      // the chat history.
      if (menuIn(29) && ++inSideScreen == 1) {
        keepFrame("side_client");
        session->sendChatText("hello from the client", MultiplayerSession::kChatAll);
      }
      if (!(reached & kSideScreen) && inSideScreen > 0 && ((reached & kHeardTheOther) || inSideScreen > 250) &&
          click("Red"))
        reached |= kSideScreen;
      if (s.player) {
        reached |= kFlew;
        if (++flying == 200) {
          keepFrame("flight_client");
          const char leaving = 'l';
          (void)!::write(leavePipe, &leaving, 1);
          session->leaveSession();
          left = true;
          pf::requestTermination();
        }
      } else {
        rest();
      }
    });
    return exitCode == 0 ? reached : 0;
  }
};

TEST_F(TwoProcessSessionTest, HostAndClientChatTakeSidesAndFlyTheTeamMission) {
  const fs::path hostRoot = world();
  const fs::path clientRoot = hostRoot.parent_path() / "client-world";
  std::error_code ec;
  fs::remove_all(clientRoot, ec);
  fs::copy(hostRoot, clientRoot, fs::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  useAddress(hostRoot, "127.0.0.1");
  useAddress(clientRoot, "127.0.0.2");

  int start[2], leave[2];
  ASSERT_EQ(::pipe(start), 0);
  ASSERT_EQ(::pipe(leave), 0);
  ASSERT_EQ(::fcntl(leave[0], F_SETFL, O_NONBLOCK), 0);
  const pid_t client = ::fork();
  ASSERT_GE(client, 0);
  if (client == 0) {
    // The client never outlives a stuck run of its own.
    ::alarm(600);
    ::close(start[1]);
    ::close(leave[0]);
    lockFolder = clientRoot / "lock";
    fs::create_directories(lockFolder);
    pf::PathService::instance().setRoot(clientRoot);
    ::_exit(playClient(start[0], leave[1]));
  }
  ::close(start[0]);
  ::close(leave[1]);

  bool hosting = false, started = false, chose = false, sideScreen = false, flew = false, heard = false;
  bool clientLeft = false;
  int step = 0;
  commandLine = "/H TCP /Nhost";
  drawEvery = 1;
  fly("", 8000, 7, [&](const e2e::FlightSample& s) {
    MultiplayerSession* session = multiplayerSessionPtr;
    if (!session) return;
    if (ringHolds("from the client")) heard = true;
    char byte = 0;
    if (::read(leave[0], &byte, 1) == 1) clientLeft = true;
    if (step == 0 && menuIn(22) && session->isNetworked() && session->isHost()) {
      hosting = true;
      keepFrame("session_host");
      const char go = 'g';
      ASSERT_EQ(::write(start[1], &go, 1), 1);
      step = 1;
    } else if (step == 1 && session->playerCount() >= 2 && click("Start")) {
      started = true;
      step = 2;
    } else if (step == 2 && menuIn(24) && click("Special")) {
      step = 3;
    } else if (step == 3 && menuIn(28) && click("Mission_1")) {
      chose = true;
      step = 4;
    } else if (step == 4 && menuIn(29) && click("Blue")) {
      sideScreen = true;
      keepFrame("side_host");
      session->sendChatText("hello from the host", MultiplayerSession::kChatAll);
      step = 5;
    }
    if (s.player) {
      if (!flew) keepFrame("flight_host");
      flew = true;
      if (clientLeft) pf::requestTermination();
    } else {
      rest();
    }
  });
  EXPECT_EQ(exitCode, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(client, &status, 0), client);
  ::close(start[1]);
  ::close(leave[0]);
  fs::remove_all(clientRoot, ec);

  EXPECT_TRUE(hosting);
  EXPECT_TRUE(started);
  EXPECT_TRUE(chose);
  EXPECT_TRUE(sideScreen);
  EXPECT_TRUE(flew);
  EXPECT_TRUE(heard) << "the host's chat history lacks the client's line";
  EXPECT_TRUE(clientLeft);
  ASSERT_TRUE(WIFEXITED(status)) << "the client ended by signal " << WTERMSIG(status);
  const int reached = WEXITSTATUS(status);
  EXPECT_TRUE(reached & kJoined) << reached;
  EXPECT_TRUE(reached & kSideScreen) << reached;
  EXPECT_TRUE(reached & kFlew) << reached;
  EXPECT_TRUE(reached & kHeardTheOther) << "the client's chat history lacks the host's line";
}

}  // namespace
