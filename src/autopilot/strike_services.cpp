/*
 * Predicts where a falling store lands and passes on release requests. predictImpact hands the
 * question to the installed StrikeServices, or else feeds the plant's own position and velocity
 * into ballisticImpact, which alternates between a fall time and the terrain height at the point
 * that time gives.
 */
#include "autopilot/strike_services.h"

#include <cmath>

#include "autopilot/attack_support.h"
#include "flight/aircraft_motion.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"

namespace {

constexpr int kGroundRefinements = 4;

bool finiteVector(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The time to fall from height z0 with climb rate vz to the height ground.
float fallTime(float z0, float vz, float ground) {
  const float drop = z0 - ground;
  if (!(drop > 0.0f)) return 0.0f;
  // z0 + vz t - h t^2 = ground: the positive root.
  return (vz + std::sqrt(vz * vz + 4.0f * kHalfGravity * drop)) / (2.0f * kHalfGravity);
}

CEntity* entityOf(AircraftMotion* plant) {
  MMotion* unit = plant ? plant->owner() : nullptr;
  return unit ? unit->owner() : nullptr;
}

}  // namespace

bool ballisticImpact(const Vector3& position, const Vector3& velocity, const std::function<float(float, float)>& height,
                     Vector3& impact) {
  if (!finiteVector(position) || !finiteVector(velocity)) return false;
  float ground = height(position.x, position.y);
  if (!std::isfinite(ground)) return false;
  float t = fallTime(position.z, velocity.z, ground);
  // Level at 200 m/s from 1000 m over ground at 0, t is 14.28 s and the first sample lies 2856 m
  // ahead; if the ground there is at 100 m, t drops to 13.55 s. Ground at or above the release
  // height gives t = 0 and ends the loop.
  for (int i = 0; i < kGroundRefinements && t > 0.0f; ++i) {
    const float h = height(position.x + velocity.x * t, position.y + velocity.y * t);
    // A height that is not finite keeps the last good ground and its matching t.
    if (!std::isfinite(h)) break;
    ground = h;
    t = fallTime(position.z, velocity.z, ground);
  }
  impact = Vector3(position.x + velocity.x * t, position.y + velocity.y * t, t > 0.0f ? ground : position.z);
  return finiteVector(impact);
}

namespace attackloops {

bool predictImpact(AircraftMotion* plant, SimTime now, Vector3& impact) {
  if (!plant) return false;
  CEntity* entity = entityOf(plant);
  // A false from the services is final; the plain fall is used only when the services or the
  // entity is missing.
  if (StrikeServices* services = UpLink<StrikeServices>::get(); services && entity)
    return services->impactPoint(*entity, now, impact);
  return ballisticImpact(plant->linLocation(now), plant->linVelocity(now), groundAt, impact);
}

bool releaseStore(AircraftMotion* plant, SimTime now, const Vector3& aim) {
  CEntity* entity = entityOf(plant);
  StrikeServices* services = UpLink<StrikeServices>::get();
  return services && entity && services->fireWhenReady(*entity, now, aim);
}

}  // namespace attackloops
