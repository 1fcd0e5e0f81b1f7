// The common interface of every motion model behind an entity's motion unit. The
// defaults describe a model that stands still at its pose.
#pragma once

#include <cstdint>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;
struct FireRequest;

class ModelMotion {
 public:
  explicit ModelMotion(int type = 0) : _motionType(type) {}
  virtual ~ModelMotion() = default;

  virtual int motionType() const { return _motionType; }
  virtual SixDegFreedom location(const SimTime&) { return _pose; }
  virtual Vector3 position(const SimTime& t) { return location(t).linVec; }
  virtual Vector3 velocity(const SimTime&) { return _velocity; }
  virtual Vector3 acceleration(const SimTime&) { return {}; }
  virtual int inMotion(const SimTime&) { return 0; }
  // The delay needed from t to cover distance; false when the model cannot tell.
  virtual bool timeToPass(SimTime& delay, const SimTime&, float) {
    delay = kSimTimeNever;
    return false;
  }
  // A flight-model value by id (0 for motions without one).
  virtual float parameter(int, const SimTime&) { return 0.0f; }
  virtual SimTime currentTime() const { return _startTime; }
  virtual SimTime timeToImpact(const SimTime&) { return kSimTimeNever; }
  virtual void stopAt(const SixDegFreedom& pose, const SimTime& t) {
    _pose = pose;
    _velocity = {};
    _startTime = t;
  }
  virtual void start(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
    _startTime = t;
    _pose = pose;
    _velocity = velocity;
  }
  virtual void updateGuidance(std::int32_t, std::int32_t, std::int32_t) {}
  virtual void setGuidanceLost(int lost) { _guidanceLost = lost; }
  virtual int guidanceState() const { return 0; }
  // Two shake values added to the cockpit look angles; (0, 0) unless the model has its own.
  virtual void shake(float& first, float& second) {
    first = 0.0f;
    second = 0.0f;
  }
  virtual float absoluteSpeed(const SimTime& t) { return velocity(t).length(); }
  virtual void fireEnvelope(float& maxRange, float& middle, float& minRange, CEntity*) {
    maxRange = middle = minRange = 0.0f;
  }
  virtual int goodFireConditions(const FireRequest*) { return 0; }
  virtual void initNonStateMembers() {}

 protected:
  int _motionType;
  SixDegFreedom _pose;
  Vector3 _velocity;
  SimTime _startTime = 0.0;
  int _guidanceLost = 0;
};

// The built-in stationary motion every unit starts with.
inline constexpr int kStationaryMotionType = 0;
