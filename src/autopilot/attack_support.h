// What the attack and evasion loops share: the target aircraft named by the loop's
// argument (looked up on every tick, never held), the network hand-over of a loop's phase
// and point, the forward axis of a pose and the terrain height under a point.
#pragma once

#include <cstdint>

#include "kernel/math_types.h"

class AircraftMotion;
class MMotion;

namespace attackloops {

// The motion unit of the entity the packed key names now; null when it is gone or has no
// motion to read.
MMotion* targetMotion(std::int32_t argument);

// Whether this copy decides (outside a network game always, else the authority).
bool decides(AircraftMotion* plant);
// Whether this copy tells the others (a network game and the authority).
bool tellsPeers(AircraftMotion* plant);
// The phase (type 12) and point (type 13) messages of the aircraft's running loop.
void sendPhase(AircraftMotion* plant, std::int32_t phase);
void sendPoint(AircraftMotion* plant, const Vector3& point);

// The nose axis of a pose in world axes (with its vertical part).
Vector3 forwardOf(const Orientation& attitude);
// The vector with length 1, or zero when it has none (or is not finite).
Vector3 unitOrZero(const Vector3& v);
// The ground height under a point (a small height where no terrain is installed).
float groundAt(float x, float y);
// A number from outside the loop's own arithmetic (a remote point, a target's pose) that
// is not finite is replaced by the fallback.
inline float finiteOr(float value, float fallback) { return value - value == 0.0f ? value : fallback; }

}  // namespace attackloops
