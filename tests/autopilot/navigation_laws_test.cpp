// The laws of the heading, leg, route, simple-command and formation loops, case by case.
#include <cmath>

#include "autopilot/change_heading.h"
#include "autopilot/formation_keeping.h"
#include "autopilot/keep_attitude.h"
#include "autopilot/keep_orientation.h"
#include "autopilot/waypoint_navigation.h"
#include "motion/mmotion.h"

#include "autopilot_fixture.h"
#include "navigation_fixture.h"

namespace {

using autopilot_test::AutopilotWorld;
using autopilot_test::kDegrees;
using autopilot_test::RecordingNavigation;
using autopilot_test::routePoint;

constexpr float kZeroPose[6] = {};

TEST(HeadingLaws, TheCoarseTurnBanksTheShortWayWithinItsLimit) {
  struct Case {
    float errorDegrees;
    bool transport;
    float bankDegrees;
  };
  // Gain 3, no yaw rate: 80 degrees of bank per 30 degrees of error, 30 for the transport.
  const Case cases[] = {{90.0f, false, 80.0f},  {-90.0f, false, -80.0f}, {179.0f, false, 80.0f},
                        {-179.0f, false, -80.0f}, {5.0f, false, 40.0f},  {90.0f, true, 30.0f},
                        {-5.0f, true, -15.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errorDegrees);
    EXPECT_NEAR(ChangeHeading2Pt::bankFor(c.errorDegrees * kDegrees, 0.0f, 3.0f, 1.0f, c.transport) / kDegrees,
                c.bankDegrees, 1e-3f);
  }
  // 181 degrees to the right is 179 to the left; across north 350 -> 10 is 20 to the right.
  EXPECT_LT(angleDifference(0.0f, 181.0f * kDegrees), 0.0f);
  EXPECT_NEAR(angleDifference(350.0f * kDegrees, 10.0f * kDegrees) / kDegrees, 20.0f, 1e-3f);
}

TEST(HeadingLaws, TheDistanceFromALineIsThePerpendicularOne) {
  struct Case {
    const char* what;
    float x, y, x1, y1, x2, y2;
    float distance, footX, footY;
  };
  const Case cases[] = {
      {"vertical line", 30.0f, 7.0f, 10.0f, 0.0f, 10.0f, 100.0f, 20.0f, 10.0f, 7.0f},
      {"horizontal line", 4.0f, -6.0f, 0.0f, 2.0f, 50.0f, 2.0f, 8.0f, 4.0f, 2.0f},
      // y = 2x: the point (5, 0) is 4.4721 from it with its foot at (1, 2); the slope -m
      // would have given (1.25, 2.5), 6.25 away.
      {"sloped line", 5.0f, 0.0f, 0.0f, 0.0f, 10.0f, 20.0f, 4.4721f, 1.0f, 2.0f},
      {"on the line", 3.0f, 6.0f, 0.0f, 0.0f, 10.0f, 20.0f, 0.0f, 3.0f, 6.0f},
      {"both ends equal", 3.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LineDistance d = distanceFromLine(c.x, c.y, c.x1, c.y1, c.x2, c.y2);
    EXPECT_NEAR(d.distance, c.distance, 1e-3f);
    EXPECT_NEAR(d.footX, c.footX, 1e-3f);
    EXPECT_NEAR(d.footY, c.footY, 1e-3f);
  }
}

TEST(LegLaws, TheLegSpeedComesFromTheDistanceAndTheTimeLeft) {
  struct Case {
    float distance;
    SimTime left;
    bool transport;
    float speed;
  };
  const Case cases[] = {{30000.0f, 100.0, false, 300.0f}, {30000.0f, 200.0, false, 180.0f},
                        {30000.0f, 150.0, false, 200.0f}, {30000.0f, 0.0004, false, 275.0f},
                        {30000.0f, -50.0, false, 275.0f}, {0.0f, 0.0, false, 275.0f},
                        {30000.0f, 100.0, true, 215.0f},  {3000.0f, 100.0, true, 60.0f},
                        {30000.0f, -1.0, true, 215.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    EXPECT_FLOAT_EQ(Fly2WayPt::legSpeed(c.distance, c.left, c.transport), c.speed);
  }
  EXPECT_FLOAT_EQ(Fly2WayPt::captureRadiusFor(4.0f), 9265.0f);
  EXPECT_FLOAT_EQ(Fly2WayPt::captureRadiusFor(6.0f), 6485.5f);
  EXPECT_FLOAT_EQ(Fly2WayPt::captureRadiusFor(9.0f), 3983.95f);
}

TEST(LegLaws, ALongQuietLegWithClearTerrainIsTickedLessOften) {
  struct Case {
    float distance, pitch, roll;
    bool clear;
    double period;
  };
  const Case cases[] = {{5000.0f, 0.0f, 0.0f, true, 3.0},  {5000.0f, 0.0f, 0.0f, false, 0.5},
                        {2000.0f, 0.0f, 0.0f, true, 1.5},  {1853.0f, 0.0f, 0.0f, true, 0.5},
                        {5000.0f, 0.01f, 0.0f, true, 0.5}, {5000.0f, 0.0f, -0.01f, true, 0.5},
                        {0.0f, 0.0f, 0.0f, true, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    EXPECT_EQ(KeepAttitude2Pt::legPeriod(c.distance, c.pitch, c.roll, c.clear), c.period);
  }
}

TEST(PullUpLaws, ThePitchPassedConditionFiresWhenThePitchMovesAway) {
  PitchPassedCondition condition;
  const float pitches[] = {0.5f, 0.3f, 0.1f, 0.2f, 0.4f};
  const std::int32_t expected[] = {0, 0, 0, 1, 1};
  for (int i = 0; i < 5; ++i) {
    SixDegFreedom pose;
    pose.angVec.pitch = pitches[i];
    EXPECT_EQ(condition.test(0.0, &pose, 0, nullptr), expected[i]) << i;
  }
}

TEST(FormationLaws, TheStationSpeedClosesOnTheStation) {
  const Vector3 east(200.0f, 0.0f, 0.0f);
  struct Case {
    const char* what;
    Vector3 position;
    Vector3 leaderVelocity;
    float speed;
  };
  const Case cases[] = {
      // At the station the offset counts as 1 m along +x: abeam a leader flying north (the
      // leader's speed less 30), just ahead of one flying east.
      {"at the station, leader north", Vector3(), Vector3(0.0f, 200.0f, 0.0f), 170.0f},
      {"at the station, leader east", Vector3(), east, 169.8604f},
      {"far behind", Vector3(-6000.0f, 0.0f, 0.0f), east, 200.0f + 1.3689716f * 200.0f - 30.0f},
      {"far behind a fast leader", Vector3(-6000.0f, 0.0f, 0.0f), Vector3(300.0f, 0.0f, 0.0f), 515.0f},
      {"far ahead", Vector3(6000.0f, 0.0f, 0.0f), east, 103.0f},
      {"leader at rest", Vector3(-6000.0f, 0.0f, 0.0f), Vector3(), 103.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(FormationCL::stationSpeed(c.position, c.leaderVelocity, Vector3()), c.speed, 0.05f);
  }
  EXPECT_FLOAT_EQ(FormationCL::leadDistance(0.0f), 2000.0f);
  EXPECT_FLOAT_EQ(FormationCL::leadDistance(-300.0f), 300.0f);
  EXPECT_FLOAT_EQ(FormationCL::leadDistance(100.0f), 1150.0f);
}

TEST(FormationLaws, TheLeadersAxesAreHorizontal) {
  for (float yaw : {0.0f, 0.7f, -2.0f}) {
    SCOPED_TRACE(yaw);
    for (float roll : {0.0f, 0.6f, -2.8f}) {
      SixDegFreedom leader{Vector3(10.0f, 20.0f, 3000.0f), Orientation(0.0f, roll, yaw)};
      Vector3 forward, left;
      FormationCL::leaderAxes(leader, forward, left);
      EXPECT_NEAR(forward.x, std::sin(yaw), 1e-3f);
      EXPECT_NEAR(forward.y, std::cos(yaw), 1e-3f);
      EXPECT_NEAR(left.x, -std::cos(yaw), 1e-3f);
      EXPECT_NEAR(left.y, std::sin(yaw), 1e-3f);
      EXPECT_EQ(forward.z, 0.0f);
      EXPECT_EQ(left.z, 0.0f);
    }
  }
}

// The loops on one aircraft, tick by tick.
class NavigationLoops : public AutopilotWorld {
 protected:
  CEntity& entity() { return *aircraft->owner()->owner(); }
  RecordingNavigation navigation;
  UpLink<AutopilotNavigation>::Scope navigationLink{&navigation};
};

// The precise turn finishes on the tick after the one that found it aligned, and only with
// the wings level: a bank to the left is no more level than one to the right.
TEST_F(NavigationLoops, ThePreciseTurnFinishesOnlyWithTheWingsLevel) {
  for (float rollDegrees : {-10.0f, 10.0f, 0.0f}) {
    SCOPED_TRACE(rollDegrees);
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(0.0f, rollDegrees * kDegrees, 0.0f), 200.0f);
    ChangeHeading2PtAcu turn;
    const float ahead[6] = {0.0f, 20000.0f, 3000.0f, 0.0f, 0.0f, 0.0f};
    turn.initTarget(now(), aircraft.get(), ahead, nullptr, nullptr);
    turn._tolerance = 1.0f * kDegrees;
    turn.execute(now());
    EXPECT_EQ(turn._aligned, rollDegrees == 0.0f ? 1 : 0);
    ASSERT_NE(turn.eventId(), 0u);
    turn.execute(now());
    EXPECT_EQ(turn.eventId() == 0u, rollDegrees == 0.0f) << "finished";
  }
}

// Turning onto a line, the refinement of the bank is bounded per tick; without a line
// there is none.
TEST_F(NavigationLoops, TheBankRefinementIsBounded) {
  fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 200.0f);
  ChangeHeading2PtAcu turn;
  const float east[6] = {20000.0f, 5000.0f, 3000.0f, 0.0f, 0.0f, 0.0f};
  turn.initTarget(now(), aircraft.get(), east, nullptr, nullptr);
  turn.execute(now());
  EXPECT_EQ(turn.lastRefinePasses(), 0) << "no reference, no refinement";
  for (float referenceY : {5000.0f, -30000.0f, 60000.0f}) {
    SCOPED_TRACE(referenceY);
    turn.initTarget(now(), aircraft.get(), east, nullptr, nullptr);
    turn.setReference(SixDegFreedom{Vector3(10000.0f, referenceY, 3000.0f), Orientation()});
    turn.execute(now());
    EXPECT_GE(turn.lastRefinePasses(), 1);
    EXPECT_LE(turn.lastRefinePasses(), ChangeHeading2PtAcu::kMaxRefinePasses);
  }
}

// With a speed limit the leg slows to the cap within 6000 m of the point.
TEST_F(NavigationLoops, ALimitedLegSlowsNearThePoint) {
  for (float distanceToPoint : {5000.0f, 7000.0f}) {
    SCOPED_TRACE(distanceToPoint);
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 200.0f);
    Fly2WayPt leg;
    const float point[6] = {0.0f, distanceToPoint, 3000.0f, 0.0f, 0.0f, 0.0f};
    leg._limitSpeed = 1;
    leg._maxSpeed = 180.1528f;
    leg.initTarget(now(), aircraft.get(), point, nullptr, nullptr);
    leg.setArrivalTime(now() + 10.0);
    leg.execute(now());
    EXPECT_FLOAT_EQ(leg._commandedSpeed, distanceToPoint < 6000.0f ? 180.1528f : 300.0f);
  }
}

// An AI leg that starts inside the capture radius for its MaxG widens the radius.
TEST_F(NavigationLoops, TheCaptureRadiusFollowsTheStartDistanceUnderAnAiCommand) {
  struct Case {
    bool aiCommand;
    float start;
    float radius;
  };
  fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 200.0f);
  const float radius = Fly2WayPt::captureRadiusFor(aircraft->parameter(12, now()));
  const Case cases[] = {{true, radius - 500.0f, radius}, {true, radius + 500.0f, 1852.0f}, {false, 1000.0f, 1852.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 200.0f);
    if (c.aiCommand) command(12);
    Fly2WayPt leg;
    const float point[6] = {0.0f, c.start, 3000.0f, 0.0f, 0.0f, 0.0f};
    leg.initTarget(now(), aircraft.get(), point, nullptr, nullptr);
    leg.execute(now());
    EXPECT_FLOAT_EQ(leg._passed.captureRadius, c.radius);
  }
}

// A route starts at the brain's waypoint without a report; every later leg is reported
// 3 s after it begins. Past the end, or without a formation, the route is over at once.
TEST_F(NavigationLoops, TheRouteKeepsTheIndexAndReportsLaterLegs) {
  fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 200.0f);
  navigation.routes[&entity()] = {routePoint(0.0f, 3000.0f, 3000.0f), routePoint(0.0f, 6000.0f, 3000.0f),
                                  routePoint(0.0f, 9000.0f, 3000.0f)};
  navigation.indices[&entity()] = 1;
  command(7);
  WayPtSet& route = pilot()._wayPtSet;
  ASSERT_EQ(pilot().current(), &route);
  EXPECT_EQ(route.nextIndex(), 2);
  EXPECT_FLOAT_EQ(route._leg.target().linVec.y, 6000.0f) << "the brain's point first";
  EXPECT_EQ(navigation.indexHistory, (std::vector<std::int32_t>{1}));
  route.advance(now());
  EXPECT_FLOAT_EQ(route._leg.target().linVec.y, 9000.0f);
  EXPECT_TRUE(navigation.reports.empty());
  advance(3.05);
  ASSERT_EQ(navigation.reports.size(), 1u);
  EXPECT_EQ(navigation.reports[0].second, 2);
  route.advance(now());
  EXPECT_EQ(route.eventId(), 0u) << "past the last point the route is over";

