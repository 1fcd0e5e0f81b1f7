/*
 * Flies an entity round a circle at a constant turn rate until its heading leads to the target
 * point, then straight to the point, where it keeps the final pose. Each start needs
 * setMotionParams first, and it picks either startStraight or startTurn; a turn rate of 0 marks
 * the straight case for the queries afterwards. startTurn plans by calling location and
 * linVelocity on the half-filled state, so the order of its assignments matters. Heights in the
 * start and target points are kept relative to the terrain.
 */
#include "motion/turn_to_point_motion.h"

#include <algorithm>
#include <cmath>

namespace {

const float kPi = Angle::makeRaw(kPiF).value();
const float kHalfPi = kPi / 2.0f;
const float kTwoPi = 2.0f * kPi;
// Nearer than this (horizontally) the point counts as reached.
constexpr float kAtPoint = 0.1f;
// No sideways offset at all: the radius a point far away asks for.
constexpr float kFarRadius = 100000.0f;

// An angle reduced into [0, 2 pi).
float positiveAngle(float a) {
  float r = remainderTwoPi(a);
  if (r < 0.0f) r += kTwoPi;
  return r;
}

}  // namespace

void TurnToPointMotion::setMotionParams(float turnRate, const Vector3& point) {
  _state._turnRate = turnRate;
  _state._endTime = kSimTimeNever;
  // A point at 600 over ground of 200 is stored with z 400, so its difference from the start
  // height is a change in ground clearance.
  _state._targetPoint = Vector3(point.x, point.y, point.z - terrainHeightAt(point));
}

void TurnToPointMotion::startModelMotion(const SimTime& t, const Vector3& at, const Orientation& orientation,
                                         const Vector3& velocity) {
  TurnToPointMotionState& s = _state;
  s._startTime = t;
  s._startLocation = Vector3(at.x, at.y, at.z - terrainHeightAt(at));
  s._startOrientation = Orientation(0.0f, orientation.roll.value(), orientation.yaw.value());
  Vector3 D = s._targetPoint - s._startLocation;
  // Taken before D is flattened, because the distance and bearing below are purely horizontal.
  const float heightChange = isFlyingKind(_entityKind) ? D.z : 0.0f;
  D.z = 0.0f;
  const float dist = D.length();
  if (dist < kAtPoint) s._turnRate = 0.0f;
  const float bearing = Angle(static_cast<float>(safeAtan2(D.x, D.y))).value();
  float angle = 0.0f;
  float sign = 1.0f;
  shorterTurn(bearing - s._startOrientation.yaw.value(), angle, sign);
  // The signed rate replaces the given one, positive turning right (yaw growing from +y toward
  // +x). A second start without new parameters would multiply a sign into an already signed value.
  s._turnRate *= sign;
  const float yaw = s._startOrientation.yaw.value();
  const Vector3 f(std::sin(yaw), std::cos(yaw), 0.0f);
  if (angle == 0.0f) {
    s._turnRate = 0.0f;
  } else {
    // A chord that leaves the tangent at the given angle has length 2 R sin(angle), so a point
    // 1000 away at 30 degrees gives R = 500 / 0.5 = 1000. A point exactly behind has no sideways
    // offset and gives radius 0, which startTurn handles separately.
    float R = kFarRadius;
    if (dist < kNearPoint) {
      // The circle tangent to the heading through the point; for a point abeam or behind,
      // half its sideways offset.
      R = angle < kHalfPi ? (dist / 2.0f) / std::fabs(std::sin(angle))
                          : (D + f.scaled(std::fabs(D.dot(f)))).length() / 2.0f;
    }
    s._turnRadius = std::min(R, kMaxTurnRadius);
    // In a turn the speed follows from rate and radius, not from the velocity passed in: 0.2 times
    // 1000 is 200.
    s._speed = std::fabs(s._turnRate) * s._turnRadius;
  }
  if (s._turnRate == 0.0f) {
    startStraight(velocity, heightChange);
  } else {
    startTurn(at, bearing, angle, dist, heightChange);
  }
  onMotionStarted();
}

