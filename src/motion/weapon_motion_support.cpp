/*
 * Answers the weapon motions' questions about the entity that owns them and supplies their event,
 * terrain and geometry helpers. WeaponOwner keeps just the unit pointer and looks up the host and
 * the entity again for each question, so an answer follows what is installed at that moment. Where
 * the host, the entity, the services or the terrain are absent, the functions that need them do
 * nothing or fall back to null, false, 0 or neutral values.
 */
#include "motion/weapon_motion_support.h"

#include <algorithm>

#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_services.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"
#include "platform/random.h"

WeaponMotionHost* weaponMotionHost() { return UpLink<WeaponMotionHost>::get(); }

// A non-null result also proves that a host is installed, which is why params(), targetPoint() and
// launchedByLocalPlayer() use weaponMotionHost() without testing it.
CEntity* WeaponOwner::weapon() const {
  WeaponMotionHost* host = weaponMotionHost();
  CEntity* entity = _unit ? _unit->owner() : nullptr;
  return host && entity && host->isWeapon(*entity) ? entity : nullptr;
}

const WeaponMotionParams& WeaponOwner::params() const {
  static const WeaponMotionParams neutral;
  CEntity* entity = weapon();
  if (!entity) return neutral;
  WeaponMotionHost* host = weaponMotionHost();
  return WeaponMotionTable::instance().paramsOrNeutral(host->weaponTypeCode(*entity), host->weaponSubId(*entity));
}

void WeaponOwner::detonate(const SimTime& t, const SixDegFreedom& pose) const {
  CEntity* entity = weapon();
  MotionServices* services = UpLink<MotionServices>::get();
  if (entity && services) services->detonateWeapon(*entity, t, pose);
}

void WeaponOwner::notifyNearTarget(const SimTime& t) const {
  CEntity* entity = weapon();
  MotionServices* services = UpLink<MotionServices>::get();
  if (entity && services) services->notifyNearTarget(*entity, t);
}

bool WeaponOwner::targetPoint(Vector3& point) const {
  CEntity* entity = weapon();
  if (!entity) return false;
  point = weaponMotionHost()->weaponTargetPoint(*entity);
  return true;
}

void WeaponOwner::hideVisuals() const {
  // Takes the owner directly instead of asking weapon(), so an owner that is no weapon is hidden
  // too.
  CEntity* entity = _unit ? _unit->owner() : nullptr;
  if (WeaponMotionHost* host = weaponMotionHost(); host && entity) host->hideVisuals(*entity);
}

bool WeaponOwner::launchedByLocalPlayer() const {
  CEntity* entity = weapon();
  return entity && weaponMotionHost()->launchedByLocalPlayer(*entity);
}

std::uint32_t entityKeyOf(const CEntity* entity) {
  WeaponMotionHost* host = weaponMotionHost();
  return host && entity ? host->entityKey(*entity) : 0;
}

MMotion* motionOfKey(std::uint32_t key) {
  WeaponMotionHost* host = weaponMotionHost();
  return host && key != 0 ? host->motionOfKey(key) : nullptr;
}

float weaponDebugParam(int i) { return WeaponMotionTable::instance().debugParam(i); }

float random01() {
  return static_cast<float>(kov::platform::randomNext()) / static_cast<float>(kov::platform::kRandMax);
}

void scheduleMotionEvent(std::uint32_t& id, std::unique_ptr<SimEvent> event, const SimTime& t) {
  // The old event goes first: once its id is overwritten, nothing could cancel it.
  cancelMotionEvent(id);
  id = scheduleSimEvent(std::move(event), t, 0.0);
}

void cancelMotionEvent(std::uint32_t& id) {
  if (id != 0) cancelSimEvent(id);
  id = 0;
}

SimTime weaponEventNow() { return currentSimTime(); }

Vector3 impactPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 e = b - a;
  const float le2 = e.lengthSquared();
  if (le2 <= 0.0f) return a;
  // For a = (0,0,0), b = (10,0,0) and p = (4,3,0), s is 40 / 100 = 0.4 and the point is (4,0,0);
  // with p.x = -5, s is held at 0 and the point is a.
  const float s = std::clamp((p - a).dot(e) / le2, 0.0f, 1.0f);
  return a + e.scaled(s);
}

Vector3 bodyForward(const Orientation& o) { return poseAttitude(SixDegFreedom{zeroVector(), o}).row(1); }
Vector3 bodyUp(const Orientation& o) { return poseAttitude(SixDegFreedom{zeroVector(), o}).row(2); }

Vector3 unitOrZero(const Vector3& v) {
  const float l = v.length();
  return l > 0.0f ? v.scaled(1.0f / l) : zeroVector();
}

float terrainHeightOrZero(float x, float y) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(x, y) : 0.0f;
}

void keepAboveBurialDepth(Vector3& position) {
  // Without a terrain engine the ground counts as 0, so z ends at -1 or higher.
  position.z = std::max(position.z, terrainHeightOrZero(position.x, position.y) - 1.0f);
}
