#include "entity/collision_manager.h"

CollisionManager* collisionManagerPtr = nullptr;

CollisionManager::~CollisionManager() {
  if (collisionManagerPtr == this) collisionManagerPtr = nullptr;
}
