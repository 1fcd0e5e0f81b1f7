// The demo flight with the keyboard only: the keys take the fighter off Alder's runway, the
// F-keys change the main camera's view mode, Ctrl+P holds the simulation's time, Print
// Screen writes a screenshot into the root, leaving the flight with Ctrl+Q stops the
// simulation, and the overlay menu's end flight ends the flight for the debriefing.
#include <filesystem>
#include <map>

#include "e2e/flight_fixture.h"
#include "inputwriters/input_writers.h"
#include "kernel/view_modes.h"
#include "menu/menu_wnd.h"
#include "shell/flight_wnd.h"
#include "shell/in_flight_menu.h"
#include "shell/message_box.h"
#include "shell/shell_globals.h"
#include "shell/window_messages.h"
#include "view/camera_manager.h"

namespace {

using e2e::FlightSample;
using P = inputwriters::KeysScriptPasses;

struct CameraLook {
  int mode = -1;
  EntityId entity;
};

CameraLook mainCamera() {
  CameraLook look;
  if (cameraSetPtr) {
    look.mode = cameraSetPtr->main().currentState()._mode;
    look.entity = cameraSetPtr->main().currentState()._entity;
  }
  return look;
}

int simulationState() { return simUnitPtr ? simUnitPtr->state() : -1; }

class KeysFlightTest : public e2e::FlightWorldTest {
 protected:
  void SetUp() override {
    e2e::FlightWorldTest::SetUp();
    std::filesystem::remove(world() / "KovJets000.bmp");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove(world() / "KovJets000.bmp", ec);
    e2e::FlightWorldTest::TearDown();
  }
};

TEST_F(KeysFlightTest, KeysFlyTheViewsPauseScreenshotAndEndTheFlight) {
  float groundZ = 0.0f;
  bool airborne = false;
  EntityId player;
  std::map<long, CameraLook> views;  // the main camera a few passes after each view key
  double pausedAt = -1.0, pausedLater = -1.0, resumedLater = -1.0;
  long boxAnswered = -1;
  int stateAfter = -2;
  int menuStateAfter = -1;
  bool flightWindowOpenAfter = true;
  fly(inputwriters::keyboardFlightScript(), P::kEndFlight + 40, 1, [&](const FlightSample& s) {
    if (s.pass <= P::kAirborneBy && s.player) {
      if (groundZ == 0.0f) groundZ = s.pose.linVec.z;
      if (s.onGround == 0.0f && s.pose.linVec.z > groundZ + 10.0f) airborne = true;
      if (playerAircraftPtr) player = playerAircraftPtr->id();
    }
    for (long key : {P::kChase, P::kFlyBy, P::kCockpit, P::kWeaponCamera})
      if (s.pass == key + 8) views[key] = mainCamera();
    if (s.pass == P::kPause + 10) pausedAt = s.time;
    if (s.pass == P::kPause + 30) pausedLater = s.time;
    if (s.pass == P::kResume + 30) resumedLater = s.time;
    if (boxAnswered < 0 && s.pass > P::kEndFlight && endFlightBoxShows()) {
      // Exit: the flight ends for the main menu.
      msgBoxHolder().answer(BoxAnswer::kExit);
      boxAnswered = s.pass;
    }
    if (boxAnswered > 0 && s.pass == boxAnswered + 10) {
      stateAfter = simulationState();
      menuStateAfter = menuWndPtr ? menuWndPtr->getState() : -1;
      flightWindowOpenAfter = renderWndPtr && renderWndPtr->isOpen();
    }
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(airborne) << "the keys did not take the fighter off";

  EXPECT_EQ(views[P::kChase].mode, VIEW_CHASE);
  EXPECT_EQ(views[P::kFlyBy].mode, VIEW_FLY_BY);
  EXPECT_EQ(views[P::kFlyBy].entity, player);
  EXPECT_EQ(views[P::kCockpit].mode, VIEW_COCKPIT);
  // F11 follows the rocket just fired: a fly-by of another entity than the player.
  EXPECT_EQ(views[P::kWeaponCamera].mode, VIEW_FLY_BY);
  EXPECT_NE(views[P::kWeaponCamera].entity, player);

  ASSERT_GE(pausedAt, 0.0);
  EXPECT_EQ(pausedLater, pausedAt) << "the simulation's time ran on while paused";
  EXPECT_GT(resumedLater, pausedLater + 0.3) << "the second Ctrl+P did not resume";

  EXPECT_TRUE(std::filesystem::is_regular_file(world() / "KovJets000.bmp"));

  ASSERT_GT(boxAnswered, 0) << "Ctrl+Q asked nothing";
  EXPECT_EQ(stateAfter, SimUnit::kStopped);
  EXPECT_FALSE(flightWindowOpenAfter);
  EXPECT_EQ(menuStateAfter, 1);
}

TEST_F(KeysFlightTest, OverlayMenuEndFlightEndsTheFlight) {
  constexpr long kOpen = 60, kClick = 70;
  long boxAnswered = -1;
  int menuStateAfter = -1;
  bool flightWindowOpenAfter = true;
  const std::string script = "# the overlay menu on the runway\n"
                             "59 key LCtrl down\n60 key O down\n62 key O up\n63 key LCtrl up\n";
  fly(script, 120, 1, [&](const FlightSample& s) {
    if (s.pass == kClick) {
      ASSERT_TRUE(inFlightMenu().isOpen()) << "Ctrl+O opened no overlay menu";
      clickOverlayItem(1);  // end flight
    }
    if (boxAnswered < 0 && s.pass > kClick && endFlightBoxShows()) {
      msgBoxHolder().answer(BoxAnswer::kYes);
      boxAnswered = s.pass;
    }
    if (boxAnswered > 0 && s.pass == boxAnswered + 10) {
      menuStateAfter = menuWndPtr ? menuWndPtr->getState() : -1;
      flightWindowOpenAfter = renderWndPtr && renderWndPtr->isOpen();
    }
  });
  static_assert(kOpen < kClick);
  EXPECT_EQ(exitCode, 0);
  ASSERT_GT(boxAnswered, 0) << "the end-flight item asked nothing";
  EXPECT_FALSE(flightWindowOpenAfter);
  // Yes ends the flight for the debriefing.
  EXPECT_EQ(menuStateAfter, 34);
}

}  // namespace
