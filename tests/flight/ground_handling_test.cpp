#include <gtest/gtest.h>

#include <cmath>

#include "flight/aircraft_motion.h"
#include "flight/ground_handling.h"
#include "flight/player_options.h"
#include "flight_fixture.h"

namespace {

constexpr float kDeg = kPiF / 180.0f;
constexpr float g = AircraftParameters::kGravity;

class GroundForcesTest : public flight_test::OptionsFixture {
 public:
  void SetUp() override {
    OptionsFixture::SetUp();
    in.onGround = 1;
    in.altitude = 10.0f;
    in.configuration.gearDown = 1;
    in.storesAndFuel = 1000.0f;
  }
  // The friction coefficient behind a ground drag at a standstill without lift.
  float frictionOf(const AeroResults& out) const {
    AeroConfiguration c = in.configuration;
    const float air = record.dragForce(0.0f, 0.0f, 0.0f, c, in.storesDrag, in.autopilotCommand != 0, out.mass);
    return (out.drag - air) / (0.5f * out.mass * g);
  }

  AircraftParameters record;
  AeroInputs in;
};

TEST_F(GroundForcesTest, LiftOnlyAboveTaxiSpeedOrWithAPull) {
  in.pitchDemand = 0.3f;
  in.speed = 60.0f;
  AeroResults out = record.aeroForces(in);
  EXPECT_EQ(out.normalForce, 0.0f);
  EXPECT_EQ(out.aoaForce, 0.0f);
  in.speed = 80.0f;
  out = record.aeroForces(in);
  const LoadDemand air = record.demandedLoad(80.0f, 10.0f, out.mass, 0.3f, 0.0f, 0.0f, in.configuration, 0, false, false);
  EXPECT_NEAR(out.normalForce, 0.5f * air.normalForce, 1e-2f);
  // A hard pull lifts the nose even slowly.
  in.speed = 60.0f;
  in.pitchDemand = 0.8f;
  EXPECT_GT(record.aeroForces(in).normalForce, 0.0f);
}

TEST_F(GroundForcesTest, FrictionOfBrakesAndBellies) {
  in.speed = 0.0f;
  struct Case {
    const char* what;
    int gearDown, brake, command;
    bool spared;
    float friction;
  };
  record._wheelsBrakeDrag = 0.05f;
  const Case cases[] = {
      {"rolling", 1, 0, 0, false, 0.25f},
      {"player brakes", 1, 1, 0, false, 0.3f},
      {"autopilot brakes", 1, 1, 11, false, 0.45f},
      {"belly slide", 0, 0, 0, false, 20.0f},
      {"spared belly slide", 0, 0, 0, true, 0.25f},
      {"autopilot belly", 0, 0, 11, false, 0.25f},
  };
  for (const Case& c : cases) {
    in.configuration.gearDown = c.gearDown;
    in.configuration.speedBrake = c.brake;
    in.autopilotCommand = c.command;
    in.spared = c.spared;
    const AeroResults out = record.aeroForces(in);
    EXPECT_NEAR(frictionOf(out), c.friction, 1e-4f) << c.what;
  }
  // A belly slide of a player without options has no lift at any speed.
  SimPreferences::instance().setWord(PlayerOption::kBellyLanding, 0);
  in.configuration.gearDown = 0;
  in.autopilotCommand = 0;
  in.spared = false;
  in.speed = 120.0f;
  in.pitchDemand = 1.0f;
  EXPECT_EQ(record.aeroForces(in).normalForce, 0.0f);
  // Rolling fast takes a fifth off the drag.
  in.configuration.gearDown = 1;
  in.pitchDemand = 0.0f;
  in.speed = 1.0f;
  const float slow = record.aeroForces(in).drag;
  in.speed = 1.01f;
  EXPECT_NEAR(record.aeroForces(in).drag, 0.8f * slow, 0.01f * slow);
}

TEST_F(GroundForcesTest, NoseWheelSteersWithTheRollStick) {
  struct Case {
    float rollDemand, speed;
    int gearDown;
    float angle;
  };
  const Case cases[] = {
      {1.0f, 74.53f, 1, 20.0f * kDeg}, {1.0f, 200.0f, 1, 20.0f * kDeg}, {-0.5f, 37.265f, 1, -5.0f * kDeg},
      {1.0f, 74.53f, 0, 0.0f},         {1.0f, 0.0f, 1, 0.0f},
  };
  for (const Case& c : cases) {
    in.rollDemand = c.rollDemand;
    in.speed = c.speed;
    in.configuration.gearDown = c.gearDown;
    const AeroResults out = record.aeroForces(in);
    EXPECT_NEAR(out.side, c.angle, 1e-5f) << c.rollDemand << " at " << c.speed;
    EXPECT_EQ(out.rollCommand, 0.0f);
  }
}

TEST(GroundAccelerationTest, RollingTurningAndStanding) {
  const float mass = 10000.0f;
  const RotationMatrix north(0.0f, 0.0f, 0.0f);
  // A standing aircraft whose idle thrust is below its drag does not creep backwards.
  Vector3 body;
  Vector3 a = groundAcceleration(1000.0f, 0.0f, 5000.0f, mass, 0.0f, 0.0f, &body, north);
  EXPECT_EQ(a.y, 0.0f);
  EXPECT_EQ(a.z, 0.0f);
  // Rolling straight: thrust minus drag along the heading, which is +x at pi/2.
  a = groundAcceleration(15000.0f, 0.0f, 5000.0f, mass, 0.0f, 10.0f, &body, RotationMatrix(0.0f, 0.0f, kPiF / 2));
  EXPECT_NEAR(a.x, 1.0f, 1e-4f);
  EXPECT_NEAR(body.y, 1.0f, 1e-4f);
  // A steered turn pushes toward the turn and costs some forward force.
  const float wheel = 10.0f * kDeg;
  a = groundAcceleration(0.0f, 0.0f, 0.0f, mass, wheel, 10.0f, &body, north);
  const float radius = 10.0f / (g * std::tan(wheel));
  EXPECT_NEAR(a.x, 100.0f / radius, 1e-3f);
  EXPECT_NEAR(a.y, -0.0625f * 100.0f / radius, 1e-3f);
  // At 250 knots the tyres hold no turn.
  a = groundAcceleration(0.0f, 0.0f, 0.0f, mass, wheel, 128.68f, &body, north);
  EXPECT_NEAR(a.x, 0.0f, 0.02f);
  // Lift above the weight lifts off; below it the ground holds the aircraft.
  a = groundAcceleration(0.0f, 2.0f * mass * g, 0.0f, mass, 0.0f, 80.0f, &body, north);
  EXPECT_NEAR(a.z, g, 1e-3f);
  a = groundAcceleration(0.0f, 0.5f * mass * g, 0.0f, mass, 0.0f, 80.0f, &body, north);
  EXPECT_EQ(a.z, 0.0f);
}

class GroundAttitudeTest : public flight_test::FlightWorld {};

TEST_F(GroundAttitudeTest, RunwaySettlesLevelAndRoughGroundJitters) {
  auto aircraft = makeAircraft();
  AircraftState s;
  AircraftMotion::setAttitude(0.1f, 0.05f, 0.3f, s);
  // On the runway the nose and wings settle toward level, the heading follows the roll.
  Orientation o = aircraft->groundAttitude(0.5f, Vector3(10.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f, s);
  EXPECT_NEAR(o.pitch.value(), 0.05f, 1e-6f);
  EXPECT_NEAR(o.roll.value(), 0.025f, 1e-6f);
  EXPECT_NEAR(o.yaw.value(), kPiF / 2, 1e-6f);
  EXPECT_EQ(aircraft->groundAttitude(0.5f, Vector3(10.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f, s).pitch.value(),
            o.pitch.value());
  // Rolling backwards, or barely rolling, keeps the heading.
  EXPECT_NEAR(aircraft->groundAttitude(0.5f, Vector3(-2.9552f, -9.5534f, 0.0f), 0.0f, 0.0f, 0.0f, s).yaw.value(), 0.3f, 1e-6f);
  EXPECT_NEAR(aircraft->groundAttitude(0.5f, Vector3(0.5f, 0.5f, 0.0f), 0.0f, 0.0f, 0.0f, s).yaw.value(), 0.3f, 1e-6f);

  // On rough ground the targets jump from call to call, within 2 and 4 degrees at speed.
  aircraft->writeState()._surfaceType = 1;
  AircraftState level;
  AircraftMotion::setAttitude(0.0f, 0.0f, 0.0f, level);
  float lowest = 1.0f, highest = -1.0f;
  for (int i = 0; i < 50; ++i) {
    o = aircraft->groundAttitude(1.0f, Vector3(0.0f, 74.53f, 0.0f), 0.0f, 0.0f, 0.0f, level);
    EXPECT_LE(std::fabs(o.pitch.value()), 2.0f * kDeg + 1e-6f);
    EXPECT_LE(std::fabs(o.roll.value()), 4.0f * kDeg + 1e-6f);
    lowest = std::min(lowest, o.roll.value());
    highest = std::max(highest, o.roll.value());
  }
  EXPECT_GT(highest - lowest, 1.0f * kDeg);
  // Standing still there is nothing to jitter.
  o = aircraft->groundAttitude(1.0f, Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f, level);
  EXPECT_EQ(o.pitch.value(), 0.0f);
  EXPECT_EQ(o.roll.value(), 0.0f);
}

}  // namespace
