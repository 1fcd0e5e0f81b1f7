/*
 * Checks how weapon records and debug parameters get from an ini-style text file into a lookup
 * table. Most tests hand sections to the fixture, which writes them to a file in its own folder
 * and loads that file, so writer and reader are exercised together. Lookups are then compared by
 * record address or by parsed field. The fixture also collects notices, which lets a test count
 * what the table reports.
 */
#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "platform/notice.h"
#include "test_folder.h"
#include "weapon_motion_world.h"

namespace {

using weaponwriters::Keys;
using weaponwriters::Section;

class WeaponMotionTableTest : public ::testing::Test {
 protected:
  WeaponMotionTableTest() {
    kov::platform::setNoticeSink([this](std::string_view line) { notices.emplace_back(line); });
  }
  // The sink captures this, so it is detached here, before the notices vector it appends to is
  // destroyed.
  ~WeaponMotionTableTest() override { kov::platform::setNoticeSink({}); }

  // Repeated calls in one test reuse the same path and table, so a later load has to replace the
  // earlier records and debug values.
  WeaponMotionTable& read(const std::vector<Section>& sections) {
    const auto path = folder / "Weapons.ibx";
    kov::platform::writeFileBytes(path, weaponwriters::iniText(sections));
    table.loadFile(path.string());
    return table;
  }

  TestFolder folder{"kov-weapons-table"};
  WeaponMotionTable table;
  std::vector<std::string> notices;
};

TEST_F(WeaponMotionTableTest, SectionsAreReadInOrderUntilTheFirstGap) {
  // WEAPON004 is absent, so reading stops there and type 600 in WEAPON005 is never found.
  // WEAPON003 repeats type 500, which leaves three records: 565, 1565 and 500.
  read({{"WEAPON000", {{"type", "565"}, {"_limitVel", "800"}, {"_limitDist", "1600.5m"}}},
        {"WEAPON001", {{"type", "1565"}, {"_limitVel", "1000"}}},
        {"WEAPON002", {{"type", "500"}, {"_limitDist", "100"}}},
        {"WEAPON003", {{"type", "500"}, {"_limitDist", "999"}}},
        {"WEAPON005", {{"type", "600"}}},
        {"DEBUGDATA", {{"_debugParam010", "12.5"}, {"_debugParam019", "-3e2"}}}});
  EXPECT_EQ(table.size(), 3u) << "the duplicate of 500 and the sections after the gap are not entered";
  struct Case {
    int id, subId;
    int expectedType;  // 0: none
  } cases[] = {{565, 1, 1565}, {565, 2, 565}, {565, 0, 565}, {600, 0, 0}, {500, 0, 500}, {0, 0, 0}};
  // A sub id selects a variant if one exists: 565 with sub id 1 finds type 1565, while sub id 2
  // has no record of its own and falls back to plain 565.
  for (const Case& c : cases) {
    const WeaponMotionParams* r = table.find(c.id, c.subId);
    if (c.expectedType == 0) {
      EXPECT_EQ(r, nullptr) << c.id;
      continue;
    }
    ASSERT_NE(r, nullptr) << c.id << "/" << c.subId;
    EXPECT_EQ(r, c.expectedType == 1565 ? table.find(1565, 0) : table.find(c.expectedType, 0));
  }
  EXPECT_FLOAT_EQ(table.find(565, 0)->_limitDist, 1600.5f) << "the leading number of the text";
  EXPECT_FLOAT_EQ(table.find(500, 0)->_limitDist, 100.0f) << "the first section of a type wins";
  EXPECT_FLOAT_EQ(table.debugParam(10), 12.5f);
  EXPECT_FLOAT_EQ(table.debugParam(19), -300.0f);
  EXPECT_EQ(table.debugParam(20), 0.0f) << "out of range";
  EXPECT_EQ(table.debugParam(-1), 0.0f);
  EXPECT_EQ(table.find(565, 1000000000), table.find(565, 0)) << "a key beyond 32 bits falls back to the type";
}

TEST_F(WeaponMotionTableTest, MissingKeysTakeDefaultsAndTextThatIsNoNumberReadsZero) {
  // Each text stops being a number at a different place: "-2.5e1x" gives -25 with the x dropped,
  // "0x10" ends after its first 0, leading blanks are skipped, and "fast" has no digits at all.
  read({{"WEAPON000", {{"type", "540"}, {"_absAcceleration", "fast"}, {"_rollRate", "1e999"}, {"_spiralAccel", ".5"},
                       {"_timeRelease", "-2.5e1x"}, {"_limitVel", "0x10"}, {"_fireEndVecZ", "  7"}}}});
  const WeaponMotionParams* r = table.find(540, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->_maxNumInAir, 1);
  EXPECT_EQ(r->_chaseType, 1);
  EXPECT_EQ(r->_endType, 1);
  EXPECT_EQ(r->_highAngleTurn, 0);
  EXPECT_EQ(r->_absAcceleration, 0.0f);
  EXPECT_EQ(r->_rollRate, 0.0f) << "a number beyond a float";
  EXPECT_FLOAT_EQ(r->_spiralAccel, 0.5f);
  EXPECT_FLOAT_EQ(r->_timeRelease, -25.0f);
  EXPECT_EQ(r->_limitVel, 0.0f) << "only the decimal part: 0";
  EXPECT_TRUE(motion_test::nearVector(r->fireEndVector(), {0, 0, 7}, 0.0f));
}

TEST_F(WeaponMotionTableTest, DebugParameterTwoAnswersTheDebugRecordForEveryLookup) {
  // The switch needs exactly 1: 1.0001 leaves lookups normal. Type 123 has no section, so it tells
  // the two cases apart, finding a record only while the switch is on.
  for (const char* value : {"1.0", "1.0001"}) {
    read({{"WEAPON000", {{"type", "565"}}}, {"WEAPON001", {{"type", "800"}}}, {"DEBUGDATA", {{"_debugParam002", value}}}});
    const bool debug = std::string(value) == "1.0";
    EXPECT_EQ(table.find(565, 0), debug ? table.find(800, 0) : table.find(565, 0)) << value;
    EXPECT_EQ(table.find(123, 0) != nullptr, debug) << value;
  }
}

TEST_F(WeaponMotionTableTest, AMissingFileOrTypeGivesNeutralValuesReportedOnce) {
  table.loadFile((folder / "nothing.ibx").string());
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.debugParam(0), 0.0f);
  const WeaponMotionParams& neutral = table.paramsOrNeutral(600, 0);
  EXPECT_EQ(neutral._maxNumInAir, 1);
  EXPECT_EQ(neutral._limitDist, 0.0f);
  table.paramsOrNeutral(600, 0);
  table.paramsOrNeutral(610, 0);
  // Three lookups give two notices, because the second one for 600 stays silent. The first notice
  // already names type 600, so loading the missing file added none.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_NE(notices[0].find("weapon type 600"), std::string::npos);
}

