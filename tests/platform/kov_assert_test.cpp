/*
 * Checks that KOV_ASSERT evaluates its condition only without NDEBUG, and that a false condition
 * then ends the process with a message naming the condition, file and line.
 */
#include "platform/kov_assert.h"

#include <gtest/gtest.h>

namespace {

int evaluations = 0;
bool countedTrue() {
  ++evaluations;
  return true;
}

TEST(KovAssertTest, HoldingConditionPassesAndIsEvaluatedOnlyInDebugBuilds) {
  evaluations = 0;
  // With NDEBUG the call never happens, so a condition must not carry a side effect the program
  // needs.
  KOV_ASSERT(countedTrue());
#ifdef NDEBUG
  EXPECT_EQ(evaluations, 0);
#else
  EXPECT_EQ(evaluations, 1);
#endif
}

#ifndef NDEBUG
TEST(KovAssertDeathTest, FailingConditionAbortsWithConditionFileAndLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int side = 128;
  EXPECT_DEATH(KOV_ASSERT(side < 0), "KOV_ASSERT failed: side < 0 at .*kov_assert_test\\.cpp:[0-9]+");
}
#endif

}  // namespace
