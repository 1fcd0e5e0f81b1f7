/*
 * Turns the position and motion of a target aircraft into stick and throttle commands for a chase,
 * a low intercept course, and a sequence of climb, intercept and chase. Himmelman::init queues the
 * other two loops behind a climb, and its execute keeps the climb height in step with the terrain.
 * The target is found again from its key on each tick instead of being kept as a pointer, so a
 * target that has gone ends the loop. The static functions hold the arithmetic and touch no loop
 * state.
 */
#include "autopilot/dog_chase.h"

#include <algorithm>
#include <cmath>

#include "autopilot/attack_support.h"
#include "autopilot/autopilot_gains.h"
#include "flight/aircraft_motion.h"
#include "motion/mmotion.h"
#include "motion/model_motion.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

// The speed margin over the target's that closes from far away: 100 kt per 1854 m.
constexpr float kFarClosure = 0.027762795f;
constexpr float kClosureSpeed = 51.47222f;
constexpr float kClosureRange = 1854.0f;
constexpr float kRollLimit = 4.0f * kPiF / 9.0f;
constexpr float kHeadingScale = kPiF / 6.0f;
constexpr float kLookAheadShiftDivisor = 15.0f;
constexpr float kHiddenClimb = kPiF / 12.0f;
constexpr float kNoDescentBank = 0.34907f;
constexpr float kClimbRetarget = 200.0f;
constexpr float kClimbLowest = -100.0f;
constexpr float kClimbHighest = 3200.0f;
constexpr float kStartClimbHighest = 3000.0f;

// The test also catches a negative zero x, for which atan2(0, -0) would give pi instead of 0.
float atan2OrZero(float y, float x) { return y == 0.0f && x == 0.0f ? 0.0f : std::atan2(y, x); }

// Without a terrain the sight counts as clear. The three h values are there because LineOfSight
// wants somewhere to write; they are not read.
bool sightClear(const Vector3& from, const Vector3& to) {
  BrixAPI* terrain = motionTerrain();
  float hx = 0.0f, hy = 0.0f, hz = 0.0f;
  return !terrain || terrain->LineOfSight(from.x, from.y, from.z, to.x, to.y, to.z, &hx, &hy, &hz) != 0;
}

}  // namespace

// Dogchase ---------------------------------------------------------------------------------

Vector3 Dogchase::aimPoint(const SixDegFreedom& target, float range, float distanceBehind) {
  if (range < kNearRange) return target.linVec;
  return target.linVec - attackloops::unitOrZero(attackloops::forwardOf(target.angVec)).scaled(distanceBehind);
}

// Beyond 1000 m the margin grows with range: at 2000 m it is about 55.5 m/s over the target's
// speed. Closer in, the result stays 0 unless the target lies ahead along its own direction of
// flight, so an aircraft that has overshot is told to slow down.
float Dogchase::speedToHold(const Vector3& ownVelocity, const Vector3& targetVelocity, const Vector3& lineOfSight,
                            float distanceBehind) {
  const float d = lineOfSight.length();
  const float targetSpeed = targetVelocity.length();
  float u = 0.0f;
  if (d > kNearRange) {
    u = targetSpeed + kFarClosure * d;
  } else if (lineOfSight.dot(targetVelocity) > 0.0f) {
    // 0 at the distance behind, 100 kt at 1854 m: the closure that settles on the slot.
    float a = 0.0f, b = 0.0f;
    // The line a * d + b is 0 at distanceBehind and 51.47 m/s at 1854 m. With 500 m behind, a is
    // about 0.038 and b about -19, so a range of 1000 m adds about 19 m/s. If both distances are
    // equal the slope would divide by zero, so a and b stay 0.
    if (distanceBehind != kClosureRange) {
      a = -kClosureSpeed / (distanceBehind - kClosureRange);
      b = -distanceBehind * a;
    }
    // The share of the target's speed along the own course; without an own speed there is
    // no course yet, and the whole of it counts.
    const float ownSpeed = ownVelocity.length();
    const float product = ownSpeed * targetSpeed;
    const float along = product > 0.0f ? targetVelocity.dot(ownVelocity) / product : 1.0f;
    u = along * (targetSpeed + a * d + b);
  }
  // A value that is not finite becomes 0 here, because std::max alone would not reliably filter
  // out a NaN.
  return std::isfinite(u) ? std::max(u, 0.0f) : 0.0f;
}

void Dogchase::execute(SimTime now) {
  ControlLoop::execute(now);
  sendLeadPoint(&now);
  const SixDegFreedom pose = _plant->location(now);
  const Vector3 velocity = _plant->linVelocity(now);
  const float speed = velocity.length();
  if (checkCondition(now, &pose) != 0) {
    finished(now, 0);
    return;
  }
  MMotion* target = attackloops::targetMotion(_arg);
  if (!target) {
    finished(now, 0);
    return;
  }
  const Orientation rates = _plant->angVelocity(now);
  const SixDegFreedom targetPose = target->location(now);
  const Vector3 line = targetPose.linVec - pose.linVec;
  const AutopilotGains& g = gains();
  // The aim point depends on the full distance to the target, height included, and it carries the
  // target's attitude along to the steering law.
  const SixDegFreedom aim{aimPoint(targetPose, line.length(), g.distanceBehindTarget), targetPose.angVec};
  float pitch = 0.0f, roll = 0.0f;
  steerToPoint(pose, rates, aim, 1, speed, &pitch, &roll);
  const float wanted = speedToHold(velocity, target->linVelocity(now), line, g.distanceBehindTarget);
  float throttle = speedThrottle(&now, wanted, speed, &pose.angVec);
  // The ground watch receives the commands by pointer and runs before they are sent, so a
  // correction it makes goes out on the same tick.
  groundWatch(now, &roll, &pitch, &throttle, pose, rates, speed, 0.0f);
  sendJoystick(pitch, roll);
  sendThrottle(throttle);
}

