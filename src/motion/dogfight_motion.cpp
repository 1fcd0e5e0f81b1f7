/*
 * Compares the poses of this motion and its enemy at one time to choose between chasing and
 * running away, and to judge whether to fire. The choice goes to the base class through
 * decideDogfightState, and scriptTable maps it to its table, with null for other states. Bearings
 * are measured like yaw, from atan2(dx, dy), so zero points along +y.
 */
#include "motion/dogfight_motion.h"

#include <cmath>

#include "motion/motion_geometry.h"

namespace {

const float kPi = Angle::makeRaw(kPiF).value();
const float kHalfPi = kPi / 2.0f;
const float kQuarterPi = kPi / 4.0f;
const float kThreeHalvesPi = 3.0f * kPi / 2.0f;
const float kTwoPi = 2.0f * kPi;

// Beyond this horizontal distance the dogfight always chases.
constexpr float kChaseRange = 3000.0f;
// A target this much higher makes the dogfight run away.
constexpr float kThreatHeight = 100.0f;

float inFullTurn(float angle) {
  // fmod keeps the sign of its input, so a negative remainder gets a full turn added: -90 degrees
  // becomes 270.
  angle = std::fmod(angle, kTwoPi);
  return angle < 0.0f ? angle + kTwoPi : angle;
}

}  // namespace

DogFightMotion::DogFightMotion(int entityKind, MMotion* owner)
    : SmartChaseEntity(MT_DOGFIGHT, entityKind, owner, Style{60.0f, kRunawayState, 50.0f, 2.0f, true, true}) {}

const ChaseScriptTable* DogFightMotion::scriptTable(int state) const {
  if (state == kChaseState) return &dogfightChaseScripts();
  if (state == kRunawayState) return &dogfightRunawayScripts();
  return nullptr;
}

int DogFightMotion::selectDogfightState(const SimTime& t) {
  const SixDegFreedom enemy = enemyLocation(t);
  const SixDegFreedom own = location(t);
  const float dx = enemy.linVec.x - own.linVec.x;
  const float dy = enemy.linVec.y - own.linVec.y;
  // Range is tested first, so a distant target is chased even if it is far higher.
  if (std::sqrt(dx * dx + dy * dy) > kChaseRange) return kChaseState;
  if (enemy.linVec.z - own.linVec.z > kThreatHeight) return kRunawayState;
  const float bearing = static_cast<float>(safeAtan2(dx, dy));
  // a1: the target off this motion's nose; a2: this motion off the target's nose.
  const float a1 = inFullTurn(wrapAngleDifference(own.angVec.yaw.value(), bearing));
  const float a2 = inFullTurn(bearing + kPi - enemy.angVec.yaw.value());
  // With both yaws at 0 and the target 1000 m behind, the bearing is 180 degrees, a1 is 180 and a2
  // a full turn or zero. Both tests hold, so the motion runs away.
  const bool targetBehind = a1 > kHalfPi && a1 < kThreeHalvesPi;
  const bool onTargetNose = a2 < kHalfPi || a2 > kThreeHalvesPi;
  return targetBehind && onTargetNose ? kRunawayState : kChaseState;
}

int DogFightMotion::goodFireConditions(const SimTime& t) {
  // No firing at a target that has gone.
  if (targetGone()) return 0;
  const Vector3 enemy = enemyLocation(t).linVec;
  const SixDegFreedom own = location(t);
  const float bearing = static_cast<float>(safeAtan2(enemy.x - own.linVec.x, enemy.y - own.linVec.y));
  const float off = wrapAngleDifference(bearing, own.angVec.yaw.value());
  return std::fabs(off) < kQuarterPi ? 1 : 0;
}
