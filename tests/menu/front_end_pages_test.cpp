// The pilot log, the preferences and the key page driven like a player: palette buttons,
// clicks on the pages, keys and joystick buttons, with the message boxes answered by a
// scripted shell; and a walk over every page of these screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/settings.h"
#include "kernel/uplink.h"
#include "menu/game_settings.h"
#include "menu/menu_wnd.h"
#include "menu/picture_chooser.h"
#include "menu/pilot_log_screen.h"
#include "menu/pilot_records.h"
#include "menu/preferences_screen.h"
#include "menuwriters/menu_writers.h"
#include "mission/debriefing_unit.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/time.h"
#include "platform/window.h"
#include "menu_window_fixture.h"
#include "test_folder.h"

namespace {

namespace pf = kov::platform;

// A shell whose boxes answer from a script (OK when it runs out) and whose keyboard holds
// the keys a test presses.
class ScriptedShell final : public MenuShell {
 public:
  int postGameEvent(int, std::int32_t, std::int32_t) override { return 1; }
  bool loadAircraft() override { return true; }
  void startFlight() override {}
  bool bindPlayerAircraft() override { return true; }
  bool networked() const override { return false; }
  int askBox(int boxId, int type) override {
    boxes.push_back(boxId);
    if (answers.empty()) return type == kOkBox ? kOk : kNo;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void setSoundMuted(bool muted) override { mutedNow = muted; }
  void setClickVolume(float v) override { clickVolume = v; }
  int maxTerrainDetail() const override { return maxDetail; }
  bool keyboardState(std::array<std::uint8_t, 256>* state) override {
    *state = keys;
    return true;
  }
  std::string keyActionName(int entry) const override { return "action " + std::to_string(entry); }

  std::vector<int> boxes;
  std::deque<int> answers;
  std::array<std::uint8_t, 256> keys{};
  bool mutedNow = false;
  float clickVolume = -1.0f;
  int maxDetail = 5;
};

class FrontEndPagesTest : public MenuWindowFixture<ScriptedShell> {
 protected:
  FrontEndPagesTest() : MenuWindowFixture("kov-pages") {}
  void TearDown() override {
    SimPreferences::instance().reset();
    MenuWindowFixture::TearDown();
  }

