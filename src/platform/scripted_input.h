// The headless input back end: an input script of timed key presses and releases, joystick
// axis values, hat positions and button changes drives a run without a display. Time is
// counted in input passes (frame 0 is the first pass after the devices were created). Key
// changes also reach the windows as key messages through the memory display, so a script
// can work the menus too.
//
//   # a comment
//   joystick Scripted Stick          the run has a joystick of that product name
//   force-feedback                   ... and the joystick has force feedback
//   10 key Space down                key by name (see keyNames) or #<scan code>; down|up|repeat
//   12 key Space up
//   20 axis x -32768                 x|y|z|rz|slider, the native value -32768..32767
//   20 hat right                     centre|up|up-right|right|down-right|down|down-left|left|up-left
//   30 button 0 down                 button 0..127, down|up
//   40 lose-focus                    the devices lose the input as a focus change does
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_devices.h"

namespace kov::platform {

class HeadlessDisplay;

struct InputScriptEvent {
  enum class Kind { kKey, kAxis, kHat, kButton, kLoseFocus };
  std::int64_t frame = 0;
  Kind kind = Kind::kKey;
  int code = 0;    // scan code, axis index (JoystickAxis), button number
  int value = 0;   // key/button: 1 down, 0 up, 2 repeat; axis: native value; hat: angle or -1
};

struct InputScript {
  std::string joystickName;  // empty: no joystick
  bool forceFeedback = false;
  std::vector<InputScriptEvent> events;  // in frame order (stable)
};

// Reads a script; on failure nothing, with the line and the reason in *error.
std::optional<InputScript> parseInputScript(std::string_view text, std::string* error);
std::optional<InputScript> readInputScript(const std::string& path, std::string* error);

// The key names a script may use, with their scan codes and the window key codes they send.
struct KeyName {
  const char* name;
  int scanCode;
  int virtualKey;  // 0: no window key message
};
const std::vector<KeyName>& keyNames();
// The scan code of a key name (any letter case), 0 when unknown.
int scanCodeOfKeyName(std::string_view name);

class ScriptedInputSystem final : public InputSystem {
 public:
  // windowKeys: where key changes go as window key events too (may be null).
  ScriptedInputSystem(InputScript script, HeadlessDisplay* windowKeys);
  ~ScriptedInputSystem() override;

  void beginFrame() override;
  KeyboardDevice* keyboard() override { return &_keyboard; }
  std::vector<JoystickDevice*> joysticks() override;
  std::int64_t frame() const { return _frame; }

 private:
  class Stick;
  InputScript _script;
  HeadlessDisplay* _windowKeys;
  BufferedKeyboard _keyboard;
  std::unique_ptr<Stick> _stick;
  std::size_t _next = 0;
  std::int64_t _frame = -1;
};

}  // namespace kov::platform
