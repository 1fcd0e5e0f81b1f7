// CDirectInput, the keyboard and joystick input manager. This build has no game input
// yet: the keyboard reaches the windows as messages, and the update pass produces no game
// events. The calls the main window makes are all in place.
#pragma once

class CDirectInput {
 public:
  CDirectInput() = default;
  bool DirectInputCreate();
  // Keyboard buffer and joystick into game events (window message 1330).
  void update() { ++_updates; }
  void enableAxes(bool stick, bool throttle, bool rudder);
  void acquire(bool active) { _acquired = active; }
  void StopAllEffects() {}
  // -1 suspends, +1 resumes (nested).
  void enableInput(int delta) { _suspended -= delta; }

  bool created() const { return _created; }
  bool acquired() const { return _acquired; }
  long updates() const { return _updates; }

 private:
  bool _created = false;
  bool _acquired = false;
  bool _axes[3] = {};
  int _suspended = 0;
  long _updates = 0;
};
