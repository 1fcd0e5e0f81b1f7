/*
 * Turns keyboard and joystick input into game events for the main window and its descendants.
 * DirectInputCreate finds the devices and setActive acquires them; after both, each update polls
 * the joystick, sends changed axes at once, and merges key and button events by sequence.
 * processRecord tracks what is held in _held, and the key table gives the event code for a press
 * or release. Messages are sent synchronously, so a handler may call back into this object while a
 * record is being processed.
 */
#include "shell/direct_input.h"

#include <algorithm>

#include "kernel/game_events.h"
#include "kernel/uplink.h"
#include "menu/game_settings.h"
#include "platform/muldiv.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "platform/window.h"
#include "shell/force_project.h"
#include "shell/joystick_key_map.h"
#include "shell/main_window.h"
#include "shell/shell_globals.h"
#include "shell/window_messages.h"

using kov::platform::JoystickAxis;
using kov::platform::ReadResult;

namespace {

// The codes the input handles itself; the table gives them by number.
constexpr int kKeyboardStickX = 2;
constexpr int kKeyboardStickY = 3;
constexpr int kSecondAxes = 138;
// Keys carry code 139 or 140, each changing one half of the pair; the game receives both halves
// together as code 138.
constexpr int kSecondAxisFirst = 139;
constexpr int kSecondAxisSecond = 140;
constexpr int kPauseToggleKey = 132;
constexpr int kHatCentredValue = 0xFFFF;

constexpr std::size_t kKeyboardBuffer = 32;
constexpr std::size_t kJoystickBuffer = 1024;

// A hat position: value is the device's reading in hundredths of a degree, degrees the same angle,
// and digit the numeric keypad key lying in that direction (8 up, 6 right, 5 centre). A direction
// is ended by sending its digit negated.
struct HatDirection {
  std::uint32_t value;
  int degrees;
  int digit;
};
constexpr HatDirection kHatDirections[] = {{0, 0, 8},         {4500, 45, 9},    {9000, 90, 6},
                                           {13500, 135, 3},   {18000, 180, 2},  {22500, 225, 1},
                                           {27000, 270, 4},   {31500, 315, 7},  {kHatCentredValue, -1, 5}};

// The axis' position in the range, scaled to -span/2..span/2 around 0 by MulDiv, as the
// stick formula does; the range's minimum is taken off first, so ranges that do not
// start at 0 scale as well.
int scaleAxis(std::int32_t value, const kov::platform::AxisRange& range, int factor) {
  // 64 bits, because the difference of two 32-bit values can overflow: a range starting at
  // -2000000000 and a value of 2000000000 are 4000000000 apart.
  const std::int64_t offset = static_cast<std::int64_t>(value) - range.minimum;
  const std::int64_t span = static_cast<std::int64_t>(range.maximum) - range.minimum;
  // A reading outside the reported range is held at its end, so the result cannot leave the scale.
  const auto clampedOffset = static_cast<std::int32_t>(std::clamp<std::int64_t>(offset, 0, span));
  return kov::platform::MulDiv(clampedOffset, factor, static_cast<std::int32_t>(span));
}

// The maximum must lie above the minimum, or scaleAxis would divide by zero, and the width must
// fit the 32-bit span it passes to MulDiv.
bool usableRange(const kov::platform::AxisRange& r) {
  return r.maximum > r.minimum && static_cast<std::int64_t>(r.maximum) - r.minimum <= 0x7FFFFFFF;
}

}  // namespace

CDirectInput::CDirectInput() {
  UpLink<ForceFeedback>::install(this);
  UpLink<PlayerControlDevice>::install(this);
}

