#include "autopilot/change_heading.h"

#include <algorithm>
#include <cmath>

#include "autopilot/autopilot.h"
#include "autopilot/autopilot_gains.h"
#include "flight/aircraft_motion.h"

namespace {

constexpr int kTransportType = 225;
constexpr float kDegrees = kPiF / 180.0f;
// ChangeHeading2Pt is done within 3.6 degrees.
constexpr float kCoarseTolerance = 0.02f * kPiF;
constexpr float kCoarseBank = 80.0f * kDegrees;
constexpr float kCoarseBankTransport = 30.0f * kDegrees;
// The wings count as level within 0.2 degree of roll.
constexpr float kLevelRoll = 0.2f * kDegrees;
constexpr float kAcuThrottleCap = 0.7f;
constexpr float kFinishThrottle = 0.1f;
constexpr float kGravity = 9.806f;
// The refinement runs on errors above 2 degrees, within the bank window (1 degree, limit].
constexpr float kRefineError = 0.034906585f;
constexpr float kRefineLowBank = kDegrees;
constexpr float kRefineStep = 0.01f * kDegrees;
constexpr float kOnTheLine = 2.0f;
constexpr float kCircleTouches = 1.0f;
constexpr float kFineNoseUp = 2.0f * kDegrees;
constexpr float kFineRudderGain = 0.3f;

float reduced(float radians) { return angleDifference(0.0f, radians); }

float bearingTo(const Vector3& from, const Vector3& to) { return bearingOf(to.x - from.x, to.y - from.y); }

bool isTransport(AircraftMotion* plant) { return plant->aircraftType() == kTransportType; }

}  // namespace

float bearingOf(float dx, float dy) { return dx == 0.0f && dy == 0.0f ? 0.0f : std::atan2(dx, dy); }

LineDistance distanceFromLine(float x, float y, float x1, float y1, float x2, float y2) {
  // In vector form, so that vertical and horizontal lines need no case of their own.
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  const double length2 = dx * dx + dy * dy;
  LineDistance out;
  if (length2 == 0.0) {
    out.footX = x1;
    out.footY = y1;
    out.distance = static_cast<float>(std::hypot(static_cast<double>(x) - x1, static_cast<double>(y) - y1));
    return out;
  }
  const double t = ((x - x1) * dx + (y - y1) * dy) / length2;
  const double fx = x1 + t * dx, fy = y1 + t * dy;
  out.footX = static_cast<float>(fx);
  out.footY = static_cast<float>(fy);
  out.distance = static_cast<float>(std::hypot(x - fx, y - fy));
  return out;
}

// ChangeHeading2Pt ---------------------------------------------------------------------

float ChangeHeading2Pt::bankFor(float error, float yawRate, float gain, float damping, bool transport) {
  const float limit = transport ? kCoarseBankTransport : kCoarseBank;
  const float bank = gain * limit * error / kCoarseBankTransport - damping * yawRate;
  return std::clamp(bank, -limit, limit);
}

void ChangeHeading2Pt::onFirstExecute(SimTime now) {
  if (_freezeHeading != 0) _heading = bearingTo(_plant->linLocation(now), _target.linVec);
}

void ChangeHeading2Pt::execute(SimTime now) {
  ControlLoop::execute(now);
  const SixDegFreedom pose = _plant->location(now);
  if (_freezeHeading == 0) _heading = bearingTo(pose.linVec, _target.linVec);
  const float error = angleDifference(pose.angVec.yaw, _heading);
  if (std::fabs(error) <= kCoarseTolerance) {
    finished(now, 0);
    return;
  }
  const Orientation rates = _plant->angVelocity(now);
  const AutopilotGains& g = gains();
  const float bank = bankFor(error, rates.yaw, g.changeHeadK, g.changeHeadBeta, isTransport(_plant));
  float pitch = pitchStick(now, 0.0f, pose, rates);
  float roll = rollStick(now, bank, pose, rates);
  float throttle = 0.0f;
  groundWatch(now, &roll, &pitch, &throttle, pose, rates, _plant->absVelocity(now), bank);
  sendJoystick(pitch, roll);
}

// ChangeHeading2PtAcu ------------------------------------------------------------------

void ChangeHeading2PtAcu::onFirstExecute(SimTime now) {
  _refineBank = 1;
  if (_freezeHeading != 0) _heading = bearingTo(_plant->linLocation(now), _target.linVec);
  if (_speedGiven == 0) _speed = _plant->absVelocity(now);
  schedule(now, 0.2);
}

