// Menu state files, prefs.dat and the game settings' rules.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "kernel/settings.h"
#include "menu/game_settings.h"
#include "menu/menu_state_file.h"
#include "menu/menu_wnd.h"
#include "menu/skin_wnd.h"
#include "menuwriters/menu_writers.h"
#include "platform/file_io.h"
#include "platform/random.h"
#include "terrain/terrain_engine.h"
#include "test_folder.h"

namespace {

// A screen with two palettes whose buttons use Push, CheckGroup, Radio and Check between them.
// Sound alone carries a group, 3, because the text has a group number only after CheckGroup.
MenuStateRecord sampleState() {
  MenuStateRecord s;
  s.screen = "Main";
  s.title = "MainTitle";
  s.left = 0;
  s.top = 0;
  s.right = 640;
  s.bottom = 480;
  MenuPaletteRecord left{"left", "Left", 0, 35, {}};
  left.buttons.push_back({"Fly", 12, 60, 96, 36, MenuButtonType::Push, 0});
  left.buttons.push_back({"Sound", 12, 110, 96, 36, MenuButtonType::CheckGroup, 3});
  left.buttons.push_back({"Lamp", 12, 160, 96, 36, MenuButtonType::Radio, 0});
  MenuPaletteRecord bottom{"bottom2", "B2", 494, 418, {{"Back", 500, 420, 60, 30, MenuButtonType::Check, 0}}};
  s.palettes = {left, bottom};
  return s;
}

// Compares the fields named below, not whole records. The size checks are ASSERTs so that the
// indexing after them stays in range; they leave only this helper, and the calling test goes on.
void expectSame(const MenuStateRecord& a, const MenuStateRecord& b) {
  EXPECT_EQ(a.screen, b.screen);
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.right, b.right);
  ASSERT_EQ(a.palettes.size(), b.palettes.size());
  for (std::size_t p = 0; p < a.palettes.size(); ++p) {
    EXPECT_EQ(a.palettes[p].kind, b.palettes[p].kind);
    EXPECT_EQ(a.palettes[p].x, b.palettes[p].x);
    ASSERT_EQ(a.palettes[p].buttons.size(), b.palettes[p].buttons.size());
    for (std::size_t i = 0; i < a.palettes[p].buttons.size(); ++i) {
      const MenuButtonRecord &x = a.palettes[p].buttons[i], &y = b.palettes[p].buttons[i];
      EXPECT_EQ(x.name, y.name);
      EXPECT_EQ(x.type, y.type);
      EXPECT_EQ(x.group, y.group);
      EXPECT_EQ(x.height, y.height);
    }
  }
}

TEST(MenuStateFileTest, OneLineAndOneRecordPerLineReadTheSame) {
  const MenuStateRecord s = sampleState();
  for (bool oneLine : {false, true}) {
    MenuStateRecord read;
    ASSERT_TRUE(parseMenuState(menuwriters::menuStateText(s, oneLine), &read)) << oneLine;
    expectSame(read, s);
  }
  // Keywords without regard to case: CHECKGROUP 3 is CheckGroup 3.
  MenuStateRecord upper;
  // Read in order: screen S, title T, the rectangle, one palette of kind LEFT named L at 0, 35,
  // then two buttons. Each button is a name, four numbers and a type. The 3 belongs to CHECKGROUP,
  // so b starts the next button.
  ASSERT_TRUE(parseMenuState("S T 0 0 640 480 1 LEFT L 0 35 2 a 1 2 3 4 CHECKGROUP 3 b 1 2 3 4 push\n", &upper));
  ASSERT_EQ(upper.palettes.size(), 1u);
  EXPECT_EQ(upper.palettes[0].buttons[0].type, MenuButtonType::CheckGroup);
  EXPECT_EQ(upper.palettes[0].buttons[0].group, 3);
  EXPECT_EQ(upper.palettes[0].buttons[1].type, MenuButtonType::Push);
}

TEST(MenuStateFileTest, OtherPaletteKindsAreReadAndDroppedAndZeroPalettesIsNone) {
  MenuStateRecord s = sampleState();
  std::vector<MenuPaletteRecord> palettes = s.palettes;
  // The foreign palette stands between the two that are kept, and its button has a group number.
  // The parser has to consume all of it, the 9 included, or bottom2 would be read from the wrong
  // place.
  palettes.insert(palettes.begin() + 1,
                  MenuPaletteRecord{"top", "T", 0, 0, {{"x", 1, 1, 1, 1, MenuButtonType::CheckGroup, 9}}});
  MenuStateRecord read;
  ASSERT_TRUE(parseMenuState(menuwriters::menuStateTextWithPalettes(s, palettes, false), &read));
  expectSame(read, s);
  // The record still holds two palettes from the parse above, so a count of zero must clear them
  // and not merely add none.
  ASSERT_TRUE(parseMenuState("S T 0 0 640 480 0", &read));
  EXPECT_TRUE(read.palettes.empty());
}