// Effects are unloaded while the joystick is still acquired and known. The final flush sends
// releases for keys and buttons still held, so the game does not see them as pressed for good.
CDirectInput::~CDirectInput() {
  UpLink<PlayerControlDevice>::remove(this);
  UpLink<ForceFeedback>::remove(this);
  if (_joystick) {
    unloadAllEffects();
    _joystick->unacquire();
  }
  if (_keyboard) _keyboard->unacquire();
  _joystick = nullptr;
  _keyboard = nullptr;
  flushKeyQueue(true);
}

bool CDirectInput::DirectInputCreate() {
  if (_created) return true;
  kov::platform::InputSystem& system = kov::platform::activeInputSystem();
  _keyboard = system.keyboard();
  // A missing keyboard is only traced: creation still succeeds, and the joystick works alone.
  if (!_keyboard) kov::platform::traceMessage("CDirectInput::CDirectKeyboard::CreateDevice() failed");
  // Each stick found replaces the one before: the last one reported is used.
  for (kov::platform::JoystickDevice* joystick : system.joysticks()) setUpJoystick(joystick);
  _created = true;
  // In front: the active window, or no window is active at all (a display without a
  // window manager never activates one).
  const kov::platform::WindowHandle active = kov::platform::windowSystem().active();
  const bool inFront = mainWindowPtr && mainWindowPtr->exists() && (active == 0 || active == mainWindowPtr->handle());
  // setActive(true) may have come before the devices existed; calling it again now acquires them.
  if (inFront || _active) setActive(true);
  return true;
}

void CDirectInput::setUpJoystick(kov::platform::JoystickDevice* joystick) {
  if (!joystick) return;
  kov::platform::AxisRange x, y, z, rudder;
  // The ranges are checked before any member changes, so a rejected joystick leaves the one set up
  // earlier in use.
  if (!joystick->range(JoystickAxis::kX, &x) || !joystick->range(JoystickAxis::kY, &y) || !usableRange(x) ||
      !usableRange(y)) {
    kov::platform::traceMessage("CDirectInput::DirectInputCreate() - joystick without a usable stick");
    return;
  }
  // The old joystick's effects must go while _joystick still points to it and before _effects is
  // cleared below.
  if (_joystick && _joystick != joystick) {
    unloadAllEffects();
    _joystick->unacquire();
  }
  _joystick = joystick;
  _effects = {};
  _stickPresent = true;
  _ranges[0] = x;
  _ranges[1] = y;
  joystick->setDeadZone(JoystickAxis::kX, kDeadZone);
  joystick->setDeadZone(JoystickAxis::kY, kDeadZone);
  _throttlePresent = joystick->range(JoystickAxis::kZ, &z) && usableRange(z);
  if (_throttlePresent) _ranges[2] = z;
  _rudderPresent = false;
  // The slider is preferred as rudder; kRz is tried only when the slider has no usable range.
  for (JoystickAxis axis : {JoystickAxis::kSlider, JoystickAxis::kRz}) {
    if (!joystick->range(axis, &rudder) || !usableRange(rudder)) continue;
    _rudderPresent = true;
    _rudderAxis = axis;
    _ranges[3] = rudder;
    joystick->setDeadZone(axis, kDeadZone);
    break;
  }
  const std::string name = joystick->productName();
  KeyTable& defaults = defaultKeyTable();
  loadJoystickKeyMapFrom(kov::platform::resolvePath(shellPaths().menuRoot + "\\Joy"), name, &defaults);

  kov::platform::ForceDevice* force = joystick->forceFeedback();
  _forceFeedback = force != nullptr;
  _ownEffectsDevice = false;
  // Dropped before the early return, so a joystick without force feedback does not keep the
  // project of the one before.
  _project.reset();
  if (!force) return;
  _ownEffectsDevice = isOwnEffectsDevice(name);
  if (!_ownEffectsDevice) {
    std::string error;
    const std::string path = kov::platform::resolvePath("kovorce.ifr");
    // A project that fails to load is only traced; gain, centring and createAllEffects still
    // follow.
    if (auto project = ForceProject::load(path, &error)) _project = std::make_unique<ForceProject>(std::move(*project));
    else kov::platform::traceFormat("CDirectInput::DirectInputCreate() - kovorce.ifr: %s", error.c_str());
  }
  force->setGain(10000);
  force->setAutoCentre(true);
  createAllEffects();
}

