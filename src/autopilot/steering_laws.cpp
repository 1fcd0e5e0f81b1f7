// The steering laws every loop shares: proportional-plus-rate laws for bank and pitch whose
// pitch output goes through the flight model's own relation of load factor and stick, the
// throttle laws, the ground watch, point steering with its look-at stage, the nose-off
// angle and the intercept heading.
#include <algorithm>
#include <cmath>

#include "autopilot/autopilot.h"
#include "autopilot/autopilot_gains.h"
#include "autopilot/control_loop.h"
#include "flight/aircraft_motion.h"
#include "flight/rotation_matrix.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

constexpr float kPi = kPiF;
constexpr double kKnifeEdge = 9.99999974737875e-06;
constexpr float kGearSpeed = 150.0f;
constexpr float kPushFactor = 1.98f;
constexpr float kNeutralThrottle = 0.7f;
constexpr float kSinkDivisor = 15.0f;
constexpr float kClimbMargin = 7.5f * kPiF / 180.0f;
constexpr float kRecoverySpeed = 250.0f;
constexpr float kNearSteering = 1000.0f;
constexpr float kFarSteering = 1854.0f;
constexpr float kBigRoll = 1.0471975f;
constexpr float kFormationClamp = 30.0f * kPiF / 180.0f;
// A roll rate the laws divide by: a record that gives none (or nonsense) must not make the
// roll command infinite or NaN, so the rate is never taken below this (rad/s).
constexpr float kMinRollRate = 0.01f;
constexpr float kHeightWithoutTerrain = 0.1f;

float signOf(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

float safeAtan2(float y, float x) { return y == 0.0f && x == 0.0f ? 0.0f : std::atan2(y, x); }

float usableRollRate(float rate) { return std::isfinite(rate) && rate > kMinRollRate ? rate : kMinRollRate; }

// The rate term of the roll laws: a fast roll counts half.
float rollRateTerm(float rate, float maxRollRate) {
  return rate >= -kPi && rate <= kPi ? rate * maxRollRate : 0.5f * maxRollRate * rate;
}

bool knifeEdge(float roll) { return std::fabs(std::fabs(roll) - kPi / 2.0f) < kKnifeEdge; }

// The value at x of the line through (x1, y1) and (x2, y2); zero for x1 = x2.
float lineAt(float x, float x1, float y1, float x2, float y2) {
  if (x1 == x2) return 0.0f;
  return (y1 - y2) / (x1 - x2) * (x - x1) + y1;
}

// The load factor a pitch command asks: pull toward MaxG, push toward MinG.
float requestedLoad(float p, float minG, float maxG) {
  return p < 0.0f ? 1.0f + (maxG - 1.0f) * -p : 1.0f + (minG - 1.0f) * p;
}

float terrainHeight(float x, float y) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(x, y) : kHeightWithoutTerrain;
}

bool sightClear(const Vector3& from, const Vector3& to) {
  BrixAPI* terrain = motionTerrain();
  float hx = 0.0f, hy = 0.0f, hz = 0.0f;
  return !terrain || terrain->LineOfSight(from.x, from.y, from.z, to.x, to.y, to.z, &hx, &hy, &hz) != 0;
}

}  // namespace

float ControlLoop::rollStick(SimTime now, Angle desired, const SixDegFreedom& pose, const Orientation& rates) {
  const float a = usableRollRate(_plant->parameter(11, now));
  const float e = angleDifference(pose.angVec.roll, desired);
  const AutopilotGains& g = gains();
  const float u = g.rollK * (e / kPi) / a;
  return std::clamp(u - g.rollBeta * rollRateTerm(rates.roll, a), -1.0f, 1.0f);
}

float ControlLoop::clampedStickForG(float loadFactor, float speed) const {
  return std::clamp(_plant->stickForG(speed, loadFactor), -1.0f, 1.0f);
}

