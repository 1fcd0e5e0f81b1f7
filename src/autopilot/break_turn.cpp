/*
 * Flies two evasions as phase machines over embedded loops. Both look the threat up by its key at
 * the start of a tick and finish when it is gone. Only a copy for which decides() holds works out
 * the next phase and sends the change; the others keep flying the phase they hold. The break turn
 * steers by two distant points fixed at init, while the tail clear recomputes its escape point on
 * every deciding tick spent escaping.
 */
#include "autopilot/break_turn.h"

#include <algorithm>
#include <cmath>

#include "autopilot/attack_support.h"
#include "flight/aircraft_motion.h"
#include "motion/mmotion.h"

namespace {

constexpr float kZeroPose[6] = {};
// A side axis with less than this share across the flight path counts as vertical.
constexpr float kVerticalSide = 0.1f;

void initToPoint(Fly2TargetXyzSt& loop, SimTime now, AircraftMotion* plant, const Vector3& point) {
  const float target[6] = {point.x, point.y, point.z, 0.0f, 0.0f, 0.0f};
  loop.initTarget(now, plant, target, nullptr, nullptr);
}

}  // namespace

// Break90DegreesCL ----------------------------------------------------------------------------

void Break90DegreesCL::init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
                            LoopCondition* condition) {
  ControlLoop::init(now, plant, argument, parent, condition);
  const SixDegFreedom start = plant->location(now);
  Vector3 forward = attackloops::forwardOf(start.angVec);
  forward.z = 0.0f;
  forward = attackloops::unitOrZero(forward);
  // The nose direction was flattened first, so this point lies at the start height. At 1854 km the
  // bearing to it barely changes during the manoeuvre, so turning toward it later regains the
  // first heading.
  _straightPoint = start.linVec + forward.scaled(kStraightDistance);
  Vector3 across;
  if (MMotion* threat = attackloops::targetMotion(argument)) {
    const Transform4x4 r = poseAttitude(threat->location(now));
    const Vector3 course = r.row1();
    // Break to the side of the threat's course the own heading already leans to.
    const float side = transformPoint(forward, r).x > 0.0f ? 1.0f : -1.0f;
    across = Vector3(-side * course.y, side * course.x, 0.0f);
  }
  _breakPoint = start.linVec + across.scaled(kBreakDistance);
  _climbBase = start.linVec;
  initToPoint(_toBreakLoop, now, plant, _breakPoint);
  _levelLoop.initTarget(now, plant, kZeroPose, nullptr, nullptr);
  _holdLoop.initTarget(now, plant, kZeroPose, nullptr, nullptr);
  initToPoint(_toStraightLoop, now, plant, _straightPoint);
  _syncValue = kToBreak;
}

void Break90DegreesCL::pull(SimTime now, const SixDegFreedom& pose) {
  const Orientation rates = _plant->angVelocity(now);
  const float roll = rollStick(now, 0.0f, pose, rates);
  sendJoystick(clampedStickForG(kPullLoad, _plant->absVelocity(now)), roll);
  sendThrottle(1.0f);
}

void Break90DegreesCL::execute(SimTime now) {
  if (!attackloops::targetMotion(_arg)) {
    finished(now, 0);
    return;
  }
  const bool decides = attackloops::decides(_plant);
  const std::int32_t before = _syncValue;
  const SixDegFreedom pose = _plant->location(now);
  switch (_syncValue) {
    case kToBreak:
      // About 10 degrees off is close enough. The tick that leaves this phase runs no sub-loop;
      // the levelling starts on the next one.
      if (decides && noseOffAngle(&pose, &_breakPoint) < kTolerance)
        _syncValue = kLevel;
      else
        _toBreakLoop.execute(now);
      break;
    case kLevel:
      _levelLoop.execute(now);
      if (decides && std::fabs(_plant->location(now).angVec.roll.value()) < kTolerance) _syncValue = kPull;
      break;
    case kPull:
      if (decides && pose.angVec.pitch.value() > kPullEndPitch) {
        _syncValue = kClimb;
        // The climb is measured from where it begins.
        _climbBase = pose.linVec;
      } else {
        pull(now, pose);
      }
      break;
    case kClimb:
      // If the pull ended at 3000 m, the turn back starts above 4066.8 m.
      if (decides && pose.linVec.z > _climbBase.z + kClimbHeight)
        _syncValue = kTurnBack;
      else
        _holdLoop.execute(now);
      break;
    case kTurnBack:
      if (decides && noseOffAngle(&pose, &_straightPoint) < kTolerance)
        _syncValue = kDone;
      else
        _toStraightLoop.execute(now);
      break;
    case kDone:
      // Done once the wings are level again; until then they are levelled.
      _levelLoop.execute(now);
      if (decides && std::fabs(_plant->location(now).angVec.roll.value()) < kTolerance) finished(now, 0);
      break;
    default: break;
  }
  // One comparison after the switch covers every transition, so the cases need no send of their
  // own.
  if (_syncValue != before) attackloops::sendPhase(_plant, _syncValue);
  ControlLoop::execute(now);
}

