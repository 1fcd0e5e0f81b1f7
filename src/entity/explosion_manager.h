// The explosion manager: explosions, their effects and sounds, and craters.
#pragma once

class ExplosionManager {
 public:
  ExplosionManager() = default;
  ~ExplosionManager();
  ExplosionManager(const ExplosionManager&) = delete;
  ExplosionManager& operator=(const ExplosionManager&) = delete;
};

extern ExplosionManager* explosionManagerPtr;