void CDirectInput::setActive(bool active) {
  _active = active;
  if (active) acquire(true, true);
  else unacquire(true, true);
}

void CDirectInput::acquire(bool keyboard, bool joystick) {
  if (keyboard && _keyboard) {
    // Clears the key states from before the loss of input, which may show keys since released.
    _keyState.fill(0);
    _keyboard->acquire();
  }
  if (joystick && _joystick) _joystick->acquire();
}

void CDirectInput::unacquire(bool keyboard, bool joystick) {
  if (keyboard && _keyboard) _keyboard->unacquire();
  if (joystick && _joystick) _joystick->unacquire();
  // An unacquired device reports no more releases, so they are sent here. The whole held list is
  // flushed, even when only one device is given up.
  flushKeyQueue(true);
}

void CDirectInput::enableAxes(bool stick, bool throttle, bool rudder) {
  _stickEnabled = stick;
  _throttleEnabled = throttle;
  _rudderEnabled = rudder;
}

// Input counts as enabled while the level is at least 1. A change is collected and takes effect at
// the end of the next update; 0 sets the level to 1 at once and drops what was collected. From
// level 1, a call with -1 returns 1 and the next update ends at level 0; if a call with 1 comes
// before that update, the two cancel out.
int CDirectInput::enableInput(int delta) {
  const int before = _inputEnabled;
  if (delta == 0) {
    _inputEnabled = 1;
    _enableDelta = 0;
  } else {
    _enableDelta += delta;
  }
  return before;
}

void CDirectInput::flushKeyQueue(bool process) {
  if (process) {
    // Each held key is released with the modifier that precedes it in the list.
    const std::vector<InputRecord> held = _held;
    // The loop walks a copy, but modifierBefore looks in _held itself, so _held may be cleared
    // only after the loop. With process false the keys are forgotten without release events.
    for (std::size_t i = 0; i < held.size(); ++i) {
      const InputRecord& r = held[i];
      if (r.source == kSourceButton) sendButtonEvent(false, r.offset - kButtonOffset);
      else if (!modifierOfScanCode(r.offset)) sendKeyEvent(false, r, modifierBefore(i));
    }
  }
  _held.clear();
  sendGameEvent(GEV_LOOK_DIRECTION, -1, -5);
  // Marking the hat as centred makes a hat still pushed differ at the next poll, so its direction
  // is sent again.
  _hat = kHatCentredValue;
  _hatActive = false;
}

bool CDirectInput::getKeyboardState(std::array<std::uint8_t, 256>* state) {
  if (!_keyboard || !_keyboard->readState(state)) return false;
  return true;
}

int CDirectInput::getJoystickX() const { return _stickPresent && _stickEnabled ? _stickX : 0; }
int CDirectInput::getJoystickY() const { return _stickPresent && _stickEnabled ? _stickY : 0; }
// -1 tells an absent or disabled throttle from a closed one, which reads 0.
int CDirectInput::getThrottle() const { return _throttlePresent && _throttleEnabled ? _throttle : -1; }

// The keys move the stick only while the joystick's axes do not (as sendKeyEvent decides).
int CDirectInput::stickX() const { return _stickPresent && _stickEnabled ? _stickX : _keyboardX; }
int CDirectInput::stickY() const { return _stickPresent && _stickEnabled ? _stickY : _keyboardY; }

