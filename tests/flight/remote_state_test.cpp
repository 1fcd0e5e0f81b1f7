// The multiplayer state: the field codec, the messages, the sending cadence and a copy
// that follows its leader over a loopback link.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "flight/aircraft_motion.h"
#include "flight/flight_net_state.h"
#include "flight_fixture.h"

using namespace flight_test;
using namespace flightnet;

namespace {

TEST(FlightNetCodecTest, FixedPointFields) {
  struct Case {
    double value;
    float scale;
    int bits;
    std::int32_t field;
  };
  const Case cases[] = {
      {1000.0, kScale22, 22, 1048},
      {-1000.0, kScale22, 22, -1048},
      {1.5707964, kScaleAngle, 15, 2036},
      {1234.5, kScale30, 30, 6627671},
      {3.0e6, kScale22, 22, (1 << 21) - 1},  // held at the edge, not wrapped
      {-3.0e6, kScale22, 22, -(1 << 21)},
      {std::numeric_limits<double>::quiet_NaN(), kScale22, 22, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(encodeFixed(c.value, c.scale, c.bits), c.field);
  }
  EXPECT_NEAR(decodeFixed22(1048u), 999.45f, 0.01f);
  EXPECT_NEAR(decodeFixed22(static_cast<std::uint32_t>(-1048) & 0x3fffffu), -999.45f, 0.01f);
  EXPECT_NEAR(decodeFixed30(6627671u), 1234.4999f, 1e-3f);
}

TEST(FlightNetCodecTest, MessagesRoundTripAndMalformedOnesAreRefused) {
  FlightMessage state;
  state.type = kStateType;
  state.entityKey = 0xdeadbeef;
  state.position = Vector3(1000.0f, -2000.0f, 3000.0f);
  state.pitch = 0.1f;
  state.roll = -0.5f;
  state.yaw = 3.0f;
  state.time = 17.05;
  state.engineCode = 2;
  state.stickCode = 15;
  state.engineOn = 1;
  const std::vector<std::uint8_t> bytes = packFlightMessage(state);
  FlightMessage back;
  ASSERT_TRUE(unpackFlightMessage(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.type, kStateType);
  EXPECT_EQ(back.entityKey, 0xdeadbeefu);
  EXPECT_TRUE(vectorNear(back.position, state.position, 1.0f));
  EXPECT_NEAR(back.yaw, 3.0f, 1e-3f);
  EXPECT_NEAR(back.time, 17.05, 1e-3);
  EXPECT_EQ(back.engineCode, 2);
  EXPECT_EQ(back.stickCode, 15);
  // Every cut of the message is refused.
  for (std::size_t n = 0; n + 1 < bytes.size(); ++n) EXPECT_FALSE(unpackFlightMessage(bytes.data(), n, back)) << n;

  FlightMessage command;
  command.type = kAiCommandType;
  command.commandCode = 17;
  command.targetKey = 42;
  command.floats[0] = 5.0f;
  command.velocity = Vector3(100.0f, -50.0f, 2.0f);
  command.bankDegrees = 30.0f;
  command.gearDown = 1;
  const std::vector<std::uint8_t> relayed = packFlightMessage(command);
  ASSERT_TRUE(unpackFlightMessage(relayed.data(), relayed.size(), back));
  EXPECT_EQ(back.commandCode, 17);
  EXPECT_EQ(back.targetKey, 42u);
  EXPECT_TRUE(vectorNear(back.velocity, command.velocity, 0.1f));
  EXPECT_EQ(back.gearDown, 1);

  // A height beyond the flight model's bounds or an unknown type is dropped.
  FlightMessage high = state;
  high.position.z = 1.0e6f;
  const std::vector<std::uint8_t> tooHigh = packFlightMessage(high);
  EXPECT_FALSE(unpackFlightMessage(tooHigh.data(), tooHigh.size(), back));
  std::vector<std::uint8_t> unknown = bytes;
  unknown[0] = static_cast<std::uint8_t>(unknown[0] | 0xe0);  // type bits 63, least significant first
  unknown[1] = static_cast<std::uint8_t>(unknown[1] | 0x07);
  EXPECT_FALSE(unpackFlightMessage(unknown.data(), unknown.size(), back));
}

// Delivers every message of the leader to a copy (and keeps them).
class Loopback final : public FlightStateNetwork {
 public:
  void sendNetMessage(const std::vector<std::uint8_t>& message, double) override {
    sent.push_back(message);
    if (follower) follower->receiveFlightState(message.data(), message.size());
  }
  std::vector<std::vector<std::uint8_t>> sent;
  AircraftMotion* follower = nullptr;
};

class RemoteStateTest : public AircraftWorld {
 public:
  int countType(int type) const {
    int n = 0;
    for (const auto& bytes : network.sent) {
      FlightMessage m;
      if (unpackFlightMessage(bytes.data(), bytes.size(), m) && m.type == type) ++n;
    }
    return n;
  }
  Loopback network;

 private:
  UpLink<FlightStateNetwork>::Scope _link{&network};
};

TEST_F(RemoteStateTest, LeaderSendsItsStateAndACopyFollowsWithinBounds) {
  startAt(0.0f, 0.0f, 3000.0f, 0.0f, Vector3(0.0f, 200.0f, 0.0f));
  aircraft->setControlOwner(0);
  auto copy = makeAircraft();
  copy->selectAircraftType(100);
  copy->startModelMotion(now(), SixDegFreedom{Vector3(0.0f, 0.0f, 3000.0f), Orientation()},
                         Vector3(0.0f, 200.0f, 0.0f));
  copy->setControlOwner(1);
  EXPECT_EQ(copy->ratesEventId(), 0u);  // a copy runs no updates of its own
  network.follower = copy.get();

  float worst = 0.0f;
  for (int i = 0; i < 100; ++i) {
    advance(0.2);
    if (i > 10) worst = std::max(worst, distance(copy->linLocation(now()), aircraft->linLocation(now())));
  }
  // Twenty seconds of pose messages, one in five with the state, and fuel every 10 s.
  EXPECT_GE(countType(kPoseType), 75);
  EXPECT_GE(countType(kStateType), 19);
  EXPECT_GE(countType(kFuelType), 2);
  EXPECT_LT(worst, 60.0f);
  EXPECT_TRUE(std::isfinite(copy->linLocation(now()).x));

  // Messages that are cut short or name a time already seen change nothing.
  const Vector3 before = copy->readState()._remotePositions[AircraftState::kRemoteHistory];
  const std::vector<std::uint8_t> last = network.sent.back();
  EXPECT_FALSE(copy->receiveFlightState(last.data(), 3));
  EXPECT_TRUE(vectorNear(copy->readState()._remotePositions[AircraftState::kRemoteHistory], before));

  // Handing the copy back to this machine re-places it where it was followed.
  network.follower = nullptr;
  const Vector3 at = copy->linLocation(now());
  copy->setControlOwner(0);
  EXPECT_EQ(copy->readState()._regime, copy->regime(AircraftMotion::kFlight));
  EXPECT_NE(copy->ratesEventId(), 0u);
  EXPECT_TRUE(vectorNear(copy->linLocation(now()), at, 0.5f));
}

TEST_F(RemoteStateTest, CopyAppliesNothingUntilItFollows) {
  startAt(0.0f, 0.0f, 3000.0f);
  FlightMessage pose;
  pose.position = Vector3(500.0f, 500.0f, 3000.0f);
  pose.time = now() + 1.0;
  const std::vector<std::uint8_t> bytes = packFlightMessage(pose);
  EXPECT_TRUE(aircraft->receiveFlightState(bytes.data(), bytes.size()));
  EXPECT_EQ(aircraft->readState()._hasRemoteAttitude, 0);
  // Repeated samples at one time (intervals of no length) leave the copy finite.
  aircraft->setControlOwner(1);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(aircraft->receiveFlightState(bytes.data(), bytes.size()));
  advance(0.5);
  EXPECT_TRUE(std::isfinite(aircraft->linLocation(now()).x));
  EXPECT_TRUE(std::isfinite(aircraft->angLocation(now()).yaw.value()));
}

TEST_F(RemoteStateTest, ACopysGaugesShowTheSentStageAndNoFuelFlow) {
  startAt(0.0f, 0.0f, 3000.0f, 0.0f, Vector3(0.0f, 200.0f, 0.0f));
  aircraft->setControlOwner(1);
  EXPECT_GT(services.gaugeFuelFlow, 0.0f);  // the start's own update burned fuel
  FlightMessage state;
  state.type = kStateType;
  state.position = Vector3(0.0f, 200.0f, 3000.0f);
  state.time = now() + 1.0;
  state.engineCode = 3;  // running, afterburner stage 2
  state.engineOn = 1;
  const std::vector<std::uint8_t> bytes = packFlightMessage(state);
  ASSERT_TRUE(aircraft->receiveFlightState(bytes.data(), bytes.size()));
  EXPECT_EQ(services.stage, 2);
  EXPECT_EQ(services.gaugeFuelFlow, 0.0f);
  state.engineCode = 1;  // running dry
  state.time += 1.0;
  const std::vector<std::uint8_t> dry = packFlightMessage(state);
  ASSERT_TRUE(aircraft->receiveFlightState(dry.data(), dry.size()));
  EXPECT_EQ(services.stage, 0);
}

}  // namespace
