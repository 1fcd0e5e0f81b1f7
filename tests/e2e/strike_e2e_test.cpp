// The demo mission's enemy striker dive-bombs Alder's hangar while the player takes off.
// The test run leaves a frame of the dive and one of the bombs' explosions on the hangar,
// both from the striker with the hangar framed.
#include "autopilot/autopilot.h"
#include "e2e/flight_fixture.h"
#include "entity/status.h"
#include "flight/aircraft_motion.h"
#include "inputwriters/input_writers.h"
#include "kernel/uplink.h"
#include "view/camera_manager.h"

namespace {

class StrikeE2e : public e2e::FlightWorldTest {};

Autopilot* autopilotOf(CEntity* entity) {
  auto* flight = entity && entity->motion() ? dynamic_cast<AircraftMotion*>(entity->motion()->currentMotion()) : nullptr;
  return flight ? dynamic_cast<Autopilot*>(flight->autopilot()) : nullptr;
}

TEST_F(StrikeE2e, TheStrikerDiveBombsAldersHangar) {
  long dive = -1, release = -1, destroyed = -1;
  fly(inputwriters::demoTakeoffScript(), 7000, 1, [&](const e2e::FlightSample& s) {
    CEntity* striker = e2e::missionEntityNamed("Striker 1");
    CEntity* hangar = e2e::missionEntityNamed("Hangar");
    if (!striker || !hangar || !cameraSetPtr) return;
    Autopilot* pilot = autopilotOf(striker);
    if (!pilot) return;
    if (dive < 0 && pilot->_diveBomb._syncValue == DiveBombCL::kDive && pilot->_diveBomb._releases == 0) {
      dive = s.pass;
      cameraSetPtr->main().setTargetView(&s.time, striker, hangar);
    }
    if (dive > 0 && s.pass == dive + 100) keepFrame("strike_dive");
    if (release < 0 && pilot->_diveBomb._releases > 0) release = s.pass;
    const int status = hangar->status() ? hangar->status()->status() : LifeStatus::kIntact;
    if (destroyed < 0 && status != LifeStatus::kIntact && status != LifeStatus::kHit) destroyed = s.pass;
    if (destroyed > 0 && s.pass == destroyed + 25) keepFrame("strike_hangar_explosion");
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_GT(dive, 0) << "the striker dived";
  EXPECT_GT(release, dive) << "and released";
  EXPECT_GT(destroyed, 0) << "the bombs destroyed the hangar";
}

}  // namespace
