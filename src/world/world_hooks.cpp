/*
 * Passes the entity components' requests on to the camera set, the force feedback stick and the
 * ejection manager, and does nothing when the camera set or the stick is absent.
 */
#include "world/world_hooks.h"

#include "entity/ejection_manager.h"
#include "kernel/force_feedback.h"
#include "kernel/uplink.h"
#include "view/camera_manager.h"

CEntity* WorldEntityHooks::currentCameraSecondEntity() {
  return cameraSetPtr ? cameraSetPtr->current().getHiddenEntity() : nullptr;
}

// The answer is -1 when there is no camera set.
int WorldEntityHooks::currentCameraViewMode() { return cameraSetPtr ? cameraSetPtr->currentState()._mode : -1; }

void WorldEntityHooks::setCurrentCameraViewMode(const SimTime& t, int mode, CEntity* entity) {
  // The change goes to the camera at index _current, whichever that is at the time of the call.
  if (cameraSetPtr) cameraSetPtr->camera(cameraSetPtr->_current).setViewMode(&t, mode, entity);
}

void WorldEntityHooks::forceFeedback(ForceEffect effect) {
  ForceFeedback* stick = UpLink<ForceFeedback>::get();
  if (!stick) return;
  switch (effect) {
    case ForceEffect::AttackedForce: stick->startForceEffect(ForceFeedbackEffect::kAttack); break;
    case ForceEffect::AttackedWeakForce: stick->startForceEffect(ForceFeedbackEffect::kAttackWeak); break;
    case ForceEffect::Crash: stick->startForceEffect(ForceFeedbackEffect::kCrash); break;
    case ForceEffect::Injured: stick->startForceEffect(ForceFeedbackEffect::kInjured); break;
    // The only effect stopped through this hook; the other cases just start theirs.
    case ForceEffect::StopInjured: stick->stopForceEffect(ForceFeedbackEffect::kInjured); break;
  }
}

void WorldEntityHooks::addParachuter(CEntity* entity) { EjectionManager::instance().addParachuter(entity); }
