/*
 * Flies two kinds of bombing run against the target named by the loop's argument. The dive run is
 * a phase machine kept in _syncValue: on the deciding machine decide picks a phase from distance,
 * height and predicted miss, and the switch in execute turns a wanted phase into a running one and
 * ticks the matching flight loop. A copy skips the decision and flies the phase it holds. The
 * level run steers to a point above the target until the predicted impact is close enough, then
 * flies level. Both finish when the target is gone.
 */
#include "autopilot/dive_bomb.h"

#include <algorithm>
#include <cmath>

#include "autopilot/attack_support.h"
#include "autopilot/strike_services.h"
#include "flight/aircraft_motion.h"
#include "motion/mmotion.h"

namespace {

constexpr float kZeroPose[6] = {};
constexpr std::int32_t kDelicateRollMode = 4;
constexpr float kFarThrottle = 0.75f;
// The types that may release with a wider miss ("MIG17", "TU22").
constexpr int kMig17Type = 210;
constexpr int kTu22Type = 220;

// Passing no parent and no condition keeps the leg outside the loop tree, so reaching the point
// does not advance the bombing loop.
void initToPoint(Fly2TargetXyzSt& loop, SimTime now, AircraftMotion* plant, const Vector3& point) {
  const float target[6] = {point.x, point.y, point.z, 0.0f, 0.0f, 0.0f};
  loop.initTarget(now, plant, target, nullptr, nullptr);
}

float horizontalDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// DiveBombCL --------------------------------------------------------------------------------

float DiveBombCL::releaseMiss(int aircraftType) {
  return aircraftType == kMig17Type || aircraftType == kTu22Type ? kWideReleaseMiss : kReleaseMiss;
}

// The flight loops are not appended as sub-loops; execute ticks them itself according to the
// phase. _sentPhase starts at -1, which no decided phase equals, so the first decision is sent.
void DiveBombCL::init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
                      LoopCondition* condition) {
  ControlLoop::init(now, plant, argument, parent, condition);
  _approachLoop.init(now, plant, argument, this, nullptr);
  _levelLoop.initTarget(now, plant, kZeroPose, this, nullptr);
  _syncValue = kIdle;
  _sentPhase = -1;
  _releases = 0;
}

// Returns the phase to enter, or -1 to keep the present one. The order of the tests matters: a
// release leads to the climb-out before anything else is looked at, and inside the low window only
// a release or a change to aiming is possible.
std::int32_t DiveBombCL::decide(float d, float h, float miss, bool missKnown, float rollDegrees, int type,
                                bool& release) const {
  release = false;
  const std::int32_t phase = _syncValue;
  const bool inWindow = d > kWindowNear && d < kWindowFar;
  if (phase == kReleased) return kClimbOutWanted;
  if (inWindow && h < kWindowHeight) {
    if (!missKnown) return -1;
    // A release needs the aim phase already running, so a good prediction during the dive first
    // leads to aiming and can release on a later tick at the earliest.
    if (miss < releaseMiss(type) && phase == kAim && std::fabs(rollDegrees) < kReleaseRollDegrees) {
      release = true;
      return kReleased;
    }
    if (miss < kAimMiss && phase != kApproach && phase != kAim && phase != kClimbOut) return kAimWanted;
    return -1;
  }
  if (d > kApproachDistance && phase != kApproach && phase != kClimbOut) return kApproachWanted;
  if (inWindow && phase != kDive && phase != kAim && phase != kClimbOut) return kDiveWanted;
  // An aim run that gets too close, or drops low outside the window, breaks off here without a
  // release. Approach and dive are exempt and carry on.
  if ((h < kWindowHeight || d < kCloseDistance) && phase != kApproach && phase != kDive && phase != kClimbOut)
    return kClimbOutWanted;
  if (phase == kApproach || phase == kDive || phase == kAim) return -1;
  // A climb-out also ends here, on its first tick outside the low window. It has to become kFar or
  // kIdle first, since the tests above refuse a new approach or dive straight from a climb-out.
  return d > kFarDistance ? kFar : kIdle;
}

