// The mission selection screens: the list file's reader with its bounds, and the list and
// jet course screens in a menu window (locks by progress and by session, hover lighting,
// picks that set or launch the mission, the jet choice).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/game_events.h"
#include "kernel/uplink.h"
#include "menu/game_settings.h"
#include "menu/menu_wnd.h"
#include "menu/mission_list.h"
#include "menu/pilot_records.h"
#include "menuwriters/menu_writers.h"
#include "mission/debriefing_unit.h"
#include "menuwriters/mission_list_writers.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/time.h"
#include "platform/window.h"
#include "menu_window_fixture.h"
#include "test_folder.h"

namespace {

namespace pf = kov::platform;

// Builds a list entry 100 wide and 40 high, with the title in the top 12 rows and the description
// below. Tops 50 apart keep entries from overlapping: 0 to 40, then 50 to 90. The names carry the
// id, so -1 gives "T-1" and "D-1".
MissionListRecord entry(int id, const std::string& button, int prerequisite = 0, int launch = 0, int top = 0) {
  MissionListRecord r;
  r.missionId = id;
  r.prerequisite = prerequisite;
  r.launch = launch;
  // High enough that the five players of the session test lock an entry only where that test
  // lowers it.
  r.maxPlayers = 8;
  r.button = button;
  r.left = 10;
  r.top = top;
  r.width = 100;
  r.height = 40;
  r.titleRect = {10, top, 110, top + 12};
  r.titleName = "T" + std::to_string(id);
  r.descriptionRect = {10, top + 12, 110, top + 40};
  r.descriptionName = "D" + std::to_string(id);
  return r;
}

TEST(MissionListFile, ReadsWhatTheWriterWrites) {
  const std::vector<MissionListRecord> written = {entry(311, "Mission_1"), entry(-1, "Mission_2", 1, 1, 50)};
  const auto read = parseMissionList(menuwriters::missionListText(written));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  const MissionListRecord& b = (*read)[1];
  EXPECT_EQ(b.missionId, -1);
  EXPECT_EQ(b.prerequisite, 1);
  EXPECT_EQ(b.launch, 1);
  EXPECT_EQ(b.button, "Mission_2");
  EXPECT_EQ(b.top, 50);
  // The entry was written with top 50, and its description ends 40 below that.
  EXPECT_EQ(b.descriptionRect.bottom, 90);
  EXPECT_EQ(b.descriptionName, "D-1");
}

TEST(MissionListFile, MalformedListsAreRefusedAndEmptyCountsGiveNothing) {
  const std::string good = menuwriters::missionListText({entry(311, "Mission_1")});
  // Everything after the count line, so a case can put a false count in front of an otherwise good
  // entry.
  const std::string body = good.substr(good.find('\n') + 1);
  struct Case {
    std::string text;
    bool read;
  };
  // After the count, an entry is a run of numbers, the button name, four numbers placing it, then
  // a rectangle and a name for the title and the same for the description. The bad cases mostly
  // spoil one field of a good entry. A button name of 259 characters is still read and one of 260
  // is refused. A zero or negative count is a valid empty list, not an error.
  const Case cases[] = {
      {"0", true},
      {"-5 whatever", true},
      {"", false},
      {"x", false},
      {"2\r\n" + body, false},                           // the count promises more than the file holds
      {"4000000000\r\n" + body, false},                  // beyond a 32-bit count
      {"100000\r\n" + body, false},                      // beyond any list
      {"1 311 0 0 8 0 B 1 2 3", false},                  // cut inside an entry
      {"1 311 0 0 8 0 B 1 2 x 4 0 0 1 1 T 0 0 1 1 D", false},  // a word where a number stands
      {"1 311 0 0 8 0 B 1 2 -3 4 0 0 1 1 T 0 0 1 1 D", false},  // a negative width
      {"1 311 0 0 8 0 B 99999 2 3 4 0 0 1 1 T 0 0 1 1 D", false},
      {"1 311 0 0 8 0 " + std::string(260, 'b') + " 1 2 3 4 0 0 1 1 T 0 0 1 1 D", false},
      {"1 311 0 0 8 0 " + std::string(259, 'b') + " 1 2 3 4 0 0 1 1 T 0 0 1 1 D", true},
      {"1 311 0 0 8 0 B 1 2 3 4 0 0 1 1 " + std::string(31, 't') + " 0 0 1 1 D", false},
      {"1 311 0 0 8 0 B 1 2 3 4 0 0 1 1 ..\\..\\x 0 0 1 1 D", false},
      {"1 311 0 0 8 0 B 1 2 3 4 0 0 1 1 T 0 0 1 1 /etc/x", false},
  };
  for (const Case& c : cases) {
    const auto read = parseMissionList(c.text);
    // Only the first 60 characters are printed, so the long names do not flood the failure text.
    EXPECT_EQ(read.has_value(), c.read) << c.text.substr(0, 60);
    // Of the texts that are read, only the zero and negative counts are this short; the
    // 259-character case holds an entry and must not be tested for emptiness.
    if (read && c.text.size() < 20) {
      EXPECT_TRUE(read->empty());
    }
  }
}

class MissionListScreenTest : public MenuWindowFixture<RecordingMenuShell> {
 protected:
  MissionListScreenTest() : MenuWindowFixture("kov-mission-list") {}
  void SetUp() override {
    MenuWindowFixture::SetUp();
    // A fatal failure in the base set-up returns only from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    // The list pictures: the normal one red, the lit one blue.
    ASSERT_TRUE(menuwriters::putPicture(folder / "Menu" / "Bmp" / "Mis" / "Mis_0.bmp", menuwriters::solid(453, 357, 0, 0, 0)));
    // Mis_0 is black, so red 0 in an entry's area means that no entry was drawn there.
    ASSERT_TRUE(menuwriters::putPicture(folder / "Menu" / "Bmp" / "Mis" / "Mis_1.bmp", menuwriters::solid(453, 357, 255, 0, 0)));
    ASSERT_TRUE(menuwriters::putPicture(folder / "Menu" / "Bmp" / "Mis" / "Mis_2.bmp", menuwriters::solid(453, 357, 0, 0, 255)));
  }

