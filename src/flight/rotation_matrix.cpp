/*
 * Builds nine coefficients from pitch, roll and yaw, then carries vectors to body axes by
 * multiplying with the rows and back with the columns, so a sign or order changed in one direction
 * must be changed in the other too.
 */
#include "flight/rotation_matrix.h"

#include <cmath>

void RotationMatrix::fromEuler(float pitch, float roll, float yaw) {
  const double sa = std::sin(static_cast<double>(pitch)), ca = std::cos(static_cast<double>(pitch));
  const double sb = std::sin(static_cast<double>(roll)), cb = std::cos(static_cast<double>(roll));
  const double sc = std::sin(static_cast<double>(yaw)), cc = std::cos(static_cast<double>(yaw));
  _m[0][0] = cc * ca;
  _m[0][1] = -sc * ca;
  _m[0][2] = sa;
  _m[1][0] = sb * sa * cc - sc * cb;
  _m[1][1] = -cc * cb - sb * sc * sa;
  _m[1][2] = -sb * ca;
  _m[2][0] = cb * sa * cc + sc * sb;
  _m[2][1] = cc * sb - cb * sc * sa;
  _m[2][2] = -ca * cb;
}

// Level at yaw 90 degrees, world (1, 0, 0) gives u = (0, -1, 0), r = (1, 0, 0) and body (0, 1, 0),
// straight along the nose.
void RotationMatrix::transform(const Vector3& world, Vector3& body) const {
  const double u[3] = {world.y, -static_cast<double>(world.x), world.z};
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = _m[i][0] * u[0] + _m[i][1] * u[1] + _m[i][2] * u[2];
  body = {static_cast<float>(r[1]), static_cast<float>(r[0]), static_cast<float>(-r[2])};
}

void RotationMatrix::transformBack(const Vector3& body, Vector3& world) const {
  const double u[3] = {body.y, body.x, -static_cast<double>(body.z)};
  double s[3];
  for (int i = 0; i < 3; ++i) s[i] = _m[0][i] * u[0] + _m[1][i] * u[1] + _m[2][i] * u[2];
  world = {static_cast<float>(-s[1]), static_cast<float>(s[0]), static_cast<float>(s[2])};
}
