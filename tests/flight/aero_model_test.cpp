#include <gtest/gtest.h>

#include <cmath>

#include "flight/aircraft_parameters.h"
#include "flight/player_options.h"
#include "flight_fixture.h"
#include "flightwriters/flight_writers.h"
#include "kernel/settings.h"

namespace {

constexpr float kDeg = kPiF / 180.0f;
constexpr float g = AircraftParameters::kGravity;

// A record with the constructor values; the options are reset around every test.
class AeroModelTest : public flight_test::OptionsFixture {
 public:
  // An envelope needing 30 kn for 0 g, 100 kn for 1 g and 150 kn for 2 g at sea level.
  void loadSmallEnvelope() {
    flightwriters::EnvelopeTable t;
    t.altitudeStepFeet = 1000;
    t.graphs = {{-1, {{120, 0}, {200, 20000}}},
                {0, {{30, 0}, {30, 40000}}},
                {1, {{100, 0}, {200, 30000}}},
                {2, {{150, 0}, {300, 20000}}}};
    ASSERT_TRUE(record._envelope.load(write("small.env", flightwriters::envelopeText(t))));
  }
  float thrustAt(float throttle, bool linear, std::int32_t flags, EngineOutput& out) const {
    return record.engineThrust(0.0f, 0.0f, throttle, 1, linear, flags, out);
  }
  // The sea-level, Mach 0 thrust of a power setting: the first corner of the table.
  float cornerThrust(float power) const {
    return (record._thrustTable[0] + (record._thrustTable[1] - record._thrustTable[0]) * power) * 4.44790363f;
  }

