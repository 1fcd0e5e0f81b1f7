/*
 * Drives the shell's start-up through CKOVApp and checks what it leaves behind. The start-up cases
 * put configuration files under root where they need them, build an app from options(), call
 * InitInstance and then read the shell's global pointers, the settings and the records of the
 * fixture: log, traced lines and a clock that counts time slept. The app is a local object whose
 * end shuts the shell down, so inner blocks decide when a new start may follow or when the
 * shutdown can be examined. The settings and log outlive an app, which is why some tests reset
 * them between starts. Two plain tests cover the command-line splitter and the text table on their
 * own.
 */
#include <unistd.h>

#include "entity/effect_terrain_brix.h"
#include "menu/chat_line.h"
#include "menu/game_settings.h"
#include "menu/menu_wnd.h"
#include "platform/ini.h"
#include "platform/notice.h"
#include "platform/sync.h"
#include "shell/direct_input.h"
#include "shell/main_window.h"
#include "shell/shell_globals.h"
#include "shell/text_table.h"
#include "shell_fixture.h"
#include "shellwriters/shell_writers.h"

namespace {
using shelltest::ShellTest;

TEST(CommandLineTest, TokensSplitAtBlanksCommasTabsAndNewlines) {
  // A run of separators counts as one, so the two commas give no empty token between /H and TCP,
  // and blanks at either end add nothing. The letter case is kept here; ignoring it is left to the
  // parser.
  EXPECT_EQ(commandLineTokens("  /H,,TCP\t/Nace \n"), (std::vector<std::string>{"/H", "TCP", "/Nace"}));
  EXPECT_TRUE(commandLineTokens(" ,\t").empty());
}

class CommandLineParseTest : public ShellTest {};

TEST_F(CommandLineParseTest, TableOfFormsAndTheMenuStateTheyOpen) {
  struct Case {
    const char* line;
    int menuState;                   // 22 after a host or join, 39 for a mission, else 0
    int missionId;                   // stored for state 39
    std::vector<std::string> calls;  // what reached the network layer
  };
  const std::vector<Case> cases = {
      {"", 0, 0, {}},
      {"/H TCP /NMaverick", 22, 0, {"host Maverick", "name Maverick"}},
      {"/h tcp /nIceman", 22, 0, {"host Iceman", "name Iceman"}},  // any letter case
      {"/J,TCP,10.0.0.2,/NGoose", 22, 0, {"join 10.0.0.2", "name Goose"}},
      {"/J TCP /NGoose", 0, 0, {}},  // no address: /N taken as the address, no /N after it
      {"/H UDP /NMaverick", 0, 0, {}},
      {"/H TCP Maverick", 0, 0, {}},
      {"/X", 0, 0, {}},
      {"/G12", 39, 12, {}},
      {"/g7", 39, 7, {}},
      {"/G0", 0, 0, {}},
      {"/G12x", 0, 0, {}},
      {"/G99999999999", 0, 0, {}},
  };
  for (const Case& c : cases) {
    // Both the log and the mission number survive from row to row. Without the resets the /G0 row,
    // which expects 0, would still see the 7 that /g7 stored.
    log.clear();
    gameSettings().missionId = 0;
    // The app lives for one pass of the loop only, so the next row starts with the previous shell
    // already shut down.
    CKOVApp app(options(c.line));
    ASSERT_TRUE(app.InitInstance()) << c.line;
    std::vector<std::string> calls;
    // Start-up also logs other things, such as volumes and the creation of ManageUnit, so only
    // entries with the three network prefixes are compared. They keep their order: host or join
    // comes before name.
    for (const auto& l : log)
      if (l.rfind("host ", 0) == 0 || l.rfind("join ", 0) == 0 || l.rfind("name ", 0) == 0) calls.push_back(l);
    EXPECT_EQ(calls, c.calls) << c.line;
    ASSERT_NE(menuWndPtr, nullptr);
    EXPECT_TRUE(menuWndPtr->isOpen());
    EXPECT_EQ(menuWndPtr->getState(), c.menuState) << c.line;
    EXPECT_EQ(gameSettings().missionId, c.missionId) << c.line;
    // Movies and credits only for a plain start, whatever else the line holds.
    const bool plain = std::string(c.line).empty();
    // The flags follow the text of the line and not the outcome of parsing it: /X ends at state 0
    // just as the empty line does, yet it turns both off.
    EXPECT_EQ(shellPaths().playMovies, plain) << c.line;
    EXPECT_EQ(shellPaths().runCredits, plain) << c.line;
  }
}

TEST_F(CommandLineParseTest, NamesAndAddressesAreCutToTheirFields) {
  const std::string name(40, 'n'), host(100, 'h');
  // Both values are longer than their fields, 100 and 40 characters, and contain no separator, so
  // the line still splits into four tokens and only the storing can shorten them.
  CKOVApp app(options("/J TCP " + host + " /N" + name));
  ASSERT_TRUE(app.InitInstance());
  // InitInstance has already parsed the line once and logged the join. Clearing the log and
  // parsing again gives access to the return value and leaves exactly one pair of entries to
  // compare.
  log.clear();
  EXPECT_EQ(app.parseCommandLine(), -1);
  EXPECT_EQ(app.hostAddress(), std::string(CKOVApp::kHostAddressLength, 'h'));
  EXPECT_EQ(app.commandLinePlayerName(), std::string(CKOVApp::kPlayerNameLength, 'n'));
  EXPECT_EQ(CGameSettings::text(gameSettings().callsign), std::string(CGameSettings::kNameSize - 1, 'n'));
  // The lengths are literals on purpose of comparison: the checks on the address and name move
  // along with their constants, while these fail as soon as anything other than 63 and 28
  // characters reaches the network layer.
  EXPECT_EQ(log, (std::vector<std::string>{"join " + std::string(63, 'h'), "name " + std::string(28, 'n')}));
}

class StartupTest : public ShellTest {};

TEST_F(StartupTest, MapPathComesFromTheResourceRootOrTheSecondDrive) {
  {
    CKOVApp app(options());
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.mapPath(), "D:\\Resource\\Terrain\\MAP.PTT");
  }
  // The app is gone by now, so the path has to be in brix.ini itself. The empty default makes a
  // missing key differ from the expected path.
  EXPECT_EQ(kov::platform::profileString("Zized", "FileName", "", (root / "brix.ini").string()), "D:\\Resource\\Terrain\\MAP.PTT");
  write("Resource/Terrain/map.ptt", "x");  // found without regard to case
  {
    CKOVApp app(options());
    ASSERT_TRUE(app.InitInstance());
    // The reported path keeps the program's own spelling, MAP.PTT with backslashes, although the
    // file on disk is called map.ptt.
    EXPECT_EQ(app.mapPath(), "Resource\\Terrain\\MAP.PTT");
  }
  EXPECT_EQ(kov::platform::profileString("Zized", "FileName", "", (root / "brix.ini").string()), "Resource\\Terrain\\MAP.PTT");
}

