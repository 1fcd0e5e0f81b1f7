// The entity framework's answer to the chase motions' target look-ups: keys are the
// packed EntityIds, found again in the entity directory at every ask.
#pragma once

#include "motion/chase_targets.h"

class EntityChaseTargets final : public ChaseTargets {
 public:
  std::uint32_t targetKey(const CEntity& target) override;
  MMotion* targetMotion(std::uint32_t key) override;
};
