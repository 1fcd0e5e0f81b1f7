/*
 * Turns a camera pose into the device's view matrix and world-space axes, and converts world
 * points to pixels and back. setObjectCamera fills the shared ObjectCamera and DeviceState, then
 * has updateObjectProjection rebuild the projection; the projecting functions work from the axes
 * and the viewport, not from the matrices. projectToScreen is the common base of the box, strict
 * and clamped tests. screenToGround runs its formula backwards, so a change of scale or centre has
 * to be made in both.
 */
#include "objects/layer/object_camera.h"

#include <algorithm>
#include <cmath>

#include "objects/layer/init_device.h"
#include "objects/layer/model_rotation.h"
#include "platform/trace.h"


namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;
constexpr float kGuardBand = 150.0f;

float dot(const kov::platform::device3d::Vector3& a, float x, float y, float z) { return a.x * x + a.y * y + a.z * z; }

// Pixels per unit of sideways offset over depth. With the factor 0.5 / tan(half angle) that
// SetFieldOfView stores, 800 pixels at 40 degrees give 800 x 1.374 = 1099.
float pixelScale() {
  const DeviceState& s = deviceState();
  return float(s.viewport.right - s.viewport.left) * s.projectionScaleFactor;
}

// A device-space axis in world coordinates.
kov::platform::device3d::Vector3 toWorld(float a, float b, float c) { return {-a, -c, b}; }

}  // namespace

ObjectCamera& objectCamera() {
  static ObjectCamera camera;
  return camera;
}

void updateObjectProjection() {
  DeviceState& s = deviceState();
  const float n = s.nearPlane, f = s.farPlane, k = s.projectionScaleFactor;
  kov::platform::device3d::Matrix4 projection = kov::platform::device3d::Matrix4::zero();
  // The fourth column makes w = z x 0.5 / n, so the 1 / n cancels in x / w = 2k x / z. Depth
  // becomes f / (f - n) x (1 - n / z), which is 0 at the near plane and 1 at the far one; n = 0 or
  // f = n would divide by zero.
  projection.m[0][0] = k / n;
  projection.m[1][1] = k / n;
  projection.m[2][2] = (f / (f - n)) * (0.5f / n);
  projection.m[2][3] = 0.5f / n;
  projection.m[3][2] = -0.5f * f / (f - n);
  s.projection = projection;
  if (s.device) s.device->setTransform(kov::platform::device3d::TransformKind::Projection, projection);
}

void setObjectCamera(float x, float y, float z, float pitch, float heading, float roll) {
  ObjectCamera& c = objectCamera();
  c.x = x, c.y = y, c.z = z;
  c.pitch = pitch, c.heading = heading, c.roll = roll;
  c.sinRoll = std::sin(roll * kDegrees);
  c.cosRoll = std::cos(roll * kDegrees);
  // Rows of the product are the turned device axes. A pose of zeros gives forward (0, 0, -1) and
  // up (0, 1, 0), which toWorld turns into (0, 1, 0) and (0, 0, 1).
  const kov::platform::device3d::Matrix4 r = modelRotationZ(-roll * kDegrees) * modelRotationX(pitch * kDegrees) *
                         modelRotationY((-heading - 180.0f) * kDegrees);
  // Device-space axes: forward and up from the rotation, the third their cross product.
  const kov::platform::device3d::Vector3 f{r.m[2][0], r.m[2][1], r.m[2][2]}, u{r.m[1][0], r.m[1][1], r.m[1][2]};
  const kov::platform::device3d::Vector3 side{u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x};
  const kov::platform::device3d::Vector3 eye{-x, z, -y};
  kov::platform::device3d::Matrix4 view;
  const kov::platform::device3d::Vector3* axes[3] = {&side, &u, &f};
  // The axes go into columns, the transpose of the rotation and so its inverse; row 3 then carries
  // the eye to the origin.
  for (int j = 0; j < 3; ++j) {
    view.m[0][j] = axes[j]->x;
    view.m[1][j] = axes[j]->y;
    view.m[2][j] = axes[j]->z;
    view.m[3][j] = -(axes[j]->x * eye.x + axes[j]->y * eye.y + axes[j]->z * eye.z);
  }
  c.right = toWorld(side.x, side.y, side.z);
  c.up = toWorld(u.x, u.y, u.z);
  c.forward = toWorld(f.x, f.y, f.z);
  DeviceState& s = deviceState();
  s.view = view;
  if (s.device) s.device->setTransform(kov::platform::device3d::TransformKind::View, view);
  updateObjectProjection();
}

