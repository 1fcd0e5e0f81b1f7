/*
 * Turns a text script of timed input into a keyboard and an optional joystick for a run without a
 * display. readInputScript checks the file's size and passes its text to parseInputScript, which
 * checks it line by line and leaves the events sorted by frame. ScriptedInputSystem owns that
 * script and plays it one frame per beginFrame, the only place where scripted changes reach the
 * devices. Key events go to the buffered keyboard and, when a display was given, to the windows;
 * joystick events go to the Stick, which has to be acquired before it can be read.
 */
#include "platform/scripted_input.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/notice.h"
#include "platform/text.h"
#include "platform/trace.h"

namespace kov::platform {

namespace {

constexpr std::uintmax_t kMaxScriptBytes = 4u << 20;
constexpr std::int64_t kMaxFrame = 0x7FFFFFFF;

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// Angles are hundredths of a degree clockwise from up, so up-right is 45 degrees or 4500. The
// centre is -1, a valid answer, which is why an unknown name needs -2.
int hatAngleOfName(std::string_view name) {
  static const std::pair<const char*, int> kHats[] = {
      {"centre", -1}, {"center", -1},       {"up", 0},        {"up-right", 4500}, {"right", 9000},
      {"down-right", 13500}, {"down", 18000}, {"down-left", 22500}, {"left", 27000}, {"up-left", 31500}};
  for (const auto& [n, angle] : kHats)
    if (equalsNoCase(name, n)) return angle;
  return -2;
}

// The position in kAxes becomes the index into Stick's axis arrays, so the order here must match
// JoystickAxis. Unknown is -1 because 0 is x.
int axisOfName(std::string_view name) {
  static const char* const kAxes[] = {"x", "y", "z", "rz", "slider"};
  for (int i = 0; i < kJoystickAxisCount; ++i)
    if (equalsNoCase(name, kAxes[i])) return i;
  return -1;
}

int changeOfName(std::string_view name, bool allowRepeat) {
  if (equalsNoCase(name, "down")) return 1;
  if (equalsNoCase(name, "up")) return 0;
  if (allowRepeat && equalsNoCase(name, "repeat")) return 2;
  return -1;
}

}  // namespace

const std::vector<KeyName>& keyNames() {
  static const std::vector<KeyName> kNames = [] {
    std::vector<KeyName> names = {
        {"Esc", 0x01, kVkEscape},     {"Minus", 0x0C, 0},          {"Equals", 0x0D, 0},
        {"Backspace", 0x0E, kVkBack}, {"Tab", 0x0F, kVkTab},       {"LBracket", 0x1A, 0},
        {"RBracket", 0x1B, 0},        {"Enter", 0x1C, kVkReturn},  {"LCtrl", 0x1D, kVkControl},
        {"Semicolon", 0x27, 0},       {"Apostrophe", 0x28, 0},     {"Grave", 0x29, 0},
        {"LShift", 0x2A, kVkShift},   {"Backslash", 0x2B, 0},      {"Comma", 0x33, 0},
        {"Period", 0x34, 0},          {"Slash", 0x35, 0},          {"RShift", 0x36, kVkShift},
        {"KPMultiply", 0x37, kVkMultiply}, {"LAlt", 0x38, kVkMenu}, {"Space", 0x39, kVkSpace},
        {"KP7", 0x47, kVkNumpad0 + 7}, {"KP8", 0x48, kVkNumpad0 + 8}, {"KP9", 0x49, kVkNumpad0 + 9},
        {"KPMinus", 0x4A, kVkSubtract}, {"KP4", 0x4B, kVkNumpad0 + 4}, {"KP5", 0x4C, kVkNumpad0 + 5},
        {"KP6", 0x4D, kVkNumpad0 + 6}, {"KPPlus", 0x4E, kVkAdd},  {"KP1", 0x4F, kVkNumpad0 + 1},
        {"KP2", 0x50, kVkNumpad0 + 2}, {"KP3", 0x51, kVkNumpad0 + 3}, {"KP0", 0x52, kVkNumpad0},
        {"KPPeriod", 0x53, kVkDecimal}, {"F11", 0x57, kVkF1 + 10}, {"F12", 0x58, kVkF12},
        {"KPEnter", 0x9C, kVkReturn}, {"RCtrl", 0x9D, kVkControl}, {"KPDivide", 0xB5, kVkDivide},
        {"PrintScreen", 0xB7, 0},     {"RAlt", 0xB8, kVkMenu},     {"Pause", 0xC5, kVkPause},
        {"Home", 0xC7, kVkHome},      {"Up", 0xC8, kVkUp},         {"PageUp", 0xC9, kVkPrior},
        {"Left", 0xCB, kVkLeft},      {"Right", 0xCD, kVkRight},   {"End", 0xCF, kVkEnd},
        {"Down", 0xD0, kVkDown},      {"PageDown", 0xD1, kVkNext}, {"Insert", 0xD2, kVkInsert},
        {"Delete", 0xD3, kVkDelete},  {"LWin", 0xDB, 0},           {"RWin", 0xDC, 0},
    };
    // KeyName keeps only a pointer to its name, so these arrays are static: the names must outlive
    // the lambda that fills the table.
    static const char kLetters[26][2] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                         "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    for (int i = 0; i < 26; ++i) names.push_back({kLetters[i], scanCodeOfLetter(static_cast<char>('A' + i)), 'A' + i});
    static const char kDigits[10][2] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    // The digit row runs from scan code 0x02 for 1 to 0x0B for 0, which is why 0 stands last. The
    // window key code is the digit's own character.
    for (int i = 0; i < 10; ++i) names.push_back({kDigits[i], 0x02 + i, kDigits[i][0]});
    static const char kFunctionKeys[10][4] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    for (int i = 0; i < 10; ++i) names.push_back({kFunctionKeys[i], 0x3B + i, kVkF1 + i});
    return names;
  }();
  return kNames;
}

int scanCodeOfKeyName(std::string_view name) {
  for (const KeyName& k : keyNames())
    if (equalsNoCase(name, k.name)) return k.scanCode;
  return 0;
}

std::optional<InputScript> parseInputScript(std::string_view text, std::string* error) {
  InputScript script;
  std::size_t lineNumber = 0;
  auto fail = [&](const std::string& why) -> std::optional<InputScript> {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };
  while (!text.empty()) {
    // Blank and comment lines count too, so the number in an error matches the line in the file.
    ++lineNumber;
    const std::size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The words split off below are views into this string, so it has to live as long as they are
    // used.
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string_view> w = splitWords(line);
    if (equalsNoCase(w[0], "joystick")) {
      // Cut from the line and not from the words, so the name keeps its inner spaces: "joystick
      // Scripted Stick" gives "Scripted Stick". The 8 is the length of the keyword.
      const std::string name = trimmed(std::string_view(line).substr(8));
      if (name.empty()) return fail("joystick needs a product name");
      script.joystickName = name;
      continue;
    }
    if (equalsNoCase(w[0], "force-feedback")) {
      if (w.size() != 1) return fail("force-feedback takes nothing after it");
      // This has an effect only together with a joystick line, since without a name no Stick is
      // created to carry the force device.
      script.forceFeedback = true;
      continue;
    }
    const auto frame = parseInteger(w[0], 0, kMaxFrame);
    if (!frame) return fail("expected a frame number 0.." + std::to_string(kMaxFrame) + ", joystick or force-feedback");
    if (w.size() < 2) return fail("a frame number needs an action after it");
    InputScriptEvent ev;
    ev.frame = *frame;
    const std::string_view action = w[1];
    // The word count is part of each test, so a known action with a word missing, such as "10 axis
    // x", falls through to the last branch and is reported there.
    if (equalsNoCase(action, "key") && w.size() == 4) {
      ev.kind = InputScriptEvent::Kind::kKey;
      if (w[2].size() > 1 && w[2][0] == '#') {
        const auto code = parseInteger(w[2].substr(1), 1, 255);
        if (!code) return fail("a scan code is #1..#255");
        ev.code = static_cast<int>(*code);
      } else {
        ev.code = scanCodeOfKeyName(w[2]);
        if (!ev.code) return fail("unknown key " + std::string(w[2]));
      }
      ev.value = changeOfName(w[3], true);
      if (ev.value < 0) return fail("a key goes down, up or repeat");
    } else if (equalsNoCase(action, "axis") && w.size() == 4) {
      ev.kind = InputScriptEvent::Kind::kAxis;
      ev.code = axisOfName(w[2]);
      // Unlike a scan code, index 0 is valid here (it is x), so only a negative result is an
      // error.
      if (ev.code < 0) return fail("unknown axis " + std::string(w[2]) + " (x, y, z, rz, slider)");
      const auto value = parseInteger(w[3], -32768, 32767);
      if (!value) return fail("an axis value is -32768..32767");
      ev.value = static_cast<int>(*value);
    } else if (equalsNoCase(action, "hat") && w.size() == 3) {
      ev.kind = InputScriptEvent::Kind::kHat;
      ev.value = hatAngleOfName(w[2]);
      if (ev.value == -2) return fail("unknown hat position " + std::string(w[2]));
    } else if (equalsNoCase(action, "button") && w.size() == 4) {
      ev.kind = InputScriptEvent::Kind::kButton;
      const auto button = parseInteger(w[2], 0, kJoystickButtonCount - 1);
      if (!button) return fail("a button is 0..127");
      ev.code = static_cast<int>(*button);
      ev.value = changeOfName(w[3], false);
      if (ev.value < 0) return fail("a button goes down or up");
    } else if (equalsNoCase(action, "lose-focus") && w.size() == 2) {
      ev.kind = InputScriptEvent::Kind::kLoseFocus;
    } else {
      return fail("unknown action or wrong number of words: " + line);
    }
    script.events.push_back(ev);
  }
  // Lines may come in any order, but beginFrame stops at the first event that is not yet due, so
  // the list must be sorted. A stable sort keeps a key's down before its up when both are written
  // for the same frame.
  std::stable_sort(script.events.begin(), script.events.end(),
                   [](const InputScriptEvent& a, const InputScriptEvent& b) { return a.frame < b.frame; });
  return script;
}

std::optional<InputScript> readInputScript(const std::string& path, std::string* error) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    if (error) *error = "cannot be read: " + ec.message();
    return std::nullopt;
  }
  if (size > kMaxScriptBytes) {
    if (error) *error = "larger than an input script may be (4 MiB)";
    return std::nullopt;
  }
  // Cleared so that a value left by an earlier call is not reported as the reason for this
  // failure.
  errno = 0;
  const auto text = readFileText(path);
  if (!text) {
    if (error) *error = "cannot be read" + (errno != 0 ? ": " + systemReason(errno) : std::string());
    return std::nullopt;
  }
  return parseInputScript(*text, error);
}