void DiveBombCL::execute(SimTime now) {
  MMotion* target = attackloops::targetMotion(_arg);
  if (!target) {
    finished(now, 0);
    return;
  }
  const SixDegFreedom pose = _plant->location(now);
  const Vector3 p = pose.linVec;
  const Vector3 t = target->position(now);
  const Vector3 offset = t - p;
  const float d = std::hypot(offset.x, offset.y);
  const float h = p.z - t.z;
  // The horizontal direction to the target, shortened by the slope (zero at the target).
  const float length = offset.length();
  // For an offset of (300, 0, -400) the length is 500 and u is (0.6, 0, 0): the steeper the line
  // to the target, the nearer to it the approach and dive points lie.
  const Vector3 u = length > 0.0f ? Vector3(offset.x / length, offset.y / length, 0.0f) : Vector3();
  if (attackloops::decides(_plant)) {
    float miss = 0.0f;
    bool missKnown = false;
    // The impact is predicted only in the low window, the one place where decide reads the miss.
    if (d > kWindowNear && d < kWindowFar && h < kWindowHeight) {
      Vector3 impact;
      missKnown = attackloops::predictImpact(_plant, now, impact);
      if (missKnown) miss = horizontalDistance(impact, t);
    }
    const float roll = Angle(pose.angVec.roll.value()).value() * 180.0f / kPiF;
    bool release = false;
    const std::int32_t decided = decide(d, h, miss, missKnown, roll, _plant->aircraftType(), release);
    if (release) {
      ++_releases;
      attackloops::releaseStore(_plant, now, t);
    }
    if (decided >= 0) {
      _syncValue = decided;
      // Sent on change only: a phase decided again (0 on every tick far out) is not news.
      if (decided != _sentPhase) {
        attackloops::sendPhase(_plant, decided);
        _sentPhase = decided;
      }
    }
  }
  // A wanted phase is handled once: it sets the point, stores the running phase and flies the
  // first tick. The point therefore stays where the target was at that moment, even if the target
  // moves on.
  switch (_syncValue) {
    case kApproachWanted: {
      initToPoint(_approachLoop, now, _plant,
                  Vector3(t.x - kApproachShort * u.x, t.y - kApproachShort * u.y, t.z + kApproachAbove));
      _syncValue = kApproach;
      _approachLoop._wantedSpeed = kApproachSpeed;
      _approachLoop._fixedThrottle = 0.0f;
      _approachLoop.execute(now);
      break;
    }
    case kApproach: _approachLoop.execute(now); break;
    case kDiveWanted:
    case kAimWanted: {
      const Vector3 aim = _syncValue == kDiveWanted ? Vector3(t.x - kDiveShort * u.x, t.y - kDiveShort * u.y, t.z) : t;
      initToPoint(_diveLoop, now, _plant, aim);
      // Only now may the phase change, because the choice of the aim point above still reads the
      // wanted one.
      _syncValue = _syncValue == kDiveWanted ? kDive : kAim;
      _diveLoop._wantedSpeed = kDiveSpeed;
      _diveLoop._fixedThrottle = 0.0f;
      _diveLoop._rollMode = kDelicateRollMode;
      // The request climbs to the root, so the whole tree ticks at the attack period until the
      // climb-out restores the default.
      schedule(now, kAttackPeriod);
      _diveLoop.execute(now);
      break;
    }
    case kDive:
    case kAim:
    case kClimbOut: _diveLoop.execute(now); break;
    case kClimbOutWanted: {
      _syncValue = kClimbOut;
      const Vector3 flat(offset.x, offset.y, 0.0f);
      // Unlike u this has full length, so the climb-out continues along the bearing to the target
      // and past it. Directly overhead it is zero and the point lies on the aircraft's own
      // vertical. The height is never below the present one.
      const Vector3 e = d > 0.0f ? flat.scaled(1.0f / d) : flat;
      initToPoint(_diveLoop, now, _plant,
                  Vector3(p.x + kClimbOutDistance * e.x, p.y + kClimbOutDistance * e.y,
                          std::max(p.z, t.z + kClimbOutAbove)));
      _diveLoop._rollMode = kDelicateRollMode;
      _diveLoop._fixedThrottle = 1.0f;
      _diveLoop._wantedSpeed = 0.0f;
      schedule(now, kDefaultPeriod);
      _diveLoop.execute(now);
      break;
    }
    case kFar:
      _levelLoop.execute(now);
      // Sent after the level loop so that it replaces any throttle that loop has set.
      sendThrottle(kFarThrottle);
      break;
    case kIdle:
      // Between a climb-out and the next approach: wings and nose levelled under the
      // ground watch. Keeping the last inputs would leave an aircraft that left the window
      // in mid pull-out on its way into the ground.
      if (_firstExecuted != 0) _levelLoop.execute(now);
      break;
    default: break;
  }
  // Comes last because it sets _firstExecuted, which the idle case reads: a first tick spent idle
  // leaves the controls alone.
  ControlLoop::execute(now);
}

// LevelBombCL -------------------------------------------------------------------------------

void LevelBombCL::init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
                       LoopCondition* condition) {
  ControlLoop::init(now, plant, argument, parent, condition);
  _approachLoop.init(now, plant, argument, this, nullptr);
  _approachLoop._wantedSpeed = kApproachSpeed;
  _approachLoop._fixedThrottle = 0.0f;
  _levelLoop.initTarget(now, plant, kZeroPose, this, nullptr);
  _syncValue = kRunIn;
  _releases = 0;
}

void LevelBombCL::execute(SimTime now) {
  MMotion* target = attackloops::targetMotion(_arg);
  if (!target) {
    finished(now, 0);
    return;
  }
  // Tested before any steering, so no second store can follow. The aircraft then holds level
  // flight until the target is gone.
  if (_syncValue == kReleased) {
    _levelLoop.execute(now);
    ControlLoop::execute(now);
    return;
  }
  const Vector3 t = target->position(now);
  const Vector3 p = _plant->linLocation(now);
  // Rebuilt on each tick, so it follows a moving target. The aircraft keeps its height unless it
  // is below the lowest one allowed, in which case the point makes it climb.
  const Vector3 over(t.x, t.y, std::max(p.z, t.z + kLowestAbove));
  _approachLoop.flyToPoint(now, &over);
  if (!attackloops::decides(_plant)) {
    // A remote copy follows the authority's release; the store is the authority's alone.
    if (_syncValue == kReleaseOrdered) _syncValue = kReleased;
  } else {
    Vector3 impact;
    const float height = p.z - t.z;
    // The allowed miss grows with height: from 1000 m above the target, an impact within 2000 m
    // releases. At or below the target's height the limit is zero or negative and nothing is
    // released.
    if (attackloops::predictImpact(_plant, now, impact) && distance(impact, t) < 2.0f * height) {
      ++_releases;
      attackloops::releaseStore(_plant, now, t);
      _syncValue = kReleased;
      // The order is sent rather than kReleased, and a copy turns it into kReleased itself after
      // one more tick of steering.
      attackloops::sendPhase(_plant, kReleaseOrdered);
    }
  }
  ControlLoop::execute(now);
}
