// The player's sensor suite driving its sensors, and the ground-emitter sensor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "cockpit/cockpit_display_data.h"
#include "cockpit/mcockpit.h"
#include "fake_sensor_world.h"
#include "fake_store_weapons.h"

namespace {

using Body = FakeSensorWorld::Body;
// Bodies hold their yaw in radians, while the cases are written in degrees.
constexpr float kDeg = kPiF / 180.0f;

// Bearings run clockwise from north, which is +y: 90 degrees gives (metres, 0). The default height
// equals the owner's, so a target is level with it unless the caller says otherwise, and metres is
// the horizontal distance.
Body ahead(float bearingDeg, float metres, std::int32_t type = 3, float height = 1000.0f) {
  Body b;
  b.at = {metres * std::sin(bearingDeg * kDeg), metres * std::cos(bearingDeg * kDeg), height};
  b.side = 2;
  b.objectType = type;
  return b;
}

// Builds a player's cockpit in a fake world and takes over the display data and the player pointer
// for one test. Members are destroyed in reverse order, so the cockpit goes before the link and
// the world.
class SensorSuiteTest : public ::testing::Test {
 protected:
  SensorSuiteTest() {
    // The display data is shared by the whole process; resetting it after this copy keeps counts
    // and flags of an earlier test out of the checks.
    saved = *cockpitDisplayDataPtr;
    *cockpitDisplayDataPtr = CockpitDisplayData{};
    Body own;
    own.at = {0.0f, 0.0f, 1000.0f};
    owner = world.add(own);
    cockpit = std::make_unique<MCockpit>(owner);
    // The world gets a plain pointer; the fixture keeps the ownership.
    world.body(owner).cockpit = cockpit.get();
    savedPlayer = playerCockpitPtr;
    playerCockpitPtr = cockpit.get();
    // The sensors come last, once the owner has its cockpit and the player pointer names it.
    suite().createSensors();
  }
  // This body runs before the members go, so the player pointer is put back while the cockpit it
  // named still exists.
  ~SensorSuiteTest() override {
    *cockpitDisplayDataPtr = saved;
    playerCockpitPtr = savedPlayer;
  }
  SensorSuite& suite() { return cockpit->sensors(); }
  // Wakes the suite in the search mode 4.
  void search() {
    // Stepping forward wakes the suite in mode 5, and stepping back reaches 4. The ASSERT returns
    // only from this helper, not from the calling test.
    suite().nextMode();
    suite().prevMode();
    ASSERT_EQ(suite().mode(), 4);
  }