  static void press(pf::Window& w, int x, int y, bool right = false) {
    w.sendMessage(right ? pf::WM_RBUTTONDOWN : pf::WM_LBUTTONDOWN, 1, pf::makeLParam(x, y));
    w.sendMessage(right ? pf::WM_RBUTTONUP : pf::WM_LBUTTONUP, 0, pf::makeLParam(x, y));
  }
  CPilotLogScreen& log() { return *dynamic_cast<CPilotLogScreen*>(menu.screen()); }
  CPreferencesScreen& prefs() { return *dynamic_cast<CPreferencesScreen*>(menu.screen()); }
  void writeRoster(const std::vector<std::pair<std::string, std::string>>& pilots) {
    RosterFile file;
    for (const auto& [name, callsign] : pilots) {
      PilotRecord p;
      p.setName(name);
      p.setCallsign(callsign);
      p.id = 14 + static_cast<std::uint32_t>(file.pilots.size());
      file.pilots.push_back(p);
    }
    ASSERT_TRUE(pf::writeFileBytes(folder / "Pilots" / "dat.dat", rosterBytes(file), pf::MakeFolders::Yes));
  }
  std::optional<RosterFile> savedRoster() {
    const auto bytes = pf::readFileBytes(folder / "Pilots" / "dat.dat");
    return bytes ? std::optional(parseRoster(*bytes)) : std::nullopt;
  }

};

// ---- the pilot log ---------------------------------------------------------------------

TEST_F(FrontEndPagesTest, LoginNeedsANameAndCarriesThePilotToTheMainMenu) {
  writeRoster({{"Ann", "Hawk"}, {"Bob", "Owl"}});
  ASSERT_TRUE(menu.createWindow(0, &main));
  ASSERT_EQ(log().shownPage(), CPilotLogScreen::kDossier);
  ASSERT_TRUE(log().roster().exists());
  log().dossier().nameEdit().setText("");
  click("Login");
  EXPECT_EQ(menu.getState(), 0);
  EXPECT_EQ(shell.boxes, std::vector<int>{28});
  EXPECT_TRUE(log().roster().exists());
  log().dossier().nameEdit().setText("Annie");
  click("Login");
  EXPECT_EQ(menu.getState(), 1);
  EXPECT_EQ(gameSettings().pilotId, 14u);
  EXPECT_EQ(CGameSettings::text(gameSettings().pilotName), "Annie");
  EXPECT_EQ(CGameSettings::text(gameSettings().callsign), "Hawk");
  EXPECT_EQ(CGameSettings::text(gameSettings().rankName), "Second Lieutenant");
  // The roster went with its window: the new name is in the file.
  const auto saved = savedRoster();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->pilots[0].nameText(), "Annie");
}

TEST_F(FrontEndPagesTest, NewAndRemovedPilotsAndARefusedSwitch) {
  writeRoster({{"Ann", "Hawk"}, {"Bob", "Owl"}});
  ASSERT_TRUE(menu.createWindow(0, &main));
  CPilotRoster& roster = log().roster();
  // A callsign another pilot has keeps the player on the dossier and the selection back.
  log().dossier().callsignEdit().setText("Owl");
  roster.list().setSelection(1);
  EXPECT_EQ(shell.boxes, std::vector<int>{27});
  EXPECT_EQ(roster.currentIndex(), 0);
  EXPECT_EQ(roster.list().getSelection(), 0);
  log().dossier().callsignEdit().setText("Hawk");
  roster.list().setSelection(1);
  EXPECT_EQ(roster.currentIndex(), 1);
  EXPECT_EQ(log().dossier().nameEdit().getText(), "Bob");
  // A new pilot with an empty name: the name edit has the focus.
  click("New_Pilot");
  ASSERT_EQ(roster.pilots().size(), 3u);
  EXPECT_EQ(roster.current()->id, 16u);
  EXPECT_EQ(pf::windowSystem().focus(), log().dossier().nameEdit().handle());
  // Removing asks only for a pilot who has a name or callsign; No keeps him.
  click("Remove_Pilot");
  EXPECT_EQ(roster.pilots().size(), 2u);
  shell.boxes.clear();
  roster.list().setSelection(0);
  shell.answers = {MenuShell::kNo};
  click("Remove_Pilot");
  EXPECT_EQ(shell.boxes, std::vector<int>{29});
  EXPECT_EQ(roster.pilots().size(), 2u);
  ASSERT_TRUE(pf::writeFileBytes(folder / "Pilots" / "14.mis", std::string(4, '\0')));
  shell.answers = {MenuShell::kYes};
  click("Remove_Pilot");
  ASSERT_EQ(roster.pilots().size(), 1u);
  EXPECT_EQ(roster.current()->nameText(), "Bob");
  EXPECT_FALSE(std::filesystem::exists(folder / "Pilots" / "14.mis"));
  // The last pilot stays.
  click("Remove_Pilot");
  EXPECT_EQ(roster.pilots().size(), 1u);
}

TEST_F(FrontEndPagesTest, ThePhotoWalksTheStockPhotosThenTheOwnOne) {
  writeRoster({{"Ann", "Hawk"}});
  ASSERT_TRUE(menu.createWindow(0, &main));
  CDossierPage& dossier = log().dossier();
  std::vector<std::uint32_t> walk;
  for (int i = 0; i < 14; ++i) {
    press(dossier, 300, 60);
    walk.push_back(dossier.photoNumber());
  }
  // Without an own photo the walk goes from 13 back to 0.
  EXPECT_EQ(walk.front(), 1u);
  EXPECT_EQ(walk[12], 13u);
  EXPECT_EQ(walk[13], 0u);
  // The chooser lists the pictures of the program's folder; Open copies the chosen one.
  ASSERT_TRUE(pf::writeFileBytes(folder / "me.bmp", pf::encodeBmp(menuwriters::solid(20, 30, 200, 10, 10))));
  press(dossier, 300, 60, true);
  CPictureChooser* chooser = CPictureChooser::current();
  ASSERT_NE(chooser, nullptr);
  ASSERT_EQ(chooser->list().getCount(), 1);
  chooser->choose(0);
  EXPECT_EQ(CPictureChooser::current(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder / "Pilots" / "14.bmp"));
  EXPECT_EQ(dossier.photoNumber(), 14u);
  const pf::Rgba8 shown = pf::unpackColor(dossier.surface()->format(), dossier.surface()->pixel(300, 60));
  EXPECT_GT(shown.r, 150);
  EXPECT_EQ(log().roster().current()->photo, 14u);
  // From the own photo the walk goes back to 0; 13 leads to the own photo.
  press(dossier, 300, 60);
  EXPECT_EQ(dossier.photoNumber(), 0u);
  for (int i = 0; i < 14; ++i) press(dossier, 300, 60);
  EXPECT_EQ(dossier.photoNumber(), 14u);
}

TEST_F(FrontEndPagesTest, RecordsStampsAndTallyLabels) {
  writeRoster({{"Ann", "Hawk"}});
  DebriefResults results{};
  results.result = 1;
  results.kills[0] = {250, 0};
  results.kills[1] = {250, 0};
  results.kills[2] = {250, 0};
  results.kills[3] = {110, 0};
  pilotRecords().recordMission(14, 111, results, 1.0f);
  results.result = 0;
  pilotRecords().recordMission(14, 407, results, 1.0f);
  ASSERT_TRUE(menu.createWindow(0, &main));
  int x = 0, y = 0;
  ASSERT_TRUE(CRecordsPage::stampPosition(111, &x, &y));
  EXPECT_EQ(std::pair(x, y), std::pair(118, 96));
  ASSERT_TRUE(CRecordsPage::stampPosition(407, &x, &y));
  EXPECT_EQ(std::pair(x, y), std::pair(334, 190));
  EXPECT_FALSE(CRecordsPage::stampPosition(511, &x, &y));
  // The tabs: a press on Records shows the stamps, green for a pass and red for a failure.
  press(log(), 190, 40);
  ASSERT_EQ(log().shownPage(), CPilotLogScreen::kRecords);
  const pf::Surface& page = *log().records().surface();
  EXPECT_GT(pf::unpackColor(page.format(), page.pixel(120, 98)).g, 60);
  EXPECT_GT(pf::unpackColor(page.format(), page.pixel(336, 192)).r, 90);
  // One air kill is labelled with its name, three tanks with the count.
  EXPECT_EQ(CTallyPage::label(1, 1), "Adv.Fighter");
  EXPECT_EQ(CTallyPage::label(5, 3), "TankX3");
  press(log(), 270, 40);
  ASSERT_EQ(log().shownPage(), CPilotLogScreen::kKills);
  EXPECT_EQ(log().kills().iconsDrawn(), 2);
  press(log(), 350, 40);
  EXPECT_EQ(log().losses().iconsDrawn(), 0);
}

TEST_F(FrontEndPagesTest, AFlownMissionGoesIntoTheLoggedInPilotsHistory) {
  gameSettings().pilotId = 15;
  gameSettings().missionId = 401;
  ASSERT_TRUE(menu.createWindow(34, &main));
  EXPECT_EQ(pilotRecords().flownCount(401), 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "Pilots" / "15.mis"));
  // The scramble choice follows the history: 401 flown, 402 comes next.
  EXPECT_EQ(gameSettings().pickScrambleMission(pilotRecords()), 402);
}

