#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "entity/motion_target_directory.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/entity_name.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/dogfight_motion.h"
#include "motion/motion_geometry.h"
#include "motion/smart_chase_entity.h"
#include "motion/straight_line_motion.h"
#include "motion_world.h"
#include "platform/random.h"

namespace motion_test {
namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

Vector3 heading(float yaw, float speed) { return {speed * std::sin(yaw), speed * std::cos(yaw), 0.0f}; }

// The horizontal displacement from a to b (the altitude eases on its own law).
Vector3 horizontal(const Vector3& a, const Vector3& b) { return {b.x - a.x, b.y - a.y, 0.0f}; }

// The motion world with the entity framework's target look-up installed.
class ChaseWorld : public MotionWorld {
 protected:
  void TestBody() override {}

  // An aircraft flying straight and level along the yaw.
  CEntity& flyingTarget(const Vector3& at, float yaw, float speed) {
    CEntity& target = addEntity(ObjectTypes::Aircraft, at, Orientation(0.0f, 0.0f, yaw));
    MMotion& unit = *target.motion();
    static_cast<StraightLineMotion*>(unit.setMotionType(MT_STRAIGHT_LINE))->setMotionParams(0.0, speed);
    unit.switchToPendingMotionAt(now(), SixDegFreedom{at, Orientation(0.0f, 0.0f, yaw)}, heading(yaw, speed));
    return target;
  }

  // Puts the entity's unit on a chase motion of the code against the target and starts it
  // from the pose with the velocity along the yaw.
  template <class Motion = SmartChaseEntity>
  Motion& startChase(CEntity& chaser, CEntity* target, float speed, int code = MT_SMART_CHASE) {
    MMotion& unit = *chaser.motion();
    auto* motion = dynamic_cast<Motion*>(unit.setMotionType(code));
    EXPECT_NE(motion, nullptr);
    motion->startDogFight(target);
    const SixDegFreedom pose = unit.location(now());
    unit.switchToPendingMotionAt(now(), pose, heading(pose.angVec.yaw, speed));
    return *motion;
  }

  // Steps the scheduler in tenths of a second for the time.
  void fly(double seconds) {
    const int steps = static_cast<int>(std::lround(seconds * 10.0));
    for (int i = 0; i < steps; ++i) advance(0.1);
  }

  EntityMotionTargets targets;
  UpLink<MotionTargets>::Scope targetLink{&targets};
};

class SmartChaseTest : public ChaseWorld {};
class DogFightTest : public ChaseWorld {};

// Installs a scripted random source for the test's life.
class ScriptedDraws {
 public:
  explicit ScriptedDraws(std::vector<int> values) : _source(std::move(values)) {
    kov::platform::setRandomSource(&_source);
  }
  ~ScriptedDraws() { kov::platform::setRandomSource(nullptr); }

