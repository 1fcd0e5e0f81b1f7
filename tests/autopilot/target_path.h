// A target aircraft for the attack loops: a motion that flies an exact path (straight and
// level, or a level turn at a fixed rate) from the pose and velocity it starts with, made by
// a factory the test installs and listed under a key in the fixture's directory.
#pragma once

#include <cmath>
#include <memory>

#include "entity/entity.h"
#include "kernel/motion_types.h"
#include "motion/mmotion.h"
#include "motion/model_motion.h"

#include "autopilot_fixture.h"

namespace autopilot_test {

class PathTarget final : public ModelMotion {
 public:
  static constexpr float kGravity = 9.806f;
  explicit PathTarget(MMotion* owner) : ModelMotion(MT_STRAIGHT_LINE, EK_AIRCRAFT, owner) {}
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override {
    _t0 = t;
    _p0 = pose.linVec;
    _speed = std::hypot(velocity.x, velocity.y);
    _yaw0 = _speed > 0.0f ? std::atan2(velocity.x, velocity.y) : pose.angVec.yaw.value();
  }
  SixDegFreedom location(const SimTime& t) override {
    const float bank = _speed > 0.0f ? std::atan(turnRate * _speed / kGravity) : 0.0f;
    return SixDegFreedom{linLocation(t), Orientation(0.0f, bank, yaw(t))};
  }
  Vector3 linLocation(const SimTime& t) override {
    const float dt = static_cast<float>(t - _t0);
    if (turnRate == 0.0f) return _p0 + Vector3(std::sin(_yaw0), std::cos(_yaw0), 0.0f).scaled(_speed * dt);
    const float r = _speed / turnRate;
    return _p0 + Vector3(r * (std::cos(_yaw0) - std::cos(yaw(t))), r * (std::sin(yaw(t)) - std::sin(_yaw0)), 0.0f);
  }
  Vector3 linVelocity(const SimTime& t) override {
    return Vector3(std::sin(yaw(t)), std::cos(yaw(t)), 0.0f).scaled(_speed);
  }
  float absVelocity(const SimTime&) override { return _speed; }
  Orientation angLocation(const SimTime& t) override { return location(t).angVec; }

  // rad/s, positive toward larger headings.
  float turnRate = 0.0f;

 private:
  float yaw(const SimTime& t) const { return _yaw0 + turnRate * static_cast<float>(t - _t0); }
  SimTime _t0 = 0.0;
  Vector3 _p0;
  float _speed = 0.0f;
  float _yaw0 = 0.0f;
};

class PathTargets final : public MotionModelFactory {
 public:
  std::unique_ptr<ModelMotion> createMotionModel(int code, int, MMotion* owner) override {
    if (code != MT_STRAIGHT_LINE) return nullptr;
    return std::make_unique<PathTarget>(owner);
  }
};

// One target aircraft, listed under kKey while it lives.
class TargetAircraft {
 public:
  static constexpr std::int32_t kKey = 0x20304;
  TargetAircraft(AutopilotWorld& world, const Vector3& at, float yaw, float speed, float turnRate = 0.0f)
      : _world(world) {
    _entity.setMotion(std::make_unique<MMotion>(&_entity, EK_AIRCRAFT));
    MMotion* unit = _entity.motion();
    unit->setMotionType(MT_STRAIGHT_LINE);
    auto* path = dynamic_cast<PathTarget*>(unit->pendingMotion());
    if (path) path->turnRate = turnRate;
    unit->switchToPendingMotionAt(world.now(), SixDegFreedom{at, Orientation(0.0f, 0.0f, yaw)},
                                  Vector3(std::sin(yaw), std::cos(yaw), 0.0f).scaled(speed));
    world.targets.motions[kKey] = unit;
  }
  ~TargetAircraft() { remove(); }
  TargetAircraft(const TargetAircraft&) = delete;
  TargetAircraft& operator=(const TargetAircraft&) = delete;
  void remove() { _world.targets.motions.erase(kKey); }
  MMotion& motion() { return *_entity.motion(); }

 private:
  AutopilotWorld& _world;
  PathTargets _factory;
  UpLink<MotionModelFactory>::Scope _link{&_factory};
  CEntity _entity;
};

}  // namespace autopilot_test