TEST(MenuStateFileTest, MalformedTruncatedAndOverlongFilesAreRefusedWhole) {
  const std::string good = menuwriters::menuStateText(sampleState(), true);
  MenuStateRecord kept;
  kept.screen = "kept";
  const std::string longName(32, 'n');
  const std::string cases[] = {
      "",
      good.substr(0, good.size() / 2),                         // cut inside the palettes
      good.substr(0, good.rfind("Check")),                     // cut before the last type
      "S T 0 0 640 480 1 left L 0 35 1 a 1 2 3 4 Toggle\n",    // no such type
      "S T 0 0 640 480 1 left L 0 35 1 a 1 2 3 4 CheckGroup",  // the group is missing
      "S T zero 0 640 480 0",                                  // a word for an integer
      "S T 0 0 640 480 -1",                                    // a negative count
      "S T 0 0 640 480 99999999999999999999",                  // beyond an integer
      "S T 0 0 640 480 17",                                    // more palettes than the limit
      "S T 0 0 640 480 1 left L 0 35 65",                      // more buttons than the limit
      longName + " T 0 0 640 480 0",                           // a screen name of 32 characters
      "S T 0 0 640 480 1 left L 0 35 1 " + longName + " 1 2 3 4 Push",
      "S T 0 0 640 480 1 left " + std::string(260, 'i') + " 0 35 0",
  };
  for (const std::string& text : cases) {
    // Each case starts from a record already filled in, which shows that a refused text leaves the
    // caller's screen name as it was, even when the error comes late in the text.
    MenuStateRecord out = kept;
    EXPECT_FALSE(parseMenuState(text, &out)) << text;
    EXPECT_EQ(out.screen, "kept");
  }
  // The limits themselves are accepted.
  MenuStateRecord out;
  // A screen name of 31 characters and a palette name of 259 are the longest accepted; the cases
  // above refuse 32 and 260.
  EXPECT_TRUE(
      parseMenuState(std::string(31, 's') + " T 0 0 640 480 1 left " + std::string(259, 'i') + " 0 35 0", &out));
}

TEST(MenuStateFileTest, TheFileIsReadUnderTheDataRoot) {
  TestFolder folder("kov-menu");
  // The folder is new and has no Dat yet, so the write has to create it. The lookup below gets
  // just the root and the bare name, and must arrive at Dat/Main.trx by itself.
  ASSERT_TRUE(kov::platform::writeFileBytes(folder / "Dat" / "Main.trx", menuwriters::menuStateText(sampleState()),
                                            kov::platform::MakeFolders::Yes));
  MenuStateRecord read;
  ASSERT_TRUE(readMenuStateFile(menuStateFilePath(folder.string(), "Main"), &read));
  expectSame(read, sampleState());
  EXPECT_FALSE(readMenuStateFile(menuStateFilePath(folder.string(), "Missing"), &read));
}

// ---- prefs.dat ----

class PrefsTest : public ::testing::Test {
 protected:
  // Loading settings also changes the process-wide simulation preferences, so they are reset here
  // to keep one test's option words out of the next.
  void TearDown() override { SimPreferences::instance().reset(); }
  std::string path() const { return (_folder / "prefs.dat").string(); }
  void write(const std::string& bytes) const { ASSERT_TRUE(kov::platform::writeFileBytes(path(), bytes)); }
  // Stores the word low byte first, as the file has it: 3 becomes the bytes 3, 0, 0, 0. The string
  // must already reach offset + 4, since nothing here makes it grow.
  static void setWord(std::string& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  }
  TestFolder _folder{"kov-prefs"};
};

