// The player's whole way through the front end in one run: a new pilot is made in the pilot
// log and logs in, the main menu leads to the basic training course, its first mission is
// picked with a jet, briefed, armed (bombs dragged from the weapon list onto a free pylon,
// kept when Fly asks) and flown for a few seconds; Ctrl+Q ends the flight for
// the debriefing, whose New_Mission returns to the course's list; from there the main menu
// leads back to the pilot log, where the new
// pilot stands with the flight in his history. Each screen's state is checked as it comes,
// and its picture is kept beside the other frames.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cockpit/mcockpit.h"
#include "e2e/flight_fixture.h"
#include "menu/arming_screen.h"
#include "menu/debriefing_screen.h"
#include "menu/game_settings.h"
#include "menu/mission_weapons.h"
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

class MenuPathTest : public e2e::FlightWorldTest {
 protected:
  // What the arming screen showed and what was armed there.
  struct Armed {
    int airToAirRows = -1;  // rows of the "AA" list as the screen opened
    int defaultLoaded = -1;  // the mission's loaded stations of the flight
    int station = -1;        // the station the dragged weapon was dropped on
    int weightBox = -1;      // the weight and balance check's box for the new loadout (0 none)
    int boxAsked = -1;       // the box Fly asked
  } armed;

  // On the arming screen: reads the lists and the mission's loadout, drags the "Mk82" row of
  // the "AG" list onto the first free station it fits, and leaves with Fly, answering the
  // keep-changes question with Y.
  Armed armAStationAndFly() {
    Armed out;
    auto* arming = dynamic_cast<CArmingScreen*>(menuWndPtr->screen());
    if (!arming) return out;
    CMissionWeapons& weapons = missionWeapons();
    const int flight = arming->flight();
    CArmWeaponsList& list = arming->weaponsFrame().list();
    out.airToAirRows = list.getCount();
    out.defaultLoaded = 0;
    for (int s = 0; s < CMissionWeapons::kStations; ++s) out.defaultLoaded += weapons.working(flight, s).count > 0;
    clickMenuButton("AG");
    int row = -1;
    for (int i = 0; i < list.getCount(); ++i)
      if (list.recordAt(i)->name == "Mk82") row = i;
    if (row < 0) return out;
    const MissionWeaponRecord& bomb = *list.recordAt(row);
    int station = -1;
    for (int s = 0; s < CMissionWeapons::kStations && station < 0; ++s) {
      const auto at = static_cast<std::size_t>(s);
      if (arming->layout().stations[at].present && bomb.stationLimit[at] > 0 && weapons.working(flight, s).count == 0)
        station = s;
    }
    if (station < 0) return out;
    // The first press selects the row, the second on its picture picks the weapon up; it is
    // let go over the station's cell.
    const pf::Rect picture = list.pictureRect(row);
    const pf::LPARAM on = pf::makeLParam(picture.left + 5, picture.top + 5);
    list.sendMessage(pf::WM_LBUTTONDOWN, 1, on);
    list.sendMessage(pf::WM_LBUTTONUP, 0, on);
    list.sendMessage(pf::WM_LBUTTONDOWN, 1, on);
    const HardPointLayout::Station& cell = arming->layout().stations[static_cast<std::size_t>(station)];
    int sx = 0, sy = 0, lx = 0, ly = 0;
    pf::windowSystem().clientOrigin(arming->handle(), &sx, &sy);
    pf::windowSystem().clientOrigin(list.handle(), &lx, &ly);
    list.sendMessage(pf::WM_LBUTTONUP, 0, pf::makeLParam(cell.x + 10 + sx - lx, cell.y + 10 + sy - ly));
    if (weapons.working(flight, station).weaponId != bomb.weaponId) return out;
    out.station = station;
    out.weightBox = weightAndBalanceBox(loadoutWeights(weapons, flight, arming->layout().baseWeight),
                                        arming->layout().weightLimit);
    // The question's box runs its own loop, which takes the key.
    pf::InputEvent yes;
    yes.virtualKey = 'Y';
    display.injectEvent(yes);
    clickMenuButton("Fly");
    out.boxAsked = msgBoxHolder().lastShown().boxId;
    return out;
  }

  // What a station of the player's aircraft holds: "<rounds>x<name>", empty when nothing.
  static std::string stationHolds(int station) {
    MCockpit* cockpit = playerAircraftPtr ? playerAircraftPtr->cockpit() : nullptr;
    const StoreStation* s = cockpit ? cockpit->sms().stations().station(station) : nullptr;
    return s ? std::to_string(s->rounds()) + "x" + s->record().name : std::string();
  }
};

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
      {31, "loadout",
       [&] {
         armed = armAStationAndFly();
         return true;
       }},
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
  std::string heldInFlight;  // what the armed station holds once flying: "<count>x<name>"
  bool done = false;
  // The menus are looked at on every pass; the flight draws coarsely.
  drawEvery = 1;
  fly("", 3000, 3, [&](const FlightSample& s) {
    if (done) return;
    if (!walkMenus(out, s)) return;
    if (answeredAt < 0) {
      if (!s.player || (menuWndPtr && menuWndPtr->isOpen())) return;
      if (++flying == 1) {
        drawEvery = 25;
        heldInFlight = stationHolds(armed.station);
      }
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
  // The arming screen offered the mission's missiles and showed the Viper's own on its
  // wing tips; the bombs dragged onto a free pylon passed the weight check and flew.
  EXPECT_GE(armed.airToAirRows, 1);
  EXPECT_EQ(armed.defaultLoaded, 2);
  ASSERT_GE(armed.station, 0) << "no free station took the dragged weapon";
  EXPECT_EQ(armed.weightBox, 0);
  EXPECT_EQ(armed.boxAsked, 35) << "Fly did not ask to keep the changed loadout";
  EXPECT_EQ(heldInFlight, "2xMk82");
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
