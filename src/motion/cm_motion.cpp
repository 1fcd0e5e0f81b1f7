/*
 * Answers position, attitude and velocity queries by evaluating one kinematic record at its age,
 * which recordAge holds at zero for times before the record. Accelerations act from _stateTime on,
 * so changing one in flight needs rebase first; otherwise the new value would count from the old
 * record time and the position would jump.
 */
#include "motion/cm_motion.h"

Vector3 CmMotion::linLocation(const SimTime& t) {
  const float dt = static_cast<float>(recordAge(t));
  return _position + _velocity.scaled(dt) + _acceleration.scaled(0.5f * dt * dt);
}

Orientation CmMotion::angLocation(const SimTime& t) {
  const float dt = static_cast<float>(recordAge(t));
  Orientation o;
  for (std::size_t i = 0; i < 3; ++i)
    o.at(i) = Angle(_orientation.at(i).value() + _angVelocity.at(i).value() * dt +
                    0.5f * _angAcceleration.at(i).value() * dt * dt);
  return o;
}

Vector3 CmMotion::linVelocity(const SimTime& t) {
  return _velocity + _acceleration.scaled(static_cast<float>(recordAge(t)));
}

Orientation CmMotion::angVelocity(const SimTime& t) {
  const float dt = static_cast<float>(recordAge(t));
  Orientation o;
  for (std::size_t i = 0; i < 3; ++i) o.at(i) = Angle(_angVelocity.at(i).value() + _angAcceleration.at(i).value() * dt);
  return o;
}

void CmMotion::resetMotionState() {
  _stateTime = 0.0;
  _position = _velocity = _acceleration = zeroVector();
  _orientation = _angVelocity = _angAcceleration = zeroOrientation();
  notifyChanged();
}

// Takes all four values from the old record before setRecord overwrites it, since each query uses
// its time and accelerations. setRecord zeroes the angular rates, so they are put back last.
void CmMotion::rebase(const SimTime& now) {
  const Vector3 position = linLocation(now);
  const Orientation orientation = angLocation(now);
  const Vector3 velocity = linVelocity(now);
  const Orientation rates = angVelocity(now);
  setRecord(now, position, orientation, velocity);
  _angVelocity = rates;
}

void CmMotion::setRecord(const SimTime& t, const Vector3& position, const Orientation& orientation,
                         const Vector3& velocity) {
  _stateTime = t;
  _position = position;
  _orientation = orientation;
  _velocity = velocity;
  _angVelocity = zeroOrientation();
  _acceleration = zeroVector();
  _angAcceleration = zeroOrientation();
}
