// The SDL back end of the game input: the keyboard of the SDL window, SDL joysticks (a
// gamepad is a joystick too) read by their immediate state, and SDL haptics for force
// feedback. Joystick events are not queued: each poll updates the sticks and compares the
// buttons with the last poll, which gives the buffered button changes.
#include "platform/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/input_devices.h"
#include "platform/time.h"
#include "platform/trace.h"

namespace kov::platform {

// A switch suffices for the scattered keys, while letters, digits and F1 to F10 are computed
// because SDL numbers them in runs. Keys with an extended code carry the high bit: the keypad
// Enter gives 0x9C, which is the main Enter's 0x1C plus 0x80.
int scanCodeOfSdl(int sdlScancode) {
  const auto code = static_cast<SDL_Scancode>(sdlScancode);
  // SDL numbers letters alphabetically, but set-1 codes follow the rows of the keyboard, so the
  // offset from A only recovers the letter and scanCodeOfLetter supplies the code.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return scanCodeOfLetter(static_cast<char>('A' + (code - SDL_SCANCODE_A)));
  // SDL puts 0 after 9, as the set-1 row does, so one subtraction covers the row: 1 gives 0x02 and
  // 0 gives 0x02 + 9 = 0x0B.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) return 0x02 + (code - SDL_SCANCODE_1);  // 1..9, 0
  // The run ends at F10 = 0x44, since 0x45 belongs to Num Lock; F11 and F12 therefore have their
  // own cases in the switch.
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) return 0x3B + (code - SDL_SCANCODE_F1);
  switch (code) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return 0x2B;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_KP_ENTER: return 0x9C;
    case SDL_SCANCODE_RCTRL: return 0x9D;
    case SDL_SCANCODE_KP_DIVIDE: return 0xB5;
    case SDL_SCANCODE_PRINTSCREEN: return 0xB7;
    case SDL_SCANCODE_RALT: return 0xB8;
    case SDL_SCANCODE_PAUSE: return 0xC5;
    case SDL_SCANCODE_HOME: return 0xC7;
    case SDL_SCANCODE_UP: return 0xC8;
    case SDL_SCANCODE_PAGEUP: return 0xC9;
    case SDL_SCANCODE_LEFT: return 0xCB;
    case SDL_SCANCODE_RIGHT: return 0xCD;
    case SDL_SCANCODE_END: return 0xCF;
    case SDL_SCANCODE_DOWN: return 0xD0;
    case SDL_SCANCODE_PAGEDOWN: return 0xD1;
    case SDL_SCANCODE_INSERT: return 0xD2;
    case SDL_SCANCODE_DELETE: return 0xD3;
    case SDL_SCANCODE_LGUI: return 0xDB;
    case SDL_SCANCODE_RGUI: return 0xDC;
    case SDL_SCANCODE_APPLICATION: return 0xDD;
    default: return 0;
  }
}

namespace {

// Points at the keyboard inside the living SdlInputSystem, so that the free functions called by
// the display can reach it. It does not own the keyboard and is null while no system exists.
BufferedKeyboard* g_sdlKeyboard = nullptr;

// Converts a level of -10000..10000 to SDL's signed 16-bit range: 5000 gives 16383 and -10000
// gives -32767. Clamping comes first, which keeps the product within an int and the result within
// a Sint16.
int toSdlLevel(int level) { return std::clamp(level, -10000, 10000) * 32767 / 10000; }

// Converts a duration to whole milliseconds, rounding up: 1500 us gives 2 ms. A negative duration
// means endless, and zero becomes 1 ms so that the effect still has a length.
Uint32 toSdlLength(std::int32_t microseconds) {
  if (microseconds < 0) return SDL_HAPTIC_INFINITY;
  return static_cast<Uint32>(std::max(1, (microseconds + 999) / 1000));
}

// Converts an envelope time to milliseconds, rounded up like toSdlLength, but zero stays zero and
// negative times become zero too. SDL stores these in 16 bits, so longer times stop at 65535 ms
// instead of wrapping.
Uint16 toSdlTime(std::int32_t microseconds) {
  return static_cast<Uint16>(std::clamp((microseconds + 999) / 1000, 0, 65535));
}

// Force feedback on one opened SDL haptic device, which it owns and closes. Callers hold handles
// issued here, and _effects translates them to SDL's effect ids.
class SdlForceDevice final : public ForceDevice {
 public:
  // The capability bits are asked for once; supports, setAutoCentre and setGain test this stored
  // copy.
  explicit SdlForceDevice(SDL_Haptic* haptic) : _haptic(haptic), _features(SDL_HapticQuery(haptic)) {}
  ~SdlForceDevice() override { SDL_HapticClose(_haptic); }

