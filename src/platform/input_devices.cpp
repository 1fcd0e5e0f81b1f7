/*
 * Supplies input helpers and a keyboard that buffers key events for a reader who must acquire it
 * first. Key changes update a state table and, while the keyboard is acquired and not lost, also
 * queue numbered events. After a loss both kinds of read fail until acquire is called again.
 */
#include "platform/input_devices.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace kov::platform {

namespace {

std::atomic<std::uint32_t> g_sequence{0};
InputSystem* g_activeSystem = nullptr;

// No joystick and a keyboard nobody types on: a headless run without an input script.
class EmptyInputSystem final : public InputSystem {
 public:
  KeyboardDevice* keyboard() override { return &_keyboard; }
  std::vector<JoystickDevice*> joysticks() override { return {}; }

 private:
  BufferedKeyboard _keyboard;
};

}  // namespace

std::uint32_t nextInputSequence() { return ++g_sequence; }

int scanCodeOfLetter(char letter) {
  static const char* const kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const int kRowStart[] = {0x10, 0x1E, 0x2C};
  // Codes run on along each row, so 'S' gives 0x1E + 1 = 0x1F. Lower-case letters give 0, which
  // keyChanged ignores.
  for (int row = 0; row < 3; ++row)
    for (int i = 0; kRows[row][i]; ++i)
      if (kRows[row][i] == letter) return kRowStart[row] + i;
  return 0;
}

std::int32_t scaleNativeAxis(int native, int deadZone) {
  constexpr double kCentre = 32767.5;
  const double value = static_cast<double>(std::clamp(native, -32768, 32767)) + 32768.0;
  const double half = std::clamp(deadZone, 0, 10000) / 10000.0 * kCentre;
  const double distance = value - kCentre;
  // Testing half against the centre also prevents a division by zero when deadZone is 10000.
  if (std::abs(distance) <= half || half >= kCentre) return 32767;
  // Stretches what lies outside the dead zone over the full half range, so the axis leaves the
  // centre without a jump. With deadZone 5000, native 24575 lies 24575.5 from the centre and gives
  // 49151.
  const double stretched = (std::abs(distance) - half) / (kCentre - half) * kCentre;
  const double result = distance < 0 ? kCentre - stretched : kCentre + stretched;
  return std::clamp(static_cast<std::int32_t>(result + 0.5), 0, 65535);
}

void setActiveInputSystem(InputSystem* system) { g_activeSystem = system; }

InputSystem& activeInputSystem() {
  static EmptyInputSystem empty;
  return g_activeSystem ? *g_activeSystem : empty;
}

bool BufferedKeyboard::acquire() {
  // Acquiring again while still acquired keeps the events not yet read.
  if (!_acquired) {
    _buffer.clear();
    _overflow = false;
  }
  _acquired = true;
  _lost = false;
  return true;
}

void BufferedKeyboard::unacquire() {
  _acquired = false;
  _buffer.clear();
}

bool BufferedKeyboard::readState(std::array<std::uint8_t, 256>* state) {
  if (!_acquired || _lost) return false;
  *state = _state;
  return true;
}

ReadResult BufferedKeyboard::readEvents(std::vector<KeyEvent>* out, std::size_t max) {
  if (!_acquired) return ReadResult::kNotAcquired;
  if (_lost) return ReadResult::kInputLost;
  takeOldest(&_buffer, out, max);
  const bool overflow = _overflow;
  _overflow = false;
  return overflow ? ReadResult::kOverflow : ReadResult::kOk;
}

void BufferedKeyboard::keyChanged(int scanCode, bool pressed, std::uint32_t timeMs) {
  if (scanCode <= 0 || scanCode > 255) return;
  const auto index = static_cast<std::size_t>(scanCode);
  // Updated even when not acquired, so readState is right straight after acquire.
  _state[index] = pressed ? 0x80 : 0;
  if (!_acquired || _lost) return;
  if (_buffer.size() >= kBufferSize) {
    // A full buffer drops its oldest event; readEvents reports that once.
    _buffer.erase(_buffer.begin());
    _overflow = true;
  }
  _buffer.push_back({static_cast<std::uint8_t>(scanCode), pressed, timeMs, nextInputSequence()});
}

void BufferedKeyboard::inputLost() {
  _buffer.clear();
  // Releases every key, so none stays down if its release is missed.
  _state.fill(0);
  if (_acquired) _lost = true;
}

}  // namespace kov::platform
