// Every screen a player reaches, in one run through the real program: the preferences and
// their pages, the campaigns, the reference, the mission creator, the combat course with its
// jet choice and briefing map, the flight in the cockpit, the head-up display alone, the
// in-flight map, the debriefing and the multiplayer screens. Each screen's state is checked
// as it comes and its picture is kept (build-test/frames/e2e_screen_<name>.bmp); every
// picture must show something, not one flat colour.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "e2e/flight_fixture.h"
#include "kernel/view_modes.h"
#include "menu/pilot_log_screen.h"
#include "platform/bmp.h"
#include "platform/window.h"
#include "shell/message_box.h"
#include "shell/window_messages.h"
#include "view/camera_manager.h"

namespace {

namespace pf = kov::platform;
using e2e::FlightSample;

int mainCameraMode() { return cameraSetPtr ? cameraSetPtr->main().currentState()._mode : -1; }

// The distinct colours of a kept picture; 0 when it cannot be read.
std::size_t coloursOf(const std::string& name) {
  const auto image = pf::readBmp(std::string(KOV_FRAMES_DIR) + "/e2e_" + name + ".bmp");
  std::set<std::uint32_t> colours;
  if (!image) return 0;
  for (int y = 0; y < image->height; y += 2)
    for (int x = 0; x < image->width; x += 2) {
      const auto c = image->colorAt(x, y);
      colours.insert(static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b);
    }
  return colours.size();
}

class ScreensTest : public e2e::FlightWorldTest {
 protected:
  // Clicks the first of the named buttons the screen has enabled.
  static bool clickFirstOf(const std::vector<const char*>& names) {
    for (const char* name : names)
      if (clickMenuButton(name)) return true;
    return false;
  }
  static bool clickFirstListed() {
    const CMenuPalette* left = menuWndPtr->palette(CMenuWnd::kLeft);
    return left && !left->buttons.empty() && clickMenuButton(left->buttons[0].name);
  }
  static bool toMain() {
    clickMainButton();
    return true;
  }
};

TEST_F(ScreensTest, EveryScreenAPlayerReachesIsDrawn) {
  const auto click = [](const char* name) { return [name] { return clickMenuButton(name); }; };
  MenuWalk before{{
      {0, "pilot_log",
       [&] {
         if (!clickMenuButton("New_Pilot")) return false;
         typeText("Ana");
         return true;
       }},
      {0, nullptr,
       [] {
         if (CPilotLogScreen* log = dynamic_cast<CPilotLogScreen*>(menuWndPtr->screen())) log->dossier().callsignEdit().setFocus();
         return true;
       }},
      {0, nullptr,
       [&] {
         typeText("Kite");
         return true;
       }},
      {0, nullptr, click("Login")},
      {1, "main_menu", click("Preferences")},
      {3, "preferences", click("Graphics")},
      {3, "preferences_graphics", click("Controls")},
      {3, "preferences_controls", click("Devices")},
      {3, "preferences_devices", click("Gameplay")},
      {3, "preferences_gameplay", [] { return toMain(); }},
      {1, nullptr, click("Campaigns")},
      {11, "campaigns", click("Future")},
      {13, "future_fronts", click("North_Front")},
      {17, "north_front", [] { return toMain(); }},
      {1, nullptr, click("Reference")},
      {5, "reference", [] { return toMain(); }},
      {1, nullptr, click("MissionCreator")},
      {20, "mission_creator", [] { return toMain(); }},
      {1, nullptr, click("Training")},
      {6, nullptr, click("Combat_Course")},
      {8, "combat_course", [] { return clickFirstListed(); }},
      {10, "combat_jet_choice", [] { return clickFirstOf({"F16", "F15", "F4", "F4X", "Lynx", "Kestrel", "Mirage"}); }},
      {30, "briefing_map", click("Fly")},
  }, "screen_"};
  MenuWalk after{{
      {34, "debriefing", [] { return toMain(); }},
      {1, nullptr, click("MultiPlayer")},
      {21, "transport", click("TCP")},
      {22, "session", [] { return true; }},
  }, "screen_"};

  // The flight: the cockpit, the head-up display alone (F1 from the cockpit), the in-flight
  // map (Esc) and back, then Ctrl+Q to the debriefing.
  long flying = 0, mapAt = -1, backAt = -1, quitAt = -1, answeredAt = -1;
  int hudMode = -1;
  bool done = false;
  const auto press = [](const char* key, double time) {
    const auto ms = static_cast<std::uint32_t>(time * 1000.0);
    keyChange(key, true, ms);
    keyChange(key, false, ms + 20);
  };
  drawEvery = 1;
  fly("", 4000, 5, [&](const FlightSample& s) {
    if (done) return;
    if (!walkMenus(before, s)) return;
    if (answeredAt < 0) {
      const bool menuOpen = menuWndPtr && menuWndPtr->isOpen();
      if (mapAt > 0 && backAt < 0) {
        // The in-flight map stands over the running flight until Back returns to it.
        if (!menuOpen || menuWndPtr->getState() != 32) return;
        if (s.pass == mapAt + kMenuSettle) keepFrame("screen_in_flight_map");
        if (s.pass > mapAt + kMenuSettle) {
          clickBackButton();
          backAt = s.pass;
        }
        return;
      }
      if (!s.player || menuOpen) return;
      ++flying;
      if (flying == 1) drawEvery = 25;
      if (flying == 100) keepFrame("screen_cockpit");
      if (flying == 110) press("F1", s.time);
      if (flying == 130) {
        hudMode = mainCameraMode();
        keepFrame("screen_hud_2x");
      }
      if (flying == 140) press("F1", s.time);
      if (flying == 150) {
        press("Esc", s.time);
        mapAt = s.pass + 1;
      }
      if (backAt > 0 && quitAt < 0 && flying > 160) {
        const auto ms = static_cast<std::uint32_t>(s.time * 1000.0);
        keyChange("LCtrl", true, ms);
        keyChange("Q", true, ms);
        keyChange("Q", false, ms + 20);
        keyChange("LCtrl", false, ms + 20);
        quitAt = s.pass;
      }
      if (quitAt > 0 && endFlightBoxShows()) {
        msgBoxHolder().answer(BoxAnswer::kDebrief);
        answeredAt = s.pass;
        drawEvery = 1;
      }
      return;
    }
    if (walkMenus(after, s)) {
      done = true;
      pf::requestTermination();
    }
  }, 0);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(before.seen, (std::vector<int>{0, 0, 0, 0, 1, 3, 3, 3, 3, 3, 1, 11, 13, 17, 1, 5, 1, 20, 1, 6, 8, 10, 30}));
  ASSERT_GE(flying, 150) << "the flight did not start from the briefing map";
  EXPECT_EQ(hudMode, VIEW_COCKPIT_EYE) << "F1 in the cockpit did not show the head-up display alone";
  EXPECT_GT(backAt, 0) << "Esc in flight did not open the in-flight map";
  ASSERT_GT(answeredAt, 0) << "Ctrl+Q asked nothing";
  EXPECT_EQ(after.seen, (std::vector<int>{34, 1, 21, 22}));
  ASSERT_TRUE(done);

  for (const char* name :
       {"pilot_log", "main_menu", "preferences", "preferences_graphics", "preferences_controls", "preferences_devices",
        "preferences_gameplay", "campaigns", "future_fronts", "north_front", "reference", "mission_creator",
        "combat_course", "combat_jet_choice", "briefing_map", "cockpit", "hud_2x", "in_flight_map", "debriefing",
        "transport", "session"})
    EXPECT_GE(coloursOf(std::string("screen_") + name), 8u) << name << " shows next to nothing";
}

}  // namespace