TEST_F(WeaponMotionTableTest, TheFileNameJoinsTheFolderWithOneBackslash) {
  EXPECT_EQ(WeaponMotionTable::weaponsFilePath("WeaponsMotion"), "WeaponsMotion\\Weapons.ibx");
  EXPECT_EQ(WeaponMotionTable::weaponsFilePath("Data\\"), "Data\\Weapons.ibx");
  // An empty folder still gets the separator, so the result starts with a backslash.
  EXPECT_EQ(WeaponMotionTable::weaponsFilePath(""), "\\Weapons.ibx");
}

TEST_F(WeaponMotionTableTest, TheDemoSourceWritesATableOfEveryWeaponKind) {
  const std::filesystem::path source = std::filesystem::path(KOV_CONTENT_DIR) / "sources" / "weapons.ini";
  ASSERT_TRUE(weaponwriters::writeWeaponsData(source.string(), folder.path()));
  table.loadFile((folder / "Weapons.ibx").string());
  for (int type : {565, 1565, 560, 500, 510, 600, 610, 620, 630}) EXPECT_NE(table.find(type, 0), nullptr) << type;
  // Different chase types for 600 and 610 show that the lookups reach separate records, not one
  // shared answer.
  EXPECT_EQ(table.find(600, 0)->_chaseType, 1);
  EXPECT_EQ(table.find(610, 0)->_chaseType, 2);
  EXPECT_GT(table.debugParam(16), 0.0f);
}

}  // namespace