float ChangeHeading2PtAcu::refineBank(SimTime now, float bank, float limit, float speed, const SixDegFreedom& pose) {
  const float bank0 = bank;
  const Vector3 q = _plant->linLocation(now);
  const Vector3& t = _target.linVec;
  const Vector3& r = _reference.linVec;
  // The right wing of a level aircraft on the pose's heading.
  const float yaw = pose.angVec.yaw;
  const Vector3 right(std::cos(yaw), -std::sin(yaw), 0.0f);
  const float onLine = distanceFromLine(q.x, q.y, t.x, t.y, r.x, r.y).distance;
  bool leftWindow = true;
  _lastPasses = 0;
  while (std::fabs(bank) > kRefineLowBank && std::fabs(bank) <= limit) {
    ++_lastPasses;
    const float radius = speed * speed / (kGravity * std::fabs(std::tan(bank)));
    const Vector3 centre = q + right.scaled(bank > 0.0f ? radius : -radius);
    const float err = distanceFromLine(centre.x, centre.y, t.x, t.y, r.x, r.y).distance - radius;
    if (std::fabs(err) < kCircleTouches || _lastPasses >= kMaxRefinePasses) {
      leftWindow = false;
      if (onLine < kOnTheLine) bank = bank0;
      break;
    }
    bank += err * kRefineStep;
  }
  if (leftWindow || onLine < kOnTheLine) _refineBank = 0;
  return bank;
}

void ChangeHeading2PtAcu::execute(SimTime now) {
  ControlLoop::execute(now);
  const SixDegFreedom pose = _plant->location(now);
  // A stop condition, when given, ends the turn too (the landing's turns end once their
  // point is passed: beyond it the line to turn onto lies behind).
  if (checkCondition(now, &pose) != 0) {
    schedule(now, kDefaultPeriod);
    sendRudder(0.0f);
    _aligned = 0;
    finished(now, 0);
    return;
  }
  const Orientation rates = _plant->angVelocity(now);
  const float yawRate = rates.yaw;
  const float v = _plant->absVelocity(now);
  const float limit = isTransport(_plant) ? _maxBankTransport : _maxBank;
  if (_freezeHeading == 0) _heading = bearingTo(pose.linVec, _target.linVec);

  float error = angleDifference(pose.angVec.yaw, _heading);
  if (_referenceGiven != 0) {
    // Aim off the bearing by the angle between the line to fly and the bearing.
    Vector3 along = _target.linVec - _reference.linVec;
    Vector3 toTarget = _target.linVec - pose.linVec;
    along.z = toTarget.z = 0.0f;
    const float c = std::clamp(along.normalized().dot(toTarget.normalized()), -1.0f, 1.0f);
    const float s1 = error > 0.0f ? -1.0f : 1.0f;
    const float s = c > 0.0f ? -s1 : s1;
    error = reduced(error - s * std::acos(c));
  }

  // The wings must be level as well: a bank either way fails the roll test.
  const bool wingsLevel = std::fabs(pose.angVec.roll.value()) <= kLevelRoll;
  const bool withinTolerance = std::fabs(error) <= _tolerance;
  if (_aligned != 0 && (withinTolerance || wingsLevel)) {
    schedule(now, kDefaultPeriod);
    finished(now, 0);
    sendRudder(0.0f);
    _aligned = 0;
    const float pitch = pitchStick(now, 0.0f, pose, rates);
    const float roll = rollStick(now, 0.0f, pose, rates);
    sendJoystick(pitch, roll);
    sendThrottle(kFinishThrottle);
    return;
  }
  _aligned = withinTolerance && wingsLevel ? 1 : 0;

  const AutopilotGains& g = gains();
  const float errorDegrees = error / kDegrees;
  if (std::fabs(errorDegrees) > g.delicateYawLim) {
    float bank = std::clamp(g.changeHeadK * limit * error / (kPiF / 6.0f) - g.changeHeadBeta * yawRate, -limit, limit);
    _lastPasses = 0;
    if (_referenceGiven != 0 && _refineBank != 0 && std::fabs(error) > kRefineError)
      bank = refineBank(now, bank, limit, v, pose);
    float throttle = std::min(speedThrottle(&now, _speed, v, &pose.angVec), kAcuThrottleCap);
    sendThrottle(throttle);
    // The nose held the angle of attack above the horizon keeps the flight path level: a
    // level nose sinks the slow, steeply banked turns of the pattern toward the ground.
    float alpha = _plant->alphaAt(now);
    if (!std::isfinite(alpha)) alpha = 0.0f;
    float pitch = pitchStick(now, alpha, pose, rates);
    float roll = rollStick(now, bank, pose, rates);
    Autopilot* pilot = autopilot();
    const std::int32_t command = pilot ? pilot->currentCommand() : 0;
    if (command != 0 && command != APC_GO_HOME) groundWatch(now, &roll, &pitch, &throttle, pose, rates, v, 0.0f);
    sendRudder(0.0f);
    sendJoystick(pitch, roll);
    return;
  }
  // Slow, the nose needs more than the small nose-up to keep the flight path level.
  float fineAlpha = _plant->alphaAt(now);
  if (!std::isfinite(fineAlpha)) fineAlpha = 0.0f;
  const float pitch = pitchStickMirrored(now, std::max(kFineNoseUp, fineAlpha), pose, rates);
  const float roll = rollStick(now, 0.0f, pose, rates);
  sendJoystick(pitch, roll);
  // A limit of 0 from the gains file reaches here only with no error at all.
  const float share = g.delicateYawLim > 0.0f ? errorDegrees / g.delicateYawLim : 0.0f;
  const float rudder = share * g.changeHeadK * kFineRudderGain -
                       yawRate * g.changeHeadBeta * kFineRudderGain;
  sendRudder(std::clamp(rudder, -1.0f, 1.0f));
}
