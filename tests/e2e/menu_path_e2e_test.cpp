// The player's whole way through the front end in one run: a new pilot is made in the pilot
// log and logs in, the main menu leads to the basic training course, its first mission is
// picked with a jet, briefed, armed and flown for a few seconds; Ctrl+Q ends the flight for
// the debriefing, whose New_Mission returns to the course's list; from there the main menu
// leads back to the pilot log, where the new
// pilot stands with the flight in his history. Each screen's state is checked as it comes,
// and its picture is kept beside the other frames.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "e2e/flight_fixture.h"
#include "menu/debriefing_screen.h"
#include "menu/game_settings.h"
#include "menu/pilot_log_screen.h"
#include "menu/pilot_records.h"
#include "platform/input_devices.h"
#include "platform/window.h"
#include "shell/message_box.h"
#include "shell/window_messages.h"

namespace {

namespace pf = kov::platform;
using e2e::FlightSample;

// Passes flown before Ctrl+Q: a few seconds of the take-off roll.
constexpr long kFlightPasses = 150;

CPilotLogScreen* pilotLog() {
  return menuWndPtr && menuWndPtr->isOpen() ? dynamic_cast<CPilotLogScreen*>(menuWndPtr->screen()) : nullptr;
}

class MenuPathTest : public e2e::FlightWorldTest {};

TEST_F(MenuPathTest, ANewPilotFliesATrainingMissionFromThePilotLogBackToIt) {
  std::uint32_t newPilot = 0;
  int rosterBefore = -1, rosterAfter = -1;
  int missionPicked = -1;
  bool debriefScreen = false;
  std::string rosterHolds;  // the new pilot's name and callsign in the roster at the end
  MenuWalk out{{
      {0, "pilot_log",
       [&] {
         rosterBefore = static_cast<int>(pilotLog()->roster().pilots().size());
         if (!clickMenuButton("New_Pilot")) return false;
         newPilot = pilotLog()->roster().current()->id;
         typeText("Mira");  // the name field has the focus
         return true;
       }},
      {0, nullptr,
       [&] {
         pilotLog()->dossier().callsignEdit().setFocus();
         typeText("Hawk");
         return true;
       }},
      {0, "pilot_log_new_pilot", [&] { return clickMenuButton("Login"); }},
      {1, "main_menu", [&] { return clickMenuButton("Training"); }},
      {6, "training", [&] { return clickMenuButton("Basic_Course"); }},
      {7, "basic_course",
       [&] {
         const CMenuPalette* left = menuWndPtr->palette(CMenuWnd::kLeft);
         return left && !left->buttons.empty() && clickMenuButton(left->buttons[0].name);
       }},
      {9, "jet_choice", [&] { return clickMenuButton("F16"); }},
      {30, "briefing",
       [&] {
         missionPicked = gameSettings().missionId;
         return clickMenuButton("Arm");
       }},
      {31, "loadout", [&] { return clickMenuButton("Fly"); }},
  }, "menu_path_"};
  MenuWalk in{{
      {34, "debriefing",
       [&] {
         debriefScreen = dynamic_cast<CDebriefScreen*>(menuWndPtr->screen()) != nullptr;
         return clickMenuButton("New_Mission");
       }},
      {7, "basic_course_again",
       [&] {
         clickMainButton();
         return true;
       }},
      {1, "main_menu_again", [&] { return clickMenuButton("PilotRecords"); }},
      {0, "pilot_log_again",
       [&] {
         rosterAfter = static_cast<int>(pilotLog()->roster().pilots().size());
         for (const PilotRecord& p : pilotLog()->roster().pilots())
           if (p.id == newPilot) rosterHolds = p.nameText() + "/" + p.callsignText();
         return true;
       }},
  }, "menu_path_"};

  long flying = 0, quitAt = -1, answeredAt = -1;
  bool done = false;
  // The menus are looked at on every pass; the flight draws coarsely.
  drawEvery = 1;
  fly("", 3000, 3, [&](const FlightSample& s) {
    if (done) return;
    if (!walkMenus(out, s)) return;
    if (answeredAt < 0) {
      if (!s.player || (menuWndPtr && menuWndPtr->isOpen())) return;
      if (++flying == 1) drawEvery = 25;
      if (flying == kFlightPasses) keepFrame("menu_path_flight");
      const auto ms = static_cast<std::uint32_t>(s.time * 1000.0);
      if (flying == kFlightPasses + 5) {
        keyChange("LCtrl", true, ms);
        keyChange("Q", true, ms);
        quitAt = s.pass;
      }
      if (flying == kFlightPasses + 8) {
        keyChange("Q", false, ms);
        keyChange("LCtrl", false, ms);
      }
      if (quitAt > 0 && endFlightBoxShows()) {
        msgBoxHolder().answer(BoxAnswer::kDebrief);
        answeredAt = s.pass;
        drawEvery = 1;
      }
      return;
    }
    if (walkMenus(in, s)) {
      done = true;
      pf::requestTermination();
    }
  }, 0);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(out.seen, (std::vector<int>{0, 0, 0, 1, 6, 7, 9, 30, 31}));
  EXPECT_EQ(missionPicked, 311) << "the first basic course mission was not loaded";
  ASSERT_GE(flying, kFlightPasses) << "the flight did not start from the loadout";
  ASSERT_GT(answeredAt, 0) << "Ctrl+Q asked nothing";
  EXPECT_EQ(in.seen, (std::vector<int>{34, 7, 1, 0}));
  EXPECT_TRUE(debriefScreen);
  ASSERT_TRUE(done);

  // The new pilot logged in and flew: he stands in the roster, with his history on disk.
  EXPECT_EQ(gameSettings().pilotId, newPilot);
  EXPECT_STREQ(gameSettings().pilotName.data(), "Mira");
  EXPECT_EQ(pilotRecords().flownCount(311), 1);
  EXPECT_TRUE(std::filesystem::exists(world() / "Pilots" / (std::to_string(newPilot) + ".mis")));
  EXPECT_EQ(rosterHolds, "Mira/Hawk");
  EXPECT_EQ(rosterAfter, rosterBefore + 1);
}

}  // namespace
