// The manager of animated effects.
#pragma once

class AnimationManager {
 public:
  AnimationManager() = default;
  ~AnimationManager();
  AnimationManager(const AnimationManager&) = delete;
  AnimationManager& operator=(const AnimationManager&) = delete;

  // Prepares the debug animations when the simulation starts.
  void setupDebug() { ++_setups; }
  // Removes every animated object (the simulation stops).
  void clear() { ++_clears; }
  int setups() const { return _setups; }
  int clears() const { return _clears; }

 private:
  int _setups = 0;
  int _clears = 0;
};

extern AnimationManager* animationManagerPtr;
