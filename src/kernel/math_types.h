// The value types every simulation part hands to the others: angles in radians and
// degrees, vectors, orientations, poses and 4 x 4 transforms with row vectors. All are
// plain floats; trigonometry and square roots are computed in double and stored as float.
#pragma once

#include <cstddef>

#include "kernel/sim_time.h"

// pi as the float the angle arithmetic uses.
inline constexpr float kPiF = 3.1415927f;

class AngleDeg;

// An angle in radians, reduced on construction: remainder by 2pi keeping the sign of the
// input, then 2pi subtracted once when above pi. Positive inputs land in (-pi, pi],
// negative ones stay in (-2pi, 0].
class Angle {
 public:
  Angle() = default;
  Angle(float radians) : _value(reduce(radians)) {}  // NOLINT: implicit like a float
  static Angle makeRaw(float radians) {
    Angle a;
    a._value = radians;
    return a;
  }
  void normalize() { _value = reduce(_value); }
  float value() const { return _value; }
  operator float() const { return _value; }  // NOLINT
  Angle operator-() const { return Angle(-_value); }
  AngleDeg toDegrees() const;
  static float reduce(float radians);

 private:
  float _value = 0.0f;
};

// An angle in degrees, reduced the same way with 360 and 180.
class AngleDeg {
 public:
  AngleDeg() = default;
  AngleDeg(float degrees) : _value(reduce(degrees)) {}  // NOLINT
  void normalize() { _value = reduce(_value); }
  float value() const { return _value; }
  operator float() const { return _value; }  // NOLINT
  Angle toRadians() const;
  static float reduce(float degrees);

 private:
  float _value = 0.0f;
};

// to - from brought into [-pi, pi].
float angleDifference(float from, float to);

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  Vector3() = default;
  Vector3(float xv, float yv, float zv) : x(xv), y(yv), z(zv) {}

  bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
  float& component(std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
  float component(std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float& at(std::size_t i) { return component(i); }
  float at(std::size_t i) const { return component(i); }

  Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator-() const { return {-x, -y, -z}; }
  Vector3& operator+=(const Vector3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vector3& operator-=(const Vector3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Vector3 scaled(float f) const { return {x * f, y * f, z * f}; }
  float dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
  // this x other, right-handed.
  Vector3 cross(const Vector3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  float lengthSquared() const { return x * x + y * y + z * z; }
  float length() const;
  // 1 / length; 1.0 for a zero vector.
  float inverseLength() const;
  // The unit vector; a zero vector is returned unchanged.
  Vector3 normalized() const;
};

Vector3 scaleVector(float f, const Vector3& v);
float distance(const Vector3& a, const Vector3& b);
float distanceSquared(const Vector3& a, const Vector3& b);

// pitch about x, roll about y, yaw about z; the body's forward axis is y, its up axis z.
struct Orientation {
  Angle pitch;
  Angle roll;
  Angle yaw;

  Orientation() = default;
  Orientation(float p, float r, float y) : pitch(p), roll(r), yaw(y) {}
  Angle& at(std::size_t i) { return i == 0 ? pitch : (i == 1 ? roll : yaw); }
  const Angle& at(std::size_t i) const { return i == 0 ? pitch : (i == 1 ? roll : yaw); }
  // Points the forward axis along direction with the up axis toward up (used by cameras).
  void lookAlong(const Vector3& up, const Vector3& direction);
};

struct SixDegFreedom {
  Vector3 linVec;
  Orientation angVec;
};

// Sixteen floats in row order, multiplied as row vectors from the left: rows 0 to 2 are
// the rotated axes, elements 12 to 14 the translation.
struct Transform4x4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  void setIdentity();
  void translate(const Vector3& v) { translateXYZ(v.x, v.y, v.z); }
  void translateXYZ(float x, float y, float z);
  void rotateX(float a);
  void rotateY(float a);
  void rotateZ(float a);
  // Yaw about z, then pitch about x, then roll about y.
  void rotate(const Orientation& o);
  void transpose();
  Vector3 row(int r) const { return {m[4 * r], m[4 * r + 1], m[4 * r + 2]}; }
  Vector3 row1() const { return row(1); }
};

Vector3 transformPoint(const Vector3& v, const Transform4x4& t);

// The placement of a pose: its position, then its rotation built from (pitch, roll,
// negated heading), so that row 1 is the pose's forward axis.
Transform4x4 poseTransform(const SixDegFreedom& pose);
// The same rotation without the translation.
Transform4x4 poseAttitude(const SixDegFreedom& pose);

// Rotation of a point about an axis through a centre by rate x time (Rodrigues' formula).
class AxisRotation {
 public:
  explicit AxisRotation(const Vector3& axis);
  Vector3 rotatePoint(float rate, SimTime time, const Vector3& point, const Vector3& centre) const;

 private:
  Vector3 _axis;
};

// z = a x + b y + c through three points; collinear in x-y gives a = b = 0, c = first z.
struct PlaneCoefficients {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
};
PlaneCoefficients planeThroughPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3);

// Shared zero values.
const Orientation& zeroOrientation();
const Vector3& zeroVector();
const SixDegFreedom& zeroSixDegFreedom();
