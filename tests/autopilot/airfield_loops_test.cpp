// The airfield loops piece by piece: the towers' hangar queries and settings, taxi routes of
// every size, every hangar taken, a skipped taxi-out, the wingman and its leader at the
// take-off, the climb-out without a route, the traffic pattern's geometry and the final
// approach's laws.
#include <cmath>

#include "airfield_fixture.h"
#include "autopilot/landing.h"
#include "navigation_fixture.h"

namespace {

using autopilot_test::AirfieldWorld;
using autopilot_test::kDegrees;
using autopilot_test::routePoint;

// Distance over the ground; height is left out.
float horizontal(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A ground pose at z 0, with its heading given in degrees and stored in radians.
SixDegFreedom point(float x, float y, float headingDegrees) {
  return {Vector3(x, y, 0.0f), Orientation(0.0f, 0.0f, headingDegrees * kDegrees)};
}

// One airbase the test lays out itself.
class OneTower final : public AirbaseTowerDirectory {
 public:
  // The position asked about is ignored. The pointer leads to the member itself, so changes a test
  // makes to the layout are seen by the loops.
  AirbaseTowerLayout* nearestTower(const Vector3&) override { return &tower; }
  AirbaseTowerLayout tower;
};

class AirfieldLoops : public AirfieldWorld {
 protected:
  // Steps the world until the loop's event id is 0 or the limit in seconds has passed. Running out
  // of time isn't a failure here, so callers that care check the event id afterwards.
  void runUntilIdle(ControlLoop& loop, double limit) {
    for (double t = 0.0; t < limit && loop.eventId() != 0; t += 0.1) run(0.1);
  }
  // Takes the place of the demo towers only in tests that link it with an UpLink scope.
  OneTower own;
};

TEST_F(AirfieldLoops, HangarQueriesAnswerMinusOneForNone) {
  AirbaseTowerLayout tower;
  EXPECT_EQ(tower.findFreeSlot(), -1) << "no hangars";
  EXPECT_EQ(tower.findNearestPoint(0.0f, 0.0f), -1);
  tower.hangarCount = 3;
  tower.hangars[0] = point(0.0f, 0.0f, 0.0f);
  tower.hangars[1] = point(50.0f, 0.0f, 0.0f);
  tower.hangars[2] = point(5000.0f, 0.0f, 0.0f);
  // The free slot with the lowest index is given, so slot 1 comes up again as soon as it is
  // released, although slot 0 is still taken.
  EXPECT_EQ(tower.findFreeSlot(), 0);
  tower.occupySlot(0);
  EXPECT_EQ(tower.findFreeSlot(), 1);
  tower.occupySlot(1);
  tower.occupySlot(2);
  EXPECT_EQ(tower.findFreeSlot(), -1) << "every hangar taken";
  tower.releaseSlot(1);
  EXPECT_EQ(tower.findFreeSlot(), 1);
  // Out of range indices change nothing.
  tower.occupySlot(-1);
  // With three hangars the valid indices are 0 to 2, so 3 is the first one past the end.
  tower.occupySlot(3);
  tower.releaseSlot(10);
  EXPECT_EQ(tower.findFreeSlot(), 1);
  // Hangar 1 is about 14 m away and hangar 0 about 41 m.
  EXPECT_EQ(tower.findNearestPoint(40.0f, 10.0f), 1);
  // Hangar 2 is 500 m away and still occupied: the nearest-point query doesn't look at occupancy.
  EXPECT_EQ(tower.findNearestPoint(4500.0f, 0.0f), 2);
  // The closest hangar, number 1, is 2450 m away.
  EXPECT_EQ(tower.findNearestPoint(2500.0f, 0.0f), -1) << "nothing within 1000 m";
}

TEST_F(AirfieldLoops, TowerSettingsAreCheckedAndTheDemoAirfieldsMatchTheirRunways) {
  // One bad value of each kind: coordinates that are NaN or far too large, a hangar count above
  // the maximum, a negative count and a fractional one. The expected results are the defaults, the
  // maximum of kMaxPoints, 0 and 2 (cut from 2.7, not rounded).
  ASSERT_TRUE(kov::platform::writeFileBytes(folder / "KOV.ibx",
                                            "[Cedar]\nLineupLocX=nan\nLineupLocY=1e30\nRunwayNumber=90\n"
                                            "HangarsNum=50\nTaxiWayPtsTo=-3\nTaxiWayPtsFrom=2.7\n"
                                            "FromTaxiPtX0=10\nFromTaxiPtY0=20\nFromTaxiPtHdg0=270\n"));
  // Must come between writing the file and load(), as in the fixture's SetUp, so that the table
  // reads the new settings.
  releaseProfileTable();
  AirbaseTowerTable table;
  table.load();
  const AirbaseTowerLayout& cedar = table.tower(0);
  EXPECT_FLOAT_EQ(cedar.lineup.x, 314800.0f) << "a coordinate that is no place keeps the default";
  EXPECT_FLOAT_EQ(cedar.lineup.y, 408890.0f);
  EXPECT_EQ(cedar.runwayHeading, 90);
  EXPECT_EQ(cedar.hangarCount, AirbaseTowerLayout::kMaxPoints);
  EXPECT_EQ(cedar.toTaxiCount, 0);
  EXPECT_EQ(cedar.fromTaxiCount, 2);
  EXPECT_FLOAT_EQ(cedar.fromTaxi[0].linVec.x, 10.0f);
  // 270 degrees is the same heading as -90, which is the form that lies in the held range.
  EXPECT_NEAR(cedar.fromTaxi[0].angVec.yaw.value(), -kPiF / 2.0f, 1e-5f) << "held in (-180, 180]";
  // The committed settings: each demo airbase's points lie on its runway frame.
  const auto settings = kov::platform::readFileText(KOV_CONTENT_DIR "/KOV.ibx");
  ASSERT_TRUE(settings && kov::platform::writeFileBytes(folder / "KOV.ibx", *settings));
  releaseProfileTable();
  towers.load();
  for (int i = 0; i < 3; ++i) {
    const AirbaseTowerLayout& t = towers.tower(i);
    SCOPED_TRACE(AirbaseTowerTable::sectionName(i));
    EXPECT_EQ(t.hangarCount, 2);
    ASSERT_EQ(t.fromTaxiCount, 2);
    ASSERT_EQ(t.toTaxiCount, 2);
    const float h = static_cast<float>(t.runwayHeading) * kDegrees;
    // The last taxi-out point is on the runway's centre line behind the line-up point.
    const Vector3 d = t.fromTaxi[1].linVec - t.lineup;
    // The offset is turned into the runway's frame: this line is the distance across the centre
    // line, the next the distance along it. For a runway heading of 90 they are -d.y and d.x, so
    // the point must lie at about (-150, 0) from the line-up point.
    EXPECT_NEAR(d.x * std::cos(h) - d.y * std::sin(h), 0.0f, 1.0f);
    EXPECT_NEAR(d.x * std::sin(h) + d.y * std::cos(h), -150.0f, 1.0f);
    EXPECT_NEAR(angleDifference(t.fromTaxi[1].angVec.yaw.value(), h), 0.0f, 1e-3f) << "lined up";
    EXPECT_LT(horizontal(t.hangars[0].linVec, t.lineup), 1000.0f);
  }
}

TEST_F(AirfieldLoops, TaxiRoutesOfOneTenAndTwelvePoints) {
  struct Case {
    int taxiway;
    int hangars;
    int length;
  };
  // Taxiway points, hangars and the expected route length. A free hangar adds two points, its turn
  // point and the hangar itself, which makes 10 into 12.
  const Case cases[] = {{1, 0, 1}, {10, 0, 10}, {10, 1, 12}};
  // Until the test ends, the loops find this airbase instead of the fixture's.
  UpLink<AirbaseTowerDirectory>::Scope link(&own);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    AirbaseTowerLayout& t = own.tower;
    // A fresh layout also clears the hangar slot that the case before may have taken.
    t = AirbaseTowerLayout{};
    t.lineup = Vector3(0.0f, -5000.0f, 0.0f);
    // A straight taxiway north, then the hangar's turn point and the hangar further on.
    t.toTaxiCount = c.taxiway;
    for (int i = 0; i < c.taxiway; ++i) t.toTaxi[i] = point(0.0f, 100.0f * static_cast<float>(i + 1), 0.0f);
    t.hangarCount = c.hangars;
    if (c.hangars > 0) {
      t.toHangarTurn[0] = point(0.0f, 1100.0f, 0.0f);
      t.hangars[0] = point(0.0f, 1200.0f, 0.0f);
    }
    standAt(Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    TaxiCL taxi;
    // The loop is given a target of six zeros; the route comes from the tower's layout.
    const float here[6] = {};
    taxi.initTarget(now(), aircraft.get(), here, nullptr, nullptr);
    taxi.start(now());
    // Gives the loop time for its first ticks, after which the route is laid and its length can be
    // read.
    run(0.6);
    EXPECT_EQ(taxi.routeLength(), c.length);
    const SixDegFreedom last = taxi.routePoint(c.length - 1);
    // Taxiway points are 100 m apart: the routes end at y 100, 1000 and, with the hangar, 1200.
    EXPECT_FLOAT_EQ(last.linVec.y, c.hangars > 0 ? 1200.0f : 100.0f * static_cast<float>(c.taxiway));
    runUntilIdle(taxi, 400.0);
    EXPECT_EQ(taxi.eventId(), 0u) << "the route was driven to its end";
    // The end is reached within a tolerance, not exactly: up to 35 m is accepted.
    EXPECT_LT(horizontal(pose().linVec, last.linVec), 35.0f);
    EXPECT_EQ(taxi.hangar(), c.hangars > 0 ? 0 : -1);
    EXPECT_LT(aircraft->readState()._throttle, 0.01f) << "the last tick closes the throttle";
  }
}

TEST_F(AirfieldLoops, WithEveryHangarTakenTheTaxiStopsAtTheTaxiwaysEndAndParksThere) {
  UpLink<AirbaseTowerDirectory>::Scope link(&own);
  AirbaseTowerLayout& t = own.tower;
  t.lineup = Vector3(0.0f, -5000.0f, 0.0f);
  t.toTaxiCount = 2;
  t.toTaxi[0] = point(0.0f, 200.0f, 0.0f);
  t.toTaxi[1] = point(0.0f, 400.0f, 0.0f);
  t.hangarCount = 2;
  t.hangars[0] = point(0.0f, 600.0f, 0.0f);
  t.hangars[1] = point(0.0f, 700.0f, 0.0f);
  // Both slots are taken before the taxi starts, so the search for a free hangar finds none.
  t.occupySlot(0);
  t.occupySlot(1);
  standAt(Vector3(0.0f, 0.0f, 0.0f), 0.0f);
  const float here[6] = {};
  TaxiCL taxi;
  taxi.initTarget(now(), aircraft.get(), here, nullptr, nullptr);
  taxi.start(now());
  runUntilIdle(taxi, 300.0);
  EXPECT_EQ(taxi.routeLength(), 2) << "no hangar on the route";
  EXPECT_EQ(taxi.hangar(), -1);
  ParkInHangarCL park;
  // Parking learns its hangar from the taxi loop. Here that is -1, and the aircraft must still
  // park and shut down where it stands.
  park.setTaxi(&taxi);
  park.initTarget(now(), aircraft.get(), here, nullptr, nullptr);
  park.start(now());
  run(0.5);
  EXPECT_TRUE(park.parked());
  // The hangars begin 200 m beyond this point, so an aircraft that drove on to one would miss the
  // 35 m limit.
  EXPECT_LT(horizontal(pose().linVec, t.toTaxi[1].linVec), 35.0f) << "parked at the taxiway's end";
  EXPECT_EQ(aircraft->readState()._engineOn, 0);
}

TEST_F(AirfieldLoops, ASkippedTaxiOutFreesTheHangarItMarked) {
  UpLink<AirbaseTowerDirectory>::Scope link(&own);
  AirbaseTowerLayout& t = own.tower;
  t.lineup = Vector3(0.0f, 0.0f, 0.0f);
  t.hangarCount = 1;
  t.hangars[0] = point(0.0f, -150.0f, 0.0f);
  // Its turn point already lies at the line-up point.
  t.fromHangarTurn[0] = point(0.0f, -50.0f, 0.0f);
  standAt(t.hangars[0].linVec, 0.0f);
  // Departure is due 2 s from now.
  navigation.routes[&entity()] = {routePoint(0.0f, 20000.0f, 1500.0f, now() + 2.0)};
  const float here[6] = {};
  TaxiCL taxi;
  // 0 makes this a taxi out; the tests that leave the field alone drive the taxi-in route.
  taxi._taxiIn = 0;
  taxi.initTarget(now(), aircraft.get(), here, nullptr, nullptr);
  // Set a second time so that start() finds 0, whatever initTarget() left in the field.
  taxi._taxiIn = 0;
  taxi.start(now());
  run(0.6);
  // Still in the hangar after 0.6 s, yet the loop already reports the taxi as skipped.
  EXPECT_NEAR(horizontal(pose().linVec, t.hangars[0].linVec), 0.0f, 1.0f);
  EXPECT_TRUE(taxi.skipped());
  runUntilIdle(taxi, 10.0);
  EXPECT_EQ(taxi.eventId(), 0u);
  // The slot must not stay marked once the taxi-out is over, or the only hangar here would be lost
  // to later arrivals.
  EXPECT_FALSE(t.slotOccupied(0)) << "free again";
}

TEST_F(AirfieldLoops, AWingmanRollsWhenItsLeaderDoesWithOrWithoutAfterburner) {
  // The leader: a second aircraft on the runway ahead, at a speed.
  CEntity leaderEntity;
  // The entity needs its motion first, because the leader's flight model is built on it.
  leaderEntity.setMotion(std::make_unique<MMotion>(&leaderEntity, EK_AIRCRAFT));
  AircraftMotion leader(EK_AIRCRAFT, leaderEntity.motion());
  leader.selectAircraftType(100);
  struct Case {
    const char* name;
    float leaderSpeed;
    bool intact;
    bool controlled;
    bool self;
    bool holds;
  };
  // The last column says whether the wingman holds. It does so in a single case: the leader is
  // another aircraft, intact, controlled and standing. Changing any one of these lets the wingman
  // go.
  const Case cases[] = {{"standing", 0.0f, true, true, false, true},
                        {"rolling, no afterburner", 150.0f, true, true, false, false},
                        {"destroyed", 0.0f, false, true, false, false},
                        {"uncontrolled", 0.0f, true, false, false, false},
                        {"itself", 0.0f, true, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standAt(Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    // Fast enough only in the air: a ground start stands the aircraft still.
    leader.startModelMotion(now(), SixDegFreedom{Vector3(0.0f, 300.0f, c.leaderSpeed > 0.0f ? 1000.0f : 0.0f), Orientation()},
                            Vector3(0.0f, c.leaderSpeed, 0.0f));
    FormationLeader lead;
    // In the last case the aircraft is named as its own leader; holding for itself would keep it
    // on the runway forever.
    lead.entity = c.self ? &entity() : &leaderEntity;
    lead.model = c.self ? static_cast<ModelMotion*>(aircraft.get()) : &leader;
    lead.intact = c.intact;
    lead.controlled = c.controlled;
    navigation.leaders[&entity()] = lead;
    // The fixture answers stage 0 for any aircraft, so the rolling case shows that speed alone,
    // with no afterburner, releases the wingman.
    EXPECT_GE(cockpit.afterburnerStage(leaderEntity), 0);
    TakeoffCL takeoff;
    const float here[6] = {};
    takeoff.initTarget(now(), aircraft.get(), here, nullptr, nullptr);
    // The decision is asked for directly first, then confirmed by how the aircraft behaves over 2
    // s.
    EXPECT_EQ(takeoff.holdsForLeader(now()), c.holds);
    takeoff.start(now());
    run(2.0);
    if (c.holds)
      EXPECT_LT(aircraft->absVelocity(now()), 3.0f) << "on its brakes";
    else
      EXPECT_GT(aircraft->absVelocity(now()), 3.0f) << "rolling";
    // The loop is a local object, so it is taken off the schedule before it goes out of scope.
    takeoff.cancelSchedule();
  }
  // The entries point to the local leader, which ends with this test, while the navigation object
  // belongs to the fixture.
  navigation.leaders.clear();
}

// On the taxiway a wingman keeps clear of its leader: too close behind it, it waits and
// tries again every 3 s; with the leader gone ahead it rolls.
TEST_F(AirfieldLoops, AWingmanTaxiesOnlyClearOfItsLeader) {
  UpLink<AirbaseTowerDirectory>::Scope link(&own);
  AirbaseTowerLayout& t = own.tower;
  t.lineup = Vector3(0.0f, 3000.0f, 0.0f);
  t.fromTaxiCount = 2;
  t.fromTaxi[0] = point(0.0f, 1000.0f, 0.0f);
  t.fromTaxi[1] = point(0.0f, 2000.0f, 0.0f);
  CEntity leaderEntity;
  leaderEntity.setMotion(std::make_unique<MMotion>(&leaderEntity, EK_AIRCRAFT));
  AircraftMotion leader(EK_AIRCRAFT, leaderEntity.motion());
  leader.selectAircraftType(100);
  // Away from any hangar the wingman is stood 60 m before the first taxiway point, 60 m
  // behind its leader.
  leader.startModelMotion(now(), SixDegFreedom{Vector3(0.0f, 1000.0f, 0.0f), Orientation()}, Vector3());
  // It starts at the origin but is expected at y 940: the leader's 1000 less the 60 m gap.
  standAt(Vector3(0.0f, 0.0f, 0.0f), 0.0f);
  FormationLeader lead;
  lead.entity = &leaderEntity;
  lead.model = &leader;
  lead.intact = true;
  lead.controlled = true;
  navigation.leaders[&entity()] = lead;
  navigation.routes[&entity()] = {routePoint(0.0f, 20000.0f, 1500.0f, now())};
  const float here[6] = {};
  TaxiCL taxi;
  taxi.initTarget(now(), aircraft.get(), here, nullptr, nullptr);
  // 0 makes this a taxi out, set after initTarget() and before start() reads it.
  taxi._taxiIn = 0;
  taxi.start(now());
  // Its own start is 10 s after the leader's.
  run(20.0);
  // Twenty seconds cover the 10 s start gap and several tries, yet the aircraft hasn't left the
  // place where it was put.
  EXPECT_NEAR(pose().linVec.y, 940.0f, 1.0f);
  EXPECT_TRUE(taxi.waiting());
  // A start time still in the future shows that the wait has been renewed, not ended.
  EXPECT_GT(taxi._startTime, now()) << "tries again later";
  EXPECT_LT(aircraft->absVelocity(now()), 0.5f);
  // The leader has gone on far ahead.
  leader.startModelMotion(now(), SixDegFreedom{Vector3(0.0f, 1900.0f, 0.0f), Orientation()}, Vector3());
  // The leader is now 960 m ahead. With a try every 3 s, 10 s leaves time for the next try and for
  // the aircraft to pick up speed.
  run(10.0);
  EXPECT_FALSE(taxi.waiting());
  EXPECT_GT(aircraft->absVelocity(now()), 3.0f) << "rolling";
  // The taxi is still under way, so it is taken off the schedule before the local loop and leader
  // go out of scope.
  taxi.cancelSchedule();
  navigation.leaders.clear();
}

// No route is registered for this aircraft, so the climb-out has to take its direction from the
// runway.
TEST_F(AirfieldLoops, WithoutARouteTheClimbOutFollowsTheRunway) {
  const AirbaseTowerLayout& t = birch();
  const float h = runwayHeading(t);
  standAt(t.lineup, h);
  command(9);
  const TakeOffSequenceCL& sequence = pilot()._takeOff;
  // Sub-loops count from 0, so a last index of 2 means three of them.
  ASSERT_EQ(sequence.lastSub(), 2) << "taxi, take-off and climb-out";
  const Vector3 to = sequence._climbOut.target().linVec - t.lineup;
  // With atan2(x, y) the angle is a heading: 0 along +y and 90 degrees along +x.
  EXPECT_NEAR(angleDifference(std::atan2(to.x, to.y), h), 0.0f, 0.01f);
  EXPECT_EQ(sequence._climbOut.condition(), nullptr);
  // In the air only the climb-out is flown.
  cockpit.motions.clear();
  // The ground model's entry in the cockpit's map was cleared just above, since fly() replaces
  // that model and a command must not reach the old one.
  fly(100, Vector3(0.0f, 0.0f, 2000.0f), Orientation(), 200.0f);
  command(9);
  // One sub-loop is left when the same command is given at 2000 m.
  EXPECT_EQ(pilot()._takeOff.lastSub(), 0);
}

TEST_F(AirfieldLoops, ThePatternLiesLeftOfTheRunway) {
  struct Case {
    std::int32_t heading;
    bool transport;
    Vector3 p1, p2, p3, p4;
    float yaw1, yaw2, yaw3;
  };
  // Positions are multiples of 1854 m: a fighter flies 3 units out, 4 back and joins the final 2
  // units before the runway, a transport 5, 4 and 1. The three yaws are the runway heading less
  // 90, 180 and 270 degrees, so heading 0 gives 270, 180 and 90. For heading 90, left is +y, which
  // turns the first point into (0, 5562).
  const Case cases[] = {
      {0, false, {-5562, 0, 700}, {-5562, -7416, 500}, {0, -7416, 300}, {0, -3708, 250}, 270, 180, 90},
      {90, false, {0, 5562, 700}, {-7416, 5562, 500}, {-7416, 0, 300}, {-3708, 0, 250}, 0, 270, 180},
      {350, false, {}, {}, {}, {}, 260, 170, 80},
      {0, true, {-9270, 0, 700}, {-9270, -7416, 600}, {0, -7416, 350}, {0, -1854, 250}, 270, 180, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    SixDegFreedom p[4];
    LandingCL::layPattern(Vector3(), Vector3(), c.heading, c.transport, p);
    // Heading 350 is there for the yaws, which must come out right near the wrap at 360; its
    // points are left empty in the table and not compared.
    if (c.heading != 350) {
      EXPECT_TRUE(flight_test::vectorNear(p[0].linVec, c.p1, 0.5f));
      EXPECT_TRUE(flight_test::vectorNear(p[1].linVec, c.p2, 0.5f));
      EXPECT_TRUE(flight_test::vectorNear(p[2].linVec, c.p3, 0.5f));
      EXPECT_TRUE(flight_test::vectorNear(p[3].linVec, c.p4, 0.5f));
    }
    // Compared as an angle difference, because 270 and -90 degrees are the same heading.
    EXPECT_NEAR(angleDifference(p[0].angVec.yaw.value(), c.yaw1 * kDegrees), 0.0f, 1e-4f);
    EXPECT_NEAR(angleDifference(p[1].angVec.yaw.value(), c.yaw2 * kDegrees), 0.0f, 1e-4f);
    EXPECT_NEAR(angleDifference(p[2].angVec.yaw.value(), c.yaw3 * kDegrees), 0.0f, 1e-4f);
  }
}

TEST_F(AirfieldLoops, TheFinalApproachLaws) {
  // On the glide path and the runway line: 6 degrees down, 4 in the last 1000 m.
  EXPECT_NEAR(FinalApproachCL::pathAngle(0.0f, -3000.0f, 0.0f, false), -6.0f * kDegrees, 1e-5f);
  // Exactly 1000 m before the runway already counts as the shallow part.
  EXPECT_NEAR(FinalApproachCL::pathAngle(0.0f, -1000.0f, 0.0f, false), -4.0f * kDegrees, 1e-5f);
  // 10 m above it: 3 degrees more (a transport 0.5); 10 m below: 0.3 degree less.
  EXPECT_NEAR(FinalApproachCL::pathAngle(10.0f, -3000.0f, 0.0f, false), -9.0f * kDegrees, 1e-5f);
  EXPECT_NEAR(FinalApproachCL::pathAngle(10.0f, -3000.0f, 0.0f, true), -6.5f * kDegrees, 1e-5f);
  // The correction isn't symmetrical: 10 m too high steepens the path from 6 to 9 degrees, while
  // 10 m too low eases it only to 5.7.
  EXPECT_NEAR(FinalApproachCL::pathAngle(-10.0f, -3000.0f, 0.0f, false), -5.7f * kDegrees, 1e-5f);
  // 100 m right of the line: 8 degrees of left bank; the bank is held within 80 degrees.
  EXPECT_NEAR(FinalApproachCL::bankFor(0.0f, 100.0f, 0.0f, 3.0f, 1.0f), -0.13962634f, 1e-6f);
  // 100 km left of the line would ask for a huge right bank; 1.3962634 is the 80 degree limit in
  // radians.
  EXPECT_NEAR(FinalApproachCL::bankFor(0.0f, -100000.0f, 0.0f, 3.0f, 1.0f), 1.3962634f, 1e-6f);
  // The speed grows with the argument: going from 40 to 80 adds about 18.2.
  EXPECT_NEAR(FinalApproachCL::approachSpeed(40.0f), 72.061111f, 1e-4f);
  EXPECT_NEAR(FinalApproachCL::approachSpeed(80.0f), 90.294445f, 1e-4f);
  // The frame: a point on the extended line at the path's height is on the path.
  const Vector3 onPath = FinalApproachCL::approachFrame(0.0f, Vector3(0.0f, -2000.0f, 2000.0f * std::tan(6.0f * kDegrees)));
  EXPECT_NEAR(onPath.x, 0.0f, 1e-3f);
  EXPECT_NEAR(onPath.z, 0.0f, 0.01f);
  // Distance along the runway is negative before the touchdown end, the same sign the pathAngle()
  // calls above use.
  EXPECT_LT(onPath.y, 0.0f);
}

}  // namespace
