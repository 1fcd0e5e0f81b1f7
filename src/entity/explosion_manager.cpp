#include "entity/explosion_manager.h"

ExplosionManager* explosionManagerPtr = nullptr;

ExplosionManager::~ExplosionManager() {
  if (explosionManagerPtr == this) explosionManagerPtr = nullptr;
}
