/*
 * Wrecks aircraft, helicopters, vehicles and boats in a simulated world and checks how they fall,
 * when they crash and what is cleaned up afterwards. A test starts the destruction motion either
 * through the unit's own startDestruction or through the fixture's destroy, which lets it choose
 * pose and velocity. Advancing the clock runs the motion's scheduled watcher, which reports smoke,
 * crash and kill to the linked DestructionServices. The fixture's recorder keeps those calls,
 * while poses are read straight from the motion for a given time.
 */
#include "motion/destruction_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entity/entity_id.h"
#include "kernel/motion_types.h"
#include "kernel/settings.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion_world.h"
#include "platform/paths.h"
#include "test_folder.h"

namespace {

using namespace motion_test;

constexpr float kDeg = 3.1415927f / 180.0f;

// Records the effect calls instead of carrying them out, so a test can count them. The entity
// pointers are borrowed and do not keep an entity alive.
class RecordingDestruction final : public DestructionServices {
 public:
  void queueExplosion(const SixDegFreedom& pose) override { queued.push_back(pose); }
  void addSmokeTrail(CEntity& entity, int kind) override { smoke.emplace_back(&entity, kind); }
  void removeSmokeTrails(CEntity& entity) override { smokeRemoved.push_back(&entity); }
  void crashExplosion(CEntity& entity, const SixDegFreedom& pose) override {
    crashes.push_back(pose);
    crashTimes.push_back(currentSimTime());
    (void)entity;
  }
  void markKilled(CEntity& entity) override { killed.push_back(&entity); }

  std::vector<SixDegFreedom> queued;
  std::vector<std::pair<CEntity*, int>> smoke;
  std::vector<CEntity*> smokeRemoved;
  std::vector<SixDegFreedom> crashes;
  std::vector<SimTime> crashTimes;
  std::vector<CEntity*> killed;
};

class DestructionMotionTest : public MotionWorld {
 protected:
  // Destroys the entity at the pose with the velocity, with the duration bounds of its kind.
  DestructionMotion& destroy(CEntity& entity, const SixDegFreedom& pose, const Vector3& velocity) {
    // The bounds go to the pending motion before the switch hands it pose and velocity and starts
    // it. The start time is kept so that tests can ask for poses relative to it.
    MMotion& unit = *entity.motion();
    auto* motion = dynamic_cast<DestructionMotion*>(unit.setMotionType(MT_DESTRUCTION));
    EXPECT_NE(motion, nullptr);
    double lower = 0.0, upper = 0.0;
    destructionBounds(unit.entityKind(), entity.objectType(), lower, upper);
    motion->setMotionParams(lower, upper);
    start = now();
    unit.switchToPendingMotionAt(start, pose, velocity);
    return *motion;
  }
  // Steps of 0.1 s for the given span.
  void run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10.0 + 0.5); ++i) advance(0.1);
  }

  RecordingDestruction recorder;
  // Declared after the recorder and therefore destroyed before it, so the link does not outlive
  // the object it points to.
  UpLink<DestructionServices>::Scope link{&recorder};
  SimTime start = 0.0;
};

