/*
 * Evaluates an entity's pose, velocity and acceleration from the time since its start, for a
 * circle, a straight line or a turn on the spot. The start call picks one of the three by turn
 * rate and speed and stores its constants; the queries then work from those without stepping. The
 * turn rate has to be set before the start, because the start plans the path from it.
 */
#include "motion/circle_motion.h"

#include <cmath>

namespace {
const float kHalfPi = Angle::makeRaw(kPiF).value() / 2.0f;
}  // namespace

void CircleMotion::setMotionParams(float turnRate) {
  _state._turnRate = turnRate;
  _state._endTime = kSimTimeNever;
}

void CircleMotion::startModelMotion(const SimTime& t, const Vector3& at, const Orientation& orientation,
                                    const Vector3& velocity) {
  CircleMotionState& s = _state;
  s._startTime = t;
  s._startLocation = at;
  // The path is level, so the pitch is dropped and only roll and yaw carry over.
  s._startOrientation = Orientation(0.0f, orientation.roll.value(), orientation.yaw.value());
  const Vector3 h(velocity.x, velocity.y, 0.0f);
  s._speed = velocity.length();
  liftLowFlyer();
  const float startRoll = s._startOrientation.roll.value();
  if (s._turnRate == 0.0f) {
    s._straightVelocity = h;
    // Without a horizontal velocity the heading stays what it was.
    if (h.x != 0.0f || h.y != 0.0f) s._startOrientation.yaw = Angle(static_cast<float>(safeAtan2(h.x, h.y)));
  } else if (!(s._speed > 0.0f)) {
    const float yaw = s._startOrientation.yaw.value();
    // The phase lies a quarter turn behind the yaw for a positive rate and ahead of it for a
    // negative one: yaw 0 gives -pi/2 at rate 0.1 and +pi/2 at rate -0.1.
    s._phase = s._turnRate > 0.0f ? yaw - kHalfPi : yaw + kHalfPi;
    s._bankAngle = startRoll;
    s._rollTime = 0.0;
  } else {
    // The centre lies off the start as it was given, before any lift.
    planTurnCircle(s, h, at);
  }
  onMotionStarted();
}

SixDegFreedom CircleMotion::location(const SimTime& t) {
  const double dt = t - _state._startTime;
  SixDegFreedom pose;
  if (_state._turnRate != 0.0f) {
    pose = turnCircleOf(_state).pose(dt);
  } else {
    pose.linVec = _state._startLocation + _state._straightVelocity.scaled(static_cast<float>(dt));
    pose.angVec = _state._startOrientation;
  }
  return placeOnTerrain(_entityKind, pose, keptHeight());
}

Vector3 CircleMotion::linVelocity(const SimTime& t) {
  if (_state._turnRate == 0.0f) return _state._straightVelocity;
  return turnCircleOf(_state).tangentVelocity(t - _state._startTime);
}

Orientation CircleMotion::angVelocity(const SimTime&) {
  if (_state._turnRate == 0.0f) return zeroOrientation();
  return Orientation(0.0f, 0.0f, _state._turnRate);
}

Vector3 CircleMotion::linAcceleration(const SimTime& t) {
  if (_state._turnRate == 0.0f) return zeroVector();
  return turnCircleOf(_state).centripetalAcceleration(t - _state._startTime);
}
