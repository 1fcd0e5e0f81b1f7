// The navigation, simple-command and formation loops flying the demo world's aircraft on
// the real scheduler, stepped at 0.1 s from a seeded start.
#include <cmath>
#include <vector>

#include "autopilot/change_heading.h"
#include "entity/entity.h"
#include "kernel/real_time_source.h"
#include "platform/time.h"
#include "motion/mmotion.h"

#include "autopilot_fixture.h"
#include "navigation_fixture.h"

namespace {

using autopilot_test::AutopilotWorld;
using autopilot_test::FreshClock;
using autopilot_test::kDegrees;
using autopilot_test::RecordingNavigation;
using autopilot_test::routePoint;

float horizontalDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

class NavigationFlight : public AutopilotWorld {
 protected:
  CEntity& entity() { return *aircraft->owner()->owner(); }
  RecordingNavigation navigation;
  UpLink<AutopilotNavigation>::Scope navigationLink{&navigation};
};

// The coarse turn takes the short way round, across north too, and ends within 3.6 degrees.
TEST_F(NavigationFlight, TheCoarseTurnTakesTheShortWay) {
  struct Case {
    float yawDegrees;
    float bearingDegrees;
  };
  const Case cases[] = {{0.0f, 90.0f}, {0.0f, -90.0f}, {0.0f, 179.0f}, {0.0f, -179.0f}, {0.0f, 181.0f}, {350.0f, 20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bearingDegrees);
    fly(100, Vector3(0.0f, 0.0f, 4000.0f), Orientation(0.0f, 0.0f, c.yawDegrees * kDegrees), 220.0f);
    command(12);
    const float b = c.bearingDegrees * kDegrees;
    const float point[6] = {40000.0f * std::sin(b), 40000.0f * std::cos(b), 4000.0f, 0.0f, 0.0f, 0.0f};
      ChangeHeading2Pt turn;
    turn.initTarget(now(), aircraft.get(), point, nullptr, nullptr);
    pilot().stop();
    turn.start(now());
    const float shortWay = angleDifference(c.yawDegrees * kDegrees, b);
    run(3.0);
    EXPECT_GT(pose().angVec.roll.value() * shortWay, 0.0f) << "banked toward the short way";
    double flown = 3.0;
    while (turn.eventId() != 0 && flown < 90.0) {
      run(0.5);
      flown += 0.5;
    }
    EXPECT_EQ(turn.eventId(), 0u) << "finished within " << flown << " s";
    const Vector3 at = pose().linVec;
    const float bearingNow = bearingOf(point[0] - at.x, point[1] - at.y);
    EXPECT_LT(std::fabs(angleDifference(pose().angVec.yaw, bearingNow)), 4.0f * kDegrees);
    EXPECT_LT(flown, 2.0 * std::fabs(shortWay) / kDegrees / 3.0 + 10.0) << "no turn the long way";
  }
}

// A route of four points flown point by point: each is passed close by, the brain's index
// follows the legs, and the radio reports every point after the first, in order.
struct RouteRun {
  std::vector<float> closest;
  std::vector<double> closestAt;
  std::uint64_t hash = 0;
};

class RouteFlight : public NavigationFlight {
 protected:
  RouteRun flyRoute() {
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 220.0f);
    const SimTime t0 = now();
    // North, then east and climbing, then back south-west behind the start, and home.
    route = {routePoint(0.0f, 12000.0f, 3000.0f, t0 + 50.0), routePoint(12000.0f, 20000.0f, 4000.0f, t0 + 110.0),
             routePoint(6000.0f, -6000.0f, 3500.0f, t0 + 230.0), routePoint(-8000.0f, 4000.0f, 3000.0f, 0.0)};
    navigation = RecordingNavigation();
    navigation.routes[&entity()] = route;
    command(7);
    RouteRun r;
    r.closest.assign(route.size(), 1e9f);
    r.closestAt.assign(route.size(), 0.0);
    WayPtSet& set = pilot()._wayPtSet;
    double flown = 0.0;
    while (set.eventId() != 0 && flown < 600.0) {
      run(0.5);
      flown += 0.5;
      for (std::size_t i = 0; i < route.size(); ++i) {
        const float d = horizontalDistance(pose().linVec, route[i].position);
        if (d < r.closest[i]) {
          r.closest[i] = d;
          r.closestAt[i] = now() - t0;
        }
      }
    }
    run(4.0);
    r.hash = poseHash();
    return r;
  }
  std::vector<RoutePoint> route;
};

