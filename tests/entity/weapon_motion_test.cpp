/*
 * Checks how weapons work with their motion, first through the default services with a scripted
 * model, then with the real gun motions read from a weapons table. A weapon hands its target to
 * the model it holds, is launched, and detonates either on request or when its burst meets
 * something. The real-motion tests also need the entity host, the target directory and the motion
 * services linked in before a rack is added.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "entity/motion_target_directory.h"
#include "entity/subpart_animation.h"
#include "entity/weapon_motion.h"
#include "motion/fixed_weapon_motion.h"
#include "platform/file_io.h"
#include "test_folder.h"
#include "weapon_fixture.h"
#include "weaponwriters/weapon_writers.h"
#include "world/motion_services_link.h"

namespace {

// A weapon motion model as the motion models provide them: a ModelMotion that also
// takes the weapon set-ups, flying straight at its speed and reporting its time to go.
class ScriptedWeaponModel final : public ModelMotion, public WeaponMotionControl {
 public:
  ScriptedWeaponModel() : ModelMotion(MT_BALLISTIC_28, EK_WEAPON, nullptr) {}
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override {
    _startTime = t;
    _pose = pose;
    _velocity = velocity;
  }
  SixDegFreedom location(const SimTime& t) override {
    SixDegFreedom pose = _pose;
    pose.linVec += _velocity.scaled(static_cast<float>(t - _startTime));
    return pose;
  }
  // Ignores the time asked for and returns the scripted value, so the test can feed the weapon
  // impossible times.
  SimTime timeLeftToUse(const SimTime&) override { return timeToGo; }
  void setTrajectory(const Vector3& point) override { trajectory = point; }
  // A fixed true lets the test see that the weapon's motion control is this very model.
  bool recordedHit() const override { return true; }

  Vector3 trajectory;
  SimTime timeToGo = 0.0;

 private:
  SimTime _startTime = 0.0;
  SixDegFreedom _pose;
  Vector3 _velocity;
};

// The base constructor installs the scripted services and this one runs after it, so the records
// and fire switches in motions have no effect in these tests.
class WeaponMotionTest : public WeaponWorld {
 protected:
  // The default services: the weapon reaches its motion model directly.
  WeaponMotionTest() { setWeaponMotionServices(nullptr); }
};

TEST_F(WeaponMotionTest, TheTurretAnglesAreThoseTheLaunchersSubpartsWereTurnedTo) {
  ArmedObject tank(makeEntityId(ObjectTypes::ArmedVehicle, 1));
  auto* turret = dynamic_cast<SubpartAnimMotion*>(tank.subpartMotion());
  ASSERT_NE(turret, nullptr);
  // Three different angles, so that a mix-up shows: the single turret reads A, the hull turret
  // reads C, and B belongs to neither answer.
  turret->setAngleA(120.0f);
  turret->setAngleB(-45.0f);
  turret->setAngleC(30.0f);
  WeaponMotionServices& services = weaponMotionServices();
  EXPECT_EQ(services.turretAngleDegrees(tank), 120.0f);
  EXPECT_EQ(services.hullTurretAngleDegrees(tank), 30.0f);
  // An angle that is not a number must come back as 0, or it would spread into the launch pose.
  turret->setAngleA(std::nanf(""));
  EXPECT_EQ(services.turretAngleDegrees(tank), 0.0f);
  // A launcher without a turret animation fires along its hull.
  CEntity plain;
  EXPECT_EQ(services.turretAngleDegrees(plain), 0.0f);
  EXPECT_EQ(services.hullTurretAngleDegrees(plain), 0.0f);
}

TEST_F(WeaponMotionTest, TheWeaponReachesItsModelAndFliesWithIt) {
  ArmedObject launcher(makeEntityId(5, 1));
  Target target(makeEntityId(6, 1), {100, 0, 0});
  auto entity = CEntity::Creator::createEntity(EntityId(launcher.id(), ObjectTypes::BallisticWeapon, 1), 0);
  MWeapon* bomb = entity->asWeapon();
  bomb->load(5.0f, 10.0f, 0, 0, 0, 0, nullptr);
  auto model = std::make_unique<ScriptedWeaponModel>();
  ScriptedWeaponModel* m = model.get();
  bomb->motion()->setPendingMotion(std::move(model));
  // Until it is committed the model is only pending; setTarget has to find it as the current
  // motion.
  bomb->motion()->commitPendingMotion();

  FireRequest request;
  request.aim.linVec = {100, 0, 0};
  bomb->setTarget(request, now());
  EXPECT_EQ(m->trajectory, Vector3(100, 0, 0));
  EXPECT_TRUE(bomb->motionControl()->recordedHit());

  // A negative time to go is reported as 0, and times up to and including 300 s pass unchanged.
  // Anything longer is replaced by 60 s, so 301 gives 60 and not 300.
  const struct {
    SimTime toGo;
    SimTime reported;
  } impacts[] = {{-1.0, 0.0}, {12.5, 12.5}, {300.0, 300.0}, {301.0, 60.0}};
  for (const auto& c : impacts) {
    m->timeToGo = c.toGo;
    EXPECT_EQ(bomb->timeToImpact(), c.reported) << c.toGo;
  }

  // Launched toward the target at 50 m/s, it detonates where its motion took it.
  bomb->launch(now(), SixDegFreedom{}, {50, 0, 0}, 0, WeaponEffect::kNormal);
  // Two seconds at 50 m/s carry the bomb the 100 m to the target, so detonating at its own
  // location does damage there.
  advance(2.0);
  bomb->detonate(now(), bomb->motion()->location(now()), false);
  EXPECT_NEAR(bomb->statePose().linVec.x, 100.0f, 1e-3);
  EXPECT_GT(target.damage(), 0.0f);
}

// The real weapon motions behind the weapons: the table from a Weapons.ibx of the test,
// the entity layer's host and the world's motion services installed.
class RealWeaponMotionTest : public WeaponMotionTest {
 protected:
  // The members declared below are built before this body runs, so the folder exists when the
  // table is written into it. The table must be loaded before a test adds a rack, since the rack
  // size comes from its record.
  RealWeaponMotionTest() {
    const auto path = folder / "Weapons.ibx";
    kov::platform::writeFileBytes(
        path, weaponwriters::iniText(weaponwriters::numberedSections(
                  {{{"type", "565"}, {"_velocityJump", "400"}, {"_limitVel", "400"}, {"_limitDist", "2000"},
                    {"_spiralAccel", "20"}, {"_timeConstOrientation", "0.1"}, {"_maxNumInAir", "3"}},
                   // The gun's sub-id 1: faster rounds.
                   {{"type", "1565"}, {"_velocityJump", "1000"}, {"_limitVel", "1000"}, {"_limitDist", "4000"},
                    {"_spiralAccel", "20"}, {"_timeConstOrientation", "0.1"}, {"_maxNumInAir", "3"}}},
                  {})));
    WeaponMotionTable::instance().loadFile(path.string());
  }
  // The table is one instance shared by the whole program, so it is reloaded from a name this
  // fixture never writes. The folder is still there, because members are destroyed after this
  // body.
  ~RealWeaponMotionTest() override { WeaponMotionTable::instance().loadFile((folder / "none").string()); }

  TestFolder folder{"kov-real-weapons"};
  EntityWeaponMotionHost host;
  EntityMotionTargets targets;
  WorldMotionServices services;
  // The links point at the members above. Declared after them, they are undone first and never
  // point at a destroyed object.
  UpLink<WeaponMotionHost>::Scope hostLink{&host};
  UpLink<MotionTargets>::Scope targetsLink{&targets};
  UpLink<MotionServices>::Scope servicesLink{&services};
};

TEST_F(RealWeaponMotionTest, AGunBurstFliesItsMotionAndDetonatesOnItsTarget) {
  auto launcher = armed(1, {0, 0, 0}, ObjectTypes::FixedWeapon, 565);
  ASSERT_EQ(launcher->weaponHandler()->rack(0)->count(), 3u) << "the rack size of the record";
  Target target(makeEntityId(6, 1), {0, 400, 10});
  MWeapon* gun = weaponOf(*launcher);
  ASSERT_NE(gun, nullptr);
  ASSERT_NE(dynamic_cast<FixedWeaponMotion*>(gun->currentMotion()), nullptr);
  FireRequest request;
  request.target = &target;
  // Aimed past the target: the burst meets it at 1.0 s, before the end of its flight.
  request.aim.linVec = {0, 440, 10};
  gun->setTarget(request, now());
  gun->launch(now(), SixDegFreedom{Vector3(0, 0, 10), Orientation()}, {}, 0, WeaponEffect::kNormal);
  EXPECT_NE(gun->motionControl()->explodeEventId(), 0u) << "the impact event at the end of the flight";
  // At most 30 steps of 0.05 s, or 1.5 s. The full flight of 440 m at 400 m/s takes 1.1 s, so a
  // working burst ends the loop by itself and a stuck one fails the next check.
  for (int i = 0; i < 30 && gun->inAir(); ++i) advance(0.05);
  EXPECT_FALSE(gun->inAir());
  EXPECT_TRUE(gun->motionControl()->recordedHit());
  // The hit came before the end of the flight, so the impact event set at launch must be gone, or
  // it would go off for a burst already spent.
  EXPECT_EQ(gun->motionControl()->explodeEventId(), 0u);
  EXPECT_GT(target.damage(), 0.0f);
}

TEST_F(RealWeaponMotionTest, AWeaponFliesTheRecordOfItsOwnSubId) {
  struct Case {
    float p5;
    int subId;
    float speed;  // m/s of the burst
  };
  // Sub-id 1 is the record typed 1565, with 1000 m/s. Sub-id 3 has no record and flies the 400 m/s
  // of 565, yet the weapon still reports 3.
  const Case cases[] = {
      {0.0f, 0, 400.0f},  {1.0f, 1, 1000.0f}, {1.9f, 1, 1000.0f},
      // Truncated toward zero; a variant without a record flies the type's default.
      {-0.5f, 0, 400.0f}, {3.0f, 3, 400.0f},
      // Values from a hostile mission file name no variant.
      {std::nanf(""), 0, 400.0f}, {1.0e30f, 0, 400.0f}, {-1.0e30f, 0, 400.0f},
  };
  std::uint32_t seq = 1;
  for (const Case& c : cases) {
    ArmedObject launcher(makeEntityId(ObjectTypes::ArmedVehicle, seq++));
    launcher.motion()->setInitialPose(now(), Vector3(0, 0, 10), Orientation());
    launcher.status()->revive(0, nullptr);
    ASSERT_TRUE(launcher.weaponHandler()->addWeapon(ObjectTypes::FixedWeapon, 565, "Gun", 1.0f, 10.0f, 0, 0, c.p5, 0));
    MWeapon* gun = weaponOf(launcher);
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(host.weaponSubId(*gun), c.subId) << c.p5;
    FireRequest request;
    // The aim lies far beyond what half a second of flight covers, 500 m for the faster rounds, so
    // the burst is still flying where it is measured.
    request.aim.linVec = {0, 3000, 10};
    gun->setTarget(request, now());
    const SimTime start = now();
    gun->launch(start, SixDegFreedom{Vector3(0, 0, 10), Orientation()}, {}, 0, WeaponEffect::kNormal);
    // The motion is asked for a future time without advancing the clock. The launch was at y = 0,
    // so y is the distance flown.
    const float travelled = gun->motion()->location(start + 0.5).linVec.y;
    // The 5 percent margin allows 180 to 220 m for the default and 475 to 525 m for the variant,
    // so the two cannot be confused.
    EXPECT_NEAR(travelled, 0.5f * c.speed, 0.05f * c.speed) << c.p5;
  }
}

TEST_F(RealWeaponMotionTest, ATypeWithoutARecordGetsNoRack) {
  ArmedObject tank(makeEntityId(ObjectTypes::ArmedVehicle, 2));
  // Unlike the scripted services, which make up a record for an unknown type, the real table has
  // none for 590. The refusal leaves the handler able to take the gun rack afterwards.
  EXPECT_FALSE(tank.weaponHandler()->addWeapon(ObjectTypes::HomingWeapon, 590, "Missile", 1.0f, 10.0f, 0, 0, 0, 0));
  EXPECT_EQ(tank.weaponHandler()->rackCount(), 0u);
  EXPECT_TRUE(tank.weaponHandler()->addWeapon(ObjectTypes::FixedWeapon, 565, "Gun", 1.0f, 10.0f, 0, 0, 0, 0));
}

}  // namespace