void TurnToPointMotion::startStraight(const Vector3& velocity, float heightChange) {
  TurnToPointMotionState& s = _state;
  const Vector3 D3 = s._targetPoint - s._startLocation;
  const float dist3 = D3.length();
  s._speed = velocity.length();
  // Only the magnitude of the given velocity is used; the direction is aimed at the point in three
  // dimensions, so the climb is already part of this vector.
  s._exitVelocity = dist3 > kAtPoint ? D3.scaled(s._speed / dist3) : Vector3();
  if (_entityKind == EK_GROUND || _entityKind == EK_HUMAN) s._exitVelocity.z = 0.0f;
  // Without a way to go the heading stays what it was.
  if (s._exitVelocity.x != 0.0f || s._exitVelocity.y != 0.0f) {
    s._startOrientation.yaw = Angle(static_cast<float>(safeAtan2(s._exitVelocity.x, s._exitVelocity.y)));
  }
  // A distance of 3000 at speed 150 ends after 20 seconds; at speed 0 the motion has no end.
  s._endTime = s._speed != 0.0f ? s._startTime + dist3 / s._speed : kSimTimeNever;
  const double trip = s._endTime - s._startTime;
  s._climbRate = trip > 0.1 ? static_cast<float>(heightChange / trip) : 0.0f;
  SixDegFreedom final{s._targetPoint, s._startOrientation};
  s._finalPose = placeOnTerrain(_entityKind, final, isFlyingKind(_entityKind) ? s._targetPoint.z : 0.0f);
}

void TurnToPointMotion::startTurn(const Vector3& from, float bearing, float turnAngle, float distance,
                                  float heightChange) {
  TurnToPointMotionState& s = _state;
  const float yaw = s._startOrientation.yaw.value();
  const float startRoll = s._startOrientation.roll.value();
  // The trip is planned with the law itself; nothing ends before the arrival is known.
  s._endTime = kSimTimeNever;
  // The climb needs the trip time, which is not known yet, so the planning queries below run with
  // level flight.
  s._climbRate = 0.0f;
  if (s._speed > 0.0f) {
    const Vector3 f(std::sin(yaw), std::cos(yaw), 0.0f);
    // Heading cross up is the unit vector to the right: heading +y gives +x. A left turn negates
    // it along with the bank.
    Vector3 u = f.scaled(s._speed).cross(Vector3(0.0f, 0.0f, 1.0f)).scaled(1.0f / s._speed);
    s._bankAngle = turnBankAngle(s._speed * s._speed / s._turnRadius);
    s._rollTime = std::fabs(s._bankAngle - startRoll) / kTurnRollRate;
    if (s._turnRate < 0.0f) {
      u = -u;
      s._bankAngle = -s._bankAngle;
    }
    const Vector3 r = u.scaled(s._turnRadius);
    s._turnCenter = Vector3(from.x, from.y, 0.0f) + r;
    Vector3 g = s._targetPoint - s._turnCenter;
    g.z = 0.0f;
    const float beta = static_cast<float>(safeAtan2(g.x, g.y));
    const float gl = g.length();
    const float q = gl > 0.0f ? std::min(s._turnRadius / gl, 1.0f) : 1.0f;
    // The angle at the centre between the line to the point and the radius to the exit, where the
    // path leaves along a tangent. With radius 100 and the point 200 along +y from the centre,
    // beta is 0, gamma 60 degrees, and a right turn exits at yaw 0 - 60 + 90 = 30 degrees. Capping
    // q at 1 keeps acos defined for a point inside the circle.
    const float gamma = std::acos(q);
    const float exitYaw = s._turnRate > 0.0f ? beta - gamma + kHalfPi : beta + gamma - kHalfPi;
    // Measured in the direction of the turn, so the turn time cannot be negative.
    const float turn = s._turnRate > 0.0f ? positiveAngle(exitYaw - yaw) : positiveAngle(yaw - exitYaw);
    s._turnTime = turn / std::fabs(s._turnRate);
    // The bearing from the centre to the start. It has to be set before the exit is evaluated,
    // since the circle is built from this state.
    s._phase = static_cast<float>(safeAtan2(-r.x, -r.y));
    s._exitPose = location(s._startTime + s._turnTime);
    s._exitVelocity = linVelocity(s._startTime + s._turnTime);
  } else {
    // A point straight behind and near: no circle reaches it, so the entity turns on the
    // spot to the bearing and then flies to the point at the speed the nearest circle
    // through it would give.
    s._bankAngle = startRoll;
    s._rollTime = 0.0;
    // Same convention as above: in a right turn the centre lies to the right, so the entity is
    // seen from it at the yaw less a quarter turn.
    s._phase = s._turnRate > 0.0f ? yaw - kHalfPi : yaw + kHalfPi;
    s._turnTime = turnAngle / std::fabs(s._turnRate);
    s._exitPose = location(s._startTime + s._turnTime);
    const float speed = std::fabs(s._turnRate) * std::min(distance / 2.0f, kMaxTurnRadius);
    s._exitVelocity = Vector3(std::sin(bearing), std::cos(bearing), 0.0f).scaled(speed);
  }
  // The height comes from the start height and climb rate, so the exit pose carries only the
  // horizontal position.
  s._exitPose.linVec.z = 0.0f;
  s._rollOutTime = std::fabs(s._bankAngle) / kTurnRollRate;
  Vector3 h = s._targetPoint - s._exitPose.linVec;
  h.z = 0.0f;
  const float flySpeed = Vector3(s._exitVelocity.x, s._exitVelocity.y, 0.0f).length();
  const double straight = flySpeed > 0.0f ? h.length() / flySpeed : 0.0;
  s._endTime = s._startTime + s._turnTime + straight;
  const double trip = s._endTime - s._startTime;
  // The height change is spread over the turn and the straight together: 240 over 6 + 6 seconds is
  // 20 per second.
  s._climbRate = trip > 0.0 ? static_cast<float>(heightChange / trip) : 0.0f;
  // Comes last because it needs the climb rate and end time; location still computes the path at
  // exactly the end time and returns the stored final pose only after it.
  s._finalPose = location(s._endTime);
}