void CDirectInput::update() {
  ++_updates;
  kov::platform::activeInputSystem().beginFrame();
  if (_active && _created) {
    std::vector<InputRecord> records;
    if (_keyboard) {
      _keyboard->readState(&_keyState);
      std::vector<kov::platform::KeyEvent> keys;
      const ReadResult result = _keyboard->readEvents(&keys, kKeyboardBuffer);
      if (result == ReadResult::kInputLost || result == ReadResult::kNotAcquired) {
        // The input was taken away: acquire again, this frame's keys are gone.
        kov::platform::traceMessage("CDirectInput::update() - keyboard input lost, acquiring again");
        acquire(true, false);
        keys.clear();
      }
      for (const auto& k : keys)
        records.push_back({kSourceKeyboard, k.scanCode, k.pressed ? 0x80 : 0, k.timeMs, k.sequence});
    }
    if (_joystick) readJoystick(&records);
    // Restores the order of events across the two devices, which were read one after the other; on
    // equal sequence numbers the keyboard's records stay first.
    std::stable_sort(records.begin(), records.end(), [](const InputRecord& a, const InputRecord& b) {
      return kov::platform::sequenceBefore(a.sequence, b.sequence);
    });
    _modifier = currentModifier();
    for (const InputRecord& r : records) processRecord(r);
  }
  // Applied after the records, and also while inactive, so a change requested by a handler does
  // not affect the rest of this frame's keys.
  if (_enableDelta != 0) {
    _inputEnabled += _enableDelta;
    _enableDelta = 0;
  }
}

void CDirectInput::readJoystick(std::vector<InputRecord>* records) {
  kov::platform::JoystickState state;
  if (!_joystick->readState(&state)) {
    // A stick taken away is acquired again, so that it works once it is back.
    kov::platform::traceMessage("CDirectInput::update() - joystick poll failed");
    _joystick->acquire();
    return;
  }
  const std::uint32_t hat = state.hats[0] & 0xFFFF;
  if (_stickEnabled && _stickPresent) {
    // Gives -100 to 100. With a range of -1000 to 1000, a reading of 500 is 1500 of 2000, scaled
    // to 150, so x is 50. The same reading gives -50 for y and 25 for the throttle, whose factors
    // are negative.
    const int x = scaleAxis(state.axes[0], _ranges[0], 200) - 100;
    if (x != _stickX) {
      _stickX = x;
      sendGameEvent(GEV_JOYSTICK, _stickX, _stickY);
    }
    const int y = scaleAxis(state.axes[1], _ranges[1], -200) + 100;  // forward is negative
    if (y != _stickY) {
      _stickY = y;
      sendGameEvent(GEV_JOYSTICK, _stickX, _stickY);
    }
  }
  if (_throttleEnabled && _throttlePresent) {
    const int t = scaleAxis(state.axes[2], _ranges[2], -100) + 100;  // full forward is 100
    if (t != _throttle) {
      _throttle = t;
      sendGameEvent(GEV_THROTTLE, _throttle, 0);
    }
  }
  if (_rudderEnabled && _rudderPresent) {
    const int r = scaleAxis(state.axes[static_cast<std::size_t>(_rudderAxis)], _ranges[3], 200) - 100;
    if (r != _rudder) {
      _rudder = r;
      sendGameEvent(GEV_RUDDER, _rudder, 0);
    }
  }
  // Only a change is sent; a hat held still produces nothing more.
  if (_stickEnabled && hat != _hat) sendHat(hat);

  std::vector<kov::platform::ButtonEvent> buttons;
  const ReadResult result = _joystick->readButtons(&buttons, kJoystickBuffer);
  if (result == ReadResult::kInputLost || result == ReadResult::kNotAcquired) {
    _joystick->acquire();
    return;
  }
  for (const auto& b : buttons)
    records->push_back({kSourceButton, kButtonOffset + b.button, b.pressed ? 0x80 : 0, b.timeMs, b.sequence});
}