TEST_F(RouteFlight, AFourPointRouteIsFlownPointByPoint) {
  const RouteRun r = flyRoute();
  EXPECT_EQ(pilot()._wayPtSet.eventId(), 0u) << "the route is over";
  for (std::size_t i = 0; i < route.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(r.closest[i], 2000.0f) << "captured";
  }
  for (std::size_t i = 1; i < route.size(); ++i) EXPECT_GT(r.closestAt[i], r.closestAt[i - 1]) << "in order";
  EXPECT_EQ(navigation.indexHistory, (std::vector<std::int32_t>{0, 1, 2, 3}));
  ASSERT_EQ(navigation.reports.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(navigation.reports[i].second, static_cast<std::int32_t>(i + 1));
  // The first leg is met on time (its speed is within the law's range); the far third
  // point, behind the aircraft, is reached by its time at the highest speed or late.
  EXPECT_NEAR(r.closestAt[0], 50.0, 8.0);
  EXPECT_NEAR(r.closestAt[1], 110.0, 12.0);
  EXPECT_LT(r.closestAt[2], 260.0);
}

TEST_F(RouteFlight, TheSameSeedFliesTheSameRoute) {
  std::uint64_t hashes[2] = {};
  for (std::uint64_t& hash : hashes) {
    FreshClock world;
    auto motion = std::make_unique<AircraftMotion>(EK_AIRCRAFT, world.entity.motion());
    motion->selectAircraftType(100);
    motion->startModelMotion(currentSimTime(), SixDegFreedom{Vector3(0.0f, 0.0f, 3000.0f), Orientation()},
                             Vector3(0.0f, 220.0f, 0.0f));
    const SimTime t0 = currentSimTime();
    navigation = RecordingNavigation();
    navigation.routes[&world.entity] = {routePoint(0.0f, 12000.0f, 3000.0f, t0 + 50.0),
                                        routePoint(12000.0f, 20000.0f, 4000.0f, t0 + 110.0)};
    motion->handleAiCommand(7, 0, nullptr);
    for (int i = 0; i < 1200; ++i) {
      world.time.advanceMicroseconds(100000);
      world.unit->step();
    }
    aircraft = std::move(motion);
    hash = poseHash();
    aircraft.reset();
    EXPECT_EQ(navigation.indexHistory, (std::vector<std::int32_t>{0, 1}));
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

// Going home without a route flies to the nearest tower's line-up point and holds there.
TEST_F(NavigationFlight, GoHomeWithoutARouteFliesToTheNearestTower) {
  services.hasTower = true;
  services.tower.lineup = Vector3(9000.0f, 9000.0f, 20.0f);
  fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 220.0f);
  command(8);
  GoHomeCL& home = pilot()._goHome;
  double flown = 0.0;
  float closest = 1e9f;
  while (home.currentSub() == 0 && flown < 300.0) {
    run(0.5);
    flown += 0.5;
    closest = std::min(closest, horizontalDistance(pose().linVec, services.tower.lineup));
  }
  EXPECT_EQ(home.currentSub(), 1) << "the leg ended within 100 m, after " << flown << " s";
  EXPECT_LT(closest, 100.0f);
  // Until the landing comes it holds over home: it flies on past the point, turns back
  // within 45 degrees of bank and passes it again.
  float farthest = 0.0f, nearestLater = 1e9f, lowest = 1e9f;
  for (int i = 0; i < 240; ++i) {
    run(1.0);
    const float d = horizontalDistance(pose().linVec, services.tower.lineup);
    farthest = std::max(farthest, d);
    if (i > 60) nearestLater = std::min(nearestLater, d);
    lowest = std::min(lowest, pose().linVec.z);
  }
  EXPECT_LT(farthest, 15000.0f);
  EXPECT_LT(nearestLater, 1500.0f) << "back over home";
  EXPECT_GT(lowest, 100.0f);
}

// A wingman in close formation settles on its station on the leader's right and holds it
// through the leader's 90-degree turns to the left and to the right.
class FormationFlight : public NavigationFlight {
 protected:
  static constexpr std::uint32_t kLeaderKey = 0x5151;
  void SetUp() override {
    NavigationFlight::SetUp();
    leaderEntity.setMotion(std::make_unique<MMotion>(&leaderEntity, EK_AIRCRAFT));
    MMotion* unit = leaderEntity.motion();
    auto* model = dynamic_cast<AircraftMotion*>(unit->setMotionType(MT_AIRCRAFT));
    ASSERT_NE(model, nullptr);
    model->selectAircraftType(100);
    unit->switchToPendingMotionAt(now(), SixDegFreedom{Vector3(0.0f, 0.0f, 3000.0f), Orientation()},
                                  Vector3(0.0f, 200.0f, 0.0f));
    leader = dynamic_cast<AircraftMotion*>(unit->currentMotion());
    ASSERT_NE(leader, nullptr);
    targets.motions[kLeaderKey] = unit;
    leader->handleAiCommand(12, 0, nullptr);
  }
  void TearDown() override {
    targets.motions.clear();
    leaderEntity.setMotion(nullptr);
    NavigationFlight::TearDown();
  }
  float stationError() { return distance(pose().linVec, pilot()._closeFormation.lastStation()); }
  // Where the wingman is in the leader's horizontal axes.
  struct Offset {
    float along, right, up;
  };
  Offset offset() {
    const SixDegFreedom l = leader->location(now());
    Vector3 forward, left;
    FormationCL::leaderAxes(l, forward, left);
    const Vector3 d = pose().linVec - l.linVec;
    return {d.dot(forward), -d.dot(left), d.z};
  }

  FlightMotionModels models;
  UpLink<MotionModelFactory>::Scope modelsLink{&models};
  CEntity leaderEntity;
  AircraftMotion* leader = nullptr;
};

// The station-speed law holds the wingman a little behind its station (the leader's speed
// less 30 m/s abeam it), and at the leader's height the aim point lies beyond the range in
// which point steering corrects a small lateral error; so "on station" is within a few
// hundred metres. The leader flies a route with a right and a left corner of 90 degrees.
TEST_F(FormationFlight, TheWingmanSettlesOnStationAndHoldsItThroughTurns) {
  const SimTime t0 = now();
  navigation.routes[&leaderEntity] = {
      routePoint(0.0f, 20000.0f, 3000.0f, t0 + 90.0), routePoint(20000.0f, 22000.0f, 3000.0f, t0 + 190.0),
      routePoint(22000.0f, 42000.0f, 3000.0f, t0 + 290.0), routePoint(22000.0f, 70000.0f, 3000.0f, t0 + 420.0)};
  leader->handleAiCommand(7, 0, nullptr);
  fly(100, Vector3(300.0f, -800.0f, 3000.0f), Orientation(), 220.0f);
  command(1, static_cast<std::int32_t>(kLeaderKey));
  CloseFormationCL& formation = pilot()._closeFormation;
  ASSERT_EQ(pilot().current(), &formation);
  run(60.0);
  Offset o = offset();
  EXPECT_NEAR(o.along, -20.0f, 250.0f) << "behind the leader on its station";
  EXPECT_GT(o.right, 0.0f);
  EXPECT_LT(o.right, 600.0f);
  EXPECT_EQ(formation.side(), FormationCL::kRightSide);
  EXPECT_EQ(formation.period(), 0.25);
  float worst = 0.0f;
  float widest = 0.0f;
  for (int i = 0; i < 360; ++i) {
    run(1.0);
    worst = std::max(worst, stationError());
    widest = std::max(widest, std::fabs(offset().right));
  }
  EXPECT_EQ(navigation.waypointIndex(leaderEntity), 3) << "the leader is on its last leg";
  EXPECT_LT(worst, 1500.0f) << "it stays with its leader";
  // Inside the wide cone the lateral offset drifts slowly across the leader's track, and
  // the station side follows it to the nearer side.
  EXPECT_LT(widest, 700.0f);
  o = offset();
  EXPECT_NEAR(o.along, -20.0f, 250.0f) << "back on station";
  EXPECT_EQ(formation._recovering, 0);
}

// Without its leader the wingman stops keeping station.
TEST_F(FormationFlight, ALeaderThatIsGoneEndsTheFormation) {
  fly(100, Vector3(300.0f, -800.0f, 3000.0f), Orientation(), 220.0f);
  command(3, static_cast<std::int32_t>(kLeaderKey));
  run(5.0);
  ASSERT_NE(pilot()._tacticalFormation.eventId(), 0u);
  targets.motions.clear();
  run(1.0);
  EXPECT_EQ(pilot()._tacticalFormation.eventId(), 0u);
}

}  // namespace
