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

// Passes a screen stands before it is looked at and worked: the palettes slide out first.
constexpr long kSettle = 40;
// Passes flown before Ctrl+Q: a few seconds of the take-off roll.
constexpr long kFlightPasses = 150;

CPilotLogScreen* pilotLog() {
  return menuWndPtr && menuWndPtr->isOpen() ? dynamic_cast<CPilotLogScreen*>(menuWndPtr->screen()) : nullptr;
}

// A key change on the flight's keyboard, as the player's keyboard reports it.
void keyChange(const char* key, bool down, std::uint32_t timeMs) {
  auto* keyboard = dynamic_cast<pf::BufferedKeyboard*>(pf::activeInputSystem().keyboard());
  ASSERT_NE(keyboard, nullptr);
  keyboard->keyChanged(pf::scanCodeOfKeyName(key), down, timeMs);
}

class MenuPathTest : public e2e::FlightWorldTest {
 protected:
  // Clicks the main-menu button at the bottom right of the menu window.
  static void clickMainButton() {
    menuWndPtr->sendMessage(pf::WM_COMMAND, static_cast<pf::WPARAM>(pf::makeLParam(0, SkinNotify::kClicked)),
                            static_cast<pf::LPARAM>(menuWndPtr->mainButton().handle()));
  }
};

TEST_F(MenuPathTest, ANewPilotFliesATrainingMissionFromThePilotLogBackToIt) {
  // One screen of the way: the menu state it shows, the name of its picture and what the
  // player does there once it has settled (false: not yet done, try again next pass).
  struct Screen {
    int state;
    const char* frame;
    std::function<bool()> act;
  };
  std::uint32_t newPilot = 0;
  int rosterBefore = -1, rosterAfter = -1;
  int missionPicked = -1;
  bool debriefScreen = false;
  std::string rosterHolds;  // the new pilot's name and callsign in the roster at the end
  const std::vector<Screen> way = {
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
  };
  const std::vector<Screen> back = {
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
  };

  // Works through a list of screens; true once the last is done.
  struct Walk {
    const std::vector<Screen>* screens;
    std::size_t next = 0;
    long since = -1;  // the pass the expected state was first seen
    std::vector<int> seen;
  };
  const auto walk = [this](Walk& w, const FlightSample& s) {
    if (w.next >= w.screens->size()) return true;
    const Screen& screen = (*w.screens)[w.next];
    if (!menuWndPtr || !menuWndPtr->isOpen() || menuWndPtr->getState() != screen.state) {
      w.since = -1;
      return false;
    }
    if (w.since < 0) w.since = s.pass;
    if (s.pass == w.since + kSettle && screen.frame) keepFrame(std::string("menu_path_") + screen.frame);
    if (s.pass > w.since + kSettle && screen.act()) {
      w.seen.push_back(screen.state);
      ++w.next;
      w.since = -1;
    }
    return w.next >= w.screens->size();
  };

  Walk out{&way, 0, -1, {}}, in{&back, 0, -1, {}};
  long flying = 0, quitAt = -1, answeredAt = -1;
  bool done = false;
  // The menus are looked at on every pass; the flight draws coarsely.
  drawEvery = 1;
  fly("", 3000, 3, [&](const FlightSample& s) {
    if (done) return;
    if (!walk(out, s)) return;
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
      if (quitAt > 0 && msgBoxHolder().isShowing() && msgBoxHolder().lastShown().boxId == 8) {
        msgBoxHolder().answer(BoxAnswer::kDebrief);
        answeredAt = s.pass;
        drawEvery = 1;
      }
      return;
    }
    if (walk(in, s)) {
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