// Ends the last direction before starting the new one: from 4500 to 9000 it sends (-1, -9), then
// (90, 6). The centre is a direction too, so letting go sends (-1, 5). A value not in the table
// starts nothing, but is remembered so that it is not looked up at every poll.
void CDirectInput::sendHat(std::uint32_t hat) {
  if (_hatActive) sendGameEvent(GEV_LOOK_DIRECTION, -1, -_hatReleaseDigit);
  _hatActive = false;
  for (const HatDirection& d : kHatDirections) {
    if (d.value != hat) continue;
    sendGameEvent(GEV_LOOK_DIRECTION, d.degrees, d.digit);
    _hatActive = true;
    _hatReleaseDigit = d.digit;
  }
  _hat = hat;
}

int CDirectInput::currentModifier() const { return modifierBefore(_held.size()); }

// Finds the modifier key pressed most recently before the given place in _held, skipping buttons.
// With modifier M1, key A, modifier M2 and key B held in that order, A (index 1) has M1 and B
// (index 3) has M2.
int CDirectInput::modifierBefore(std::size_t index) const {
  for (std::size_t i = std::min(index, _held.size()); i-- > 0;) {
    if (_held[i].source != kSourceKeyboard) continue;
    if (const int mask = modifierOfScanCode(_held[i].offset)) return mask;
  }
  return KeyModifier::kNone;
}

void CDirectInput::processRecord(const InputRecord& record) {
  const auto same = [&](const InputRecord& h) { return h.source == record.source && h.offset == record.offset; };
  // _held contains presses only, so a repeated press matches and is ignored, while a release has
  // data 0 and passes.
  for (const InputRecord& h : _held)
    if (same(h) && h.data == record.data) return;  // auto-repeat of a held key
  const bool pressed = (record.data & 0x80) != 0;
  const auto held = std::find_if(_held.begin(), _held.end(), same);
  if (record.source == kSourceButton) {
    const int button = record.offset - kButtonOffset;
    if (button < 0 || button >= kov::platform::kJoystickButtonCount) return;
    if (pressed) {
      // Entered in _held before the event goes out, so a handler that flushes the queue finds the
      // button and releases it.
      _held.push_back(record);
      sendButtonEvent(true, button);
    } else if (held != _held.end()) {
      _held.erase(held);
      sendButtonEvent(false, button);
    }
    return;
  }
  const int modifier = modifierOfScanCode(record.offset);
  if (pressed) {
    _held.push_back(record);
    // A modifier sends no event of its own; it only decides which table entry the next keys find.
    if (modifier) _modifier = modifier;
    else sendKeyEvent(true, record, _modifier);
    return;
  }
  // A release without a known press is dropped, such as that of a key already released by a flush
  // or along with its modifier.
  if (held == _held.end()) return;
  if (modifier) {
    // Releasing a modifier releases the keys pressed after it, with that modifier.
    const auto index = static_cast<std::size_t>(held - _held.begin());
    // Copied, because the loop removes entries from _held. If modifier M and then key A are held
    // and M goes up first, A's release is sent now with M, so it finds the same table entry as the
    // press; A's own release later finds nothing held and is dropped.
    std::vector<InputRecord> later(_held.begin() + static_cast<std::ptrdiff_t>(index) + 1, _held.end());
    _held.erase(_held.begin() + static_cast<std::ptrdiff_t>(index));
    for (const InputRecord& r : later) {
      if (r.source != kSourceKeyboard) continue;
      sendKeyEvent(false, r, modifier);
      // Searched by source and code rather than by position, since a handler may have changed
      // _held during the send.
      _held.erase(std::remove_if(_held.begin(), _held.end(),
                                 [&](const InputRecord& h) { return h.source == r.source && h.offset == r.offset; }),
                  _held.end());
    }
    // A key pressed later in the frame has the modifiers still held, not the released one.
    _modifier = currentModifier();
    return;
  }
  // Worked out before the erase, which invalidates the iterator. Release and press must use the
  // same modifier, or they would find different table entries.
  const int before = modifierBefore(static_cast<std::size_t>(held - _held.begin()));
  _held.erase(held);
  sendKeyEvent(false, record, before);
}