// ---- the preferences -------------------------------------------------------------------

TEST_F(FrontEndPagesTest, PreferencesOpenOnGraphicsAndInFlightWithoutGameplay) {
  ASSERT_TRUE(menu.createWindow(1, &main));
  click("Preferences");
  ASSERT_EQ(menu.getState(), 3);
  EXPECT_EQ(prefs().shownPage(), CPreferencesScreen::kGraphics);
  EXPECT_EQ(menu.button("Graphics")->state, 1);
  click("Gameplay");
  EXPECT_EQ(prefs().shownPage(), CPreferencesScreen::kGameplay);
  EXPECT_EQ(gameSettings().prefsPage, 4u);
  ASSERT_TRUE(menu.create(33));
  EXPECT_EQ(prefs().shownPage(), CPreferencesScreen::kSound);
  EXPECT_EQ(menu.button("Gameplay")->disabled, 1);
}

TEST_F(FrontEndPagesTest, LeavingAsksOnlyAfterChangesAndAlwaysWritesPrefs) {
  ASSERT_TRUE(menu.createWindow(1, &main));
  click("Preferences");
  menu.sendMessage(pf::WM_COMMAND, static_cast<pf::WPARAM>(pf::makeLParam(0, SkinNotify::kClicked)), static_cast<pf::LPARAM>(menu.backButton().handle()));
  EXPECT_EQ(menu.getState(), 1);
  EXPECT_TRUE(shell.boxes.empty());
  EXPECT_TRUE(std::filesystem::exists(folder / "prefs.dat"));
  std::filesystem::remove(folder / "prefs.dat");
  click("Preferences");
  click("Sound");
  CSoundPage& sound = prefs().soundPage();
  // The music slider moves the copy; Cancel stays with the edit, No restores the volume.
  sound.sendMessage(pf::WM_LBUTTONDOWN, 1, pf::makeLParam(119, 85));
  sound.sendMessage(pf::WM_LBUTTONUP, 0, pf::makeLParam(119, 85));
  EXPECT_FLOAT_EQ(prefs().edit().musicVolume, 0.25f);
  shell.answers = {MenuShell::kCancel, MenuShell::kNo};
  const auto back = [&] {
    menu.sendMessage(pf::WM_COMMAND, static_cast<pf::WPARAM>(pf::makeLParam(0, SkinNotify::kClicked)), static_cast<pf::LPARAM>(menu.backButton().handle()));
  };
  back();
  EXPECT_EQ(menu.getState(), 3);
  EXPECT_FLOAT_EQ(prefs().edit().musicVolume, 0.25f);
  back();
  EXPECT_EQ(menu.getState(), 1);
  EXPECT_EQ(shell.boxes, (std::vector<int>{38, 38}));
  EXPECT_FLOAT_EQ(gameSettings().musicVolume, 1.0f);
  EXPECT_FLOAT_EQ(shell.clickVolume, 1.0f);
  EXPECT_TRUE(std::filesystem::exists(folder / "prefs.dat"));
  // Yes keeps the changes and they reach the file.
  click("Preferences");
  click("Gameplay");
  press(prefs().gameplayPage(), 300, 60);
  EXPECT_EQ(prefs().gameplayPage().shownScoreFrame(), 24);
  shell.answers = {MenuShell::kYes};
  back();
  EXPECT_EQ(gameSettings().simOption7, 1u);
  CGameSettings loaded;
  loaded.load((folder / "prefs.dat").string());
  EXPECT_EQ(loaded.simOption7, 1u);
  EXPECT_FLOAT_EQ(loaded.scoreFactor, 0.0f);
}