TEST_F(DestructionMotionTest, ALevelAircraftDivesRollsAndCrashesOnce) {
  useTerrain(TestTerrain::flat(50.0f));
  CEntity& jet = addEntity(ObjectTypes::Aircraft, {0.0f, 0.0f, 1000.0f}, Orientation(0.0f, 0.0f, 0.7f));
  MMotion& unit = *jet.motion();
  DestructionMotion& wreck = *dynamic_cast<DestructionMotion*>(unit.startDestruction(now()));
  start = now();
  ASSERT_EQ(unit.currentMotionType(), MT_DESTRUCTION);
  EXPECT_EQ(recorder.queued.size(), 1u) << "the explosion where it was hit";
  EXPECT_EQ(wreck.lastTimeToUse(), start + 1.0e8) << "only the ground ends the fall";

  // Nose down at 18 degrees per second to -85, rolling at 180 degrees per second.
  EXPECT_NEAR(wreck.state().pitchTime, 85.0 / 18.0, 1e-4);
  const Orientation early = wreck.location(start + 1.0).angVec;
  EXPECT_NEAR(early.pitch, -18.0f * kDeg, 1e-4f);
  EXPECT_NEAR(std::fabs(early.roll), 180.0f * kDeg, 1e-3f);
  EXPECT_NEAR(early.yaw, 0.7f, 1e-5f);
  // The dive ends after 85 / 18 = 4.72 s; just before that the pitch is 4.72 * 18 = 84.96 degrees
  // down, and afterwards it stays at 85.
  EXPECT_NEAR(wreck.location(start + 4.72).angVec.pitch, -84.96f * kDeg, 1e-3f);
  EXPECT_NEAR(wreck.location(start + 6.0).angVec.pitch, -85.0f * kDeg, 1e-5f);
  EXPECT_NEAR(wreck.location(start + 6.0).angVec.yaw, 0.7f, 1e-5f);

  // It falls at 4 g, and the velocity says so too.
  EXPECT_NEAR(wreck.location(start + 2.0).linVec.z, 1000.0f - 2.0f * 39.224f, 0.01f);
  // At t = 2 s both t*t/2 and t are 2, so the drop in metres and the speed in m/s are the same
  // 78.448.
  EXPECT_NEAR(wreck.linVelocity(start + 2.0).z, -2.0f * 39.224f, 1e-3f);
  EXPECT_NEAR(wreck.linAcceleration(start + 2.0).z, -39.224f, 1e-4f);

  run(1.0);
  ASSERT_EQ(recorder.smoke.size(), 1u) << "smoke from the first watch high above the ground";
  EXPECT_EQ(recorder.smoke[0].second, DestructionMotion::kSmokeKind);
  run(9.0);
  ASSERT_EQ(recorder.crashes.size(), 1u);
  // After falling 950 m at 4 g the wreck does about 270 m/s, 27 m in a 0.1 s step, so looking at
  // the height once a step could easily miss this 2 m band.
  const float above = recorder.crashes[0].linVec.z - 50.0f;
  EXPECT_LE(above, 2.0f);
  EXPECT_GE(above, 0.0f);
  EXPECT_EQ(recorder.smoke.size(), 1u) << "the smoke is added once";
  EXPECT_EQ(recorder.smokeRemoved.size(), 1u);
  EXPECT_EQ(recorder.killed.size(), 1u);
  EXPECT_EQ(wreck.watcherId(), 0u);
  // The wreck lies on the ground at rest.
  EXPECT_FLOAT_EQ(unit.position(now() + 3.0).z, 50.0f);
  EXPECT_EQ(wreck.timeToPass(now() + 3.0, 10.0f), 1.0e8);
  EXPECT_EQ(wreck.inMotion(now()), 0);
}

TEST_F(DestructionMotionTest, AFlyerAlreadyOnTheGroundCrashesAtTheFirstWatch) {
  useTerrain(TestTerrain::flat(50.0f));
  for (int type : {ObjectTypes::Aircraft, ObjectTypes::Helicopter}) {
    // The assignment empties the lists but keeps the object at its address, so the link stays
    // good.
    recorder = RecordingDestruction();
    CEntity& flyer = addEntity(type, {0.0f, 0.0f, 51.0f});
    destroy(flyer, poseAt(0.0f, 0.0f, 51.0f), Vector3{0.0f, 50.0f, 0.0f});
    // At 51 m the flyer is 1 m above the ground, so even this very short step has to bring the
    // crash.
    advance(0.01);
    ASSERT_EQ(recorder.crashes.size(), 1u) << type;
    EXPECT_EQ(recorder.crashTimes[0], now()) << type;
    EXPECT_TRUE(recorder.smoke.empty()) << type;
    EXPECT_EQ(recorder.killed.size(), 1u) << type;
  }
}

