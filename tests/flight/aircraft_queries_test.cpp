/*
 * Asks a flying aircraft for its numbered parameters, stick position, gauges and crash immunity,
 * then feeds the model random input. Tests place the aircraft with startAt, set the simulated
 * engine, damage or failures through services, and query at now(). Changes to the state go through
 * writeState, markChanged and commitState, in that order, before the next query. Expected values
 * come mostly from the aircraft's own record, so the tests do not depend on one set of aircraft
 * data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "flight/aircraft_motion.h"
#include "flight/player_options.h"
#include "flight_fixture.h"

namespace {

constexpr float g = AircraftParameters::kGravity;

class AircraftQueriesTest : public flight_test::AircraftWorld {
 public:
  // Shortens the base version to the two things these tests vary, height and velocity; the other
  // position values and the remaining angle are 0.
  void startAt(float z, Vector3 velocity) { AircraftWorld::startAt(0.0f, 0.0f, z, 0.0f, velocity); }
  // Sets the demand directly, without stick handling. The change is marked and committed before
  // returning, so a query that follows sees it.
  void setPitchDemand(float d) {
    aircraft->writeState()._pitchDemand = d;
    aircraft->markChanged();
    aircraft->commitState();
  }
  // Reads one numbered parameter at the current simulation time.
  float p(int id) { return aircraft->parameter(id, now()); }
};

TEST_F(AircraftQueriesTest, ParameterTable) {
  startAt(3000.0f, Vector3(0.0f, 200.0f, 0.0f));
  const AircraftParameters& r = aircraft->aircraftData();
  // Numbers without a parameter, whether inside the table (9), past its end (29) or negative,
  // answer 0.
  EXPECT_EQ(p(9), 0.0f);
  EXPECT_EQ(p(29), 0.0f);
  EXPECT_EQ(p(-1), 0.0f);
  EXPECT_FLOAT_EQ(p(5), 200.0f);
  EXPECT_FLOAT_EQ(p(6), 200.0f);
  EXPECT_FLOAT_EQ(p(7), 0.0f);
  EXPECT_FLOAT_EQ(p(10), 0.74f);
  EXPECT_FLOAT_EQ(p(11), r._maxRollRate);
  // The record holds offsets from 1 g, so the load limits are reported with 1 added.
  EXPECT_FLOAT_EQ(p(12), r._maxGOffset + 1.0f);
  EXPECT_FLOAT_EQ(p(13), r._minGOffset + 1.0f);
  EXPECT_FLOAT_EQ(p(17), 70.0f);
  EXPECT_FLOAT_EQ(p(20), 1.0f);
  EXPECT_FLOAT_EQ(p(24), 0.0f);
  EXPECT_FLOAT_EQ(p(25), 0.0f);
  EXPECT_FLOAT_EQ(p(26), 0.0f);
  EXPECT_FLOAT_EQ(p(27), r._overGThresh);
  EXPECT_FLOAT_EQ(p(28), 0.25f * r._fuelFlowAtMaxThrust);
  // One g at the maximum weight carried by the empty aircraft with its fuel.
  EXPECT_NEAR(p(0), r._maxWeight / (r._emptyWeight + r._fuelWeight), 1e-4f);
  float mach = 0, density = 0;
  r.atmosphere(3000.0f, 200.0f, mach, 0.0f, density);
  EXPECT_FLOAT_EQ(p(14), mach);
  EXPECT_NEAR(p(19), r.alphaForLiftUnlimited(200.0f, 3000.0f, r._maxWeight * g, 0), 1e-6f);
  // The stage is read from services at each query, so parameters 21 and 22 change without a new
  // start or commit.
  services.stage = 2;
  EXPECT_FLOAT_EQ(p(21), 1.0f);
  EXPECT_FLOAT_EQ(p(22), 1.0f);
}

TEST_F(AircraftQueriesTest, IndicatedAirspeedAndCommandedLoad) {
  startAt(10.0f, Vector3());
  EXPECT_EQ(p(16), 0.0f);  // standing: the true speed, not a knots figure
  // 200 m/s at sea level.
  startAt(3000.0f, Vector3(0.0f, 200.0f, 0.0f));
  // Moves the aircraft down to sea level but keeps its 200 m/s, so that air density is the only
  // thing that differs from the start at 3000 m.
  aircraft->writeState()._posZ.set(now(), 0.0f, 0.0f, 0.0f);
  aircraft->markChanged();
  aircraft->commitState();
  EXPECT_NEAR(p(16), 198.7f, 0.1f);

  const AircraftParameters& r = aircraft->aircraftData();
  // A precondition for what follows: above this speed a centred stick asks for 1 g, and full pull
  // asks for the whole MaxG.
  ASSERT_GT(200.0f, r._stickCenterSpeed);
  setPitchDemand(0.0f);
  EXPECT_FLOAT_EQ(p(15), 1.0f);
  setPitchDemand(1.0f);
  EXPECT_FLOAT_EQ(p(15), r._maxGOffset + 1.0f);
  setPitchDemand(-1.0f);
  EXPECT_FLOAT_EQ(p(15), r._minGOffset + 2.0f);  // MinG + 1 at full push
}

// Checks the way back from a wanted load to the stick. Pulling is negative: MaxG needs -1, MinG
// needs +1 and 1 g needs 0. Loads beyond the limits stay at full stick, and half of the pull range
// gives -0.5.
TEST_F(AircraftQueriesTest, StickForGInvertsTheStickLaw) {
  const AircraftParameters& r = aircraft->aircraftData();
  const float maxG = r._maxGOffset + 1.0f;
  const float minG = r._minGOffset + 1.0f;
  struct Case {
    float g, stick;
  };
  const Case cases[] = {{1.0f, 0.0f}, {maxG, -1.0f}, {2.0f * maxG, -1.0f}, {minG, 1.0f}, {2.0f * minG, 1.0f},
                        {1.0f + 0.5f * r._maxGOffset, -0.5f}};
  for (const Case& c : cases) EXPECT_NEAR(aircraft->stickForG(300.0f, c.g), c.stick, 1e-5f) << c.g;
  // A record without a pull or push range answers full stick, never a division by zero.
  AircraftParameters& shared = aircraftParameterRecord(0);
  // The aircraft reads this shared record directly, so the change takes effect at once. It must be
  // undone at the end, which is why the checks in between use EXPECT: a failing ASSERT would leave
  // the function before the values are restored.
  const float savedMax = shared._maxGOffset, savedMin = shared._minGOffset;
  shared._maxGOffset = 0.0f;
  shared._minGOffset = 0.0f;
  EXPECT_EQ(aircraft->stickForG(300.0f, 3.0f), -1.0f);
  EXPECT_EQ(aircraft->stickForG(300.0f, 0.5f), 1.0f);
  EXPECT_EQ(aircraft->stickForG(300.0f, 1.0f), 0.0f);
  shared._maxGOffset = savedMax;
  shared._minGOffset = savedMin;
}

TEST_F(AircraftQueriesTest, EngineGauges) {
  startAt(3000.0f, Vector3(0.0f, 200.0f, 0.0f));
  // Without afterburner the gauge shows 70 * 0.74 = 51.8. Stage 1 shows 87.5 and stage 2 shows
  // 100, whatever the turbine does.
  EXPECT_NEAR(aircraft->engineValue1(now()), 70.0f * 0.74f, 1e-4f);
  services.stage = 1;
  EXPECT_FLOAT_EQ(aircraft->engineValue1(now()), 87.5f);
  services.stage = 2;
  EXPECT_FLOAT_EQ(aircraft->engineValue2(now()), 100.0f);
  // A cut engine shows its turbine, not the afterburner.
  services.failures = {8};
  EXPECT_NEAR(aircraft->engineValue1(now()), 70.0f * 0.74f, 1e-4f);
  EXPECT_FLOAT_EQ(aircraft->engineValue2(now()), 100.0f);
}

TEST_F(AircraftQueriesTest, CrashImmunity) {
  startAt(3000.0f, Vector3(0.0f, 200.0f, 0.0f));
  // flownFor is how many seconds ago the autopilot command began, and a command of 0 stands for no
  // autopilot. The cases lie on both sides of each rule: command 11 protects after 3.6 s but not
  // after 3.0 s, and with damage 0.05 but not 0.2. Command 9 protects at once, even with damage
  // 0.9.
  struct Case {
    const char* what;
    int mode;
    std::int32_t command;
    double flownFor;
    float damage;
    bool hostile;
    int option;
    int immune;
  };
  const Case cases[] = {
      {"no control mode", 0, 11, 10.0, 0.0f, false, 1, 0},
      {"long command, light damage", 2, 11, 3.6, 0.05f, false, 0, 1},
      {"long command, heavy damage", 2, 11, 3.6, 0.2f, false, 0, 0},
      {"fresh command", 2, 11, 3.0, 0.0f, false, 0, 0},
      {"hostile in dogchase", 2, 17, 10.0, 0.0f, true, 0, 0},
      {"friend in dogchase", 2, 17, 10.0, 0.0f, false, 0, 1},
      {"take-off", 2, 9, 0.0, 0.9f, false, 0, 1},
      {"player with the option", 3, 0, 0.0, 0.9f, false, 1, 1},
      {"player without it", 3, 0, 0.0, 0.0f, false, 0, 0},
  };
  for (const Case& c : cases) {
    services.mode = c.mode;
    services.damage = c.damage;
    services.hostile = c.hostile;
    SimPreferences::instance().setWord(PlayerOption::kCrashImmuneFirst, c.option);
    // The second option is held at 0 so that the first alone decides the two player cases.
    SimPreferences::instance().setWord(PlayerOption::kCrashImmuneSecond, 0);
    // The start time is moved back by flownFor instead of letting simulation time run, so the
    // cases do not influence each other.
    aircraft->setAutopilot(c.command ? std::make_unique<flight_test::FixedAutopilot>(c.command, now() - c.flownFor)
                                     : nullptr);
    EXPECT_EQ(aircraft->isCrashImmune(now()), c.immune) << c.what;
  }
  aircraft->setAutopilot(std::make_unique<flight_test::FixedAutopilot>(17, now()));
  EXPECT_EQ(aircraft->isDogChasing(0, 0), 1);
  aircraft->setAutopilot(nullptr);
  EXPECT_EQ(aircraft->isDogChasing(0, 0), 0);
}

// Whatever the state, inputs and time, the model answers in finite numbers.
TEST_F(AircraftQueriesTest, NothingButFiniteNumbersLeaveTheModel) {
  // A fixed seed repeats the same sequence on each run, so a case number in a failure message can
  // be found again.
  std::mt19937 random(20261217);
  auto uniform = [&random](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  const AircraftParameters& r = aircraft->aircraftData();
  auto finite = [](const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  auto finiteO = [](const Orientation& o) {
    return std::isfinite(o.pitch.value()) && std::isfinite(o.roll.value()) && std::isfinite(o.yaw.value());
  };
  // The switches use different divisors of the case number, so over 300 cases they meet in many
  // combinations: every tenth case stands still, every second is on the ground and every seventh
  // has its engine off.
  for (int i = 0; i < 300; ++i) {
    AeroInputs in;
    // Goes below sea level and far above the altitude where the atmosphere stops changing, so both
    // ends of the model are exercised.
    in.altitude = uniform(-2000.0f, 40000.0f);
    in.speed = i % 10 == 0 ? 0.0f : uniform(0.0f, 1500.0f);
    in.pitch = uniform(-3.2f, 3.2f);
    in.roll = uniform(-3.2f, 3.2f);
    in.yaw = uniform(-3.2f, 3.2f);
    in.onGround = i % 2;
    in.recentStall = i % 3 == 0;
    in.engineOn = i % 7 != 0;
    in.configuration.flaps = uniform(0.0f, 0.29275f);
    in.configuration.gearDown = i % 4 == 0;
    in.configuration.speedBrake = i % 5 == 0;
    in.storesAndFuel = uniform(0.0f, 10000.0f);
    in.storesDrag = uniform(0.0f, 0.1f);
    in.storesDragSplit = uniform(-0.05f, 0.05f);
    // The mask keeps bits 1 to 8; bit 0 is never set here.
    in.flags = static_cast<std::int32_t>(random() & 0x1fe);
    in.throttle = uniform(0.0f, 1.0f);
    in.pitchDemand = uniform(-1.0f, 1.0f);
    in.rollDemand = uniform(-1.0f, 1.0f);
    in.rudderDemand = uniform(-1.0f, 1.0f);
    in.autopilotCommand = i % 6 == 0 ? 11 : 0;
    in.hostile = i % 8 == 0;
    const AeroResults out = r.aeroForces(in);
    // Checks the forces before they are passed on to worldAcceleration and alphaForLift. Otherwise
    // a bad value would first show up there and hide where it came from.
    for (float v : {out.side, out.rollCommand, out.engineDemand, out.fuelFlow, out.normalForce, out.envelopeExcess,
                    out.aoaForce, out.thrust, out.drag, out.mass})
      ASSERT_TRUE(std::isfinite(v)) << "case " << i;
    Vector3 body;
    ASSERT_TRUE(finite(r.worldAcceleration(out.normalForce, out.thrust, out.drag, out.mass, in.speed, out.side,
                                           uniform(-0.5f, 0.5f), in.pitch, in.roll, in.yaw, in.onGround, &body)))
        << "case " << i;
    ASSERT_TRUE(std::isfinite(r.alphaForLift(in.speed, in.altitude, out.normalForce, in.onGround)));

    // Every ninth case has no velocity at all, which leaves no direction of flight to work out
    // angles from.
    const Vector3 velocity = i % 9 == 0 ? Vector3() : Vector3(uniform(-400, 400), uniform(-400, 400), uniform(-100, 100));
    aircraft->startModelMotion(now(), SixDegFreedom{Vector3(uniform(-1e5f, 1e5f), uniform(-1e5f, 1e5f), in.altitude),
                                                    Orientation(in.pitch, in.roll, in.yaw)},
                               velocity);
    AircraftState& s = aircraft->writeState();
    s._pitchDemand = in.pitchDemand;
    s._surfaceType = i % 3;
    s._rollProfile.set(now(), in.roll, uniform(-2, 2), uniform(-2, 2));
    s._alphaProfile.set(now(), uniform(-0.5f, 0.5f), 0.0f, 0.0f);
    aircraft->markChanged();
    aircraft->commitState();
    aircraft->updateAeroData(now());
    // Runs from one second before the start of the motion to five seconds after it, since queries
    // may lie before the time at which a profile begins.
    const SimTime t = now() + uniform(-1.0f, 5.0f);
    ASSERT_TRUE(finite(aircraft->location(t).linVec)) << "case " << i;
    ASSERT_TRUE(finiteO(aircraft->location(t).angVec)) << "case " << i;
    ASSERT_TRUE(finiteO(aircraft->angVelocity(t))) << "case " << i;
    ASSERT_TRUE(finite(aircraft->linVelocity(t)));
    ASSERT_TRUE(std::isfinite(aircraft->timeToPass(t, 1000.0f)));
    ASSERT_TRUE(std::isfinite(aircraft->stickForG(in.speed, uniform(-20.0f, 20.0f))));
    for (int id = 0; id <= 28; ++id) ASSERT_TRUE(std::isfinite(aircraft->parameter(id, t))) << id << " case " << i;
  }
}

}  // namespace
