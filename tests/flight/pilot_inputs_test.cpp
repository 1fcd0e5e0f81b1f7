// The pilot's inputs: stick, pedals, throttle and afterburner, configuration, stores,
// fuel and the drag chute.
#include <gtest/gtest.h>

#include <memory>

#include "flight/aircraft_motion.h"
#include "flight_fixture.h"

using namespace flight_test;

namespace {

class PilotInputsTest : public AircraftWorld {
 public:
  const AircraftState& state() const { return aircraft->readState(); }
};

TEST_F(PilotInputsTest, ThrottleDeadbandStepsAndTheDelayedAfterburner) {
  startAt(0.0f, 0.0f, 3000.0f);  // air start: throttle 0.74, engine at 70
  input(MI_THROTTLE, 0.70f);
  EXPECT_FLOAT_EQ(state()._throttle, 0.70f);
  input(MI_THROTTLE, 0.71f);  // below the dead band
  EXPECT_FLOAT_EQ(state()._throttle, 0.70f);
  input(MI_THROTTLE, 0.80f);
  EXPECT_FLOAT_EQ(state()._throttle, 0.74f);
  ASSERT_NE(aircraft->afterBurnerEventId(), 0u);
  advance(1.9);
  EXPECT_FLOAT_EQ(state()._throttle, 0.74f);
  advance(0.2);  // (100 - 70) / 15 = 2 s after the input
  EXPECT_FLOAT_EQ(state()._throttle, 0.80f);
  EXPECT_EQ(aircraft->afterBurnerEventId(), 0u);

  input(MI_THROTTLE, 0.92f);
  input(MI_THROTTLE_UP);  // 1.0125 is past the stop: nothing
  EXPECT_FLOAT_EQ(state()._throttle, 0.92f);
  input(MI_THROTTLE, 0.05f);
  input(MI_THROTTLE_DOWN);
  EXPECT_FLOAT_EQ(state()._throttle, 0.0f);

  // Under autopilot command a throttle is taken at once and exactly.
  aircraft->setAutopilot(std::make_unique<FixedAutopilot>(3, now()));
  input(MI_THROTTLE, 0.005f);
  EXPECT_FLOAT_EQ(state()._throttle, 0.005f);
  input(MI_THROTTLE, 0.9f);
  EXPECT_FLOAT_EQ(state()._throttle, 0.9f);
  EXPECT_EQ(aircraft->afterBurnerEventId(), 0u);
}

TEST_F(PilotInputsTest, StickAndPedalsMoveDemandsAndSurfaces) {
  startAt(0.0f, 0.0f, 3000.0f);
  input(MI_JOYSTICK, 0.5f, 2.0f);
  EXPECT_FLOAT_EQ(state()._pitchDemand, -0.5f);
  EXPECT_FLOAT_EQ(state()._rollDemand, 1.0f);  // clamped
  EXPECT_FLOAT_EQ(state()._leftAileron.target, -0.7855f);
  input(MI_PEDALS, -0.5f);
  EXPECT_FLOAT_EQ(state()._rudderDemand, -0.5f);
  EXPECT_FLOAT_EQ(state()._rudder.target, -0.5f * 0.3926f);
  services.failures.insert(18);  // damaged controls: a quarter of the stick
  input(MI_JOYSTICK, 1.0f, -1.0f);
  EXPECT_FLOAT_EQ(state()._stickPitch, 0.25f);
  EXPECT_FLOAT_EQ(state()._rollDemand, -0.25f);
  services.failures.insert(24);  // lost controls
  input(MI_JOYSTICK, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(state()._stickPitch, 0.0f);

  // On the ground the pedals steer the nose wheel through the roll stick.
  services.failures.clear();
  startAt(0.0f, 0.0f, 100.0f);
  input(MI_JOYSTICK, 0.4f, 0.0f);
  input(MI_PEDALS, 0.6f);
  EXPECT_FLOAT_EQ(state()._stickRoll, 0.6f);
  EXPECT_FLOAT_EQ(state()._stickPitch, 0.0f);
  EXPECT_FLOAT_EQ(state()._rudder.target, 0.6f * 0.3926f);
}

TEST_F(PilotInputsTest, ConfigurationStoresAndFuel) {
  startAt(0.0f, 0.0f, 3000.0f);
  input(MI_FLAPS, 0.0f, 0.0f, 1);  // the F-16 lowers a third of its flaps
  EXPECT_FLOAT_EQ(aircraft->writeState()._flaps.target, 0.29275f * 0.33f);
  input(MI_GEAR, 0.0f, 0.0f, 1);
  EXPECT_FLOAT_EQ(aircraft->writeState()._gear.target, 0.0f);
  input(16, -50.0f);  // negative drag becomes none
  EXPECT_FLOAT_EQ(state()._storesDragRight, 0.0f);
  input(17, 300.0f);
  EXPECT_FLOAT_EQ(state()._storesDragLeft, 0.03f);
  input(19, 900.0f);
  EXPECT_FLOAT_EQ(state()._storesWeight, 900.0f);

  // Fuel below nothing never inverts the bounds.
  input(24, -500.0f);
  EXPECT_FLOAT_EQ(state()._fuel.min, 0.0f);
  EXPECT_FLOAT_EQ(state()._fuel.max, 0.0f);
  EXPECT_FLOAT_EQ(state()._fuel.value, 0.0f);
  input(24, 1000.0f);
  EXPECT_FLOAT_EQ(state()._fuel.value, 1000.0f);
  input(18, -5000.0f);
  EXPECT_FLOAT_EQ(state()._fuel.min, 0.0f);
  EXPECT_FLOAT_EQ(state()._fuel.max, 0.0f);
  input(20, 0.0f, 0.0f, 1);
  EXPECT_FLOAT_EQ(state()._fuel.max, aircraft->aircraftData()._fuelWeight);
  input(25, 0.0f, 0.0f, 0);
  EXPECT_EQ(state()._engineOn, 0);
}

TEST_F(PilotInputsTest, DragChuteOpensOnTheGroundAndReleasesOnce) {
  startAt(0.0f, 0.0f, 3000.0f);
  input(23);
  EXPECT_EQ(state()._chuteState, 1);  // pulled in the air: opens at touchdown
  input(23);
  EXPECT_EQ(state()._chuteState, 1);
  startAt(0.0f, 0.0f, 100.0f);
  aircraft->writeState()._chuteState = 0;
  input(23);
  EXPECT_EQ(state()._chuteState, 2);
  input(23);
  EXPECT_EQ(state()._chuteState, 3);
  input(23);
  EXPECT_EQ(state()._chuteState, 3);
}

}  // namespace
