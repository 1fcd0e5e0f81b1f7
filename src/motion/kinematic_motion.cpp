/*
 * Angle helpers and circle geometry for the level turns. Polar angle and yaw are both measured
 * from the +y axis toward +x, which is why positions use (sin, cos) and the yaw is the polar angle
 * plus or minus a quarter turn. Pose, velocity and acceleration take the same theta(dt), so they
 * agree with each other.
 */
#include "motion/kinematic_motion.h"

#include <cmath>

#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

const float kPi = Angle::makeRaw(kPiF).value();
const float kHalfPi = kPi / 2.0f;
const float kTwoPi = 2.0f * kPi;
constexpr float kGravity = 9.806f;

}  // namespace

float turnBankAngle(float centripetalAcceleration) {
  // Linear in the acceleration, 180 degrees at a notional 12 g, held at 60 degrees from 4 g.
  if (centripetalAcceleration < 4.0f * kGravity) return kPi * centripetalAcceleration / (12.0f * kGravity);
  return kPi / 3.0f;
}

float remainderTwoPi(float angle) { return std::fmod(angle, kTwoPi); }

float wrapToPi(float angle) {
  // The remainder is less than one full turn either way, so a single correction is enough: 270
  // degrees becomes -90.
  float d = remainderTwoPi(angle);
  if (d > kPi) d -= kTwoPi;
  if (d < -kPi) d += kTwoPi;
  return d;
}

void shorterTurn(float difference, float& angle, float& rateSign) {
  const float d = remainderTwoPi(difference);
  if (d >= 0.0f && d <= kPi) {
    angle = d;
    rateSign = 1.0f;
  } else if (d > kPi) {
    angle = kTwoPi - d;
    rateSign = -1.0f;
  } else if (d >= -kPi) {
    angle = -d;
    rateSign = -1.0f;
  } else {
    // More than half a turn backward is shorter forward: from 350 to 10 degrees the difference is
    // -340, giving 20 degrees with sign +1.
    angle = kTwoPi + d;
    rateSign = 1.0f;
  }
}

float terrainHeightOrZero(const Vector3& position) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(position.x, position.y) : 0.0f;
}

bool isFlyingKind(int entityKind) { return entityKind == EK_AIRCRAFT || entityKind == EK_HELICOPTER; }

SixDegFreedom TurnCircle::pose(double dt) const {
  const float th = theta(dt);
  SixDegFreedom p;
  p.linVec = speed > 0.0f ? center + Vector3(std::sin(th), std::cos(th), 0.0f).scaled(radius) : startLocation;
  const float yaw = turnRate > 0.0f ? th + kHalfPi : th - kHalfPi;
  float roll = bankAngle;
  if (dt < rollTime && rollTime > 0.0) {
    // Wrapped, a roll-in from 170 to -60 degrees covers +130 instead of -230.
    const float delta = wrapRollIn ? wrapToPi(bankAngle - startRoll) : bankAngle - startRoll;
    roll = startRoll + static_cast<float>(dt / rollTime) * delta;
  }
  p.angVec = Orientation(0.0f, roll, yaw);
  return p;
}

Vector3 TurnCircle::tangentVelocity(double dt) const {
  const float th = theta(dt);
  const Vector3 tangent(std::cos(th), -std::sin(th), 0.0f);
  return tangent.scaled(turnRate > 0.0f ? speed : -speed);
}

Vector3 TurnCircle::centripetalAcceleration(double dt) const {
  if (!(speed > 0.0f) || radius == 0.0f) return Vector3();
  const float th = theta(dt);
  // The minus sign points from the circle to its centre.
  return Vector3(std::sin(th), std::cos(th), 0.0f).scaled(-(speed * speed / radius));
}
