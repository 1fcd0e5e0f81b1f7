// The input back ends without a display: the axis scaling with its dead zone, the keyboard
// buffer, the input script's reader and its replay.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/input_devices.h"
#include "platform/scripted_input.h"
#include "platform/sdl_input.h"
#include "test_folder.h"

namespace kov::platform {
namespace {

TEST(InputAxisTest, TheDeadZoneReadsAsTheCentreAndBothEndsStayReachable) {
  struct Case {
    int native, deadZone, expected;
  };
  // The dead zone counts in ten-thousandths: 2500 covers 32768 * 2500 / 10000 = 8192 units on each
  // side of 0, and 10000 leaves even the far end at the centre, 32767. Without a dead zone 16384
  // gives 16384 + 32768 = 49152. The 40000 lies outside the native range and is held at 65535.
  const Case cases[] = {
      {0, 2500, 32767},       {-1, 2500, 32767},      {4095, 2500, 32767},  {-4096, 2500, 32767},
      {-32768, 2500, 0},      {32767, 2500, 65535},   {-32768, 0, 0},       {32767, 0, 65535},
      {16384, 0, 49152},      {40000, 2500, 65535},   {0, 10000, 32767},    {-32768, 10000, 32767},
  };
  for (const Case& c : cases) EXPECT_EQ(scaleNativeAxis(c.native, c.deadZone), c.expected) << c.native << " " << c.deadZone;
  // A quarter of the travel is dead, an eighth each side; beyond it the travel starts
  // again from the centre.
  EXPECT_EQ(scaleNativeAxis(8191, 2500), 32767);
  // 16000 is 7808 units past the edge of the zone, and the 24576 units left there stretch over
  // half the output: 7808 * 32768 / 24576 = 10410, so about 43177. The tolerance of 2 leaves the
  // rounding open.
  EXPECT_NEAR(scaleNativeAxis(16000, 2500), 32767 + (16000 - 8192) * 32768 / (32768 - 8192), 2);
}

// Usage 82, the up arrow, gives 0xC8, which is the 0x48 of keypad 8 (usage 96) with the high bit
// set, so the two keys stay apart. A usage without a scan code gives 0, as 200 does.
TEST(SdlScanCodeTest, SdlKeysBecomeTheirPcScanCodes) {
  // SDL scancodes are USB usage numbers.
  const std::pair<int, int> cases[] = {
      {4, 0x1E},    {20, 0x10},  {29, 0x2C},  {30, 0x02},  {39, 0x0B},  {41, 0x01},  {44, 0x39},  {58, 0x3B},
      {68, 0x57},   {69, 0x58},  {70, 0xB7},  {82, 0xC8},  {88, 0x9C},  {89, 0x4F},  {96, 0x48},  {98, 0x52},
      {99, 0x53},   {224, 29},   {225, 42},   {226, 56},   {227, 219},  {228, 157},  {229, 54},   {230, 184},
      {231, 220},   {0, 0},      {200, 0},
  };
  for (const auto& [sdl, pc] : cases) EXPECT_EQ(scanCodeOfSdl(sdl), pc) << sdl;
}

TEST(InputSequenceTest, OrderSurvivesTheWrapOfTheCounter) {
  EXPECT_TRUE(sequenceBefore(1, 2));
  // The counter goes from 0xFFFFFFFF to 0, where a plain < would put the newer event first.
  EXPECT_TRUE(sequenceBefore(0xFFFFFFFFu, 0));
  EXPECT_FALSE(sequenceBefore(5, 5));
}

TEST(BufferedKeyboardTest, HoldsThirtyTwoEventsAndLosesThemWithTheFocus) {
  BufferedKeyboard keyboard;
  std::vector<KeyEvent> events;
  EXPECT_EQ(keyboard.readEvents(&events, 32), ReadResult::kNotAcquired);
  keyboard.keyChanged(57, true, 0);  // not acquired: only the state changes
  keyboard.acquire();
  // Forty events go into room for 32, so those with times 0 to 7 are pushed out. The read then
  // reports kOverflow but still delivers the 32 that are left, beginning with time 8.
  for (int i = 0; i < 40; ++i) keyboard.keyChanged(2 + i % 10, i % 2 == 0, static_cast<std::uint32_t>(i));
  EXPECT_EQ(keyboard.readEvents(&events, 32), ReadResult::kOverflow);
  ASSERT_EQ(events.size(), 32u);
  EXPECT_EQ(events.front().timeMs, 8u);  // the oldest went
  EXPECT_TRUE(sequenceBefore(events.front().sequence, events.back().sequence));
  std::array<std::uint8_t, 256> state{};
  ASSERT_TRUE(keyboard.readState(&state));
  // Key 57 went down before acquire() and still shows here, because the state is tracked even
  // while no events are buffered. 0x80 marks a key that is down.
  EXPECT_EQ(state[57], 0x80);
  // This press is still waiting when the focus goes. It must not turn up after the next acquire(),
  // or a stale key would act on the returning player.
  keyboard.keyChanged(30, true, 0);
  keyboard.inputLost();
  events.clear();
  EXPECT_EQ(keyboard.readEvents(&events, 32), ReadResult::kInputLost);
  EXPECT_FALSE(keyboard.readState(&state));
  keyboard.acquire();
  EXPECT_EQ(keyboard.readEvents(&events, 32), ReadResult::kOk);
  EXPECT_TRUE(events.empty());
}

TEST(InputScriptTest, BadLinesAreNamedWithTheirNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"10 key Nokey down", "line 1: unknown key Nokey"},
      {"# fine\n\n10 key #256 down", "line 3: a scan code is #1..#255"},
      {"10 axis x 40000", "line 1: an axis value is -32768..32767"},
      {"10 axis w 0", "line 1: unknown axis w (x, y, z, rz, slider)"},
      {"10 hat sideways", "line 1: unknown hat position sideways"},
      {"10 button 128 down", "line 1: a button is 0..127"},
      {"10 button 1 repeat", "line 1: a button goes down or up"},
      {"-1 key A down", "line 1: expected a frame number 0..2147483647, joystick or force-feedback"},
      {"99999999999 key A down", "line 1: expected a frame number 0..2147483647, joystick or force-feedback"},
      {"joystick", "line 1: joystick needs a product name"},
      {"10", "line 1: a frame number needs an action after it"},
      {"10 key A", "line 1: unknown action or wrong number of words: 10 key A"},
  };
  for (const auto& [text, why] : cases) {
    std::string error;
    EXPECT_FALSE(parseInputScript(text, &error)) << text;
    EXPECT_EQ(error, why) << text;
  }
  // A script that cannot be read says why, in the system's words.
  TestFolder folder("kov-input-script");
  std::string error;
  EXPECT_FALSE(readInputScript((folder / "none.kis").string(), &error));
  EXPECT_EQ(error, "cannot be read: No such file or directory");
  EXPECT_FALSE(readInputScript(folder.string(), &error));
  EXPECT_EQ(error, "cannot be read: Is a directory");
}

