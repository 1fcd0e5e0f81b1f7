// A training flight from its end to the next one: the overlay menu's end flight opens the
// debriefing, which enters the flight into the logged-in pilot's history; its Next_Mission
// leads to the course's jet choice, whose pick loads the next course mission.
#include <set>
#include <string>

#include "e2e/flight_fixture.h"
#include "menu/debriefing_screen.h"
#include "menu/model_viewer.h"
#include "menu/reference_screen.h"
#include "platform/bmp.h"
#include "menu/game_settings.h"
#include "menu/menu_wnd.h"
#include "menu/pilot_records.h"
#include "shell/in_flight_menu.h"
#include "shell/message_box.h"
#include "shell/shell_globals.h"
#include "shell/window_messages.h"

namespace {

using e2e::FlightSample;

class DebriefFlightTest : public e2e::FlightWorldTest {};

TEST_F(DebriefFlightTest, TheEndedFlightIsDebriefedIntoTheHistoryAndLeadsToTheNextCourseMission) {
  constexpr long kLogIn = 5, kClick = 70;  // the script opens the overlay menu at pass 60
  long answered = -1, debriefed = -1, nextPressed = -1, jetPressed = -1;
  bool debriefScreen = false;
  int flown = -1, stateAfterNext = -1, stateAfterJet = -1, missionAfterJet = -1;
  std::uint32_t aircraftAfterJet = 99;
  bool modelLoaded = false;
  std::size_t modelColours = 0;
  const std::string script = "# the overlay menu on the runway\n"
                             "59 key LCtrl down\n60 key O down\n62 key O up\n63 key LCtrl up\n";
  fly(
      script, 170, 1,
      [&](const FlightSample& s) {
        // A flight from the command line has no pilot: one logs in for the history.
        if (s.pass == kLogIn) gameSettings().pilotId = 21;
        if (s.pass == kClick) {
          ASSERT_TRUE(inFlightMenu().isOpen()) << "Ctrl+O opened no overlay menu";
          clickOverlayItem(1);  // end flight
        }
        if (answered < 0 && s.pass > kClick && endFlightBoxShows()) {
          msgBoxHolder().answer(BoxAnswer::kYes);
          answered = s.pass;
        }
        if (debriefed < 0 && answered > 0 && menuWndPtr && menuWndPtr->isOpen() && menuWndPtr->getState() == 34) {
          debriefed = s.pass;
          debriefScreen = dynamic_cast<CDebriefScreen*>(menuWndPtr->screen()) != nullptr;
          flown = pilotRecords().flownCount(311);
        }
        if (debriefed > 0 && nextPressed < 0 && s.pass >= debriefed + 5 && clickMenuButton("Next_Mission"))
          nextPressed = s.pass;
        if (nextPressed > 0 && jetPressed < 0 && s.pass >= nextPressed + 5) {
          stateAfterNext = menuWndPtr ? menuWndPtr->getState() : -1;
          if (stateAfterNext == 9 && clickMenuButton("F16")) jetPressed = s.pass;
        }
        if (jetPressed > 0 && s.pass == jetPressed + 5) {
          stateAfterJet = menuWndPtr ? menuWndPtr->getState() : -1;
          missionAfterJet = gameSettings().missionId;
          aircraftAfterJet = gameSettings().aircraftType;
          // The reference's 3D view over the loaded world.
          if (menuWndPtr) menuWndPtr->create(5);
          clickMenuButton("3DView");
        }
        if (jetPressed > 0 && s.pass == jetPressed + 8 && menuWndPtr) {
          auto* reference = dynamic_cast<CReferenceScreen*>(menuWndPtr->screen());
          CModelView* view = reference ? reference->modelView() : nullptr;
          if (view && view->surface()) {
            modelLoaded = view->hasModel();
            const kov::platform::Surface& picture = *view->surface();
            std::set<std::uint32_t> colours;
            for (int y = 10; y < picture.height() - 10; y += 3)
              for (int x = 10; x < picture.width() - 10; x += 3) colours.insert(picture.pixel(x, y));
            modelColours = colours.size();
            kov::platform::writeBmp(std::string(KOV_FRAMES_DIR) + "/e2e_reference_3d.bmp",
                                    kov::platform::surfaceToBmp(picture));
          }
        }
      },
      311);
  ASSERT_GT(answered, 0) << "the end-flight item asked nothing";
  ASSERT_GT(debriefed, 0) << "no debriefing after the flight";
  EXPECT_TRUE(debriefScreen);
  EXPECT_EQ(flown, 1);
  ASSERT_GT(nextPressed, 0) << "Next_Mission could not be pressed";
  EXPECT_EQ(stateAfterNext, 9);
  ASSERT_GT(jetPressed, 0) << "the jet choice did not come";
  EXPECT_EQ(missionAfterJet, 312);
  EXPECT_EQ(stateAfterJet, 30);
  EXPECT_EQ(aircraftAfterJet, 1u);
  // The first fighter's model turns in the reference's 3D view over the terrain.
  EXPECT_TRUE(modelLoaded);
  EXPECT_GT(modelColours, 8u);
  // The history is on disk for the pilot's next visit.
  EXPECT_TRUE(std::filesystem::exists(world() / "Pilots" / "21.mis"));
}

}  // namespace