  // State data "name" with the given left buttons over the list screen "<name>List".
  void writeState(const std::string& name, const std::vector<std::string>& buttons,
                  const std::vector<MissionListRecord>& list) {
    // The name has to match the state a test creates: "Basic" for 7, "Jet" for 9, "Fut1Mis" for
    // 17, "SpMMis" for 28. The state file points to its list file by the screen name, so the two
    // files are written as a pair.
    MenuStateRecord s;
    s.screen = name + "List";
    s.title = name;
    s.right = 453;
    s.bottom = 357;
    MenuPaletteRecord left;
    left.kind = "left";
    left.image = "BasicLeft";
    left.y = 35;
    // Buttons are stacked 44 apart: 48, 92, 136.
    for (std::size_t i = 0; i < buttons.size(); ++i)
      left.buttons.push_back({buttons[i], 10, 48 + 44 * static_cast<int>(i), 128, 36, MenuButtonType::Push, 0});
    s.palettes.push_back(left);
    const std::filesystem::path dat = folder / "Menu" / "Dat";
    ASSERT_TRUE(pf::writeFileBytes(dat / (name + ".trx"), menuwriters::menuStateText(s), pf::MakeFolders::Yes));
    ASSERT_TRUE(pf::writeFileBytes(dat / (name + "List.trx"), menuwriters::missionListText(list), pf::MakeFolders::Yes));
  }
  // Aims at the middle of the button, so the move lands inside it wherever the state file placed
  // it.
  void hover(const std::string& name) {
    const MenuButton* b = menu.button(name);
    ASSERT_NE(b, nullptr) << name;
    menu.sendMessage(pf::WM_MOUSEMOVE, 0, pf::makeLParam((b->left + b->right) / 2, (b->top + b->bottom) / 2));
  }
  // The colour of the screen's background inside an entry's area.
  pf::Rgba8 areaColour(int top) {
    // Samples the background picture itself, not the display, so no redraw is needed first. For
    // top 50 the pixel is (50, 70), inside an entry that spans 10 to 110 and 50 to 90.
    const Picture& bg = menu.screen()->background();
    return pf::unpackColor(bg->format(), bg->pixel(50, top + 20));
  }
  void passMission(int id) {
    DebriefResults results{};
    // The other results start at zero; a result of 1 is what the lock tests count as passed.
    results.result = 1;
    pilotRecords().recordMission(14, id, results, 1.0f);
  }

};

TEST_F(MissionListScreenTest, ProgressLocksFollowThePreviousEntryAndTheUnlockPilot) {
  writeState("Basic", {"Mission_1", "Mission_2", "Mission_3"},
             {entry(311, "Mission_1", 1), entry(312, "Mission_2", 1, 0, 50), entry(313, "Mission_3", 1, 0, 100)});
  // With 311 passed, entry 312 opens; 313 stays locked because 312 has not been passed.
  passMission(311);
  ASSERT_TRUE(menu.createWindow(7, &main));
  // The first entry's predecessor is -1, which no history holds.
  EXPECT_TRUE(disabled("Mission_1"));
  EXPECT_FALSE(disabled("Mission_2"));
  EXPECT_TRUE(disabled("Mission_3"));
  CGameSettings::setText(gameSettings().pilotName, "pour tea");
  CGameSettings::setText(gameSettings().callsign, "big owl");
  // The state is created again so that the locks are worked out with the new pilot.
  ASSERT_TRUE(menu.create(7));
  for (const char* b : {"Mission_1", "Mission_2", "Mission_3"}) EXPECT_FALSE(disabled(b)) << b;
}

TEST_F(MissionListScreenTest, SessionLocksByPlayerCountAndClientFlag) {
  MissionListRecord four = entry(511, "Mission_1"), eight = entry(512, "Mission_2", 0, 0, 50),
                    clientLocked = entry(513, "Mission_3", 0, 0, 100);
  // Five players exceed this limit of 4 but fit the default of 8, so only the first entry locks by
  // count.
  four.maxPlayers = 4;
  clientLocked.clientLock = 1;
  writeState("SpMMis", {"Mission_1", "Mission_2", "Mission_3"}, {four, eight, clientLocked});
  shell.isNetworked = true;
  shell.players = 5;
  for (bool host : {true, false}) {
    shell.isHost = host;
    // The first pass creates the window and the second re-enters the state in it, now as a client.
    ASSERT_TRUE(menu.exists() ? menu.create(28) : menu.createWindow(28, &main));
    EXPECT_TRUE(disabled("Mission_1")) << host;
    EXPECT_FALSE(disabled("Mission_2")) << host;
    // The client lock leaves the entry open to the host, so the button is disabled only on the
    // second pass.
    EXPECT_EQ(disabled("Mission_3"), !host);
  }
}

TEST_F(MissionListScreenTest, PicksSetAndLaunchInListOrderAndHoverLightsTheFirstMatch) {
  writeState("Fut1Mis", {"Mission_1", "Mission_2"},
             {entry(-1, "Mission_1"), entry(211, "Mission_2", 0, 0, 50), entry(212, "Mission_2", 0, 1, 100)});
  // A marker value, so that a click that leaves the mission alone can be told from one that sets
  // it.
  gameSettings().missionId = 77;
  ASSERT_TRUE(menu.createWindow(17, &main));
  EXPECT_EQ(areaColour(50).r, 255);
  hover("Mission_2");
  EXPECT_EQ(areaColour(50).b, 255);
  EXPECT_EQ(areaColour(100).r, 255);  // only the first entry of the name lights
  hover("Mission_1");
  EXPECT_EQ(areaColour(50).r, 255);
  // An id of -1 without a launch changes nothing; the dispatch still enters the briefing map.
  click("Mission_1");
  EXPECT_EQ(gameSettings().missionId, 77);
  EXPECT_TRUE(shell.loaded.empty());
  EXPECT_EQ(menu.getState(), 30);
  // The click moved the menu to state 30, so the list has to be entered again.
  ASSERT_TRUE(menu.create(17));
  click("Mission_2");
  // Both entries of the button act in list order: 211 is set first, then 212 replaces it and
  // launches. That is why 212 remains and is the only mission loaded.
  EXPECT_EQ(gameSettings().missionId, 212);
  EXPECT_EQ(shell.loaded, std::vector<int>{212});
}

TEST_F(MissionListScreenTest, NoLightingOnceTheWaitPictureIsShown) {
  writeState("Fut1Mis", {"Mission_1"}, {entry(211, "Mission_1")});
  ASSERT_TRUE(menuwriters::putPicture(folder / "Menu" / "Bmp" / "Mis" / "Wait.bmp", menuwriters::solid(453, 357, 0, 255, 0)));
  ASSERT_TRUE(menu.createWindow(17, &main));
  menu.screen()->setBackground(menuPath("Bmp\\Mis\\Wait.bmp"));
  // Lighting the entry would copy blue over the green picture, giving g 0 and b 255 in the area
  // read below.
  hover("Mission_1");
  const pf::Rgba8 c = areaColour(0);
  EXPECT_EQ(c.g, 255);
  EXPECT_EQ(c.b, 0);
}

TEST_F(MissionListScreenTest, MalformedAndMissingListsShowTheBasePictureOnly) {
  // The first text promises three entries and breaks off inside the first. The empty string stands
  // for a list file that is not there at all.
  for (const std::string& text : {std::string("3 311 0 0 8 0 Mission_1"), std::string()}) {
    // Rewritten on each pass, so the state file and its button stay good and only the list is
    // spoiled.
    writeState("Basic", {"Mission_1"}, {});
    const std::filesystem::path list = folder / "Menu" / "Dat" / "BasicList.trx";
    if (text.empty()) {
      std::filesystem::remove(list);
    } else {
      ASSERT_TRUE(pf::writeFileBytes(list, text));
    }
    gameSettings().missionId = 9;
    ASSERT_TRUE(menu.exists() ? menu.create(7) : menu.createWindow(7, &main));
    auto* screen = dynamic_cast<CMissionListScreen*>(menu.screen());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->entries().empty());
    EXPECT_EQ(areaColour(0).r, 0);
    click("Mission_1");
    // The button comes from the state file and still works, but without an entry it sets no
    // mission. This 9 is the mission id kept from above; the 9 below is the menu state the click
    // leads to.
    EXPECT_EQ(gameSettings().missionId, 9);
    EXPECT_EQ(menu.getState(), 9);
  }
}