TEST_F(DestructionMotionTest, AHelicopterFallsToTheReferenceLevelAndStaysThere) {
  // A deep valley: the wreck ends its fall at -10 m still far above the ground.
  useTerrain(TestTerrain::flat(-100.0f));
  CEntity& heli = addEntity(ObjectTypes::Helicopter, {0.0f, 0.0f, 490.0f});
  DestructionMotion& wreck = destroy(heli, poseAt(0.0f, 0.0f, 490.0f, 0.1f, 0.4f, 1.0f), Vector3{5.0f, 0.0f, 0.0f});
  // From 490 m down to -10 m is 500 m: sqrt(2 * 9.806 * 500) / 9.806 = 99.02 / 9.806 = 10.1 s. The
  // helicopter falls at 1 g, unlike the aircraft's 4 g.
  EXPECT_NEAR(wreck.state().duration, std::sqrt(19.612 * 500.0) / 9.806, 1e-3);
  EXPECT_NEAR(wreck.state().duration, 10.1, 0.01);
  const SimTime end = wreck.lastTimeToUse();
  EXPECT_NEAR(wreck.location(end - 0.01).angVec.roll, 0.0f, 0.01f) << "the roll levels out";
  EXPECT_NEAR(wreck.location(end).linVec.z, -10.0f, 0.01f);
  EXPECT_EQ(wreck.location(end + 5.0).angVec.roll.value(), 0.4f) << "the start orientation again";

  // Runs past the end at 10.1 s. The kill is still marked and the watcher still ends, though the
  // wreck hangs 90 m above the terrain and reports no crash.
  run(11.0);
  EXPECT_TRUE(recorder.crashes.empty()) << "no crash in the air";
  EXPECT_EQ(recorder.killed.size(), 1u);
  EXPECT_EQ(wreck.watcherId(), 0u);
  // The wreck stays at its end depth and at rest, however long one waits.
  EXPECT_NEAR(wreck.location(end + 1000.0).linVec.z, -10.0f, 0.01f);
  EXPECT_NEAR(wreck.location(end + 1000.0).linVec.x, wreck.location(end).linVec.x, 0.01f);
  EXPECT_EQ(wreck.linVelocity(end + 1.0).length(), 0.0f);

  // A climb of 25 m/s is taken as 10 m/s.
  CEntity& climber = addEntity(ObjectTypes::Helicopter, {0.0f, 0.0f, 490.0f});
  DestructionMotion& other = destroy(climber, poseAt(0.0f, 0.0f, 490.0f), Vector3{0.0f, 0.0f, 25.0f});
  EXPECT_FLOAT_EQ(other.state().startVelocity.z, 10.0f);
}

TEST_F(DestructionMotionTest, GroundWrecksDropOntoTheTerrainAndBoatsStay) {
  useTerrain(TestTerrain::flat(20.0f));
  CEntity& truck = addEntity(ObjectTypes::Vehicle, {0.0f, 0.0f, 22.0f});
  // The status's call: the unit draws the duration between the bounds of a vehicle.
  start = now();
  DestructionMotion& wreck = *dynamic_cast<DestructionMotion*>(truck.motion()->startDestruction(start));
  EXPECT_EQ(recorder.queued.size(), 1u);
  const double p = wreck.state().duration;
  EXPECT_GE(p, 0.5);
  EXPECT_LE(p, 1.0);
  // The duration is drawn at random, so the checks use times that hold for any draw: 0.49 s lies
  // before the lower bound of 0.5, and 1.0 s is the upper bound.
  EXPECT_EQ(wreck.inMotion(start + 0.49), 1);
  EXPECT_EQ(wreck.inMotion(start + 1.0), 0);
  EXPECT_NEAR(wreck.linVelocity(start + 0.4).z, -9.806f * 0.4f, 1e-4f);
  EXPECT_EQ(wreck.linVelocity(start + p + 0.01).length(), 0.0f);
  // Free fall would cover the 2 m to the ground in 0.64 s, which a longer draw exceeds, so the
  // height must be held at the terrain.
  for (double dt = 0.0; dt < 3.0; dt += 0.1) EXPECT_GE(wreck.location(start + dt).linVec.z, 20.0f) << dt;
  EXPECT_TRUE(recorder.smoke.empty());

  useTerrain(TestTerrain::flat(0.0f));
  CEntity& boat = addEntity(ObjectTypes::Boat, {0.0f, 0.0f, 0.0f});
  // The 8 m/s handed in here must not show up in the velocity: a boat stops where it was hit.
  DestructionMotion& hull = destroy(boat, poseAt(0.0f, 0.0f, 0.0f), Vector3{8.0f, 0.0f, 0.0f});
  EXPECT_EQ(hull.linVelocity(start + 0.3).length(), 0.0f);
  EXPECT_EQ(hull.linAcceleration(start + 0.3).length(), 0.0f);
  EXPECT_EQ(hull.location(start + 0.3).linVec.z, 0.0f);
}

