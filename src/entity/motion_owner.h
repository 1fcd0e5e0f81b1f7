// The entity framework's answer to its motion units: a changed motion refreshes the
// owner's shape, so the shape registry follows it; a placed pose goes to the shape; the
// ObjectType comes from the identity. Installed by the world layer.
#pragma once

#include "motion/mmotion.h"

class EntityMotionOwner final : public MotionOwner {
 public:
  void motionChanged(CEntity& owner, const SimTime& t) override;
  void placeShape(CEntity& owner, const SimTime& t, const SixDegFreedom& pose) override;
  int objectType(const CEntity& owner) const override;
};