void projectToScreen(float x, float y, float z, float& screenX, float& screenY, float& depth) {
  const ObjectCamera& c = objectCamera();
  const DeviceState& s = deviceState();
  const float dx = x - c.x, dy = y - c.y, dz = z - c.z;
  depth = dot(c.forward, dx, dy, dz);
  const float centreX = (s.viewport.left + s.viewport.right) * 0.5f;
  const float centreY = (s.viewport.top + s.viewport.bottom) * 0.5f;
  const float d = std::fabs(depth) > 1e-6f ? depth : (depth < 0 ? -1e-6f : 1e-6f);
  // A point 10 m right at 100 m depth with a scale of 1099 lands 110 pixels right of centre.
  // Behind the camera the negative depth mirrors the point, so callers have to test depth as well.
  screenX = centreX + dot(c.right, dx, dy, dz) / d * pixelScale();
  screenY = centreY - dot(c.up, dx, dy, dz) / d * pixelScale();
}

bool projectBox(float x, float y, float z, float screenSize, float size, float& screenX, float& screenY, float& depth) {
  const DeviceState& s = deviceState();
  projectToScreen(x, y, z, screenX, screenY, depth);
  const float band = kGuardBand + screenSize;
  return depth >= s.nearPlane - size && depth <= s.farPlane + size && screenX >= s.viewport.left - band &&
         screenX <= s.viewport.right + band && screenY >= s.viewport.top - band && screenY <= s.viewport.bottom + band;
}

bool projectWorldPoint(float x, float y, float z, float& screenX, float& screenY, float& depth) {
  return projectBox(x, y, z, 0, 0, screenX, screenY, depth);
}

int projectPointStrict(float x, float y, float z, int& screenX, int& screenY, float& depth) {
  const DeviceState& s = deviceState();
  float sx, sy;
  projectToScreen(x, y, z, sx, sy, depth);
  // The negated comparisons also refuse NaN, and casting a float outside int's range is undefined.
  // On this return depth is set but the screen outputs are not written.
  if (!(std::fabs(sx) < 1e9f) || !(std::fabs(sy) < 1e9f)) return 0;
  screenX = static_cast<int>(sx);
  screenY = static_cast<int>(sy);
  return depth >= s.nearPlane && depth <= s.farPlane && screenX >= s.viewport.left && screenX < s.viewport.right &&
                 screenY >= s.viewport.top && screenY < s.viewport.bottom
             ? 1
             : 0;
}

int projectPointClamped(float x, float y, float z, int& screenX, int& screenY, float& depth) {
  const DeviceState& s = deviceState();
  const ObjectCamera& c = objectCamera();
  float sx, sy;
  projectToScreen(x, y, z, sx, sy, depth);
  // Decided on the raw values, before the clamping below moves an outside point inside.
  const int result = depth >= s.nearPlane && depth <= s.farPlane && sx >= s.viewport.left && sx < s.viewport.right &&
                             sy >= s.viewport.top && sy < s.viewport.bottom
                         ? 1
                         : 0;
  if (depth < 0) {
    sy = z >= c.z ? float(s.viewport.top) : float(s.viewport.bottom - 1);
    const float bearing = std::atan2(x - c.x, y - c.y) / kDegrees;
    sx = 180.0f + bearing - c.heading >= 0 ? float(s.viewport.left) : float(s.viewport.right - 1);
  }
  const float maxX = float(s.viewport.right - 1), maxY = float(s.viewport.bottom - 1);
  // Right and bottom are exclusive, hence the - 1 in the limits. std::clamp needs low <= high, so
  // the viewport must be at least one pixel each way.
  screenX = static_cast<int>(std::clamp(std::isfinite(sx) ? sx : 0.0f, float(s.viewport.left), maxX));
  screenY = static_cast<int>(std::clamp(std::isfinite(sy) ? sy : 0.0f, float(s.viewport.top), maxY));
  depth = std::clamp(depth, s.nearPlane, s.farPlane);
  return result;
}

int screenToGround(int screenX, int screenY, float& x, float& y, float& z) {
  const ObjectCamera& c = objectCamera();
  const DeviceState& s = deviceState();
  const float centreX = (s.viewport.left + s.viewport.right) * 0.5f;
  const float centreY = (s.viewport.top + s.viewport.bottom) * 0.5f;
  const float scale = pixelScale();
  if (!(scale > 0)) return 0;
  const float a = (float(screenX) - centreX) / scale, b = (centreY - float(screenY)) / scale;
  const kov::platform::device3d::Vector3 ray{c.forward.x + a * c.right.x + b * c.up.x, c.forward.y + a * c.right.y + b * c.up.y,
                         c.forward.z + a * c.right.z + b * c.up.z};
  if (std::fabs(ray.z) < 1e-9f) {
    kov::platform::traceMessage("Suspicious terrain mesurment");
    return 0;
  }
  // The ray advances one unit of depth per unit of t: from z = 100 with ray.z = -0.5, t is 200.
  // Zero or negative t means the plane is not ahead, and x, y and z stay untouched.
  const float t = -c.z / ray.z;
  if (!(t > 0)) return 0;
  x = c.x + ray.x * t;
  y = c.y + ray.y * t;
  z = 0;
  return 1;
}
