#include "entity/animation_manager.h"

AnimationManager* animationManagerPtr = nullptr;

AnimationManager::~AnimationManager() {
  if (animationManagerPtr == this) animationManagerPtr = nullptr;
}