TEST_F(MissionListScreenTest, JetCourseDisablesByMissionAndPicksTheAircraft) {
  const std::vector<std::string> jets = {"F15", "F16", "F4", "F4X", "Lynx", "Kestrel", "Mirage"};
  std::vector<MissionListRecord> list;
  // Seven entries 45 apart end at 270 + 40 = 310, within the picture's 357 rows.
  for (std::size_t i = 0; i < jets.size(); ++i) list.push_back(entry(-1, jets[i], 0, 0, static_cast<int>(i) * 45));
  writeState("Jet", jets, list);
  // Set before the window is created, since the jets on offer depend on the mission. For 325 only
  // F4X and Lynx stay enabled.
  gameSettings().missionId = 325;
  ASSERT_TRUE(menu.createWindow(9, &main));
  for (std::size_t i = 0; i < jets.size(); ++i)
    EXPECT_EQ(disabled(jets[i]), i == 0 || i == 1 || i == 2 || i == 5 || i == 6) << jets[i];
  click("Lynx");
  // Lynx stands at index 4 in the list above, and its aircraft number is the same.
  EXPECT_EQ(gameSettings().aircraftType, 4u);
  // The entry's id of -1 leaves the mission as it was, so the pick launches 325 with the chosen
  // jet.
  EXPECT_EQ(gameSettings().missionId, 325);
  EXPECT_EQ(shell.loaded, std::vector<int>{325});
  EXPECT_EQ(menu.getState(), 30);
  // The button name is matched without regard to case.
  EXPECT_EQ(CJetCourseScreen::aircraftOfButton("mirage"), 6);
  // A name that is none of the jets gives 16.
  EXPECT_EQ(CJetCourseScreen::aircraftOfButton("Fly"), 16);
}

}  // namespace