TEST_F(FrontEndPagesTest, SlidersSnapAndKeepToTheMachine) {
  shell.maxDetail = 3;
  ASSERT_TRUE(menu.createWindow(3, &main));
  CGraphicsPage& g = prefs().graphicsPage();
  struct Case {
    int slider, x;
    float value;
  };
  for (const Case& c : {Case{0, 19, 0.0f}, Case{0, 69, 0.25f}, Case{0, 419, 0.5f}, Case{0, -40, 0.0f},
                        Case{1, 118, 0.0f}, Case{1, 120, 0.5f}, Case{1, 330, 1.0f}, Case{2, 60, 0.0f}})
    EXPECT_FLOAT_EQ(g.snappedValue(c.slider, c.x), c.value) << c.slider << " " << c.x;
  // A press on the track and a drag past its end.
  g.sendMessage(pf::WM_LBUTTONDOWN, 1, pf::makeLParam(219, 155));
  g.sendMessage(pf::WM_MOUSEMOVE, 1, pf::makeLParam(600, 300));
  g.sendMessage(pf::WM_LBUTTONUP, 0, pf::makeLParam(600, 300));
  EXPECT_FLOAT_EQ(prefs().edit().detailLevel1, 1.0f);
  EXPECT_EQ(CPrefPage::scoreFrame(1.0f), 4);
  EXPECT_EQ(CPrefPage::scoreFrame(1.2f), 0);
  EXPECT_EQ(CPrefPage::scoreFrame(0.0f), 24);
}