  bool supports(ForceKind kind) const override { return (_features & sdlType(kind)) != 0; }

  // Stops the effects before destroying them and forgets their handles. _nextHandle keeps
  // counting, so a handle from before the reset is not found afterwards instead of naming a newer
  // effect.
  bool reset() override {
    SDL_HapticStopAll(_haptic);
    for (const auto& [handle, sdl] : _effects) SDL_HapticDestroyEffect(_haptic, sdl);
    _effects.clear();
    return true;
  }

  // A device without this feature counts as success, so callers see a failure only when SDL
  // refuses the change.
  bool setAutoCentre(bool on) override {
    if (!(_features & SDL_HAPTIC_AUTOCENTER)) return true;  // nothing to switch
    return SDL_HapticSetAutocenter(_haptic, on ? 100 : 0) == 0;
  }

  bool setGain(int gain) override {
    if (!(_features & SDL_HAPTIC_GAIN)) return true;
    // SDL takes the gain as a percentage: 7550 of 10000 becomes 75.
    return SDL_HapticSetGain(_haptic, std::clamp(gain, 0, 10000) / 100) == 0;
  }

  // Translates the parameters into SDL's effect union, uploads the effect and returns a new
  // handle, or -1 when the kind is unsupported, a custom effect has no samples or SDL refuses it.
  // The effect does not play until startEffect.
  int createEffect(const ForceEffectParams& p) override {
    if (!supports(p.kind)) return -1;
    SDL_HapticEffect e;
    // The union's members overlap and the cases below fill just some of their fields, so clearing
    // it leaves the rest, such as the start delay and trigger button, at zero.
    std::memset(&e, 0, sizeof e);
    // Declared outside the switch because the effect only points at these samples; they must live
    // until SDL_HapticNewEffect has run.
    std::vector<Uint16> custom;
    SDL_HapticDirection direction{};
    direction.type = SDL_HAPTIC_POLAR;
    direction.dir[0] = p.direction;
    // Generic because the periodic and constant structures are unrelated types that share these
    // four field names. A spring gets no envelope, as SDL's condition structure has no such
    // fields.
    const auto envelope = [&](auto& effect) {
      effect.attack_length = toSdlTime(p.attackUs);
      effect.attack_level = static_cast<Uint16>(toSdlLevel(p.attackLevel));
      effect.fade_length = toSdlTime(p.fadeUs);
      effect.fade_level = static_cast<Uint16>(toSdlLevel(p.fadeLevel));
    };
    switch (p.kind) {
      case ForceKind::kSine:
      case ForceKind::kSquare:
      case ForceKind::kTriangle:
        e.type = static_cast<Uint16>(sdlType(p.kind));
        e.periodic.direction = direction;
        e.periodic.length = toSdlLength(p.durationUs);
        // The period is kept at 1 ms or more, so a zero or negative period cannot reach the
        // device.
        e.periodic.period = static_cast<Uint16>(std::clamp((p.periodUs + 999) / 1000, 1, 65535));
        e.periodic.magnitude = static_cast<Sint16>(toSdlLevel(p.magnitude));
        e.periodic.offset = static_cast<Sint16>(toSdlLevel(p.offset));
        // SDL counts the phase in hundredths of a degree, so 35999 is the last step before a full
        // turn.
        e.periodic.phase = static_cast<Uint16>(std::clamp(p.phase, 0, 35999));
        envelope(e.periodic);
        break;
      case ForceKind::kSpring:
        e.type = SDL_HAPTIC_SPRING;
        e.condition.length = toSdlLength(p.durationUs);
        // A spring is described per axis, here for the first two; the third axis SDL allows for
        // stays at zero from the memset.
        for (int axis = 0; axis < 2; ++axis) {
          const auto a = static_cast<std::size_t>(axis);
          e.condition.right_coeff[axis] = static_cast<Sint16>(toSdlLevel(p.positiveCoefficient[a]));
          e.condition.left_coeff[axis] = static_cast<Sint16>(toSdlLevel(p.negativeCoefficient[a]));
          // Saturation and dead band are unsigned in SDL with a full scale of 65535, so the signed
          // scale is doubled: 10000 gives 32767 * 2 = 65534.
          e.condition.right_sat[axis] = static_cast<Uint16>(toSdlLevel(p.saturation[a]) * 2);
          e.condition.left_sat[axis] = static_cast<Uint16>(toSdlLevel(p.saturation[a]) * 2);
          e.condition.deadband[axis] = static_cast<Uint16>(toSdlLevel(p.deadBand[a]) * 2);
        }
        break;
      case ForceKind::kConstant:
        e.type = SDL_HAPTIC_CONSTANT;
        e.constant.direction = direction;
        e.constant.length = toSdlLength(p.durationUs);
        e.constant.level = static_cast<Sint16>(toSdlLevel(p.magnitude));
        envelope(e.constant);
        break;
      case ForceKind::kCustom:
        if (p.samples.empty()) return -1;
        custom.reserve(p.samples.size());
        // Shifts the signed samples into SDL's unsigned ones, with rest in the middle: -10000
        // gives 1, 0 gives 32768 and 10000 gives 65535.
        for (std::int16_t s : p.samples) custom.push_back(static_cast<Uint16>(toSdlLevel(s) + 32768));
        e.type = SDL_HAPTIC_CUSTOM;
        e.custom.direction = direction;
        e.custom.length = toSdlLength(p.durationUs);
        e.custom.channels = 1;
        e.custom.period = static_cast<Uint16>(std::clamp((p.samplePeriodUs + 999) / 1000, 1, 65535));
        e.custom.samples = static_cast<Uint16>(custom.size());
        e.custom.data = custom.data();
        break;
    }
    const int sdl = SDL_HapticNewEffect(_haptic, &e);
    if (sdl < 0) return -1;
    // A handle is spent only once SDL has accepted the effect, and its number is not given out
    // again by this device.
    const int handle = _nextHandle++;
    _effects[handle] = sdl;
    return handle;
  }