TEST_F(PrefsTest, TheFileHasItsLayoutAndReadsBack) {
  CGameSettings saved;
  saved.soundMuted = 1;
  saved.engineVolume = 0.25f;
  saved.simOption20 = 2;
  saved.simOption17 = 1;
  saved.keyTable[3].joystickButton = 7;
  ASSERT_TRUE(saved.save(path()));
  const std::string bytes = *kov::platform::readFileText(path());
  // 5 bytes of magic and 28 words of 4 bytes make 117; then come 117 key entries of 36 bytes, 4212
  // in all, which gives 4329. A new word or key entry changes this number and the offsets below.
  ASSERT_EQ(bytes.size(), 4329u);
  EXPECT_EQ(bytes.substr(0, 5), "PREFS");
  // The words follow a five-byte magic and so are not aligned, hence the copy instead of a cast.
  // It takes the bytes in the machine's own order, which has to be low byte first.
  const auto word = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  EXPECT_EQ(word(5), 1u);
  EXPECT_EQ(word(97), 2u);   // simOption20 before the four words that precede it in memory
  EXPECT_EQ(word(113), 1u);  // simOption17
  // The first key entry: Esc, press code 122, no button, listed.
  EXPECT_EQ(word(117), 122u);
  EXPECT_EQ(word(117 + 24), 1u);
  // No joystick button is stored as -1, which reads as all ones in an unsigned word.
  EXPECT_EQ(word(117 + 28), 0xFFFFFFFFu);
  EXPECT_EQ(word(117 + 32), 1u);

  CGameSettings loaded;
  loaded.load(path());
  EXPECT_EQ(loaded.soundMuted, 1u);
  EXPECT_EQ(loaded.engineVolume, 0.25f);
  EXPECT_EQ(loaded.simOption20, 2u);
  EXPECT_EQ(loaded.keyTable[3].joystickButton, 7);
  // Writing the loaded settings again must give the same bytes, which also covers the stored
  // fields not compared one by one above.
  EXPECT_EQ(loaded.prefsBytes(), bytes);
  // The simulation's option words follow the file.
  EXPECT_EQ(SimPreferences::instance().word(20), 2);
  EXPECT_EQ(SimPreferences::instance().word(17), 1);
}

TEST_F(PrefsTest, ShortForeignAndOutOfRangeFilesKeepTheDefaults) {
  CGameSettings changed;
  changed.soundMuted = 1;
  // Entry 116 is the last of the table and entry 0 the first, so the two press codes show how far
  // a damaged file was read.
  changed.keyTable[116].pressCode = 50;
  changed.keyTable[0].pressCode = 51;
  std::string full = changed.prefsBytes();
  const CGameSettings defaults;

  struct Case {
    const char* what;
    std::string bytes;
    bool mutedRead;
    bool firstKeyRead;
  };
  std::string lower = full;
  lower.replace(0, 5, "prefs");
  std::string badWords = full;
  // Each bad word sits in a file that is otherwise whole, so the words around it must still load;
  // soundMuted and the last key entry are checked for that.
  setWord(badWords, 9, 0x7FC00000u);         // engine volume not a number
  setWord(badWords, 97, 3u);                 // simOption20 beyond its three choices
  // The press code 51 at offset 117 is valid in itself, yet the case expects the default: one bad
  // word in a key entry rejects the entry's press code as well.
  setWord(badWords, 117 + 24, 0xFF000000u);  // a key word beyond a scan code and a modifier
  // The cut case keeps 117 + 72 + 10 = 199 bytes: all the preference words, two whole key entries
  // and 10 bytes of the third. The first key is therefore read and the last is not.
  const Case cases[] = {
      {"lower-case magic", lower, true, true},
      {"magic only", full.substr(0, 5), false, false},
      {"cut inside the key table", full.substr(0, 117 + 36 * 2 + 10), true, true},
      {"foreign", "NOTPR" + full.substr(5), false, false},
      {"empty", "", false, false},
      {"out of range", badWords, true, false},
  };
  for (const Case& c : cases) {
    write(c.bytes);
    // Fresh settings for each case, so that whatever the file does not supply is still at its
    // default when checked.
    CGameSettings s;
    s.load(path());
    EXPECT_EQ(s.soundMuted, c.mutedRead ? 1u : 0u) << c.what;
    EXPECT_EQ(s.keyTable[0].pressCode, c.firstKeyRead ? 51 : defaults.keyTable[0].pressCode) << c.what;
    // Entries past the cut (and out of range words) keep their defaults.
    const bool whole = c.bytes.size() == full.size() && std::string(c.what) != "foreign";
    EXPECT_EQ(s.keyTable[116].pressCode, whole ? 50 : defaults.keyTable[116].pressCode) << c.what;
    // The changed settings leave the volume at its default, so that is the value expected
    // throughout. A NaN that got through would fail here, since it equals nothing, not even
    // itself.
    EXPECT_EQ(s.engineVolume, c.mutedRead ? changed.engineVolume : defaults.engineVolume) << c.what;
    EXPECT_EQ(s.simOption20, 1u) << c.what;
  }
  // A missing file is the defaults too.
  CGameSettings missing;
  missing.load((_folder / "none.dat").string());
  EXPECT_EQ(missing.prefsBytes(), defaults.prefsBytes());
}

