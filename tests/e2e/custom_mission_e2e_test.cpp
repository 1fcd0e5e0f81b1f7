// A custom mission of the creator's record flies in the whole program: two F-16s of Alder
// against two MiG-29s; the player leads the first flight from Alder's runway. And one made
// in the mission creator from the main menu: saved, changed, loaded back and flown to its
// debriefing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/flight_fixture.h"
#include "inputwriters/input_writers.h"
#include "menu/custom_mission.h"
#include "menu/mission_weapons.h"
#include "menu/mission_creator.h"
#include "menu/picture_chooser.h"
#include "mission/formation_manager.h"

namespace {

using e2e::FlightSample;

// Both tests share the one record behind customMission(), so each resets it before filling it and
// again at the end. The callbacks given to fly() only gather values into locals, and the
// expectations read them once the run is over.
class CustomMissionFlightTest : public e2e::FlightWorldTest {};

TEST_F(CustomMissionFlightTest, TheCreatorsRecordFliesAsATeamGame) {
  CCustomMission& record = customMission();
  record.reset();
  record.setName("Two against two");
  // Each entry starts with count and type, then the side: {2, 8, 1, 0} is two aircraft of type 8
  // on side 1.
  record.entries[0] = {2, 1, 0, 0};  // two F-16s, aggressors
  record.entries[2] = {2, 8, 1, 0};  // two MiG-29s, defenders
  record.setAirfield(0);
  long playerPasses = 0;
  bool finite = true, bothFlights = false;
  fly(inputwriters::demoTakeoffScript(), 600, 3, [&](const FlightSample& s) {
    // Entries 0 and 2 are looked up as formations 1 and 3. Both leaders must be present in the
    // same pass; once seen, the flag stays set, even if a leader is lost later.
    if (frmtnMngrPtr)
      bothFlights = bothFlights || (frmtnMngrPtr->getFormationLeader(frmtnMngrPtr->getFormationIdByNumber(1)) &&
                                    frmtnMngrPtr->getFormationLeader(frmtnMngrPtr->getFormationIdByNumber(3)));
    if (!s.player) return;
    ++playerPasses;
    const Vector3& p = s.pose.linVec;
    // One coordinate that is NaN or infinite in a single pass fails the test, since nothing sets
    // the flag back to true.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) finite = false;
  }, 666);
  EXPECT_EQ(exitCode, 0);
  EXPECT_GT(playerPasses, 400);
  EXPECT_TRUE(finite);
  EXPECT_TRUE(bothFlights);
  record.reset();
}

// The creator on the screen, once it stands.
CMissionCreatorScreen* creator() {
  // Null while the menu is closed or shows another screen, so a step must check it before use.
  return menuWndPtr && menuWndPtr->isOpen() ? dynamic_cast<CMissionCreatorScreen*>(menuWndPtr->screen()) : nullptr;
}

TEST_F(CustomMissionFlightTest, AMissionMadeInTheCreatorIsSavedLoadedBackAndFlown) {
  const std::string name = "Creator e2e raid";
  customMission().reset();
  std::error_code ec;
  // Removed first so that the file found after Save can only come from this run. The error code
  // overload keeps a missing file from throwing.
  std::filesystem::remove(world() / "MCR" / name, ec);
  std::array<std::uint8_t, CCustomMission::kSize> saved{}, randomized{}, loaded{};
  bool savedFile = false, loadedFile = false;
  int flownMission = -1;
  std::vector<MenuStep> way = newPilotLogsIn("Nadia", "Kite");
  const std::vector<MenuStep> creatorWay = {
      {1, "main_menu", [] { return clickMenuButton("MissionCreator"); }},
      {20, "empty",
       [&] {
         if (!creator()) return false;
         typeText(name);  // the name field has the focus
         // Two F-16s, aggressors, against two MiG-29s, defenders; Alder at dawn, by kills.
         const std::pair<int, int> choices[] = {{101, 2}, {107, 1}, {113, 0}, {103, 2}, {109, 8},
                                                {115, 1}, {119, 0}, {120, 1}, {126, 0}};
         // Codes run in step with the entries: 101, 107 and 113 set count, type and side of entry
         // 0, while 103, 109 and 115 do so for entry 2. So {109, 8} is what entries[2].type is
         // checked for at the end.
         for (const auto& [code, value] : choices) {
           CSkinComboBox* box = creator()->comboOfCode(code);
           if (!box) return false;
           box->selectItem(value);
         }
         return true;
       }},
      {20, "made",
       [&] {
         if (!clickMenuButton("Save")) return false;
         // Copied before Random is clicked below, which overwrites the record.
         saved = customMission().toBytes();
         savedFile = std::filesystem::exists(world() / "MCR" / name);
         return clickMenuButton("Random");
       }},
      {20, "random",
       [&] {
         randomized = customMission().toBytes();
         return clickMenuButton("Load");
       }},
      {20, "chooser",
       [&] {
         CPictureChooser* chooser = CPictureChooser::current();
         if (!chooser) return false;
         // choose() takes a position, so the name's place is found in a listing of the same
         // folder: a third name gives 2.
         const auto names = CPictureChooser::picturesOf(world() / "MCR", CPictureChooser::Files::kAny);
         const auto at = std::find(names.begin(), names.end(), name);
         if (at == names.end()) return false;
         chooser->choose(static_cast<int>(at - names.begin()));
         return true;
       }},
      {20, "loaded",
       [&] {
         loaded = customMission().toBytes();
         // Reached only after the chooser step, so the comparison below never runs on the zeroed
         // array.
         loadedFile = true;
         return clickMenuButton("Fly");
       }},
      // "Guns Only" has nothing to arm: the briefing flies at once.
      {30, "briefing",
       [&] {
         flownMission = gameSettings().missionId;
         return clickMenuButton("Fly");
       }},
  };
  way.insert(way.end(), creatorWay.begin(), creatorWay.end());
  MenuWalk out(way, "creator_");
  e2e::DebriefedFlight flight;
  long flying = 0;
  bool quit = false;
  fly("", 4000, 3, [&](const FlightSample& s) {
    // Nothing below runs until the walk through the menus is finished.
    if (!walkMenus(out, s)) return;
    if (!quit) {
      // Passes with no player or with a menu still open don't count as flying.
      if (!s.player || (menuWndPtr && menuWndPtr->isOpen())) return;
      if (++flying == 300) keepFrame("creator_flight");
      // Ctrl+Q after six seconds of the take-off roll: the end-flight question (box 8).
      const auto ms = static_cast<std::uint32_t>(s.time * 1000.0);
      // The same two calls press and release: the comparison with 305 is true at pass 305 and
      // false at 308.
      if (flying == 305 || flying == 308) {
        keyChange("LCtrl", flying == 305, ms);
        keyChange("Q", flying == 305, ms);
      }
      if (flying > 305 && endFlightBoxShows()) {
        msgBoxHolder().answer(BoxAnswer::kDebrief);
        quit = true;
      }
      return;
    }
    if (menuWndPtr && menuWndPtr->isOpen() && menuWndPtr->getState() == 34) {
      if (flight.debriefShown < 0) flight.debriefShown = s.pass;
      // The frame waits kMenuSettle passes after the debriefing first appears.
      if (s.pass == flight.debriefShown + kMenuSettle) {
        keepFrame("creator_debriefing");
        flight.state = 34;
        // Ends the run here instead of using up the 4000 passes.
        kov::platform::requestTermination();
      }
    }
  }, 0);
  EXPECT_EQ(exitCode, 0);
  // One state for each step: three for the login, then the seven of creatorWay.
  EXPECT_EQ(out.seen, (std::vector<int>{0, 0, 0, 1, 20, 20, 20, 20, 20, 30}));
  EXPECT_TRUE(savedFile) << "Save wrote no file";
  // If Random left the record alone, the equality below would prove nothing about Load.
  EXPECT_NE(randomized, saved) << "Random changed nothing";
  ASSERT_TRUE(loadedFile);
  EXPECT_EQ(loaded, saved) << "the loaded record differs from the saved one";
  EXPECT_EQ(customMission().nameText(), name);
  EXPECT_EQ(customMission().entries[0].count, 2);
  EXPECT_EQ(customMission().entries[2].type, 8);
  EXPECT_EQ(flownMission, 666);
  EXPECT_GE(flying, 300) << "the custom mission did not fly";
  EXPECT_TRUE(quit) << "Ctrl+Q asked nothing";
  EXPECT_EQ(flight.state, 34) << "no debriefing after the custom flight";
  customMission().reset();
  std::filesystem::remove(world() / "MCR" / name, ec);
}

}  // namespace
