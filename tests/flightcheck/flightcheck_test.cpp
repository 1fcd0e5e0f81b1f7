// The demo fighters keep their class figures on the cheapest two manoeuvres of their
// tables: the top speed at low level and the roll rate (the full tables: make flightcheck).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "flight/aircraft_parameters.h"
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

// Every record's engine gives less thrust at idle than at full power at each corner of its
// thrust table (an idle end equal to the full end leaves the throttle without effect).
TEST(FlightRecords, EveryThrustTableIdlesBelowFullPower) {
  flightcheck::FlightRange range(KOV_CONTENT_DIR, 1.0);
  ASSERT_TRUE(range.ready());
  std::vector<std::string> sections;
  std::ifstream source(std::string(KOV_CONTENT_DIR) + "/sources/aircraft.ini");
  for (std::string line; std::getline(source, line);)
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') sections.push_back(line.substr(1, line.size() - 2));
  ASSERT_GE(sections.size(), 3u);
  for (const std::string& section : sections) {
    for (const char* corner : {"MinMachMinAlt", "MinMachMaxAlt", "MaxMachMinAlt", "MaxMachMaxAlt"}) {
      const std::string key = std::string("Thrust") + corner;
      const float idle = readDatabaseFloat(section, key + "0", -1.0f);
      const float full = readDatabaseFloat(section, key + "1", -1.0f);
      if (idle < 0.0f && full < 0.0f) continue;  // the built-in table
      EXPECT_LT(idle, full) << section << " " << key;
    }
  }
}

}  // namespace