  for (int index : {3, 0}) {
    SCOPED_TRACE(index);
    if (index == 0) navigation.routes.clear();
    navigation.indices[&entity()] = index;
    command(0);
    command(7);
    advance(0.6);
    EXPECT_EQ(route.eventId(), 0u);
  }
}

// Home is the formation route's last point, else the nearest tower's line-up point, else
// where the command began; the leg ends within 100 m of it at a speed capped near it.
TEST_F(NavigationLoops, GoHomeFindsItsHomeWithOrWithoutARoute) {
  struct Case {
    const char* what;
    int routePoints;
    bool tower;
    Vector3 home;
  };
  const Case cases[] = {{"one route point", 1, true, Vector3(0.0f, 3000.0f, 3000.0f)},
                        {"three route points", 3, false, Vector3(0.0f, 9000.0f, 3000.0f)},
                        {"no route: the tower", 0, true, Vector3(500.0f, -800.0f, 30.0f)},
                        {"neither: where it is", 0, false, Vector3(0.0f, 0.0f, 3000.0f)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 200.0f);
    navigation.routes.clear();
    for (int i = 0; i < c.routePoints; ++i)
      navigation.routes[&entity()].push_back(routePoint(0.0f, 3000.0f * static_cast<float>(i + 1), 3000.0f));
    services.hasTower = c.tower;
    services.tower.lineup = Vector3(500.0f, -800.0f, 30.0f);
    command(8);
    GoHomeCL& home = pilot()._goHome;
    ASSERT_EQ(pilot().current(), &home);
    EXPECT_TRUE(flight_test::vectorNear(home.homePoint(), c.home, 1.0f));
    EXPECT_EQ(home._leg.condition(), &home._homeReached);
    EXPECT_EQ(home._homeReached.first, &home._atHome);
    EXPECT_EQ(home._homeReached.second, &home._passedHome);
    EXPECT_FLOAT_EQ(home._atHome.radius, 100.0f);
    EXPECT_FLOAT_EQ(home._leg._maxSpeed, 180.1528f);
    EXPECT_EQ(home._leg._limitSpeed, 1);
    EXPECT_DOUBLE_EQ(home._leg._arrivalTime, now() + 60.0);
    command(0);
  }
  fly(225, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 140.0f);
  command(8);
  EXPECT_FLOAT_EQ(pilot()._goHome._leg._maxSpeed, 128.6806f) << "the transport";
}