TEST_F(DestructionMotionTest, TheWreckHidesItsCrewParts) {
  CEntity& jet = addEntity(ObjectTypes::Aircraft, {0.0f, 0.0f, 500.0f});
  MMotion& unit = *jet.motion();
  destroy(jet, poseAt(0.0f, 0.0f, 500.0f), zeroVector());
  for (int id : {15, 16, 17, 18, 39, 14, 19, 29}) {
    std::int32_t shown = 1;
    unit.animateSubpart(now(), id, &shown, nullptr, nullptr);
    EXPECT_EQ(shown, (id >= 15 && id <= 18) || id == 39 ? 0 : 1) << id;
  }
}

TEST_F(DestructionMotionTest, AMotionDeletedBeforeItsWatcherEndsCancelsIt) {
  CEntity& jet = addEntity(ObjectTypes::Aircraft, {0.0f, 0.0f, 3000.0f});
  DestructionMotion& wreck = destroy(jet, poseAt(0.0f, 0.0f, 3000.0f), zeroVector());
  ASSERT_NE(wreck.watcherId(), 0u);
  // Copied now, since removing the entity deletes the motion that holds the id.
  const std::uint32_t watcher = wreck.watcherId();
  removeEntity(jet);
  EXPECT_FALSE(simUnitPtr->isScheduled(watcher));
  run(1.0);  // nothing runs on the deleted motion
  EXPECT_TRUE(recorder.smoke.empty());
}

// The settings file's pitch margin: a usable value is taken, an unusable or absent one
// keeps the margin held so far.
TEST_F(DestructionMotionTest, ThePitchMarginComesFromTheSettings) {
  TestFolder folder("kov-destruction");
  const std::filesystem::path previousRoot = kov::platform::PathService::instance().root();
  kov::platform::PathService::instance().setRoot(folder.path());
  auto settle = [&](const std::string& value) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // cached table is dropped and the settings are read anew.
    std::ofstream(folder / "KOV.ibx") << "[FlightModel]\npitchEpsilon=" << value << "\n";
    releaseProfileTable();
    CEntity& jet = addEntity(ObjectTypes::Aircraft, {0.0f, 0.0f, 1000.0f});
    return destroy(jet, poseAt(0.0f, 0.0f, 1000.0f), zeroVector()).state().pitchTime;
  };
  EXPECT_NEAR(settle("10.0"), 80.0 / 18.0, 1e-4);
  // The expected 80 degrees rest on the 10 taken just before: 90 - 10 = 80. Falling back to a
  // margin of 5 would give 85.
  for (const char* unusable : {"0", "nan", "400", "-90"}) EXPECT_NEAR(settle(unusable), 80.0 / 18.0, 1e-4) << unusable;
  // This also puts the margin back to the 5 that the first test counts on; the margin outlives a
  // motion, so 10 would otherwise carry over.
  EXPECT_NEAR(settle("5.0"), 85.0 / 18.0, 1e-4);
  releaseProfileTable();
  kov::platform::PathService::instance().setRoot(previousRoot);
}

}  // namespace
