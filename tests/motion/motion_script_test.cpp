/*
 * Tests the path table and the script entries that start motions from a mission record's values. A
 * path is read point by point from a source and filed under its number, and a path entry can be
 * made only for a number the table holds. Executing an entry switches the unit's current motion at
 * once, so each test casts that motion to the expected class and reads its state. The entries'
 * general fields change meaning with the motion type, and targets are named by entity key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "motion/banked_turn_motion.h"
#include "motion/circle_motion.h"
#include "motion/mmotion.h"
#include "motion/motion_path_table.h"
#include "motion/motion_script_entry.h"
#include "motion/path_motion.h"
#include "motion/run_away_motion.h"
#include "motion/straight_line_motion.h"
#include "motion/turn_to_point_motion.h"
#include "motion/yaw_motion.h"
#include "motion_world.h"

namespace motion_test {
namespace {

// The points of a path as a mission document hands them out; a read past them fails.
class ListedPoints final : public MotionPathPointSource {
 public:
  explicit ListedPoints(std::vector<Vector3> points) : _points(std::move(points)) {}
  bool readPoint(Vector3& point) override {
    if (_next >= _points.size()) return false;
    // Reading consumes the points, so each readPath call needs a source of its own.
    point = _points[_next++];
    return true;
  }

 private:
  std::vector<Vector3> _points;
  std::size_t _next = 0;
};

using MotionPathTableTest = MotionWorld;
using MotionScriptTest = MotionWorld;

TEST_F(MotionPathTableTest, FilesReadPathsAndRefusesPathsWithoutLegsOrPlaces) {
  MotionPathTable table;
  ListedPoints good({{0, 0, 0}, {0, 100, 0}, {100, 100, 0}});
  ASSERT_TRUE(table.readPath(7, 3, good));
  const MotionPath* path = table.find(7);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->numLegs(), 2);
  // The path runs along +y and then turns to +x. The yaw into the second leg lies half way through
  // that quarter turn, hence -45 degrees.
  EXPECT_FLOAT_EQ(path->leg(1).yawIn, -kPiF / 4);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    // The count is passed separately from the points, so a row can claim more points than its
    // source holds.
    std::int32_t count;
    std::vector<Vector3> points;
  } refused[] = {
      {"negative count", -4, {{0, 0, 0}, {0, 1, 0}}},
      {"no points", 0, {}},
      {"one point", 1, {{5, 5, 5}}},
      {"a point short", 3, {{0, 0, 0}, {0, 1, 0}}},
      {"not a number", 2, {{0, 0, 0}, {nan, 1, 0}}},
      {"infinite", 2, {{0, 0, inf}, {0, 1, 0}}},
      {"out of the world", 2, {{0, 0, 0}, {0, 2e7f, 0}}},
      {"absurd count", 1 << 30, {{0, 0, 0}, {0, 1, 0}}},
  };
  for (const auto& r : refused) {
    ListedPoints points(r.points);
    // A count of 1 << 30 has to fail on the two points at hand. Reserving room for it first would
    // ask for at least 12 GB, at three floats a point.
    EXPECT_FALSE(table.readPath(9, r.count, points)) << r.name;
    // A refused path leaves nothing under its number, even when some of its points were read
    // before the failure.
    EXPECT_EQ(table.find(9), nullptr) << r.name;
  }
  // The same number again: the later path takes its place.
  ListedPoints again({{0, 0, 0}, {50, 0, 0}});
  ASSERT_TRUE(table.readPath(7, 2, again));
  EXPECT_EQ(table.find(7)->numLegs(), 1);
  EXPECT_EQ(table.size(), 1u);
  table.deletePaths();
  EXPECT_EQ(table.find(7), nullptr);
}

TEST_F(MotionScriptTest, EachEntryStartsItsMotionWithTheRecordsParameters) {
  CEntity& threat = addEntity(ObjectTypes::Vehicle, {500, 0, 0});
  CEntity& plane = addEntity(ObjectTypes::Aircraft, {0, 0, 1000});
  MMotion& unit = *plane.motion();
  EXPECT_EQ(unit.entityKind(), EK_AIRCRAFT);
  // The entry stores this key instead of a pointer and looks the entity up when it executes.
  const std::uint32_t threatKey = entityKeyOf(&threat);
  ASSERT_NE(threatKey, 0u);

  MotionScriptEntry banked;
  banked.motionType = MT_BANKED_TURN;
  banked.first = 90.0f;  // heading
  banked.second = 0.1f;  // rate
  banked.execute(unit, now());
  auto* turn = dynamic_cast<BankedTurnMotion*>(unit.currentMotion());
  ASSERT_NE(turn, nullptr);
  // The record gives the heading in degrees and the motion keeps radians: 90 becomes pi / 2 with
  // the sign unchanged.
  EXPECT_FLOAT_EQ(turn->state()._targetYaw, kPiF / 2);

  MotionScriptEntry circle;
  circle.motionType = MT_CIRCLE;
  circle.first = -0.2f;
  circle.execute(unit, now());
  auto* c = dynamic_cast<CircleMotion*>(unit.currentMotion());
  ASSERT_NE(c, nullptr);
  // For a circle, first is the turn rate itself and goes over unconverted with its sign.
  EXPECT_FLOAT_EQ(c->state()._turnRate, -0.2f);

  MotionScriptEntry toPoint;
  toPoint.motionType = MT_TURN_TO_POINT;
  toPoint.first = 100.0f;
  toPoint.second = 2000.0f;
  toPoint.third = 800.0f;
  toPoint.execute(unit, now());
  auto* p = dynamic_cast<TurnToPointMotion*>(unit.currentMotion());
  ASSERT_NE(p, nullptr);
  // The three fields are used up by the point's coordinates, so the turn rate is a fixed 10 that
  // the entry supplies.
  EXPECT_FLOAT_EQ(p->state()._turnRate, 10.0f);
  EXPECT_TRUE(nearVector(p->state()._targetPoint, Vector3(100, 2000, 800), 1e-3f));

  MotionScriptEntry line;
  line.motionType = MT_STRAIGHT_LINE;
  line.speed = 150.0f;
  line.execute(unit, now());
  auto* l = dynamic_cast<StraightLineMotion*>(unit.currentMotion());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->state()._accelDuration, 1.0e7);
  EXPECT_FLOAT_EQ(l->state()._finalSpeed, 150.0f);

  MotionScriptEntry run;
  run.motionType = MT_RUN_AWAY;
  run.targetKey = threatKey;
  run.execute(unit, now());
  auto* r = dynamic_cast<RunAwayMotion*>(unit.currentMotion());
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->updateEventId(), 0u);
  // The threat stands at x = 500 and the plane is still at its starting place, since the clock has
  // not moved. Away from the threat is therefore -x.
  EXPECT_LT(r->state().fleeDirection.x, 0.0f);

  MotionScriptEntry stand;
  // An entry with no fields set stands the unit still.
  stand.execute(unit, now());
  EXPECT_EQ(unit.currentMotionType(), MT_STATIONARY);

  CEntity& tank = addEntity(ObjectTypes::ArmedVehicle, {0, 0, 0});
  MotionScriptEntry azimuth;
  azimuth.motionType = MT_YAW;
  azimuth.azimuthDegrees = 45.0f;
  azimuth.execute(*tank.motion(), now());
  auto* y = dynamic_cast<YawMotion*>(tank.motion()->currentMotion());
  ASSERT_NE(y, nullptr);
  EXPECT_FLOAT_EQ(y->state()._maxYawRate, 10.0f * kPiF / 180.0f);
  // At 10 degrees a second the 45 degrees take about 4.5 s, so after 60 s the turn is long over
  // and must not have run past its heading.
  EXPECT_NEAR(tank.motion()->location(now() + 60.0).angVec.yaw.value(), kPiF / 4, 1e-6);

  MotionScriptEntry face;
  face.motionType = MT_YAW_TO_TARGET;
  face.targetKey = threatKey;
  face.execute(*tank.motion(), now());
  auto* f = dynamic_cast<YawMotion*>(tank.motion()->currentMotion());
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->hasTarget());
  // A non-zero id means that an update is scheduled, which the motion needs to keep following its
  // target.
  EXPECT_NE(f->updateEventId(), 0u);
}

TEST_F(MotionScriptTest, PathEntriesNeedTheirPathAndReadTheirRecordsValues) {
  MotionPathTable table;
  ListedPoints points({{0, 0, 0}, {0, 100, 0}});
  ASSERT_TRUE(table.readPath(3, 2, points));
  EXPECT_FALSE(makePathScriptEntry(table, 4, 1, Vector3(), -1).has_value());  // dropped
  const struct {
    int direction;
    Vector3 endPoint;
    std::int32_t duration;
    int pathDirection;
    int velocityType;
    int endType;
  } cases[] = {
      {1, {}, -1, PathDirection::kForward, PathVelocityType::kStartSpeed, PathEndType::kPathEnd},
      {-1, {}, 20, PathDirection::kReverse, PathVelocityType::kInDuration, PathEndType::kPathEnd},
      {1, {0, 60, 0}, 20, PathDirection::kForward, PathVelocityType::kInDuration, PathEndType::kNearestToPoint},
  };
  // Each optional value selects a mode: duration -1 keeps the start speed and 20 fixes the travel
  // time, while a zero end point runs to the path's end and any other stops at the nearest place
  // to it.
  for (const auto& c : cases) {
    // The truck starts half way along the 100 m leg, so both directions have road ahead of them.
    CEntity& truck = addEntity(ObjectTypes::Vehicle, {0, 50, 0});
    const auto entry = makePathScriptEntry(table, 3, c.direction, c.endPoint, c.duration);
    ASSERT_TRUE(entry.has_value());
    entry->execute(*truck.motion(), now());
    auto* m = dynamic_cast<PathMotion*>(truck.motion()->currentMotion());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->state().pathDirection, c.pathDirection) << c.direction << " " << c.duration;
    EXPECT_EQ(m->state()._velocityType, c.velocityType) << c.direction << " " << c.duration;
    EXPECT_EQ(m->state()._endType, c.endType) << c.direction << " " << c.duration;
  }
  // 50 m back to the first point in 20 s.
  CEntity& truck = addEntity(ObjectTypes::Vehicle, {0, 50, 0});
  makePathScriptEntry(table, 3, -1, Vector3(), 20)->execute(*truck.motion(), now());
  // 50 m in 20 s is 2.5 m/s, so after 10 s the truck has covered 25 m and stands at y = 25.
  EXPECT_NEAR(truck.motion()->location(now() + 10.0).linVec.y, 25.0f, 1e-3);
}

}  // namespace
}  // namespace motion_test