 private:
  kov::platform::ScriptedRandom _source;
};

TEST_F(SmartChaseTest, TheFactoryBuildsBothMotionsAndTheyAnswerTypeEighteen) {
  MMotion unit(nullptr, EK_AIRCRAFT);
  for (int code : {MT_SMART_CHASE, MT_DOGFIGHT, MT_DOGFIGHT_19}) {
    ModelMotion* motion = unit.setMotionType(code);
    ASSERT_NE(dynamic_cast<SmartChaseEntity*>(motion), nullptr) << code;
    EXPECT_EQ(dynamic_cast<DogFightMotion*>(motion) != nullptr, code != MT_SMART_CHASE) << code;
    EXPECT_EQ(motion->motionType(), MT_DOGFIGHT);
  }
}

// reachAzimuth from a chaser heading north at 500 m with the aircraft's 750 m turn radius.
TEST_F(SmartChaseTest, ReachAzimuthTurnsTheShortWayAndEndsOnTheNewAzimuth) {
  struct Case {
    const char* name;
    float startSpeed;
    float azimuth;
    float speed;
    int status;
    float radius;
    float turnTime;
  };
  const float turn170 = 170.0f * kDeg * 750.0f / 200.0f;
  const Case cases[] = {
      {"on course", 200.0f, 0.005f, 200.0f, 1, 0.0f, 0.0f},
      {"right 170", 200.0f, 170.0f * kDeg, 200.0f, 3, 750.0f, turn170},
      {"left 190 is right 170", 200.0f, -190.0f * kDeg, 200.0f, 3, 750.0f, turn170},
      {"left 90 while slowing", 200.0f, -90.0f * kDeg, 100.0f, 3, -750.0f, 90.0f * kDeg * 750.0f / 150.0f},
      {"standing", 0.0f, 1.0f, 0.0f, 1, 0.0f, 1.0e8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmartChaseEntity motion(EK_AIRCRAFT, nullptr);
    motion.startDogFight(nullptr);
    const SimTime t = now();
    motion.startModelMotion(t, poseAt(0.0f, -5000.0f, 500.0f), heading(0.0f, c.startSpeed));
    motion.advanceState(t);
    motion.reachAzimuth(t, c.azimuth, c.speed);
    motion.flipStates();
    const SmartChaseEntityState& r = motion.readState();
    EXPECT_EQ(r._motionStatus, c.status);
    EXPECT_FLOAT_EQ(r._turnRadius, c.radius);
    EXPECT_NEAR(r._turnTime, c.turnTime, 1e-3f * c.turnTime);
    if (c.status == 3) {
      // The speed ramps over the whole turn; 2 s after it the chaser is 2 s of its new
      // speed along the new azimuth from the arc's end, heading that way.
      EXPECT_FLOAT_EQ(r._finalVel, c.speed);
      const SixDegFreedom end = motion.location(t + r._turnTime);
      const SixDegFreedom later = motion.location(t + r._turnTime + 2.0);
      EXPECT_TRUE(nearVector(horizontal(end.linVec, later.linVec), heading(c.azimuth, 2.0f * c.speed), 0.05f));
      EXPECT_NEAR(wrapAngleDifference(later.angVec.yaw, c.azimuth), 0.0f, 1e-4f);
      EXPECT_NEAR(motion.absVelocity(t + r._turnTime + 2.0), c.speed, 1e-3f);
    } else if (c.turnTime == 0.0f) {
      EXPECT_FLOAT_EQ(r._location.angVec.yaw, c.azimuth);
      EXPECT_FLOAT_EQ(r._velRampTime, 5.0f);
    } else {
      EXPECT_FLOAT_EQ(r._velRampTime, 1.0e8f);
      EXPECT_EQ(r._velRate, 0.0f);
    }
  }
}

TEST_F(SmartChaseTest, TurnRadiiTowardAPointAndTheirBank) {
  struct Case {
    float range;
    float bearing;
    float radius;
  };
  const Case cases[] = {
      {4000.0f, 30.0f * kDeg, 4000.0f},    // a right turn through the point
      {4000.0f, -30.0f * kDeg, -4000.0f},  // a left one
      {500.0f, -30.0f * kDeg, 750.0f},     // tighter than the least radius: 750 to the right
      {4000.0f, 0.0f, 750.0f},             // dead ahead
  };
  SmartChaseEntity motion(EK_AIRCRAFT, nullptr);
  motion.startDogFight(nullptr);
  motion.startModelMotion(now(), poseAt(0.0f, 0.0f, 500.0f), heading(0.0f, 200.0f));
  motion.advanceState(now());
  for (const Case& c : cases) {
    const Vector3 point = heading(c.bearing, c.range) + Vector3(0.0f, 0.0f, 500.0f);
    EXPECT_NEAR(motion.setNewRadiusMotionTowardPoint(point), c.radius, 0.5f) << c.range << " " << c.bearing;
  }
  EXPECT_NEAR(SmartChaseEntity::rollForRadius(-1500.0f), -0.13333f, 1e-5f);
  EXPECT_EQ(SmartChaseEntity::rollForRadius(0.0f), 0.0f);
}

// The seeded engagement: script 0 entry 1 (10 s of chase), entry 2 (a 5 s left circle of
// twice the turn radius, ramping to 100 m/s), then entry 0 of a drawn script; while
// farther than 300 m the chaser flies 50 m/s faster than its target and closes in.
TEST_F(SmartChaseTest, FliesTheFirstScriptThenADrawnOneClosingOnItsTarget) {
  CEntity& target = flyingTarget({0.0f, 3000.0f, 600.0f}, 0.0f, 150.0f);
  CEntity& chaser = addEntity(ObjectTypes::Aircraft, {0.0f, 0.0f, 500.0f});
  const SimTime start = now();
  SmartChaseEntity& chase = startChase(chaser, &target, 150.0f);
  const float firstRange = chase.distanceToTarget(start);

  EXPECT_EQ(chase.readState()._curScript, 0);
  EXPECT_EQ(chase.readState()._curEntry, 1);
  EXPECT_NE(chase.updateEventId(), 0u);
  EXPECT_FLOAT_EQ(chase.readState()._finalVel, 200.0f);

  fly(9.9);
  EXPECT_EQ(chase.readState()._curEntry, 1);
  EXPECT_LT(chase.distanceToTarget(now()), firstRange - 250.0f);
  EXPECT_FLOAT_EQ(chase.readState()._finalVel, 200.0f);

  fly(0.1);  // 10 s: the circle
  const std::uint32_t lastChaseStep = chase.updateEventId();
  EXPECT_EQ(chase.readState()._curEntry, 2);
  EXPECT_EQ(chase.readState()._motionStatus, 2);
  EXPECT_FLOAT_EQ(chase.readState()._turnRadius, -1500.0f);
  EXPECT_FLOAT_EQ(chase.readState()._finalVel, 100.0f);
  EXPECT_FLOAT_EQ(chase.readState()._velRampTime, 4.0f);
  EXPECT_EQ(chase.updateEventId(), 0u);
  EXPECT_FALSE(simUnitPtr->isScheduled(lastChaseStep));

  // The seeded generator draws the next script.
  kov::platform::LinearCongruentialRandom expected(kSeed);
  const int drawn = std::min(static_cast<int>(expected.next() / 32767.0f * 4.0f), 4);
  fly(5.0);
  EXPECT_EQ(chase.readState()._curScript, drawn);
  EXPECT_EQ(chase.readState()._curEntry, 0);
  EXPECT_NE(chase.updateEventId(), 0u);
}

TEST_F(SmartChaseTest, TheDrawTruncatesSoOnlyTheTopValueGivesTheLastScript) {
  const int draws[][2] = {{32767, 4}, {32766, 3}, {24575, 2}, {0, 0}};
  CEntity& target = flyingTarget({0.0f, 3000.0f, 600.0f}, 0.0f, 150.0f);
  CEntity& chaser = addEntity(ObjectTypes::Aircraft, {0.0f, 0.0f, 500.0f});
  for (const auto& draw : draws) {
    ScriptedDraws source({draw[0]});
    SmartChaseEntity& chase = startChase(chaser, &target, 150.0f);
    fly(15.1);  // past entries 1 and 2
    EXPECT_EQ(chase.readState()._curScript, draw[1]) << draw[0];
    EXPECT_EQ(chase.readState()._curEntry, 0);
  }
}

// A rolling or climbing chaser is still moving: its shape must keep being placed.
TEST_F(SmartChaseTest, IsInMotionWhileItsBankIsStillEasing) {
  CEntity& target = flyingTarget({3000.0f, 0.0f, 600.0f}, 0.0f, 150.0f);
  CEntity& chaser = addEntity(ObjectTypes::Aircraft, {0.0f, 0.0f, 500.0f});
  SmartChaseEntity& chase = startChase(chaser, &target, 150.0f);
  const SimTime rolling = now() + 0.05;
  EXPECT_FALSE(chase.readState()._rollTrans.isDone(rolling));
  EXPECT_EQ(chase.inMotion(rolling), 1);
  EXPECT_EQ(chaser.motion()->currentInMotion(rolling), 1);
  chase.stopModelMotion(rolling);
  EXPECT_EQ(chase.inMotion(rolling + 1.0), 0);
}

// Over terrain 500 m high the heights above the ground are read as such: no jump at the
// first entry, and the chaser settles 15 m under its target, not 500 m over that.
TEST_F(SmartChaseTest, HeightsAboveTheTerrainAreTakenAboveTheGroundUnderThePoint) {
  useTerrain(TestTerrain::flat(500.0f));
  CEntity& target = flyingTarget({0.0f, 4000.0f, 900.0f}, 0.0f, 150.0f);
  CEntity& chaser = addEntity(ObjectTypes::Aircraft, {0.0f, 0.0f, 800.0f});
  SmartChaseEntity& chase = startChase(chaser, &target, 150.0f);
  EXPECT_EQ(chase.readState()._withTerrain, 1);
  EXPECT_NEAR(chase.location(now()).linVec.z, 800.0f, 0.01f);
  fly(9.5);
  EXPECT_NEAR(chase.location(now()).linVec.z, 885.0f, 3.0f);
}

// A target that is gone ends the chase: no step is left queued and the chaser flies on
// straight at its speed.
TEST_F(SmartChaseTest, ATargetThatIsGoneEndsTheChase) {
  auto target = std::make_unique<CEntity>();
  target->setEntityName(std::make_unique<EntityName>(target.get(), makeEntityId(ObjectTypes::Aircraft, 900)));
  target->setMotion(std::make_unique<MMotion>(target.get(), EK_AIRCRAFT));
  target->motion()->setInitialPose(now(), {0.0f, 5000.0f, 600.0f}, Orientation());
  CEntity& chaser = addEntity(ObjectTypes::Aircraft, {0.0f, 0.0f, 500.0f});
  SmartChaseEntity& chase = startChase(chaser, target.get(), 150.0f);
  fly(2.0);
  const std::uint32_t entry = chase.entryEventId();
  const std::uint32_t update = chase.updateEventId();
  ASSERT_NE(entry, 0u);
  ASSERT_NE(update, 0u);

  target.reset();
  fly(1.0);
  EXPECT_EQ(chase.entryEventId(), 0u);
  EXPECT_EQ(chase.updateEventId(), 0u);
  EXPECT_FALSE(simUnitPtr->isScheduled(entry));
  EXPECT_FALSE(simUnitPtr->isScheduled(update));
  const SmartChaseEntityState& r = chase.readState();
  EXPECT_EQ(r._motionStatus, 1);
  const SimTime ended = now();
  const SixDegFreedom here = chase.location(ended);
  const float speed = chase.absVelocity(ended);
  EXPECT_GT(speed, 100.0f);
  EXPECT_TRUE(nearVector(horizontal(here.linVec, chase.location(ended + 10.0).linVec),
                         heading(here.angVec.yaw, 10.0f * speed), 0.1f));
}

TEST_F(SmartChaseTest, RestartsDogfightCallsAndDeletionLeaveNoStepQueued) {
  CEntity& target = flyingTarget({0.0f, 3000.0f, 600.0f}, 0.0f, 150.0f);
  auto chase = std::make_unique<SmartChaseEntity>(EK_AIRCRAFT, nullptr);
  chase->startDogFight(&target);
  chase->startModelMotion(now(), poseAt(0.0f, 0.0f, 500.0f), heading(0.0f, 150.0f));
  std::uint32_t entry = chase->entryEventId();
  std::uint32_t update = chase->updateEventId();

  // A second start replaces the first start's steps.
  chase->startModelMotion(now(), poseAt(0.0f, 0.0f, 500.0f), heading(0.0f, 150.0f));
  EXPECT_FALSE(simUnitPtr->isScheduled(entry));
  EXPECT_FALSE(simUnitPtr->isScheduled(update));

  // A dogfight call drops the queued re-aim.
  update = chase->updateEventId();
  chase->startDogFight(&target);
  EXPECT_FALSE(simUnitPtr->isScheduled(update));
  EXPECT_EQ(chase->updateEventId(), 0u);

  entry = chase->entryEventId();
  EXPECT_TRUE(simUnitPtr->isScheduled(entry));
  chase.reset();
  EXPECT_FALSE(simUnitPtr->isScheduled(entry));
}

// --- Dogfight ---------------------------------------------------------------------------

// The own aircraft at the origin heading north at 1000 m; the target standing at a pose.
TEST_F(DogFightTest, DecidesBetweenChaseAndRunawayByRangeHeightAndAspect) {
  struct Case {
    const char* name;
    Vector3 at;
    float yaw;
    int state;
  };
  const Case cases[] = {
      {"astern on its nose at 3000 m", {0.0f, -3000.0f, 1000.0f}, 0.0f, 2},
      {"astern on its nose beyond 3000 m", {0.0f, -3000.1f, 1000.0f}, 0.0f, 1},
      {"150 m higher ahead", {0.0f, 1000.0f, 1150.0f}, 0.0f, 2},
      {"100 m higher ahead", {0.0f, 1000.0f, 1100.0f}, 0.0f, 1},
      {"astern 100 degrees off its nose", {0.0f, -1000.0f, 1000.0f}, 100.0f * kDeg, 1},
      {"astern 115 degrees off its nose, negative yaw", {0.0f, -1000.0f, 1000.0f}, -2.0f, 1},
      {"astern 30 degrees off its nose, negative yaw", {0.0f, -1000.0f, 1000.0f}, -30.0f * kDeg, 2},
      {"straight ahead", {0.0f, 1000.0f, 1000.0f}, 0.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEntity& target = addEntity(ObjectTypes::Aircraft, c.at, Orientation(0.0f, 0.0f, c.yaw));
    CEntity& own = addEntity(ObjectTypes::Aircraft, {0.0f, 0.0f, 1000.0f});
    DogFightMotion& dogfight = startChase<DogFightMotion>(own, &target, 200.0f, MT_DOGFIGHT);
    EXPECT_EQ(dogfight.selectDogfightState(now()), c.state);
  }
}

TEST_F(DogFightTest, FiresOnlyWithTheTargetInsideItsNoseCone) {
  for (const auto& [bearing, fire] : {std::pair{44.0f, 1}, {46.0f, 0}, {-44.0f, 1}, {-46.0f, 0}}) {
    CEntity& target = addEntity(ObjectTypes::Aircraft, heading(bearing * kDeg, 2000.0f) + Vector3(0, 0, 1000.0f));
    CEntity& own = addEntity(ObjectTypes::Aircraft, {0.0f, 0.0f, 1000.0f});
    DogFightMotion& dogfight = startChase<DogFightMotion>(own, &target, 200.0f, MT_DOGFIGHT);
    EXPECT_EQ(dogfight.goodFireConditions(now()), fire) << bearing;
  }
}

// Drawn runaway script 0 entry 0 with the target on its tail: the first step is runaway
// entry 1, turning directly away at the runaway speed; aircraft fly a level pitch target,
// helicopters one of their speed.
TEST_F(DogFightTest, RunsAwayFromATargetOnItsTailAndLevelsAircraftPitch) {
  ScriptedDraws source({0, 0});
  CEntity& target = addEntity(ObjectTypes::Aircraft, {500.0f, -1500.0f, 1000.0f}, Orientation(0.0f, 0.0f, 0.0f));
  CEntity& own = addEntity(ObjectTypes::Aircraft, {500.0f, 0.0f, 1000.0f});
  DogFightMotion& dogfight = startChase<DogFightMotion>(own, &target, 200.0f, MT_DOGFIGHT);
  const SmartChaseEntityState& r = dogfight.readState();
  EXPECT_EQ(r._dgftState, SmartChaseEntity::kRunawayState);
  EXPECT_EQ(r._curScript, 0);
  EXPECT_EQ(r._curEntry, 1);
  EXPECT_FLOAT_EQ(r._finalVel, 70.000061f);
  EXPECT_NEAR(std::sin(r._exitAzim), 0.0f, 1e-5f);  // north, away from the target astern
  EXPECT_NEAR(std::cos(r._exitAzim), 1.0f, 1e-5f);
  EXPECT_EQ(r._pitchTrans.to(), 0.0f);
  EXPECT_NE(dogfight.updateEventId(), 0u);

  // Without a target it works against the origin, 5 km ahead: a chase at 0 + 50 m/s.
  CEntity& helicopter = addEntity(ObjectTypes::Helicopter, {0.0f, -5000.0f, 300.0f});
  DogFightMotion& hover = startChase<DogFightMotion>(helicopter, nullptr, 50.0f, MT_DOGFIGHT_19);
  EXPECT_FLOAT_EQ(hover.readState()._finalVel, 50.0f);
  EXPECT_NEAR(hover.readState()._pitchTrans.to(), -0.215f, 1e-6f);
}

// The two motions differ in how they fly the same record: the dogfight keeps 50 m over
// the terrain in altitude mode (the smart chase 100 m) and fades its bank over 2 s after a
// planned turn (the smart chase over 5 s).
TEST_F(DogFightTest, KeepsHalfTheClearanceAndFadesItsBankFaster) {
  struct Case {
    const char* name;
    int code;
    float lowZ;
    float rollAfter1s;
    float rollAfter2s;
  };
  const Case cases[] = {{"smart chase", MT_SMART_CHASE, 100.0f, 0.48f, 0.36f},
                        {"dogfight", MT_DOGFIGHT, 50.0f, 0.3f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MMotion unit(nullptr, EK_HELICOPTER);
    auto& motion = dynamic_cast<SmartChaseEntity&>(*unit.setMotionType(c.code));
    const SimTime t = now();
    SmartChaseEntityState& w = motion.writeState();
    w._time = t;
    w._curVel = w._finalVel = 100.0f;
    w._velRampTime = 1.0e8f;
    w._motionStatus = 3;
    w._turnRadius = 500.0f;
    w._turnTime = 1.0f;
    w._rollTrans.restart(t, 0.6f, 0.6f);
    w._altTrans.restart(t, 49.0f, 49.0f);
    motion.flipStates();
    EXPECT_NEAR(motion.location(t).linVec.z, c.lowZ, 1e-3f);
    EXPECT_NEAR(motion.rollAt(t + 1.0), 0.6f, 1e-6f);
    EXPECT_NEAR(motion.rollAt(t + 2.0), c.rollAfter1s, 1e-5f);
    EXPECT_NEAR(motion.rollAt(t + 3.0), c.rollAfter2s, 1e-5f);
  }
}

// One engagement flown in a fresh world: the brain's combat switch against a target
// flying a straight line, the poses sampled every half second for a minute.
std::vector<SixDegFreedom> flyEngagement() {
  struct Engagement : ChaseWorld {
    std::vector<SixDegFreedom> run() {
      CEntity& target = flyingTarget({2000.0f, 2500.0f, 800.0f}, 90.0f * kDeg, 180.0f);
      CEntity& own = addEntity(ObjectTypes::Aircraft, {0.0f, 0.0f, 700.0f});
      own.motion()->enterCombat(now(), &target);
      EXPECT_NE(dynamic_cast<DogFightMotion*>(own.motion()->currentMotion()), nullptr);
      std::vector<SixDegFreedom> poses;
      for (int i = 0; i < 120; ++i) {
        fly(0.5);
        poses.push_back(own.motion()->location(now()));
      }
      return poses;
    }
  } world;
  return world.run();
}

TEST(DogFightReplayTest, TheSameSeedFliesTheSameEngagement) {
  const std::vector<SixDegFreedom> first = flyEngagement();
  const std::vector<SixDegFreedom> second = flyEngagement();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].linVec, second[i].linVec) << i;
    EXPECT_EQ(first[i].angVec.yaw.value(), second[i].angVec.yaw.value()) << i;
    EXPECT_EQ(first[i].angVec.roll.value(), second[i].angVec.roll.value()) << i;
  }
  // It went somewhere: the engagement is no standstill.
  EXPECT_GT(distance(first.front().linVec, first.back().linVec), 1000.0f);
}

}  // namespace
}  // namespace motion_test
