// The world's answer to the motion models' calls upward: weapon detonations and near-target
// reports go to the weapon entities, the camera questions to the camera set, the ejection
// phrase to the flight controller and the debriefing events to the debriefing.
#pragma once

#include "motion/motion_services.h"

class WorldMotionServices final : public MotionServices {
 public:
  void detonateWeapon(CEntity& weapon, const SimTime& t, const SixDegFreedom& pose) override;
  int notifyNearTarget(CEntity& weapon, const SimTime& t) override;
  int currentCameraIndex() override;
  int cameraViewMode(int camera) override;
  CEntity* cameraEntity(int camera) override;
  float currentCameraZoom() override;
  void attachCameraToEntity(const SimTime& t, CEntity* entity, const CameraViewRequest& view) override;
  void sayEjected(CEntity& aircraft) override;
  void debriefingEvent(CEntity& entity, int code) override;
};
