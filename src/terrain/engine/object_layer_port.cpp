#include "terrain/engine/object_layer_port.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

}  // namespace

int TerrainObjectLayer::SetCamera(float x, float y, float z, float pitch, float heading, float roll) {
  const float values[6] = {x, y, z, pitch, heading, roll};
  std::copy(values, values + 6, _camera);
  return 1;
}

int TerrainObjectLayer::CheckTimeOfDay(std::uint32_t timeMs) {
  const std::uint32_t t = timeMs % 86400000u;
  // A minute either way: the time of day also moves back, past midnight or by a new mission.
  if (std::llabs(static_cast<std::int64_t>(t) - static_cast<std::int64_t>(_lastDayStamp)) > 60000) {
    _lastDayStamp = t;
    return 1;
  }
  if (_forceRelight) {
    _forceRelight = false;
    return 1;
  }
  return 0;
}

int TerrainObjectLayer::GetCloudLayer(float* a, float* b, float* c, float* d) {
  for (float* p : {a, b, c, d}) {
    if (p) *p = 0.0f;
  }
  return 1;
}

// A pinhole camera at the object camera: the heading turns from north toward east, the
// pitch (given negated, as the object layer takes it) raises the view, the roll turns the
// picture; the focal length follows the field of view across the viewport's width.
bool TerrainObjectLayer::project(float x, float y, float z, float* sx, float* sy, float* depth) const {
  const float pitch = -_camera[3] * kDegrees, heading = _camera[4] * kDegrees, roll = _camera[5] * kDegrees;
  const float dx = x - _camera[0], dy = y - _camera[1], dz = z - _camera[2];
  const float sh = std::sin(heading), ch = std::cos(heading), sp = std::sin(pitch), cp = std::cos(pitch);
  // Forward, right and up axes of the unrolled camera in world coordinates.
  const float fx = cp * sh, fy = cp * ch, fz = sp;
  const float rx = ch, ry = -sh, rz = 0.0f;
  const float ux = -sp * sh, uy = -sp * ch, uz = cp;
  const float d = dx * fx + dy * fy + dz * fz;
  const float right = dx * rx + dy * ry + dz * rz;
  const float up = dx * ux + dy * uy + dz * uz;
  *depth = d;
  if (d < 1e-3f) return false;
  const int width = _viewport.width();
  const float focal = 0.5f / std::tan(_fieldOfView * kDegrees / 2.0f) * static_cast<float>(width);
  const float ux2 = right / d * focal, uy2 = -up / d * focal;
  // The terrain frame turns a view offset (dx, dy) by the roll; undo it here.
  const float cr = std::cos(roll), sr = std::sin(roll);
  const float vx = ux2 * cr + uy2 * sr, vy = -ux2 * sr + uy2 * cr;
  *sx = _viewport.left + static_cast<float>(width) / 2.0f + vx;
  *sy = _viewport.top + static_cast<float>(_viewport.height()) / 2.0f + vy;
  return true;
}

int TerrainObjectLayer::ProjectPoint(float x, float y, float z, int* sx, int* sy, float* depth) {
  float fx = 0, fy = 0, d = 0;
  const bool inFront = project(x, y, z, &fx, &fy, &d);
  if (depth) *depth = d;
  if (!inFront || d < _nearPlane || d > _farPlane) return 0;
  const int ix = static_cast<int>(std::lround(fx)), iy = static_cast<int>(std::lround(fy));
  if (sx) *sx = ix;
  if (sy) *sy = iy;
  return ix >= _viewport.left && ix < _viewport.right && iy >= _viewport.top && iy < _viewport.bottom ? 1 : 0;
}

int TerrainObjectLayer::ProjectPointClamped(float x, float y, float z, int* sx, int* sy, float* depth) {
  float fx = 0, fy = 0, d = 0;
  const bool inFront = project(x, y, z, &fx, &fy, &d);
  if (depth) *depth = d;
  if (!inFront) fx = fx < _viewport.left + _viewport.width() / 2.0f ? _viewport.left : _viewport.right - 1;
  const int ix = std::clamp(static_cast<int>(std::lround(fx)), _viewport.left, _viewport.right - 1);
  const int iy = std::clamp(static_cast<int>(std::lround(fy)), _viewport.top, _viewport.bottom - 1);
  if (sx) *sx = ix;
  if (sy) *sy = iy;
  return inFront && d >= _nearPlane && d <= _farPlane ? 1 : 0;
}

int TerrainObjectLayer::ScreenToGround(int, int, float* x, float* y, float* z) {
  for (float* p : {x, y, z}) {
    if (p) *p = 0.0f;
  }
  return 0;
}

