// The entity framework's answer to its motion units: a changed motion refreshes the
// owner's shape, so the shape registry follows it. Installed by the world layer.
#pragma once

#include "motion/mmotion.h"

class EntityMotionOwner final : public MotionOwner {
 public:
  void motionChanged(CEntity& owner, const SimTime& t) override;
};
