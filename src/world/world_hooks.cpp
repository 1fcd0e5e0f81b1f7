#include "world/world_hooks.h"

#include "view/camera_manager.h"

CEntity* WorldEntityHooks::currentCameraSecondEntity() {
  return cameraSetPtr ? cameraSetPtr->current().getHiddenEntity() : nullptr;
}

int WorldEntityHooks::currentCameraViewMode() { return cameraSetPtr ? cameraSetPtr->currentState()._mode : -1; }

void WorldEntityHooks::setCurrentCameraViewMode(const SimTime& t, int mode, CEntity* entity) {
  if (cameraSetPtr) cameraSetPtr->camera(cameraSetPtr->_current).setViewMode(&t, mode, entity);
}