TEST_F(StartupTest, StartUpLastsAtLeastFiveSeconds) {
  {
    CKOVApp app(options());
    ASSERT_TRUE(app.InitInstance());
    // Nothing moves the clock during this start, so the whole five seconds are slept.
    EXPECT_EQ(clock.sleptMilliseconds(), 5000u);
  }
  // The configuration tool (KOV.ibx without Done) runs before the count starts; the main
  // window that takes 3 s leaves 2 s to wait.
  write("KOV.ibx", "[Scenario]\n");
  // If the tool's 60000 ms were counted, the five seconds would be used up long before the window
  // appears and the wait would be 0 instead of 2000.
  programMs = 60000;
  log.clear();
  // The clock adds up sleep over its whole life and already holds the 5000 ms of the first start,
  // so only the difference belongs to this one: 5000 - 3000 = 2000.
  const auto slept = clock.sleptMilliseconds();
  StartupOptions o = options();
  // The fixture's function is copied before the member is replaced, because the new one still has
  // to call it to make the link.
  auto makeLink = o.makeLink;
  o.makeLink = [this, makeLink] {
    clock.advanceMilliseconds(3000);
    return makeLink();
  };
  CKOVApp app(std::move(o));
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(clock.sleptMilliseconds() - slept, 2000u);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "run KOVConfig 1");
}

