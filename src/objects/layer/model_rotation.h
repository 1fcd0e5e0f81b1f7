// The rotations about the device's axes that models and the object camera are built from,
// for row vectors (a point p becomes p x M). With the device's space (-x, z, -y) of the
// world's, a model turned by Ry(pi - heading) faces its heading (measured from north
// towards east) and Rx(-pitch) raises its nose; Rz(a) turns the right wing up for a > 0,
// which is why display records carry the negated roll.
#pragma once

#include <cmath>

#include "platform/device3d/types.h"

inline kov::platform::device3d::Matrix4 modelRotationX(float a) {
  kov::platform::device3d::Matrix4 m;
  const float c = std::cos(a), s = std::sin(a);
  m.m[1][1] = c, m.m[1][2] = s, m.m[2][1] = -s, m.m[2][2] = c;
  return m;
}

inline kov::platform::device3d::Matrix4 modelRotationY(float a) {
  kov::platform::device3d::Matrix4 m;
  const float c = std::cos(a), s = std::sin(a);
  m.m[0][0] = c, m.m[0][2] = s, m.m[2][0] = -s, m.m[2][2] = c;
  return m;
}

inline kov::platform::device3d::Matrix4 modelRotationZ(float a) {
  kov::platform::device3d::Matrix4 m;
  const float c = std::cos(a), s = std::sin(a);
  m.m[0][0] = c, m.m[0][1] = s, m.m[1][0] = -s, m.m[1][1] = c;
  return m;
}
