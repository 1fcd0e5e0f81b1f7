/*
 * Flies weapons of type 565 through a simulated world and checks their precomputed path, terrain
 * clearance, freezing, proximity bursts and event cleanup; a second fixture at the end checks
 * which motion object a type code yields. A test sets up the motion with initForTarget, launches
 * it with startModelMotion and, where one is needed, hands over an impact event afterwards.
 * Positions can then be asked for at a chosen time without moving the clock. Hits need the clock
 * to run, because a repeated check finds them and the bursts arrive in services.detonations.
 */
#include <gtest/gtest.h>

#include "kernel/settings.h"
#include "motion/fixed_weapon_motion.h"
#include "motion/straight_line_motion.h"
#include "net/net_game.h"
#include "weapon_motion_world.h"

namespace {

using namespace motion_test;

// An event that only counts its runs: the weapon entity's impact event.
class CountingEvent final : public SimEvent {
 public:
  explicit CountingEvent(int* runs) : _runs(runs) {}
  void execute() override { ++*_runs; }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<CountingEvent>(_runs); }
  std::string describe() const override { return "CountingEvent"; }

 private:
  // Not owned, and shared with the clones, so runs of a copy count too. The counter must outlive
  // each event still in the queue.
  int* _runs;
};

class FixedWeaponMotionTest : public WeaponMotionWorld {
 protected:
  // A member and not a local of the loop that uses it: a pass without a hit can leave its impact
  // event queued with this pointer.
  int _impactRuns = 0;
  // Gives back a motion that is set up but not launched, so that a test can still change the world
  // or read values fixed at setup. The record must carry type 565, which is the type the weapon is
  // created with.
  FixedWeaponMotion& gun(const weaponwriters::Keys& record, const Vector3& aim, const CEntity* target = nullptr) {
    useWeapons({record});
    CEntity& e = addWeapon(ObjectTypes::FixedWeapon, 565, MT_FIXED_WEAPON);
    auto& m = motionOf<FixedWeaponMotion>(e);
    m.initForTarget(target, aim);
    return m;
  }
};

