/*
 * Steers an aircraft away from a threat, choosing the manner of flight again on each tick. The
 * deciding copy writes the choice to _syncValue and _syncVector and sends out changes; a copy that
 * does not decide skips that step and flies by the values it holds. Both then pass through the
 * same switch, which sets up the one inner loop afresh for the current destination. The init call
 * must come first, because the two deadlines count from it.
 */
#include "autopilot/run_away.h"

#include <algorithm>
#include <cmath>

#include "autopilot/attack_support.h"
#include "flight/aircraft_motion.h"
#include "motion/mmotion.h"

namespace {

constexpr float kFarEscapeSpeed = 800.0f;
constexpr float kLaterThrottle = 0.75f;
const Vector3 kHeadOnOffset(30.0f, 30.0f, 30.0f);

Vector3 horizontalUnit(const Vector3& v) { return attackloops::unitOrZero(Vector3(v.x, v.y, 0.0f)); }

}  // namespace

void RunAwayCL::init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
                     LoopCondition* condition) {
  ControlLoop::init(now, plant, argument, parent, condition);
  _syncValue = kNoMode;
  _fullThrottleUntil = now + kFullThrottleTime;
  _giveUpHeadOnAt = now + kHeadOnTime;
  _sentDestination = Vector3();
}

// The present mode shifts the boundaries, so leaving a mode takes more than entering it. At 17000
// m far escape goes on, since its limit drops to 16686 m, while any other mode needs more than
// 18540 m to enter it. Head-on is kept out to 11124 m but entered only at 9270 m or less.
RunAwayCL::Mode RunAwayCL::nextMode(std::int32_t mode, float range, float aspect, bool headOnOver) {
  const float far = mode == kFarEscape ? kFarRange - kRangeBand : kFarRange;
  if (range > far) return kFarEscape;
  const float medium = mode == kHeadOn ? kMediumRange + kRangeBand : kMediumRange;
  const float noseOff = mode == kOppositeNose ? kNoseOff - kNoseBand : kNoseOff;
  if (range > medium || headOnOver || aspect > noseOff) return kOppositeNose;
  return kHeadOn;
}

void RunAwayCL::execute(SimTime now) {
  ControlLoop::execute(now);
  MMotion* threat = attackloops::targetMotion(_arg);
  if (!threat) {
    finished(now, 0);
    return;
  }
  const Vector3 own = _plant->linLocation(now);
  const SixDegFreedom threatPose = threat->location(now);
  const Vector3 d = threatPose.linVec - own;
  const float range = std::hypot(d.x, d.y);
  if (attackloops::decides(_plant)) {
    const std::int32_t before = _syncValue;
    const Mode mode = nextMode(_syncValue, range, noseOffAngle(&threatPose, &own), now > _giveUpHeadOnAt);
    _syncValue = mode;
    if (mode == kFarEscape || mode == kOppositeNose) {
      // Away from the threat, or against its nose; with the threat right at the aircraft
      // no way is away from it, and the own heading is kept.
      Vector3 away = mode == kFarEscape ? horizontalUnit(d).scaled(-1.0f)
                                        : horizontalUnit(attackloops::forwardOf(threatPose.angVec)).scaled(-1.0f);
      if (away.lengthSquared() == 0.0f) away = horizontalUnit(attackloops::forwardOf(_plant->location(now).angVec));
      _syncVector = own + away.scaled(kEscapeDistance);
      _syncVector.z = std::max(own.z, threatPose.linVec.z + kHeightMargin);
      // A new mode sends the point even if it has hardly moved. At 1854 km out, a turn of 0.001
      // radian shifts the point by about 1854 m, so small changes of direction already reach the
      // threshold.
      if (mode != before || distance(_syncVector, _sentDestination) > kResendDistance) {
        attackloops::sendPoint(_plant, _syncVector);
        _sentDestination = _syncVector;
      }
    }
    if (mode != before) attackloops::sendPhase(_plant, mode);
  }
  switch (_syncValue) {
    case kFarEscape:
    case kOppositeNose: {
      const float point[6] = {_syncVector.x, _syncVector.y, _syncVector.z, 0.0f, 0.0f, 0.0f};
      _flyLoop.initTarget(now, _plant, point, nullptr, nullptr);
      if (_syncValue == kFarEscape) {
        _flyLoop._wantedSpeed = kFarEscapeSpeed;
        _flyLoop._fixedThrottle = 0.0f;
      }
      _flyLoop.execute(now);
      break;
    }
    case kHeadOn: {
      _flyLoop.init(now, _plant, _arg, nullptr, nullptr);
      _flyLoop._fixedThrottle = 1.0f;
      _flyLoop._wantedSpeed = 0.0f;
      const Vector3 at = threatPose.linVec + kHeadOnOffset;
      _flyLoop.flyToPoint(now, &at);
      break;
    }
    default: break;
  }
  sendThrottle(now < _fullThrottleUntil ? 1.0f : kLaterThrottle);
}
