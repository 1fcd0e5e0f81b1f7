// What the analytic level-flight motions share: the circle, the banked turn, the turn to a
// point and the vertical profile each keep one start record and answer every query in
// closed form from it, with the same restart, freeze and resume by time shift, pose
// setters and height query; the three turns also share the bank rule, the roll-in and the
// circle law.
#pragma once

#include <cmath>
#include <cstdint>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"
#include "motion/model_motion.h"
#include "motion/motion_geometry.h"

// The roll rate of every roll-in and roll-out, rad/s.
inline constexpr float kTurnRollRate = 0.2f;
// Flying kinds that start a turn lower than this above the terrain are lifted to it.
inline constexpr float kTurnMinimumHeight = 25.0f;

// The roll held in a turn of that centripetal acceleration: growing with it up to 4 g,
// 60 degrees from there on.
float turnBankAngle(float centripetalAcceleration);
// An angle brought to [-pi, pi] by the remainder of 2 pi.
float wrapToPi(float angle);
// The remainder of an angle by 2 pi, keeping its sign.
float remainderTwoPi(float angle);
// The shorter way from the current heading to a wanted one (wanted - current reduced by
// 2 pi): the angle to turn and the sign the turn rate takes (+1 toward increasing yaw).
void shorterTurn(float difference, float& angle, float& rateSign);
// The terrain height at x, y, 0 without a terrain engine.
float terrainHeightOrZero(const Vector3& position);
// Whether the entity kind flies (aircraft, Radid or helicopter).
bool isFlyingKind(int entityKind);

// The pose on a turn circle dt seconds into the turn: the position on the circle (the
// start location when there is no speed), the heading tangent to it, the roll moving from
// the start roll to the bank angle over the roll time, pitch 0.
struct TurnCircle {
  float turnRate = 0.0f;
  float speed = 0.0f;
  float radius = 0.0f;
  float phase = 0.0f;
  Vector3 center;
  Vector3 startLocation;
  float startRoll = 0.0f;
  float bankAngle = 0.0f;
  double rollTime = 0.0;
  bool wrapRollIn = true;

  float theta(double dt) const { return static_cast<float>(turnRate * dt) + phase; }
  SixDegFreedom pose(double dt) const;
  Vector3 tangentVelocity(double dt) const;
  Vector3 centripetalAcceleration(double dt) const;
};

// The turn circle of a start record that holds the turn fields under their usual names.
template <class State>
TurnCircle turnCircleOf(const State& s, bool wrapRollIn = true) {
  TurnCircle c;
  c.turnRate = s._turnRate;
  c.speed = s._speed;
  c.radius = s._turnRadius;
  c.phase = s._phase;
  c.center = s._turnCenter;
  c.startLocation = s._startLocation;
  c.startRoll = s._startOrientation.roll.value();
  c.bankAngle = s._bankAngle;
  c.rollTime = s._rollTime;
  c.wrapRollIn = wrapRollIn;
  return c;
}

// The circle of a moving start with horizontal velocity h: the radius from the speed and
// rate, the bank toward the turn with its roll-in, the centre on the turn side of
// centerFrom and the polar angle of the start seen from it.
template <class State>
void planTurnCircle(State& s, const Vector3& h, const Vector3& centerFrom) {
  s._turnRadius = s._speed / std::fabs(s._turnRate);
  Vector3 u = Vector3(h.y, -h.x, 0.0f).scaled(1.0f / s._speed);
  s._bankAngle = turnBankAngle(s._speed * s._speed / s._turnRadius);
  if (s._turnRate < 0.0f) {
    u = -u;
    s._bankAngle = -s._bankAngle;
  }
  s._rollTime = std::fabs(wrapToPi(s._bankAngle - s._startOrientation.roll.value())) / kTurnRollRate;
  const Vector3 r = u.scaled(s._turnRadius);
  s._turnCenter = centerFrom + r;
  s._phase = static_cast<float>(safeAtan2(-r.x, -r.y));
}

template <class State>
class KinematicMotion : public ModelMotion {
 public:
  using ModelMotion::ModelMotion;

  // Restarts the law from the stored start values.
  void startModelMotion(const SimTime& t) override {
    _state._startTime = t;
    onMotionStarted();
  }
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override {
    startModelMotion(t, pose.linVec, pose.angVec, velocity);
  }
  using ModelMotion::startModelMotion;
  void freezeMotion(const SimTime& t) override { _state._freezeTime = t; }
  // The law continues as if no time had passed while frozen.
  void resumeMotion(const SimTime& t) override {
    const SimTime frozen = t - _state._freezeTime;
    _state._startTime += frozen;
    _state._endTime += frozen;
  }
  int inMotion(const SimTime& t) override { return t < _state._endTime ? 1 : 0; }
  SimTime lastTimeToUse() override { return kSimTimeNever; }
  SimTime timeLeftToUse(const SimTime&) override { return kSimTimeNever; }
  SimTime timeToPass(const SimTime& t, float distance) override {
    const float speed = absVelocity(t);
    return speed == 0.0f ? kSimTimeNever : distance / speed;
  }
  Orientation angAcceleration(const SimTime&) override { return zeroOrientation(); }

  // Appended operations (setMotionParams is each class's own).
  virtual void setLocation(const SimTime& t, const Vector3& location) {
    _state._startLocation = location;
    _state._startTime = t;
    stateChanged();
  }
  virtual void setOrientation(const SimTime& t, const Orientation& orientation) {
    _state._startOrientation = orientation;
    _state._startTime = t;
    stateChanged();
  }
  virtual void ignoreTimedValue(const SimTime&, const void*) {}
  virtual void ignoreCommand(std::int32_t, std::int32_t, std::int32_t) {}
  virtual Vector3 currentVelocity(const SimTime& t) { return linVelocity(t); }
  virtual float heightAboveGround(const SimTime& t) {
    const Vector3 at = location(t).linVec;
    return at.z - terrainHeightOrZero(at);
  }
  virtual void onMotionStarted() {}
  virtual void onMotionStopped() {}

  const State& state() const { return _state; }

 protected:
  // The stop of the circle and the banked turn: the pose at t becomes the start pose and
  // the speed 0.
  void stopWhereItIs(const SimTime& t) {
    const SixDegFreedom p = location(t);
    _state._startTime = t;
    _state._startLocation = p.linVec;
    _state._startOrientation = p.angVec;
    _state._speed = 0.0f;
    onMotionStopped();
  }
  // The height above the terrain the flying kinds keep (their start height), 0 for others.
  float keptHeight() const {
    if (!isFlyingKind(_entityKind)) return 0.0f;
    return _state._startLocation.z - terrainHeightAt(_state._startLocation);
  }
  // Lifts a moving flyer that starts too low to the least height above the terrain.
  void liftLowFlyer() {
    if (!isFlyingKind(_entityKind) || !(_state._speed > 0.0f)) return;
    const float ground = terrainHeightAt(_state._startLocation);
    if (_state._startLocation.z - ground < kTurnMinimumHeight) _state._startLocation.z = ground + kTurnMinimumHeight;
  }

  State _state;
};
