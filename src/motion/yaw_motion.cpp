/*
 * Turns a unit on the spot, either to a fixed azimuth or after a target. In azimuth mode
 * startModelMotion() plans the turn once, and location() and angVelocity() evaluate it from the
 * start time. Otherwise they extrapolate from the yaw, rate and acceleration stored by the last
 * cyclicStateUpdate(), which a repeating event calls while a target is tracked. Parameters and
 * target must be set before the start, because the start reads them to choose the mode and
 * schedule the event.
 */
#include "motion/yaw_motion.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "motion/kinematic_motion.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"

namespace {

const float kPi = Angle::makeRaw(kPiF).value();
// The azimuth turn's clock runs at most this long.
constexpr double kLongestTurn = 3600.0;

// Aims the motion again each time it fires. A clone points to the same motion.
class yawStateUpdateEvent final : public SimEvent {
 public:
  explicit yawStateUpdateEvent(YawMotion* motion) : _motion(motion) {}
  void execute() override { _motion->cyclicStateUpdate(currentSimTime()); }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<yawStateUpdateEvent>(_motion); }
  std::string describe() const override {
    return describeEventClass("..\\GlobalSimIncludes\\mmt.YawMotion", "yawStateUpdateEvent");
  }

 private:
  YawMotion* _motion;  // the motion cancels this event before it goes
};

}  // namespace

// The scheduled event holds a plain pointer to this motion, so it must not outlive it.
YawMotion::~YawMotion() { cancelUpdateEvent(); }

void YawMotion::cancelUpdateEvent() {
  if (_updateEventId != 0) cancelSimEvent(_updateEventId);
  // Zero stands for no event, and turnedSinceUpdate() relies on it to know that no further aim
  // will come.
  _updateEventId = 0;
}

void YawMotion::setMotionParams(CEntity* target, int mode, float azimuthDegrees, float maxYawRate, float yawAccel,
                                double updatePeriod) {
  _state._yawMode = mode;
  // The azimuth comes in degrees and is kept in radians: 90 becomes about 1.571.
  _state._targetYaw = azimuthDegrees * kPi / 180.0f;
  _state._maxYawRate = maxYawRate;
  _state._yawAccelLimit = yawAccel;
  _state._updatePeriod = updatePeriod;
  if (mode == YawMode::kTarget) setTarget(entityKeyOf(target));
}

void YawMotion::setTarget(std::uint32_t targetKey) {
  _targetKey = targetKey;
  // Key 0 means no target, so passing it drops the current one.
  _hasTarget = _targetKey != 0 ? 1 : 0;
  _targetIsRadid = isPlayerAircraftKey(_targetKey) ? 1 : 0;
}

void YawMotion::faceTarget(CEntity* target) { faceTargetKey(entityKeyOf(target)); }

void YawMotion::faceTargetKey(std::uint32_t targetKey) {
  // The null target passed here clears the key, so the real key has to be set after this call.
  setMotionParams(nullptr, YawMode::kTarget, 0.0f, kCombatYawRate, kCombatYawAccel, kCombatPeriod);
  setTarget(targetKey);
}

// Moves only the start time; pose, rates and any scheduled event stay as they are.
void YawMotion::startModelMotion(const SimTime& t) { _state._startTime = t; }

void YawMotion::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  startModelMotion(t, pose.linVec, pose.angVec, velocity);
}

float YawMotion::aimDifference(const SimTime& t) {
  // The player's aircraft answers through its motion unit like any other target.
  Vector3 aim;
  if (_hasTarget) {
    if (MMotion* target = motionOfKey(_targetKey)) aim = target->location(t).linVec;
  }
  // The bearing counts from the +y axis towards +x, so x comes first: an aim point straight along
  // +x gives pi/2. The difference is not wrapped here; callers pass it to shorterTurn(). Location
  // and orientation in the state must be current before the call.
  const float bearing = static_cast<float>(safeAtan2(aim.x - _state._location.x, aim.y - _state._location.y));
  return bearing - _state._orientation.yaw.value();
}

void YawMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                 const Vector3&) {
  YawMotionState& s = _state;
  s._startTime = t;
  s._location = location;
  s._orientation = orientation;
  s._lastUpdateTime = t;
  s._yawRate = 0.0f;
  s._yawAccel = 0.0f;
  float d = 0.0f;
  if (tracking()) {
    // A restart would otherwise leave the earlier event running beside the new one, with its id
    // lost.
    cancelUpdateEvent();
    // A period the scheduler would not repeat still aims again at its shortest period.
    const SimTime period = std::max(s._updatePeriod, kMinimumEventPeriod);
    _updateEventId = scheduleSimEvent(std::make_unique<yawStateUpdateEvent>(this), t, period);
    d = aimDifference(t);
  } else if (s._yawMode != YawMode::kTarget) {
    d = s._targetYaw - orientation.yaw.value();
  }
  float angle = 0.0f;
  shorterTurn(d, angle, s._turnSign);
  s._onTarget = angle <= kOnTargetAngle ? 1 : 0;
  // Time to reach the largest rate: 0.5 rad/s at 0.25 rad/s² takes 2 s.
  s._accelDuration = limitedTurn() ? s._maxYawRate / s._yawAccelLimit : 0.0;
  if (s._yawMode == YawMode::kAzimuth || tracking()) {
    if (!limitedTurn()) {
      // Without an acceleration or a largest rate the azimuth is taken at once.
      s._endTime = s._yawMode == YawMode::kAzimuth ? t : kSimTimeNever;
    } else {
      // Angle covered while speeding up. With the 2 s from 0.5 rad/s and 0.25 rad/s² it is 0.25 *
      // 4 / 2 = 0.5 rad.
      const double accelAngle = s._yawAccelLimit * s._accelDuration * s._accelDuration / 2.0;
      if (accelAngle >= angle) {
        // The turn ends before the largest rate is reached: 0.32 rad at 0.25 rad/s² takes
        // sqrt(0.64 / 0.25) = 1.6 s.
        s._endTime = t + std::sqrt(2.0 * angle / s._yawAccelLimit);
      } else {
        // The rest is turned at the largest rate, with no slowing phase: 1.5 rad takes 2 + (1.5 -
        // 0.5) / 0.5 = 4 s.
        s._endTime = t + s._accelDuration + (angle - accelAngle) / s._maxYawRate;
      }
    }
  } else {
    cyclicStateUpdate(t);
    s._endTime = kSimTimeNever;
  }
}

void YawMotion::cyclicStateUpdate(const SimTime& now) {
  YawMotionState& s = _state;
  // Rate and pose are both extrapolated from the previous update, so they are read before that
  // state changes. The rate comes first because it can depend on the stored yaw that the next line
  // replaces.
  const float omega = angVelocity(now).yaw.value();
  s._orientation = location(now).angVec;
  const float d = aimDifference(now);
  // Built as current yaw plus difference, so that turnedSinceUpdate() can measure what is left to
  // turn.
  s._targetYaw = s._orientation.yaw.value() + d;
  float angle = 0.0f;
  shorterTurn(d, angle, s._turnSign);
  const double T = s._updatePeriod;
  if (angle <= kOnTargetAngle) {
    s._onTarget = 1;
    s._yawRate = 0.0f;
    s._yawAccel = 0.0f;
  } else if (!(T > 0.0) || !(s._yawAccelLimit > 0.0f)) {
    // No period to close the difference in, or no acceleration limit: it turns at once.
    s._orientation.yaw = Angle(s._targetYaw);
    s._onTarget = 1;
    s._yawRate = 0.0f;
    s._yawAccel = 0.0f;
  } else {
    // Solves angle = omega * T + a * T² / 2 for a, so the difference closes in one period. With
    // angle 0.4, T = 2 and omega 0.1, a is 2 * (0.2 - 0.1) / 2 = 0.1, and 0.2 + 0.2 gives 0.4
    // again.
    float a = static_cast<float>(2.0 * (s._turnSign * angle / T - omega) / T);
    // A difference too large for the limit is closed over several updates.
    if (std::fabs(a) >= s._yawAccelLimit) a = a > 0.0f ? s._yawAccelLimit : -s._yawAccelLimit;
    s._onTarget = 0;
    s._yawRate = omega;
    s._yawAccel = a;
  }
  // The stored yaw, rate and acceleration now count from this time; it must change together with
  // them, or the turn already made would be added twice.
  s._lastUpdateTime = now;
  notifyChanged();
}

float YawMotion::turnedSinceUpdate(const SimTime& t, bool* reached) const {
  const YawMotionState& s = _state;
  const double dt = t - s._lastUpdateTime;
  float turned = static_cast<float>(s._yawRate * dt + s._yawAccel * dt * dt / 2.0);
  if (reached) *reached = false;
  if (_updateEventId == 0) {
    // No update will aim again: the turn ends at the last aim instead of running on.
    const float rest = std::fabs(wrapAngleDifference(s._orientation.yaw.value(), s._targetYaw));
    // With 0.3 rad left and 0.35 rad computed, the turn is cut to 0.3 and reported as reached,
    // which makes angVelocity() return zero.
    if (std::fabs(turned) >= rest) {
      turned = turned > 0.0f ? rest : -rest;
      if (reached) *reached = true;
    }
  }
  return turned;
}