// ---- the key page ----------------------------------------------------------------------

class KeyPageTest : public FrontEndPagesTest {
 protected:
  void SetUp() override {
    FrontEndPagesTest::SetUp();
    ASSERT_TRUE(menu.createWindow(3, &main));
    click("Controls");
    ASSERT_TRUE(prefs().keyPage().exists());
  }
  CKeyBindingList& list() { return prefs().keyPage().list(); }
  KeyAssignment& entry(int i) { return prefs().edit().keyTable[static_cast<std::size_t>(i)]; }
  void pressKeys(std::initializer_list<int> codes) {
    shell.keys.fill(0);
    for (int c : codes) shell.keys[static_cast<std::size_t>(c)] = 0x80;
    list().sendMessage(pf::WM_KEYDOWN, 75, 0);
  }
  // Selects the row of a table entry.
  void select(int entryIndex) {
    for (int r = 0; r < list().getCount(); ++r)
      if (static_cast<int>(list().getItem(r)) == entryIndex) list().setSelection(r);
    ASSERT_EQ(list().selectedEntry(), entryIndex);
  }
};

TEST_F(KeyPageTest, KeysTakeTheirFirstModifierAndAskWhenTaken) {
  EXPECT_EQ(list().selectedEntry(), 0);
  // Ctrl + Shift + K: Ctrl + K.
  pressKeys({29, 42, 37});
  EXPECT_EQ(keyText(keyWordOf(entry(0))), "Ctrl + K");
  // A modifier alone assigns nothing.
  pressKeys({54});
  EXPECT_EQ(keyText(keyWordOf(entry(0))), "Ctrl + K");
  // The action's own key again: no question.
  pressKeys({29, 37});
  EXPECT_TRUE(shell.boxes.empty());
  // The key of a fixed entry (9 decreases the throttle): asked; yes leaves it without a key.
  shell.answers = {MenuShell::kNo, MenuShell::kYes};
  pressKeys({10});
  EXPECT_EQ(keyText(keyWordOf(entry(0))), "Ctrl + K");
  pressKeys({10});
  EXPECT_EQ(shell.boxes, (std::vector<int>{36, 36}));
  EXPECT_EQ(keyText(keyWordOf(entry(0))), "9");
  EXPECT_EQ(keyWordOf(entry(15)), 0u);
  // The defaults button brings every key back.
  prefs().keyPage().restoreDefaults();
  EXPECT_EQ(keyText(keyWordOf(entry(0))), "Esc");
  EXPECT_EQ(keyText(keyWordOf(entry(15))), "9");
}

TEST_F(KeyPageTest, JoystickButtonsCountOnPressAndAreShownFromOne) {
  select(58);  // Return, button 2
  list().sendMessage(CKeyBindingList::kJoystickButtonMessage, 0, 5);
  EXPECT_EQ(entry(58).joystickButton, 2);
  list().sendMessage(CKeyBindingList::kJoystickButtonMessage, 0x80, 5);
  EXPECT_EQ(entry(58).joystickButton, 5);
  // Button 0 belongs to entry 64 (Tab): asked, yes moves it.
  shell.answers = {MenuShell::kYes};
  list().sendMessage(CKeyBindingList::kJoystickButtonMessage, 0x80, 0);
  EXPECT_EQ(shell.boxes, std::vector<int>{37});
  EXPECT_EQ(entry(58).joystickButton, 0);
  EXPECT_EQ(entry(64).joystickButton, -1);
  EXPECT_EQ(buttonText(entry(58).joystickButton), "Button 1");
  EXPECT_EQ(buttonText(-1), "");
  // Kept only when the player keeps the changes.
  EXPECT_EQ(gameSettings().keyTable[58].joystickButton, 2);
}

