#include "objects/layer/object_camera.h"

#include <cmath>

#include "objects/layer/init_device.h"

namespace d3d = kov::platform::device3d;

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;
constexpr float kGuardBand = 150.0f;

float dot(const d3d::Vector3& a, float x, float y, float z) { return a.x * x + a.y * y + a.z * z; }

float pixelScale() {
  const DeviceState& s = deviceState();
  return float(s.viewport.right - s.viewport.left) * s.projectionScaleFactor;
}

}  // namespace

ObjectCamera& objectCamera() {
  static ObjectCamera camera;
  return camera;
}

void setObjectCamera(float x, float y, float z, float pitch, float heading, float roll) {
  ObjectCamera& c = objectCamera();
  c.x = x, c.y = y, c.z = z;
  c.pitch = pitch, c.heading = heading, c.roll = roll;
  c.sinRoll = std::sin(roll * kDegrees);
  c.cosRoll = std::cos(roll * kDegrees);
  const float h = heading * kDegrees, p = pitch * kDegrees;
  c.forward = {std::sin(h) * std::cos(p), std::cos(h) * std::cos(p), std::sin(p)};
  const d3d::Vector3 flatRight{std::cos(h), -std::sin(h), 0};
  const d3d::Vector3 flatUp{flatRight.y * c.forward.z - flatRight.z * c.forward.y,
                            flatRight.z * c.forward.x - flatRight.x * c.forward.z,
                            flatRight.x * c.forward.y - flatRight.y * c.forward.x};
  c.right = {flatRight.x * c.cosRoll + flatUp.x * c.sinRoll, flatRight.y * c.cosRoll + flatUp.y * c.sinRoll,
             flatRight.z * c.cosRoll + flatUp.z * c.sinRoll};
  c.up = {flatUp.x * c.cosRoll - flatRight.x * c.sinRoll, flatUp.y * c.cosRoll - flatRight.y * c.sinRoll,
          flatUp.z * c.cosRoll - flatRight.z * c.sinRoll};

  DeviceState& s = deviceState();
  d3d::Matrix4 view;
  const d3d::Vector3* axes[3] = {&c.right, &c.up, &c.forward};
  for (int j = 0; j < 3; ++j) {
    view.m[0][j] = axes[j]->x;
    view.m[1][j] = axes[j]->y;
    view.m[2][j] = axes[j]->z;
    view.m[3][j] = -dot(*axes[j], x, y, z);
  }
  const float n = s.nearPlane, f = s.farPlane, k = s.projectionScaleFactor;
  d3d::Matrix4 projection = d3d::Matrix4::zero();
  projection.m[0][0] = k / n;
  projection.m[1][1] = k / n;
  projection.m[2][2] = (f / (f - n)) * (0.5f / n);
  projection.m[2][3] = 0.5f / n;
  projection.m[3][2] = -0.5f * f / (f - n);
  s.view = view;
  s.projection = projection;
  if (s.device) {
    s.device->setTransform(d3d::TransformKind::View, view);
    s.device->setTransform(d3d::TransformKind::Projection, projection);
  }
}

bool projectWorldPoint(float x, float y, float z, float& screenX, float& screenY, float& depth) {
  const ObjectCamera& c = objectCamera();
  const DeviceState& s = deviceState();
  const float dx = x - c.x, dy = y - c.y, dz = z - c.z;
  depth = dot(c.forward, dx, dy, dz);
  const float centreX = (s.viewport.left + s.viewport.right) * 0.5f;
  const float centreY = (s.viewport.top + s.viewport.bottom) * 0.5f;
  if (!(std::fabs(depth) > 1e-6f)) {
    screenX = centreX, screenY = centreY;
    return false;
  }
  screenX = centreX + dot(c.right, dx, dy, dz) / depth * pixelScale();
  screenY = centreY - dot(c.up, dx, dy, dz) / depth * pixelScale();
  return depth >= s.nearPlane && depth <= s.farPlane && screenX >= s.viewport.left - kGuardBand &&
         screenX <= s.viewport.right + kGuardBand && screenY >= s.viewport.top - kGuardBand &&
         screenY <= s.viewport.bottom + kGuardBand;
}