  AircraftParameters record;
};

TEST_F(AeroModelTest, AtmosphereFollowsTheStandardLayers) {
  struct Case {
    float altitude, speed, mach, density;
  };
  const Case cases[] = {
      {0.0f, 340.294f, 1.0f, 1.225f},
      {-2000.0f, 0.0f, 0.0f, 1.2854f},     // clamped to -500 m
      {11000.0f, 295.07f, 1.0f, 0.3639f},
      {15000.0f, 295.07f, 1.0f, 0.1945f},  // above the tropopause, the exponential layer
      {30000.0f, 0.0f, 0.0f, 0.0889f},     // treated as 20000 m
  };
  for (const Case& c : cases) {
    float mach = -1.0f, density = -1.0f;
    record.atmosphere(c.altitude, c.speed, mach, 0.0f, density);
    EXPECT_NEAR(mach, c.mach, 2e-3f) << c.altitude;
    EXPECT_NEAR(density, c.density, 2e-3f) << c.altitude;
  }
  float m20 = 0, d20 = 0, m30 = 0, d30 = 0;
  record.atmosphere(20000.0f, 100.0f, m20, 0.0f, d20);
  record.atmosphere(30000.0f, 100.0f, m30, 0.0f, d30);
  EXPECT_EQ(d20, d30);
  EXPECT_EQ(m20, m30);
}

TEST_F(AeroModelTest, DetentAndLinearThrottleLaws) {
  struct Case {
    float throttle;
    bool linear;
    float power;
    int stage;
    bool quarterFlow;
  };
  const Case cases[] = {
      {0.7f, false, 0.05f + 0.7f * 0.743243277f, 0, true},
      {0.75f, false, 0.875f, 1, false},
      {0.8f, false, 0.875f, 1, false},
      {0.875f, false, 1.0f, 2, false},
      {0.0f, true, -0.25f, 0, true},
      {0.74f, true, 0.675f, 0, false},
      {0.75f, true, 0.6875f, 1, false},
      {1.0f, true, 1.0f, 2, false},
  };
  for (const Case& c : cases) {
    EngineOutput out;
    const float thrust = thrustAt(c.throttle, c.linear, 0, out);
    EXPECT_NEAR(thrust, cornerThrust(c.power), 1.0f) << c.throttle << " linear " << c.linear;
    EXPECT_EQ(out.afterburnerStage, c.stage) << c.throttle;
    const float flow = c.throttle * record._fuelFlowAtMaxThrust * (c.quarterFlow ? 0.25f : 1.0f);
    EXPECT_NEAR(out.fuelFlow, flow, 1e-6f) << c.throttle;
    EXPECT_NEAR(out.demand, 0.6f + 0.4f * c.throttle * 1.35135138f, 1e-5f);
  }
  EXPECT_NEAR(cornerThrust(0.05f + 0.7f * 0.743243277f), cornerThrust(0.5703f), 5.0f);
}

TEST_F(AeroModelTest, ThrustInterpolatesOverMachAndAltitude) {
  EngineOutput out;
  const float corners[4] = {record.engineThrust(0.0f, 0.0f, 1.0f, 1, false, 0, out),
                            record.engineThrust(20000.0f, 0.0f, 1.0f, 1, false, 0, out),
                            record.engineThrust(0.0f, 1.2f, 1.0f, 1, false, 0, out),
                            record.engineThrust(20000.0f, 1.2f, 1.0f, 1, false, 0, out)};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(corners[i], record._thrustTable[2 * i + 1] * 4.44790363f, 1.0f) << i;
  // Beyond the table the corners hold; half way it is the mean of the four.
  EXPECT_NEAR(record.engineThrust(40000.0f, 3.0f, 1.0f, 1, false, 0, out), corners[3], 1.0f);
  const float mid = record.engineThrust(10000.0f, 0.6f, 1.0f, 1, false, 0, out);
  EXPECT_NEAR(mid, (corners[0] + corners[1] + corners[2] + corners[3]) / 4.0f, 2.0f);
}

TEST_F(AeroModelTest, FailureBitsTakeThrustAndAfterburners) {
  EngineOutput out;
  // Both engines out, or no fuel: no thrust, no demand; the leak still drains.
  EXPECT_EQ(thrustAt(0.9f, false, AeroFlag::kFirstEngineOut | AeroFlag::kSecondEngineOut, out), 0.0f);
  EXPECT_EQ(out.demand, 0.0f);
  EXPECT_EQ(out.afterburnerStage, 0);
  EXPECT_EQ(out.fuelFlow, 0.0f);
  EXPECT_EQ(thrustAt(0.9f, false, AeroFlag::kOutOfFuel | AeroFlag::kFuelLeak, out), 0.0f);
  EXPECT_NEAR(out.fuelFlow, 0.25f * record._fuelFlowAtMaxThrust, 1e-6f);
  EXPECT_EQ(record.engineThrust(0.0f, 0.0f, 0.9f, 0, false, 0, out), 0.0f);  // engine not running

  // One engine out halves the power.
  EXPECT_NEAR(thrustAt(0.9f, false, AeroFlag::kFirstEngineOut, out), cornerThrust(0.5f), 1.0f);
  EXPECT_NEAR(thrustAt(0.9f, false, AeroFlag::kSecondEngineOut, out), cornerThrust(0.5f), 1.0f);
  // Both afterburners out: 0.9 becomes 0.74, stage 0.
  EXPECT_NEAR(thrustAt(0.9f, false, AeroFlag::kFirstAfterburnerOut | AeroFlag::kSecondAfterburnerOut, out),
              cornerThrust(0.05f + 0.74f * 0.743243277f), 1.0f);
  EXPECT_EQ(out.afterburnerStage, 0);
  EXPECT_EQ(thrustAt(0.9f, false, AeroFlag::kFirstAfterburnerOut, out), cornerThrust(1.0f));

  // The fuel leak adds a quarter of the full flow; unlimited fuel burns none.
  thrustAt(0.5f, false, AeroFlag::kFuelLeak, out);
  EXPECT_NEAR(out.fuelFlow, (0.5f * 0.25f + 0.25f) * record._fuelFlowAtMaxThrust, 1e-6f);
  SimPreferences::instance().setWord(PlayerOption::kUnlimitedFuel, 1);
  thrustAt(0.5f, false, AeroFlag::kFuelLeak, out);
  EXPECT_EQ(out.fuelFlow, 0.0f);
}

TEST_F(AeroModelTest, StickLoadHoldsLevelFlightInGentleBanks) {
  const AeroConfiguration clean;
  const float mass = 10000.0f;
  const float speed = 200.0f;  // above the stick-centre speed of the record
  auto load = [&](float pitchDemand, float pitch, float roll) {
    return record.demandedLoad(speed, 1000.0f, mass, pitchDemand, pitch, roll, clean, 0, false, false).aoaForce /
           (mass * g);
  };
  EXPECT_NEAR(load(0.0f, 10 * kDeg, 5 * kDeg), std::cos(10 * kDeg) / std::cos(5 * kDeg), 1e-5f);
  EXPECT_NEAR(load(0.0f, 10 * kDeg, 15 * kDeg), 1.0f, 1e-5f);
  EXPECT_NEAR(load(1.0f, 0.0f, 0.0f), 9.0f, 1e-4f);   // MaxG at full pull
  EXPECT_NEAR(load(-1.0f, 0.0f, 0.0f), -3.0f, 1e-4f);  // MinG at full push
  EXPECT_NEAR(load(0.5f, 0.0f, 0.0f), 5.0f, 1e-4f);
}

TEST_F(AeroModelTest, EnvelopeCodesDecideTheLoad) {
  loadSmallEnvelope();
  const AeroConfiguration clean;
  const float mass = 10000.0f;
  auto demand = [&](float speed, float pitchDemand, bool limitsOff) {
    SimPreferences::instance().setWord(PlayerOption::kNoFlightLimits, limitsOff ? 1 : 0);
    return record.demandedLoad(speed, 0.0f, mass, pitchDemand, 0.0f, 0.0f, clean, 0, false, false);
  };
  // Below every graph's minimum speed: a stall when limits bind, at most 0.4 g when not.
  LoadDemand d = demand(5.0f, 1.0f, false);
  EXPECT_EQ(d.aoaForce, 0.0f);
  EXPECT_EQ(d.stall, 1);
  EXPECT_FLOAT_EQ(d.envelopeExcess, 1.2f);
  d = demand(5.0f, 1.0f, true);
  EXPECT_NEAR(d.aoaForce, 0.4f * mass * g, 1.0f);
  EXPECT_EQ(d.stall, 0);
  // Above the top of the envelope's lists: the same stall, or 0.4 g without limits.
  SimPreferences::instance().setWord(PlayerOption::kNoFlightLimits, 0);
  d = record.demandedLoad(300.0f, 25000.0f, mass, 1.0f, 0.0f, 0.0f, clean, 0, false, false);
  EXPECT_EQ(d.stall, 1);
  EXPECT_FLOAT_EQ(d.envelopeExcess, 1.2f);
  SimPreferences::instance().setWord(PlayerOption::kNoFlightLimits, 1);
  d = record.demandedLoad(300.0f, 25000.0f, mass, 0.1f, 0.0f, 0.0f, clean, 0, false, false);
  EXPECT_NEAR(d.aoaForce, 0.4f * mass * g, 1.0f);
  // Limited: the envelope gives less than the full pull asks.
  d = demand(63.0f, 1.0f, false);
  const float limited = d.aoaForce / (mass * g);
  EXPECT_GT(limited, 1.0f);
  EXPECT_LT(limited, 2.0f);
  EXPECT_NEAR(d.envelopeExcess, (9.0f - limited) / 9.0f, 1e-4f);
  EXPECT_EQ(d.stall, 0);
  // A centred stick asks for what the envelope allows there: no excess.
  d = demand(63.0f, 0.0f, false);
  EXPECT_NEAR(d.aoaForce / (mass * g), 1.0f, 1e-4f);
  EXPECT_EQ(d.envelopeExcess, 0.0f);
  // A recent stall with limits on: no load at all, excess 1.2.
  d = record.demandedLoad(63.0f, 0.0f, mass, 1.0f, 0.0f, 0.0f, clean, 1, false, false);
  EXPECT_EQ(d.aoaForce, 0.0f);
  EXPECT_FLOAT_EQ(d.envelopeExcess, 1.2f);
  // Without flight limits the envelope is not asked.
  record._useFlightLimits = 0;
  d = demand(5.0f, 1.0f, false);
  EXPECT_NEAR(d.aoaForce, 9.0f * mass * g, 1.0f);
}

TEST_F(AeroModelTest, WeakHostilesAndFlapsChangeTheLoad) {
  const float mass = 10000.0f;
  const AeroConfiguration clean;
  // A hostile autopilot aircraft at level 0 asking for 9 g turns at 5.62 g.
  SimPreferences::instance().setWord(PlayerOption::kHostileLevel, 0);
  LoadDemand d = record.demandedLoad(200.0f, 1000.0f, mass, 1.0f, 0.0f, 0.0f, clean, 0, true, true);
  EXPECT_NEAR(d.aoaForce / (mass * g), 5.62f, 1e-3f);
  SimPreferences::instance().setWord(PlayerOption::kHostileLevel, 1);
  d = record.demandedLoad(200.0f, 1000.0f, mass, 1.0f, 0.0f, 0.0f, clean, 0, true, true);
  EXPECT_NEAR(d.aoaForce / (mass * g), 9.0f, 1e-3f);

  AeroConfiguration flaps;
  flaps.flaps = 0.29275f;
  d = record.demandedLoad(100.0f, 1000.0f, mass, 0.3f, 0.0f, 0.0f, flaps, 0, false, false);
  EXPECT_NEAR(d.normalForce, (1.0f + record._flapsLiftCoef) * d.aoaForce, 1e-2f);
  d = record.demandedLoad(130.0f, 1000.0f, mass, 0.3f, 0.0f, 0.0f, flaps, 0, false, false);
  EXPECT_EQ(d.normalForce, d.aoaForce);
}

TEST_F(AeroModelTest, DragSumsTheConfiguration) {
  const float q = 50000.0f;
  const float mass = 10000.0f;
  AeroConfiguration c;
  const float clean = record.dragForce(0.0f, q, 0.0f, c, 0.0f, false, mass);
  EXPECT_NEAR(clean, record._planeDrag * q, 1e-2f);
  struct Case {
    const char* what;
    AeroConfiguration configuration;
    bool autopilot;
    float extraCoefficient;
  };
  AeroConfiguration gear;
  gear.gearDown = 1;
  AeroConfiguration brake;
  brake.speedBrake = 1;
  AeroConfiguration hook;
  hook.hook = 1;
  AeroConfiguration flaps;
  flaps.flaps = 0.29275f;
  const Case cases[] = {
      {"gear", gear, false, record._landingGearDrag},
      {"gear, autopilot", gear, true, 0.0f},
      {"speed brake", brake, false, record._speedBrakesDrag},
      {"hook", hook, false, record._landingHookDrag},
      {"flaps", flaps, false, record._flapsDrag},
  };
  for (const Case& k : cases)
    EXPECT_NEAR(record.dragForce(0.0f, q, 0.0f, k.configuration, 0.0f, k.autopilot, mass), clean + k.extraCoefficient * q,
                1e-2f)
        << k.what;
  // Induced drag grows with the square of the load; without airflow there is none.
  const float one = record.dragForce(1.0f, q, 0.0f, c, 0.0f, false, mass) - clean;
  const float two = record.dragForce(2.0f, q, 0.0f, c, 0.0f, false, mass) - clean;
  EXPECT_GT(one, 0.0f);
  EXPECT_NEAR(two, 4.0f * one, 1e-2f * two);
  EXPECT_EQ(record.dragForce(5.0f, 0.0f, 0.0f, c, 0.0f, false, mass), 0.0f);
}

TEST_F(AeroModelTest, AirborneEvaluationAndAngleOfAttack) {
  AeroInputs in;
  in.altitude = 3000.0f;
  in.speed = 200.0f;
  in.throttle = 0.7f;
  in.storesAndFuel = 2000.0f;
  in.rollDemand = 0.5f;
  in.rudderDemand = 0.5f;
  in.storesDragSplit = 0.01f;
  in.configuration.gearDown = 0;
  const AeroResults out = record.aeroForces(in);
  EXPECT_NEAR(out.mass, record._emptyWeight + 2000.0f, 1e-2f);
  EXPECT_NEAR(out.aoaForce, out.mass * g, 1.0f);  // level flight, centred stick
  EXPECT_NEAR(out.rollCommand, 0.5f * record._maxRollRate, 1e-6f);
  EXPECT_NEAR(out.side, (0.5f + 0.1f) * record._maxBeta, 1e-6f);
  EXPECT_GT(out.thrust, 0.0f);
  EXPECT_GT(out.drag, 0.0f);

  // The lift curve: the angle for a lift, capped, and 0 on the ground or without airflow.
  float mach = 0, density = 0;
  record.atmosphere(3000.0f, 200.0f, mach, 0.0f, density);
  const float q = record.dynamicForce(200.0f, density);
  const float lift = (record._liftAtZeroAlpha + record._liftPerAlpha * 0.05f) * q;
  EXPECT_NEAR(record.alphaForLift(200.0f, 3000.0f, lift, 0), 0.05f, 1e-4f);
  EXPECT_NEAR(record.alphaForLift(200.0f, 3000.0f, 1e9f, 0), record._limitAlphaVisual, 1e-6f);
  EXPECT_NEAR(record.alphaForLiftUnlimited(200.0f, 3000.0f, 1e9f, 0), record._maxPosAlpha, 1e-6f);
  EXPECT_NEAR(record.alphaForLift(200.0f, 3000.0f, -1e9f, 0), record._maxNegAlpha, 1e-6f);
  EXPECT_EQ(record.alphaForLift(200.0f, 3000.0f, lift, 1), 0.0f);
  EXPECT_EQ(record.alphaForLift(0.0f, 3000.0f, lift, 0), 0.0f);
  EXPECT_EQ(record.alphaForLiftUnlimited(0.0f, 3000.0f, lift, 0), 0.0f);
  in.speed = 0.0f;
  const AeroResults still = record.aeroForces(in);
  EXPECT_TRUE(std::isfinite(still.drag));
  EXPECT_EQ(still.drag, 0.0f);
}

TEST_F(AeroModelTest, AirborneAcceleration) {
  const float mass = 10000.0f;
  const float weight = mass * g;
  // Lift equal to the weight, thrust equal to the drag: no acceleration, whatever the heading.
  Vector3 a = record.worldAcceleration(weight, 5000.0f, 5000.0f, mass, 200.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0, nullptr);
  EXPECT_NEAR(a.length(), 0.0f, 1e-4f);
  // Extra thrust pushes along the nose: heading pi/2 is +x.
  a = record.worldAcceleration(weight, 15000.0f, 5000.0f, mass, 200.0f, 0.0f, 0.0f, 0.0f, 0.0f, kPiF / 2, 0, nullptr);
  EXPECT_NEAR(a.x, 1.0f, 1e-4f);
  EXPECT_NEAR(a.y, 0.0f, 1e-4f);
  // No lift: a fall at g.
  a = record.worldAcceleration(0.0f, 0.0f, 0.0f, mass, 200.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, nullptr);
  EXPECT_NEAR(a.z, -g, 1e-4f);
  // A banked lift turns toward the lower wing (positive roll lowers the right wing: +x).
  a = record.worldAcceleration(2.0f * weight, 0.0f, 0.0f, mass, 200.0f, 0.0f, 0.0f, 0.0f, kPiF / 3, 0.0f, 0, nullptr);
  EXPECT_NEAR(a.x, 2.0f * g * std::sin(kPiF / 3), 1e-3f);
  EXPECT_NEAR(a.z, 0.0f, 1e-3f);
  // Sideslip pushes sideways.
  a = record.worldAcceleration(weight, 0.0f, 0.0f, mass, 100.0f, 0.01f, 0.0f, 0.0f, 0.0f, 0.0f, 0, nullptr);
  EXPECT_NEAR(a.x, 5.0f * 100.0f * 100.0f * 0.01f / mass, 1e-4f);
}

}  // namespace
