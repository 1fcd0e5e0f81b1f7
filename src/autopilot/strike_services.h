// What the bombing loops ask of the aircraft above the autopilot: where a store released
// now would hit the ground (the cockpit's impact predictor) and the release itself (the
// brain's fire-when-ready, which the weapon handler carries out). The world answers
// (UpLink<StrikeServices>); without it the loops predict a plain ballistic fall from the
// flight model and nothing is released.
#pragma once

#include <functional>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class AircraftMotion;
class CEntity;

class StrikeServices {
 public:
  virtual ~StrikeServices() = default;
  // The ground impact point of a store the aircraft released now; false when it cannot be
  // told (no motion, no finite state).
  virtual bool impactPoint(CEntity& aircraft, SimTime now, Vector3& impact) = 0;
  // Asks the aircraft to release its next store toward the aim point; true when one left.
  virtual bool fireWhenReady(CEntity& aircraft, SimTime now, const Vector3& aim) = 0;
};

// Half of g, the fall of a store per second squared (m/s^2).
inline constexpr float kHalfGravity = 4.903f;

// Where a store released at a position with a velocity meets the ground given by
// height(x, y), falling freely; the release point itself when it is at or below the ground.
// The ground height under the fall is found again at each estimate of the impact point,
// a fixed number of times. False for a position or velocity that is not finite.
bool ballisticImpact(const Vector3& position, const Vector3& velocity, const std::function<float(float, float)>& height,
                     Vector3& impact);

namespace attackloops {
// The impact point of a store the plant released now: the installed services', or the
// plain fall from the plant's own position and velocity over the terrain.
bool predictImpact(AircraftMotion* plant, SimTime now, Vector3& impact);
// Asks for a release toward the aim point; false without services or when none left.
bool releaseStore(AircraftMotion* plant, SimTime now, const Vector3& aim);
}  // namespace attackloops
