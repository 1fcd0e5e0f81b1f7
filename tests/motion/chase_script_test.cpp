/*
 * Checks the scripts behind chase and runaway steering: how a script counts its entries, and what
 * the three ready-made tables hold. A table has kChaseScriptCount scripts of ten entries apiece.
 * One test walks through them all, comparing the common pattern with fixed values and the parts
 * that differ with a TableCase row.
 */
#include <gtest/gtest.h>

#include "motion/chase_script.h"

namespace {

// A count of 3 becomes 5 after entry(5) and stays 5 after entry(2). Entry 7 lies beyond the count
// but can still be read and shows its unset defaults.
TEST(ChaseScriptTest, EntryRaisesTheCountOnlyUpward) {
  ChaseScript script;
  script.setNumEntries(3);
  script.entry(5);
  EXPECT_EQ(script.numEntries(), 5);
  script.entry(2);
  EXPECT_EQ(script.numEntries(), 5);
  EXPECT_EQ(script.at(7)._isSet, 0);
  EXPECT_EQ(script.at(7)._steerMode, DSM_CONSTAZIM);
}

struct TableCase {
  const char* name;
  const ChaseScriptTable& (*table)();
  std::int32_t step;
  std::int32_t altHatMode;
  float stepDuration;
  // Indexed by script, since these values may change from script to script within a table.
  float entry8VelTime[kChaseScriptCount];
  float entry9Alt[kChaseScriptCount];
};

TEST(ChaseScriptTest, TheThreeTablesHoldTheirStepsCirclesAndTurns) {
  const TableCase cases[] = {
      {"smart chase", smartChaseScripts, DSM_DOGCHASE, DAHM_HATMODE, 10.0f, {4, 4, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"dogfight chase",
       dogfightChaseScripts,
       DSM_DOGCHASE,
       DAHM_ALTMODE,
       10.0f,
       {4, 4, 0, 0, 0},
       {200, 100, 300, 100, 400}},
      {"dogfight runaway",
       dogfightRunawayScripts,
       DSM_RUNAWAY,
       DAHM_ALTMODE,
       8.0f,
       {0, 0, 0, 0, 0},
       {100, 400, 100, 200, 400}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kChaseScriptCount; ++i) {
      SCOPED_TRACE(i);
      const ChaseScript& s = c.table()[static_cast<std::size_t>(i)];
      EXPECT_EQ(s.numEntries(), 10);
      for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(s.at(j)._isSet, 1);
        EXPECT_EQ(s.at(j)._altHatMode, c.altHatMode);
      }
      // These four entries carry the table's own step for its full duration; entry 9 repeats the
      // step for 5 s only.
      for (int j : {0, 1, 4, 6}) {
        EXPECT_EQ(s.at(j)._steerMode, c.step);
        EXPECT_EQ(s.at(j)._altMode, DAM_REACHTGTALT);
        EXPECT_EQ(s.at(j)._duration, c.stepDuration);
      }
      EXPECT_EQ(s.at(2)._steerMode, DSM_CIRCLE);
      // Entries 2 and 3 use twice the turn radius on opposite sides, the minus sign meaning left.
      EXPECT_EQ(s.at(2)._radiusFactor, -2.0f);
      EXPECT_EQ(s.at(2)._vel, 100.0f);
      EXPECT_EQ(s.at(2)._velTime, 4.0f);
      EXPECT_EQ(s.at(2)._duration, 5.0f);
      EXPECT_EQ(s.at(3)._radiusFactor, 2.0f);
      EXPECT_EQ(s.at(5)._steerMode, DSM_REACHAZIM);
      EXPECT_EQ(s.at(5)._azim, -1.57f);
      EXPECT_EQ(s.at(7)._azim, 1.57f);
      EXPECT_EQ(s.at(8)._azim, 0.7f);
      EXPECT_EQ(s.at(8)._velTime, c.entry8VelTime[i]);
      EXPECT_EQ(s.at(9)._steerMode, c.step);
      EXPECT_EQ(s.at(9)._altMode, DAM_REACHALT);
      EXPECT_EQ(s.at(9)._alt, c.entry9Alt[i]);
      EXPECT_EQ(s.at(9)._duration, 5.0f);
    }
  }
}

}  // namespace