// What both pitch laws share: the clean-up above the gear speed, the stick that holds a
// level turn at the bank, and the proportional-plus-rate command before its shaping.
struct PitchDemand {
  bool knifeEdge = false;
  bool upright = false;
  float speed = 0.0f;
  float levelTurnStick = 0.0f;
  float command = 0.0f;
};

PitchDemand ControlLoop::pitchDemand(SimTime now, Angle desired, const SixDegFreedom& pose, const Orientation& rates) {
  PitchDemand d;
  d.speed = _plant->absVelocity(now);
  Autopilot* pilot = autopilot();
  const std::int32_t command = pilot ? pilot->currentCommand() : 0;
  if (d.speed > kGearSpeed && command != 0 && command != APC_GO_HOME) {
    setGear(&now, 0);
    setFlaps(&now, 0);
    setBrakes(&now, 0);
  }
  const float roll = pose.angVec.roll;
  d.knifeEdge = knifeEdge(roll);
  if (d.knifeEdge) return d;
  const float k = 1.0f / std::cos(roll);
  d.upright = k >= 0.0f;
  d.levelTurnStick = clampedStickForG(k, d.speed);
  const float e = Angle::reduce(desired - pose.angVec.pitch);
  const AutopilotGains& g = gains();
  d.command = 0.5f * g.pitchK * e / kPi - g.pitchBeta * rates.pitch;
  return d;
}

float ControlLoop::pitchStick(SimTime now, Angle desired, const SixDegFreedom& pose, const Orientation& rates) {
  const PitchDemand d = pitchDemand(now, desired, pose, rates);
  if (d.knifeEdge) return 0.0f;
  float p = d.upright ? -d.command : d.command;
  if (p > 0.0f) p *= kPushFactor;
  p = std::clamp(p, -1.0f, 1.0f);
  float s = _plant->stickForG(d.speed, requestedLoad(p, _minG, _maxG));
  if (signOf(s) == signOf(d.levelTurnStick)) s += d.levelTurnStick;
  return std::clamp(s, -1.0f, 1.0f);
}

// The sign change and the push factor after the conversion through the load factor.
float ControlLoop::pitchStickMirrored(SimTime now, Angle desired, const SixDegFreedom& pose, const Orientation& rates) {
  const PitchDemand d = pitchDemand(now, desired, pose, rates);
  if (d.knifeEdge) return 0.0f;
  const float p = std::clamp(d.command, -1.0f, 1.0f);
  float s = _plant->stickForG(d.speed, requestedLoad(p, _minG, _maxG));
  if (d.upright) s = -s;
  if (s > 0.0f) s *= kPushFactor;
  if (signOf(s) == signOf(d.levelTurnStick)) s += d.levelTurnStick;
  return std::clamp(s, -1.0f, 1.0f);
}

namespace {

float throttleLaw(AircraftMotion* plant, SimTime time, float wanted, float current, const Orientation& attitude,
                  float k, float beta) {
  Vector3 body;
  RotationMatrix(attitude.pitch, attitude.roll, attitude.yaw).transform(plant->linAcceleration(time), body);
  const float t = kNeutralThrottle + 0.005f * k * (wanted - current) - 0.02f * beta * body.y;
  return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : kNeutralThrottle;
}

}  // namespace

float ControlLoop::speedThrottle(const SimTime* time, float wanted, float current, const Orientation* attitude) const {
  const AutopilotGains& g = gains();
  return throttleLaw(_plant, *time, wanted, current, *attitude, g.speedK, g.speedBeta);
}

float ControlLoop::taxiThrottle(const SimTime* time, float wanted, float current, const Orientation* attitude) const {
  const AutopilotGains& g = gains();
  return throttleLaw(_plant, *time, wanted, current, *attitude, g.speedTaxiK, g.speedTaxiBeta);
}

