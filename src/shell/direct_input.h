// CDirectInput, the keyboard and joystick input manager. This build has no game input
// yet: the keyboard reaches the windows as messages, and the update pass produces no game
// events. The calls the main window makes are all in place.
#pragma once

class CDirectInput {
 public:
  CDirectInput() = default;
  bool DirectInputCreate();
  // Keyboard buffer and joystick into game events (window message 1330).
  void update() { ++updates_; }
  void enableAxes(bool stick, bool throttle, bool rudder);
  void acquire(bool active) { acquired_ = active; }
  void StopAllEffects() {}
  // -1 suspends, +1 resumes (nested).
  void enableInput(int delta) { suspended_ -= delta; }

  bool created() const { return created_; }
  bool acquired() const { return acquired_; }
  long updates() const { return updates_; }

 private:
  bool created_ = false;
  bool acquired_ = false;
  bool axes_[3] = {};
  int suspended_ = 0;
  long updates_ = 0;
};
