#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "entity/entity_id.h"
#include "mission/scenario_manager.h"
#include "motion/banked_turn_motion.h"
#include "motion/circle_motion.h"
#include "motion/mmotion.h"
#include "motion/motion_path.h"
#include "motion/path_motion.h"
#include "motion/run_away_motion.h"
#include "motion/straight_line_motion.h"
#include "motion/turn_to_point_motion.h"
#include "motion/vertical_profile_motion.h"
#include "motion/yaw_motion.h"
#include "motion_world.h"

namespace motion_test {
namespace {

constexpr float kPi = kPiF;

class YawMotionTest : public MotionWorld {};
class RunAwayTest : public MotionWorld {};
class FreezeResumeTest : public MotionWorld {};

TEST_F(YawMotionTest, ASiteSwingsToFaceItsTargetAndThenMayFire) {
  CEntity& site = addEntity(ObjectTypes::GunDish, {0, 0, 0});
  CEntity& target = addEntity(ObjectTypes::Vehicle, {-1000, 0, 0});  // a quarter turn to the left
  MMotion& unit = *site.motion();
  auto* yaw = dynamic_cast<YawMotion*>(unit.enterCombat(now(), &target));
  ASSERT_NE(yaw, nullptr);
  EXPECT_EQ(yaw->motionType(), MT_YAW_TO_TARGET);
  EXPECT_EQ(yaw->goodFireConditions(now()), 0);
  EXPECT_NE(yaw->updateEventId(), 0u);
  advance(0.01);  // the first aim runs at the start
  EXPECT_EQ(yaw->state()._turnSign, -1.0f);
  EXPECT_FLOAT_EQ(yaw->state()._yawAccel, -YawMotion::kCombatYawAccel);  // -0.1257 limited
  double firstOnTarget = -1.0;
  double previousUpdate = yaw->state()._lastUpdateTime;
  for (int step = 0; step < 120 && firstOnTarget < 0.0; ++step) {
    advance(0.5);
    if (yaw->state()._lastUpdateTime != previousUpdate) {
      EXPECT_NEAR(yaw->state()._lastUpdateTime - previousUpdate, 5.0, 1e-6);
      previousUpdate = yaw->state()._lastUpdateTime;
    }
    const float error = std::fabs(wrapAngleDifference(unit.location(now()).angVec.yaw.value(), -kPi / 2));
    if (yaw->goodFireConditions(now())) {
      firstOnTarget = now();
      EXPECT_LE(error, YawMotion::kOnTargetAngle);
    }
  }
  ASSERT_GT(firstOnTarget, 0.0);
  // Pointing at it, the site holds its heading.
  const float held = unit.location(now()).angVec.yaw.value();
  advance(2.0);
  EXPECT_FLOAT_EQ(unit.location(now()).angVec.yaw.value(), held);

  EXPECT_FALSE(yaw->targetIsPlayerAircraft());

  // A target straight ahead: on target at once, no turn. It is the player's aircraft here.
  CEntity& other = addEntity(ObjectTypes::Human, {0, 0, 0});
  CEntity& ahead = addEntity(ObjectTypes::Aircraft, {0, 500, 0});
  playerAircraftPtr = &ahead;
  ModelMotion* m = other.motion()->enterCombat(now(), &ahead);
  playerAircraftPtr = nullptr;
  EXPECT_TRUE(static_cast<YawMotion*>(m)->targetIsPlayerAircraft());
  EXPECT_EQ(m->goodFireConditions(now()), 1);
  advance(6.0);
  EXPECT_EQ(other.motion()->location(now()).angVec.yaw.value(), 0.0f);
}

TEST_F(YawMotionTest, AGoneTargetOrAStopLeavesNothingRunning) {
  CEntity& site = addEntity(ObjectTypes::IrSam, {0, 0, 0});
  CEntity* target = &addEntity(ObjectTypes::Aircraft, {300, 300, 500});
  auto* yaw = dynamic_cast<YawMotion*>(site.motion()->enterCombat(now(), target));
  ASSERT_NE(yaw, nullptr);
  advance(1.0);
  removeEntity(*target);
  for (int i = 0; i < 4; ++i) advance(5.0);  // aims at the world origin, no dangling target
  EXPECT_TRUE(std::isfinite(site.motion()->location(now()).angVec.yaw.value()));
  const std::uint32_t id = yaw->updateEventId();
  ASSERT_NE(id, 0u);
  site.motion()->stopAtCurrentLocation(now());
  EXPECT_FALSE(simUnitPtr->isScheduled(id));
  // Destroying a motion with its event queued takes the event with it.
  {
    MMotion unit(nullptr, EK_GROUND);
    auto& y = static_cast<YawMotion&>(*unit.setMotionType(MT_YAW_TO_TARGET_22));
    EXPECT_EQ(y.motionType(), MT_YAW_TO_TARGET_22);
    y.faceTarget(&site);
    unit.switchToPendingMotionAt(now(), poseAt(10, 0, 0), Vector3());
    ASSERT_NE(y.updateEventId(), 0u);
    const std::uint32_t queued = y.updateEventId();
    EXPECT_TRUE(simUnitPtr->isScheduled(queued));
    unit.setMotionType(MT_STATIONARY);
    unit.switchToPendingMotion(now());
    EXPECT_FALSE(simUnitPtr->isScheduled(queued));
  }
  // Without a target at all (no entity, no updates to come) the one aim turns to the
  // origin and stops there instead of spinning on.
  MMotion lone(nullptr, EK_HUMAN);
  auto* none = dynamic_cast<YawMotion*>(lone.enterCombat(now(), nullptr));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->updateEventId(), 0u);
  lone.switchToPendingMotionAt(now(), poseAt(0, -100, 0), Vector3());  // the origin lies ahead
  MMotion east(nullptr, EK_HUMAN);
  auto& e = static_cast<YawMotion&>(*east.setMotionType(MT_YAW_TO_TARGET));
  e.setMotionParams(nullptr, 0, 0.0f, 0.08725f, 0.08725f, 5.0);
  east.switchToPendingMotionAt(now(), poseAt(-100, 0, 0), Vector3());  // the origin lies east
  for (double later : {5.0, 60.0, 600.0}) {
    EXPECT_NEAR(east.location(now() + later).angVec.yaw.value(), later < 10.0 ? 1.0906f : kPi / 2, 1e-3) << later;
  }
  EXPECT_EQ(e.angVelocity(now() + 600.0).yaw.value(), 0.0f);
}

TEST_F(YawMotionTest, AzimuthTurnsInClosedForm) {
  const struct {
    float from;
    float toDegrees;
    float maxRate;
    float accel;
    double end;  // seconds after the start
  } cases[] = {
      {0.0f, 1.0f * 180.0f / kPi, 0.1745f, 0.08725f, 2.0 + (1.0 - 0.1745) / 0.1745},
      {0.0f, 0.1f * 180.0f / kPi, 0.1745f, 0.08725f, std::sqrt(2.0 * 0.1 / 0.08725)},
      // From 3.0 to -3.0 the short way, +0.283 rad through pi.
      {3.0f, -3.0f * 180.0f / kPi, 0.1745f, 0.08725f, 2.0 + (2 * kPi - 6.0 - 0.1745) / 0.1745},
      // No acceleration or no rate limit: the azimuth is taken at once.
      {0.0f, 90.0f, 0.1745f, 0.0f, 0.0},
      {0.0f, 90.0f, 0.0f, 0.08725f, 0.0},
  };
  for (const auto& c : cases) {
    MMotion unit(nullptr, EK_GROUND);
    auto& y = static_cast<YawMotion&>(*unit.setMotionType(MT_YAW));
    EXPECT_EQ(y.motionType(), MT_YAW);
    y.setMotionParams(nullptr, YawMode::kAzimuth, c.toDegrees, c.maxRate, c.accel, 5.0);
    unit.switchToPendingMotionAt(10.0, poseAt(0, 0, 0, 0.1f, 0.2f, c.from), Vector3());
    EXPECT_NEAR(y.state()._endTime - 10.0, c.end, 1e-3) << c.from << " " << c.toDegrees;
    EXPECT_EQ(y.location(10.0).angVec.yaw.value(), Angle(c.from).value());
    const float target = Angle(c.toDegrees * kPi / 180.0f).value();
    // Exactly at the start the held orientation answers; from the end on the azimuth.
    EXPECT_FLOAT_EQ(y.location(std::max(y.state()._endTime, 10.001)).angVec.yaw.value(), target) << c.from;
    EXPECT_FLOAT_EQ(y.location(10.0 + c.end + 100.0).angVec.yaw.value(), target);
    EXPECT_FLOAT_EQ(y.location(11.0).angVec.pitch.value(), 0.1f);
    EXPECT_EQ(y.angVelocity(10.0 + c.end + 1.0).yaw.value(), 0.0f);
    if (c.end > 0.0) {
      // Halfway through, the turn has gone part of the way in the short direction.
      const float mid = wrapAngleDifference(c.from, y.location(10.0 + c.end / 2).angVec.yaw.value());
      const float whole = wrapAngleDifference(c.from, target);
      EXPECT_GT(mid / whole, 0.2f) << c.from;
      EXPECT_LT(mid / whole, 0.8f) << c.from;
    }
  }
}

TEST_F(RunAwayTest, FleesAwayFromAMovingThreatUpToItsSpeed) {
  CEntity& threat = addEntity(ObjectTypes::Vehicle, {-200, 0, 0});
  auto& drive = static_cast<StraightLineMotion&>(*threat.motion()->setMotionType(MT_STRAIGHT_LINE));
  drive.setMotionParams(1.0, 20.0f);
  threat.motion()->switchToPendingMotionAt(now(), poseAt(-200, 0, 0), Vector3(20, 0, 0));
  CEntity& truck = addEntity(ObjectTypes::Vehicle, {0, 100, 0});
  auto& run = static_cast<RunAwayMotion&>(*truck.motion()->setMotionType(MT_RUN_AWAY));
  run.setMotionParams(&threat);
  const SimTime start = now();
  truck.motion()->switchToPendingMotion(start);
  EXPECT_NE(run.updateEventId(), 0u);
  EXPECT_NEAR(run.state().accelDuration, 10.198, 1e-3);
  // The first aim at the start points away from the threat at once.
  EXPECT_TRUE(nearVector(run.state().fleeDirection, Vector3(200, 100, 0).normalized(), 1e-5f));
  EXPECT_NEAR(run.absVelocity(start + 5.0), 49.03f, 1e-2);
  for (int i = 0; i < 30; ++i) {
    advance(0.5);
    // Each update aims away from where the threat is then.
    const Vector3 away = truck.motion()->location(run.state().lastUpdateTime).linVec -
                         threat.motion()->location(run.state().lastUpdateTime).linVec;
    EXPECT_TRUE(nearVector(run.state().fleeDirection, Vector3(away.x, away.y, 0).normalized(), 1e-3f)) << i;
  }
  EXPECT_NEAR(run.absVelocity(start + 10.1), 9.806f * 10.1f, 1e-3);
  EXPECT_LT(run.absVelocity(start + 10.1), RunAwayMotion::kTargetSpeed);
  EXPECT_EQ(run.absVelocity(start + 10.3), RunAwayMotion::kTargetSpeed);
  EXPECT_EQ(run.absVelocity(start + 100.0), RunAwayMotion::kTargetSpeed);
  EXPECT_EQ(truck.motion()->location(now()).linVec.z, 0.0f);  // on the ground
  EXPECT_NEAR(run.timeToPass(start + 20.0, 1000.0f), 1000.0 / RunAwayMotion::kTargetSpeed, 1e-6);
}

// Above the flee speed the phase still speeds up: for the time the gap would take at one
// g the entity gets faster, then it flies at the flee speed.
TEST_F(RunAwayTest, AFastStartRisesFurtherThenDropsToTheFleeSpeed) {
  CEntity& threat = addEntity(ObjectTypes::Aircraft, {1000, 0, 500});  // due east
  CEntity& heli = addEntity(ObjectTypes::Helicopter, {0, 0, 300});
  useTerrain(TestTerrain::slope(0.0f, 0.05f, 0.0f));
  auto& run = static_cast<RunAwayMotion&>(*heli.motion()->setMotionType(MT_RUN_AWAY));
  run.setMotionParams(&threat);
  const SimTime start = now();
  heli.motion()->switchToPendingMotionAt(start, poseAt(0, 0, 300), Vector3(0, 150, 0));
  EXPECT_TRUE(nearVector(run.state().fleeDirection, Vector3(-1, 0, 0), 1e-6f));
  EXPECT_NEAR(heli.motion()->location(start + 0.5).angVec.yaw.value(), -kPi / 2, 1e-5);
  EXPECT_NEAR(run.state().accelDuration, 5.099, 1e-3);
  EXPECT_NEAR(run.absVelocity(start + 2.0), 150.0f + 19.612f, 1e-3);
  EXPECT_NEAR(run.absVelocity(start + 5.0), 199.03f, 1e-2);
  EXPECT_EQ(run.absVelocity(start + 5.2), RunAwayMotion::kTargetSpeed);
  EXPECT_NEAR(run.linAcceleration(start + 1.0).dot(run.state().fleeDirection), 9.806f, 1e-4f);
  EXPECT_EQ(run.linAcceleration(start + 5.2), Vector3());
  // Between the first two updates the pose runs on at the rising speed: 1 s from the
  // start it is 150 + 9.806 / 2 m west.
  EXPECT_NEAR(heli.motion()->location(start + 1.0).linVec.x, -(150.0f + 4.903f), 1e-2f);
  // 300 m above the slope under every point of the flight.
  for (double e : {1.0, 4.0, 9.0}) {
    const Vector3 at = heli.motion()->location(start + e).linVec;
    EXPECT_NEAR(at.z - 0.05f * at.x, 300.0f, 1e-3) << e;
  }
}

TEST_F(RunAwayTest, WithoutAThreatItRunsNorthAndAStopHolds) {
  CEntity& threat = addEntity(ObjectTypes::Vehicle, {0, -100, 0});
  CEntity& man = addEntity(ObjectTypes::Human, {0, 0, 0});
  auto& run = static_cast<RunAwayMotion&>(*man.motion()->setMotionType(MT_RUN_AWAY));
  run.setMotionParams(&threat);
  removeEntity(threat);  // gone before the start
  const SimTime start = now();
  man.motion()->switchToPendingMotion(start);
  EXPECT_EQ(run.updateEventId(), 0u);
  EXPECT_TRUE(nearVector(run.state().fleeDirection, Vector3(0, 1, 0), 1e-6f));
  EXPECT_NEAR(man.motion()->location(start + 2.0).linVec.y, 9.806f * 2.0f, 1e-3);
  run.stopModelMotion(start + 2.0);
  const Vector3 held = run.location(start + 2.0).linVec;
  EXPECT_NEAR(held.y, 9.806f * 2.0f, 1e-3);
  EXPECT_EQ(run.location(start + 9.0).linVec, held);
  EXPECT_EQ(run.absVelocity(start + 9.0), 0.0f);
}

// Every class whose law is a closed form of time since its start: paused from t1 to t2,
// it answers at t2 + d what it answered at t1 + d without the pause.
TEST_F(FreezeResumeTest, FreezingShiftsEveryAnalyticLawByTheFrozenSpan) {
  auto path = std::make_unique<MotionPath>(3);
  path->setVertex(0, Vector3(0, 0, 50));
  path->setVertex(1, Vector3(0, 400, 50));
  path->setVertex(2, Vector3(300, 400, 80));
  path->buildLegs();
  const struct {
    const char* name;
    int code;
    int kind;
    std::function<void(ModelMotion&)> params;
    Vector3 velocity;
  } cases[] = {
      {"circle",
       MT_CIRCLE,
       EK_AIRCRAFT,
       [](ModelMotion& m) { static_cast<CircleMotion&>(m).setMotionParams(0.1f); },
       {0, 100, 0}},
      {"banked",
       MT_BANKED_TURN,
       EK_AIRCRAFT,
       [](ModelMotion& m) { static_cast<BankedTurnMotion&>(m).setMotionParams(0.1f, 90.0f); },
       {0, 100, 0}},
      {"to point",
       MT_TURN_TO_POINT,
       EK_AIRCRAFT,
       [](ModelMotion& m) { static_cast<TurnToPointMotion&>(m).setMotionParams(1.0f, Vector3(900, 200, 400)); },
       {0, 50, 0}},
      {"profile",
       MT_VERTICAL_PROFILE,
       EK_AIRCRAFT,
       [](ModelMotion& m) { static_cast<VerticalProfileMotion&>(m).setMotionParams(300.0f, 30.0); },
       {0, 100, 5}},
      {"path",
       MT_PATH,
       EK_GROUND,
       [&](ModelMotion& m) {
         static_cast<PathMotion&>(m).setMotionParams(path.get(), 1, PathVelocityType::kAccelerateInDuration,
                                                     PathEndType::kPathEnd, Vector3(), 40.0);
       },
       {0, 5, 0}},
      {"azimuth",
       MT_YAW,
       EK_GROUND,
       [](ModelMotion& m) {
         static_cast<YawMotion&>(m).setMotionParams(nullptr, YawMode::kAzimuth, 170.0f, 0.1f, 0.02f, 5.0);
       },
       {}},
      {"line",
       MT_STRAIGHT_LINE,
       EK_AIRCRAFT,
       [](ModelMotion& m) { static_cast<StraightLineMotion&>(m).setMotionParams(20.0, 200.0f); },
       {0, 100, 0}},
      {"run away", MT_RUN_AWAY, EK_HELICOPTER, [](ModelMotion&) {}, {0, 10, 0}},
  };
  const SimTime t1 = 7.0, t2 = 19.0;
  for (const auto& c : cases) {
    MMotion plain(nullptr, c.kind);
    MMotion paused(nullptr, c.kind);
    for (MMotion* unit : {&plain, &paused}) {
      c.params(*unit->setMotionType(c.code));
      unit->switchToPendingMotionAt(0.0, poseAt(0, 0, 300), c.velocity);
    }
    paused.currentMotion()->freezeMotion(t1);
    paused.currentMotion()->resumeMotion(t2);
    for (double d : {0.0, 0.5, 3.0, 11.0, 40.0}) {
      const SixDegFreedom a = plain.currentMotion()->location(t1 + d);
      const SixDegFreedom b = paused.currentMotion()->location(t2 + d);
      EXPECT_TRUE(nearVector(b.linVec, a.linVec, 1e-2f)) << c.name << " " << d;
      EXPECT_NEAR(b.angVec.yaw.value(), a.angVec.yaw.value(), 1e-4) << c.name << " " << d;
      EXPECT_NEAR(b.angVec.roll.value(), a.angVec.roll.value(), 1e-4) << c.name << " " << d;
      EXPECT_EQ(paused.currentMotion()->inMotion(t2 + d), plain.currentMotion()->inMotion(t1 + d)) << c.name;
    }
  }
}

}  // namespace
}  // namespace motion_test
