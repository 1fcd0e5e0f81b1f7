/*
 * Fetches the installed directory afresh on each call, and answers for a null entity, key 0 or an
 * absent directory without asking it.
 */
#include "motion/motion_targets.h"

#include "kernel/uplink.h"

std::uint32_t entityKeyOf(const CEntity* entity) {
  MotionTargets* targets = UpLink<MotionTargets>::get();
  return entity && targets ? targets->keyOf(*entity) : 0;
}

MMotion* motionOfKey(std::uint32_t key) {
  MotionTargets* targets = UpLink<MotionTargets>::get();
  return key != 0 && targets ? targets->motionOf(key) : nullptr;
}

bool isPlayerAircraftKey(std::uint32_t key) {
  MotionTargets* targets = UpLink<MotionTargets>::get();
  return key != 0 && targets && targets->isPlayerAircraft(key);
}
