// The sensor base, its track table and the sensor kinds against a world of placed bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "cockpit/mcockpit.h"
#include "cockpit/sensor_kinds.h"
#include "fake_sensor_world.h"

namespace {

using Body = FakeSensorWorld::Body;

// The detection limit is counted with this factor: 40 * kNm is 74160 m. The range steps come from
// rangeMetres, whose mile is slightly shorter, with 9259.372 m for 5 nm.
constexpr float kNm = Sensor::kDetectionNm;
constexpr float kDeg = kPiF / 180.0f;

// The base sensor with a table of its own: air search, 60 degrees each side, 40 nm.
class PlainSensor final : public Sensor {
 public:
  // A null queue makes the sensor use its own table. The range index sets how far the query
  // reaches while detection stays at 40 nm, so an index of 5 asks for bodies beyond the detection
  // limit.
  explicit PlainSensor(std::uint32_t capacity = 15, std::int32_t rangeIndex = 4) : Sensor(nullptr, capacity, false) {
    setRanges(rangeIndex, 6, 40);
    setHalfAngle(60.0f);
  }
  std::int32_t kind() const override { return 4; }
  // With refused left null every record passes; setting it shuts out that one entity.
  bool canTrack(const ContactRecord& record) override { return refused == nullptr || record.entity != refused; }
  CEntity* refused = nullptr;
};

// A body at a bearing (degrees from north) and distance from the owner, at a height.
Body at(float bearingDeg, float metres, float height = 1000.0f, std::int32_t side = 2) {
  Body b;
  b.at = {metres * std::sin(bearingDeg * kDeg), metres * std::cos(bearingDeg * kDeg), height};
  b.side = side;
  return b;
}

// Holds a world with the owner at 1000 m and one sensor for it. The player pointer is copied when
// the members are built and put back at the end, so a test may replace it.
class SensorTest : public ::testing::Test {
 protected:
  SensorTest() {
    Body own;
    own.at = {0.0f, 0.0f, 1000.0f};
    owner = world.add(own);
    sensor.setOwner(owner);
  }
  ~SensorTest() override { playerCockpitPtr = savedPlayer; }
  // The entities of the published table, in order.
  std::vector<CEntity*> listed(Sensor& s) {
    std::vector<CEntity*> out;
    const TrackTableBlock& block = s.trackTable();
    // The walk stops at fifteen records, the largest capacity these tests use, even if the count
    // were larger.
    for (std::uint32_t i = 0; i < block.count && i < 15; ++i) out.push_back(block.records[i].entity);
    return out;
  }
  // A target with a cockpit, so that its locks can be counted.
  CEntity* cockpitTarget(const Body& body) {
    CEntity* e = world.add(body);
    // The vector owns the cockpits and the body holds a plain pointer. Growth of the vector moves
    // the owning pointers but not the cockpits, so pointers handed out earlier stay valid.
    cockpits.push_back(std::make_unique<MCockpit>(e));
    world.body(e).cockpit = cockpits.back().get();
    return e;
  }
  // The target needs a cockpit, as cockpitTarget gives it, because its locks are read through that
  // pointer without a check.
  static bool lockedBy(CEntity* target, FakeSensorWorld& w, CEntity* by) {
    const auto& locks = w.body(target).cockpit->radarLocks();
    return std::find(locks.begin(), locks.end(), by) != locks.end();
  }

