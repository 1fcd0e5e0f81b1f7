// The smoke-trail emitters of the world, handed on once per simulation step.
#pragma once

class SmokeTrailList {
 public:
  SmokeTrailList() = default;
  ~SmokeTrailList();
  SmokeTrailList(const SmokeTrailList&) = delete;
  SmokeTrailList& operator=(const SmokeTrailList&) = delete;

  void enable() { _enabled = true; }
  // Disabling also empties the list.
  void disable() { _enabled = false; }
  bool enabled() const { return _enabled; }
  // Called at the end of every running simulation step.
  void step() { ++_steps; }
  int steps() const { return _steps; }

 private:
  bool _enabled = false;
  int _steps = 0;
};

extern SmokeTrailList* smokeTrailListPtr;