// Fly2ImpactPt ------------------------------------------------------------------------------

float Fly2ImpactPt::bankTarget(float headingError, float yawRate, float gainK, float gainBeta) {
  const float bank = headingError / kHeadingScale * gainK * kRollLimit - yawRate * gainBeta;
  return std::clamp(bank, -kRollLimit, kRollLimit);
}

void Fly2ImpactPt::execute(SimTime now) {
  ControlLoop::execute(now);
  const SixDegFreedom pose = _plant->location(now);
  if (checkCondition(now, &pose) != 0) {
    finished(now, 0);
    return;
  }
  MMotion* target = attackloops::targetMotion(_arg);
  if (!target) {
    finished(now, 0);
    return;
  }
  const Vector3 velocity = _plant->linVelocity(now);
  const float speed = velocity.length();
  float heading = 0.0f, wanted = 0.0f, horizontal = 0.0f;
  interceptHeading(now, pose.linVec.x, pose.linVec.y, pose.linVec.z, 0.0f, 0.0f, 0.0f, target->currentMotion(), speed,
                   &heading, &wanted, &horizontal);
  // Within 22248 m horizontally the speed worked out for the intercept is ignored in favour of
  // full throttle.
  const float throttle = horizontal < kFullThrottleRange ? 1.0f : speedThrottle(&now, wanted, speed, &pose.angVec);
  const Orientation rates = _plant->angVelocity(now);
  const AutopilotGains& g = gains();
  const float bank = bankTarget(angleDifference(pose.angVec.yaw, heading), rates.yaw, g.changeHeadK, g.changeHeadBeta);
  float roll = rollStick(now, bank, pose, rates);
  // The terrain 333 m below a point the look-ahead time ahead, shifted by the climb rate.
  const Vector3 q = _plant->linLocation(now) + velocity.scaled(g.watchGroundDeltaTime);
  const float shift = velocity.z / kLookAheadShiftDivisor;
  const Vector3 ahead(q.x + shift, q.y + shift, attackloops::groundAt(q.x + shift, q.y + shift) + kClearance);
  float climb = 0.0f;
  if (sightClear(pose.linVec, ahead)) {
    climb = atan2OrZero(ahead.z - pose.linVec.z, std::hypot(ahead.x - pose.linVec.x, ahead.y - pose.linVec.y));
  } else {
    // The ground hides the point ahead, so climb at 15 degrees with the wings level, replacing the
    // roll computed for the turn.
    climb = kHiddenClimb;
    roll = rollStick(now, 0.0f, pose, rates);
  }
  // No descent in a steep turn.
  if (std::fabs(bank) > kNoDescentBank && climb < 0.0f) climb = 0.0f;
  const float pitch = pitchStick(now, climb, pose, rates);
  sendThrottle(throttle);
  sendJoystick(pitch, roll);
}

// Himmelman ---------------------------------------------------------------------------------

void Himmelman::init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
                     LoopCondition* condition) {
  ControlLoop::init(now, plant, argument, parent, condition);
  // The ground at the origin gives a first height only; execute replaces it once the height for
  // the aircraft's own position differs by more than 200 m.
  const float climbTo = std::clamp(attackloops::groundAt(0.0f, 0.0f) + kClimbClearance, 0.0f, kStartClimbHighest);
  const float level[6] = {0.0f, 0.0f, climbTo, 0.0f, 0.0f, 0.0f};
  _target = SixDegFreedom{Vector3(0.0f, 0.0f, climbTo), Orientation()};
  _climb.initTarget(now, plant, level, this, &_climbReached);
  appendSubLoop(&_climb);
  _elevation.threshold = kInterceptElevation;
  _range.range = kInterceptRange;
  // The combined condition keeps the addresses of two members, so the object must not be copied or
  // moved after init.
  _interceptDone.first = &_range;
  _interceptDone.second = &_elevation;
  _intercept.init(now, plant, argument, this, &_interceptDone);
  appendSubLoop(&_intercept);
  // The sub-loops are appended in flying order. The chase comes last and gets no end condition of
  // its own.
  _chase.init(now, plant, argument, this, nullptr);
  appendSubLoop(&_chase);
}

void Himmelman::execute(SimTime now) {
  if (!attackloops::targetMotion(_arg)) {
    finished(now, 0);
    return;
  }
  if (subLoop(_currentSub) == &_climb) {
    // The climb follows the mean terrain under the aircraft and the look-ahead point.
    const SixDegFreedom here = _plant->location(now);
    const float nowHeight = attackloops::groundAt(here.linVec.x, here.linVec.y) + kClimbClearance;
    const Vector3 ahead = _plant->linLocation(now + gains().watchGroundDeltaTime);
    const float aheadHeight = attackloops::groundAt(ahead.x, ahead.y);
    const float z = std::clamp((nowHeight + aheadHeight) / 2.0f, kClimbLowest, kClimbHighest);
    // The comparison is with the height last given to the climb, not with the aircraft's height.
    // The 200 m band keeps small changes in terrain from restarting the climb on every tick, and
    // _target has to be updated with it for the band to work.
    if (std::fabs(_target.linVec.z - z) > kClimbRetarget) {
      const float level[6] = {here.linVec.x,         here.linVec.y,        z,
                              here.angVec.pitch.value(), here.angVec.roll.value(), here.angVec.yaw.value()};
      _climb.initTarget(now, _plant, level, this, &_climbReached);
      _target = SixDegFreedom{Vector3(here.linVec.x, here.linVec.y, z), here.angVec};
    }
  }
  // Runs after the retargeting so that this tick already uses the new climb height.
  ControlLoop::execute(now);
}