  FakeSensorWorld world;
  UpLink<SensorWorld>::Scope link{&world};
  std::vector<std::unique_ptr<MCockpit>> cockpits;
  CEntity* owner = nullptr;
  PlainSensor sensor;
  MCockpit* savedPlayer = playerCockpitPtr;
};

TEST_F(SensorTest, TheTableHoldsTheNearestFirstUpToItsCapacity) {
  // Twenty targets ahead, scattered in distance: the fifteen nearest stay, nearest first.
  std::vector<CEntity*> byDistance;
  // Since 7 and 20 share no factor, (i * 7) % 20 takes each value from 0 to 19 once. The distances
  // run from 2000 to 11500 m in mixed order without ties, at bearings from -10 to 10 degrees.
  for (int i = 0; i < 20; ++i)
    byDistance.push_back(
        world.add(at(static_cast<float>(i % 5) * 5.0f - 10.0f, 2000.0f + static_cast<float>((i * 7) % 20) * 500.0f)));
  // The expected order comes from the placed positions and owes nothing to the sensor's own
  // ranking.
  std::sort(byDistance.begin(), byDistance.end(), [&](CEntity* a, CEntity* b) {
    return distance(world.body(a).at, {0, 0, 1000}) < distance(world.body(b).at, {0, 0, 1000});
  });
  sensor.scan();
  const std::vector<CEntity*> want(byDistance.begin(), byDistance.begin() + 15);
  EXPECT_EQ(listed(sensor), want);
  EXPECT_EQ(sensor.currentEntity(), want.front()) << "the head becomes the current track";
  // The query sphere lies half a range ahead at the owner's altitude.
  EXPECT_FLOAT_EQ(world.lastRadius, rangeMetres(4) * 0.5f);
  // With its centre half the range ahead and half the range as radius, the sphere reaches from the
  // owner to the full range.
  EXPECT_NEAR(world.lastCentre.y, rangeMetres(4) * 0.5f, 1.0f);
  EXPECT_FLOAT_EQ(world.lastCentre.z, 1000.0f);

  // A scan with no candidate left publishes an empty table and releases the track.
  CEntity* locked = sensor.currentEntity();
  for (CEntity* e : byDistance) world.body(e).status = 5;
  sensor.scan();
  EXPECT_EQ(sensor.trackTable().count, 0u);
  EXPECT_EQ(sensor.currentTrack(), nullptr);
  (void)locked;
}

// The rules a candidate must pass, one case each: a target 20 km ahead unless the case
// moves it, with the owner's radar 40 nm (74160 m).
TEST_F(SensorTest, EachScanRuleKeepsOrDropsTheCandidate) {
  // Each flag changes one thing around the target: ownEcm turns on the owner's jamming,
  // playerTargetSilent makes the target the player, with a cockpit whose sensors are not created
  // here, and ridge puts high ground between the two.
  struct Case {
    const char* what;
    Body target;
    bool ownEcm;
    bool playerTargetSilent;
    bool ridge;
    bool listed;
  };
  // The limit is 37080 m with own ECM, between the cases at 44496 and 29664, and 51912 m for a
  // silent player, between those at 55620 and 48204.
  const float r = 40.0f * kNm;
  // Only the height sets this body apart from the first case, so the height alone must cause the
  // drop.
  Body friendOnGround = at(0.0f, 20000.0f, 20.0f);
  const Case cases[] = {
      {"in range and sector", at(0.0f, 20000.0f), false, false, false, true},
      {"beyond the detection range", at(0.0f, r + 500.0f), false, false, false, false},
      {"outside the 60 degree sector", at(70.0f, 20000.0f), false, false, false, false},
      {"20 m above the ground", friendOnGround, false, false, false, false},
      {"behind a ridge", at(90.0f, 20000.0f, 100.0f), false, false, true, false},
      {"own ECM: beyond half the range", at(0.0f, 0.6f * r), true, false, false, false},
      {"own ECM: inside half the range", at(0.0f, 0.4f * r), true, false, false, true},
      {"player's radar off: beyond 0.7 of the range", at(0.0f, 0.75f * r), false, true, false, false},
      {"player's radar off: inside 0.7 of the range", at(0.0f, 0.65f * r), false, true, false, true},
  };
  for (const Case& c : cases) {
    // A new world and link for each case keep the bodies of earlier cases out of the scan.
    FakeSensorWorld w;
    UpLink<SensorWorld>::Scope scope{&w};
    Body own;
    own.at = {0.0f, 0.0f, 1000.0f};
    // The ridge case looks east, so its target at 90 degrees is dead ahead and cannot fail on the
    // sector rule instead.
    own.yaw = c.ridge ? 90.0f * kDeg : 0.0f;
    own.ecm = c.ownEcm;
    CEntity* o = w.add(own);
    CEntity* t = w.add(c.target);
    std::unique_ptr<MCockpit> playerCockpit;
    if (c.playerTargetSilent) {
      playerCockpit = std::make_unique<MCockpit>(t);
      playerCockpitPtr = playerCockpit.get();
    }
    w.ridge = c.ridge;
    // The sight line falls from 1000 m to 100 m over 20000 m and passes x = 10000 at 550 m, below
    // the ridge top of 800 m.
    w.ridgeX = 10000.0f;
    w.ridgeTop = 800.0f;
    PlainSensor s;
    s.setOwner(o);
    s.scan();
    EXPECT_EQ(s.trackTable().count, c.listed ? 1u : 0u) << c.what;
    // The pointer goes back before playerCockpit is destroyed at the end of the pass.
    playerCockpitPtr = savedPlayer;
  }
}

// A target that jams alone is found at 1.05 of the range, 77868 m, where a quiet one is dropped.
// The owner's jamming alone cuts the reach to between 0.45 and 0.55 of the range. When both jam,
// the cut lies between 0.75 and 0.85.
TEST_F(SensorTest, JammingTargetsAreFoundAtAnyDistanceAndJammedOwnersSeeLess) {
  const float r = 40.0f * kNm;
  struct Case {
    bool ownEcm, targetEcm;
    float fraction;
    bool listed;
  } const cases[] = {{true, true, 0.75f, true},    {true, true, 0.85f, false}, {false, true, 1.05f, true},
                     {false, false, 1.05f, false}, {true, false, 0.45f, true}, {true, false, 0.55f, false}};
  for (const Case& c : cases) {
    FakeSensorWorld w;
    UpLink<SensorWorld>::Scope scope{&w};
    Body own;
    own.at = {0.0f, 0.0f, 1000.0f};
    own.ecm = c.ownEcm;
    CEntity* o = w.add(own);
    Body target = at(0.0f, c.fraction * r);
    target.ecm = c.targetEcm;
    w.add(target);
    PlainSensor s(15, 5);  // the 80 nm query sphere reaches past the detection range
    s.setOwner(o);
    s.scan();
    EXPECT_EQ(s.trackTable().count, c.listed ? 1u : 0u)
        << "own ECM " << c.ownEcm << ", target ECM " << c.targetEcm << ", at " << c.fraction;
  }
}

// The nearest body becomes the current track and is the only one told of a lock.
TEST_F(SensorTest, TheCurrentTrackIsLockedEveryScanAndReleasedWhenItLeavesTheSector) {
  CEntity* near = cockpitTarget(at(0.0f, 10000.0f));
  CEntity* far = cockpitTarget(at(10.0f, 30000.0f));
  sensor.scan();
  ASSERT_EQ(sensor.currentEntity(), near);
  EXPECT_TRUE(lockedBy(near, world, owner));
  EXPECT_FALSE(lockedBy(far, world, owner));
  // Takes the lock away at the target's end only, so the sensor's next scan has to renew it.
  world.body(near).cockpit->onRadarUnlock(owner, false);
  sensor.scan();
  EXPECT_TRUE(lockedBy(near, world, owner)) << "every scan sends the lock again";

  // Beyond the detection range but still in the query sphere and the sector: it stays.
  world.body(near).at = at(0.0f, 40.0f * kNm + 2000.0f).at;
  sensor.scan();
  // The current track need not be the head of the table: far now leads at 30000 m, and near stays
  // current from second place.
  EXPECT_EQ(sensor.currentEntity(), near);
  EXPECT_EQ(listed(sensor), (std::vector<CEntity*>{far, near})) << "kept, ranked where it is now";

  // Out of the sector: the scan ends with no track even though another was found.
  world.body(near).at = at(90.0f, 20000.0f).at;
  sensor.scan();
  EXPECT_EQ(sensor.currentTrack(), nullptr);
  EXPECT_FALSE(lockedBy(near, world, owner));
  EXPECT_EQ(listed(sensor), (std::vector<CEntity*>{far}));
}

// The table order is a, b, c by distance, and stepping follows it in both directions. A step also
// moves the lock: the new entity receives it and the one left behind loses it.
TEST_F(SensorTest, SteppingWrapsSkipsRefusedRecordsAndSelectingDesignates) {
  CEntity* a = cockpitTarget(at(0.0f, 5000.0f));
  CEntity* b = cockpitTarget(at(0.0f, 10000.0f));
  CEntity* c = cockpitTarget(at(0.0f, 15000.0f));
  sensor.scan();
  ASSERT_EQ(sensor.currentEntity(), a);
  std::vector<CEntity*> forward;
  for (int i = 0; i < 3; ++i) {
    sensor.nextTarget(true);
    forward.push_back(sensor.currentEntity());
  }
  EXPECT_EQ(forward, (std::vector<CEntity*>{b, c, a}));
  sensor.nextTarget(false);
  EXPECT_EQ(sensor.currentEntity(), c) << "backward from the head wraps to the tail";
  EXPECT_TRUE(lockedBy(c, world, owner));
  EXPECT_FALSE(lockedBy(a, world, owner));

  sensor.refused = a;
  // From the tail c the step wraps to a, which canTrack refuses, and goes on to b.
  sensor.nextTarget(true);
  EXPECT_EQ(sensor.currentEntity(), b) << "the refused head is stepped over";
  sensor.refused = nullptr;

  EXPECT_TRUE(sensor.selectByKey(world.body(c).key, true));
  EXPECT_EQ(sensor.currentEntity(), c);
  EXPECT_TRUE(sensor.hasTrack());
  EXPECT_FALSE(sensor.selectByKey(999u, true));
  // hasTrack answers for a designated track, so it turns false here.
  sensor.releaseDesignation();
  EXPECT_FALSE(sensor.hasTrack());

  // With one published record stepping does nothing.
  world.body(a).status = world.body(b).status = 5;
  sensor.scan();
  ASSERT_EQ(sensor.trackTable().count, 1u);
  sensor.nextTarget(true);
  EXPECT_EQ(sensor.currentEntity(), c);
}

// Without the stop, eight steps up from 1 would reach 9. The range grows 32-fold between the ends,
// from 5 to 160 nm, and an index past the last one yields 0 metres.
TEST_F(SensorTest, RangeStepsStopAtTheirEnds) {
  PlainSensor s(15, 1);
  s.rangeStep(false);
  EXPECT_EQ(s.rangeIndex(), 1);
  for (int i = 0; i < 8; ++i) s.rangeStep(true);
  EXPECT_EQ(s.rangeIndex(), 6);
  EXPECT_FLOAT_EQ(rangeMetres(1), 9259.372f);
  EXPECT_FLOAT_EQ(rangeMetres(6), 296299.9f);
  EXPECT_FLOAT_EQ(rangeMetres(7), 0.0f);
}

// For the air search the second constructor argument is the highest index, not the starting one,
// which is 4.
TEST_F(SensorTest, TheSuiteKindsStartAtTheirRangesAndFilterTheirClasses) {
  ContactQueue table(15);
  EXPECT_EQ(BoresightSensor(&table, 2, 10).rangeIndex(), 2);
  EXPECT_EQ(AirSearchSensor(&table, 6, 90).rangeIndex(), 4);
  EXPECT_EQ(AirSearchSensor(&table, 6, 90).maxRangeIndex(), 6);

  // The moving-target mode ignores a parked vehicle; the ground map lists it.
  Body parked = at(0.0f, 8000.0f, 0.0f);
  parked.objectType = 6;
  parked.speed = 0.0f;
  Body driving = parked;
  driving.at.x = 300.0f;
  driving.speed = 12.0f;
  world.add(parked);
  CEntity* moving = world.add(driving);
  world.add(at(0.0f, 9000.0f));  // an aircraft, not a ground target
  MovingGroundSensor mti(&table, 4, 30);
  mti.setOwner(owner);
  mti.scan();
  EXPECT_EQ(listed(mti), (std::vector<CEntity*>{moving}));
  GroundSensor map(&table, 4, 40);
  map.setOwner(owner);
  map.scan();
  // Both vehicles are listed and the aircraft is not: the map ignores speed but still filters by
  // class.
  EXPECT_EQ(listed(map).size(), 2u);
  EXPECT_FLOAT_EQ(world.lastCentre.z, 1000.0f) << "ground search: terrain height plus the owner's altitude";
}

// The lock takes over the search's current record and designates it, and its scans then follow
// that target. One scan may move the range several steps, from 4 down to 1 and later from 1 up to
// 5.
TEST_F(SensorTest, TheLockFollowsItsTargetStepsTheRangeAndReleasesBeyondReach) {
  ContactQueue table(15);
  AirSearchSensor search(&table, 6, 90);
  LockSensor lock(&table, 6, 90);
  search.setOwner(owner);
  lock.setOwner(owner);
  CEntity* target = cockpitTarget(at(0.0f, 3000.0f));
  search.scan();
  lock.setTrack(search.currentTrack());
  lock.designateCurrent();
  ASSERT_TRUE(lock.hasTrack());
  EXPECT_EQ(lock.rangeIndex(), 4);
  // The range steps down while the target is nearer than a third of it. At index 1 a third is 3086
  // m, still more than 3000, so it is the lowest index that ends the descent.
  lock.scan();
  EXPECT_EQ(lock.rangeIndex(), 1) << "3 km is below a third of 5 nm still";
  EXPECT_EQ(lock.trackTable().count, 1u);
  EXPECT_FLOAT_EQ(lock.currentTrack()->priority, 3000.0f) << "the lock keeps the distance";

  world.body(target).at = at(0.0f, 60000.0f).at;
  // Three quarters of 40 nm is about 55556 m, less than 60000, while for 80 nm it is about 111112
  // m, so the climb ends at index 5.
  lock.scan();
  EXPECT_EQ(lock.rangeIndex(), 5) << "60 km: past three quarters of 40 nm, within those of 80 nm";
  // The reach is the 90 nm given as the last constructor argument; 100 m past it the target is
  // dropped and its cockpit loses the lock.
  world.body(target).at = at(0.0f, 90.0f * kNm + 100.0f).at;
  lock.scan();
  EXPECT_FALSE(lock.hasTrack());
  EXPECT_FALSE(lockedBy(target, world, owner));
}

// The owner's type decides both the range index and the table size. A type without an entry, such
// as 12, returns false.
TEST_F(SensorTest, TheBrainSensorSeesEnemiesAllRoundAndCopiesOnlyItsTable) {
  std::int32_t index = 0;
  std::uint32_t capacity = 0;
  struct Size {
    std::int32_t type, index;
    std::uint32_t capacity;
  } const sizes[] = {{5, 1, 5}, {9, 1, 5}, {8, 3, 5}, {10, 2, 5}, {16, 2, 5}, {28, 4, 10}};
  for (const Size& s : sizes) {
    ASSERT_TRUE(BrainSensor::sizeForOwner(s.type, &index, &capacity)) << s.type;
    EXPECT_EQ(index, s.index) << s.type;
    EXPECT_EQ(capacity, s.capacity) << s.type;
  }
  EXPECT_FALSE(BrainSensor::sizeForOwner(12, &index, &capacity));

  // A ground site of range index 2: eight enemies all round, one friend nearest of all.
  world.body(owner).at.z = 0.0f;
  world.body(owner).objectType = 10;
  world.body(owner).typeCode = 350;  // 5 nm
  BrainSensor brain(nullptr, 2, 5);
  brain.setOwner(owner);
  EXPECT_EQ(brain.detectionRangeNm(), 5);
  // At 500 m the friend would head the table if sides were not compared.
  CEntity* friendly = world.add(at(0.0f, 500.0f, 1000.0f, 1));
  std::vector<CEntity*> enemies;
  // Bearings step by 45 degrees round the owner, so bodies beside and behind it have to be found
  // as well. The distances of 1000 to 1700 m lie well inside 5 nm, which leaves the capacity of 5
  // as the limit.
  for (int i = 0; i < 8; ++i) {
    Body b = at(static_cast<float>(i) * 45.0f, 1000.0f + static_cast<float>(i) * 100.0f);
    b.objectType = 28;
    b.hasBrain = true;
    enemies.push_back(world.add(b));
  }
  CEntity* first = brain.acquireAirTarget();
  EXPECT_EQ(world.lastCentre.z, 0.0f) << "centred on the owner";
  const TrackTableBlock& block = brain.trackTable();
  EXPECT_EQ(block.count, 5u);
  EXPECT_EQ(block.records[5].entity, nullptr) << "only the table's five records are copied";
  for (std::uint32_t i = 0; i < block.count; ++i) EXPECT_NE(block.records[i].entity, friendly);
  EXPECT_EQ(first, enemies[1]) << "acquiring steps on from the nearest";
  EXPECT_EQ(world.body(enemies[1]).lockedBy, owner);

  // A ground target gets no lock notification.
  Body tank = at(0.0f, 2000.0f, 0.0f);
  tank.objectType = 5;
  tank.hasBrain = true;
  CEntity* ground = world.add(tank);
  brain.acquireGroundTarget();
  EXPECT_EQ(brain.currentEntity(), ground);
  EXPECT_EQ(world.body(ground).brainLocks, 0);
  EXPECT_EQ(world.body(enemies[1]).lockedBy, nullptr) << "the air target was released";
}

}  // namespace

