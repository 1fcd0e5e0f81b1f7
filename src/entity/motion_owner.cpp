/*
 * Passes motion changes and placements on to the owner's shape, doing nothing when it has none,
 * and reports the owner's type as an int.
 */
#include "entity/motion_owner.h"

#include "entity/entity.h"
#include "entity/shape.h"

void EntityMotionOwner::motionChanged(CEntity& owner, const SimTime& t) {
  if (owner.shape()) owner.shape()->update(t, 0);
}

void EntityMotionOwner::placeShape(CEntity& owner, const SimTime& t, const SixDegFreedom& pose) {
  if (owner.shape()) owner.shape()->place(t, pose);
}

int EntityMotionOwner::objectType(const CEntity& owner) const { return static_cast<int>(owner.objectType()); }
