// What passes between the flight window and the cockpit: the cockpit model's queries,
// the mouse buttons handed to the cockpit renderer, and the answer to the network
// mission's stay-or-leave box (message 1371).
#include <algorithm>
#include <memory>
#include <string>

#include "cockpitview/cockpit_render.h"
#include "entity/entity_id.h"
#include "entity/entity_kinds.h"
#include "entity/status.h"
#include "mission/scenario_manager.h"
#include "shell/flight_wnd.h"
#include "shell/main_window.h"
#include "shell/shell_globals.h"
#include "shell/window_messages.h"
#include "shell_fixture.h"

namespace {
using shelltest::ShellTest;

class FlightCockpitLinkTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    app = std::make_unique<CKOVApp>(options());
    ASSERT_TRUE(app->InitInstance());
    flight = renderWndPtr;
    ASSERT_NE(flight, nullptr);
  }
  void TearDown() override {
    playerAircraftPtr = nullptr;
    player.reset();
    if (flight && flight->exists()) {
      flight->exitState = 8;
      flight->destroy(0);
    }
    app.reset();
    ShellTest::TearDown();
  }
  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  static kov::platform::LPARAM at(int x, int y) {
    return static_cast<kov::platform::LPARAM>((static_cast<std::uint32_t>(y & 0xffff) << 16) |
                                              static_cast<std::uint32_t>(x & 0xffff));
  }

  std::unique_ptr<CKOVApp> app;
  CFlightWnd* flight = nullptr;
  std::unique_ptr<CONTROLLEDAIRCRAFT> player;
};

TEST_F(FlightCockpitLinkTest, TheCockpitQueriesAnswerNothingWithoutARendererOrACockpit) {
  CockpitPoint point{7, 9};
  flight->getCockpitPoint(&point);
  EXPECT_EQ(point.x, 0);
  EXPECT_EQ(point.y, 0);
  point = {7, 9};
  flight->getPanelPoint(&point);
  EXPECT_EQ(point.x, 0);
  EXPECT_EQ(point.y, 0);
  flight->getPanelPoint(nullptr);
  EXPECT_FALSE(flight->isPointInCockpitView(320, 400));
  EXPECT_FALSE(flight->isPointInOutsideView(320, 100));

  // With the renderer but no running cockpit the points still come from the renderer.
  ASSERT_TRUE(flight->loadAircraft());
  point = {7, 9};
  flight->getCockpitPoint(&point);
  EXPECT_EQ(point.x, 0);
  EXPECT_FALSE(flight->isPointInOutsideView(320, 100));

  struct Case {
    int type;
    bool known;
  };
  for (const Case& c : {Case{0, true}, Case{8, true}, Case{9, false}, Case{-1, false}}) {
    CockpitInfo info{5, 5, 5};
    EXPECT_EQ(CFlightWnd::getCockpitInfo(&info, &c.type), c.known) << c.type;
  }
  EXPECT_FALSE(CFlightWnd::getCockpitInfo(nullptr, nullptr));
}

TEST_F(FlightCockpitLinkTest, MouseButtonsGoToTheCockpitRendererWithTheirFlagsAndPoint) {
  ASSERT_TRUE(flight->create(mainWindowPtr));
  // No renderer yet: the buttons are dropped.
  flight->sendMessage(kov::platform::WM_LBUTTONDOWN, 1, at(10, 20));
  ASSERT_TRUE(flight->loadAircraft());
  CockpitRender& cockpit = *flight->cockpitRender();
  EXPECT_EQ(cockpit.clicks(), 0);

  struct Case {
    unsigned message;
    int kind;
    unsigned flags;
    int x, y;
  };
  const Case cases[] = {{kov::platform::WM_LBUTTONDOWN, 1, 1, 320, 400},
                        {kov::platform::WM_LBUTTONUP, 2, 0, 639, 0},
                        {kov::platform::WM_LBUTTONDBLCLK, 3, 9, -3, 479}};  // a point left of the window
  long clicks = 0;
  for (const Case& c : cases) {
    flight->sendMessage(c.message, c.flags, at(c.x, c.y));
    EXPECT_EQ(cockpit.clicks(), ++clicks);
    EXPECT_EQ(cockpit.lastClick().kind, c.kind);
    EXPECT_EQ(cockpit.lastClick().flags, c.flags);
    EXPECT_EQ(cockpit.lastClick().x, c.x);
    EXPECT_EQ(cockpit.lastClick().y, c.y);
  }
  flight->sendMessage(kov::platform::WM_MOUSEMOVE, 0, at(5, 5));
  EXPECT_EQ(cockpit.clicks(), clicks);

  // The focus coming back has the cockpit drawn again.
  cockpit.redraw = false;
  flight->sendMessage(kov::platform::WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(cockpit.redraw);
}

TEST_F(FlightCockpitLinkTest, TheStayOrLeaveAnswerRevivesThePlayerOrLeavesTheFlight) {
  recording->isNetworked = true;
  struct Case {
    bool host;
    int exitState;
    const char* logLine;
  };
  // No: the host ends the flight for everyone, a client leaves the game (exit state 7).
  for (const Case& c : {Case{true, 3, "relay 1363"}, Case{false, 7, "leave session"}}) {
    SCOPED_TRACE(c.host);
    recording->isHost = c.host;
    ASSERT_TRUE(flight->create(mainWindowPtr));
    log.clear();
    flight->sendMessage(MSG_FLIGHT_BOX_ANSWER, 0, BoxAnswer::kNo);
    EXPECT_EQ(flight->exitState, c.exitState);
    EXPECT_TRUE(logged(c.logLine));
    flight->exitState = 8;
    flight->destroy(0);
  }

  // Yes: the player's aircraft is flown again by the player.
  recording->isNetworked = false;
  ASSERT_TRUE(flight->create(mainWindowPtr));
  flight->sendMessage(MSG_FLIGHT_BOX_ANSWER, 0, BoxAnswer::kYes);  // no player: nothing
  EXPECT_EQ(flight->exitState, 9);
  player = std::make_unique<CONTROLLEDAIRCRAFT>(makeEntityId(28, 1));
  playerAircraftPtr = player.get();
  ASSERT_NE(player->status(), nullptr);
  ASSERT_EQ(player->status()->controlMode(), UNCONTROLLED);
  flight->sendMessage(MSG_FLIGHT_BOX_ANSWER, 0, BoxAnswer::kYes);
  EXPECT_EQ(player->status()->controlMode(), PLAYER_CONTROLLED);
  EXPECT_EQ(flight->exitState, 9);
  EXPECT_TRUE(flight->exists());
}

}  // namespace