// The script's joystick: X, Y, throttle, twist and slider, one hat, 32 buttons, and, when
// the script says so, a force-feedback device that accepts every effect and traces it.
class ScriptedInputSystem::Stick final : public JoystickDevice {
 public:
  Stick(std::string name, bool force) : _name(std::move(name)) {
    if (force) _force = std::make_unique<TracingForce>();
    _native.fill(0);
  }
  std::string productName() const override { return _name; }
  bool acquire() override {
    _acquired = true;
    _lost = false;
    return true;
  }
  void unacquire() override { _acquired = false; }
  bool range(JoystickAxis, AxisRange* out) const override {
    *out = AxisRange{};
    return true;
  }
  bool setDeadZone(JoystickAxis axis, int deadZone) override {
    _deadZone[static_cast<std::size_t>(axis)] = deadZone;
    return true;
  }
  // Fails without touching *state while the stick is not acquired or has lost the input. Dead
  // zones are applied here, so a new one counts from the next read. Only the first hat is
  // scripted.
  bool readState(JoystickState* state) override {
    if (!_acquired || _lost) return false;
    for (std::size_t a = 0; a < _native.size(); ++a) state->axes[a] = scaleNativeAxis(_native[a], _deadZone[a]);
    state->hats.fill(kHatCentred);
    state->hats[0] = _hat;
    state->buttons = _buttons;
    return true;
  }
  // Reports changes where readState reports the held state: a button pressed and released within
  // one frame shows up here as two events but not there.
  ReadResult readButtons(std::vector<ButtonEvent>* out, std::size_t max) override {
    if (!_acquired) return ReadResult::kNotAcquired;
    if (_lost) return ReadResult::kInputLost;
    takeOldest(&_pending, out, max);
    return ReadResult::kOk;
  }
  ForceDevice* forceFeedback() override { return _force.get(); }

