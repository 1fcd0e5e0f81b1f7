// The calls the motion models make into the weapon entities, the cameras, the radio and
// the debriefing, all of which live above the motion layer. The world layer installs
// their implementation (UpLink<MotionServices>); while none is installed the motions act
// as if no weapon entity, camera, radio or debriefing answered. Tests install recorders.
#pragma once

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;

// An outside view of an entity: the eye offset, its angles, the scale, the view mode and
// the flag the camera takes with them.
struct CameraViewRequest {
  Vector3 offset;
  Orientation angles;
  float scale = 1.0f;
  int mode = 0;
  int flag = 0;
};

class MotionServices {
 public:
  virtual ~MotionServices() = default;
  // Explodes the weapon entity at the pose (the weapon motions pass no hit entity).
  virtual void detonateWeapon(CEntity& weapon, const SimTime& t, const SixDegFreedom& pose) = 0;
  // 1 the first time the weapon is reported near its target, else 0.
  virtual int notifyNearTarget(CEntity& weapon, const SimTime& t) = 0;
  // The camera set: the current camera, each camera's view mode (-1 without one), the
  // entity it refers to, the current zoom factor, and an outside view bound to an entity.
  virtual int currentCameraIndex() = 0;
  virtual int cameraViewMode(int camera) = 0;
  virtual CEntity* cameraEntity(int camera) = 0;
  virtual float currentCameraZoom() = 0;
  virtual void attachCameraToEntity(const SimTime& t, CEntity* entity, const CameraViewRequest& view) = 0;
  // The flight controller's ejection phrase for the aircraft.
  virtual void sayEjected(CEntity& aircraft) = 0;
  // A debriefing game event of the entity.
  virtual void debriefingEvent(CEntity& entity, int code) = 0;
};