void CDirectInput::sendKeyEvent(bool pressed, const InputRecord& record, int modifier) {
  // Code and modifier must both match: a key pressed with a modifier does not fall back to its
  // plain entry. Code 0 means that this half of the assignment sends nothing.
  const KeyTable& table = gameSettings().keyTable;
  const auto entry = std::find_if(table.begin(), table.end(), [&](const KeyAssignment& a) {
    return a.scanCode == record.offset && a.modifier == modifier;
  });
  if (entry == table.end()) return;
  const int code = pressed ? entry->pressCode : entry->releaseCode;
  if (code == 0) return;
  // Keys yield to the joystick's axes.
  if ((code == kKeyboardStickX || code == kKeyboardStickY) && _stickEnabled && _stickPresent) return;
  if ((code == GEV_INC_THROTTLE || code == GEV_DEC_THROTTLE || code == GEV_THROTTLE) && _throttleEnabled &&
      _throttlePresent)
    return;
  if (code == GEV_RUDDER && _rudderEnabled && _rudderPresent) return;
  const std::int32_t* data = pressed ? entry->pressData : entry->releaseData;
  if (code == kKeyboardStickX || code == kKeyboardStickY) {
    // The keyboard stick moves even while input is disabled.
    if (code == kKeyboardStickX) _keyboardX = data[0];
    else _keyboardY = data[1];
    sendGameEvent(GEV_JOYSTICK, _keyboardX, _keyboardY);
    return;
  }
  // Checked after the keyboard stick, which therefore still works; of the remaining codes only 132
  // passes while input is disabled.
  if (_inputEnabled < 1 && code != kPauseToggleKey) return;
  if (code == kSecondAxisFirst || code == kSecondAxisSecond) {
    if (code == kSecondAxisFirst) _secondAxis[0] = data[0];
    else _secondAxis[1] = data[1];
    sendGameEvent(kSecondAxes, _secondAxis[0], _secondAxis[1]);
    return;
  }
  sendGameEvent(code, data[0], data[1]);
}

void CDirectInput::sendButtonEvent(bool pressed, int button) {
  if (mainWindowPtr && mainWindowPtr->exists()) {
    kov::platform::WindowSystem& ws = kov::platform::windowSystem();
    const std::vector<kov::platform::WindowHandle> windows = ws.windowAndDescendants(mainWindowPtr->handle());
    // Starts at 1 because the list begins with the main window itself. The descendants get the raw
    // button whether or not the key table assigns it.
    for (std::size_t i = 1; i < windows.size(); ++i)
      ws.sendMessage(windows[i], MSG_JOYSTICK_BUTTON, pressed ? 0x80 : 0, button);
  }
  const KeyTable& table = gameSettings().keyTable;
  // Only the low 16 bits of joystickButton hold the number compared; modifiers play no part for
  // buttons.
  const auto entry = std::find_if(table.begin(), table.end(),
                                  [&](const KeyAssignment& a) { return (a.joystickButton & 0xFFFF) == button; });
  if (entry == table.end()) return;
  const int code = pressed ? entry->pressCode : entry->releaseCode;
  if (code == 0) return;
  const std::int32_t* data = pressed ? entry->pressData : entry->releaseData;
  sendGameEvent(code, data[0], data[1]);
}

// Both values are packed as 16-bit halves, so (-1, -5) travels as 0xFFFBFFFF and a receiver must
// widen the halves with their sign. Without a main window the event is dropped.
void CDirectInput::sendGameEvent(int code, int data0, int data1) {
  if (!mainWindowPtr || !mainWindowPtr->exists()) return;
  kov::platform::windowSystem().broadcast(mainWindowPtr->handle(), MSG_GAME_EVENT, static_cast<kov::platform::WPARAM>(code),
                                          kov::platform::makeLParam(data0, data1));
}
