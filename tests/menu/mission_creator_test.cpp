/*
 * Drives the mission creator screen inside a menu window and checks what its boxes write to the
 * shared custom mission record, when flying is refused, how missions are saved and loaded, and how
 * choices pass between a host and its clients. A shell stands in for the game: it logs posted
 * events and relayed messages, and message boxes get scripted answers. Each test creates menu
 * state 20 before asking for the screen. The record, the game settings and the session pointer are
 * reached globally, so a test can prepare or inspect them without going through the screen.
 */
#include "menu/mission_creator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "armwriters/arm_writers.h"
#include "box_answers.h"
#include "menu_window_fixture.h"
#include "net/multiplayer_session.h"
#include "platform/bmp.h"

namespace {

class CreatorShell final : public MenuShell {
 public:
  int postGameEvent(int code, std::int32_t word1, std::int32_t) override {
    events.emplace_back(code, word1);
    return 1;
  }
  bool loadAircraft() override { return true; }
  void startFlight() override {}
  bool bindPlayerAircraft() override { return true; }
  // Read on each call, so a test sets net and host before creating the window: box 127 exists only
  // if the session is already there.
  bool networked() const override { return net; }
  bool hosting() const override { return host; }
  int askBox(int boxId, int type) override { return asked.answer(boxId, type); }
  void relayWindowMessage(unsigned message, kov::platform::WPARAM wParam, kov::platform::LPARAM) override {
    relayed.emplace_back(message, wParam);
  }
  bool net = false, host = false;
  BoxAnswers asked;
  std::vector<std::pair<int, int>> events;
  std::vector<std::pair<unsigned, kov::platform::WPARAM>> relayed;
};

class MissionCreatorTest : public MenuWindowFixture<CreatorShell> {
 protected:
  MissionCreatorTest() : MenuWindowFixture("kov-creator") {}
  // The creator's box and list pictures are written with the arming files.
  void SetUp() override {
    MenuWindowFixture::SetUp();
    ASSERT_TRUE(armwriters::writeArmFiles(folder / "Menu", ""));
  }
  // ASSERT_NE returns void and cannot stand in a function that returns a reference. Call this only
  // while the creator is showing.
  CMissionCreatorScreen& creator() {
    auto* screen = dynamic_cast<CMissionCreatorScreen*>(menu.screen());
    EXPECT_NE(screen, nullptr);
    return *screen;
  }
  // A mission that passes every check: two F-16s against two MiG-29s.
  static void flyable(CCustomMission& r) {
    // Count first, then aircraft. Entry 1 is the first side's second flight and is left untouched
    // here.
    r.entries[0] = {2, 1, 0, 0};
    r.entries[2] = {2, 8, 0, 0};
  }
};

TEST_F(MissionCreatorTest, EnteringStartsFromAnEmptyRecordAndShowsTheBoxes) {
  // A stale name in the shared record shows that entering the screen clears it.
  customMission().setName("left over");
  ASSERT_TRUE(menu.createWindow(20, &main));
  EXPECT_EQ(customMission().nameText(), "");
  ASSERT_NE(creator().comboOfCode(107), nullptr);
  EXPECT_EQ(creator().comboOfCode(105), nullptr);
  EXPECT_EQ(creator().comboOfCode(127), nullptr);  // the revival rules are a session's
  // A box's choice reaches the record; the airfield reaches every entry.
  creator().comboOfCode(119)->selectItem(2);
  EXPECT_EQ(customMission().airfield, 2);
  EXPECT_EQ(customMission().entries[6].airfield, 2);
  // The item's index is stored as it stands: item 3 gives timeOfDay 3.
  creator().comboOfCode(120)->selectItem(3);
  EXPECT_EQ(customMission().timeOfDay, 3);
  EXPECT_EQ(creator().comboOfCode(120)->text(), "Night");
}

TEST_F(MissionCreatorTest, FlyRefusalsShowTheirBoxes) {
  ASSERT_TRUE(menu.createWindow(20, &main));
  CCustomMission& r = customMission();
  r.entries[1] = {1, 9, 0, 0};  // flight 1 empty, flight 2 an A-4 N
  EXPECT_EQ(creator().fly(), 0);
  // The A-4 N stays in entry 1, but flight 1 is now filled, so the refusal moves on to the victory
  // rule.
  flyable(r);
  r.victory = CCustomMission::kByTarget;
  EXPECT_EQ(creator().fly(), 0);
  r.victory = CCustomMission::kByKills;
  r.entries[2].count = 0;
  EXPECT_EQ(creator().fly(), 0);
  EXPECT_EQ(shell.asked.boxes, (std::vector<int>{44, 47, 48}));
  for (const auto& [code, word] : shell.events) EXPECT_NE(word, 666);  // nothing was loaded
}

TEST_F(MissionCreatorTest, HostNeedsASeatForEveryPlayer) {
  shell.net = shell.host = true;
  MultiplayerSession session;
  MultiplayerSession* const previous = multiplayerSessionPtr;
  // The global has to be put back before the local session is destroyed at the end of the test.
  multiplayerSessionPtr = &session;
  session.setHost(true);
  session.addPlayer(2);
  session.addPlayer(3);
  ASSERT_TRUE(menu.createWindow(20, &main));
  CCustomMission& r = customMission();
  r.entries[0] = {1, 1, 0, 0};
  r.entries[2] = {1, 8, 0, 0};
  EXPECT_EQ(creator().fly(), 0);  // three players, a seat a side
  EXPECT_EQ(shell.asked.boxes, (std::vector<int>{45}));
  // The limits are set even though the flight was refused.
  EXPECT_EQ(session.blueLimit, 1);
  EXPECT_EQ(session.redLimit, 1);
  // A second flight brings the seats to 1 + 1 + 1 = 3, enough for the host and the two added
  // players.
  r.entries[1] = {1, 0, 0, 0};
  EXPECT_EQ(creator().fly(), 1);
  EXPECT_EQ(gameSettings().missionId, 531);
  multiplayerSessionPtr = previous;
  session.setHost(false);
}

TEST_F(MissionCreatorTest, FlyLaunchesTheTeamGame) {
  ASSERT_TRUE(menu.createWindow(20, &main));
  flyable(customMission());
  EXPECT_EQ(creator().fly(), 1);
  EXPECT_EQ(gameSettings().missionId, 666);
  ASSERT_FALSE(shell.events.empty());
  bool loaded = false;
  // One event carrying 666 is enough, whatever else was posted around it.
  for (const auto& [code, word] : shell.events) loaded = loaded || word == 666;
  EXPECT_TRUE(loaded);
}

TEST_F(MissionCreatorTest, SaveAsksBeforeReplacingAndRefusesPathNames) {
  ASSERT_TRUE(menu.createWindow(20, &main));
  creator().nameEdit().setText("Dusk raid");
  EXPECT_EQ(creator().saveMission(), 1);
  EXPECT_TRUE(shell.asked.boxes.empty());
  EXPECT_TRUE(std::filesystem::exists(folder / "MCR" / "Dusk raid"));
  // The file now exists, so the same save asks box 46, and a No leaves it unsaved.
  shell.asked.answers = {MenuShell::kNo};
  EXPECT_EQ(creator().saveMission(), 0);
  EXPECT_EQ(shell.asked.boxes, (std::vector<int>{46}));
  for (const char* bad : {"", "../escape", "a/b"}) {
    // Cleared on each pass, so every bad name must raise box 49 exactly once.
    shell.asked.boxes.clear();
    creator().nameEdit().setText(bad);
    EXPECT_EQ(creator().saveMission(), 0) << bad;
    EXPECT_EQ(shell.asked.boxes, (std::vector<int>{49})) << bad;
  }
  // From MCR, "../escape" would have landed here.
  EXPECT_FALSE(std::filesystem::exists(folder / "escape"));
  // Loaded back it shows in the boxes.
  customMission().reset();
  EXPECT_TRUE(creator().loadMissionFile(folder / "MCR" / "Dusk raid"));
  // The edit last held "a/b", so this name can only have come from the load.
  EXPECT_EQ(creator().nameEdit().getText(), "Dusk raid");
}

TEST_F(MissionCreatorTest, HostSendsItsChangesAndAClientShowsThem) {
  shell.net = shell.host = true;
  ASSERT_TRUE(menu.createWindow(20, &main));
  ASSERT_NE(creator().comboOfCode(127), nullptr);
  creator().comboOfCode(120)->selectItem(3);
  // Exactly one message also shows that creating the window relayed nothing.
  ASSERT_EQ(shell.relayed.size(), 1u);
  EXPECT_EQ(shell.relayed[0].first, 1362u);
  // The low 16 bits hold the box code and the high 16 the choice: 120 + 196608 = 196728.
  EXPECT_EQ(shell.relayed[0].second, 120u + 65536u * 3u);
  // A client's creator shows what the host sent; codes without a field change nothing.
  creator().sendMessage(1362, 120u + 65536u * 1u, 0);
  EXPECT_EQ(customMission().timeOfDay, 1);
  EXPECT_EQ(creator().comboOfCode(120)->text(), "Dawn");
  creator().sendMessage(1362, 105u + 65536u * 1u, 0);
  creator().sendMessage(1362, 120u + 65536u * 9u, 0);  // beyond the box's choices
  EXPECT_EQ(customMission().timeOfDay, 1);
}

TEST_F(MissionCreatorTest, EveryBoxOpensOverTheScreenToBeLookedAt) {
  // KOV_MENU_SHOTS=<folder> keeps a picture of every open box there.
  const char* shots = std::getenv("KOV_MENU_SHOTS");
  ASSERT_TRUE(menu.createWindow(20, &main));
  for (int code = CMissionCreatorScreen::kFirstCode; code <= CMissionCreatorScreen::kLastCode; ++code) {
    CSkinComboBox* combo = creator().comboOfCode(code);
    // Not every code has a box, as the first test shows for 105.
    if (!combo) continue;
    combo->sendMessage(kov::platform::WM_COMMAND, static_cast<kov::platform::WPARAM>(SkinNotify::kPressed << 16),
                       static_cast<kov::platform::LPARAM>(combo->button().handle()));
    EXPECT_TRUE(combo->dropped()) << code;
    EXPECT_EQ(combo->list().getCount(), CCustomMission::choicesOfCode(code)) << code;
    menu.invalidate();
    menu.onIdle();
    if (shots)
      kov::platform::writeBmp((std::filesystem::path(shots) / ("creator" + std::to_string(code) + ".bmp")).string(),
                              kov::platform::surfaceToBmp(*display.backSurface()));
    // Losing focus closes the list, so the next box opens alone.
    combo->sendMessage(kov::platform::WM_COMMAND, static_cast<kov::platform::WPARAM>(SkinNotify::kFocusLost << 16),
                       static_cast<kov::platform::LPARAM>(combo->list().handle()));
    EXPECT_FALSE(combo->dropped()) << code;
  }
}

}  // namespace