  void apply(const InputScriptEvent& ev, std::uint32_t timeMs) {
    switch (ev.kind) {
      case InputScriptEvent::Kind::kAxis: _native[static_cast<std::size_t>(ev.code)] = ev.value; break;
      case InputScriptEvent::Kind::kHat: _hat = ev.value < 0 ? kHatCentred : static_cast<std::uint32_t>(ev.value); break;
      case InputScriptEvent::Kind::kButton:
        _buttons[static_cast<std::size_t>(ev.code)] = ev.value ? 0x80 : 0;
        // The held state above follows the script regardless, but events queue only while the
        // stick can be read. With 1024 waiting, new ones are dropped and the older ones kept.
        if (_acquired && !_lost && _pending.size() < 1024)
          _pending.push_back({ev.code, ev.value != 0, timeMs, nextInputSequence()});
        break;
      default: break;
    }
  }
  // Discards the waiting button events and makes reads fail until acquire is called again. A stick
  // that is not acquired has no input to lose.
  void lose() {
    _pending.clear();
    if (_acquired) _lost = true;
  }

 private:
  class TracingForce final : public ForceDevice {
   public:
    bool supports(ForceKind) const override { return true; }
    bool reset() override {
      traceMessage("scripted force feedback: reset");
      return true;
    }
    bool setAutoCentre(bool) override { return true; }
    bool setGain(int) override { return true; }
    int createEffect(const ForceEffectParams&) override { return _next++; }
    bool startEffect(int handle, int) override {
      traceFormat("scripted force feedback: effect %d started", handle);
      return true;
    }
    bool stopEffect(int) override { return true; }
    void destroyEffect(int) override {}

