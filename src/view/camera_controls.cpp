/*
 * Does the angle arithmetic and the small time-driven values behind the cameras, in radians.
 * ClampedRamp and FlyInOffset store a start time and work out their value on request, so nothing
 * has to be advanced each frame. PolarOffset snaps each angle as it is set, so setLimits has to
 * come before the setters.
 */
#include "view/camera_controls.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr float kDegree = static_cast<float>(kPi / 180.0);

// Whether the angle lies in the interval from min to max, which wraps through pi when
// min exceeds max.
bool insideInterval(float angle, float min, float max) {
  if (min <= max) return angle >= min && angle <= max;
  // With limits of 170 and -170 degrees, 175 passes the first test and -175 the second, while 0
  // fails both.
  return angle >= min || angle <= max;
}

// The angle, or the limit nearer to it when it lies outside the limits.
float snapAngle(float angle, float min, float max) {
  if (min == max) return angle;
  // The wrapped copy serves the test only: with limits of -20 and 20 degrees, 370 comes back as
  // 370, not 10.
  float a = wrapAngle(angle);
  if (insideInterval(a, min, max)) return angle;
  return std::fabs(angleDifference(a, min)) <= std::fabs(angleDifference(a, max)) ? min : max;
}

}  // namespace

float wrapAngle(float x) {
  // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 270 degrees
  // becomes -90.
  double v = std::fmod(static_cast<double>(x), kTwoPi);
  if (v > kPi) {
    v -= kTwoPi;
  } else if (v <= -kPi) {
    v += kTwoPi;
  }
  return static_cast<float>(v);
}

float pitchFloor(float pitch, float heading) {
  return std::max(pitch - 5.5f * kDegree, (std::fabs(heading) - 90.0f * kDegree) * 0.1f);
}

float safeAtan2(float y, float x) {
  if (y == 0.0f && x == 0.0f) return 0.0f;
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float headingOf(const Vector3& d) { return safeAtan2(d.x, d.y); }

float pitchOf(const Vector3& d) {
  return safeAtan2(d.z, static_cast<float>(std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y)));
}

void ClampedRamp::reset(float base, float min, float max, const SimTime& t) {
  _rate = 0.0f;
  _setRate = 0.0f;
  _baseTime = t;
  _min = min;
  _base = base;
  _max = max;
}

float ClampedRamp::valueAt(const SimTime& t) const {
  double v = static_cast<double>(_base) + static_cast<double>(_setRate) * (t - _baseTime);
  return static_cast<float>(std::clamp(v, static_cast<double>(_min), static_cast<double>(_max)));
}

void ClampedRamp::rebase(const SimTime& t) {
  // valueAt reads the old base time, so _baseTime may move only afterwards.
  _base = valueAt(t);
  _baseTime = t;
}

void ClampedRamp::start(const SimTime& t, float rate) {
  // Folds in the motion under the old rate first; otherwise the new rate would apply to time
  // already past.
  rebase(t);
  _setRate = rate;
  _rate = rate;
}

void FlyInOffset::init(const Vector3& from, const Vector3& to, const SimTime& t) {
  Vector3 d = to - from;
  _length = d.length();
  _direction = _length > 0.0f ? d.scaled(1.0f / _length) : Vector3{};
  _startTime = t;
  _active = 1;
}

Vector3 FlyInOffset::offsetAt(const SimTime& t) const {
  // At a decay of 0.3, an offset of 1000 is 300 after one second and 90 after two.
  double f = std::pow(static_cast<double>(_decay), t - _startTime);
  return _direction.scaled(static_cast<float>(_length * f));
}

void PolarOffset::setLimits(float minAzimuth, float maxAzimuth, float minElevation, float maxElevation,
                            float minDistance, float maxDistance) {
  _min[0] = minAzimuth;
  _max[0] = maxAzimuth;
  _min[1] = minElevation;
  _max[1] = maxElevation;
  _min[2] = minDistance;
  _max[2] = maxDistance;
}

void PolarOffset::setAzimuth(float azimuth) { _value[0] = snapAngle(azimuth, _min[0], _max[0]); }

void PolarOffset::setElevation(float elevation) { _value[1] = snapAngle(elevation, _min[1], _max[1]); }

void PolarOffset::setDistance(float distance) {
  // The limits may have changed since the angles were set, so both are snapped again.
  _value[0] = snapAngle(_value[0], _min[0], _max[0]);
  _value[1] = snapAngle(_value[1], _min[1], _max[1]);
  _value[2] = _min[2] < _max[2] ? std::clamp(distance, _min[2], _max[2]) : distance;
}

Vector3 PolarOffset::apply(const Vector3& centre, const Vector3& point) const {
  if (point == centre) return centre;
  const Vector3 v = point - centre;
  // Turn about the vertical in the sense of headings (from +y toward +x).
  const double ca = std::cos(static_cast<double>(_value[0]));
  const double sa = std::sin(static_cast<double>(_value[0]));
  const double x = v.x * ca + v.y * sa;
  const double y = -v.x * sa + v.y * ca;
  // Raise in the vertical plane of the turned offset.
  const double horizontal = std::sqrt(x * x + y * y);
  // A vertical offset has no direction to raise it in, and k would divide by zero.
  if (horizontal == 0.0) return centre + Vector3(static_cast<float>(x), static_cast<float>(y), v.z);
  const double ce = std::cos(static_cast<double>(_value[1]));
  const double se = std::sin(static_cast<double>(_value[1]));
  // A horizontal 10 at height 0, raised 30 degrees, gives along 8.66 and up 5.
  const double along = horizontal * ce - v.z * se;
  const double up = horizontal * se + v.z * ce;
  const double k = along / horizontal;
  return centre + Vector3(static_cast<float>(x * k), static_cast<float>(y * k), static_cast<float>(up));
}
