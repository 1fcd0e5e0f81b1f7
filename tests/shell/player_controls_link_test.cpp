// The input manager answers the flight model's question where the stick and throttle stand.
#include <gtest/gtest.h>

#include "flight/player_controls.h"
#include "input_fixture.h"
#include "kernel/uplink.h"
#include "menu/game_settings.h"

namespace shelltest {
namespace {

using kov::platform::AxisRange;

TEST_F(InputTest, TheFlightModelReadsTheKeyboardStickWithoutAJoystick) {
  CDirectInput& in = start();
  PlayerControlDevice* device = UpLink<PlayerControlDevice>::get();
  ASSERT_EQ(device, &in);
  key(Keys::kUp, true);
  key(Keys::kLeft, true);
  pass();
  EXPECT_EQ(device->stickX(), -100);
  EXPECT_EQ(device->stickY(), 100);
  EXPECT_EQ(device->throttleAxis(), -1);  // no throttle axis
}

TEST_F(InputTest, TheFlightModelReadsTheJoysticksAxes) {
  input.stick.emplace();
  input.stick->ranges[2] = AxisRange{0, 1000};
  input.stick->state.axes = {65535, 0, 250, 0, 0};
  // The throttle axis is off by default; the player switches it on.
  gameSettings().throttleAxisOn = 1;
  start();
  pass();
  PlayerControlDevice* device = UpLink<PlayerControlDevice>::get();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->stickX(), 100);
  EXPECT_EQ(device->stickY(), 100);
  EXPECT_EQ(device->throttleAxis(), 75);
  key(Keys::kLeft, true);  // the keys yield to the stick
  pass();
  EXPECT_EQ(device->stickX(), 100);
  gameSettings().throttleAxisOn = 0;
}

}  // namespace
}  // namespace shelltest
