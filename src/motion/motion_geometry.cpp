#include "motion/motion_geometry.h"

#include <algorithm>
#include <cmath>

#include "motion/motion_terrain.h"
#include "motion/model_motion.h"
#include "platform/random.h"
#include "terrain/brix_api.h"

namespace {

const float kPi = Angle::makeRaw(kPiF).value();
const float kTwoPi = 2.0f * kPi;
// The helicopter's nose-down attitude on the ground, and the share of an aircraft's pitch
// it keeps there.
const float kHelicopterGroundPitch = -10.0f * kPi / 180.0f;
constexpr float kAircraftGroundPitchShare = 0.22222222f;
// A point this close to the line counts as on it; a segment this short as a point.
constexpr float kOnLine = 0.1f;

BrixAPI* motionTerrainPtr = nullptr;

float asinClamped(float v) { return static_cast<float>(std::asin(std::clamp(static_cast<double>(v), -1.0, 1.0))); }

}  // namespace

void setMotionTerrain(BrixAPI* terrain) { motionTerrainPtr = terrain; }
// The facade answers for the terrain only once an engine runs behind it.
BrixAPI* motionTerrain() {
  return motionTerrainPtr && motionTerrainPtr->realEngineInstalled() ? motionTerrainPtr : nullptr;
}

SimTime timeToCover(float speed, float acceleration, float distance) {
  if (distance <= 0.0f) return 0.0;
  const float v = std::fabs(speed);
  if (v == 0.0f && acceleration == 0.0f) return kSimTimeNever;
  if (acceleration == 0.0f) return distance / v;
  const float disc = v * v + 2.0f * acceleration * distance;
  if (disc <= 0.0f) return kNoRootTimeToCover;
  const float s = std::sqrt(disc);
  const float r1 = (-v + s) / acceleration;
  const float r2 = (-v - s) / acceleration;
  if (r1 >= 0.0f) return r2 >= 0.0f ? std::min(r1, r2) : r1;
  return r2 >= 0.0f ? r2 : kNoRootTimeToCover;
}

Vector3 closestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 e = b - a;
  const Vector3 f = p - a;
  const float le = e.length();
  const float lf = f.length();
  const float offLine = le > 0.0f ? e.cross(f).length() / le : lf;
  if (offLine <= kOnLine) return p;
  if (le <= kOnLine) return a;
  const float c = e.dot(f) / le / lf;
  if (c <= 0.0f) return p;
  const float q = std::min(lf * c, le);
  return a + e.scaled(q / le);
}

Transform4x4 fromSixDegFreedom(const SixDegFreedom& pose) { return poseTransform(pose); }

Vector3 forwardVector(const Orientation& o) {
  const Vector3 turned = transformPoint(Vector3(0.0f, 1.0f, 0.0f), fromSixDegFreedom(SixDegFreedom{zeroVector(), o}));
  if (turned.lengthSquared() == 0.0f) return {0.0f, 1.0f, 0.0f};
  return turned.normalized();
}

Orientation terrainAttitude(const Vector3& position, const Angle& yaw, const Vector3& forward, float& height) {
  // Without a terrain answer the object keeps its heading and stands level at the
  // no-terrain height, like every other kind does.
  height = kNoTerrainHeight;
  Orientation result(0.0f, 0.0f, yaw);
  BrixAPI* terrain = motionTerrain();
  if (!terrain) return result;
  float h = 0.0f, nx = 0.0f, ny = 0.0f, nz = 1.0f;
  if (terrain->GetHeightAndNormal(position.x, position.y, &h, &nx, &ny, &nz) == 0) return result;
  height = h;
  // The engine's normal is in the motion frame (x east, y north, z up) and points up; the
  // signs below lay the body's forward and right axes into the surface in that frame: the
  // nose rises where the ground rises ahead, the right wing where it rises to the right.
  Vector3 n(nx, ny, nz);
  if (n.z < 0.0f) n = -n;
  const Vector3 side = n.cross(forward);
  const float sideLength = side.length();
  const float roll = sideLength > 0.0f ? asinClamped(side.z / sideLength) : 0.0f;
  const Vector3 along = side.cross(n);
  const float alongLength = along.length();
  const float pitch = alongLength > 0.0f ? asinClamped(along.z / alongLength) : 0.0f;
  return Orientation(pitch, roll, yaw);
}

Orientation attitudeFromTerrain(const Vector3& position, float yaw, float& height) {
  return terrainAttitude(position, Angle(yaw), forwardVector(Orientation(0.0f, 0.0f, yaw)), height);
}

SixDegFreedom placeByEntityKind(int entityKind, const Vector3& position, const Orientation& orientation,
                                const Vector3& forward, float height) {
  SixDegFreedom pose{position, orientation};
  switch (entityKind) {
    case EK_GROUND: {
      float ground = kNoTerrainHeight;
      pose.angVec = terrainAttitude(position, orientation.yaw, forward, ground);
      pose.linVec.z = ground + height;
      return pose;
    }
    case EK_AIRCRAFT:
      pose.angVec.pitch = Angle(orientation.pitch.value() * kAircraftGroundPitchShare);
      break;
    case EK_HELICOPTER:
      pose.angVec.pitch = Angle(kHelicopterGroundPitch);
      break;
    case EK_BOAT:
    case EK_HUMAN:
      pose.angVec.pitch = Angle(0.0f);
      pose.angVec.roll = Angle(0.0f);
      break;
    default:
      break;
  }
  pose.linVec.z = terrainHeightAt(position) + height;
  return pose;
}

SixDegFreedom& placeOnTerrain(int entityKind, SixDegFreedom& pose, float height) {
  const Vector3 forward = forwardVector(pose.angVec);
  pose = placeByEntityKind(entityKind, pose.linVec, pose.angVec, forward, height);
  return pose;
}

float wrapAngleDifference(float a, float b) {
  float d = std::fmod(b - a, kTwoPi);
  if (d >= 0.0f && d > kPi) d -= kTwoPi;
  if (d < 0.0f && d < -kPi) d += kTwoPi;
  return d;
}

double safeAtan2(double a, double b) {
  if (a == 0.0 && b == 0.0) return 0.0;
  return std::atan2(a, b);
}

float terrainHeightAt(const Vector3& position) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(position.x, position.y) : kNoTerrainHeight;
}

float terrainHeightUnder(const SixDegFreedom& pose) { return terrainHeightAt(pose.linVec); }

float random01() {
  return static_cast<float>(kov::platform::randomNext()) / static_cast<float>(kov::platform::kRandMax);
}

Vector3 closestOffset(const Vector3& from, const Vector3& to) {
  const Vector3 step = to - from;
  const float length2 = step.lengthSquared();
  const float along = length2 > 0.0f ? std::clamp(-from.dot(step) / length2, 0.0f, 1.0f) : 0.0f;
  return from + step.scaled(along);
}
