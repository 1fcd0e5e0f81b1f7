// The debriefing screens: the next-mission and new-mission rules, the pages' contents, the
// tabs, the choices and where they lead, the automatic press of the action modes and the
// networked entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/game_events.h"
#include "kernel/uplink.h"
#include "menu/debriefing_screen.h"
#include "menu/game_settings.h"
#include "menu/menu_wnd.h"
#include "menu/pilot_records.h"
#include "menu/skin_button.h"
#include "mission/debriefing_unit.h"
#include "platform/bmp.h"
#include "menu_window_fixture.h"

namespace {

namespace pf = kov::platform;

// Stands in for the click sounds and counts only presses, not releases, so a test can tell whether
// a click was accepted.
class ClickCounter final : public SkinClickSounds {
 public:
  void playClick(bool down) override { clicks += down ? 1 : 0; }
  float clickSeconds(bool) override { return 0.0f; }
  int clicks = 0;
};

// Adds the click counter to the menu fixture. The link holds the address of a member, so TearDown
// removes it before the base class takes the menu down and before the counter itself goes.
class DebriefTest : public MenuWindowFixture<RecordingMenuShell> {
 protected:
  DebriefTest() : MenuWindowFixture("kov-debrief") {}
  void SetUp() override {
    MenuWindowFixture::SetUp();
    UpLink<SkinClickSounds>::install(&sounds);
  }
  void TearDown() override {
    UpLink<SkinClickSounds>::remove(&sounds);
    MenuWindowFixture::TearDown();
  }
  // Records a successful flight for pilot 14. A test that relies on it must also set pilotId to
  // 14, or the success belongs to another pilot.
  void pass(int id) {
    DebriefResults results{};
    results.result = 1;
    pilotRecords().recordMission(14, id, results, 1.0f);
  }
  // Looked up at each call, so it follows the menu's current screen; null when that is not a
  // debriefing.
  CDebriefScreen* debrief() { return dynamic_cast<CDebriefScreen*>(menu.screen()); }
  void clickScreen(int x, int y) { menu.screen()->sendMessage(pf::WM_LBUTTONDOWN, 1, pf::makeLParam(x, y)); }
  // Moves the clock one millisecond at a time and empties the message queue after each step, so a
  // timer acts at its exact millisecond. One jump of 50 could not tell 49 from 50. The guard ends
  // the inner loop if handlers keep posting new messages.
  void advance(int ms) {
    for (int i = 0; i < ms; ++i) {
      clock.advanceMilliseconds(1);
      pf::Message m;
      for (int guard = 0; guard < 1000 && pf::windowSystem().peekMessage(&m); ++guard)
        pf::windowSystem().dispatchMessage(m);
    }
  }
  // KOV_MENU_SHOTS=<folder> keeps a picture of the menu there, to be looked at.
  void shot(const std::string& name) {
    // Runs whether or not a picture is kept, so the test takes the same course in both cases.
    menu.onIdle();
    if (const char* shots = std::getenv("KOV_MENU_SHOTS"))
      pf::writeBmp((std::filesystem::path(shots) / ("debrief-" + name + ".bmp")).string(),
                   pf::surfaceToBmp(*display.backSurface()));
  }
  ClickCounter sounds;
};

TEST_F(DebriefTest, NextMissionFollowsTheSeriesAndItsSuccesses) {
  struct Case {
    int mission;
    bool passed, unlock, networked;
    int next;
  };
  // Within a group the number goes up by one, and the last of a group leads to the next: 117 to
  // 121, 137 to 211. From 212 the way on needs a pass or the unlock, and 0 means there is no next
  // mission. 513 goes on to 514 only when networked.
  const Case cases[] = {
      {116, false, false, false, 117}, {117, false, false, false, 121}, {137, false, false, false, 211},
      {212, false, false, false, 0},   {212, true, false, false, 213},  {212, false, true, false, 213},
      {217, true, false, false, 0},    {315, false, false, false, 321}, {326, false, false, false, 0},
      {513, false, false, true, 514},  {513, false, false, false, 1},   {516, false, false, true, 0},
      {541, false, false, true, 0},    {666, false, false, false, 0},
  };
  for (const Case& c : cases) {
    // Records and settings are shared by the whole program, so each case starts from empty ones;
    // otherwise the pass of 212 would carry over into the later cases.
    pilotRecords().clear();
    gameSettings() = CGameSettings{};
    gameSettings().pilotId = 14;
    // A series mission counts as passed only after its predecessor.
    if (c.passed) {
      pass(c.mission - 1);
      pass(c.mission);
    }
    if (c.unlock) {
      // This name and callsign together open the next mission without a pass.
      CGameSettings::setText(gameSettings().pilotName, "pour tea");
      CGameSettings::setText(gameSettings().callsign, "big owl");
    }
    shell.isNetworked = c.networked;
    gameSettings().missionId = c.mission;
    EXPECT_EQ(CDebriefScreen::nextMissionId(), c.next) << c.mission;
  }
  // Quick starts go on to another scramble mission.
  gameSettings().missionId = 403;
  const int quick = CDebriefScreen::nextMissionId();
  EXPECT_GE(quick, 401);
  EXPECT_LE(quick, 407);
}

TEST_F(DebriefTest, NewMissionReturnsToTheListTheMissionCameFrom) {
  // The first two digits decide within a campaign: 211, 226 and 237 return to states 17, 18 and
  // 19.
  const std::pair<int, int> cases[] = {{113, 14}, {127, 15}, {131, 16}, {211, 17}, {226, 18}, {237, 19},
                                       {313, 7},  {326, 8},  {531, 20}, {666, 20}, {541, 1},  {401, 1}};
  for (const auto& [mission, state] : cases) {
    gameSettings().missionId = mission;
    EXPECT_EQ(CDebriefScreen::newMissionState(""), state) << mission;
  }
  EXPECT_EQ(CDebriefScreen::newMissionState("From_Multiplayer"), 1);  // no transport left open
  // The mission is still 401, which gave state 1 above, so being networked outranks the mission
  // family.
  shell.isNetworked = true;
  EXPECT_EQ(CDebriefScreen::newMissionState(""), 24);
}

TEST_F(DebriefTest, PagesPlaceIconsByGroupAndDropWhatTheirGroupCannotHold) {
  CPilotRecords& r = pilotRecords();
  r.lastKills = {};
  // Five structure types: only four places; ground types pick their icons.
  for (int t : {31, 32, 33, 34, 35}) r.lastKills[static_cast<std::size_t>(t)] = {kGroupStructure, 1};
  r.lastKills[16] = {kGroupGround, 3};
  r.lastKills[21] = {kGroupGround, 1};
  r.lastKills[27] = {kGroupGround, 1};
  r.lastKills[29] = {kGroupGround, 1};
  r.lastKills[2] = {kGroupAir, 2};
  r.lastSummary = {};
  r.lastSummary.airKills = 40;
  r.lastSummary.structureKills = 0;
  r.totals.points = 1234;
  DebriefResults results{};
  results.bonus = -5;
  const DebriefPageContent page = debriefPageContent(CDebriefPage::kKills, 211, results);
  // Icon 5 marks structures and 1 to 4 the ground targets, which separates the groups in the mixed
  // list.
  std::vector<int> structures, groundIcons;
  for (const auto& icon : page.icons) {
    if (icon.icon == 5) structures.push_back(icon.y);
    if (icon.icon >= 1 && icon.icon <= 4) groundIcons.push_back(icon.icon);
  }
  // The four places form two rows of two, and the fifth type is left out.
  EXPECT_EQ(structures, (std::vector<int>{190, 190, 220, 220}));
  // In order of type: 16, 21, 27 and 29 give icons 1, 3, 4 and 2.
  EXPECT_EQ(groundIcons, (std::vector<int>{1, 3, 4, 2}));
  EXPECT_EQ(page.icons.front().label, std::string(targetTypeName(2)) + "X2");
  EXPECT_EQ(page.icons.front().x, 75);
  EXPECT_EQ(page.icons.front().y, 7);
  // Rows: only the air kills among the three, then bonus (red), totals, net and the pilot's points.
  std::vector<int> rows;
  for (const auto& n : page.numbers) rows.push_back(n.row);
  EXPECT_EQ(rows, (std::vector<int>{58, 204, 219, 234, 250, 269}));
  // Number 1 is row 204, the bonus of -5.
  EXPECT_EQ(page.numbers[1].colour.r, 255);
  EXPECT_EQ(page.numbers.back().text, "1234");

  // A multiplayer mission: every count reads "N/A", rows 204 to 250 go, the total stays a number.
  const DebriefPageContent net = debriefPageContent(CDebriefPage::kSummary, 512, results);
  // Three counts and the total. It must stop the test, because the lines below index up to 3.
  ASSERT_EQ(net.numbers.size(), 4u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(net.numbers[static_cast<std::size_t>(k)].text, "N/A");
  EXPECT_EQ(net.numbers[3].row, 269);
  EXPECT_EQ(net.numbers[3].text, "1234");
}

TEST_F(DebriefTest, TabsSwitchPagesButNotToTheShownOne) {
  gameSettings().missionId = 217;
  CPilotRecords& r = pilotRecords();
  r.lastKills[2] = {kGroupAir, 2};
  r.lastKills[21] = {kGroupGround, 1};
  r.lastLosses[1] = {kGroupAir, 1};
  r.lastSummary.airKills = 200;
  r.lastSummary.airLosses = 100;
  r.lastSummary.totalKills = 200;
  r.lastSummary.totalLosses = 100;
  r.lastSummary.net = 100;
  ASSERT_TRUE(menu.createWindow(34, &main));
  CDebriefScreen* screen = debrief();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(disabled("Next_Mission"));  // the last of its campaign
  EXPECT_FALSE(disabled("Replay_Mission"));
  EXPECT_EQ(screen->shownPage(), CDebriefScreen::kSummary);
  shot("summary");
  // This lies on the tab of the page already shown, so there is neither a switch nor a click
  // sound.
  clickScreen(60, 50);
  EXPECT_EQ(sounds.clicks, 0);
  clickScreen(150, 50);
  EXPECT_EQ(screen->shownPage(), CDebriefScreen::kKills);
  EXPECT_EQ(sounds.clicks, 1);
  shot("kills");
  clickScreen(200, 40);
  EXPECT_EQ(screen->shownPage(), CDebriefScreen::kLosses);
  shot("losses");
  // The free-for-all has the summary alone; only its tab is tried.
  gameSettings().missionId = 541;
  // The menu now has a new screen, so the old pointer is not used any more.
  ASSERT_TRUE(menu.create(34));
  EXPECT_FALSE(debrief()->hasPage(CDebriefScreen::kKills));
  clickScreen(150, 50);
  EXPECT_EQ(debrief()->shownPage(), CDebriefScreen::kSummary);
}

TEST_F(DebriefTest, ChoicesLeadByTheMissionFamily) {
  // Replaying a training mission goes to its course's jet choice.
  gameSettings().missionId = 313;
  ASSERT_TRUE(menu.createWindow(34, &main));
  click("Replay_Mission");
  // All three buttons go dead with the first choice, because the change of state waits for onIdle
  // and a second press could otherwise come in between.
  for (const char* b : {"Replay_Mission", "Next_Mission", "New_Mission"}) EXPECT_TRUE(disabled(b)) << b;
  menu.onIdle();
  EXPECT_EQ(menu.getState(), 9);
  EXPECT_TRUE(shell.loaded.empty());
  // A campaign's next mission loads and opens the briefing map.
  gameSettings().missionId = 113;
  ASSERT_TRUE(menu.create(34));
  click("Next_Mission");
  // The mission number and the load are done within the click; only the move to state 30 waits for
  // onIdle.
  EXPECT_EQ(gameSettings().missionId, 114);
  EXPECT_EQ(shell.loaded, std::vector<int>{114});
  menu.onIdle();
  EXPECT_EQ(menu.getState(), 30);
  // A quick start replayed flies at once: the menu closes with exit code 1.
  gameSettings().missionId = 404;
  ASSERT_TRUE(menu.create(34));
  click("Replay_Mission");
  // The list still holds 114 from the step before, so only its last element counts.
  EXPECT_EQ(shell.loaded.back(), 404);
  EXPECT_FALSE(menu.isOpen());
  pf::Message m;
  // Stays -1 if no closing message is in the queue, so a missing message fails the check too.
  int code = -1;
  while (pf::windowSystem().peekMessage(&m))
    if (m.message == CMenuWnd::kClosedMessage) code = static_cast<int>(m.lParam);
  EXPECT_EQ(code, 1);
}

TEST_F(DebriefTest, ActionModesPressTheirButtonFiftyMillisecondsLater) {
  gameSettings().missionId = 311;
  ASSERT_TRUE(menu.createWindow(36, &main));
  CDebriefScreen* screen = debrief();
  ASSERT_NE(screen, nullptr);
  // The buttons are disabled for the player, yet the timed press below still carries out its
  // choice.
  for (const char* b : {"Replay_Mission", "Next_Mission", "New_Mission"}) EXPECT_TRUE(disabled(b)) << b;
  EXPECT_EQ(screen->shownPage(), CDebriefScreen::kNone);
  EXPECT_FALSE(screen->hasPage(CDebriefScreen::kSummary));
  advance(49);
  EXPECT_EQ(gameSettings().missionId, 311);
  advance(1);
  EXPECT_EQ(gameSettings().missionId, 312);
  menu.onIdle();
  EXPECT_EQ(menu.getState(), 9);

  // Without a next mission the press returns to the list instead of loading mission 0.
  gameSettings().missionId = 217;
  ASSERT_TRUE(menu.create(36));
  advance(50);
  EXPECT_EQ(gameSettings().missionId, 217);
  // Empty for the whole test: the training mission 312 went to the jet choice without a load, and
  // 217 has no successor.
  EXPECT_EQ(shell.loaded, std::vector<int>{});
  menu.onIdle();
  EXPECT_EQ(menu.getState(), 17);
}

TEST_F(DebriefTest, AClientOpensTheChatAndBox39AndMayOnlyGoOn) {
  // Set before the window is created, because the chat and the box appear on entry.
  shell.isNetworked = true;
  shell.isHost = false;
  gameSettings().missionId = 512;
  ASSERT_TRUE(menu.createWindow(34, &main));
  EXPECT_NE(menu.chatFrame(), nullptr);
  EXPECT_EQ(shell.boxes, std::vector<int>{39});
  EXPECT_FALSE(disabled("Next_Mission"));
  EXPECT_TRUE(disabled("New_Mission"));
  EXPECT_TRUE(disabled("Replay_Mission"));
  // The client's choice waits for the host: nothing is loaded here.
  click("Next_Mission");
  EXPECT_TRUE(shell.loaded.empty());
  EXPECT_EQ(gameSettings().missionId, 512);
}

// The same mission counts again on a second entry, here through state 35 after 34, so flownCount
// goes from 1 to 2.
TEST_F(DebriefTest, TheFlightEntersTheHistoryOnEachEntry) {
  gameSettings().pilotId = 14;
  gameSettings().missionId = 312;
  ASSERT_TRUE(menu.createWindow(34, &main));
  EXPECT_EQ(pilotRecords().flownCount(312), 1);
  ASSERT_TRUE(menu.create(35));
  EXPECT_EQ(pilotRecords().flownCount(312), 2);
}

}  // namespace