TEST_F(PrefsTest, TheWritersPreferenceWordsLoadAndKeepTheProgramsKeys) {
  const std::vector<std::uint8_t> bytes = menuwriters::prefsWordsBytes(menuwriters::demoPrefsWords());
  // These 117 bytes are the magic and the 28 words with no key table behind them, a valid short
  // file.
  ASSERT_EQ(bytes.size(), 117u);
  write(std::string(bytes.begin(), bytes.end()));
  CGameSettings s;
  s.load(path());
  EXPECT_EQ(s.throttleAxisOn, 1u);
  EXPECT_EQ(s.simOption20, 1u);
  EXPECT_EQ(s.prefsBytes().substr(0, 117), std::string(bytes.begin(), bytes.end()));
  // The whole output must match plain defaults with throttleAxisOn set, which proves that the key
  // table missing from the file was left as the program has it.
  EXPECT_EQ(s.prefsBytes(), [] {
    CGameSettings d;
    d.throttleAxisOn = 1;
    return d.prefsBytes();
  }());
}

TEST_F(PrefsTest, TheMachineViewSetsTheGraphicsDefaultsAndAFailedSaveKeepsTheOldFile) {
  ViewParams view;
  view[ViewParams::kHardware3D] = 0;
  view[ViewParams::kDaylightEffect] = 1;
  view[ViewParams::kTerrainDetail] = 3;
  view[ViewParams::kObjectDetail1] = 2;
  view[ViewParams::kObjectDetail2] = 1;
  CGameSettings s;
  // No prefs.dat has been written yet, so the view alone decides: terrain detail 3 becomes 0.5,
  // object detail 2 becomes 0.5 and 1 becomes 0. With no file to override it, the current
  // terrainDetail takes the default too.
  s.load(path(), &view, 0);
  EXPECT_EQ(s.graphicsDefaults.viewWord1, 0u);
  EXPECT_EQ(s.graphicsDefaults.terrainDetail, 0.5f);
  EXPECT_EQ(s.graphicsDefaults.detailLevel1, 0.5f);
  EXPECT_EQ(s.graphicsDefaults.detailLevel2, 0.0f);
  EXPECT_EQ(s.graphicsDefaults.hardware3D, 0u);
  EXPECT_EQ(s.terrainDetail, 0.5f);

  ASSERT_TRUE(s.save(path()));
  const std::string before = *kov::platform::readFileText(path());
  // A folder in the file's place cannot be replaced: the save fails and nothing is cut.
  const std::string blocked = (_folder / "blocked").string();
  // The inner folder makes the blocked one non-empty, so it cannot simply be replaced by a file.
  std::filesystem::create_directories(std::filesystem::path(blocked) / "inside");
  EXPECT_FALSE(s.save(blocked));
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  // Without write permission no new file can be created in the folder. A privileged user is not
  // held by this and the save may succeed, so the old content is compared only after a failure.
  std::filesystem::permissions(_folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  s.soundMuted = 1;
  const bool saved = s.save(path());
  // Write permission comes back before anything is checked, so that the folder can be cleaned up
  // whatever the outcome.
  std::filesystem::permissions(_folder.path(), std::filesystem::perms::owner_all);
  if (!saved) {
    EXPECT_EQ(*kov::platform::readFileText(path()), before);
  }
}

// ---- rules ----

TEST(GameSettingsTest, TheScoreFactorFollowsTheGameplayWords) {
  CGameSettings s;
  s.updateScoreFactor(false);
  EXPECT_FLOAT_EQ(s.scoreFactor, 1.0f);
  for (std::uint32_t* w : s.gameplayWords()) *w = 1;
  // Set after the loop, so that the loop cannot overwrite it if this word is among the gameplay
  // words.
  s.simOption20 = 0;
  s.updateScoreFactor(false);
  EXPECT_EQ(s.scoreFactor, 0.0f);
  // With true the factor is 1 even for the words that have just given 0.
  s.updateScoreFactor(true);
  EXPECT_EQ(s.scoreFactor, 1.0f);
  CGameSettings best;
  best.simOption15 = 0;
  best.simOption20 = 2;
  best.updateScoreFactor(false);
  EXPECT_FLOAT_EQ(best.scoreFactor, 1.2f);
  best.simOption12 = 1;  // 0.1
  best.simOption8 = 1;   // 0.5
  // The two options take their amounts off the best factor: 1.2 - 0.1 - 0.5 = 0.6. Tenths are not
  // exact in binary, hence the comparison with a tolerance.
  best.updateScoreFactor(false);
  EXPECT_FLOAT_EQ(best.scoreFactor, 0.6f);
}

// A mission history held in two independent sets, so that a test can have missions flown but not
// passed.
class History : public MissionHistoryView {
 public:
  std::set<int> flownIds, passedIds;
  bool flown(int id) const override { return flownIds.count(id) != 0; }
  bool passed(int id) const override { return passedIds.count(id) != 0; }
};

TEST(GameSettingsTest, TheScrambleChoiceOffersTheMissionsInOrderThenAtRandom) {
  CGameSettings s;
  History h;
  EXPECT_EQ(s.pickScrambleMission(h), 401);
  h.flownIds = {401, 402, 403};
  EXPECT_EQ(s.pickScrambleMission(h), 404);
  // With 407 flown and every other passed: one of the six other than the current mission.
  h.flownIds = {401, 402, 403, 404, 405, 406, 407};
  h.passedIds = h.flownIds;
  s.missionId = 403;
  std::set<int> seen;
  // Values 0 to 5 can reach each of the six candidates, while 6 and 11 lie beyond their number and
  // must still yield one of them. The current mission, 403, must not turn up.
  kov::platform::ScriptedRandom random({0, 1, 2, 3, 4, 5, 6, 11});
  kov::platform::setRandomSource(&random);
  for (int i = 0; i < 8; ++i) seen.insert(s.pickScrambleMission(h));
  EXPECT_EQ(seen, (std::set<int>{401, 402, 404, 405, 406, 407}));
  // Missions not passed yet are the candidates.
  h.passedIds = {401, 402, 404, 405, 407};
  // Both 403 and 406 are not passed, but 403 is the current mission, so 406 is the one candidate
  // left whatever number is drawn.
  EXPECT_EQ(s.pickScrambleMission(h), 406);
  // The source is a local object, so the global pointer to it has to be cleared before the test
  // returns.
  kov::platform::setRandomSource(nullptr);
}

TEST(GameSettingsTest, MissionFamiliesAndTheUnlockPilot) {
  EXPECT_TRUE(CGameSettings::hasPredecessor(112));
  EXPECT_FALSE(CGameSettings::hasPredecessor(111));
  EXPECT_FALSE(CGameSettings::hasPredecessor(511));
  for (const auto& [id, net] : {std::pair{510, false}, {511, true}, {519, true}, {520, false}})
    EXPECT_EQ(CGameSettings::isNetMission(id), net) << id;
  CGameSettings s;
  s.missionId = 250;
  EXPECT_TRUE(s.isSeries200Mission());
  // The name matches the built-in unlock name without regard to case, but the callsign has to
  // match as well. Further down, the shortened name "pour" is refused although the callsign still
  // fits.
  CGameSettings::setText(s.pilotName, "Pour Tea");
  EXPECT_FALSE(s.isUnlockPilot());
  CGameSettings::setText(s.callsign, "BIG OWL");
  EXPECT_TRUE(s.isUnlockPilot());
  CGameSettings::setText(s.pilotName, "pour");
  EXPECT_FALSE(s.isUnlockPilot());
  // A text too long for its field is cut, not refused: 40 characters leave 19.
  CGameSettings::setText(s.callsign, std::string(40, 'c'));
  EXPECT_EQ(CGameSettings::text(s.callsign).size(), 19u);
}

TEST(GameSettingsTest, TheUnlockWordsComeFromTheFrontEndSection) {
  TestFolder folder("kov-ibx");
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // settings read it.
  std::ofstream(folder / "KOV.ibx") << "[FrontEnd]\nUnlockName=ace one\nUnlockCallsign=wolf\n";
  CGameSettings s;
  s.readFrontEndSettings((folder / "KOV.ibx").string());
  CGameSettings::setText(s.pilotName, "ACE ONE");
  CGameSettings::setText(s.callsign, "Wolf");
  EXPECT_TRUE(s.isUnlockPilot());
  CGameSettings plain;
  // A missing file leaves the built-in unlock words in place.
  plain.readFrontEndSettings((folder / "missing.ibx").string());
  EXPECT_EQ(plain.unlockName, "pour tea");
}

}  // namespace
