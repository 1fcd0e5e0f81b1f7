// The entity framework's answer to the motions that follow or flee another entity: the
// identity of an entity, its motion unit found again by that identity through the entity
// directory, and whether it is the player's aircraft. Installed by the world layer.
#pragma once

#include "motion/motion_targets.h"

class EntityMotionTargets final : public MotionTargets {
 public:
  MotionTargetId idOf(const CEntity& entity) override;
  MMotion* motionOf(const MotionTargetId& id) override;
  bool isPlayerAircraft(const MotionTargetId& id) override;
};
