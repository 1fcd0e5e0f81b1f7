// The demo fighters keep their class figures on the cheapest two manoeuvres of their
// tables: the top speed at low level and the roll rate (the full tables: make flightcheck).
#include <gtest/gtest.h>

#include <cmath>

#include "flightcheck/flight_check.h"

namespace {

using flightcheck::Manoeuvre;

// Coarse steps keep the flights quick under the sanitizers.
constexpr double kStep = 0.25;

class FlightCheckTest : public ::testing::TestWithParam<int> {};

TEST_P(FlightCheckTest, TopSpeedAtLowLevelAndRollRateStayInTheirClassBand) {
  flightcheck::FlightRange range(KOV_CONTENT_DIR, kStep);
  ASSERT_TRUE(range.ready());
  for (const Manoeuvre kind : {Manoeuvre::kTopSpeed, Manoeuvre::kRollRate}) {
    const flightcheck::ClassRow* row = flightcheck::findRow(GetParam(), kind);
    ASSERT_NE(row, nullptr);
    SCOPED_TRACE(row->label);
    const flightcheck::Figure flown = range.fly(GetParam(), *row);
    ASSERT_TRUE(std::isfinite(flown.value)) << flown.note;
    EXPECT_GE(flown.value, row->low) << row->classText;
    EXPECT_LE(flown.value, row->high) << row->classText;
  }
}

INSTANTIATE_TEST_SUITE_P(DemoFighters, FlightCheckTest, ::testing::Values(100, 180));

}  // namespace
