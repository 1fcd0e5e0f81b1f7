#include "autopilot/popup_release.h"

#include <cmath>

#include "autopilot/attack_support.h"
#include "autopilot/strike_services.h"
#include "flight/aircraft_motion.h"

std::int32_t NoseOnPointCondition::test(SimTime, const SixDegFreedom* pose, std::int32_t,
                                        const SixDegFreedom* target) {
  const Vector3 nose = attackloops::forwardOf(pose->angVec);
  const Vector3 to = attackloops::unitOrZero(target->linVec - pose->linVec);
  return nose.dot(to) >= kCosine ? 1 : 0;
}

std::int32_t ReleaseCondition::test(SimTime now, const SixDegFreedom* pose, std::int32_t,
                                    const SixDegFreedom* target) {
  Vector3 impact;
  const bool onTarget = attackloops::predictImpact(plant, now, impact) && distance(impact, target->linVec) <= radius;
  const bool near = distance(pose->linVec, target->linVec) < kNearTarget;
  if (!onTarget && !near) return 0;
  // One store for the run, even when both criteria hold at once.
  ++releases;
  attackloops::releaseStore(plant, now, target->linVec);
  return 1;
}

Vector3 PopupRelease::popPoint(const Vector3& own, const Vector3& target) {
  const Vector3 d = target - own;
  const float range = d.length();
  const float az = d.x == 0.0f && d.y == 0.0f ? 0.0f : std::atan2(d.x, d.y);
  const float along = range - kPopShort;
  return Vector3(own.x + kPopSide * std::cos(az) + along * std::sin(az),
                 own.y - kPopSide * std::sin(az) + along * std::cos(az), 0.0f);
}

void PopupRelease::initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                              LoopCondition* condition) {
  ControlLoop::initTarget(now, plant, target, parent, condition);
  const Vector3 own = plant->linLocation(now);
  const Vector3 at = _target.linVec;
  Vector3 pop = popPoint(own, at);
  pop.z = attackloops::groundAt(pop.x, pop.y) + kPopHeight;
  const auto pose = [](const Vector3& p, float* out) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    out[3] = out[4] = out[5] = 0.0f;
  };
  float leg[6];
  // Leg 1: the low run, timed to arrive after the range at the run-in speed from now.
  _arrivalTime = now + distance(own, at) / kRunInSpeed;
  pose(pop, leg);
  _popReached.reset();
  _popReached.radius = kPopReached;
  _runIn.initTarget(now, plant, leg, this, &_popReached);
  _runIn._wantedSpeed = kRunInSpeed;
  _runIn._fixedThrottle = 0.0f;
  appendSubLoop(&_runIn);
  // Leg 2: the pull-up; the first test of every attack only records the pitch error.
  _pullUpDone.reference = Angle(kPullPitch).value();
  _pullUpDone.lastError = -1.0f;
  _pullUp.initTarget(now, plant, target, this, &_pullUpDone);
  appendSubLoop(&_pullUp);
  // Leg 3: the climb.
  _climbDone.offset = kClimbAbove;
  _climb.initTarget(now, plant, target, this, &_climbDone);
  appendSubLoop(&_climb);
  // Legs 4 and 5: onto the point above the target, then the run on it to the release.
  pose(at + Vector3(0.0f, 0.0f, kAimAbove), leg);
  _point.initTarget(now, plant, leg, this, &_pointing);
  appendSubLoop(&_point);
  _release.plant = plant;
  _release.releases = 0;
  _releaseRun.initTarget(now, plant, leg, this, &_release);
  appendSubLoop(&_releaseRun);
  // Leg 6: the climb away, done within 250 m of its height.
  pose(at + Vector3(0.0f, 0.0f, kEscapeAbove), leg);
  _escapeDone.offset = 0.0f;
  _escape.initTarget(now, plant, leg, this, &_escapeDone);
  appendSubLoop(&_escape);
  // Leg 7: the recovery.
  _recovery.initTarget(now, plant, target, this, nullptr);
  appendSubLoop(&_recovery);
}
