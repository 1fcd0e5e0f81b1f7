// The ground variant of the force-to-acceleration step: rolling, braking and nose-wheel
// steering turn into an acceleration in world axes. The attitude on the ground is
// AircraftMotion::groundAttitude, the ground forces AircraftParameters::groundForces.
#pragma once

#include "flight/rotation_matrix.h"
#include "kernel/math_types.h"

// KOV.ibx [TAXI], read once: the factor on the nose's relaxation when it must come up and
// the rolling friction coefficient.
struct TaxiSettings {
  float pitchRate = 1.0f;
  float friction = 0.25f;
};
const TaxiSettings& taxiSettings();

// The reference speed of steering and jitter (m/s) and the largest nose-wheel angle.
inline constexpr float kTaxiReferenceSpeed = 74.53f;
inline constexpr float kMaxNoseWheelAngle = 20.0f * kPiF / 180.0f;

// The world acceleration of thrust, lift and drag (N) with a nose-wheel angle at a speed;
// bodyAcceleration, when given, receives it in the axes of the matrix (built from the yaw).
Vector3 groundAcceleration(float thrust, float lift, float drag, float mass, float noseWheel, float speed,
                           Vector3* bodyAcceleration, const RotationMatrix& matrix);
