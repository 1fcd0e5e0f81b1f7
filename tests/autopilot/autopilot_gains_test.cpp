#include <cmath>

#include "autopilot/autopilot_gains.h"
#include "autopilot_fixture.h"
#include "flight/aircraft_parameters.h"

namespace {

using autopilot_test::AutopilotWorld;
using autopilot_test::kDegrees;

class AutopilotGainsTest : public AutopilotWorld {
 protected:
  AutopilotGains readFile(const std::string& text) {
    write("MotionData/BD.IBX", text);
    releaseProfileTable();
    return AutopilotGains::read(AircraftDatabase("MotionData"));
  }
};

TEST_F(AutopilotGainsTest, TheDemoDatabaseHoldsTheSection) {
  const AutopilotGains g = AutopilotGains::read(AircraftDatabase("MotionData"));
  const AutopilotGains defaults;
  EXPECT_FLOAT_EQ(g.changeAltBeta, 0.005f);
  EXPECT_FLOAT_EQ(g.noChangeRollCone, 0.7f * kDegrees);
  EXPECT_FLOAT_EQ(g.slowConeRollK, defaults.slowConeRollK);
  EXPECT_FLOAT_EQ(g.fpmPitchReqAtLowVels, -5.0f * kDegrees);
  EXPECT_FLOAT_EQ(g.pitchK, 16.0f);
}

TEST_F(AutopilotGainsTest, KeysAreReadAsTheSimulatorSpellsThem) {
  const AutopilotGains g = readFile(
      "[Autopilot]\n"
      "ChangeAltBeta=0.5\n"     // names compare trimmed: the blank does not matter
      "NoChangeRollCone =-2\n"  // the cone is made positive
      "ChangeRollCone=380\n"    // reduced to 20 degrees
      "NoseOnTargetAng=-7\n"
      "FpmPitchReqAtLowVels=-8\n"  // keeps its sign
      "RollK=nan\n"                // not a number: the default
      "SpeedK=9\n"
      "WatchGroundDeltaTime=-3\n");  // a negative look-ahead: the default
  EXPECT_FLOAT_EQ(g.changeAltBeta, 0.5f);
  EXPECT_FLOAT_EQ(g.noChangeRollCone, 2.0f * kDegrees);
  EXPECT_NEAR(g.changeRollCone, 20.0f * kDegrees, 1e-6f);
  EXPECT_FLOAT_EQ(g.noseOnTargetAng, 7.0f * kDegrees);
  EXPECT_FLOAT_EQ(g.fpmPitchReqAtLowVels, -8.0f * kDegrees);
  EXPECT_FLOAT_EQ(g.rollK, 4.0f);
  EXPECT_FLOAT_EQ(g.speedK, 9.0f);
  EXPECT_FLOAT_EQ(g.speedTaxiK, 9.0f) << "the taxi law takes the flight law's gain";
  EXPECT_FLOAT_EQ(g.watchGroundDeltaTime, 4.0f);
  const AutopilotGains none = readFile("[F-16]\nMaxG=9\n");
  EXPECT_FLOAT_EQ(none.hAboveGround, 200.0f);
}

// The section is read once per database file and shared by every aircraft's autopilot.
TEST_F(AutopilotGainsTest, EveryAutopilotSharesOneRecord) {
  Autopilot first, second;
  EXPECT_EQ(&first.gains(), &second.gains());
  EXPECT_EQ(sharedAutopilotGains().get(), &first.gains());
}

}  // namespace