// TailClearCL -------------------------------------------------------------------------------

void TailClearCL::init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
                       LoopCondition* condition) {
  ControlLoop::init(now, plant, argument, parent, condition);
  _chaseLoop.init(now, plant, argument, nullptr, nullptr);
  _escapeLoop.init(now, plant, argument, nullptr, nullptr);
  const Vector3 p = plant->linLocation(now);
  // Starting at 500 m over terrain at 100 m gives a floor of 1319.2 m; starting at 3000 m there
  // gives 3000 m.
  _floorAltitude = std::max(p.z, attackloops::groundAt(p.x, p.y) + kFloorMargin);
  // 0 is neither phase, so the first deciding tick always sends one, and a copy that does not
  // decide flies nothing until it has a phase.
  _syncValue = 0;
}

float TailClearCL::escapeSpeed(float height, float floor) {
  // With a floor of 1319.2 m, a height of 1200 m gives the slow speed and 1000 m the fast one.
  return floor <= height + kSpeedSwitchMargin ? kSlowEscape : kFastEscape;
}

// Example: flying along +y with the threat at offset (100, -500, 200), the way out is (-0.89, 0,
// 0.45) and right is +x. The threat is on the right and the way out leads left, so side stays 1
// and the point lies 200 m ahead, 537 m left and 268 m up.
Vector3 TailClearCL::escapePoint(const Vector3& own, const Vector3& velocity, const Vector3& toThreat, float floor) {
  using attackloops::unitOrZero;
  const Vector3 forward = unitOrZero(velocity);
  // Out of the plane of the flight path and the threat's line of sight.
  const Vector3 out = unitOrZero(toThreat.cross(forward));
  // Of the two ways out of that plane, the one away from the threat's side of the path;
  // with the threat beside the path (the way out is vertical) the one upward.
  const Vector3 right = unitOrZero(forward.cross(Vector3(0.0f, 0.0f, 1.0f)));
  const float across = out.dot(right);
  float side = 1.0f;
  if (std::fabs(across) > kVerticalSide)
    side = (toThreat.dot(right) > 0.0f) == (across > 0.0f) ? -1.0f : 1.0f;
  else if (out.z < 0.0f)
    side = -1.0f;
  Vector3 e = own + forward.scaled(kAhead) + out.scaled(side * kSide);
  // Applied last, so a way out that leads down is cut off at the floor while its sideways part
  // stays.
  e.z = std::max(e.z, floor);
  return e;
}

void TailClearCL::execute(SimTime now) {
  MMotion* threat = attackloops::targetMotion(_arg);
  if (!threat) {
    finished(now, 0);
    return;
  }
  const Vector3 own = _plant->linLocation(now);
  const Vector3 velocity = _plant->linVelocity(now);
  const Vector3 toThreat = threat->position(now) - own;
  if (attackloops::decides(_plant)) {
    // Chase a threat ahead of the lateral plane, escape from one level with it or behind.
    const std::int32_t phase =
        attackloops::unitOrZero(velocity).dot(toThreat) > 0.0f ? kChasePhase : kEscapePhase;
    if (phase != _syncValue) {
      _syncValue = phase;
      attackloops::sendPhase(_plant, phase);
    }
  }
  if (_syncValue == kChasePhase) {
    _chaseLoop.execute(now);
    return;
  }
  if (!attackloops::decides(_plant)) {
    // Flies to the point held in the sync vector instead of computing one, so that this copy
    // follows the deciding one.
    if (_syncValue != 0) _escapeLoop.flyToPoint(now, &_syncVector);
    return;
  }
  _escapeLoop._wantedSpeed = escapeSpeed(own.z, _floorAltitude);
  _escapeLoop._fixedThrottle = 0.0f;
  const Vector3 escape = escapePoint(own, velocity, toThreat, _floorAltitude);
  attackloops::sendPoint(_plant, escape);
  _escapeLoop.flyToPoint(now, &escape);
}
