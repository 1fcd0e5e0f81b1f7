// The keyboard and the joystick into game events, through the started program: what
// reaches the simulation for scripted key, axis, hat and button changes.
#include <gtest/gtest.h>

#include "input_fixture.h"

namespace shelltest {
namespace {

using kov::platform::AxisRange;
using kov::platform::JoystickAxis;

TEST(KeyTableTest, TheDefaultTableHasItsShape) {
  const KeyTable table = builtInKeyTable();
  int hidden = 0;
  for (const KeyAssignment& a : table) hidden += a.keyPageFlag == 0;
  EXPECT_EQ(hidden, 25);  // 9 and 0, arrows, keypad 0 and ., Ctrl and Shift arrows, the last nine
  EXPECT_EQ(table[0].pressCode, 122);
  EXPECT_EQ(table[116].pressCode, 136);
  EXPECT_EQ(table[116].scanCode, 0xB7);
  const std::pair<int, int> buttons[] = {{0, 66}, {1, 64}, {2, 38}, {3, 69}};
  for (const auto& [button, code] : buttons) {
    int found = 0;
    for (const KeyAssignment& a : table)
      if (a.joystickButton == button) found = a.pressCode;
    EXPECT_EQ(found, code) << "button " << button;
  }
  for (const auto& [scan, mask] : std::vector<std::pair<int, int>>{{29, 17}, {157, 17}, {42, 34}, {54, 34}, {56, 68}, {184, 68}, {219, 136}, {220, 136}, {30, 0}})
    EXPECT_EQ(modifierOfScanCode(scan), mask) << scan;
}

TEST_F(InputTest, KeysSendTheirPressAndReleaseCodesOnce) {
  start();
  key(Keys::kSpace, true);
  key(Keys::kSpace, true);  // auto-repeat of the held key
  EXPECT_EQ(pass(), (Events{"64 0 0"}));
  key(Keys::kSpace, true);
  EXPECT_EQ(pass(), Events{});
  key(Keys::kSpace, false);
  EXPECT_EQ(pass(), (Events{"65 0 0"}));
  // A key without a release code sends only its press.
  key(Keys::kB, true);
  key(Keys::kB, false);
  EXPECT_EQ(pass(), (Events{"17 0 0"}));
  // A release of a key that is not held is ignored.
  key(Keys::kSpace, false);
  EXPECT_EQ(pass(), Events{});
  // The throttle steps carry their data.
  key(Keys::k1 + 3, true);
  EXPECT_EQ(pass(), (Events{"9 38 0"}));
}

TEST_F(InputTest, OnlyTheLastModifierCountsAndItsReleaseReleasesTheKeysAfterIt) {
  start();
  key(Keys::kLeftShift, true);
  key(Keys::kB, true);
  EXPECT_EQ(pass(), (Events{"19 0 0"}));  // Shift+B
  key(Keys::kLeftShift, false);
  key(Keys::kB, false);  // already released with Shift: nothing
  EXPECT_EQ(pass(), Events{});

  // Shift+Up has a release: releasing Shift first sends it with the Shift mask.
  key(Keys::kLeftShift, true);
  key(Keys::kUp, true);
  EXPECT_EQ(pass(), (Events{"26 1 0"}));
  key(Keys::kLeftShift, false);
  EXPECT_EQ(pass(), (Events{"26 0 0"}));
  key(Keys::kUp, false);
  EXPECT_EQ(pass(), Events{});

  // Ctrl held, then Shift: Shift is the modifier of the next key.
  key(Keys::kLeftCtrl, true);
  key(Keys::kLeftShift, true);
  key(Keys::kB, true);
  EXPECT_EQ(pass(), (Events{"19 0 0"}));
  key(Keys::kB, false);
  key(Keys::kLeftShift, false);
  key(Keys::kLeftCtrl, false);
  pass();
  // The right Ctrl is a Ctrl too.
  key(157, true);
  key(0x2E, true);  // C
  EXPECT_EQ(pass(), (Events{"120 0 0"}));
}

TEST_F(InputTest, WhileInputIsDisabledOnlyThePauseKeyAndTheKeyboardStickPass) {
  CDirectInput& in = start();
  EXPECT_EQ(in.enableInput(-1), 1);
  EXPECT_EQ(in.enabledCount(), 1);  // applied by the next pass
  pass();
  EXPECT_EQ(in.enabledCount(), 0);
  key(Keys::kSpace, true);
  key(Keys::kLeftCtrl, true);
  key(Keys::kP, true);
  key(Keys::kLeftCtrl, false);
  key(Keys::kUp, true);
  EXPECT_EQ(pass(), (Events{"132 0 0", "1 0 100"}));
  key(Keys::kUp, false);
  EXPECT_EQ(pass(), (Events{"1 0 0"}));
  in.enableInput(1);
  pass();
  key(Keys::kSpace, false);
  EXPECT_EQ(pass(), (Events{"65 0 0"}));
  in.enableInput(-1);
  in.enableInput(-1);
  EXPECT_EQ(in.enableInput(0), 1);
  EXPECT_EQ(in.enabledCount(), 1);
  pass();
  EXPECT_EQ(in.enabledCount(), 1);  // the pending change went with the reset
}

TEST_F(InputTest, TheKeyboardSticksAndTheSecondTwoAxisControlKeepBothValues) {
  start();
  key(Keys::kUp, true);
  key(Keys::kLeft, true);
  EXPECT_EQ(pass(), (Events{"1 0 100", "1 -100 100"}));
  key(Keys::kUp, false);
  key(Keys::kLeft, false);
  EXPECT_EQ(pass(), (Events{"1 -100 0", "1 0 0"}));
  key(Keys::kLeftCtrl, true);
  key(Keys::kUp, true);
  key(Keys::kLeft, true);
  EXPECT_EQ(pass(), (Events{"138 0 100", "138 -100 100"}));
}

TEST_F(InputTest, ALostKeyboardDropsTheFramesKeysAndIsAcquiredAgain) {
  start();
  key(Keys::kSpace, true);
  input.keys.inputLost();
  EXPECT_EQ(pass(), Events{});
  EXPECT_TRUE(traceHas("keyboard input lost"));
  key(Keys::kB, true);
  EXPECT_EQ(pass(), (Events{"17 0 0"}));
}

TEST_F(InputTest, DeactivationReleasesTheHeldKeysAndCentresTheHat) {
  start();
  key(Keys::kSpace, true);
  pass();
  log.clear();
  inputMngrPtr->setActive(false);
  std::vector<std::string> events;
  for (const std::string& line : log)
    if (line.rfind("event ", 0) == 0) events.push_back(line.substr(6));
  EXPECT_EQ(events, (Events{"65 0 0", "22 -1 -5"}));
  EXPECT_TRUE(inputMngrPtr->heldList().empty());
  key(Keys::kB, true);  // not acquired: nothing is buffered
  inputMngrPtr->setActive(true);
  EXPECT_EQ(pass(), Events{});
}

TEST_F(InputTest, StickAxesScaleOverRangesThatDoNotStartAtZero) {
  struct Case {
    AxisRange range;
    std::int32_t value;
    int x, y;
  };
  const Case cases[] = {
      {{0, 65535}, 0, -100, 100},     {{0, 65535}, 65535, 100, -100}, {{0, 65535}, 32767, 0, 0},
      {{-1000, 1000}, -1000, -100, 100}, {{-1000, 1000}, 0, 0, 0},   {{-1000, 1000}, 500, 50, -50},
      {{100, 1100}, 100, -100, 100},  {{100, 1100}, 1100, 100, -100}, {{100, 1100}, 850, 50, -50},
  };
  for (const Case& c : cases) {
    input.stick.emplace();
    input.stick->ranges[0] = input.stick->ranges[1] = c.range;
    input.stick->state.axes[0] = input.stick->state.axes[1] = (c.range.minimum + c.range.maximum) / 2;
    start();
    pass();
    input.stick->state.axes[0] = input.stick->state.axes[1] = c.value;
    pass();
    EXPECT_EQ(inputMngrPtr->getJoystickX(), c.x) << c.range.minimum << ".." << c.range.maximum << " at " << c.value;
    EXPECT_EQ(inputMngrPtr->getJoystickY(), c.y) << c.range.minimum << ".." << c.range.maximum << " at " << c.value;
    EXPECT_EQ(input.stick->deadZone, 2500);
    TearDown();
    SetUp();
  }
}

TEST_F(InputTest, ThrottleAndRudderAxesAndWhichAxisIsTheRudder) {
  input.stick.emplace();
  input.stick->ranges[2] = AxisRange{-500, 500};
  input.stick->ranges[3] = AxisRange{0, 100};   // the twist
  input.stick->ranges[4] = AxisRange{0, 1000};  // a slider wins over the twist
  input.stick->state.axes = {32767, 32767, -500, 0, 750};
  start();
  inputMngrPtr->enableAxes(true, true, true);  // the settings' rudder is off by default
  EXPECT_EQ(pass(), (Events{"9 100 0", "10 50 0"}));
  EXPECT_EQ(inputMngrPtr->getThrottle(), 100);
  input.stick->state.axes[2] = 500;
  input.stick->state.axes[4] = 0;
  EXPECT_EQ(pass(), (Events{"9 0 0", "10 -100 0"}));
  // With the throttle and rudder axes present their keys do nothing; switched off, they pass.
  key(Keys::k1, true);
  key(0x52, true);  // keypad 0: rudder
  EXPECT_EQ(pass(), Events{});
  inputMngrPtr->enableAxes(true, false, false);
  key(Keys::k1, false);
  key(0x52, false);
  key(Keys::k1, true);
  key(0x52, true);
  EXPECT_EQ(pass(), (Events{"10 0 0", "9 0 0", "10 -100 0"}));
  EXPECT_EQ(inputMngrPtr->getThrottle(), -1);
}

TEST_F(InputTest, WithAStickTheArrowKeysDoNothing) {
  input.stick.emplace();
  start();
  key(Keys::kUp, true);
  EXPECT_EQ(pass(), Events{});
}

TEST_F(InputTest, HatMovesReleaseTheDirectionBeforeTheNewOne) {
  input.stick.emplace();
  start();
  auto hat = [&](std::uint32_t value) {
    input.stick->state.hats[0] = value;
    return pass();
  };
  EXPECT_EQ(hat(0), (Events{"22 0 8"}));
  EXPECT_EQ(hat(9000), (Events{"22 -1 -8", "22 90 6"}));
  EXPECT_EQ(hat(0xFFFFFFFF), (Events{"22 -1 -6", "22 -1 5"}));
  EXPECT_EQ(hat(0xFFFFFFFF), Events{});
  EXPECT_EQ(hat(22500), (Events{"22 -1 -5", "22 225 1"}));
  // A value between the directions releases the old one and sends nothing else.
  EXPECT_EQ(hat(1000), (Events{"22 -1 -1"}));
  EXPECT_EQ(hat(31500), (Events{"22 315 7"}));
}

TEST_F(InputTest, ButtonsGoThroughTheKeyTableAndAJoystickKeyMap) {
  input.stick.emplace();
  // Button k is entry n of the key map's line k + 2; the last line has no line end.
  write("Menu/Joy/OTHER.JOY", "Another Stick\n59\n");
  write("Menu/Joy/TEST.joy", "Stick  \r\n70\r\nnot a number\n118\n117");
  start();
  input.stick->button(0, true);
  input.stick->button(0, false);
  input.stick->button(3, true);
  EXPECT_EQ(pass(), (Events{"64 0 0", "65 0 0", "136 0 0"}));
  // The map cleared the default buttons: button 1 (fire by default) does nothing now.
  input.stick->button(1, true);
  input.stick->button(2, true);
  EXPECT_EQ(pass(), Events{});
}

TEST_F(InputTest, KeyAndButtonEventsInterleaveInTheOrderTheyHappened) {
  input.stick.emplace();
  start();
  input.stick->button(1, true);  // fire
  key(Keys::kB, true);
  input.stick->button(1, false);
  EXPECT_EQ(pass(), (Events{"64 0 0", "17 0 0", "65 0 0"}));
}

TEST_F(InputTest, ALostStickIsAcquiredAgain) {
  input.stick.emplace();
  start();
  input.stick->lost = true;
  input.stick->acquired = false;
  pass();
  EXPECT_TRUE(input.stick->acquired);
  EXPECT_TRUE(traceHas("joystick poll failed"));
}

}  // namespace
}  // namespace shelltest