TEST_F(FixedWeaponMotionTest, ClosedFormFlightsOfGunsAndRockets) {
  struct Case {
    const char* name;
    weaponwriters::Keys record;
    Vector3 aim;
    // Supplies the speed when the record has no _velocityJump: 250 m/s over 1000 m gives the 4 s
    // of the case without thrust.
    Vector3 launchVelocity;
    double flight;  // end time - start
    double halfway;  // time at which the weapon is half way
  } cases[] = {
      {"gun round", {{"type", "565"}, {"_velocityJump", "800"}, {"_limitVel", "800"}}, {0, 1600, 0}, {}, 2.0, 1.0},
      // 10 s at 10 m/s^2 from 100 m/s cover 1500 m, the other 3500 m take 17.5 s at 200 m/s.
      {"rocket",
       {{"type", "565"}, {"_velocityJump", "100"}, {"_absAcceleration", "10"}, {"_limitVel", "200"}},
       {5000, 0, 0}, {}, 27.5, 10.0 + 1000.0 / 200.0},
      // A limit it cannot reach (none, or no acceleration toward it): launch speed throughout.
      {"no limit", {{"type", "565"}, {"_velocityJump", "500"}}, {0, 1000, 0}, {}, 2.0, 1.0},
      {"limit without thrust", {{"type", "565"}, {"_limitVel", "900"}}, {0, 0, 1000}, {0, 0, 250}, 4.0, 2.0},
      // Beyond 30 km the aim point moves in to 30 km along the line.
      {"far aim", {{"type", "565"}, {"_velocityJump", "1000"}, {"_limitVel", "1000"}}, {0, 40000, 0}, {}, 30.0, 15.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedWeaponMotion& m = gun(c.record, c.aim);
    const SimTime t0 = now();
    m.startModelMotion(t0, SixDegFreedom{Vector3(0, 0, 0), Orientation()}, c.launchVelocity);
    EXPECT_NEAR(m.lastTimeToUse() - t0, c.flight, 1e-3);
    // Read back from the motion and not from the case, because setup may have moved the point: the
    // far aim of 40 km ends at 30 km.
    const Vector3 end = m.state()._aimPoint;
    // The rocket shows why half way is not half the time: 1500 m in the first 10 s and 1000 m in
    // the next 5 s make 2500 of 5000 m after 15 s, while half of 27.5 s would be 13.75 s.
    EXPECT_TRUE(nearVector(m.location(t0 + c.halfway).linVec, end.scaled(0.5f), 0.05f));
    // Zero tolerance: past its end the location must be the aim point itself, not a value
    // extrapolated or rounded near it.
    EXPECT_TRUE(nearVector(m.location(t0 + c.flight + 1.0).linVec, end, 0.0f));
    EXPECT_EQ(m.linVelocity(t0 + c.flight), zeroVector());
    // The end instant already counts as arrived, with zero velocity and no motion.
    EXPECT_EQ(m.inMotion(t0 + c.flight), 0);
    EXPECT_EQ(m.inMotion(t0 + c.halfway), 1);
  }
}

TEST_F(FixedWeaponMotionTest, TheFlightStaysAboveTheTerrainAndFollowsAFreeze) {
  useTerrain(TestTerrain::ridge(0.0f, 500.0f, 100.0f, 100.0f));
  // Start and aim both lie at 10 m, so the straight line would run 90 m below the 100 m crest,
  // which the round reaches after 1 s.
  FixedWeaponMotion& m = gun({{"type", "565"}, {"_velocityJump", "500"}, {"_limitVel", "500"}}, {0, 1000, 10});
  const SimTime t0 = now();
  m.startModelMotion(t0, SixDegFreedom{Vector3(0, 0, 10), Orientation()}, {});
  EXPECT_NEAR(m.location(t0 + 1.0).linVec.z, 99.0f, 1e-3) << "no deeper than 1 m under the ridge";
  m.freezeMotion(t0 + 0.5);
  m.resumeMotion(t0 + 3.5);
  // 1000 m at 500 m/s take 2 s, and the freeze from 0.5 s to 3.5 s adds its 3 s to the end time.
  EXPECT_NEAR(m.lastTimeToUse() - t0, 5.0, 1e-6);
  EXPECT_NEAR(m.location(t0 + 3.75).linVec.y, 375.0f, 1e-2) << "frozen at 250 m, a quarter second on";
}

TEST_F(FixedWeaponMotionTest, ABurstDetonatesOnceAtTheFirstCheckInsideTheHitRadius) {
  SimPreferences::instance().setWord(16, 1);
  CEntity& target = addFlyingTarget({0, 400, 500}, {50, 0, 0});
  FixedWeaponMotion& m = gun({{"type", "565"}, {"_velocityJump", "400"}, {"_limitVel", "400"}, {"_spiralAccel", "20"},
                              {"_timeConstOrientation", "0.1"}},
                             {50, 400, 500}, &target);
  EXPECT_FLOAT_EQ(m.hitRadius(), 20.0f) << "the full radius in single-player play";
  const SimTime t0 = now();
  m.startModelMotion(t0, SixDegFreedom{Vector3(0, 0, 500), Orientation()}, {});
  int impactRuns = 0;
  // Due at 5 s, well after the burst expected near 1 s, so it is still pending when the hit has to
  // cancel it.
  std::uint32_t impact = scheduleSimEvent(std::make_unique<CountingEvent>(&impactRuns), t0 + 5.0, 0.0);
  m.setImpactEventId(impact);

  ASSERT_TRUE(flyUntilDetonated(3.0, 0.1));
  ASSERT_EQ(services.detonations.size(), 1u);
  EXPECT_TRUE(m.hit());
  EXPECT_EQ(m.hitTargetIndex(), 0);
  // Aimed where the target will be after 1 s: at 0.9 s they are 40 m apart, at 1.0 s a few metres.
  EXPECT_LT(distance(services.detonations[0].pose.linVec, target.motion()->position(now())), 20.0f);
  EXPECT_NEAR(services.detonations[0].time - t0, 1.0, 0.15);
  EXPECT_EQ(m.impactEventId(), 0u);
  EXPECT_FALSE(simUnitPtr->isScheduled(impact)) << "the weapon's own impact event is cancelled";
  EXPECT_TRUE(nearVector(m.location(now() + 1.0).linVec, target.motion()->position(now() + 1.0), 1e-3))
      << "after the hit the burst rides with its target";

  // The weapon's detonation stops the motion; nothing is left to run.
  m.stopModelMotion(now());
  EXPECT_EQ(simUnitPtr->pendingCount(), 0u);
  // Runs the clock past the 5 s at which the impact event was due, so an event that survived, or a
  // second burst, would show up in the counts.
  advance(5.0);
  EXPECT_EQ(impactRuns, 0);
  EXPECT_EQ(services.detonations.size(), 1u);
}

// A round covers 80 m between checks here: the target 40 m from both checks on either side
// of it is still hit, where it passes through the hit radius; a target 30 m off the line is not.
TEST_F(FixedWeaponMotionTest, ARoundThatPassesThroughTheRadiusBetweenChecksHits) {
  SimPreferences::instance().setWord(16, 1);
  // Checks 0.1 s apart find the round at 320 m and 400 m while the target stands at 360 m, so
  // neither sees it within 20 m. What decides is the nearest distance on the way between them,
  // which equals the sideways offset: 0 and 15 m are hits, 30 m is not.
  for (const auto& [across, hit] : {std::pair{0.0f, true}, {15.0f, true}, {30.0f, false}}) {
    SCOPED_TRACE(across);
    CEntity& target = addFlyingTarget({across, 360, 500}, {});
    FixedWeaponMotion& m = gun({{"type", "565"}, {"_velocityJump", "800"}, {"_limitVel", "800"},
                                {"_spiralAccel", "20"}, {"_timeConstOrientation", "0.1"}},
                               {0, 1600, 500}, &target);
    m.startModelMotion(now(), SixDegFreedom{Vector3(0, 0, 500), Orientation()}, {});
    m.setImpactEventId(scheduleSimEvent(std::make_unique<CountingEvent>(&_impactRuns), now() + 10.0, 0.0));
    // In 0.75 s the round flies 600 m, well past the target but short of its end at 1600 m, so no
    // burst here means a miss and not a flight cut short.
    EXPECT_EQ(flyUntilDetonated(0.75), hit);
    EXPECT_EQ(m.hit(), hit);
    m.stopModelMotion(now());
    services.detonations.clear();
    removeEntity(target);
  }
}

TEST_F(FixedWeaponMotionTest, AGoneTargetIsNoHitAndANetworkGameHalvesTheRadius) {
  netGameActive = 1;
  CEntity& target = addEntity(ObjectTypes::Aircraft, {0, 300, 0});
  FixedWeaponMotion& m =
      gun({{"type", "565"}, {"_velocityJump", "300"}, {"_limitVel", "300"}, {"_spiralAccel", "20"},
           {"_timeConstOrientation", "0.1"}},
          {0, 600, 0}, &target);
  // Reset before the radius is read: the halved value of 10 m, from 20, must have been fixed
  // during setup and must not follow the flag later.
  netGameActive = 0;
  EXPECT_FLOAT_EQ(m.hitRadius(), 10.0f);
  removeEntity(target);
  m.startModelMotion(now(), SixDegFreedom{Vector3(0, 0, 5), Orientation()}, {});
  int impactRuns = 0;
  m.setImpactEventId(scheduleSimEvent(std::make_unique<CountingEvent>(&impactRuns), now() + 10.0, 0.0));
  // After 1 s the round passes within 3 m of where the target stood, so only the target's absence
  // explains that nothing detonates.
  advance(1.05);
  EXPECT_FALSE(m.hit());
  EXPECT_TRUE(services.detonations.empty());
  m.stopModelMotion(now());
  EXPECT_EQ(simUnitPtr->pendingCount(), 1u) << "only the weapon's impact event";
}

TEST_F(FixedWeaponMotionTest, DestroyingAFlyingWeaponCancelsItsEvents) {
  CEntity& target = addEntity(ObjectTypes::Aircraft, {0, 3000, 0});
  useWeapons({{{"type", "565"}, {"_velocityJump", "300"}, {"_timeConstOrientation", "0.1"}}});
  CEntity& weapon = addWeapon(ObjectTypes::FixedWeapon, 565, MT_FIXED_WEAPON);
  auto& m = motionOf<FixedWeaponMotion>(weapon);
  m.initForTarget(&target, {0, 3000, 0});
  m.startModelMotion(now(), SixDegFreedom{Vector3(0, 0, 5), Orientation()}, {});
  int impactRuns = 0;
  m.setImpactEventId(scheduleSimEvent(std::make_unique<CountingEvent>(&impactRuns), now() + 10.0, 0.0));
  EXPECT_EQ(simUnitPtr->pendingCount(), 2u);
  // The host's entry is keyed by the weapon's address, so it goes before the entity does.
  host.weapons.erase(&weapon);
  removeEntity(weapon);
  // No stopModelMotion comes first: destroying the motion must do the cleanup alone. Stopping a
  // round that has not hit, by contrast, leaves the impact event pending.
  EXPECT_EQ(simUnitPtr->pendingCount(), 0u) << "the check and the impact event go with the motion";
  advance(11.0);
  EXPECT_EQ(impactRuns, 0);
}

}  // namespace

namespace {

using namespace motion_test;

class WeaponFactoryTest : public WeaponMotionWorld {};

TEST_F(WeaponFactoryTest, TheFactoryBuildsTheWeaponMotions) {
  const struct {
    int code;
    int reportedType;
    int entityKind;
  } cases[] = {{23, 23, EK_WEAPON}, {24, 24, EK_WEAPON}, {25, 25, EK_WEAPON}, {26, 23, EK_WEAPON},
               {27, 27, EK_BOAT},   {28, 28, EK_WEAPON}};
  for (const auto& c : cases) {
    // Built as a boat on purpose: the codes expected to give EK_WEAPON must replace that kind,
    // while code 27 must keep it.
    MMotion unit(nullptr, EK_BOAT);
    ModelMotion* m = unit.setMotionType(c.code);
    ASSERT_NE(m, &unit.embeddedMotion()) << c.code;
    EXPECT_EQ(m->motionType(), c.reportedType) << c.code;
    EXPECT_EQ(m->entityKind(), c.entityKind) << c.code;
    EXPECT_EQ(m->owner(), &unit) << c.code;
  }
}

}  // namespace
