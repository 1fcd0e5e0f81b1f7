/*
 * Tells loops when to stop, answering 1 or 0 from the aircraft's pose and either a fixed target
 * pose or a live aircraft looked up by key. The altitude tests keep nothing between calls, while
 * the radius and passed-point tests store results, so an instance carries state from one test to
 * the next. The combined test hands the question to its two members.
 */
#include "autopilot/loop_conditions.h"

#include <cmath>

#include "motion/mmotion.h"
#include "motion/model_motion.h"
#include "motion/motion_targets.h"

namespace {

float horizontal(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The target aircraft the argument names now; null when it is gone.
MMotion* targetOf(std::int32_t argument) { return motionOfKey(static_cast<std::uint32_t>(argument)); }

}  // namespace

std::int32_t AltitudeReachedCondition::test(SimTime, const SixDegFreedom* pose, std::int32_t,
                                            const SixDegFreedom* target) {
  return std::fabs(pose->linVec.z - target->linVec.z) < kBand ? 1 : 0;
}

std::int32_t AltitudeWithinCondition::test(SimTime, const SixDegFreedom* pose, std::int32_t,
                                           const SixDegFreedom* target) {
  return std::fabs(pose->linVec.z - target->linVec.z) < tolerance ? 1 : 0;
}

std::int32_t AltitudeOffsetCondition::test(SimTime, const SixDegFreedom* pose, std::int32_t,
                                           const SixDegFreedom* target) {
  // With an offset of 300 and a target at 1000 it holds around 1300.
  return std::fabs((pose->linVec.z - target->linVec.z) - offset) < AltitudeReachedCondition::kBand ? 1 : 0;
}

std::int32_t AboveTargetCondition::test(SimTime, const SixDegFreedom* pose, std::int32_t, const SixDegFreedom* target) {
  return pose->linVec.z > target->linVec.z + offset ? 1 : 0;
}

std::int32_t WithinRadiusCondition::test(SimTime, const SixDegFreedom* pose, std::int32_t,
                                         const SixDegFreedom* target) {
  // Height is ignored: flying high over the point counts as inside.
  inside = horizontal(pose->linVec, target->linVec) < radius ? 1 : 0;
  return inside;
}

std::int32_t PassedPointCondition::test(SimTime, const SixDegFreedom* pose, std::int32_t, const SixDegFreedom* target) {
  const float d = horizontal(pose->linVec, target->linVec);
  // Judged before the record is updated, or the distance could never exceed it. With a capture
  // radius of 500, distances 600, 450, 300 and 320 give 0, 0, 0 and 1.
  const std::int32_t result = armed != 0 && d > recordedDistance ? 1 : 0;
  if (d <= captureRadius) {
    recordedDistance = d;
    armed = 1;
  }
  return result;
}

std::int32_t PassedOrAltitudeCondition::test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                                             const SixDegFreedom* target) {
  // Asked first so that the recorded distance is kept up on each test.
  if (passed.test(now, pose, argument, target) != 0) return 1;
  return altitude.test(now, pose, argument, target);
}

std::int32_t TargetElevationCondition::test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                                            const SixDegFreedom*) {
  MMotion* motion = targetOf(argument);
  // A target that is gone ends the loop.
  if (!motion || !motion->currentMotion()) return 1;
  const Vector3 e = motion->currentMotion()->linLocation(now);
  const float dz = e.z - pose->linVec.z;
  const float h = horizontal(e, pose->linVec);
  // Radians, positive when the target is higher: 100 up and 100 away gives 0.785.
  const float elevation = dz == 0.0f && h == 0.0f ? 0.0f : std::atan2(dz, h);
  return elevation > threshold ? 1 : 0;
}

std::int32_t TargetRangeCondition::test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                                        const SixDegFreedom* target) {
  // Argument 0 means the fixed target pose. The range includes height, unlike the radius test.
  if (argument == 0) return distance(pose->linVec, target->linVec) <= range ? 1 : 0;
  MMotion* motion = targetOf(argument);
  if (!motion) return 1;
  return distance(pose->linVec, motion->position(now)) <= range ? 1 : 0;
}
