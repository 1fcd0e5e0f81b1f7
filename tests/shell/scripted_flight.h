// A scripted motion for flights in the tests: straight from a start point at a constant
// velocity and heading, with the contrail conditions the test sets.
#pragma once

#include "kernel/math_types.h"
#include "motion/model_motion.h"

class ScriptedFlight final : public ModelMotion {
 public:
  ScriptedFlight(MMotion* owner, const Vector3& start, const Vector3& velocity, float yaw)
      : ModelMotion(0, 1, owner), _start(start), _velocity(velocity), _yaw(yaw) {}
  SixDegFreedom location(const SimTime& t) override {
    return SixDegFreedom{_start + _velocity.scaled(static_cast<float>(t)), Orientation(0.0f, 0.0f, _yaw)};
  }
  float parameter(std::int32_t id, const SimTime&) override { return id == 20 ? contrails : 0.0f; }
  float contrails = 0.0f;

 private:
  Vector3 _start, _velocity;
  float _yaw;
};
