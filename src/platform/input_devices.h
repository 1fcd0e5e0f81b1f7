// The game input devices in the shape the input manager was written against: a keyboard
// with a buffer of key events (PC set-1 scan codes, extended keys + 128) and a 256-byte
// immediate state; joysticks with ranged axes, hats and a buffer of button events; and a
// force-feedback device that plays effects built from a few effect kinds. Back ends: SDL2
// (a real keyboard, joysticks and gamepads, haptics), a scripted one that replays an input
// script headless, and an empty one (no joystick, no keys).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kov::platform {

// Scan codes of the keys that have a name of ours (the rest are plain numbers).
struct ScanCode {
  static constexpr int kEscape = 1;
  static constexpr int kLeftControl = 29;
  static constexpr int kLeftShift = 42;
  static constexpr int kRightShift = 54;
  static constexpr int kLeftAlt = 56;
  static constexpr int kSpace = 57;
  static constexpr int kRightControl = 157;
  static constexpr int kRightAlt = 184;
  static constexpr int kLeftWindows = 219;
  static constexpr int kRightWindows = 220;
};

// The scan code of a letter key 'A'..'Z' (0 for any other character).
int scanCodeOfLetter(char letter);

// One buffered key or button change. Sequence numbers come from one counter for every
// device, so events of different devices can be put back in the order they happened.
struct KeyEvent {
  std::uint8_t scanCode = 0;
  bool pressed = false;
  std::uint32_t timeMs = 0;
  std::uint32_t sequence = 0;
};

struct ButtonEvent {
  int button = 0;  // 0..127
  bool pressed = false;
  std::uint32_t timeMs = 0;
  std::uint32_t sequence = 0;
};

