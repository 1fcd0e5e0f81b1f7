// AI commands for the autopilot, re-placing and the ground turn.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "flight/aircraft_motion.h"
#include "flight/flight_net_state.h"
#include "flight_fixture.h"

using namespace flight_test;

namespace {

// An autopilot that keeps the held command and records what it was told.
class CommandAutopilot final : public FlightAutopilot {
 public:
  std::int32_t currentCommand() const override { return code; }
  SimTime commandStartTime() const override { return 0.0; }
  // Counts the call and leaves the held code alone, so a code of 0 after a stop has to come from a
  // storeCommand() call by the aircraft.
  void stop(const SimTime&) override { ++stops; }
  int isDogChasing(std::int32_t, std::int32_t) override { return 0; }
  // The comparison is exact, floats included: a command that differs in one of its six values
  // counts as new. The pointer must lead to at least six floats.
  bool holdsCommand(std::int32_t c, std::int32_t p, const float* f) const override {
    return c == code && p == parameter && std::equal(floats.begin(), floats.end(), f);
  }
  void storeCommand(std::int32_t c, std::int32_t p, const float* f) override {
    code = c;
    parameter = p;
    std::copy(f, f + 6, floats.begin());
  }
  // Logs the code but does not store the command. holdsCommand() goes on answering from the last
  // storeCommand(), so a repeat is recognised only if the aircraft makes that call as well.
  void startCommand(const SimTime&, std::int32_t c, std::int32_t, const float*) override { started.push_back(c); }