SixDegFreedom YawMotion::location(const SimTime& t) {
  const YawMotionState& s = _state;
  SixDegFreedom pose{s._location, s._orientation};
  if (t == s._startTime) return pose;
  const float yaw0 = s._orientation.yaw.value();
  float yaw = yaw0;
  if (s._yawMode == YawMode::kAzimuth) {
    // A time before the start counts as the start itself, so the turn never runs backwards from
    // its first yaw.
    const double tau = std::clamp(t - s._startTime, 0.0, kLongestTurn);
    if (t >= s._endTime) {
      // Taking the azimuth itself leaves no rounding remainder from the phases.
      yaw = s._targetYaw;
    } else if (tau < s._accelDuration) {
      yaw = yaw0 + static_cast<float>(s._turnSign * s._yawAccelLimit * tau * tau / 2.0);
    } else {
      const double T = s._accelDuration;
      // The ramp's full angle plus the part at constant rate: in the 4 s example, 3 s after the
      // start gives 1 * 0.5 + 0.5 = 1.0 rad.
      yaw = yaw0 + static_cast<float>(s._turnSign * ((tau - T) * s._maxYawRate + s._yawAccelLimit * T * T / 2.0));
    }
  } else {
    yaw = yaw0 + turnedSinceUpdate(t);
  }
  pose.angVec.yaw = Angle(yaw);
  return pose;
}

Orientation YawMotion::angVelocity(const SimTime& t) {
  const YawMotionState& s = _state;
  float omega = 0.0f;
  if (s._yawMode == YawMode::kAzimuth) {
    if (t < s._endTime) {
      const double tau = std::clamp(t - s._startTime, 0.0, kLongestTurn);
      // The rate climbs linearly, then holds, and drops straight to zero at the end time.
      omega = tau < s._accelDuration ? static_cast<float>(s._turnSign * s._yawAccelLimit * tau)
                                     : s._turnSign * s._maxYawRate;
    }
  } else {
    bool reached = false;
    turnedSinceUpdate(t, &reached);
    if (!reached) {
      omega = static_cast<float>(s._yawRate + s._yawAccel * (t - s._lastUpdateTime));
      if (std::fabs(omega) > s._maxYawRate) omega = omega > 0.0f ? s._maxYawRate : -s._maxYawRate;
    }
  }
  return Orientation(0.0f, 0.0f, omega);
}

Orientation YawMotion::angAcceleration(const SimTime& t) {
  const YawMotionState& s = _state;
  if (s._yawMode != YawMode::kAzimuth) return Orientation(0.0f, 0.0f, s._yawAccel);
  const double tau = std::clamp(t - s._startTime, 0.0, kLongestTurn);
  if (t < s._endTime && tau < s._accelDuration) return Orientation(0.0f, 0.0f, s._turnSign * s._yawAccelLimit);
  return zeroOrientation();
}

void YawMotion::stopModelMotion(const SimTime& t) {
  // The pose must be taken first, since it is computed from the start time and rates overwritten
  // below.
  const SixDegFreedom p = location(t);
  YawMotionState& s = _state;
  s._startTime = t;
  s._location = p.linVec;
  s._orientation = p.angVec;
  // A stopped motion holds the heading it had.
  s._yawAccel = 0.0f;
  s._yawRate = 0.0f;
  s._lastUpdateTime = t;
  // With the held heading as target and t as end time, both ways of evaluating the yaw stay at
  // this heading.
  s._targetYaw = p.angVec.yaw.value();
  s._endTime = t;
  // A pending update would aim again and set the stopped motion turning.
  cancelUpdateEvent();
  _targetKey = 0;
  _hasTarget = 0;
}

void YawMotion::initNonStateMemebers() {
  _targetKey = 0;
  _targetIsRadid = 0;
  _hasTarget = 0;
  cancelUpdateEvent();
}

void YawMotion::freezeMotion(const SimTime& t) { _state._freezeTime = t; }

void YawMotion::resumeMotion(const SimTime& t) {
  // Shifting the times by the pause keeps the elapsed time: started at 8, frozen at 10 and resumed
  // at 14, the start becomes 12 and 2 s have passed, as before.
  const SimTime frozen = t - _state._freezeTime;
  _state._startTime += frozen;
  _state._lastUpdateTime += frozen;
  _state._endTime += frozen;
}

Vector3 YawMotion::linVelocity(const SimTime&) { return zeroVector(); }
Vector3 YawMotion::linAcceleration(const SimTime&) { return zeroVector(); }
float YawMotion::absVelocity(const SimTime&) { return 0.0f; }
int YawMotion::inMotion(const SimTime&) { return 1; }
// Answers from the last start or update; the time passed in is not used.
int YawMotion::goodFireConditions(const SimTime&) { return _state._onTarget; }
SimTime YawMotion::lastTimeToUse() { return kSimTimeNever; }
SimTime YawMotion::timeLeftToUse(const SimTime&) { return kSimTimeNever; }
SimTime YawMotion::timeToPass(const SimTime&, float) { return kSimTimeNever; }