// Holding starts over the point where the command began, never below 300 m above the terrain.
TEST_F(NavigationLoops, HoldPositionHoldsAtLeast300MetresUp) {
  for (float height : {50.0f, 2000.0f}) {
    SCOPED_TRACE(height);
    fly(100, Vector3(100.0f, 200.0f, height), Orientation(), 200.0f);
    command(10);
    HoldPositionCL& hold = pilot()._holdPosition;
    ASSERT_EQ(pilot().current(), &hold);
    const Vector3 point = hold._keepAttitude.target().linVec;
    EXPECT_NEAR(point.x, 100.0f, 1.0f);
    EXPECT_NEAR(point.y, 200.0f, 1.0f);
    EXPECT_GE(point.z, std::max(height, 300.0f) - 1.0f);
    EXPECT_FLOAT_EQ(hold._keepAttitude._wantedSpeed, 180.0f);
    command(0);
  }
}

// Each formation command starts on the right with its own offsets; the low tactical
// offset of an earlier command does not carry over.
TEST_F(NavigationLoops, AFormationCommandStartsOnTheRightWithItsOwnOffsets) {
  fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 200.0f);
  TacticalFormationCL& tactical = pilot()._tacticalFormation;
  command(3, 77);
  EXPECT_EQ(tactical.side(), FormationCL::kRightSide);
  EXPECT_FLOAT_EQ(tactical._lateralOffset, 200.0f);
  tactical._lateralOffset = 150.0f;
  tactical._syncValue = FormationCL::kLeftSide;
  command(1, 77);
  command(3, 77);
  EXPECT_EQ(tactical.side(), FormationCL::kRightSide);
  EXPECT_FLOAT_EQ(tactical._lateralOffset, 200.0f);
  EXPECT_FLOAT_EQ(pilot()._closeFormation._lateralOffset, 100.0f);
}

