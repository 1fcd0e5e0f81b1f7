// The player's side of the fixed-wing model: sampling the stick and throttle when it takes
// over the aircraft, the player's autopilot modes and the hover stop and start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flight/aircraft_motion.h"
#include "flight/player_controls.h"
#include "flight_fixture.h"
#include "kernel/uplink.h"

using namespace flight_test;

namespace {

class FakeDevice final : public PlayerControlDevice {
 public:
  int stickX() const override { return x; }
  int stickY() const override { return y; }
  int throttleAxis() const override { return throttle; }
  int x = 0;
  int y = 0;
  int throttle = -1;
};

// An autopilot that records the calls of the player's modes.
class ModeAutopilot final : public FlightAutopilot {
 public:
  explicit ModeAutopilot(std::vector<std::string>* calls) : _calls(calls) {}
  std::int32_t currentCommand() const override { return 0; }
  SimTime commandStartTime() const override { return 0.0; }
  void stop(const SimTime&) override { _calls->push_back("stop"); }
  int isDogChasing(std::int32_t, std::int32_t) override { return 0; }
  void startLevelFlight(const SimTime&) override { _calls->push_back("level"); }
  void startGoHome(const SimTime&) override { _calls->push_back("home"); }
  void startFly2WayPt(const SimTime&, std::int32_t point) override {
    _calls->push_back("point " + std::to_string(point));
  }

 private:
  std::vector<std::string>* _calls;
};

class PlayerControlsTest : public AircraftWorld {
 public:
  const AircraftState& state() const { return aircraft->readState(); }
  FakeDevice device;
};

TEST_F(PlayerControlsTest, TheTakeOverReadsTheThrottleInTheAirThenTheStick) {
  UpLink<PlayerControlDevice>::Scope link(&device);
  struct Case {
    float altitude;
    int throttleAxis;
    int x, y;
    float throttle;  // expected; negative: the value before is kept
    float pitch, roll;
  };
  const Case cases[] = {
      {3000.0f, 50, 20, -30, 0.5f, -0.3f, 0.2f},
      {3000.0f, -1, 0, 0, 0.74f, 0.0f, 0.0f},         // no throttle axis: the in-air default
      {3000.0f, 400, 250, -900, 0.74f, -1.0f, 1.0f},  // beyond the range: full, after the spool-up
      {0.0f, 80, -40, 10, -1.0f, 0.1f, -0.4f},        // on the ground the throttle stays
  };
  for (const Case& c : cases) {
    startAt(0.0f, 0.0f, c.altitude);
    input(MI_THROTTLE, 0.3f);
    const float before = state()._throttle;
    device.throttle = c.throttleAxis;
    device.x = c.x;
    device.y = c.y;
    aircraft->readPlayerControls(now());
    EXPECT_TRUE(aircraft->readsPlayerControls());
    EXPECT_FLOAT_EQ(state()._throttle, c.throttle < 0.0f ? before : c.throttle) << c.altitude << " " << c.throttleAxis;
    EXPECT_FLOAT_EQ(state()._stickPitch, c.pitch);
    EXPECT_FLOAT_EQ(state()._stickRoll, c.roll);
  }
  // The full throttle of the out-of-range axis lit the afterburner once the engine spooled up.
  startAt(0.0f, 0.0f, 3000.0f);
  device.throttle = 400;
  aircraft->readPlayerControls(now());
  ASSERT_NE(aircraft->afterBurnerEventId(), 0u);
  advance(3.0);
  EXPECT_FLOAT_EQ(state()._throttle, 1.0f);
}

TEST_F(PlayerControlsTest, WithoutADeviceTheStickCentresAndTheThrottleTakesItsDefault) {
  startAt(0.0f, 0.0f, 3000.0f);
  input(MI_THROTTLE, 0.2f);
  input(MI_JOYSTICK, 0.5f, -0.5f);
  aircraft->readPlayerControls(now());
  EXPECT_FLOAT_EQ(state()._throttle, 0.74f);
  EXPECT_FLOAT_EQ(state()._stickPitch, 0.0f);
  EXPECT_FLOAT_EQ(state()._stickRoll, 0.0f);

  // The throttle alone, read again; nothing on the ground.
  UpLink<PlayerControlDevice>::Scope link(&device);
  device.throttle = 40;
  aircraft->readPlayerThrottle(now());
  EXPECT_FLOAT_EQ(state()._throttle, 0.4f);
  startAt(0.0f, 0.0f, 0.0f);
  const float ground = state()._throttle;
  device.throttle = 90;
  aircraft->readPlayerThrottle(now());
  EXPECT_FLOAT_EQ(state()._throttle, ground);
}

TEST_F(PlayerControlsTest, PlayerAutopilotModesReachTheAutopilot) {
  startAt(0.0f, 0.0f, 3000.0f);
  input(MI_AUTOPILOT, 0.0f, 0.0f, 1);  // no autopilot: nothing to tell
  std::vector<std::string> calls;
  aircraft->setAutopilot(std::make_unique<ModeAutopilot>(&calls));
  struct Case {
    std::int32_t mode;
    std::int32_t point;
    std::int32_t pointType;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {0, 0, 0, {"stop"}},
      {1, 0, 0, {"level"}},
      {2, 3, 1, {"stop", "point 3"}},
      {2, 5, 7, {"stop", "home"}},  // the route's home point
      {3, 0, 0, {}},
  };
  for (const Case& c : cases) {
    calls.clear();
    services.formationQueries.clear();
    services.pointType = c.pointType;
    MotionInput in;
    in.type = MI_AUTOPILOT;
    in.time = now();
    in.word1 = c.mode;
    in.word2 = c.point;
    aircraft->handleMotionInput(&in);
    EXPECT_EQ(calls, c.calls) << "mode " << c.mode;
    EXPECT_EQ(services.formationQueries, c.mode == 2 ? std::vector<std::int32_t>{c.point} : std::vector<std::int32_t>{})
        << "mode " << c.mode;
  }
}

TEST_F(PlayerControlsTest, AHoverStopRemembersThePoseThatTheNextStartTakes) {
  startAt(100.0f, 200.0f, 3000.0f, 0.0f, Vector3(0.0f, 150.0f, 0.0f));
  advance(1.0);
  const SixDegFreedom pose = aircraft->location(now());
  const Vector3 velocity = aircraft->linVelocity(now());
  input(MI_START_HOVER, 0.0f, 0.0f, 1);  // stop
  EXPECT_EQ(aircraft->aeroEventId(), 0u);
  EXPECT_TRUE(vectorNear(aircraft->linVelocity(now()), zeroVector()));
  advance(2.0);
  EXPECT_TRUE(vectorNear(aircraft->location(now()).linVec, pose.linVec));

  // Another model starts where this one stopped, flying on at its velocity.
  auto other = makeAircraft();
  other->selectAircraftType(100);
  MotionInput start;
  start.type = MI_START_HOVER;
  start.time = now();
  other->handleMotionInput(&start);
  EXPECT_NE(other->aeroEventId(), 0u);
  EXPECT_TRUE(vectorNear(other->location(now()).linVec, pose.linVec, 0.05f));
  EXPECT_NEAR(other->location(now()).angVec.yaw.value(), pose.angVec.yaw.value(), 1e-4f);
  EXPECT_TRUE(vectorNear(other->linVelocity(now()), velocity, 0.5f));
}

}  // namespace