TEST(InputScriptTest, AScriptReplaysKeysAxesHatAndButtonsAtTheirFrames) {
  std::string error;
  // The first frame 2 line stands before the frame 1 lines on purpose: actions are due by their
  // frame number, not by their place in the text. The joystick name loses its outer blanks.
  auto script = parseInputScript(
      "joystick  Scripted Extreme 3D \r\n"
      "force-feedback\n"
      "2 key space down\n"
      "1 axis x -32768\n"
      "1 hat up-left\n"
      "2 button 3 down\n"
      "3 key Esc down\n"
      "4 lose-focus\n",
      &error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->joystickName, "Scripted Extreme 3D");
  HeadlessDisplay display;
  // The script is moved away here, so its joystick name has to be checked before. The system gets
  // a pointer to the display, which is declared first and therefore outlives it.
  ScriptedInputSystem system(std::move(*script), &display);
  ASSERT_EQ(system.joysticks().size(), 1u);
  JoystickDevice& stick = *system.joysticks()[0];
  EXPECT_NE(stick.forceFeedback(), nullptr);
  // Both devices are acquired before the first frame, since an unacquired keyboard buffers no
  // events.
  system.keyboard()->acquire();
  stick.acquire();
  std::vector<KeyEvent> keys;
  std::vector<ButtonEvent> buttons;
  JoystickState state;

  // The first call is frame 0, so the actions of frame N are there after N + 1 calls.
  system.beginFrame();  // frame 0: nothing yet
  system.beginFrame();  // frame 1
  ASSERT_TRUE(stick.readState(&state));
  // The low end of the native range reads as 0. The hat counts hundredths of a degree clockwise
  // from up, so up-left is 315 degrees, 31500.
  EXPECT_EQ(state.axes[0], 0);
  EXPECT_EQ(state.hats[0], 31500u);
  system.beginFrame();  // frame 2
  system.keyboard()->readEvents(&keys, 32);
  stick.readButtons(&buttons, 1024);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].scanCode, 57);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].button, 3);
  // Sequence numbers compare across devices: the key line stands before the button line of the
  // same frame, and the two events keep that order although they come from separate buffers.
  EXPECT_TRUE(sequenceBefore(keys[0].sequence, buttons[0].sequence));
  system.beginFrame();  // frame 3: Esc also reaches the windows as a key
  InputEvent window;
  // The loop empties the whole queue and collects matches with |=, so Esc may stand anywhere among
  // the window events.
  bool escape = false;
  while (display.pollEvent(&window)) escape |= window.type == InputEventType::KeyDown && window.virtualKey == kVkEscape;
  EXPECT_TRUE(escape);
  system.beginFrame();  // frame 4: the devices lost the input
  keys.clear();
  EXPECT_EQ(system.keyboard()->readEvents(&keys, 32), ReadResult::kInputLost);
  EXPECT_FALSE(stick.readState(&state));
  EXPECT_EQ(stick.readButtons(&buttons, 1024), ReadResult::kInputLost);
}

TEST(InputScriptTest, EveryKeyNameHasItsOwnScanCode) {
  std::vector<int> seen;
  for (const KeyName& k : keyNames()) {
    // A name listed twice with different codes fails here, since a lookup can return only one of
    // them; the count below catches two names for one code.
    EXPECT_EQ(scanCodeOfKeyName(k.name), k.scanCode) << k.name;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), k.scanCode), 0) << k.name;
    seen.push_back(k.scanCode);
  }
  EXPECT_EQ(scanCodeOfKeyName("lshift"), 42);
  EXPECT_EQ(scanCodeOfKeyName("PrintScreen"), 0xB7);
}

}  // namespace
}  // namespace kov::platform
