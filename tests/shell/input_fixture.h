// A started program whose input system is ours: a keyboard to type on, an optional stick
// with chosen axis ranges, and a force-feedback device that records every call. The game
// events that reach the simulation are read from the recording link's log.
#pragma once

#include <deque>
#include <optional>

#include "menu/game_settings.h"
#include "platform/input_devices.h"
#include "shell/direct_input.h"
#include "shell/main_window.h"
#include "shell/shell_globals.h"
#include "shell_fixture.h"

namespace shelltest {

// Records every call; effect starts fail as often as told.
class RecordingForce final : public kov::platform::ForceDevice {
 public:
  // Square waves are the one kind a test can switch off; with squareWaves false the device still
  // reports support for the others, so a caller's fallback can be tested.
  bool supports(kov::platform::ForceKind kind) const override {
    return kind != kov::platform::ForceKind::kSquare || squareWaves;
  }
  // The comma expression logs the call first and then gives the chosen result, so a reset that is
  // told to fail still shows up in calls.
  bool reset() override { return add("reset"), resetWorks; }
  bool setAutoCentre(bool on) override { return add(on ? "autocentre on" : "autocentre off"), true; }
  bool setGain(int gain) override { return add("gain " + std::to_string(gain)), true; }
  int createEffect(const kov::platform::ForceEffectParams& effect) override {
    created.push_back(effect);
    // The logged number is the handle returned on the next line. Handles count up from 0 and are
    // not reused after destroyEffect, so "start 1" refers to the second effect created.
    add("create " + std::to_string(_next));
    return _next++;
  }
  bool startEffect(int handle, int) override {
    // The counter goes down on each start: with failStarts = 2 the first two starts fail and the
    // third succeeds. It then runs below zero, which still counts as success.
    const bool ok = failStarts <= 0;
    --failStarts;
    add((ok ? "start " : "start failed ") + std::to_string(handle));
    return ok;
  }
  bool stopEffect(int handle) override { return add("stop " + std::to_string(handle)), stopWorks; }
  void destroyEffect(int handle) override { add("destroy " + std::to_string(handle)); }

  std::vector<std::string> calls;
  std::vector<kov::platform::ForceEffectParams> created;
  int failStarts = 0;
  bool squareWaves = true;
  bool resetWorks = true;
  bool stopWorks = true;

 private:
  void add(const std::string& s) { calls.push_back(s); }
  int _next = 0;
};

class FakeStick final : public kov::platform::JoystickDevice {
 public:
  FakeStick() { state.axes.fill(32767); }  // at rest in the default range
  std::string productName() const override { return name; }
  bool acquire() override { return acquired = true; }
  void unacquire() override { acquired = false; }
  bool range(kov::platform::JoystickAxis axis, kov::platform::AxisRange* out) const override {
    const auto& r = ranges[static_cast<std::size_t>(axis)];
    // An axis without a range counts as missing; out is left untouched.
    if (!r) return false;
    *out = *r;
    return true;
  }
  bool setDeadZone(kov::platform::JoystickAxis, int zone) override { return deadZone = zone, true; }
  bool readState(kov::platform::JoystickState* out) override {
    // Setting lost makes reads fail while acquired stays true, as when a device drops away without
    // being released; before acquire() reads fail as well.
    if (!acquired || lost) return false;
    *out = state;
    return true;
  }
  kov::platform::ReadResult readButtons(std::vector<kov::platform::ButtonEvent>* out, std::size_t) override {
    // Hands over the whole backlog regardless of the size limit passed in, then empties it, so
    // each button event is delivered once.
    out->insert(out->end(), pending.begin(), pending.end());
    pending.clear();
    return kov::platform::ReadResult::kOk;
  }
  kov::platform::ForceDevice* forceFeedback() override { return hasForce ? &force : nullptr; }

  // The sequence number is drawn when the test presses the button, so events keep the order in
  // which the test made them.
  void button(int b, bool down) { pending.push_back({b, down, 0, kov::platform::nextInputSequence()}); }

  std::string name = "Test Stick";
  // Two axes have the default range and the other three are absent; a test fills in or replaces
  // entries before the program starts.
  std::array<std::optional<kov::platform::AxisRange>, kov::platform::kJoystickAxisCount> ranges{
      kov::platform::AxisRange{}, kov::platform::AxisRange{}, std::nullopt, std::nullopt, std::nullopt};
  kov::platform::JoystickState state;
  std::vector<kov::platform::ButtonEvent> pending;
  bool acquired = false;
  bool lost = false;
  int deadZone = 0;
  bool hasForce = false;
  RecordingForce force;
};

class FakeInput final : public kov::platform::InputSystem {
 public:
  kov::platform::KeyboardDevice* keyboard() override { return &keys; }
  std::vector<kov::platform::JoystickDevice*> joysticks() override {
    if (!stick) return {};
    // The pointer leads into the optional itself, so the stick must not be reset or replaced while
    // the started program may still use it.
    return {&*stick};
  }
  kov::platform::BufferedKeyboard keys;
  std::optional<FakeStick> stick;
};

class InputTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Has to be in place before start() creates the program, so that the program finds these
    // devices.
    kov::platform::setActiveInputSystem(&input);
    // Both the default table and the one in the settings are global. They are restored here and
    // again in TearDown so that keys rebound by one test don't reach the next.
    defaultKeyTable() = builtInKeyTable();
    gameSettings().keyTable = builtInKeyTable();
  }
  void TearDown() override {
    // The program goes first, while the input system it was started with is still installed.
    _app.reset();
    kov::platform::setActiveInputSystem(nullptr);
    defaultKeyTable() = builtInKeyTable();
    gameSettings().keyTable = builtInKeyTable();
    ShellTest::TearDown();
  }
  // Starts the program (the stick, when wanted, must be set up before) and activates it.
  CDirectInput& start() {
    _app = std::make_unique<CKOVApp>(options());
    EXPECT_TRUE(_app->InitInstance());
    // Activation makes the program acquire its devices; without it FakeStick refuses every
    // readState.
    _app->mainFrame()->sendMessage(kov::platform::WM_ACTIVATE, kov::platform::WA_ACTIVE, 0);
    EXPECT_NE(inputMngrPtr, nullptr);
    log.clear();
    return *inputMngrPtr;
  }
  void key(int scanCode, bool down) { input.keys.keyChanged(scanCode, down, 0); }
  // One input pass; the game events it sent to the simulation, as "code d0 d1".
  std::vector<std::string> pass() {
    log.clear();
    inputMngrPtr->update();
    std::vector<std::string> events;
    // The log also holds other calls such as "step". Only event lines are kept, without their
    // six-character prefix: "event 64 -3 7" becomes "64 -3 7".
    for (const std::string& line : log)
      if (line.rfind("event ", 0) == 0) events.push_back(line.substr(6));
    return events;
  }
  using Events = std::vector<std::string>;

  FakeInput input;

 private:
  std::unique_ptr<CKOVApp> _app;
};

// Scan codes used by the tests.
struct Keys {
  // The up arrow and keypad 8 differ only by 0x80 (0xC8 against 0x48), so the two must not be
  // swapped in a test.
  static constexpr int kB = 0x30, kSpace = 0x39, kLeftShift = 42, kLeftCtrl = 29, kUp = 0xC8, kLeft = 0xCB,
                       kP = 0x19, k1 = 0x02, kKp8 = 0x48, kEnter = 0x1C, kTab = 0x0F;
};

}  // namespace shelltest