  FakeSensorWorld world;
  UpLink<SensorWorld>::Scope link{&world};
  CEntity* owner = nullptr;
  std::unique_ptr<MCockpit> cockpit;
  CockpitDisplayData saved;
  MCockpit* savedPlayer = nullptr;
};

// The lock needs a designation: a scan alone gives a current track, and stepping to the next
// target designates it. The following update hands it to mode 2, the lock, and one more update
// shows the lock's single track.
TEST_F(SensorSuiteTest, ADesignatedTrackMovesTheSearchToTheLockAndALostLockBack) {
  search();
  CEntity* near = world.add(ahead(0.0f, 8000.0f));
  CEntity* far = world.add(ahead(5.0f, 12000.0f));
  suite().scanNow();
  suite().update();
  EXPECT_EQ(suite().mode(), 4) << "a track that is not designated stays in the search";
  EXPECT_EQ(cockpitDisplayDataPtr->_airTrackCount, 2);
  EXPECT_EQ(cockpitDisplayDataPtr->_airSensorKind, 4);
  EXPECT_TRUE(world.body(near).detected) << "the player's radar marks what it sees";

  // The body at 8000 m heads the table, so one step forward lands on the one at 12000 m.
  suite().nextTarget(true);
  EXPECT_EQ(suite().currentTarget(), far);
  suite().update();
  EXPECT_EQ(suite().mode(), 2);
  EXPECT_EQ(suite().currentTarget(), far);
  EXPECT_EQ(cockpit->sensorTarget(), far);
  suite().update();
  EXPECT_EQ(cockpitDisplayDataPtr->_airSensorKind, 2);
  EXPECT_EQ(cockpitDisplayDataPtr->_airTrackCount, 1);

  // The target turns away out of the sector: the lock lets go and the search resumes.
  world.body(far).at = ahead(120.0f, 12000.0f).at;
  // The mode is checked only after two updates, so the test does not fix which of them releases
  // the lock and which changes the mode.
  suite().update();
  suite().update();
  EXPECT_EQ(suite().mode(), 4);
  EXPECT_FALSE(suite().hasTarget());

  // Under boresight a lost lock returns to the boresight mode.
  world.body(far).at = ahead(2.0f, 6000.0f).at;
  suite().enterBoresight();
  EXPECT_EQ(suite().mode(), 3);
  suite().scanNow();
  suite().update();
  ASSERT_EQ(suite().mode(), 2) << "the boresight designates what it finds";
  // Status 5 takes the body out of consideration without moving it, so the lock is lost although
  // the target is still in the sector.
  world.body(far).status = 5;
  suite().update();
  suite().update();
  EXPECT_EQ(suite().mode(), 3);
}

// Two tracks are found, yet the update leaves mode 5 alone. Locking by key switches to mode 2
// within the call, with no update between, and a key that no body carries is refused.
TEST_F(SensorSuiteTest, TrackWhileScanNeverLocksByItselfButLocksByKey) {
  suite().nextMode();
  ASSERT_EQ(suite().mode(), 5);
  CEntity* target = world.add(ahead(0.0f, 8000.0f));
  world.add(ahead(3.0f, 9000.0f));
  suite().scanNow();
  suite().update();
  EXPECT_TRUE(suite().hasTarget()) << "any track counts in track-while-scan";
  EXPECT_EQ(suite().mode(), 5);
  EXPECT_TRUE(suite().lockByKey(world.body(target).key));
  EXPECT_EQ(suite().mode(), 2);
  EXPECT_EQ(suite().currentTarget(), target);
  EXPECT_FALSE(suite().lockByKey(12345u));
}

// The point takes its height from the terrain, here 50 m, because the caller gives only x and y.
// Designating it drops the tracked target, and the cockpit's target position is then the point.
TEST_F(SensorSuiteTest, DesignatingAPointReleasesTheLockAndStopMakesTheSuiteCold) {
  search();
  world.add(ahead(0.0f, 8000.0f));
  world.add(ahead(3.0f, 9000.0f));
  suite().scanNow();
  suite().nextTarget(true);
  ASSERT_TRUE(suite().hasTarget());
  world.ground = 50.0f;
  suite().designatePoint(1200, -300);
  EXPECT_FALSE(suite().hasTarget());
  EXPECT_TRUE(suite().pointDesignated());
  EXPECT_EQ(suite().designatedPoint(), Vector3(1200.0f, -300.0f, 50.0f));
  Vector3 aim;
  cockpit->targetPosition(&aim);
  EXPECT_EQ(aim, suite().designatedPoint());
  suite().releaseLock();
  EXPECT_FALSE(suite().pointDesignated());

  suite().stop();
  EXPECT_EQ(suite().mode(), 0);
  EXPECT_TRUE(suite().isCold());
  EXPECT_EQ(suite().currentTarget(), nullptr);
  suite().rangeStep(true);
  EXPECT_EQ(suite().mode(), 0) << "a sensor command in mode 0 is ignored";
  suite().nextMode();
  EXPECT_FALSE(suite().isCold()) << "the next mode operation starts it again";
  EXPECT_GE(suite().mode(), 4);
}

// The expanded flag depends on a picked point. The first toggle comes before one exists and leaves
// no trace; otherwise the later designation would show (1, 1) instead of (0, 1).
TEST_F(SensorSuiteTest, TheGroundMapShowsItsExpandedModeAndPickedPointOnlyInItsOwnPicture) {
  search();
  suite().toggleBand();
  ASSERT_EQ(suite().mode(), 7);
  suite().nextMode();
  ASSERT_EQ(suite().mode(), 8);
  const auto mapMode = [] {
    return std::pair{cockpitDisplayDataPtr->_radarMapExpanded, cockpitDisplayDataPtr->_radarMapTargetShown};
  };
  suite().togglePointFlag();
  suite().update();
  EXPECT_EQ(mapMode(), std::pair(0, 0)) << "without a picked point the map cannot expand";

  suite().designatePoint(1200, -300);
  suite().update();
  EXPECT_EQ(mapMode(), std::pair(0, 1)) << "the picked point shows on the normal map";
  suite().togglePointFlag();  // the page's mode button
  suite().update();
  EXPECT_EQ(mapMode(), std::pair(1, 1));

  // The moving-target picture of the same band shows neither.
  suite().prevMode();
  ASSERT_EQ(suite().mode(), 7);
  suite().update();
  EXPECT_EQ(mapMode(), std::pair(0, 0));
  suite().nextMode();
  suite().update();
  EXPECT_EQ(mapMode(), std::pair(1, 1)) << "back on the map the expanded mode holds";
  // Standby clears the picture itself, as no update follows before the check.
  suite().standby();
  EXPECT_EQ(mapMode(), std::pair(0, 0));
}

// The change is the old yaw minus the new: 179 - (-179) = 358 degrees, which wraps to -2. Without
// the wrap the display would jump by nearly a full turn.
TEST_F(SensorSuiteTest, TheYawChangeCrossesNorthWithoutAJump) {
  world.body(owner).yaw = 179.0f * kDeg;
  search();
  // This update records 179 degrees as the previous yaw for the next one to compare with.
  suite().update();
  world.body(owner).yaw = -179.0f * kDeg;
  suite().update();
  EXPECT_NEAR(cockpitDisplayDataPtr->_yawChange, -2.0f * kDeg, 1.0e-4f);
}

// The bearing is the own yaw minus the target's bearing, wrapped to half a turn: 170 - (-170) =
// 340 becomes -20, and -170 - 170 = -340 becomes 20. A target to the right is thus negative. A
// null target gives 0 for both bearing and closure.
TEST_F(SensorSuiteTest, BearingsAreRelativeToTheHeadingAndClosureIsPositiveWhileClosing) {
  struct Case {
    float ownYawDeg, targetBearingDeg, want;
  } const cases[] = {{0.0f, 0.0f, 0.0f}, {0.0f, 90.0f, -90.0f}, {170.0f, -170.0f, -20.0f}, {-170.0f, 170.0f, 20.0f}};
  CEntity* target = world.add(ahead(0.0f, 1000.0f));
  for (const Case& c : cases) {
    world.body(owner).yaw = c.ownYawDeg * kDeg;
    world.body(target).at = ahead(c.targetBearingDeg, 1000.0f).at;
    EXPECT_NEAR(cockpit->relativeBearing(target, nullptr), c.want * kDeg, 1.0e-4f)
        << c.ownYawDeg << " " << c.targetBearingDeg;
  }
  EXPECT_FLOAT_EQ(cockpit->relativeBearing(nullptr, nullptr), 0.0f);

  // Flying north at 100 m/s at a target ahead that stands still, then one that flies away faster.
  world.body(owner).yaw = 0.0f;
  world.body(owner).speed = 100.0f;
  world.body(target).at = ahead(0.0f, 1000.0f).at;
  world.body(target).speed = 0.0f;
  EXPECT_NEAR(cockpit->closureRate(target), 100.0f, 1.0e-3f);
  // The closure is now 100 - 150 = -50 m/s, negative because the gap grows.
  world.body(target).speed = 150.0f;
  EXPECT_NEAR(cockpit->closureRate(target), -50.0f, 1.0e-3f);
  EXPECT_FLOAT_EQ(cockpit->closureRate(nullptr), 0.0f);
}

// Of the five bodies two are listed, nearest first: 9500 m, then 10000 m. Of the two of type 8
// only the one named as a radar is taken, while the body of type 9 is listed with its name left at
// the default.
TEST_F(SensorSuiteTest, TheEmitterSensorListsEmittersAheadOnlyWhileOn) {
  RadarSubsystem& radar = cockpit->radar();
  Body sam = ahead(0.0f, 9000.0f, 8, 0.0f);
  sam.name = "SAM";
  Body radarSam = ahead(4.0f, 9500.0f, 8, 0.0f);
  radarSam.name = "SA-6 RADAR";
  world.add(sam);
  CEntity* emitter = world.add(radarSam);
  CEntity* irSam = world.add(ahead(-4.0f, 10000.0f, 9, 0.0f));
  world.add(ahead(16.0f, 8000.0f, 11, 0.0f));  // 16 degrees off the nose
  world.add(ahead(0.0f, 8000.0f, 5, 0.0f));    // a tank emits nothing

  // The emitter sensor serves the anti-radiation missile on the current station.
  FakeStoreWeapons weapons;
  weapons.player = owner;
  UpLink<StoreWeapons>::Scope weaponsScope{&weapons};
  ASSERT_TRUE(cockpit->sms().armStation(storesRecord(StoreKind::kAntiRadiation, "HARM", 1), 0));
  radar.scanNow();
  EXPECT_EQ(radar.trackTable().count, 0u) << "off: commands are ignored";
  // Switching on fills the table without a further scan call.
  radar.switchOn();
  const TrackTableBlock& found = radar.trackTable();
  ASSERT_EQ(found.count, 2u);
  EXPECT_EQ(found.records[0].entity, emitter);
  EXPECT_EQ(found.records[1].entity, irSam);
  EXPECT_EQ(radar.update(), 1);
  EXPECT_EQ(cockpitDisplayDataPtr->_groundTrackCount, 2);
  EXPECT_EQ(cockpitDisplayDataPtr->_groundPictureHidden, 0);

  // Five steps are more than the range has room for: the index stops at 3 going up and at 1 coming
  // down.
  for (int i = 0; i < 5; ++i) radar.rangeStep(true);
  EXPECT_EQ(radar.rangeIndex(), 3);
  for (int i = 0; i < 5; ++i) radar.rangeStep(false);
  EXPECT_EQ(radar.rangeIndex(), 1);

  // Switched off it keeps its tracks and shows them hidden; a stop while on clears them.
  radar.switchOff();
  EXPECT_EQ(radar.trackTable().count, 2u);
  EXPECT_EQ(cockpitDisplayDataPtr->_groundHasTrack, 0);
  EXPECT_EQ(cockpitDisplayDataPtr->_groundPictureHidden, 1);
  EXPECT_EQ(radar.target(), nullptr);
  radar.switchOn();
  radar.stop();
  EXPECT_EQ(radar.trackTable().count, 0u);
}

}  // namespace