void TurnToPointMotion::stopModelMotion(const SimTime& t) {
  // Read before the end time moves: a stop after arrival then keeps the final pose instead of
  // running on past the point.
  _state._finalPose = location(t);
  _state._endTime = t;
  onMotionStopped();
}

SixDegFreedom TurnToPointMotion::location(const SimTime& t) {
  const TurnToPointMotionState& s = _state;
  if (t > s._endTime) return s._finalPose;
  const double dt = t - s._startTime;
  SixDegFreedom pose;
  if (turning(dt)) {
    pose = turnCircleOf(s, false).pose(dt);
  } else if (s._turnRate != 0.0f) {
    const double e = dt - s._turnTime;
    pose.angVec = s._exitPose.angVec;
    const float exitRoll = s._exitPose.angVec.roll.value();
    // The bank fades linearly: an exit roll of 0.6 with a roll-out of 2 seconds is 0.45 after half
    // a second. A roll-out time of 0 takes the other branch, so nothing divides by zero.
    pose.angVec.roll = Angle(e < s._rollOutTime ? exitRoll - exitRoll * static_cast<float>(e / s._rollOutTime) : 0.0f);
    pose.linVec = s._exitPose.linVec + s._exitVelocity.scaled(static_cast<float>(e));
  } else {
    pose.linVec = s._startLocation + s._exitVelocity.scaled(static_cast<float>(dt));
    pose.angVec = s._startOrientation;
  }
  float keep = 0.0f;
  if (isFlyingKind(_entityKind)) {
    const float v = absVelocity(t);
    if (v != 0.0f) pose.angVec.pitch = Angle(std::sin(linVelocity(t).z / v));
    // Height above the terrain, linear in time through both the turn and the straight.
    keep = s._startLocation.z + static_cast<float>(dt) * s._climbRate;
  }
  return placeOnTerrain(_entityKind, pose, keep);
}

Vector3 TurnToPointMotion::linVelocity(const SimTime& t) {
  if (!(t < _state._endTime)) return zeroVector();
  // Returned as it is, since the vertical part is already in it; the turning case adds the climb
  // rate separately.
  if (_state._turnRate == 0.0f) return _state._exitVelocity;
  const double dt = t - _state._startTime;
  Vector3 v = turning(dt) ? turnCircleOf(_state, false).tangentVelocity(dt) : _state._exitVelocity;
  v.z = _state._climbRate;
  return v;
}

float TurnToPointMotion::absVelocity(const SimTime& t) {
  if (!(t < _state._endTime)) return 0.0f;
  if (_state._turnRate == 0.0f) return _state._exitVelocity.length();
  return Vector3(_state._exitVelocity.x, _state._exitVelocity.y, _state._climbRate).length();
}

Orientation TurnToPointMotion::angVelocity(const SimTime& t) {
  if (!turning(t - _state._startTime)) return zeroOrientation();
  return Orientation(0.0f, 0.0f, _state._turnRate);
}

Vector3 TurnToPointMotion::linAcceleration(const SimTime& t) {
  const double dt = t - _state._startTime;
  if (!turning(dt)) return zeroVector();
  // The speed on the circle is constant, so only the pull toward the centre remains.
  return turnCircleOf(_state, false).centripetalAcceleration(dt);
}