// The next number of the shared event sequence (wraps).
std::uint32_t nextInputSequence();
// True when sequence a comes before b, across a wrap of the counter.
constexpr bool sequenceBefore(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

enum class ReadResult {
  kOk,
  kOverflow,     // more events came than the buffer holds: the oldest were dropped
  kInputLost,    // the device was taken away (focus lost): nothing read, acquire again
  kNotAcquired,  // the device is not acquired: nothing read
};

class KeyboardDevice {
 public:
  virtual ~KeyboardDevice() = default;
  virtual bool acquire() = 0;
  virtual void unacquire() = 0;
  // One byte per scan code, bit 7 set while the key is down.
  virtual bool readState(std::array<std::uint8_t, 256>* state) = 0;
  // Takes up to max buffered events, oldest first.
  virtual ReadResult readEvents(std::vector<KeyEvent>* out, std::size_t max) = 0;
};

enum class JoystickAxis { kX, kY, kZ, kRz, kSlider };
inline constexpr int kJoystickAxisCount = 5;
inline constexpr int kJoystickButtonCount = 128;
inline constexpr std::uint32_t kHatCentred = 0xFFFFFFFFu;

struct AxisRange {
  std::int32_t minimum = 0;
  std::int32_t maximum = 65535;
};

// The immediate state: axis values in the axis' range, the hats in hundredths of a degree
// clockwise from up (kHatCentred when centred), the buttons (bit 7 set when pressed).
struct JoystickState {
  std::array<std::int32_t, kJoystickAxisCount> axes{};
  std::array<std::uint32_t, 4> hats{kHatCentred, kHatCentred, kHatCentred, kHatCentred};
  std::array<std::uint8_t, kJoystickButtonCount> buttons{};
};

// The force-feedback effect kinds a device may play.
enum class ForceKind { kSine, kSquare, kTriangle, kSpring, kConstant, kCustom };
inline constexpr int kForceKindCount = 6;

// One effect. Times in microseconds (-1: infinite), levels and magnitudes 0..10000 (signed
// where a force has a sign), directions polar in hundredths of a degree.
struct ForceEffectParams {
  ForceKind kind = ForceKind::kSine;
  std::int32_t durationUs = -1;
  std::int32_t gain = 10000;
  std::int32_t direction = 0;
  // Periodic waves and constant force.
  std::int32_t magnitude = 10000;
  std::int32_t periodUs = 100000;
  std::int32_t offset = 0;
  std::int32_t phase = 0;
  std::int32_t attackUs = 0;
  std::int32_t attackLevel = 10000;
  std::int32_t fadeUs = 0;
  std::int32_t fadeLevel = 10000;
  // Spring: per axis (0 X, 1 Y); a zero coefficient leaves that side free.
  std::array<std::int32_t, 2> positiveCoefficient{};
  std::array<std::int32_t, 2> negativeCoefficient{};
  std::array<std::int32_t, 2> saturation{};
  std::array<std::int32_t, 2> deadBand{};
  // Custom force: one channel of samples (-10000..10000) at samplePeriodUs.
  std::int32_t samplePeriodUs = 10000;
  std::vector<std::int16_t> samples;

  bool operator==(const ForceEffectParams&) const = default;
};

// A force-feedback device. Effects are named by handles >= 0 that the device hands out.
class ForceDevice {
 public:
  virtual ~ForceDevice() = default;
  virtual bool supports(ForceKind kind) const = 0;
  // Stops every effect, forgets them all, and puts the device back to its start state.
  virtual bool reset() = 0;
  virtual bool setAutoCentre(bool on) = 0;
  virtual bool setGain(int gain) = 0;  // 0..10000
  // -1 when the device cannot take it.
  virtual int createEffect(const ForceEffectParams& effect) = 0;
  virtual bool startEffect(int handle, int iterations) = 0;
  virtual bool stopEffect(int handle) = 0;
  virtual void destroyEffect(int handle) = 0;
};

class JoystickDevice {
 public:
  virtual ~JoystickDevice() = default;
  virtual std::string productName() const = 0;
  virtual bool acquire() = 0;
  virtual void unacquire() = 0;
  // False when the stick has no such axis.
  virtual bool range(JoystickAxis axis, AxisRange* out) const = 0;
  // The central part of the travel, in ten-thousandths of the range, that reads as the
  // centre (2500: a quarter).
  virtual bool setDeadZone(JoystickAxis axis, int deadZone) = 0;
  virtual bool readState(JoystickState* state) = 0;
  virtual ReadResult readButtons(std::vector<ButtonEvent>* out, std::size_t max) = 0;
  // Null when the stick has no force feedback.
  virtual ForceDevice* forceFeedback() = 0;
};

class InputSystem {
 public:
  virtual ~InputSystem() = default;
  // Called once at the start of every input pass, before the devices are read.
  virtual void beginFrame() {}
  virtual KeyboardDevice* keyboard() = 0;
  // The attached joysticks in the order they were found (owned by the system).
  virtual std::vector<JoystickDevice*> joysticks() = 0;
};

// Moves up to max of the oldest buffered events to the end of out.
template <class Event>
void takeOldest(std::vector<Event>* buffer, std::vector<Event>* out, std::size_t max) {
  const auto n = static_cast<std::ptrdiff_t>(max < buffer->size() ? max : buffer->size());
  out->insert(out->end(), buffer->begin(), buffer->begin() + n);
  buffer->erase(buffer->begin(), buffer->begin() + n);
}

// A joystick value of the native signed range -32768..32767 in the range 0..65535, with a
// centred dead zone in ten-thousandths of the range that reads as the centre (32767); the
// travel outside it is stretched so that both ends are still reached.
std::int32_t scaleNativeAxis(int native, int deadZone);

// The input system the program reads (set by the program's start; tests install their
// own); without one, an empty system with a keyboard that never has keys.
void setActiveInputSystem(InputSystem* system);
InputSystem& activeInputSystem();

// The keyboard buffer of a real or scripted keyboard: up to 32 events, the immediate state,
// lost on focus loss until acquired again.
class BufferedKeyboard : public KeyboardDevice {
 public:
  static constexpr std::size_t kBufferSize = 32;
  bool acquire() override;
  void unacquire() override;
  bool readState(std::array<std::uint8_t, 256>* state) override;
  ReadResult readEvents(std::vector<KeyEvent>* out, std::size_t max) override;

  // A key change of the back end (auto-repeats are not passed on).
  void keyChanged(int scanCode, bool pressed, std::uint32_t timeMs);
  // The window lost the input focus.
  void inputLost();
  bool acquired() const { return _acquired; }

 private:
  std::vector<KeyEvent> _buffer;
  std::array<std::uint8_t, 256> _state{};
  bool _acquired = false;
  bool _lost = false;
  bool _overflow = false;
};

// The SDL back end: the keyboard of the SDL window (fed by the SDL display) and SDL's
// joysticks, gamepads and haptics. Null when SDL's joystick support cannot start.
std::unique_ptr<InputSystem> createSdlInputSystem();

}  // namespace kov::platform
