/*
 * Implements the angle, vector, transform and plane arithmetic of the value types. Angles pass
 * through a reduce() whenever they are constructed, so conversions and orientations hand on
 * reduced values. Transforms are built by multiplying each new step in from the left, which means
 * the last step added is the first one a point goes through. The pose functions chain these steps,
 * and transformPoint() applies the result.
 */
#include "kernel/math_types.h"

#include <algorithm>
#include <cmath>

namespace {

// The float pi widened to double, not the closer double value. An angle of exactly kPiF therefore
// does not count as above pi and stays positive; against a true double pi it would be slightly
// larger and flip to about -pi.
constexpr double kPi = static_cast<double>(kPiF);
constexpr double kTwoPi = 2.0 * kPi;

}  // namespace

// fmod keeps the sign of its input and the correction is one-sided: 3.5 becomes 3.5 - 6.283 =
// -2.783, while -3.5 is returned as it is. Code that needs the short way round between two angles
// uses angleDifference().
float Angle::reduce(float radians) {
  double v = std::fmod(static_cast<double>(radians), kTwoPi);
  if (v > kPi) v -= kTwoPi;
  return static_cast<float>(v);
}

AngleDeg Angle::toDegrees() const { return AngleDeg(static_cast<float>(180.0 * _value / kPi)); }

float AngleDeg::reduce(float degrees) {
  double v = std::fmod(static_cast<double>(degrees), 360.0);
  if (v > 180.0) v -= 360.0;
  return static_cast<float>(v);
}

Angle AngleDeg::toRadians() const { return Angle(static_cast<float>(kPi * _value / 180.0)); }

// Corrects on both sides, unlike reduce(). From 3.0 to -3.0 the raw difference is -6.0, which is
// below -pi, so 2pi is added and the result is a short turn of about 0.283.
float angleDifference(float from, float to) {
  double d = std::fmod(static_cast<double>(to) - static_cast<double>(from), kTwoPi);
  if (d > kPi) {
    d -= kTwoPi;
  } else if (d < -kPi) {
    d += kTwoPi;
  }
  return static_cast<float>(d);
}

float Vector3::length() const { return static_cast<float>(std::sqrt(static_cast<double>(lengthSquared()))); }

float Vector3::inverseLength() const {
  double len = std::sqrt(static_cast<double>(lengthSquared()));
  return len == 0.0 ? 1.0f : static_cast<float>(1.0 / len);
}

Vector3 Vector3::normalized() const {
  double len = std::sqrt(static_cast<double>(lengthSquared()));
  // Avoids a division by zero. A vector so short that its float squares underflow to zero also
  // comes back unchanged, so the result is not sure to have length 1.
  if (len == 0.0) return *this;
  return {static_cast<float>(x / len), static_cast<float>(y / len), static_cast<float>(z / len)};
}

Vector3 scaleVector(float f, const Vector3& v) { return v.scaled(f); }
float distance(const Vector3& a, const Vector3& b) { return (a - b).length(); }
float distanceSquared(const Vector3& a, const Vector3& b) { return (a - b).lengthSquared(); }

void Transform4x4::setIdentity() { *this = Transform4x4{}; }

// Moves along the transform's own current axes: the offset is weighted by rows 0 to 2 and added to
// row 3. After a quarter turn with rotateZ(), row 0 is (0, 1, 0), so translating by x = 1 moves
// the origin along y.
void Transform4x4::translateXYZ(float x, float y, float z) {
  for (int c = 0; c < 4; ++c) {
    m[12 + c] += x * m[c] + y * m[4 + c] + z * m[8 + c];
  }
}

namespace {

// rowA = rowA cos + rowB sin; rowB = rowB cos - rowA sin (old rowA).
void rotateRows(float* m, int a, int b, float angle) {
  double c = std::cos(static_cast<double>(angle));
  double s = std::sin(static_cast<double>(angle));
  for (int k = 0; k < 4; ++k) {
    // Both old values are read before either row is written, since each new row needs both of
    // them. Row 3 is not among the rows the callers pass, so a rotation keeps the translation.
    double ra = m[4 * a + k];
    double rb = m[4 * b + k];
    m[4 * a + k] = static_cast<float>(ra * c + rb * s);
    m[4 * b + k] = static_cast<float>(rb * c - ra * s);
  }
}

}  // namespace

void Transform4x4::rotateX(float a) { rotateRows(m, 1, 2, a); }
// row 0 = row 0 cos - row 2 sin; row 2 = row 2 cos + row 0 sin: the pair (2, 0).
void Transform4x4::rotateY(float a) { rotateRows(m, 2, 0, a); }
void Transform4x4::rotateZ(float a) { rotateRows(m, 0, 1, a); }

// Because each step multiplies from the left, a point is rolled first, then pitched, then yawed.
// Changing the order of the calls changes the resulting attitude.
void Transform4x4::rotate(const Orientation& o) {
  rotateZ(o.yaw);
  rotateX(o.pitch);
  rotateY(o.roll);
}

void Transform4x4::transpose() {
  for (int r = 0; r < 4; ++r) {
    for (int c = r + 1; c < 4; ++c) std::swap(m[4 * r + c], m[4 * c + r]);
  }
}