  // An unknown or destroyed handle answers false without reaching SDL. An iteration count of -1
  // becomes the largest Uint32, which SDL takes as endless repetition.
  bool startEffect(int handle, int iterations) override {
    auto it = _effects.find(handle);
    return it != _effects.end() && SDL_HapticRunEffect(_haptic, it->second, static_cast<Uint32>(iterations)) == 0;
  }

  bool stopEffect(int handle) override {
    auto it = _effects.find(handle);
    return it != _effects.end() && SDL_HapticStopEffect(_haptic, it->second) == 0;
  }

  void destroyEffect(int handle) override {
    auto it = _effects.find(handle);
    if (it == _effects.end()) return;
    SDL_HapticDestroyEffect(_haptic, it->second);
    _effects.erase(it);
  }

 private:
  // The SDL type doubles as the capability bit that supports tests, so returning 0 marks a kind as
  // unsupported: createEffect refuses a square wave before it reaches its switch.
  static unsigned sdlType(ForceKind kind) {
    switch (kind) {
      case ForceKind::kSine: return SDL_HAPTIC_SINE;
      case ForceKind::kSquare: return 0;  // SDL2 has no square wave
      case ForceKind::kTriangle: return SDL_HAPTIC_TRIANGLE;
      case ForceKind::kSpring: return SDL_HAPTIC_SPRING;
      case ForceKind::kConstant: return SDL_HAPTIC_CONSTANT;
      case ForceKind::kCustom: return SDL_HAPTIC_CUSTOM;
    }
    return 0;
  }