TEST_F(StartupTest, AConfigurationToolThatCannotStartIsNoted) {
  write("KOV.ibx", "[Config]\nDone=0\n");
  // Done=0 makes the tool run just as a missing Done does. The failed launch is only traced, and
  // start-up carries on and succeeds.
  programResult = -1;
  CKOVApp app(options());
  ASSERT_TRUE(app.InitInstance());
  EXPECT_TRUE(traceHas("Couldn't start KOVConfig.exe"));
}

TEST_F(StartupTest, ASecondInstanceEndsAtOnce) {
  // The lock held through another file description stands for the running first copy.
  kov::platform::SingleInstanceLock other("kov-shell-test", root.string());
  // The lock must be held before the app starts and stay held during InitInstance; it is released
  // when other goes out of scope.
  ASSERT_TRUE(other.acquire());
  std::vector<std::string> notices;
  // The sink writes into a local vector by reference, so it has to be replaced before that vector
  // goes away. The check on InitInstance is an EXPECT, which lets the test reach the replacement
  // even when it fails.
  kov::platform::setNoticeSink([&](std::string_view line) { notices.emplace_back(line); });
  CKOVApp app(options());
  EXPECT_FALSE(app.InitInstance());
  kov::platform::setNoticeSink({});
  EXPECT_TRUE(traceHas("KOV is already running"));
  EXPECT_EQ(notices, (std::vector<std::string>{"kovjets: another kovjets is running"}));
  // Together with the empty log this shows that the second copy gave up before it made a window or
  // any of the logged objects.
  EXPECT_EQ(kov::platform::windowSystem().findWindow(CMainWindow::kClassName, CMainWindow::kTitle), nullptr);
  EXPECT_TRUE(log.empty());
}

TEST_F(StartupTest, ALockThatCannotBeUsedDoesNotKeepThePlayerOut) {
  std::vector<std::string> notices;
  kov::platform::setNoticeSink([&](std::string_view line) { notices.emplace_back(line); });
  StartupOptions o = options();
  // A folder that does not exist makes the lock unusable, which is a different result from a lock
  // held by another copy: this one lets the game start and the other ends it.
  o.instanceLockFolder = (root / "no such folder").string();
  CKOVApp app(std::move(o));
  EXPECT_TRUE(app.InitInstance());
  kov::platform::setNoticeSink({});
  ASSERT_FALSE(notices.empty());
  // Searching backwards from position 0 tests for a prefix. The text in the brackets is left out
  // of the comparison, and only the beginning and the closing words are fixed.
  EXPECT_EQ(notices.front().rfind("kovjets: cannot use the single-instance lock (", 0), 0u) << notices.front();
  EXPECT_NE(notices.front().find("running without it"), std::string::npos);
}

