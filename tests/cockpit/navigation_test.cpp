/*
 * Tests how the navigation follows a route: capturing steerpoints, stepping by hand, judging the
 * fuel for the way home and publishing to the display record. Capture is driven by feeding
 * positions to checkCapture(), so no flight needs to be simulated; the clock matters just for the
 * delayed call. A route placed in the fixture takes effect through reset() followed by start().
 * The last test checks the conversion to degrees, minutes and seconds by itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cockpit/navigation.h"
#include "flying_cockpit.h"

namespace {

class NavigationTest : public FlyingCockpitTest {
 protected:
  NavigationSubsystem& nav() { return cockpit->navigation(); }
  void route(std::initializer_list<std::pair<Vector3, std::int32_t>> points) {
    navigation.route.clear();
    for (const auto& [p, kind] : points) navigation.route.push_back(RoutePoint{p, 0.0, kind});
    // reset() drops the state of an earlier route before start() takes up the new points; changing
    // the fixture's list alone would not reach the subsystem.
    nav().reset();
    nav().start();
  }
};

TEST_F(NavigationTest, AStraightPassThroughTheBoxCapturesTheSteerpointAndCallsItOut) {
  route({{Vector3(0.0f, 10000.0f, 1000.0f), 1}, {Vector3(0.0f, 30000.0f, 1000.0f), 1}, {Vector3(), 1}});
  // Every 2 s at 200 m/s from 4 km short of the first waypoint.
  int capturedAt = -1;
  for (int i = 0; i < 40 && capturedAt < 0; ++i) {
    const Vector3 p(100.0f, 6000.0f + 400.0f * static_cast<float>(i), 1000.0f);
    // The simulation clock stands still in this loop, so capture has to follow from the positions
    // alone.
    nav().checkCapture(p);
    if (i == 5) {
      EXPECT_FALSE(nav().armed()) << "short of the box";
    }
    if (i == 6) {
      EXPECT_TRUE(nav().armed()) << "armed on entry";
    }
    if (nav().steerpointIndex() == 1) capturedAt = i;
  }
  // Inside from y = 8146 (i = 6), closest at 10000 (i = 10), moving away at i = 11.
  EXPECT_EQ(capturedAt, 11);
  EXPECT_EQ(navigation.brainIndex, 1);
  EXPECT_TRUE(navigation.calls.empty());
  // The steerpoint and brainIndex change at the capture itself, but the spoken call waits for the
  // clock to pass its delay.
  advance(3.1);
  ASSERT_EQ(navigation.calls.size(), 1u);
  EXPECT_EQ(navigation.calls[0], 1);
}

TEST_F(NavigationTest, LeavingTheBoxBeforeTheClosestPointDoesNotCapture) {
  route({{Vector3(0.0f, 10000.0f, 0.0f), 1}, {Vector3(0.0f, 30000.0f, 0.0f), 1}});
  nav().checkCapture(Vector3(1800.0f, 9000.0f, 0.0f));  // armed
  nav().checkCapture(Vector3(1800.0f, 9500.0f, 0.0f));  // closer
  nav().checkCapture(Vector3(5000.0f, 9600.0f, 0.0f));  // out of the box
  EXPECT_EQ(nav().steerpointIndex(), 0);
  EXPECT_TRUE(nav().armed());
  // The distances are 2059, 1868, 5016 and now 2546 m. Capture needs 2546 to count as moving away,
  // so it must be compared with the closest distance inside the box; taking over the 5016 m from
  // outside would make it look like an approach.
  nav().checkCapture(Vector3(1800.0f, 8200.0f, 0.0f));  // back in, moving away
  EXPECT_EQ(nav().steerpointIndex(), 1);
}

TEST_F(NavigationTest, TheLastWaypointStaysAndSteppingWraps) {
  route({{Vector3(0.0f, 0.0f, 0.0f), 1}, {Vector3(0.0f, 5000.0f, 0.0f), 1}});
  ASSERT_TRUE(nav().setSteerpoint(1));
  // The same approach, overhead and departure pattern would capture an earlier waypoint.
  for (float y : {4000.0f, 5000.0f, 6000.0f}) nav().checkCapture(Vector3(0.0f, y, 0.0f));
  EXPECT_EQ(nav().steerpointIndex(), 1) << "the last waypoint is never captured";
  nav().nextSteerpoint();
  EXPECT_EQ(nav().steerpointIndex(), 0);
  nav().previousSteerpoint();
  EXPECT_EQ(nav().steerpointIndex(), 1);
  EXPECT_FALSE(nav().setSteerpoint(99));
  EXPECT_FALSE(nav().setSteerpoint(-1));
  EXPECT_EQ(nav().steerpointIndex(), 1);
}

TEST_F(NavigationTest, AKindFiveSteerpointWithinTenMilesWaitsForTheRouteAutopilot) {
  route({{Vector3(0.0f, 10000.0f, 0.0f), 5}, {Vector3(0.0f, 40000.0f, 0.0f), 1}});
  // Passing overhead at 10000 and leaving at 11000 would capture a waypoint of kind 1; kind 5
  // holds the steerpoint although the box was crossed.
  for (float y : {9000.0f, 10000.0f, 11000.0f, 12000.0f}) nav().checkCapture(Vector3(0.0f, y, 0.0f));
  EXPECT_EQ(nav().steerpointIndex(), 0);
}

TEST_F(NavigationTest, AnEmptyRouteHasNoSteerpointToCaptureOrStepTo) {
  navigation.route.clear();
  nav().reset();
  // An empty route is set directly because start() would fill in a default one.
  nav().setRoute({});
  nav().checkCapture(Vector3());
  nav().nextSteerpoint();
  nav().previousSteerpoint();
  EXPECT_EQ(nav().steerpointIndex(), 0);
  EXPECT_FALSE(nav().hasSteerpoint());
  EXPECT_FLOAT_EQ(nav().bingoRatio(), 100.0f);
}

TEST_F(NavigationTest, WithoutARouteOfItsOwnTheFlightGetsOneStraightAhead) {
  fly(100.0f, 200.0f, 300.0f, 0.0f);
  navigation.route.clear();
  nav().reset();
  nav().start();
  ASSERT_EQ(nav().route().size(), 3u);
  // The default route is laid out from the aircraft's position: x = 100 + 1854, and y = 200 +
  // 37080, which is 20 x 1854.
  EXPECT_FLOAT_EQ(nav().route()[1].position.x, 1954.0f);
  EXPECT_FLOAT_EQ(nav().route()[2].position.y, 37280.0f);
  EXPECT_DOUBLE_EQ(nav().route()[2].plannedTime, 300.0);
}

TEST_F(NavigationTest, TheBingoRatioLatchesAtOnePointOne) {
  fly(0.0f, 0.0f, 0.0f, 0.0f);
  route({{Vector3(0.0f, 1000.0f, 0.0f), 1}, {Vector3(0.0f, 3300.0f, 0.0f), 1}});
  nav().setEndurance(10.0);  // 2000 lb at 200 lb/s
  EXPECT_NEAR(nav().bingoRatio(), 10.0f / 15.0f * 10.0f, 1e-4f);
  EXPECT_TRUE(nav().bingoLatched());
  nav().setEndurance(1000.0);
  // Once latched, the ratio reads 1 even though the endurance has risen from 10 to 1000; new fuel
  // figures do not undo the warning.
  EXPECT_FLOAT_EQ(nav().bingoRatio(), 1.0f);
}

TEST_F(NavigationTest, UpdatePublishesTheSteerpointAndTheBingoCallOnce) {
  fly(0.0f, 0.0f, 1000.0f, 200.0f);
  cockpit->start();
  // Set after the cockpit has started, so that these points replace whatever route the start took
  // up.
  route({{Vector3(3000.0f, 4000.0f, 1000.0f), 1}, {Vector3(0.0f, 100000.0f, 0.0f), 1}});
  nav().setChanged();
  EXPECT_EQ(nav().update(), 1);
  // The offsets of 3000 and 4000 m make 5000 m, or 2.697 nm. The bearing is measured from +y
  // towards +x, hence atan2(x, y) = 0.6435 rad, and 25 s at 200 m/s are shown as 0.4167 minutes.
  EXPECT_NEAR(record()._steerpointDistanceNm, 5000.0f * 0.0005393743f, 1e-5f);
  EXPECT_NEAR(record()._steerpointBearing, std::atan2(3000.0f, 4000.0f), 1e-6f);
  EXPECT_NEAR(record()._steerpointTimeToGo, 5000.0 / 200.0 / 60.0, 1e-6);
  EXPECT_EQ(record()._waypointCount, 2);
  EXPECT_EQ(nav().update(), 0) << "only after a change";
  // Too little fuel to get home: one Betty call, however often it publishes.
  nav().setEndurance(1.0);
  for (int i = 0; i < 3; ++i) {
    nav().setChanged();
    nav().update();
  }
  EXPECT_EQ(sounds.count(44, 8), 1);
}

TEST(GeographicTest, CoordinatesUseTheLatitudeInDegreesAndSubdivideTheFraction) {
  const double lat0 = NavigationSubsystem::kOriginLatitude, lon0 = NavigationSubsystem::kOriginLongitude;
  const double k = NavigationSubsystem::kDegreesPerMetre;
  // A point south of the origin: the latitude falls by y x k.
  const double y = 10000.0;
  const double lat = lat0 - y * k;
  const GeoTriple la = NavigationSubsystem::latitude(y);
  EXPECT_EQ(la[0], static_cast<int>(lat));
  // Parts are cut off, not rounded: a fraction of 0.3125 degrees is 18.75 minutes, shown as 18
  // minutes and 45 seconds.
  const double minutes = (lat - std::trunc(lat)) * 60.0;
  EXPECT_EQ(la[1], static_cast<int>(minutes));
  EXPECT_EQ(la[2], static_cast<int>((minutes - std::trunc(minutes)) * 60.0));
  // East of the origin the degrees of longitude per metre grow by 1 / cos(latitude).
  const double x = 50000.0;
  // The cosine uses the latitude found for this y, not the origin's, and needs it converted from
  // degrees to radians.
  const double lon = lon0 + std::cos(lat * 3.14159265358979 / 180.0) * x * k;
  const GeoTriple lo = NavigationSubsystem::longitude(x, y);
  EXPECT_EQ(lo[0], static_cast<int>(lon));
  EXPECT_EQ(lo[1], static_cast<int>((lon - std::trunc(lon)) * 60.0));
  EXPECT_NE(lo[1] + lo[2], 0) << "minutes and seconds are not always 0";
}

}  // namespace
