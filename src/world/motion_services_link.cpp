/*
 * Passes the motion models' requests on to weapons, cameras, the flight controller and the
 * debriefing, keeping no state of its own. Each camera or speech call tests its global first, so
 * motion code can run without them and gets a neutral answer.
 */
#include "world/motion_services_link.h"

#include "entity/entity.h"
#include "entity/weapon.h"
#include "mission/debriefing_unit.h"
#include "sound/flight_controller.h"
#include "view/camera_manager.h"

namespace {

// Covers both the missing camera set and the index range 0 to 2, so callers may index straight
// after it.
bool validCamera(int camera) { return cameraSetPtr && camera >= 0 && camera < 3; }

}  // namespace

void WorldMotionServices::detonateWeapon(CEntity& weapon, const SimTime& t, const SixDegFreedom& pose) {
  // An entity that is not a weapon is ignored.
  if (MWeapon* w = weapon.asWeapon()) w->detonate(t, pose, false);
}

int WorldMotionServices::notifyNearTarget(CEntity& weapon, const SimTime&) {
  MWeapon* w = weapon.asWeapon();
  return w ? w->announce() : 0;
}

int WorldMotionServices::currentCameraIndex() { return cameraSetPtr ? cameraSetPtr->_current : 0; }

int WorldMotionServices::cameraViewMode(int camera) {
  // -1 stands for no such camera, or no camera set.
  return validCamera(camera) ? cameraSetPtr->camera(camera).currentState()._mode : -1;
}

CEntity* WorldMotionServices::cameraEntity(int camera) {
  return validCamera(camera) ? cameraSetPtr->camera(camera).getEntity() : nullptr;
}

float WorldMotionServices::currentCameraZoom() { return cameraSetPtr ? cameraSetPtr->currentState()._zoom : 1.0f; }

void WorldMotionServices::attachCameraToEntity(const SimTime& t, CEntity* entity, const CameraViewRequest& view) {
  if (!cameraSetPtr) return;
  ChaseParams params;
  // The view's vector and angles are copied field by field; scale, mode and flag travel as
  // separate arguments.
  params.offset[0] = view.offset.x;
  params.offset[1] = view.offset.y;
  params.offset[2] = view.offset.z;
  params.elevation = view.angles.pitch.value();
  params.unusedAngle = view.angles.roll.value();
  params.azimuth = view.angles.yaw.value();
  cameraSetPtr->main().attachToEntity(&t, entity, &params, view.scale, view.mode, view.flag != 0);
}

void WorldMotionServices::sayEjected(CEntity& aircraft) {
  if (flightControllerPtr) flightControllerPtr->sayEjected(aircraft.id().pack());
}

// An ejected pilot's aircraft is out of the mission for the debriefing, as a destroyed one is.
void WorldMotionServices::debriefingEvent(CEntity& entity, int code) {
  DebriefingUnit::instance().handleGameEvent(&entity, code);
}
