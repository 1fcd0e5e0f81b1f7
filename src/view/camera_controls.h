// The small value types of the camera computation: a rate-driven value between limits
// (the chase camera's elevation, azimuth and distance), the decaying start offset of a
// fly-in, the polar turn of an eye about a centre, and the angle helpers they share.
#pragma once

#include <cstdint>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

// x brought into (-pi, pi].
float wrapAngle(float x);

// The cockpit view looks 5.5 degrees below the stated pitch, and never below a floor that
// rises from -9 degrees straight ahead to 0 abeam and +9 degrees behind.
float pitchFloor(float pitch, float heading);

// atan2 that answers 0 when both arguments are 0.
float safeAtan2(float y, float x);

// The heading (from +y toward +x) and the pitch of a direction.
float headingOf(const Vector3& d);
float pitchOf(const Vector3& d);

// A value that moves at a set rate from a base value and time, clamped to its limits.
class ClampedRamp {
 public:
  // Base value, rates 0, limits.
  void reset(float base, float min, float max, const SimTime& t);
  float valueAt(const SimTime& t) const;
  // Base = the value at t, base time = t.
  void rebase(const SimTime& t);
  // Re-bases at t and moves on at the rate.
  void start(const SimTime& t, float rate);
  void stop(const SimTime& t) { start(t, 0.0f); }

  float rate() const { return _setRate; }
  float minimum() const { return _min; }
  float maximum() const { return _max; }

 private:
  float _rate = 0.0f;
  float _setRate = 0.0f;
  SimTime _baseTime = 0.0;
  float _min = 0.0f;
  float _base = 0.0f;
  float _max = 0.0f;
};

// The start offset of a fly-in: from a chase point toward a start point, shrinking by the
// decay factor each second.
class FlyInOffset {
 public:
  explicit FlyInOffset(float decay = 0.3f) : _decay(decay) {}
  void init(const Vector3& from, const Vector3& to, const SimTime& t);
  Vector3 offsetAt(const SimTime& t) const;
  bool active() const { return _active != 0; }
  void deactivate() { _active = 0; }

 private:
  Vector3 _direction;
  float _decay;
  std::int32_t _active = 0;
  float _length = 0.0f;
  SimTime _startTime = 0.0;
};

// An eye turned about a centre by an azimuth (about the vertical) and an elevation (up,
// about the horizontal axis across the turned offset). Angles outside the limits snap to
// the nearer limit; limits that are equal leave the angle free.
class PolarOffset {
 public:
  void setLimits(float minAzimuth, float maxAzimuth, float minElevation, float maxElevation, float minDistance,
                 float maxDistance);
  void setAzimuth(float azimuth);
  void setElevation(float elevation);
  void setDistance(float distance);
  float azimuth() const { return _value[0]; }
  float elevation() const { return _value[1]; }
  float distance() const { return _value[2]; }
  // The centre plus the turned offset point - centre; the centre when both are the same.
  Vector3 apply(const Vector3& centre, const Vector3& point) const;

 private:
  // Order: azimuth, elevation, distance.
  float _value[3] = {0.0f, 0.0f, 0.0f};
  float _min[3] = {0.0f, 0.0f, 0.0f};
  float _max[3] = {0.0f, 0.0f, 0.0f};
};