  SDL_Haptic* _haptic;
  unsigned _features;
  // Our handle to SDL's effect id. An entry exists from a successful createEffect until
  // destroyEffect or reset.
  std::map<int, int> _effects;
  int _nextHandle = 0;
};

// One opened stick, which it owns. readState does the polling and also fills _pending; readButtons
// merely drains that queue, so without calls to readState no button changes appear.
class SdlJoystick final : public JoystickDevice {
 public:
  explicit SdlJoystick(SDL_Joystick* joystick) : _joystick(joystick) {
    const char* name = SDL_JoystickName(joystick);
    // SDL may return null for the name, and a std::string must not be built from null.
    _name = name ? name : "Joystick";
    _axisCount = SDL_JoystickNumAxes(joystick);
    _hatCount = SDL_JoystickNumHats(joystick);
    // Limits the count to the size of the button arrays, which the loops in readState index
    // without a further check.
    _buttonCount = std::min(SDL_JoystickNumButtons(joystick), kJoystickButtonCount);
    if (SDL_JoystickIsHaptic(joystick) == SDL_TRUE) {
      // Failing to open the haptic part leaves _force null, and the stick then works without force
      // feedback.
      if (SDL_Haptic* haptic = SDL_HapticOpenFromJoystick(joystick)) _force = std::make_unique<SdlForceDevice>(haptic);
    }
  }
  ~SdlJoystick() override {
    // The haptic device was opened from this joystick, so it is closed first; by itself the member
    // would be destroyed only after SDL_JoystickClose.
    _force.reset();
    SDL_JoystickClose(_joystick);
  }

  std::string productName() const override { return _name; }
  bool acquire() override {
    _acquired = true;
    return true;
  }
  void unacquire() override { _acquired = false; }

  bool range(JoystickAxis axis, AxisRange* out) const override {
    if (sdlAxis(axis) >= _axisCount) return false;
    *out = AxisRange{};
    return true;
  }
  bool setDeadZone(JoystickAxis axis, int deadZone) override {
    if (sdlAxis(axis) >= _axisCount) return false;
    _deadZone[static_cast<std::size_t>(axis)] = deadZone;
    return true;
  }

  // Fills the state with current values and queues button changes. It returns false, leaving the
  // state untouched, when the stick is not acquired or is unplugged.
  bool readState(JoystickState* state) override {
    if (!_acquired || SDL_JoystickGetAttached(_joystick) != SDL_TRUE) return false;
    SDL_JoystickUpdate();
    for (int a = 0; a < kJoystickAxisCount; ++a) {
      const int sdl = sdlAxis(static_cast<JoystickAxis>(a));
      // An axis the stick lacks reads 32767, so callers get a steady value for it; the dead zone
      // applies to real axes only.
      state->axes[static_cast<std::size_t>(a)] =
          sdl < _axisCount ? scaleNativeAxis(SDL_JoystickGetAxis(_joystick, sdl), _deadZone[static_cast<std::size_t>(a)])
                           : 32767;
    }
    // Hats beyond those the stick has must read as centred, so the whole array is reset before at
    // most four are filled.
    state->hats.fill(kHatCentred);
    for (int h = 0; h < std::min(_hatCount, 4); ++h) state->hats[static_cast<std::size_t>(h)] = hatAngle(SDL_JoystickGetHat(_joystick, h));
    for (int b = 0; b < _buttonCount; ++b) state->buttons[static_cast<std::size_t>(b)] = SDL_JoystickGetButton(_joystick, b) ? 0x80 : 0;
    // The button changes since the last poll become the buffered events.
    const std::uint32_t now = timeGetTime();
    for (int b = 0; b < _buttonCount; ++b) {
      const bool down = state->buttons[static_cast<std::size_t>(b)] != 0;
      // _lastButtons starts all false, so a button already held at the first poll is queued as a
      // press.
      if (down == _lastButtons[static_cast<std::size_t>(b)]) continue;
      _lastButtons[static_cast<std::size_t>(b)] = down;
      // The queue stops at 1024 events if nobody drains it. The new button state was recorded
      // above regardless, so a change that finds it full is dropped and not queued later.
      if (_pending.size() < 1024) _pending.push_back({b, down, now, nextInputSequence()});
    }
    return true;
  }

  ReadResult readButtons(std::vector<ButtonEvent>* out, std::size_t max) override {
    if (!_acquired) return ReadResult::kNotAcquired;
    takeOldest(&_pending, out, max);
    return ReadResult::kOk;
  }

  ForceDevice* forceFeedback() override { return _force.get(); }

