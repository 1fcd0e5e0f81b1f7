#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "entity/ejection_manager.h"
#include "entity/entity_kinds.h"
#include "entity/entity_visuals.h"
#include "entity/sim_fixture.h"
#include "entity/status.h"
#include "kernel/motion_types.h"
#include "kernel/uplink.h"
#include "mission/debriefing_unit.h"
#include "mission/scenario_manager.h"
#include "motion/destruction_motion.h"
#include "motion/ejection_entry.h"
#include "motion/mmotion.h"
#include "motion/motion_services.h"
#include "world/world_links.h"

namespace {

class DestructionLinksTest : public SimFixture {
 protected:
  ~DestructionLinksTest() override { EjectionManager::destroyInstance(); }
  std::unique_ptr<WorldLinks> links = std::make_unique<WorldLinks>();
};

TEST_F(DestructionLinksTest, AHitAircraftFallsCrashesAndEndsKilled) {
  UpLink<EntityWorldHooks>::Scope recorder(&hooks);  // the smoke and explosions, recorded
  CONTROLLEDAIRCRAFT jet(makeEntityId(28, 1));
  MMotion& unit = *jet.motion();
  unit.computeEntityKind();
  unit.setInitialPose(now(), Vector3(0.0f, 0.0f, 1000.0f), zeroOrientation());
  const SimTime hit = now();
  jet.status()->setStatus(0.3f, LifeStatus::kHit, nullEntityId());
  ASSERT_EQ(unit.currentMotionType(), MT_DESTRUCTION);
  ModelMotion* wreck = unit.currentMotion();

  for (int i = 0; i < 200 && jet.status()->status() == LifeStatus::kHit; ++i) advance(0.1);
  EXPECT_EQ(jet.status()->status(), LifeStatus::kKilled);
  // A fall at 4 g to 2 m above the no-terrain height, seen by a watch every 0.5 s.
  EXPECT_GE(now() - hit, std::sqrt(997.9 / 19.612));
  EXPECT_LE(now() - hit, std::sqrt(997.9 / 19.612) + 0.6);
  EXPECT_EQ(hooks.smokeAdded, std::vector<CEntity*>{&jet});
  EXPECT_FALSE(hooks.smokeRemoved.empty());
  EXPECT_EQ(jet.status()->killerId(), nullEntityId());
  // The status holds the wreck still; the destruction motion waits as the previous one.
  EXPECT_EQ(unit.currentMotionType(), MT_STATIONARY);
  EXPECT_EQ(unit.previousMotion(), wreck);
  advance(2.0);
  EXPECT_EQ(jet.status()->status(), LifeStatus::kKilled);
}

TEST_F(DestructionLinksTest, TheEjectKeyAndTheReserveReachTheEjectionManager) {
  UnarmedObject parachuter(makeEntityId(4, 1));
  EXPECT_EQ(EjectionManager::instance().reserveSize(), 1u);
  EXPECT_FALSE(parachuter.visuals()->visible());
  CONTROLLEDAIRCRAFT aircraft(makeEntityId(28, 1));
  pressEjectKey(&aircraft, now());
  EXPECT_EQ(EjectionManager::instance().pressCount(), 1);
  // The end of the mission takes the reserve with its objects.
  UpLink<MissionScene>::get()->removeAllObjects();
  EXPECT_EQ(EjectionManager::instance().reserveSize(), 0u);
  links.reset();
  pressEjectKey(&aircraft, now());
  EXPECT_EQ(EjectionManager::instance().pressCount(), 0);
}

// The ejection's debriefing event takes the aircraft out of the mission as a destruction
// does: the last target passes the mission in flight, an aircraft whose loss fails it fails it.
TEST_F(DestructionLinksTest, AnEjectedAircraftIsOutOfTheMissionForTheDebriefing) {
  DebriefingUnit debriefing;
  MotionServices* services = UpLink<MotionServices>::get();
  ASSERT_NE(services, nullptr);
  UnarmedObject bystander(makeEntityId(3, 3));
  services->debriefingEvent(bystander, 0);
  EXPECT_FALSE(debriefing.passedInFlight() || debriefing.failed()) << "role 2: neither target nor loss";
  CONTROLLEDAIRCRAFT target(makeEntityId(3, 2));
  target.status()->setMissionWord(0, 1);
  services->debriefingEvent(target, 0);
  EXPECT_TRUE(debriefing.passedInFlight());
  CONTROLLEDAIRCRAFT player(makeEntityId(28, 1));
  player.status()->setMissionWord(0, 0);
  services->debriefingEvent(player, 0);
  EXPECT_TRUE(debriefing.failed());
}

}  // namespace
