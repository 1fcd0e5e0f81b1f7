#include "motion/motion_targets.h"

#include "kernel/uplink.h"

MotionTargetId motionTargetIdOf(const CEntity* entity) {
  MotionTargets* targets = UpLink<MotionTargets>::get();
  if (!entity || !targets) return MotionTargetId();
  return targets->idOf(*entity);
}

MMotion* findTargetMotion(const MotionTargetId& id) {
  MotionTargets* targets = UpLink<MotionTargets>::get();
  return id.valid && targets ? targets->motionOf(id) : nullptr;
}

bool isPlayerAircraftTarget(const MotionTargetId& id) {
  MotionTargets* targets = UpLink<MotionTargets>::get();
  return id.valid && targets && targets->isPlayerAircraft(id);
}
