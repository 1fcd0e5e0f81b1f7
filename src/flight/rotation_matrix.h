// World and body axes of an aircraft. World: x, y horizontal, z up; a heading c points
// along (sin c, cos c, 0). Body: x toward the right wing, y along the nose, z up out of the
// canopy. Positive pitch raises the nose, positive roll lowers the right wing. The nine
// elements are not the body rotation by themselves: the two operations permute and negate
// components around them, and only the pair is a rotation.
#pragma once

#include "kernel/math_types.h"

class RotationMatrix {
 public:
  RotationMatrix() = default;
  RotationMatrix(float pitch, float roll, float yaw) { fromEuler(pitch, roll, yaw); }

  void fromEuler(float pitch, float roll, float yaw);
  // World to body axes.
  void transform(const Vector3& world, Vector3& body) const;
  // Body to world axes (the exact inverse of transform).
  void transformBack(const Vector3& body, Vector3& world) const;

  double element(int row, int column) const { return _m[row][column]; }

 private:
  double _m[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
};
