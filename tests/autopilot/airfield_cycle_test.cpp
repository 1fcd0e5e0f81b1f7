// An AI fighter using the demo world's Birch airfield as a pilot does, on the real
// scheduler stepped at 0.1 s from a seeded start: out of its hangar along the taxiway, the
// take-off and the airborne call, the route, home, the traffic pattern, the final approach,
// touchdown, roll-out and the landed call, the taxi in and parking with the engine off.
#include <cmath>
#include <cstdio>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "airfield_fixture.h"
#include "navigation_fixture.h"
#include "autopilot/landing.h"

namespace {

using autopilot_test::AirfieldWorld;
using autopilot_test::kDegrees;
using autopilot_test::routePoint;

// Distance over the ground; height is left out.
float horizontal(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// What one flight recorded. The double times are seconds since the start of the run and stay at -1
// if the event never came, which is why the test checks them with > 0.
struct CycleRun {
  double taxiDone = -1.0, airborne = -1.0, routeDone = -1.0, finalStart = -1.0, touchdown = -1.0, stopped = -1.0,
         parked = -1.0;
  // The simulation clock at take-off, not seconds into the run, because it is compared with the
  // clock times the navigation side records.
  SimTime airborneTime = 0.0;
  float maxTaxiSpeed = 0.0f;
  float lowestPatternHeight = 1.0e9f;
  float worstTouchdownSink = 0.0f;
  float parkedFromHangar = 1.0e9f;
  float engine = -1.0f;
  bool finite = true;
  std::uint64_t hash = 0;
  std::string trace;
};

class AirfieldCycle : public AirfieldWorld {
 protected:
  // Flies the cycle as three phases, each started by a command and left when its loop's event id
  // falls to 0, or, for the last, when the aircraft has parked. Progress is read from the loops'
  // sub-steps after each 0.1 s of simulation, so the recorded times are no finer than that.
  CycleRun flyCycle(int towerIndex = kBirch) {
    CycleRun r;
    AirbaseTowerLayout& tower = towers.tower(towerIndex);
    const float h = runwayHeading(tower);
    const SixDegFreedom hangar = tower.hangars[0];
    // Nose out of the hangar, toward the taxiway.
    standAt(hangar.linVec, h - kPiF / 2.0f);
    const SimTime t0 = now();
    const Vector3 lineup = tower.lineup;
    // Turns runway distances into world coordinates, starting from the line-up point. With heading
    // 0, along adds to y and across to x; with heading 90, along adds to x and across takes away
    // from y.
    const auto ahead = [&](float along, float across, float height) {
      return Vector3(lineup.x + along * std::sin(h) + across * std::cos(h),
                     lineup.y + along * std::cos(h) - across * std::sin(h), height);
    };
    // Two points out, one abeam on the way back, and home 3 km short of the line-up point at 700
    // m. Being laid in the runway's frame, the route has the same shape at each airfield.
    const Vector3 w0 = ahead(15000.0f, 0.0f, 1500.0f), w1 = ahead(25000.0f, 10000.0f, 2000.0f),
                  w2 = ahead(5000.0f, 15000.0f, 1500.0f), home = ahead(-3000.0f, 0.0f, 700.0f);
    navigation.routes[&entity()] = {routePoint(w0.x, w0.y, w0.z, t0 + 5.0), routePoint(w1.x, w1.y, w1.z),
                                    routePoint(w2.x, w2.y, w2.z), routePoint(home.x, home.y, home.z, 0.0, 7)};
    // Command 9 starts the take-off sequence, 7 the route and 8 the way home, as the loops read in
    // each phase show.
    command(9);
    Autopilot& ap = pilot();
    enum Phase { kTakeOff, kRoute, kHome } phase = kTakeOff;
    double t = 0.0;
    bool wasOnGround = true;
    float lastZ = 0.0f;
    // An hour of simulated time bounds the run; a cycle that gets stuck ends here with its later
    // times still at -1.
    while (t < 3600.0) {
      run(0.1);
      t += 0.1;
      const SixDegFreedom p = pose();
      const float v = aircraft->absVelocity(now());
      // Checked before anything is recorded, so a NaN can't slip into the extremes or the trace.
      if (!std::isfinite(p.linVec.x) || !std::isfinite(p.linVec.y) || !std::isfinite(p.linVec.z) ||
          !std::isfinite(v)) {
        r.finite = false;
        break;
      }
      // Parameter 26 is read as the on-ground flag: anything but 0 means the wheels are down.
      const bool onGround = aircraft->parameter(26, now()) != 0.0f;
      if (phase == kTakeOff) {
        // Sub-loop 0 is the taxi, 1 the take-off and 2 the climb-out. The top taxi speed is
        // therefore taken only before the take-off run begins.
        if (ap._takeOff.currentSub() == 0) r.maxTaxiSpeed = std::max(r.maxTaxiSpeed, v);
        if (r.taxiDone < 0.0 && ap._takeOff.currentSub() >= 1) r.taxiDone = t;
        if (r.airborne < 0.0 && ap._takeOff.currentSub() == 2) {
          r.airborne = t;
          r.airborneTime = now();
        }
        if (ap._takeOff.eventId() == 0) {
          command(7);
          phase = kRoute;
        }
      } else if (phase == kRoute) {
        if (ap._wayPtSet.eventId() == 0) {
          r.routeDone = t;
          command(8);
          phase = kHome;
        }
      } else {
        const LandingCL& landing = ap._goHome._landing;
        // The landing's step counts only while the landing is the current sub-loop; otherwise -1
        // keeps the tests below from matching an old or unset step.
        const int step = ap._goHome.currentSub() == 1 ? landing.step() : -1;
        // Steps below 13 are the pattern and 13 begins the final approach, so the descent to the
        // runway doesn't lower this minimum.
        if (step >= 0 && step < 13) r.lowestPatternHeight = std::min(r.lowestPatternHeight, p.linVec.z);
        if (r.finalStart < 0.0 && step == 13) r.finalStart = t;
        // Touchdown is the change from air to ground between two ticks; without wasOnGround it
        // would fire on any later tick on the ground.
        if (r.touchdown < 0.0 && step >= 13 && onGround && !wasOnGround) {
          r.touchdown = t;
          // Height change over the last tick in metres per second, negative when sinking: from 0.2
          // m to 0 m gives -2.
          r.worstTouchdownSink = (p.linVec.z - lastZ) / 0.1f;
        }
        if (r.stopped < 0.0 && step >= 15) r.stopped = t;
        if (landing._park.parked()) {
          r.parked = t;
          break;
        }
      }
      // One trace line for each 30 s. Adding 0.1 repeatedly drifts, so the time is rounded to
      // whole tenths first: 29.9999 gives 300, and 300 % 300 is 0.
      if (static_cast<int>(t * 10.0 + 0.5) % 300 == 0) {
        char line[200];
        const Vector3 d = p.linVec - tower.lineup;
        std::snprintf(line, sizeof line,
                      "t=%.0f phase=%d sub=%d step=%d x=%.0f y=%.0f z=%.0f v=%.1f yaw=%.0f ev=%u per=%.1f\n", t,
                      phase, ap._goHome.currentSub(), ap._goHome._landing.step(), d.x, d.y, p.linVec.z, v,
                      p.angVec.yaw.value() / kDegrees, ap._goHome.eventId(), ap._goHome.period());
        r.trace += line;
      }
      // Updated last, so that the touchdown test above compares this tick with the one before.
      wasOnGround = onGround;
      lastZ = p.linVec.z;
    }
    r.parkedFromHangar = horizontal(pose().linVec, hangar.linVec);
    r.engine = aircraft->readState()._engineOn;
    r.hash = poseHash();
    return r;
  }
};

// At each of the demo world's airfields, whose runways point west, east and south-west.
class AirfieldCycleAt : public AirfieldCycle, public ::testing::WithParamInterface<int> {};

TEST_P(AirfieldCycleAt, HangarToHangar) {
  const int field = GetParam();
  const CycleRun run = flyCycle(field);
  SCOPED_TRACE(AirbaseTowerTable::sectionName(field));
  // Attaches the flight's trace to any failure below, which shows the phase and step the aircraft
  // was in.
  SCOPED_TRACE(run.trace);
  ASSERT_TRUE(run.finite);
  EXPECT_GT(run.taxiDone, 0.0) << "taxied out";
  // 30 knots is about 15.4 m/s, so the limit leaves some room for overshoot.
  EXPECT_LT(run.maxTaxiSpeed, 18.0f) << "taxi speed about 30 knots";
  EXPECT_GT(run.airborne, 0.0) << "took off";
  ASSERT_EQ(navigation.airborneAt.size(), 1u);
  // The 0.25 s tolerance covers the 0.1 s steps at which the run notices the take-off.
  EXPECT_NEAR(navigation.airborneAt[0] - run.airborneTime, TakeoffCL::kReportDelay, 0.25) << "called 3 s later";
  EXPECT_GT(run.routeDone, 0.0) << "flew the route";
  EXPECT_GT(run.finalStart, 0.0) << "flew the pattern onto final";
  EXPECT_GT(run.lowestPatternHeight, 150.0f) << "the pattern holds its heights";
  EXPECT_GT(run.touchdown, 0.0) << "touched down";
  EXPECT_GT(run.stopped, 0.0) << "rolled out";
  ASSERT_EQ(navigation.landedAt.size(), 1u);
  EXPECT_GE(cockpit.count(FlightEvent::kLanded), 1) << "the brain counts it landed";
  EXPECT_GT(run.parked, 0.0) << "parked";
  EXPECT_LT(run.parkedFromHangar, 5.0f);
  EXPECT_EQ(run.engine, 0.0f) << "engine off";
  EXPECT_TRUE(towers.tower(field).slotOccupied(0)) << "the hangar is held while parked";
}

INSTANTIATE_TEST_SUITE_P(DemoAirfields, AirfieldCycleAt, ::testing::Values(0, 1, 2));

// The whole cycle is repeatable to the bit: a copy of this process flies it from the same
// state (same seed, same clock) and ends in the same pose at the same time.
TEST_F(AirfieldCycle, TheSameRunTwiceEndsInTheSamePose) {
  // Carries the child's pose hash and parking time back to the parent.
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  // Forked before either flight, so both processes start from identical memory; a second flight in
  // one process would start from whatever the first left behind.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(channel[0]);
    const CycleRun run = flyCycle();
    // The parking time is sent as whole tenths of a second, so 812.3 s becomes 8123 and compares
    // exactly.
    const std::uint64_t words[2] = {run.hash, static_cast<std::uint64_t>(run.parked * 10.0 + 0.5)};
    // Sixteen bytes fit in the pipe's buffer, so the child can finish while the parent is still
    // flying. It then leaves by _exit, which skips the test framework's own exit work in the copy.
    const bool sent = ::write(channel[1], words, sizeof words) == static_cast<ssize_t>(sizeof words);
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  const CycleRun run = flyCycle();
  std::uint64_t words[2] = {};
  // The parent has closed its own write end by now; if the child died without writing, the read
  // returns 0 rather than waiting forever, and the size check below fails.
  const ssize_t got = ::read(channel[0], words, sizeof words);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof words));
  // Without this, two runs that both failed to park could still agree with each other.
  ASSERT_GT(run.parked, 0.0);
  EXPECT_EQ(run.hash, words[0]);
  EXPECT_EQ(static_cast<std::uint64_t>(run.parked * 10.0 + 0.5), words[1]);
}

}  // namespace