std::int32_t ControlLoop::groundWatch(SimTime now, float* roll, float* pitch, float* throttle,
                                      const SixDegFreedom& pose, const Orientation& rates, float speed, float) {
  Autopilot* pilot = autopilot();
  if (!pilot || pilot->groundWatchEnabled() == 0) return 0;
  const AutopilotGains& g = gains();
  const Vector3 v = _plant->linVelocity(now);
  // A sinking aircraft looks further ahead.
  const float lookAhead = g.watchGroundDeltaTime + std::max(0.0f, -v.z / kSinkDivisor);
  const Vector3 predicted = _plant->linLocation(now) + v.scaled(lookAhead);
  const float safe = terrainHeight(predicted.x, predicted.y) + g.hAboveGround;
  if (safe < predicted.z && sightClear(pose.linVec, predicted)) return 0;
  *roll = rollStick(now, 0.0f, pose, rates);
  const Vector3 climb(predicted.x - pose.linVec.x, predicted.y - pose.linVec.y, safe - pose.linVec.z);
  const float elevation = safeAtan2(climb.z, std::hypot(climb.x, climb.y));
  *pitch = pitchStick(now, Angle(std::max(0.0f, elevation + kClimbMargin)), pose, rates);
  *throttle = std::max(*throttle, speedThrottle(&now, kRecoverySpeed, speed, &pose.angVec));
  return 1;
}

void ControlLoop::steerToPoint(const SixDegFreedom& pose, const Orientation& rates, const SixDegFreedom& target,
                               std::int32_t rollMode, float speed, float* pitch, float* roll) {
  const Vector3 d = target.linVec - pose.linVec;
  const float dist = d.length();
  if (!(dist > 0.0f)) return;
  const Vector3 unit = d.scaled(1.0f / dist);
  // The direction in the aircraft's axes: yaw, pitch and roll undone in that order.
  const float yaw = pose.angVec.yaw, pitchAngle = pose.angVec.pitch, bank = pose.angVec.roll;
  const Vector3 a(unit.x * std::cos(yaw) - unit.y * std::sin(yaw), unit.x * std::sin(yaw) + unit.y * std::cos(yaw),
                  unit.z);
  const Vector3 b(a.x, a.y * std::cos(pitchAngle) + a.z * std::sin(pitchAngle),
                  -a.y * std::sin(pitchAngle) + a.z * std::cos(pitchAngle));
  const Vector3 u(b.x * std::cos(bank) - b.z * std::sin(bank), b.y, b.x * std::sin(bank) + b.z * std::cos(bank));

  float el = safeAtan2(u.z, std::hypot(u.x, u.y));
  if (u.y < 0.0f) el = kPi - el;
  const float off = std::acos(std::clamp(u.y, -1.0f, 1.0f));
  const AutopilotGains& g = gains();
  float phi = 0.0f;
  if (off >= g.changeRollCone) {
    // Far off the nose: roll the target into the lift plane first.
    phi = safeAtan2(u.x, u.z);
    if (std::fabs(phi) > kBigRoll) el = 0.0f;
  } else {
    const float az = safeAtan2(u.x, u.y);
    const float rd = angleDifference(bank, target.angVec.roll);
    const float noChange = g.noChangeRollCone, change = g.changeRollCone;
    switch (rollMode) {
      case 1:
        if (dist >= kFarSteering)
          phi = -bank;
        else if (az >= noChange)
          phi = std::min(lineAt(az, noChange, rd, change, g.slowConeRollK), kPi / 2.0f);
        else if (az <= -noChange)
          phi = std::max(lineAt(az, -noChange, rd, -change, -g.slowConeRollK), -kPi / 2.0f);
        else
          phi = rd;
        break;
      case 2:
        if (std::fabs(az) >= noChange)
          phi = signOf(az) * std::min(kPi / 2.0f, lineAt(std::fabs(az), noChange, 0.0f, change, g.slowConeRollK));
        else if (dist < kNearSteering)
          phi = rd;
        else if (dist <= kFarSteering)
          phi = 0.0f;
        else
          phi = -bank;
        break;
      case 3: phi = -bank; break;
      case 4: phi = std::clamp(rd - 2.0f * az, -kFormationClamp, kFormationClamp); break;
      default: phi = 0.0f; break;
    }
  }
  _noseOnTarget = off <= g.noseOnTargetAng ? 1 : 0;
  lookAt(pose, rates, Angle::reduce(phi), Angle::reduce(el), speed, pitch, roll);
}