  std::int32_t code = 0;
  std::int32_t parameter = 0;
  std::array<float, 6> floats{};
  int stops = 0;
  std::vector<std::int32_t> started;
};

class AiCommandsTest : public AircraftWorld {
 public:
  void SetUp() override {
    AircraftWorld::SetUp();
    auto owned = std::make_unique<CommandAutopilot>();
    // The raw pointer is taken before ownership moves to the aircraft, and it is usable only as
    // long as the aircraft keeps this autopilot.
    autopilot = owned.get();
    aircraft->setAutopilot(std::move(owned));
  }
  // The heading is in radians. The turns in these tests begin facing north, so up to half a circle
  // it is also the angle to turn.
  void groundTurn(std::int32_t word, float heading) { input(22, heading, 0.0f, word); }
  CommandAutopilot* autopilot = nullptr;
};

TEST_F(AiCommandsTest, CommandsCountOnlyWhileFlyingAndRepeatsAreDropped) {
  const float floats[6] = {};
  aircraft->handleAiCommand(12, 0, floats);  // before the start
  EXPECT_TRUE(autopilot->started.empty());
  startAt(0.0f, 0.0f, 3000.0f);
  aircraft->handleAiCommand(12, 0, floats);
  aircraft->handleAiCommand(12, 0, floats);
  EXPECT_EQ(autopilot->started, std::vector<std::int32_t>({12}));
  aircraft->handleAiCommand(12, 4, floats);  // a new parameter is a new command
  EXPECT_EQ(autopilot->started.size(), 2u);
  // Codes outside the table stop the autopilot and clear the command, so a repeat runs again.
  aircraft->handleAiCommand(2, 0, floats);
  aircraft->handleAiCommand(2, 0, floats);
  EXPECT_EQ(autopilot->stops, 2);
  EXPECT_EQ(autopilot->code, 0);
}

TEST_F(AiCommandsTest, GroundTurnsTakeThreeSecondsAndCommandZeroEndsThem) {
  // 100 m is a ground start because the model treats heights up to 800 m as ground.
  startAt(100.0f, 200.0f, 100.0f);  // on the ground, heading north
  for (const float degrees : {10.0f, 170.0f}) {
    SCOPED_TRACE(degrees);
    startAt(100.0f, 200.0f, 100.0f);
    groundTurn(1, degrees * kPiF / 180.0f);
    ASSERT_EQ(aircraft->readState()._regime, aircraft->regime(AircraftMotion::kGroundTurn));
    // The time does not grow with the angle: 10 and 170 degrees both take 3 s, so the longer turn
    // is simply faster.
    EXPECT_NEAR(aircraft->readState()._turnHeading.timeToTarget, 3.0f, 1e-4f);
    EXPECT_NEAR(aircraft->readState()._turnRadius, 30.0f, 1e-6f);  // pivot to the right
    // It starts where it stands.
    EXPECT_TRUE(vectorNear(aircraft->linLocation(now()), Vector3(100.0f, 200.0f, 100.0f), 0.01f));
  }
  // A turn to 190 degrees goes 170 degrees the other way, pivoting left.
  startAt(100.0f, 200.0f, 100.0f);
  // 190 degrees clockwise is 360 - 190 = 170 degrees counter-clockwise. The shorter way is taken,
  // and the sign of the radius tells the side of the pivot.
  groundTurn(1, 190.0f * kPiF / 180.0f);
  EXPECT_NEAR(aircraft->readState()._turnRadius, -30.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(aircraft->readState()._turnHeading.target - aircraft->readState()._turnHeading.value),
              170.0f * kPiF / 180.0f, 1e-4f);
  // On its own heading the pivot is the aircraft: it stays where it is.
  startAt(100.0f, 200.0f, 100.0f);
  groundTurn(1, 0.0f);
  EXPECT_EQ(aircraft->readState()._turnRadius, 0.0f);
  advance(1.0);
  EXPECT_TRUE(vectorNear(aircraft->linLocation(now()), Vector3(100.0f, 200.0f, 100.0f), 0.01f));

  const float none[6] = {};
  aircraft->handleAiCommand(9, 0, none);  // a take-off sequence taxis
  groundTurn(1, 1.0f);
  // Only 0.2 s of the 3 s have passed, so the turn is still running and the change of regime below
  // is the work of command 0.
  advance(0.2);
  aircraft->handleAiCommand(0, 0, none);
  EXPECT_EQ(aircraft->readState()._regime, aircraft->regime(AircraftMotion::kFlight));
  EXPECT_GE(autopilot->stops, 1);
}

TEST_F(AiCommandsTest, PlacingPutsTheAircraftInTheAirOrOnTheGround) {
  startAt(0.0f, 0.0f, 3000.0f);
  // The expected pitch comes from the velocity: 100 m/s forward and 100 m/s up give a climb of
  // pi/4, an angle that is not among those passed in.
  aircraft->placeAircraft(now(), SixDegFreedom{Vector3(5.0f, 6.0f, 2000.0f), Orientation(0.0f, 0.2f, 1.0f)},
                          Vector3(0.0f, 100.0f, 100.0f));
  const AircraftState& air = aircraft->readState();
  EXPECT_EQ(air._onGround, 0);
  EXPECT_NEAR(air._orientation.pitch.value(), kPiF / 4.0f, 1e-5f);
  EXPECT_FLOAT_EQ(air._throttle, 0.7f);
  EXPECT_NE(aircraft->ratesEventId(), 0u);
  // At 4 m the same call puts the aircraft on the ground. None of the angles passed is zero here,
  // so the zero roll shows that the aircraft is levelled.
  aircraft->placeAircraft(now(), SixDegFreedom{Vector3(5.0f, 6.0f, 4.0f), Orientation(0.1f, 0.2f, 1.0f)},
                          Vector3(0.0f, 10.0f, 0.0f));
  const AircraftState& ground = aircraft->readState();
  EXPECT_EQ(ground._onGround, 1);
  EXPECT_EQ(ground._orientation.roll.value(), 0.0f);
  EXPECT_EQ(ground._throttle, 0.0f);
  EXPECT_EQ(ground._posZ.rate, 0.0f);
}

TEST_F(AiCommandsTest, ARelayedCommandPlacesTheCopyAndStartsItsAutopilot) {
  startAt(0.0f, 0.0f, 3000.0f);
  // The air start has already sent a gear command of its own. Without clearing the list, front()
  // would return that one instead of the message's.
  services.commands.clear();
  flightnet::FlightMessage m;
  m.type = flightnet::kAiCommandType;
  m.commandCode = 17;
  m.targetKey = 7;
  m.position = Vector3(1000.0f, 2000.0f, 2500.0f);
  m.velocity = Vector3(0.0f, 150.0f, 0.0f);
  m.bankDegrees = 30.0f;
  m.gearDown = 1;
  const std::vector<std::uint8_t> bytes = flightnet::packFlightMessage(m);
  ASSERT_TRUE(aircraft->receiveFlightState(bytes.data(), bytes.size()));
  // The expected point lies 0.55 m and 1 m short of the position sent, and the 2 m tolerance
  // covers that difference.
  EXPECT_TRUE(vectorNear(aircraft->linLocation(now()), Vector3(999.45f, 1999.0f, 2500.0f), 2.0f));
  EXPECT_NEAR(aircraft->readState()._rollProfile.angle, 30.0f * kPiF / 180.0f, 1e-2f);
  EXPECT_EQ(autopilot->started, std::vector<std::int32_t>({17}));
  // The target key of the message reaches the autopilot as the command's parameter.
  EXPECT_EQ(autopilot->parameter, 7);
  ASSERT_FALSE(services.commands.empty());
  EXPECT_EQ(services.commands.front(), std::make_pair(14, 1));  // the gear first
}

}  // namespace
