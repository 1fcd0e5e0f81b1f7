// The stateless geometry the motion models share: the time to cover a distance under a
// constant acceleration, the nearest point of a segment, the forward vector of an
// orientation, the placement of a pose on the terrain by entity kind, the wrapped
// difference of two angles and the terrain height under a point. Angles are radians.
#pragma once

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

// The answer of timeToCover when the distance is never covered with a usable root.
inline constexpr SimTime kNoRootTimeToCover = 10.0;
// The terrain height the motion models use when no terrain engine exists.
inline constexpr float kNoTerrainHeight = 0.1f;

// The smallest non-negative t with distance = |speed| t + acceleration t^2 / 2.
SimTime timeToCover(float speed, float acceleration, float distance);
// The nearest point to p of the segment a-b; p itself when p is practically on the line
// through a and b or lies behind a.
Vector3 closestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b);
// The body's forward axis (0, 1, 0) turned by the orientation.
Vector3 forwardVector(const Orientation& o);
// The shortest of an offset that moved in a straight line from `from` to `to`: where a
// weapon came nearest its target over one step between two checks.
Vector3 closestOffset(const Vector3& from, const Vector3& to);
inline float closestApproach(const Vector3& from, const Vector3& to) { return closestOffset(from, to).length(); }
// The attitude that lays an object heading along forward onto the terrain under position,
// keeping the yaw; the terrain height goes to height. Without a terrain answer the result
// is (0, 0, yaw) and height is the no-terrain height.
Orientation terrainAttitude(const Vector3& position, const Angle& yaw, const Vector3& forward, float& height);
// terrainAttitude with the forward vector of the yaw alone.
Orientation attitudeFromTerrain(const Vector3& position, float yaw, float& height);
// Sets z to the terrain height plus height and adjusts the attitude by entity kind.
SixDegFreedom placeByEntityKind(int entityKind, const Vector3& position, const Orientation& orientation,
                                const Vector3& forward, float height);
SixDegFreedom& placeOnTerrain(int entityKind, SixDegFreedom& pose, float height);
// b - a brought into [-pi, pi].
float wrapAngleDifference(float a, float b);
// atan2(a, b); 0 when both are 0.
double safeAtan2(double a, double b);
// The placement transform of a pose: its position, then pitch, roll and negated yaw.
Transform4x4 fromSixDegFreedom(const SixDegFreedom& pose);
// The terrain height at x, y (the no-terrain height without a terrain engine).
float terrainHeightAt(const Vector3& position);
float terrainHeightUnder(const SixDegFreedom& pose);

// The program's random source's next draw over its largest value: [0, 1], both ends
// possible. Motions draw their scripts, entries and roll rates from it.
float random01();
