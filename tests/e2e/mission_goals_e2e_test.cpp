// The goals of the missions without targets, in the whole program: the player's fighter is
// set down at each point of the mission's course in turn and the last one passes the mission
// in flight; coming to the last point before the others passes nothing. An escort passes
// once its clock has run with the escorted aircraft alive.
#include <string>
#include <vector>

#include "e2e/flight_fixture.h"
#include "flight/aircraft_motion.h"
#include "inputwriters/input_writers.h"
#include "missionwriters/demo_mission_goals.h"

namespace {

using e2e::FlightSample;

// Passes the player stays at a point: longer than the beacons' 4 s between looks.
constexpr long kStay = 300;

class MissionGoalsTest : public e2e::FlightWorldTest {
 protected:
  // Sets the player down 100 m over `at`, flying east at 150 m/s.
  static void placePlayerAt(const Vector3& at, const FlightSample& s) {
    auto* model = playerAircraftPtr && playerAircraftPtr->motion()
                      ? dynamic_cast<AircraftMotion*>(playerAircraftPtr->motion()->currentMotion())
                      : nullptr;
    ASSERT_NE(model, nullptr);
    model->placeAircraft(s.time, SixDegFreedom{at + Vector3(0.0f, 0.0f, 100.0f), s.pose.angVec},
                         Vector3(150.0f, 0.0f, 0.0f));
  }

  // The course points' places, in their order.
  static std::vector<Vector3> coursePoints(const FlightSample& s) {
    std::vector<Vector3> points;
    for (int n = 1;; ++n) {
      CEntity* beacon = e2e::missionEntityNamed("Course point " + std::to_string(n));
      if (!beacon || !beacon->motion()) return points;
      points.push_back(beacon->motion()->position(s.time));
    }
  }

  // Visits the course points in `order` (indices), kStay passes each; the passes at which
  // the debriefing unit first had the mission passed, -1 for never, and the number of points.
  struct Visit {
    long passed = -1;
    std::size_t points = 0;
    int targetsAfterFirst = -1;
  };
  Visit visit(int mission, const std::vector<int>& order) {
    Visit v;
    fly("", 200 + kStay * static_cast<long>(order.size() + 1), 1, [&](const FlightSample& s) {
      if (!s.player) return;
      const std::vector<Vector3> points = coursePoints(s);
      v.points = points.size();
      const long step = (s.pass - 100) / kStay;
      if (s.pass >= 100 && (s.pass - 100) % kStay == 0 && step < static_cast<long>(order.size())) {
        const auto at = static_cast<std::size_t>(order[static_cast<std::size_t>(step)]);
        if (at < points.size()) placePlayerAt(points[at], s);
      }
      if (s.pass == 100 + kStay - 1) v.targetsAfterFirst = DebriefingUnit::instance().targetsRemaining();
      if (v.passed < 0 && DebriefingUnit::instance().passedInFlight()) v.passed = s.pass;
    }, mission);
    EXPECT_EQ(exitCode, 0);
    return v;
  }
};

TEST_F(MissionGoalsTest, EachCoursePassesAtItsLastPointReachedInOrder) {
  // The mission and its number of course points.
  const std::pair<int, std::size_t> courses[] = {{311, 2}, {312, 3}, {313, 2}, {314, 1}, {315, 1}, {325, 2}};
  drawEvery = 500;
  for (const auto& [mission, count] : courses) {
    SCOPED_TRACE(mission);
    std::vector<int> order;
    for (std::size_t i = 0; i < count; ++i) order.push_back(static_cast<int>(i));
    const Visit inOrder = visit(mission, order);
    EXPECT_EQ(inOrder.points, count);
    EXPECT_GT(inOrder.passed, 100 + kStay * static_cast<long>(count - 1)) << "passed before the last point";
    if (count < 2) continue;
    // The last point first: it is not open yet, and stays closed for good.
    const Visit lastFirst = visit(mission, {static_cast<int>(count - 1)});
    EXPECT_EQ(lastFirst.targetsAfterFirst, 1);
    EXPECT_EQ(lastFirst.passed, -1);
  }
}

TEST_F(MissionGoalsTest, AnEscortPassesWhenItsClockHasRun) {
  // The player takes off and clears the runway for the escorted aircraft, which taxis out
  // at its route's time; the bandits' fire would end the flight first, so the player is
  // immune.
  const e2e::PreferencesFile prefs(world() / "prefs.dat", [](CGameSettings& st) { st.simOption7 = 1; });
  drawEvery = 500;
  long passed = -1;
  constexpr long kClock = missionwriters::kEscortSeconds * 1000 / static_cast<long>(e2e::kStepMs);
  fly(inputwriters::demoTakeoffScript(), kClock + 200, 1, [&](const FlightSample& s) {
    if (passed < 0 && s.player && DebriefingUnit::instance().passedInFlight()) passed = s.pass;
  }, 405);
  EXPECT_EQ(exitCode, 0);
  EXPECT_GT(passed, kClock - 100);
}

}  // namespace
