// The stop conditions of the altitude, navigation and attack loops: altitude reached or
// within a band, above a height, within a radius of the target point, past a point, and
// the range and elevation of a target aircraft. Distances are metres; "horizontal" uses x
// and y only.
#pragma once

#include <cstdint>

#include "autopilot/control_loop.h"

// |point.z - target.z| < 250 m.
class AltitudeReachedCondition final : public LoopCondition {
 public:
  static constexpr float kBand = 250.0f;
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
};

class AltitudeWithinCondition final : public LoopCondition {
 public:
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
  float tolerance = 250.0f;
};

// |(point.z - target.z) - offset| < 250 m.
class AltitudeOffsetCondition final : public LoopCondition {
 public:
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
  float offset = 0.0f;
};

// point.z > target.z + offset.
class AboveTargetCondition final : public LoopCondition {
 public:
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
  float offset = 0.0f;
};

class WithinRadiusCondition final : public LoopCondition {
 public:
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
  void reset() { *this = WithinRadiusCondition(); }
  float radius = 1852.0f;
  std::int32_t inside = 0;
};

// Holds from the first test at which the aircraft, having come within the capture radius,
// is farther from the point than at the test before (or has left the radius again).
class PassedPointCondition final : public LoopCondition {
 public:
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
  void reset() { *this = PassedPointCondition(); }
  float captureRadius = 1852.0f;
  float recordedDistance = -1.0f;
  std::int32_t armed = 0;
};

// The passed-point test (always run, so its record stays current), or else the altitude.
class PassedOrAltitudeCondition final : public LoopCondition {
 public:
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
  PassedPointCondition passed;
  AltitudeReachedCondition altitude;
};

// The conditions on a target aircraft take it as the loop's argument: the packed identity
// key of the entity, looked up on every test. A key that names no entity any more is the
// target gone, and ends the loop.
class TargetElevationCondition final : public LoopCondition {
 public:
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
  float threshold = 0.0f;
};

// Distance to the target aircraft (to the target point for argument 0) <= range.
class TargetRangeCondition final : public LoopCondition {
 public:
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
  float range = 1852.0f;
};
