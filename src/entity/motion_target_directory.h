// The entity framework's answer to the motions that chase, follow, flee or aim at another
// entity: the packed identity key of an entity, its motion unit found again by that key
// through the entity directory, and whether it is the player's aircraft. Installed by the
// world layer.
#pragma once

#include "motion/motion_targets.h"

class EntityMotionTargets final : public MotionTargets {
 public:
  std::uint32_t keyOf(const CEntity& entity) override;
  MMotion* motionOf(std::uint32_t key) override;
  bool isPlayerAircraft(std::uint32_t key) override;
};
