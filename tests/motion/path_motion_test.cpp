/*
 * Checks the geometry of a path of vertices and the motion that runs a unit along it. The path
 * tests ask a MotionPath directly for headings, nearest places and lengths. The motion tests give
 * a path to a pending PathMotion, switch the unit to it at time 0 and compare places, speeds and
 * times with numbers worked out by hand. The units have no owner and the times are passed as
 * arguments, so no test here advances the clock. A motion reads its path through a plain pointer
 * while it runs, so the path has to outlive it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "motion/mmotion.h"
#include "motion/motion_path.h"
#include "motion/path_motion.h"
#include "motion_world.h"

namespace motion_test {
namespace {

constexpr float kPi = kPiF;

// Sets the vertices in list order and then builds the legs, which carry the lengths and headings
// the queries use. The caller owns the result and has to keep it while a motion runs on it, since
// follow() passes on just the raw pointer.
std::unique_ptr<MotionPath> makePath(std::initializer_list<Vector3> points) {
  auto path = std::make_unique<MotionPath>(static_cast<int>(points.size()));
  int i = 0;
  for (const Vector3& p : points) path->setVertex(i++, p);
  path->buildLegs();
  return path;
}

// North 100 m, then east 100 m.
std::unique_ptr<MotionPath> corner() { return makePath({{0, 0, 0}, {0, 100, 0}, {100, 100, 0}}); }

using MotionPathTest = MotionWorld;

// The corner turns from heading 0 to pi/2 and the vertex itself gets the middle, pi/4. Leg 0
// therefore gains pi/4 toward its end, while leg 1 starts pi/4 short of its own heading, which
// makes its yawIn negative.
TEST_F(MotionPathTest, LegsSplitEachVertexTurnIntoTwoHalvesBlendedByTurnStyle) {
  auto path = corner();
  EXPECT_FLOAT_EQ(path->leg(0).orientation.yaw.value(), 0.0f);
  EXPECT_FLOAT_EQ(path->leg(1).orientation.yaw.value(), kPi / 2);
  EXPECT_FLOAT_EQ(path->leg(1).yawIn, -kPi / 4);
  EXPECT_FLOAT_EQ(path->leg(0).yawOut, kPi / 4);
  const struct {
    int kind;
    int vertex;
    float offset;
    float yaw;
  } cases[] = {
      // A ground vehicle blends over 10 m on each side of the vertex.
      {EK_GROUND, 1, 0.0f, kPi / 4},
      {EK_GROUND, 1, 5.0f, 3 * kPi / 8},
      {EK_GROUND, 1, 10.0f, kPi / 2},
      {EK_GROUND, 0, 95.0f, kPi / 8},
      {EK_GROUND, 0, 50.0f, 0.0f},
      // An aircraft over half of each 100 m leg.
      {EK_AIRCRAFT, 0, 50.0f, 0.0f},
      {EK_AIRCRAFT, 0, 75.0f, kPi / 8},
      {EK_AIRCRAFT, 1, 0.0f, kPi / 4},
      {EK_AIRCRAFT, 1, 50.0f, kPi / 2},
      // The last vertex is the end of the last leg.
      {EK_GROUND, 2, 0.0f, kPi / 2},
  };
  // The half turn is shared out linearly over the blend zone. A ground unit at 95 m is 5 m into
  // the last 10 m, so it has 0.5 * pi/4 = pi/8; an aircraft at 75 m is 25 m into the last 50 m and
  // gets the same pi/8.
  for (const auto& c : cases) {
    EXPECT_NEAR(path->orientationAt(PathDirection::kForward, c.vertex, c.offset, c.kind).yaw.value(), c.yaw, 1e-6)
        << c.kind << " " << c.vertex << " " << c.offset;
  }
  // Travelling back turns the heading round.
  EXPECT_NEAR(path->orientationAt(PathDirection::kReverse, 0, 50.0f, EK_GROUND).yaw.value(), kPi, 1e-6);
  // The last vertex starts no leg, so the 55 m offset has nothing to run along and the end point
  // is answered.
  EXPECT_EQ(path->pointAt(2, 55.0f), Vector3(100, 100, 0));
  EXPECT_EQ(path->legsLength(2, 0), path->legsLength(0, 2));
  EXPECT_FLOAT_EQ(path->legsLength(0, 2), 200.0f);
  EXPECT_TRUE(nearVector(path->travelDirection(PathDirection::kReverse, 0), Vector3(0, -1, 0), 1e-6f));
  // No leg leads on from the last vertex, so the direction of the leg that arrives there, east, is
  // expected.
  EXPECT_TRUE(nearVector(path->travelDirection(PathDirection::kForward, 2), Vector3(1, 0, 0), 1e-6f));

  // Equal points: the second moves 0.1 m north and the short leg between is not blended.
  auto doubled = makePath({{0, 0, 0}, {0, 0, 0}, {100, 0, 0}});
  EXPECT_EQ(doubled->vertex(1), Vector3(0, 0.1f, 0));
  EXPECT_FLOAT_EQ(doubled->leg(0).length, 0.1f);
  // At 0.05 m the place is halfway along the 0.1 m leg. A blend toward the next leg, which runs
  // almost east, would show as a yaw above 0.
  EXPECT_EQ(doubled->orientationAt(PathDirection::kForward, 0, 0.05f, EK_GROUND).yaw.value(), 0.0f);

  // Serial numbers rise by one from path to path: path, then doubled, then the temporary made on
  // this line. Another path made in between would shift the difference of 2.
  EXPECT_EQ(corner()->serialNumber(), path->serialNumber() + 2);
}

TEST_F(MotionPathTest, ClosestPlaceOnThePath) {
  auto path = corner();
  const struct {
    Vector3 position;
    int vertex;
    float offset;
    Vector3 point;
  } cases[] = {
      {{5, 40, 0}, 0, 40.0f, {0, 40, 0}},
      {{60, 103, 0}, 1, 60.0f, {60, 100, 0}},
      {{150, 120, 0}, 1, 100.0f, {100, 100, 0}},  // beyond the last point
      {{-5, -30, 0}, 0, 0.0f, {0, 0, 0}},         // before the first point
  };
  for (const auto& c : cases) {
    // Both outputs start at -1, a value no row expects, so a result that is not written fails the
    // row.
    int vertex = -1;
    float offset = -1.0f;
    const Vector3 p = path->closestPoint(c.position, vertex, offset);
    EXPECT_EQ(vertex, c.vertex) << c.position.x;
    EXPECT_NEAR(offset, c.offset, 1e-3) << c.position.x;
    EXPECT_TRUE(nearVector(p, c.point, 1e-3f)) << c.position.x;
  }
  // A path that crosses itself: the earlier leg wins once it is within 0.1 m.
  auto crossing = makePath({{0, 0, 0}, {0, 100, 0}, {50, 50, 0}, {-50, 50, 0}});
  int vertex = -1;
  float offset = 0.0f;
  // The point lies on leg 0 and on leg 2, in both cases 50 m from the start of the leg. The offset
  // cannot tell the two apart, so the vertex is the check that shows which leg won.
  crossing->closestPoint(Vector3(0, 50, 0), vertex, offset);
  EXPECT_EQ(vertex, 0);
  EXPECT_NEAR(offset, 50.0f, 1e-4);
}

// Fewer than two points make no leg, and a negative count is treated the same way. Setting vertex
// 0 has to be tolerated even where the path has no room for it.
TEST_F(MotionPathTest, APathWithoutLegsAnswersNeutralValues) {
  for (int n : {-3, 0, 1}) {
    MotionPath path(n);
    path.setVertex(0, Vector3(5, 5, 5));
    path.buildLegs();
    EXPECT_EQ(path.numLegs(), 0) << n;
    int vertex = 7;
    float offset = 7.0f;
    // Even the path with the single point (5, 5, 5) answers the zero vector here, so a caller has
    // to look at numLegs() before it takes the result for a place. The vertex is still written,
    // from 7 to 0.
    EXPECT_EQ(path.closestPoint(Vector3(1, 1, 1), vertex, offset), Vector3()) << n;
    EXPECT_EQ(vertex, 0);
    EXPECT_EQ(path.travelDirection(PathDirection::kForward, 0), Vector3()) << n;
    EXPECT_EQ(path.orientationAt(PathDirection::kForward, 0, 0.0f, EK_GROUND).yaw.value(), 0.0f) << n;
    EXPECT_EQ(path.legsLength(-1, 4), 0.0f) << n;
  }
}

class PathMotionTest : public MotionWorld {
 protected:
  // Straight north, so the distance along the path equals y, with a vertex at 40 m that makes
  // longer runs cross from one leg into the next. As a fixture member it outlives the units
  // declared inside the tests.
  std::unique_ptr<MotionPath> line = makePath({{0, 0, 0}, {0, 40, 0}, {0, 100, 0}});

  // Starts a path motion on the unit from the pose with the velocity.
  PathMotion& follow(MMotion& unit, const MotionPath* path, int direction, int velocityType, SimTime duration,
                     const SixDegFreedom& from, const Vector3& velocity, int endType = PathEndType::kPathEnd,
                     const Vector3& endPoint = Vector3()) {
    // The order matters: the type makes a pending motion, the parameters go into it, and the
    // switch starts it. Speed, direction and duration are settled from the parameters together
    // with the start pose and velocity, so parameters set after the switch would come too late.
    auto& m = static_cast<PathMotion&>(*unit.setMotionType(MT_PATH));
    m.setMotionParams(path, direction, velocityType, endType, endPoint, duration);
    unit.switchToPendingMotionAt(0.0, from, velocity);
    return m;
  }
};

// With kStartSpeed the duration follows from the length and the speed, 100 m / 10 m/s = 10 s, and
// the 1e7 s passed in does not show in the result.
TEST_F(PathMotionTest, TenMetresASecondOverAHundredMetres) {
  MMotion unit(nullptr, EK_GROUND);
  PathMotion& m = follow(unit, line.get(), 1, PathVelocityType::kStartSpeed, 1e7, poseAt(0, 0, 0), {0, 10, 0});
  EXPECT_DOUBLE_EQ(m.state().duration, 10.0);
  EXPECT_DOUBLE_EQ(m.endTime(), 10.0);
  const struct {
    SimTime t;
    float y;
  } cases[] = {{0.0, 0.0f}, {2.5, 25.0f}, {5.0, 50.0f}, {9.98, 99.8f}, {9.99, 99.8f}, {10.0, 100.0f}, {30.0, 100.0f}};
  // At 9.99 s the speed alone would give 99.9 m, but the expected place is 99.8 m, the same as at
  // 9.98 s. From 10 s on it is the last point.
  for (const auto& c : cases) EXPECT_NEAR(m.location(c.t).linVec.y, c.y, 1e-3) << c.t;
  EXPECT_TRUE(nearVector(m.linVelocity(5.0), Vector3(0, 10, 0), 1e-5f));
  EXPECT_EQ(m.linVelocity(10.0), Vector3());
  // Reaching the end sets the velocity to zero but does not end the motion: long after the 10 s it
  // still reports itself in motion.
  EXPECT_EQ(m.inMotion(100.0), 1);
  EXPECT_NEAR(m.timeToPass(5.0, 20.0f), 2.0, 1e-6);
  EXPECT_NEAR(m.timeToPass(5.0, 500.0f), 5.0, 1e-4);  // only the rest of the path
  EXPECT_EQ(m.timeToPass(10.0, 5.0f), kSimTimeNever);
  m.freezeMotion(4.0);
  m.resumeMotion(6.0);
  // The pause from 4 s to 6 s moves the rest of the run back by its 2 s, so the end goes from 10 s
  // to 12 s.
  EXPECT_DOUBLE_EQ(m.endTime(), 12.0);
}

TEST_F(PathMotionTest, TheSpeedProfiles) {
  const struct {
    int velocityType;
    SimTime duration;
    float startSpeed;
    double expectDuration;
    float v0;
    float accel;
    SimTime at;
    float y;
  } cases[] = {
      {PathVelocityType::kStartSpeed, 1e7, 0.0f, 0.0, 0.0f, 0.0f, 1.0, 100.0f},  // at rest: finished at once
      {PathVelocityType::kInDuration, 20.0, 33.0f, 20.0, 5.0f, 0.0f, 4.0, 20.0f},
      {PathVelocityType::kInDuration, 0.0, 10.0f, 1.0, 100.0f, 0.0f, 0.5, 50.0f},
      {PathVelocityType::kAccelerateInDuration, 10.0, 0.0f, 10.0, 0.0f, 2.0f, 5.0, 25.0f},
      {PathVelocityType::kAccelerateInDuration, 10.0, 20.0f, 10.0, 10.0f, 0.0f, 5.0, 50.0f},
      // No time to accelerate in: the constant speed that arrives in one second.
      {PathVelocityType::kAccelerateInDuration, 0.0, 20.0f, 1.0, 100.0f, 0.0f, 0.25, 25.0f},
  };
  // On the 100 m line, accelerating from rest over 10 s needs 2 * 100 / 10^2 = 2 m/s^2 and has
  // made 25 m by 5 s. A start at 20 m/s would cover 200 m in that time, so a constant 100 / 10 =
  // 10 m/s replaces it.
  for (const auto& c : cases) {
    MMotion unit(nullptr, EK_GROUND);
    PathMotion& m = follow(unit, line.get(), 1, c.velocityType, c.duration, poseAt(0, 0, 0), {0, c.startSpeed, 0});
    EXPECT_DOUBLE_EQ(m.state().duration, c.expectDuration) << c.velocityType << " " << c.duration;
    EXPECT_FLOAT_EQ(m.state().velocity0, c.v0) << c.velocityType << " " << c.duration;
    EXPECT_FLOAT_EQ(m.state().accel, c.accel) << c.velocityType << " " << c.duration;
    EXPECT_NEAR(unit.location(c.at).linVec.y, c.y, 1e-3) << c.velocityType << " " << c.duration;
    // The first row has neither speed nor duration, so a time found by plain division would not be
    // finite.
    EXPECT_TRUE(std::isfinite(m.timeToPass(c.at, 10.0f))) << c.velocityType;
  }
}

TEST_F(PathMotionTest, PlacesAlongThePathBothWays) {
  // A zig-zag of legs of 40, 60 and 50 m.
  auto path = makePath({{0, 0, 0}, {0, 40, 0}, {60, 40, 0}, {60, 90, 0}});
  const struct {
    int direction;
    Vector3 from;
    SimTime t;
    Vector3 at;
  } cases[] = {
      {1, {0, 0, 0}, 3.0, {0, 30, 0}},    {1, {0, 0, 0}, 5.0, {10, 40, 0}},   {1, {0, 0, 0}, 11.0, {60, 50, 0}},
      {1, {0, 20, 0}, 2.0, {0, 40, 0}},   {1, {0, 20, 0}, 14.0, {60, 90, 0}}, {2, {60, 70, 0}, 1.0, {60, 60, 0}},
      {2, {60, 70, 0}, 4.0, {50, 40, 0}}, {2, {60, 70, 0}, 9.0, {0, 40, 0}},  {2, {60, 70, 0}, 10.0, {0, 30, 0}},
      {2, {60, 70, 0}, 13.0, {0, 0, 0}},  {2, {60, 70, 0}, 20.0, {0, 0, 0}},
  };
  // The velocity points east whatever the leg, so just its 10 m/s count. From (60, 70) in reverse
  // the start is 130 m along the path: after 4 s the unit is at 90 m, which is 50 m into the
  // second leg, at (50, 40).
  for (const auto& c : cases) {
    MMotion unit(nullptr, EK_BOAT);
    follow(unit, path.get(), c.direction, PathVelocityType::kStartSpeed, 1e7, SixDegFreedom{c.from, Orientation()},
           {10, 0, 0});
    EXPECT_TRUE(nearVector(unit.location(c.t).linVec, c.at, 0.21f)) << c.direction << " " << c.from.y << " " << c.t;
  }
  // Reverse from the first point: it stays there.
  MMotion unit(nullptr, EK_GROUND);
  // In reverse the first point is already the end, so there is no distance to go and the velocity
  // is zero from the start.
  PathMotion& back = follow(unit, path.get(), 2, PathVelocityType::kStartSpeed, 1e7, poseAt(0, 0, 0), {0, 10, 0});
  EXPECT_EQ(unit.location(3.0).linVec, Vector3(0, 0, 0));
  EXPECT_EQ(back.linVelocity(1.0), Vector3());
}

TEST_F(PathMotionTest, DirectionFromTheStartVelocityAndEndNearestToAPoint) {
  MMotion unit(nullptr, EK_GROUND);
  PathMotion& m = follow(unit, line.get(), kPathDirectionFromVelocity, PathVelocityType::kStartSpeed, 1e7,
                         poseAt(0, 60, 0), {0, -10, 0});
  // The start velocity points south against a path that runs north, which selects reverse. From y
  // = 60 at 10 m/s the unit is at 30 after 3 s and stops at the first point after 6 s.
  EXPECT_EQ(m.state().pathDirection, PathDirection::kReverse);
  EXPECT_NEAR(unit.location(3.0).linVec.y, 30.0f, 1e-3);
  EXPECT_EQ(unit.location(20.0).linVec, Vector3(0, 0, 0));

  // The end place nearest to (3, 70, 0) lies behind the start: the motion runs back to it.
  MMotion other(nullptr, EK_GROUND);
  PathMotion& toPoint = follow(other, line.get(), 1, PathVelocityType::kInDuration, 10.0, poseAt(0, 90, 0), Vector3(),
                               PathEndType::kNearestToPoint, Vector3(3, 70, 0));
  EXPECT_EQ(toPoint.state().pathDirection, PathDirection::kReverse);
  // The place nearest to (3, 70) is (0, 70), 20 m behind the start at 90. Covered in 10 s that is
  // 2 m/s, and the forward direction asked for gives way to the end place.
  EXPECT_FLOAT_EQ(toPoint.state().velocity0, 2.0f);
  EXPECT_TRUE(nearVector(other.location(10.0).linVec, Vector3(0, 70, 0), 1e-3f));

  // An end point at the start place: nothing to go.
  MMotion still(nullptr, EK_GROUND);
  PathMotion& none = follow(still, line.get(), 1, PathVelocityType::kStartSpeed, 1e7, poseAt(0, 50, 0), {0, 10, 0},
                            PathEndType::kNearestToPoint, Vector3(0, 50, 0));
  EXPECT_EQ(none.state().duration, 0.0);
  EXPECT_TRUE(nearVector(still.location(5.0).linVec, Vector3(0, 50, 0), 1e-4f));
}

TEST_F(PathMotionTest, TheStartHeadingBlendsIntoThePathsHeading) {
  auto path = makePath({{0, 0, 0}, {0, 1000, 0}});
  // The path is long and straight, so its own heading stays 0 and the change seen comes from the
  // start heading alone. Half the blend time leaves half of the pi/2: pi/4 after 1.5 s on the
  // ground and after 5 s in the air.
  for (int kind : {EK_GROUND, EK_AIRCRAFT}) {
    MMotion unit(nullptr, kind);
    // Heading east while the path runs north.
    follow(unit, path.get(), 1, PathVelocityType::kStartSpeed, 1e7, poseAt(0, 0, 0, 0, 0, kPi / 2), {0, 10, 0});
    const double blend = kind == EK_GROUND ? 3.0 : 10.0;
    EXPECT_NEAR(unit.location(0.0).angVec.yaw.value(), kPi / 2, 1e-5) << kind;
    EXPECT_NEAR(unit.location(blend / 2).angVec.yaw.value(), kPi / 4, 1e-5) << kind;
    EXPECT_NEAR(unit.location(blend).angVec.yaw.value(), 0.0f, 1e-6) << kind;
  }
}

TEST_F(PathMotionTest, PathHeightsAreHeightsAboveTheTerrain) {
  useTerrain(TestTerrain::slope(10.0f, 0.0f, 0.5f));
  auto high = makePath({{0, 0, 100}, {0, 100, 100}});
  MMotion plane(nullptr, EK_AIRCRAFT);
  follow(plane, high.get(), 1, PathVelocityType::kStartSpeed, 1e7, poseAt(0, 0, 110), {0, 10, 0});
  // After 5 s the aircraft is at y = 50, where the ground is 10 + 0.5 * 50 = 35 m high. The path's
  // 100 m are added to that, which gives 135 m.
  EXPECT_NEAR(plane.location(5.0).linVec.z, 10.0f + 25.0f + 100.0f, 1e-3);
  auto ground = makePath({{0, 0, 0}, {0, 100, 0}});
  MMotion truck(nullptr, EK_GROUND);
  follow(truck, ground.get(), 1, PathVelocityType::kStartSpeed, 1e7, poseAt(0, 0, 10), {0, 10, 0});
  const SixDegFreedom at = truck.location(4.0);
  EXPECT_NEAR(at.linVec.z, 10.0f + 20.0f, 1e-3);
  EXPECT_NEAR(at.angVec.pitch.value(), std::atan(0.5f), 1e-3);  // laid on the rising slope
}

TEST_F(PathMotionTest, AWalkPastThePathsEndStopsAtItsLastPoint) {
  // The path is shortened under a running motion: the distance made now lies beyond its end.
  auto path = makePath({{0, 0, 0}, {0, 50, 0}, {0, 100, 0}});
  MMotion unit(nullptr, EK_GROUND);
  follow(unit, path.get(), 1, PathVelocityType::kStartSpeed, 1e7, poseAt(0, 0, 0), {0, 10, 0});
  path->setVertex(2, Vector3(0, 60, 0));
  path->buildLegs();
  // At 9 s the unit has made 90 m, but the path now ends at 60 m, so the walk along the legs has
  // to stop there. The legs are rebuilt after the vertex moves because they hold the lengths.
  EXPECT_TRUE(nearVector(unit.location(9.0).linVec, Vector3(0, 60, 0), 1e-4f));
  MMotion back(nullptr, EK_GROUND);
  follow(back, path.get(), 2, PathVelocityType::kStartSpeed, 1e7, poseAt(0, 60, 0), {0, 10, 0});
  path->setVertex(0, Vector3(0, 40, 0));
  path->buildLegs();
  // In reverse from 60 the unit has made 50 m, while the moved first point leaves 20 m, so it
  // stops at y = 40.
  EXPECT_TRUE(nearVector(back.location(5.0).linVec, Vector3(0, 40, 0), 1e-4f));
}

TEST_F(PathMotionTest, WithoutAPathTheEntityStandsAndAStopHoldsTheStartPlace) {
  MMotion unit(nullptr, EK_GROUND);
  MotionPath lone(1);
  lone.buildLegs();
  PathMotion& m = follow(unit, &lone, 1, PathVelocityType::kStartSpeed, 1e7, poseAt(7, 8, 0), {0, 10, 0});
  // One point makes no leg, so the start pose is the answer at a later time too, and with no
  // distance to pass the time to pass is kSimTimeNever.
  EXPECT_EQ(unit.location(5.0).linVec, Vector3(7, 8, 0));
  EXPECT_EQ(m.linVelocity(5.0), Vector3());
  EXPECT_EQ(m.timeToPass(5.0, 10.0f), kSimTimeNever);

  MMotion moving(nullptr, EK_GROUND);
  PathMotion& stopped = follow(moving, line.get(), 1, PathVelocityType::kStartSpeed, 1e7, poseAt(0, 0, 0), {0, 10, 0});
  // At the stop the unit has made 40 m, yet the place expected at 8 s is the start place. At 14 s,
  // one full duration of 10 s after the stop, it is the path's last point.
  stopped.stopModelMotion(4.0);
  EXPECT_TRUE(nearVector(stopped.location(8.0).linVec, Vector3(0, 0, 0), 1e-4f));
  EXPECT_TRUE(nearVector(stopped.location(14.0).linVec, Vector3(0, 100, 0), 1e-4f));
  EXPECT_EQ(stopped.linVelocity(8.0), Vector3());
}

}  // namespace
}  // namespace motion_test