// The pull-up opens the throttle fully on every tick and pulls the nose up.
TEST_F(NavigationLoops, ThePullUpPullsAtFullThrottle) {
  fly(100, Vector3(0.0f, 0.0f, 4000.0f), Orientation(-20.0f * kDegrees, 0.0f, 0.0f), 200.0f);
  // Under an AI command (whose own loop is stopped), as the attacks fly it.
  command(12);
  pilot().stop();
  PullGFullThrottle pull;
  pull.initTarget(now(), aircraft.get(), kZeroPose, nullptr, nullptr);
  const float pitchBefore = pose().angVec.pitch;
  for (int i = 0; i < 8; ++i) {
    pull.execute(now());
    EXPECT_FLOAT_EQ(aircraft->readState()._throttle, 1.0f);
    advance(0.25);
  }
  EXPECT_GT(pose().angVec.pitch.value(), pitchBefore + 5.0f * kDegrees);
}

TEST_F(NavigationLoops, EveryNewLoopNamesItsClass) {
  fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 200.0f);
  Autopilot& p = pilot();
  EXPECT_STREQ(p._wayPtSet.name(), "WayPtSet");
  EXPECT_STREQ(p._wayPtSet._leg.name(), "Fly2WayPt");
  EXPECT_STREQ(p._wayPtSet._leg._changeHeading.name(), "ChangeHeading2Pt");
  EXPECT_STREQ(p._wayPtSet._leg._keepAttitude.name(), "KeepAttitude2Pt");
  EXPECT_STREQ(p._goHome.name(), "GoHomeCL");
  EXPECT_STREQ(p._holdPosition.name(), "HoldPositionCL");
  EXPECT_STREQ(p._holdPosition._keepAttitude.name(), "KeepAttitude2PtAtSpeed");
  EXPECT_STREQ(p._closeFormation.name(), "CloseFormationCL");
  EXPECT_STREQ(p._tacticalFormation.name(), "TacticalFormationCL");
  EXPECT_STREQ(ChangeHeading2PtAcu().name(), "ChangeHeading2PtAcu");
  EXPECT_STREQ(PullGFullThrottle().name(), "PullGFullThrottle");
  const FlightControllerWayptReport report(3, 0x1234u);
  EXPECT_EQ(report.describe(), "File: scl.FlightController Class: FlightControllerWayptReport");
  EXPECT_EQ(report.clone()->describe(), report.describe());
}

}  // namespace