void ControlLoop::lookAt(const SixDegFreedom& pose, const Orientation& rates, float bankChange, float pitchChange,
                         float speed, float* pitch, float* roll) {
  *roll = 0.0f;
  *pitch = 0.0f;
  const float a = usableRollRate(_plant->parameter(11, 0.0));
  const AutopilotGains& g = gains();
  const float u = g.dogChaseRollK * (bankChange / kPi) / a;
  *roll = std::clamp(u - g.dogChaseRollBeta * rollRateTerm(rates.roll, a), -1.0f, 1.0f);
  float p = -(0.5f * g.lookAtK * pitchChange / kPi - g.lookAtBeta * rates.pitch);
  if (p > 0.0f) p *= kPushFactor;
  p = std::clamp(p, -1.0f, 1.0f);
  *pitch = _plant->stickForG(speed, requestedLoad(p, _minG, _maxG));
  const float bank = pose.angVec.roll;
  if (!knifeEdge(bank)) {
    const float g0 = clampedStickForG(1.0f / std::cos(bank), speed);
    if (signOf(*pitch) == signOf(g0)) *pitch += g0;
  }
  *pitch = std::clamp(*pitch, -1.0f, 1.0f);
}

float noseOffAngle(const SixDegFreedom* pose, const Vector3* point) {
  Vector3 forward;
  RotationMatrix(pose->angVec.pitch, pose->angVec.roll, pose->angVec.yaw)
      .transformBack(Vector3(0.0f, 1.0f, 0.0f), forward);
  Vector3 d(point->x - pose->linVec.x, point->y - pose->linVec.y, 0.0f);
  if (d.length() > 0.0f) d = d.normalized();
  return std::acos(std::clamp(forward.dot(d), -1.0f, 1.0f));
}

void ControlLoop::interceptHeading(SimTime now, float x, float y, float z, float, float, float, ModelMotion* target,
                                   float speed, float* heading, float* speedOut, float* horizontal) const {
  const Vector3 p = target->linLocation(now);
  const Vector3 v = target->linVelocity(now);
  const Vector3 dh(p.x - x, p.y - y, 0.0f);
  const float h = dh.length();
  *horizontal = h;
  const float s = std::fabs(speed);
  Vector3 course;
  if (!(h > 0.0f)) {
    // Right above or below the target no bearing exists: fly the target's own course.
    course = v;
    *speedOut = s;
  } else {
    const Vector3 n = dh.scaled(-1.0f / h);
    const float c = n.dot(v);
    const float q = s * s - (v.lengthSquared() - c * c);
    if (q > 0.0f && (c > 0.0f || std::fabs(c) <= std::sqrt(q))) {
      float bearing = std::acos(std::clamp(dh.x / h, -1.0f, 1.0f));
      if (dh.y < 0.0f) bearing = -bearing;
      float lead = std::acos(std::clamp(std::sqrt(q) / s, -1.0f, 1.0f));
      if (v.cross(n).z < 0.0f) lead = -lead;
      course = Vector3(s * std::cos(bearing + lead), s * std::sin(bearing + lead), 0.0f);
      *speedOut = s;
    } else {
      // No intercept course: aim where the target will be when the aircraft has covered
      // the distance at its own speed, a lead of distance / speed seconds (dh / s).
      *speedOut = 2.0f * s;
      const float leadTime = s > 0.0f ? h / s : 0.0f;
      course = p + v.scaled(leadTime) - Vector3(x, y, z);
    }
  }
  *heading = Angle(safeAtan2(course.x, course.y)).value();
}