namespace {

// Sensors sharing one table: another sensor's scan publishes the other array, so this
// sensor's next scan writes over the array its current record lies in.
TEST_F(SensorTest, ADesignationSurvivesAnotherSensorsScanOfTheSharedTable) {
  // One table serves both sensors, so a scan by either replaces what the other has published.
  ContactQueue table(15);
  AirSearchSensor search(&table, 6, 90);
  AirTrackSensor track(&table, 4, 40);
  search.setOwner(owner);
  track.setOwner(owner);
  world.add(at(0.0f, 5000.0f));
  CEntity* hidden = world.add(at(2.0f, 6000.0f));
  CEntity* designated = world.add(at(4.0f, 7000.0f));
  // Left out of the first scans, hidden leaves the second place to designated. Once visible at
  // 6000 m it takes that place and pushes designated, at 7000 m, to the third.
  world.body(hidden).visible = false;
  search.scan();
  search.nextTarget(true);
  ASSERT_EQ(search.currentEntity(), designated);
  ASSERT_TRUE(search.hasTrack());
  track.scan();
  world.body(hidden).visible = true;
  // This scan writes hidden into the slot where the designated record lay. Reading the slot only
  // afterwards would take hidden for the current track, so the entity and its designation have to
  // be noted before the table is filled.
  search.scan();
  EXPECT_EQ(search.currentEntity(), designated);
  EXPECT_TRUE(search.hasTrack()) << "the designation is carried over from the record as it was";
}

}  // namespace
