/*
 * Turns a position and three angles in degrees into a 4 x 4 camera matrix and can lift the eye by
 * a removable amount. Set starts from the identity, normalises the angles, caches their sines and
 * cosines, and fills the upper 3 x 3 with the view axes; the position sits in row 3. Roll is
 * stored but never enters the matrix. EyeHeightOffset changes row 3 alone, so the axes stay valid
 * across Apply and Remove.
 */
#include "terrain/render/terrain_camera.h"

#include <cmath>

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

using Matrix3 = std::array<std::array<float, 3>, 3>;

Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
  Matrix3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

}  // namespace

CameraAngles normaliseCameraAngles(CameraAngles a) {
  // A pitch beyond a whole half turn is first brought into -180..180, so that passing a pole
  // always leaves it within -90..90.
  for (int i = 0; a.pitch > 180.0f && i < 64; ++i) a.pitch -= 360.0f;
  for (int i = 0; a.pitch < -180.0f && i < 64; ++i) a.pitch += 360.0f;
  // Pitch -100 becomes -80 and pitch 100 becomes 80; turning heading and roll by 180 keeps the
  // view direction and the upright side the same.
  if (a.pitch < -90.0f) {
    a.pitch = -(a.pitch + 180.0f);
    a.heading += 180.0f;
    a.roll += 180.0f;
  } else if (a.pitch > 90.0f) {
    a.pitch = 180.0f - a.pitch;
    a.heading += 180.0f;
    a.roll += 180.0f;
  }
  // Bounded loops: a non-finite or absurd angle must not spin forever.
  for (int i = 0; a.pitch < -180.0f && i < 64; ++i) a.pitch += 360.0f;
  for (int i = 0; a.heading > 180.0f && i < 64; ++i) a.heading -= 360.0f;
  for (int i = 0; a.heading < -180.0f && i < 64; ++i) a.heading += 360.0f;
  for (int i = 0; a.roll > 180.0f && i < 64; ++i) a.roll -= 360.0f;
  // A roll below -180 would pass for an inverted camera in the frame's axis cases.
  for (int i = 0; a.roll < -180.0f && i < 64; ++i) a.roll += 360.0f;
  // Whatever 64 turns could not bring into range, and NaN or infinity, ends as 0.
  if (!std::isfinite(a.pitch) || std::fabs(a.pitch) > 180.0f) a.pitch = 0;
  if (!std::isfinite(a.heading) || std::fabs(a.heading) > 180.0f) a.heading = 0;
  if (!std::isfinite(a.roll) || std::fabs(a.roll) > 180.0f) a.roll = 0;
  return a;
}

void TerrainCamera::Reset() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix[i][j] = i == j ? 1.0f : 0.0f;
  pitch = heading = roll = 0;
  sinPitch = sinHeading = 0;
  cosPitch = cosHeading = 1;
}

void TerrainCamera::setPosition(const Vec3& p) {
  matrix[3][0] = p.x;
  matrix[3][1] = p.y;
  matrix[3][2] = p.z;
}

CameraAngles TerrainCamera::Set(const Vec3& position, CameraAngles angles) {
  Reset();
  setPosition(position);
  angles = normaliseCameraAngles(angles);
  pitch = angles.pitch;
  heading = angles.heading;
  roll = angles.roll;
  sinPitch = std::sin(pitch * kDegrees);
  cosPitch = std::cos(pitch * kDegrees);
  sinHeading = std::sin(heading * kDegrees);
  cosHeading = std::cos(heading * kDegrees);
  // Pitch multiplies from the left of heading, which makes row 2, the forward axis, (cosPitch *
  // sinHeading, sinPitch, cosPitch * cosHeading): heading 0 looks along growing rows, 90 along
  // growing columns.
  Matrix3 m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  if (heading != 0.0f) {
    const Matrix3 h{{{cosHeading, 0, -sinHeading}, {0, 1, 0}, {sinHeading, 0, cosHeading}}};
    m = multiply(h, m);
  }
  const Matrix3 p{{{1, 0, 0}, {0, cosPitch, -sinPitch}, {0, sinPitch, cosPitch}}};
  m = multiply(p, m);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) matrix[i][j] = m[i][j];
  return angles;
}

// Ground at 320 gives an offset of 180. The _applied flag keeps a repeated call from lifting the
// eye twice.
void EyeHeightOffset::Apply(TerrainCamera& camera, int groundHeight) {
  if (!_enabled || _applied) return;
  _offset = 500 - groundHeight;
  kov::platform::CriticalSectionGuard guard(camera.lock());
  Vec3 p = camera.position();
  p.y += static_cast<float>(_offset);
  camera.setPosition(p);
  _applied = true;
}

// Subtracts the offset instead of restoring a saved position, so a move made in between survives.
// It tests _applied, not _enabled: disabling meanwhile still lets the lift be undone.
void EyeHeightOffset::Remove(TerrainCamera& camera) {
  if (!_applied) return;
  kov::platform::CriticalSectionGuard guard(camera.lock());
  Vec3 p = camera.position();
  p.y -= static_cast<float>(_offset);
  camera.setPosition(p);
  _applied = false;
}

