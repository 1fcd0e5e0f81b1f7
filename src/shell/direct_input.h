// CDirectInput, the keyboard and joystick input manager. Each idle pass it reads the
// keyboard's buffered key changes and the joystick's axes, hat and buttons and turns them
// into game events (window message 1330 to the main window and all its descendants):
// keys and buttons through the key table of the game settings, the axes and the hat into
// their own events. It also drives the joystick's sixteen force-feedback effects, which
// the simulation starts and stops through UpLink<ForceFeedback>, and tells the flight
// model where the stick and throttle stand (UpLink<PlayerControlDevice>).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flight/player_controls.h"
#include "kernel/force_feedback.h"
#include "menu/key_table.h"
#include "platform/input_devices.h"

class ForceProject;

class CDirectInput final : public ForceFeedback, public PlayerControlDevice {
 public:
  // An input record: a key change or a joystick button change of this frame, or a held one.
  struct InputRecord {
    int source = 0;     // 0 keyboard, 2 joystick button
    int offset = 0;     // scan code, or 48 + button number
    int data = 0;       // bit 7 set: pressed
    std::uint32_t timeMs = 0;
    std::uint32_t sequence = 0;
  };
  static constexpr int kSourceKeyboard = 0;
  static constexpr int kSourceButton = 2;
  static constexpr int kButtonOffset = 48;
  static constexpr int kDeadZone = 2500;
  static constexpr int kEffectSlots = 24;

  CDirectInput();
  ~CDirectInput() override;
  CDirectInput(const CDirectInput&) = delete;
  CDirectInput& operator=(const CDirectInput&) = delete;

  // Takes the devices of the active input system; 1 once created.
  bool DirectInputCreate();
  // From the main window's activation: acquires (true) or releases (false) both devices.
  void setActive(bool active);
  void acquire(bool keyboard, bool joystick);
  void unacquire(bool keyboard, bool joystick);
  void enableAxes(bool stick, bool throttle, bool rudder);
  // 0 sets the enabled count to 1 at once; any other delta is applied by the next update.
  // Returns the count before the call.
  int enableInput(int delta);
  void flushKeyQueue(bool process);
  bool getKeyboardState(std::array<std::uint8_t, 256>* state);
  int getJoystickX() const;
  int getJoystickY() const;
  int getThrottle() const;
  // Keyboard buffer and joystick into game events.
  void update();

  // Force feedback: the sixteen effects.
  void CreateAttackedForce();
  void CreateAttackedWeakForce();
  void CreateStallShake();
  void CreateGEffect();
  void CreateOutRunway();
  void CreateVulcanGun();
  void CreateDefaGun();
  void CreateBombRelease();
  void CreateLanding();
  void CreateInjured();
  void CreateMissileForce();
  void CreateEvlLock();
  void CreateEilLock();
  void CreateBurner();
  void CreateCrash();
  void CreateSpin();
  int createAllEffects();
  void StartAttackedForce() { startEffect(ForceFeedbackEffect::kAttack); }
  void StartAttackedWeakForce() { startEffect(ForceFeedbackEffect::kAttackWeak); }
  void StartStallShake() { startEffect(ForceFeedbackEffect::kStallShake); }
  bool StopStallShake() { return stopEffect(ForceFeedbackEffect::kStallShake); }
  void StartOutRunway() { startEffect(ForceFeedbackEffect::kOutRunway); }
  bool StopOutRunway() { return stopEffect(ForceFeedbackEffect::kOutRunway); }
  void StartVulcanGun() { startEffect(ForceFeedbackEffect::kVulcan); }
  bool StopVulcanGun() { return stopEffect(ForceFeedbackEffect::kVulcan); }
  void StartDefaGun() { startEffect(ForceFeedbackEffect::kDefa); }
  bool StopDefaGun() { return stopEffect(ForceFeedbackEffect::kDefa); }
  void StartBombRelease() { startEffect(ForceFeedbackEffect::kBomb); }
  void StartLanding() { startEffect(ForceFeedbackEffect::kLand); }
  void StartInjured() { startEffect(ForceFeedbackEffect::kInjured); }
  bool StopInjured() { return stopEffect(ForceFeedbackEffect::kInjured); }
  void StartMissileForce() { startEffect(ForceFeedbackEffect::kMissile); }
  void StartBurner() { startEffect(ForceFeedbackEffect::kBurner); }
  void StartCrash() { startEffect(ForceFeedbackEffect::kCrash); }
  void StartSpin() { startEffect(ForceFeedbackEffect::kSpin); }
  bool StopSpin() { return stopEffect(ForceFeedbackEffect::kSpin); }
  int StopAllEffects();
  int unloadAllEffects();