TEST_F(CommandLineParseTest, UnusableSwitchesSayWhatIsWrong) {
  // The demo world's mission list knows mission 7 only.
  write("Resource/missions/MISSIONLIST.ibx", "[7]\nMISSION0=m7.mis\n");
  // Both keys name the same list, so the rows do not depend on which of the two is read.
  write("KOV.ibx", "[Config]\nDone=1\n[Scenario]\nMissionsIniFile=Resource\\missions\\MISSIONLIST.ibx\n"
                   "LowResMissionsIniFile=Resource\\missions\\MISSIONLIST.ibx\n");
  struct Case {
    const char* line;
    int menuState;
    const char* notice;  // nullptr: nothing to say
  };
  // A well-formed number still leads to state 39 even when the list lacks it, and only the notice
  // tells the difference. Malformed switches stay at state 0. /G7 /H shows that a valid mission is
  // dropped as well when something follows it.
  const Case cases[] = {
      {"/G7", 39, nullptr},
      {"/H TCP /NMaverick", 22, nullptr},
      {"/G999999", 39,
       "kovjets: /G999999: no mission 999999 in Resource/missions/MISSIONLIST.ibx, so it cannot be loaded; the main "
       "menu opens instead"},
      {"/Gabc", 0, "kovjets: /Gabc: not a mission number; starting at the main menu"},
      {"/G", 0, "kovjets: /G: expected /G followed by a mission number; starting at the main menu"},
      {"/G0", 0, "kovjets: /G0: mission numbers start at 1; starting at the main menu"},
      {"/G99999999999", 0, "kovjets: /G99999999999: mission number out of range; starting at the main menu"},
      {"/G7 /H", 0, "kovjets: /G7: a mission switch stands alone on the command line; starting at the main menu"},
      {"/H", 0, "kovjets: /H: expected /H TCP /Nname to host a game; starting at the main menu"},
      {"/J TCP /NGoose", 0, "kovjets: /J: expected /J TCP address /Nname to join a game; starting at the main menu"},
      {"/Q", 0, "kovjets: unknown switch /Q (kovjets --help lists them); starting at the main menu"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> notices;
    kov::platform::setNoticeSink([&](std::string_view line) { notices.emplace_back(line); });
    {
      // The inner block ends the app while the sink is still in place, so a notice given during
      // shutdown would be counted too.
      CKOVApp app(options(c.line));
      ASSERT_TRUE(app.InitInstance()) << c.line;
      EXPECT_EQ(menuWndPtr->getState(), c.menuState) << c.line;
    }
    kov::platform::setNoticeSink({});
    // The whole list is compared, so a second notice fails a row just as a wrong or missing one
    // does.
    EXPECT_EQ(notices, c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{}) << c.line;
  }
}

TEST_F(StartupTest, JumpToMissionWinsOverTheCommandLine) {
  // This replaces brix.ini as a whole, hence the DataPath beside the key under test. The blank
  // before the equals sign must not become part of the key's name.
  write("brix.ini", "[MENU]\nDataPath=Menu\nJumpToMission =42\n");
  CKOVApp app(options("/H TCP /NMaverick"));
  ASSERT_TRUE(app.InitInstance());
  ASSERT_NE(menuWndPtr, nullptr);
  EXPECT_EQ(menuWndPtr->getState(), 39);
  EXPECT_EQ(gameSettings().missionId, 42);
  for (const auto& l : log) EXPECT_EQ(l.find("host"), std::string::npos);
}

TEST_F(StartupTest, CreationAndDeletionOrders) {
  {
    CKOVApp app(options());
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(app.mainFrame()->startedUp());
    EXPECT_EQ(mainWindowPtr, app.mainFrame());
    EXPECT_EQ(app.mainFrame()->mainView(), 0);
    EXPECT_EQ(app.mainFrame()->secondView(), 1);
    // Centred on the 1280 x 1024 desktop.
    EXPECT_EQ(app.mainFrame()->rect(), (kov::platform::Rect{320, 272, 960, 752}));
    EXPECT_EQ(display.title(), "KOVJets");
    // The entities reach the facade for their effects and terrain queries.
    EXPECT_NE(dynamic_cast<BrixEffectTerrain*>(&effectTerrain()), nullptr);
  }
  // Once the app has gone, the facade must no longer hand out the terrain object that belonged to
  // it.
  EXPECT_EQ(dynamic_cast<BrixEffectTerrain*>(&effectTerrain()), nullptr);
  std::vector<std::string> order;
  for (const auto& t : traced)
    if (t.rfind("Creating ", 0) == 0 || t.rfind("Deleting ", 0) == 0 || t.find("signing off") != std::string::npos)
      order.push_back(t);
  // Deletion is not the reverse of creation: direct2DMngPtr is made first and deleted last, while
  // inputMngrPtr goes before menuWndPtr. The unit manager has no "Creating" trace, so its creation
  // is checked through the log instead.
  EXPECT_EQ(order, (std::vector<std::string>{
                       "Creating direct2DMngPtr...", "Creating menuWndPtr...", "Creating inputMngrPtr...",
                       "Creating soundMngrPtr...", "Creating renderWndPtr...", "Creating trnMngrPtr...",
                       "Creating chat line...", "Deleting mngUnitPtr...", "Deleting inputMngrPtr...",
                       "Deleting menuWndPtr...", "Deleting soundMngrPtr...", "Deleting renderWndPtr...",
                       "Deleting trnMngrPtr...", "Deleting direct2DMngPtr...",
                       "CMainWindow::~CMainWindow() - KOVJets signing off..."}));
  EXPECT_EQ(mainWindowPtr, nullptr);
  EXPECT_EQ(direct2DMngPtr, nullptr);
  EXPECT_EQ(trnMngrPtr, nullptr);
  // Stage 2 in its order, ManageUnit deleted with the window.
  EXPECT_EQ(log, (std::vector<std::string>{"create ManageUnit", "volume 1", "volume 2", "volume 3", "unmuted",
                                           "message list", "delete ManageUnit"}));
}

TEST_F(StartupTest, SecondStageLeavesSoundInputClicksAndChatLineReady) {
  write("Menu/Txt/msgs.trx", "Yes\r\nNo\r\n");
  std::filesystem::create_directories(root / "Menu" / "Wav");
  ASSERT_TRUE(shellwriters::writeWav((root / "Menu" / "Wav" / "ButtonIn.wav").string(), shellwriters::clickSound(900, 20)));
  ASSERT_TRUE(shellwriters::writeWav((root / "Menu" / "Wav" / "ButtonOut.wav").string(), shellwriters::clickSound(600, 20)));
  // Set before the start because the click parameters take their volume from it, scaled from 0.77
  // to 77.
  gameSettings().effectsVolume = 0.77f;
  CKOVApp app(options());
  ASSERT_TRUE(app.InitInstance());
  CMainWindow& main = *app.mainFrame();
  EXPECT_TRUE(soundMngrPtr->initialised());
  EXPECT_TRUE(inputMngrPtr->created());
  EXPECT_EQ(messageTable().line(1), "No");
  // Two different samples, played with the interface parameters.
  EXPECT_NE(main.interfaceClickIn(), 0);
  EXPECT_NE(main.interfaceClickOut(), 0);
  EXPECT_NE(main.interfaceClickIn(), main.interfaceClickOut());
  const InterfaceSoundParams& p = main.interfaceSoundParams();
  EXPECT_EQ(p.flag, 1);
  EXPECT_EQ(p.volume, 77);
  EXPECT_EQ(p.pitch, 1.0f);
  EXPECT_EQ(p.minimumDistance, 50.0f);
  EXPECT_EQ(p.maximumDistance, 500.0f);
  EXPECT_EQ(p.lastFlag, 1);
  // The chat line: a child just above the picture, control id 1.
  ASSERT_NE(chatLinePtr, nullptr);
  ASSERT_TRUE(chatLinePtr->exists());
  EXPECT_EQ(chatLinePtr->parent(), &main);
  EXPECT_EQ(chatLinePtr->rect(), (kov::platform::Rect{0, -20, 640, 0}));
  EXPECT_EQ(chatLinePtr->controlId(), 1);
}

TEST_F(StartupTest, ARefusedDepthIsAFatalGraphicsError) {
  BrixAPI::setEngineFactory([] { return std::unique_ptr<TerrainEngine>(new NullTerrainEngine()); });
  CKOVApp app(options());
  // InitInstance succeeds even though the graphics do not. The failure shows in startedUp(), in
  // the posted quit message and in the menu that stays closed.
  ASSERT_TRUE(app.InitInstance());
  EXPECT_FALSE(app.mainFrame()->startedUp());
  kov::platform::Message m;
  bool quit = false;
  // The queue is emptied completely, since other messages may lie before the quit. The exit code
  // travels in wParam and is turned back into an int to compare it with -1.
  while (kov::platform::windowSystem().peekMessage(&m))
    if (m.message == kov::platform::WM_QUIT) quit = static_cast<int>(m.wParam) == -1;
  EXPECT_TRUE(quit);
  EXPECT_EQ(display.lastErrorBox(), "Terrain Manager: Graphics display initialization error");
  EXPECT_EQ(menuWndPtr->getState(), 0);
  EXPECT_FALSE(menuWndPtr->isOpen());
}

TEST(TextTableTest, StripsOnlyLineEnds) {
  const auto path = std::filesystem::temp_directory_path() / ("kov-table-" + std::to_string(::getpid()));
  // The temporary stream closes at the end of the statement, so the file is complete before load
  // reads it. Binary mode keeps the mixed line ends exactly as written.
  std::ofstream(path, std::ios::binary) << "first\r\nsecond\nlast";
  TextTable table(4, 5);
  ASSERT_TRUE(table.load(path.string()));
  EXPECT_EQ(table.line(0), "first");
  EXPECT_EQ(table.line(1), "secon");  // cut to the line length
  EXPECT_EQ(table.line(2), "last");   // no line end: the last character stays
  EXPECT_EQ(table.line(3), "");
  EXPECT_EQ(table.line(99), "");
  std::filesystem::remove(path);
  EXPECT_FALSE(table.load(path.string()));
  EXPECT_EQ(table.line(0), "");
}

}  // namespace
