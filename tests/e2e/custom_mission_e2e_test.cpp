// A custom mission of the creator's record flies in the whole program: two F-16s of Alder
// against two MiG-29s; the player leads the first flight from Alder's runway.
#include <cmath>

#include "e2e/flight_fixture.h"
#include "inputwriters/input_writers.h"
#include "menu/custom_mission.h"
#include "menu/mission_weapons.h"
#include "mission/formation_manager.h"

namespace {

using e2e::FlightSample;

class CustomMissionFlightTest : public e2e::FlightWorldTest {};

TEST_F(CustomMissionFlightTest, TheCreatorsRecordFliesAsATeamGame) {
  CCustomMission& record = customMission();
  record.reset();
  record.setName("Two against two");
  record.entries[0] = {2, 1, 0, 0};  // two F-16s, aggressors
  record.entries[2] = {2, 8, 1, 0};  // two MiG-29s, defenders
  record.setAirfield(0);
  long playerPasses = 0;
  bool finite = true, bothFlights = false;
  fly(inputwriters::demoTakeoffScript(), 600, 3, [&](const FlightSample& s) {
    if (frmtnMngrPtr)
      bothFlights = bothFlights || (frmtnMngrPtr->getFormationLeader(frmtnMngrPtr->getFormationIdByNumber(1)) &&
                                    frmtnMngrPtr->getFormationLeader(frmtnMngrPtr->getFormationIdByNumber(3)));
    if (!s.player) return;
    ++playerPasses;
    const Vector3& p = s.pose.linVec;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) finite = false;
  }, 666);
  EXPECT_EQ(exitCode, 0);
  EXPECT_GT(playerPasses, 400);
  EXPECT_TRUE(finite);
  EXPECT_TRUE(bothFlights);
  record.reset();
}

}  // namespace