namespace {

// The demo lists agree with the demo state files: every entry has its button, and the
// campaign waits for each mission's predecessor.
TEST_F(MissionListScreenTest, DemoListsMeetTheirButtons) {
  struct Case {
    int state;
    std::vector<int> ids;
  };
  const Case cases[] = {{7, {311, 312, 313, 314, 315}}, {8, {321, 322, 323, 324, 325, 326}},
                        {17, {211, 212, 213, 214, 215, 216, 217}}};
  // Of the three lists only the one in state 17 has locks: passing 211 opens its second entry, and
  // those from the third on stay disabled.
  passMission(211);
  for (const Case& c : cases) {
    ASSERT_TRUE(menu.exists() ? menu.create(c.state) : menu.createWindow(c.state, &main));
    const auto* screen = dynamic_cast<CMissionListScreen*>(menu.screen());
    ASSERT_NE(screen, nullptr);
    // Fatal on a mismatch, because the loop below indexes the entries by the expected count.
    ASSERT_EQ(screen->entries().size(), c.ids.size()) << c.state;
    for (std::size_t k = 0; k < c.ids.size(); ++k) {
      const CMissionListScreen::Entry& e = screen->entries()[k];
      EXPECT_EQ(e.missionId, c.ids[k]);
      EXPECT_EQ(disabled(e.button), c.state == 17 && k > 1) << c.state << " " << k;
    }
  }
}

}  // namespace
