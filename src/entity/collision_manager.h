// The periodic collision check of the entities in play.
#pragma once

class CollisionManager {
 public:
  CollisionManager() = default;
  ~CollisionManager();
  CollisionManager(const CollisionManager&) = delete;
  CollisionManager& operator=(const CollisionManager&) = delete;

  // Schedules the periodic check when none is scheduled.
  void start() { _running = true; }
  // Cancels the periodic check.
  void stop() { _running = false; }
  bool running() const { return _running; }

 private:
  bool _running = false;
};

extern CollisionManager* collisionManagerPtr;