  // ForceFeedback
  void startForceEffect(ForceFeedbackEffect effect) override { startEffect(effect); }
  bool stopForceEffect(ForceFeedbackEffect effect) override { return stopEffect(effect); }
  void createAllForceEffects() override { createAllEffects(); }
  void stopAllForceEffects() override { StopAllEffects(); }

  // PlayerControlDevice: the stick the joystick events last carried (the keyboard stick
  // without a joystick) and the throttle axis (-1 without one).
  int stickX() const override;
  int stickY() const override;
  int throttleAxis() const override { return getThrottle(); }

  bool created() const { return _created; }
  long updates() const { return _updates; }
  bool active() const { return _active; }
  int enabledCount() const { return _inputEnabled; }
  bool forceFeedback() const { return _forceFeedback; }
  bool ownEffectsDevice() const { return _ownEffectsDevice; }
  bool stickPresent() const { return _stickPresent; }
  const std::vector<InputRecord>& heldList() const { return _held; }
  // The number of effect slots an effect has on the current device.
  int slotCount(ForceFeedbackEffect effect) const;
  bool effectExists(ForceFeedbackEffect effect) const;
  bool downloaded(ForceFeedbackEffect effect) const { return _downloaded[static_cast<std::size_t>(effect)]; }

  // The own-effects device: built-in effects made in code, not taken from the project file.
  static bool isOwnEffectsDevice(const std::string& productName);

 private:
  struct EffectSlot {
    std::optional<kov::platform::ForceEffectParams> params;  // none: the effect does not exist
    int handle = -1;                                         // -1: not on the device
  };

  void setUpJoystick(kov::platform::JoystickDevice* joystick);
  void readJoystick(std::vector<InputRecord>* records);
  void processRecord(const InputRecord& record);
  void sendKeyEvent(bool pressed, const InputRecord& record, int modifier);
  void sendButtonEvent(bool pressed, int button);
  void sendGameEvent(int code, int data0, int data1);
  void sendHat(std::uint32_t hat);
  int currentModifier() const;
  int modifierBefore(std::size_t index) const;

  void createEffect(ForceFeedbackEffect effect);
  void startEffect(ForceFeedbackEffect effect);
  bool stopEffect(ForceFeedbackEffect effect);
  bool startSlot(int slot);
  int firstSlot(ForceFeedbackEffect effect) const;
  kov::platform::ForceDevice* forceDevice() const;

  kov::platform::KeyboardDevice* _keyboard = nullptr;
  kov::platform::JoystickDevice* _joystick = nullptr;
  bool _created = false;
  bool _active = false;
  int _inputEnabled = 1;
  int _enableDelta = 0;
  bool _stickPresent = false, _throttlePresent = false, _rudderPresent = false;
  bool _stickEnabled = true, _throttleEnabled = true, _rudderEnabled = true;
  bool _forceFeedback = false;
  bool _ownEffectsDevice = false;
  std::unique_ptr<ForceProject> _project;
  std::array<std::uint8_t, 256> _keyState{};
  std::vector<InputRecord> _held;
  int _modifier = 0;  // the current modifier while a frame's records are handled
  long _updates = 0;
  int _stickX = 0, _stickY = 0, _throttle = 0, _rudder = 0;
  std::array<kov::platform::AxisRange, 4> _ranges{};  // X, Y, Z, rudder
  kov::platform::JoystickAxis _rudderAxis = kov::platform::JoystickAxis::kRz;
  std::uint32_t _hat = 0xFFFF;
  bool _hatActive = false;
  int _hatReleaseDigit = 0;
  int _keyboardX = 0, _keyboardY = 0;
  int _secondAxis[2] = {0, 0};
  std::array<EffectSlot, kEffectSlots> _effects{};
  std::array<bool, kForceFeedbackEffectCount> _downloaded{};
};