   private:
    int _next = 0;
  };

  std::string _name;
  bool _acquired = false;
  bool _lost = false;
  std::array<int, kJoystickAxisCount> _native{};
  std::array<int, kJoystickAxisCount> _deadZone{};
  std::uint32_t _hat = kHatCentred;
  std::array<std::uint8_t, kJoystickButtonCount> _buttons{};
  std::vector<ButtonEvent> _pending;
  std::unique_ptr<TracingForce> _force;
};

// windowKeys is not owned, and beginFrame uses it for each key event, so the display must outlive
// this object.
ScriptedInputSystem::ScriptedInputSystem(InputScript script, HeadlessDisplay* windowKeys)
    : _script(std::move(script)), _windowKeys(windowKeys) {
  if (!_script.joystickName.empty()) _stick = std::make_unique<Stick>(_script.joystickName, _script.forceFeedback);
}

// Defined here because unique_ptr can destroy a Stick only where that class is complete, and the
// header merely declares it.
ScriptedInputSystem::~ScriptedInputSystem() = default;

std::vector<JoystickDevice*> ScriptedInputSystem::joysticks() {
  if (!_stick) return {};
  return {_stick.get()};
}

// To be called once per input pass: each call moves time on by one frame, and the first takes
// _frame from -1 to 0.
void ScriptedInputSystem::beginFrame() {
  ++_frame;
  const std::uint32_t now = static_cast<std::uint32_t>(_frame);
  // _next is the first event not yet applied and only moves forward. At frame 10, an event for
  // frame 12 ends the loop and waits two more calls.
  while (_next < _script.events.size() && _script.events[_next].frame <= _frame) {
    const InputScriptEvent& ev = _script.events[_next++];
    if (ev.kind == InputScriptEvent::Kind::kKey) {
      // A repeat (value 2) counts as pressed here, and the frame number serves as the time, so all
      // changes of one frame share it.
      _keyboard.keyChanged(ev.code, ev.value != 0, now);
      if (_windowKeys) {
        InputEvent key;
        key.type = ev.value ? InputEventType::KeyDown : InputEventType::KeyUp;
        key.scancode = ev.code;
        key.repeat = ev.value == 2;
        for (const KeyName& k : keyNames())
          if (k.scanCode == ev.code) key.virtualKey = k.virtualKey;
        // Keys such as Minus have no window key code, so they change the keyboard but send no
        // message.
        if (key.virtualKey) _windowKeys->injectEvent(key);
      }
    } else if (ev.kind == InputScriptEvent::Kind::kLoseFocus) {
      _keyboard.inputLost();
      if (_stick) _stick->lose();
    } else if (_stick) {
      _stick->apply(ev, now);
    }
  }
}

}  // namespace kov::platform
