/*
 * Tests the arming rules that need no window: the layout text, the layout name for an aircraft
 * model and the verdict on a loadout's weight. HardPointLayout::parse gets strings directly,
 * broken ones among them. writeArmFiles then turns a small aircraft.ini into layout files that
 * readFile loads again, which holds writer and reader to one format. weightAndBalanceBox answers 0
 * or the number of a box.
 */
#include <gtest/gtest.h>

#include "armwriters/arm_writers.h"
#include "menu/arming_screen.h"
#include "platform/file_io.h"
#include "test_folder.h"

namespace {

TEST(HardPointLayoutTest, ReadsWeightsAndStationsAndIgnoresStationsOutsideOneToNine) {
  // After the two weights comes the count 5, then five triples of station, x and y. The text
  // counts stations from 1 and the array from 0, so 9 lands in stations[8].
  const HardPointLayout l = HardPointLayout::parse("21000.5 42000\n5\n1 10 20\n9 300 20\n0 5 5\n10 6 6\n1 11 21\n");
  EXPECT_FLOAT_EQ(l.baseWeight, 21000.5f);
  EXPECT_FLOAT_EQ(l.weightLimit, 42000.0f);
  EXPECT_TRUE(l.stations[0].present);
  EXPECT_EQ(l.stations[0].x, 11);  // listed twice: the later place
  EXPECT_EQ(l.stations[0].y, 21);
  EXPECT_TRUE(l.stations[8].present);
  for (int s = 1; s < 8; ++s) EXPECT_FALSE(l.stations[static_cast<std::size_t>(s)].present) << s;
}

TEST(HardPointLayoutTest, CutOrBadTextPlacesWhatItHolds) {
  struct Case {
    const char* text;
    int present;
  };
  // The third text promises three stations but is cut inside the second, so one is placed; with x
  // for the count, none is.
  const Case cases[] = {{"", 0}, {"100 200", 0}, {"100 200 3 1 5 5 2 6", 1}, {"nan inf 1 4 1 1", 1}, {"1 2 x 1 1 1", 0}};
  for (const Case& c : cases) {
    const HardPointLayout l = HardPointLayout::parse(c.text);
    int present = 0;
    for (const auto& s : l.stations) present += s.present ? 1 : 0;
    EXPECT_EQ(present, c.present) << c.text;
    // Comparisons with NaN are false, so this also fails for a base weight left as nan.
    EXPECT_GE(l.baseWeight, 0.0f);
  }
  EXPECT_EQ(HardPointLayout::parse("nan inf 0").baseWeight, 0.0f);
  EXPECT_FALSE(HardPointLayout::readFile("/nonexistent/F-16.trx").stations[0].present);
}

TEST(HardPointLayoutTest, ArmableModels) {
  EXPECT_EQ(armingFileOfModel(100), "F-16");
  EXPECT_EQ(armingFileOfModel(200), "Phantom");
  EXPECT_EQ(armingFileOfModel(150), "");
}

// The written layouts read back with the weights of the aircraft database: a section that is
// missing, or a value that is no number, keeps the aircraft's own figure.
TEST(HardPointLayoutTest, WrittenLayoutsCarryTheDatabaseWeights) {
  TestFolder folder("kov-arm-files");
  const std::string ini = (folder / "aircraft.ini").string();
  ASSERT_TRUE(kov::platform::writeFileBytes(folder / "aircraft.ini",
                                            "[F-16]\nEmptyWeight=20000\nMaxWeight=40000\n[F-4]\nEmptyWeight=31000\n"
                                            "MaxWeight=heavy\n"));
  ASSERT_TRUE(armwriters::writeArmFiles(folder.path(), ini));
  const auto layout = [&](const char* file) {
    return HardPointLayout::readFile((folder.path() / "Bmp" / "Arm" / "Jets" / (std::string(file) + ".trx")).string());
  };
  const HardPointLayout f16 = layout("F-16");
  EXPECT_FLOAT_EQ(f16.baseWeight, 20000.0f);
  EXPECT_FLOAT_EQ(f16.weightLimit, 40000.0f);
  for (const auto& s : f16.stations) EXPECT_TRUE(s.present);
  const HardPointLayout phantom = layout("Phantom");
  EXPECT_FLOAT_EQ(phantom.baseWeight, 31000.0f);
  // MaxWeight=heavy is no number, so the limit keeps 61000 while EmptyWeight beside it is still
  // taken.
  EXPECT_FLOAT_EQ(phantom.weightLimit, 61000.0f);
  const HardPointLayout kestrel = layout("Kestrel");
  EXPECT_FLOAT_EQ(kestrel.baseWeight, 13500.0f);
  EXPECT_FALSE(kestrel.stations[0].present);  // seven pylons: the outer pair goes
  EXPECT_TRUE(kestrel.stations[4].present);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "Bmp" / "Arm" / "Jets" / "Kestrel.bmp"));
}

TEST(WeightAndBalanceTest, ToleranceAndLimit) {
  struct Case {
    float total, left, right, limit;
    int box;
  };
  // The tolerance is 5 % of the total: 2000 gives 100, so a difference of 100 passes and 101 does
  // not. Equal sides in the last two rows leave the limit to decide.
  const Case cases[] = {
      {2000, 1000, 900, 5000, 0},  // tolerance 100: passes
      {2000, 1000, 899, 5000, 52}, // left heavier
      {2000, 899, 1000, 5000, 51}, // right heavier
      {3000, 0, 0, 3000, 0},       // at the limit
      {3001, 0, 0, 3000, 50},      // one pound more
  };
  for (const Case& c : cases)
    EXPECT_EQ(weightAndBalanceBox(LoadoutWeights{c.total, c.left, c.right}, c.limit), c.box) << c.total << " " << c.right;
}

}  // namespace
