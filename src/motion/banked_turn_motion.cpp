/*
 * Plans a level turn once at the start and answers the later queries from that plan.
 * setMotionParams must come first; startModelMotion then fixes the direction, the turn time and
 * the pose and velocity at the end of the turn. The queries choose by elapsed time: the circle
 * while turning, the exit values afterwards. A turn rate of zero stands for straight flight from
 * the start.
 */
#include "motion/banked_turn_motion.h"

#include <cmath>

namespace {
const float kPi = Angle::makeRaw(kPiF).value();
const float kHalfPi = kPi / 2.0f;
}  // namespace

void BankedTurnMotion::setMotionParams(float turnRate, float headingDegrees) {
  _state._turnRate = turnRate;
  _state._targetYaw = headingDegrees * kPi / 180.0f;
  _state._endTime = kSimTimeNever;
}

void BankedTurnMotion::startModelMotion(const SimTime& t, const Vector3& at, const Orientation& orientation,
                                        const Vector3& velocity) {
  BankedTurnMotionState& s = _state;
  s._startTime = t;
  s._startLocation = at;
  s._startOrientation = Orientation(0.0f, orientation.roll.value(), orientation.yaw.value());
  const Vector3 h(velocity.x, velocity.y, 0.0f);
  s._speed = h.length();
  liftLowFlyer();
  // A moving entity turns from its direction of travel; the yaw passed in counts only without
  // horizontal speed.
  if (s._speed > 0.0f) s._startOrientation.yaw = Angle(static_cast<float>(safeAtan2(h.x, h.y)));
  const float yaw = s._startOrientation.yaw.value();
  const float startRoll = s._startOrientation.roll.value();
  float angle = 0.0f;
  float sign = 1.0f;
  shorterTurn(s._targetYaw - yaw, angle, sign);
  // From here on the sign of the rate is the turn direction, so a positive rate has to be set
  // again before each start.
  s._turnRate *= sign;
  if (angle == 0.0f) s._turnRate = 0.0f;
  if (s._turnRate == 0.0f) {
    s._exitVelocity = s._speed != 0.0f ? h : Vector3();
  } else {
    s._turnTime = angle / std::fabs(s._turnRate);
    if (s._speed > 0.0f) {
      planTurnCircle(s, h, s._startLocation);
      // Needs the circle and the turn time from above. turning counts the end instant as part of
      // the turn, so the circle answers here and not the exit pose still being filled.
      s._exitPose = location(s._startTime + s._turnTime);
      s._exitVelocity = linVelocity(s._startTime + s._turnTime);
      s._rollOutTime = std::fabs(s._bankAngle) / kTurnRollRate;
    } else {
      // The phase lies a quarter turn behind the yaw for a positive rate and ahead of it for a
      // negative one: yaw 2.0 gives 0.43 or 3.57.
      s._phase = s._turnRate > 0.0f ? yaw - kHalfPi : yaw + kHalfPi;
      Orientation exit = s._startOrientation;
      exit.yaw = Angle(s._targetYaw);
      s._exitPose = SixDegFreedom{s._startLocation, exit};
      s._bankAngle = startRoll;
      s._rollTime = 0.0;
    }
  }
  onMotionStarted();
}

SixDegFreedom BankedTurnMotion::location(const SimTime& t) {
  const double dt = t - _state._startTime;
  SixDegFreedom pose;
  if (turning(dt)) {
    pose = turnCircleOf(_state).pose(dt);
  } else if (_state._turnRate != 0.0f) {
    const double e = dt - _state._turnTime;
    pose = _state._exitPose;
    if (_state._speed > 0.0f) {
      const float exitRoll = _state._exitPose.angVec.roll.value();
      // The bank fades linearly while the entity already flies straight: an exit roll of 0.6 with
      // a roll-out time of 2 s is down to 0.45 after 0.5 s.
      const float roll =
          e < _state._rollOutTime ? exitRoll - exitRoll * static_cast<float>(e / _state._rollOutTime) : 0.0f;
      pose.angVec.roll = Angle(roll);
      pose.linVec = _state._exitPose.linVec + _state._exitVelocity.scaled(static_cast<float>(e));
    }
  } else {
    pose.linVec = _state._startLocation + _state._exitVelocity.scaled(static_cast<float>(dt));
    pose.angVec = _state._startOrientation;
  }
  return placeOnTerrain(_entityKind, pose, keptHeight());
}

Vector3 BankedTurnMotion::linVelocity(const SimTime& t) {
  const double dt = t - _state._startTime;
  if (turning(dt)) return turnCircleOf(_state).tangentVelocity(dt);
  return _state._exitVelocity;
}

// The motion answers its turn rate as long as it has one, also once the heading is
// reached and the entity flies straight; a turn that needed no heading change has none.
Orientation BankedTurnMotion::angVelocity(const SimTime&) {
  if (_state._turnRate == 0.0f) return zeroOrientation();
  return Orientation(0.0f, 0.0f, _state._turnRate);
}

Vector3 BankedTurnMotion::linAcceleration(const SimTime& t) {
  const double dt = t - _state._startTime;
  if (!turning(dt)) return zeroVector();
  return turnCircleOf(_state).centripetalAcceleration(dt);
}
