// A single mission to its end by the player's own flight, won and lost: the first training
// mission's circuit flown by the route autopilot the player engages after take-off passes it
// in flight, and its result box leads to the debriefing; the same mission flown into the
// ground fails it, and the player's end leads there. Either way the debriefing shows the
// mission's own text.
#include <string>

#include "e2e/flight_fixture.h"
#include "entity/status.h"

namespace {

using e2e::FlightSample;

constexpr int kTakeOffAndCircuit = 311;

// Alder's take-off: idle, brakes off, full afterburner, rotation at about 85 m/s, gear up.
const std::string kTakeOff = "joystick Scripted Stick\n"
                             "0 axis z 32767\n"
                             "50 key B down\n52 key B up\n"
                             "60 axis z -32768\n"
                             "600 axis y 12000\n650 axis y 0\n"
                             "1000 key G down\n1002 key G up\n";

class MissionResultTest : public e2e::FlightWorldTest {};

TEST_F(MissionResultTest, TheCircuitFlownByTheRouteAutopilotPassesTheFirstTrainingMission) {
  // A twice in the climb: level flight, then the route; the autopilot flies the corners.
  const std::string script = kTakeOff + "1100 key A down\n1102 key A up\n1110 key A down\n1112 key A up\n";
  e2e::DebriefedFlight flight;
  bool killed = false;
  fly(script, 20000, 1, [&](const FlightSample& s) {
    if (s.player && s.status == LifeStatus::kKilled) killed = true;
    if (s.pass == 3000) keepFrame("mission_won_flight");
    debriefWhenTheResultComes(flight, s, "mission_won");
  }, kTakeOffAndCircuit);
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(killed);
  ASSERT_EQ(flight.box, 13) << "no passed notice came";
  ASSERT_GT(flight.debriefPass, 0) << "the debriefing did not open";
  EXPECT_EQ(flight.state, 34);
  EXPECT_EQ(flight.result, 1u);
  EXPECT_EQ(flight.resultText, "Circuit flown.");
  // The goal's event credits the mission's passed report.
  EXPECT_NE(flight.summary.find("Circuit flown."), std::string::npos) << flight.summary;
  EXPECT_NE(flight.summary.find("The circuit is flown."), std::string::npos) << flight.summary;
}

TEST_F(MissionResultTest, FlyingIntoTheGroundLosesTheFirstTrainingMission) {
  // After the gear comes up, a push: the fighter dives into the fields beyond the runway.
  const std::string script = kTakeOff + "1100 axis y -32767\n";
  e2e::DebriefedFlight flight;
  long crashed = -1;
  fly(script, 4000, 1, [&](const FlightSample& s) {
    if (crashed < 0 && s.player && s.status != LifeStatus::kIntact) {
      crashed = s.pass;
      keepFrame("mission_lost_crash");
    }
    debriefWhenTheResultComes(flight, s, "mission_lost");
  }, kTakeOffAndCircuit);
  EXPECT_EQ(exitCode, 0);
  EXPECT_GT(crashed, 1100) << "the player did not crash";
  // The player out ends the flight before the notice of the loss would come.
  EXPECT_EQ(flight.box, -1);
  ASSERT_GT(flight.debriefPass, 0) << "the debriefing did not open";
  EXPECT_EQ(flight.state, 34);
  EXPECT_EQ(flight.result, 0u);
  EXPECT_EQ(flight.resultText, "Training failed.");
  EXPECT_NE(flight.summary.find("Training failed."), std::string::npos) << flight.summary;
}

}  // namespace
