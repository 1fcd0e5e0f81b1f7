// The landing practice's enemy fighter on the player's tail: brought 600 m behind the player
// on its approach to Alder, its brain takes the player as its target and its autopilot's
// chase stays with the player, and it fires at the player through its stores. The test run
// leaves the chase view and a view framing the fighter behind the player.
#include <algorithm>
#include <cmath>

#include "autopilot/autopilot.h"
#include "cockpit/mcockpit.h"
#include "e2e/flight_fixture.h"
#include "flight/aircraft_motion.h"
#include "inputwriters/input_writers.h"
#include "kernel/uplink.h"
#include "view/camera_manager.h"

namespace {

class DogFightE2e : public e2e::FlightWorldTest {};

CEntity* enemyFighter() { return e2e::missionEntityNamed("Bandit 1"); }

TEST_F(DogFightE2e, TheEnemyFighterChasesThePlayer) {
  constexpr long kPlaced = 100, kChaseFrame = 900, kFramedFrame = 910;
  AircraftMotion* enemy = nullptr;
  Autopilot* pilot = nullptr;
  std::int32_t command = 0;
  float worst = 0.0f;
  int engaged = 0;
  bool aimedAtPlayer = false;
  float roundAhead = 0.0f;  // the farthest a round it fired flew ahead of it toward the player
  fly(inputwriters::demoLandingScript(), kFramedFrame + 20, 1, [&](const e2e::FlightSample& s) {
    CEntity* fighter = enemyFighter();
    if (!s.player || !fighter || !fighter->motion()) return;
    MMotion* motion = fighter->motion();
    if (s.pass == kPlaced) {
      enemy = dynamic_cast<AircraftMotion*>(motion->currentMotion());
      ASSERT_NE(enemy, nullptr);
      pilot = dynamic_cast<Autopilot*>(enemy->autopilot());
      const Vector3 course = playerAircraftPtr->motion()->linVelocity(s.time).normalized();
      enemy->placeAircraft(s.time, SixDegFreedom{s.pose.linVec - course.scaled(600.0f) + Vector3(0.0f, 0.0f, 30.0f),
                                                 s.pose.angVec},
                           course.scaled(s.speed));
    }
    if (s.pass > kPlaced && fighter->brain() && fighter->brain()->commandTarget() == playerAircraftPtr)
      aimedAtPlayer = true;
    // A round or store that left its stations, seen in flight toward the player (an enemy's
    // gun in single player never runs out, so its count tells nothing).
    if (MCockpit* cockpit = fighter->cockpit(); cockpit && s.pass > kPlaced) {
      const Vector3 from = motion->position(s.time);
      const Vector3 toPlayer = (s.pose.linVec - from).normalized();
      for (int i = 0; i < StoreStations::kStations; ++i) {
        const StoreStation* station = cockpit->sms().stations().station(i);
        CEntity* released = station ? station->lastReleased() : nullptr;
        if (released && released->motion())
          roundAhead = std::max(roundAhead, (released->motion()->position(s.time) - from).dot(toPlayer));
      }
    }
    if (s.pass > kPlaced + 250 && enemy) {
      worst = std::max(worst, distance(motion->position(s.time), s.pose.linVec));
      engaged += enemy->isDogChasing(0, 0);
      if (pilot) command = pilot->currentCommand();
    }
    if (s.pass == kChaseFrame) keepFrame("enemy_on_tail_chase");
    if (s.pass == kFramedFrame - 5 && cameraSetPtr) cameraSetPtr->main().setTargetView(&s.time, playerAircraftPtr, fighter);
    if (s.pass == kFramedFrame) keepFrame("enemy_on_tail");
  }, 2);
  EXPECT_EQ(exitCode, 0);
  ASSERT_NE(pilot, nullptr);
  EXPECT_EQ(command, APC_DOGCHASE);
  EXPECT_LT(worst, 1500.0f) << "the fighter stays on the player's tail";
  EXPECT_GT(engaged, 0) << "its nose comes onto the player";
  EXPECT_TRUE(aimedAtPlayer) << "its brain took the player as its target";
  EXPECT_GT(roundAhead, 50.0f) << "its brain fired at the player through its stores";
}

}  // namespace