 private:
  // X, Y, then the throttle, the twist (rudder) and a slider, as SDL numbers a stick's axes.
  static int sdlAxis(JoystickAxis axis) {
    switch (axis) {
      case JoystickAxis::kX: return 0;
      case JoystickAxis::kY: return 1;
      case JoystickAxis::kZ: return 2;
      case JoystickAxis::kRz: return 3;
      case JoystickAxis::kSlider: return 4;
    }
    // Larger than a stick's axis count, so the comparisons with _axisCount treat an unknown axis
    // as absent.
    return 99;
  }
  // Turns SDL's direction bits into clockwise hundredths of a degree from up, so right is 9000.
  // Any other combination counts as centred.
  static std::uint32_t hatAngle(Uint8 hat) {
    switch (hat) {
      case SDL_HAT_UP: return 0;
      case SDL_HAT_RIGHTUP: return 4500;
      case SDL_HAT_RIGHT: return 9000;
      case SDL_HAT_RIGHTDOWN: return 13500;
      case SDL_HAT_DOWN: return 18000;
      case SDL_HAT_LEFTDOWN: return 22500;
      case SDL_HAT_LEFT: return 27000;
      case SDL_HAT_LEFTUP: return 31500;
      default: return kHatCentred;
    }
  }

  SDL_Joystick* _joystick;
  std::string _name;
  int _axisCount = 0;
  int _hatCount = 0;
  int _buttonCount = 0;
  bool _acquired = false;
  std::array<int, kJoystickAxisCount> _deadZone{};
  std::array<bool, kJoystickButtonCount> _lastButtons{};
  std::vector<ButtonEvent> _pending;
  std::unique_ptr<SdlForceDevice> _force;
};

// Owns the keyboard and the sticks found at start-up. Only one should exist at a time, because
// g_sdlKeyboard has room for a single keyboard and any destructor clears it.
class SdlInputSystem final : public InputSystem {
 public:
  SdlInputSystem() {
    g_sdlKeyboard = &_keyboard;
    // With joystick events off, SDL leaves updating the sticks to the program, which is why
    // readState calls SDL_JoystickUpdate.
    SDL_JoystickEventState(SDL_IGNORE);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      // A stick that fails to open is traced and skipped, so positions in _joysticks can differ
      // from SDL's device indices.
      if (SDL_Joystick* joystick = SDL_JoystickOpen(i)) _joysticks.push_back(std::make_unique<SdlJoystick>(joystick));
      else traceFormat("SDL joystick %d: %s", i, SDL_GetError());
    }
  }
  ~SdlInputSystem() override {
    // Cleared first so that a late key event finds no keyboard instead of one being destroyed. The
    // sticks must then close before their SDL subsystems shut down.
    g_sdlKeyboard = nullptr;
    _joysticks.clear();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC);
  }

  KeyboardDevice* keyboard() override { return &_keyboard; }
  // The pointers are borrowed and stay valid as long as this system, since the list of sticks is
  // filled only in the constructor.
  std::vector<JoystickDevice*> joysticks() override {
    std::vector<JoystickDevice*> list;
    for (auto& j : _joysticks) list.push_back(j.get());
    return list;
  }

 private:
  BufferedKeyboard _keyboard;
  std::vector<std::unique_ptr<SdlJoystick>> _joysticks;
};

}  // namespace

void sdlKeyChanged(int sdlScancode, bool pressed, bool repeat, std::uint32_t timeMs) {
  // Auto-repeat is dropped, so holding a key down yields one press and later one release.
  if (!g_sdlKeyboard || repeat) return;
  g_sdlKeyboard->keyChanged(scanCodeOfSdl(sdlScancode), pressed, timeMs);
}

void sdlInputFocusLost() {
  if (g_sdlKeyboard) g_sdlKeyboard->inputLost();
}

std::unique_ptr<InputSystem> createSdlInputSystem() {
  // The haptic part may be missing on a machine; the joysticks still work without it.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    traceFormat("SDL joystick: %s", SDL_GetError());
    // Without the joystick subsystem there is no input system at all, keyboard included, and
    // sdlKeyChanged goes on ignoring keys.
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) traceFormat("SDL haptic: %s", SDL_GetError());
  return std::make_unique<SdlInputSystem>();
}

}  // namespace kov::platform