Transform4x4 poseAttitude(const SixDegFreedom& pose) {
  Transform4x4 t;
  // The negated yaw makes headings run from +y towards +x: heading 0 leaves row 1 at (0, 1, 0),
  // and a heading of pi/2 turns it to (1, 0, 0). lookAlong() measures its yaw in the same sense.
  t.rotate(Orientation(pose.angVec.pitch, pose.angVec.roll, -pose.angVec.yaw.value()));
  return t;
}

Transform4x4 poseTransform(const SixDegFreedom& pose) {
  Transform4x4 t;
  // Translated while the axes are still the identity, so linVec is taken as it stands. After the
  // rotation it would be read along the turned axes.
  t.translate(pose.linVec);
  t.rotate(Orientation(pose.angVec.pitch, pose.angVec.roll, -pose.angVec.yaw.value()));
  return t;
}

Vector3 transformPoint(const Vector3& v, const Transform4x4& t) {
  const float* m = t.m;
  return {v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
          v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]};
}

// Takes pitch and yaw from the direction, then turns up x direction back by both and reads the
// roll from what is left. The vectors are not normalised here: asin and acos use their components
// directly, so unit vectors at right angles are expected.
void Orientation::lookAlong(const Vector3& up, const Vector3& direction) {
  // The clamp keeps a component that rounding pushed just past 1 from turning asin into NaN.
  double dz = std::clamp(static_cast<double>(direction.z), -1.0, 1.0);
  float p = static_cast<float>(std::asin(dz));
  // Looking straight up or down has no heading, so yaw is set to 0.
  float y = (direction.x == 0.0f && direction.y == 0.0f)
                ? 0.0f
                : static_cast<float>(std::atan2(static_cast<double>(direction.x), static_cast<double>(direction.y)));
  Vector3 r = up.cross(direction);
  Transform4x4 m;
  m.rotateX(Angle(-p));
  m.rotateZ(y);
  Vector3 t = transformPoint(r, m);
  // For a level view, up (0, 0, 1) x direction (0, 1, 0) is (-1, 0, 0); negating x gives cosine 1
  // and roll 0. acos yields just the size of the roll, and the sign comes from t.z.
  double c = std::clamp(-static_cast<double>(t.x), -1.0, 1.0);
  float roll = static_cast<float>(std::acos(c));
  if (t.z < 0.0f) roll = -roll;
  pitch = Angle(p);
  this->roll = Angle(roll);
  yaw = Angle(y);
}

// Normalised once here because the rotation formula needs a unit axis.
AxisRotation::AxisRotation(const Vector3& axis) : _axis(axis.normalized()) {}

Vector3 AxisRotation::rotatePoint(float rate, SimTime time, const Vector3& point, const Vector3& centre) const {
  // Example: rate 0.5 for time pi gives a quarter turn, which takes (1, 0, 0) about the z axis
  // through the origin to (0, 1, 0).
  double theta = static_cast<double>(rate) * time;
  double c = std::cos(theta);
  double s = std::sin(theta);
  double kx = _axis.x, ky = _axis.y, kz = _axis.z;
  double px = point.x - centre.x, py = point.y - centre.y, pz = point.z - centre.z;
  // R = I cos + sin [k]x + (1 - cos) k k^T
  double kdotp = kx * px + ky * py + kz * pz;
  double cx = ky * pz - kz * py, cy = kz * px - kx * pz, cz = kx * py - ky * px;
  double rx = px * c + cx * s + kx * kdotp * (1.0 - c);
  double ry = py * c + cy * s + ky * kdotp * (1.0 - c);
  double rz = pz * c + cz * s + kz * kdotp * (1.0 - c);
  return {static_cast<float>(rx + centre.x), static_cast<float>(ry + centre.y), static_cast<float>(rz + centre.z)};
}

PlaneCoefficients planeThroughPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3) {
  double ux = p2.x - p1.x, uy = p2.y - p1.y, uz = p2.z - p1.z;
  double vx = p3.x - p1.x, vy = p3.y - p1.y, vz = p3.z - p1.z;
  // Twice the signed area of the triangle seen along z, and the divisor for both slopes. It is
  // zero for a vertical plane too. Example: (0,0,5), (2,0,7), (0,4,5) give area 8, a = 8/8 = 1, b
  // = 0 and c = 5, so z = x + 5.
  double area = ux * vy - vx * uy;
  PlaneCoefficients plane;
  if (area == 0.0) {
    plane.c = p1.z;
    return plane;
  }
  double a = (uz * vy - vz * uy) / area;
  double b = (ux * vz - vx * uz) / area;
  plane.a = static_cast<float>(a);
  plane.b = static_cast<float>(b);
  plane.c = static_cast<float>(p1.z - a * p1.x - b * p1.y);
  return plane;
}

// The zero values are built on their first call, so static initialisers elsewhere can use them,
// and the references stay valid afterwards.
const Orientation& zeroOrientation() {
  static const Orientation zero;
  return zero;
}

const Vector3& zeroVector() {
  static const Vector3 zero;
  return zero;
}

const SixDegFreedom& zeroSixDegFreedom() {
  static const SixDegFreedom zero;
  return zero;
}
