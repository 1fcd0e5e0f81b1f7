// The world's answers to the entity components' calls of world services: explosions and
// smoke trails go to the world managers, the current camera is the camera set's, force
// feedback goes to the stick's effects (UpLink<ForceFeedback>), parachuters to the
// ejection manager's reserve.
#pragma once

#include "entity/effect_world_hooks.h"

class WorldEntityHooks final : public EffectWorldHooks {
 public:
  CEntity* currentCameraSecondEntity() override;
  int currentCameraViewMode() override;
  void setCurrentCameraViewMode(const SimTime& t, int mode, CEntity* entity) override;
  void forceFeedback(ForceEffect effect) override;
  void addParachuter(CEntity* entity) override;
};