TEST(KeyNames, NamesAndTexts) {
  for (const auto& [code, name] : std::vector<std::pair<int, const char*>>{
           {1, "Esc"}, {11, "0"}, {43, "\\"}, {86, "Left \\"}, {156, "Enter"}, {221, "Apps"}, {84, ""}, {222, ""}, {0, ""}})
    EXPECT_STREQ(keyName(code), name) << code;
  EXPECT_EQ(keyText(0), "");
  EXPECT_EQ(keyText(0x220000u | 48), "Shift + B");
  EXPECT_EQ(keyText(0x880000u | 57), "Win + Space");
  EXPECT_EQ(keyText(0x66u << 16 | 16), "Shift + Q");
}

TEST_F(FrontEndPagesTest, ANewPilotAndHisKeysHoldAcrossRuns) {
  ASSERT_TRUE(menu.createWindow(0, &main));
  click("New_Pilot");
  log().dossier().nameEdit().setText("Cy");
  log().dossier().callsignEdit().setText("Fox");
  click("Login");
  ASSERT_EQ(menu.getState(), 1);
  click("Preferences");
  click("Controls");
  shell.keys.fill(0);
  shell.keys[37] = 0x80;  // K for the first action
  prefs().keyPage().list().sendMessage(pf::WM_KEYDOWN, 75, 0);
  shell.answers = {MenuShell::kYes};
  menu.sendMessage(pf::WM_COMMAND, static_cast<pf::WPARAM>(pf::makeLParam(0, SkinNotify::kClicked)),
                   static_cast<pf::LPARAM>(menu.backButton().handle()));
  ASSERT_EQ(menu.getState(), 1);
  menu.destroy();
  // The next run: the settings from prefs.dat, the roster from its file.
  gameSettings() = CGameSettings{};
  gameSettings().load((folder / "prefs.dat").string());
  EXPECT_EQ(keyText(keyWordOf(gameSettings().keyTable[0])), "K");
  ASSERT_TRUE(menu.createWindow(0, &main));
  EXPECT_EQ(log().roster().current()->nameText(), "Cy");
  EXPECT_EQ(log().roster().current()->id, 15u);
  click("Login");
  EXPECT_EQ(CGameSettings::text(gameSettings().callsign), "Fox");
}

// ---- the walk --------------------------------------------------------------------------

TEST_F(FrontEndPagesTest, AWalkThroughEveryPageOfTheseScreens) {
  // KOV_MENU_SHOTS=<folder> keeps a picture of every page there, to be looked at.
  const char* shots = std::getenv("KOV_MENU_SHOTS");
  int shot = 0;
  const auto look = [&](const std::string& name, int x, int y) {
    menu.onIdle();
    const pf::Surface& frame = *display.backSurface();
    if (shots)
      pf::writeBmp((std::filesystem::path(shots) / (std::to_string(shot++) + "-" + name + ".bmp")).string(),
                   pf::surfaceToBmp(frame));
    // Something of the page is drawn where it lies (the pages are not the screen's black).
    const pf::Rgba8 c = pf::unpackColor(frame.format(), frame.pixel(x, y));
    EXPECT_GT(c.r + c.g + c.b, 0) << name;
  };
  ASSERT_TRUE(menu.createWindow(0, &main));
  for (const auto& [tab, name] : std::vector<std::pair<int, const char*>>{{80, "dossier"}, {190, "records"},
                                                                          {270, "kills"}, {350, "losses"}}) {
    press(log(), tab, 40);
    look(std::string("log-") + name, MenuLayout::kWorkX + 30, MenuLayout::kWorkY + 60);
  }
  for (int state : {3, 33}) {
    ASSERT_TRUE(menu.create(state));
    for (const char* page : {"Sound", "Graphics", "Controls", "Devices", "Gameplay"}) {
      if (state == 33 && std::string(page) == "Gameplay") continue;
      click(page);
      look("pref" + std::to_string(state) + "-" + page, MenuLayout::kWorkX + 30, MenuLayout::kWorkY + 60);
    }
  }
}

}  // namespace
