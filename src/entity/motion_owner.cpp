#include "entity/motion_owner.h"

#include "entity/entity.h"
#include "entity/shape.h"

void EntityMotionOwner::motionChanged(CEntity& owner, const SimTime& t) {
  if (owner.shape()) owner.shape()->update(t, 0);
}
