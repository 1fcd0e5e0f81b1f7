/*
 * Flies a route leg by leg, choosing each leg's speed so that the aircraft arrives on time.
 * WayPtSet reads points from AutopilotNavigation and reuses a single Fly2WayPt for them: advance
 * loads the next point into the leg, and execute ticks it. Fly2WayPt sets a throttle each tick and
 * leaves the steering to its sub-loops. The route index is written back to the navigation as each
 * leg starts, and a change of index also schedules a delayed report.
 */
#include "autopilot/waypoint_navigation.h"

#include <algorithm>
#include <cmath>

#include "autopilot/autopilot.h"
#include "autopilot/navigation_links.h"
#include "flight/aircraft_motion.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_targets.h"

namespace {

constexpr int kTransportType = 225;
constexpr int kBomberType = 220;
constexpr float kTransportLevelSpeed = 90.0f;
constexpr float kBomberLevelSpeed = 135.0f;
constexpr float kLowestSpeed = 180.0f, kHighestSpeed = 300.0f;
constexpr float kTransportLowest = 60.0f, kTransportHighest = 215.0f;
constexpr float kLateSpeed = 275.0f, kTransportLateSpeed = 215.0f;
constexpr float kSpeedLimitRange = 6000.0f;

CEntity* entityOf(AircraftMotion* plant) {
  MMotion* unit = plant ? plant->owner() : nullptr;
  return unit ? unit->owner() : nullptr;
}

// The leg object is reused, so the distance, armed flag and widened radius of the previous point
// must not carry over to the next. The recorded distance restarts at -1, a value no real distance
// can have.
void resetPassed(PassedPointCondition& condition) {
  condition.captureRadius = Fly2WayPt::kDefaultCapture;
  condition.recordedDistance = -1.0f;
  condition.armed = 0;
}

}  // namespace

void FlightControllerWayptReport::execute() {
  if (AutopilotNavigation* navigation = UpLink<AutopilotNavigation>::get()) navigation->sayPassWaypoint(_key, _index);
}

std::string FlightControllerWayptReport::describe() const {
  return describeEventClass("scl.FlightController", "FlightControllerWayptReport");
}

// Fly2WayPt ---------------------------------------------------------------------------

float Fly2WayPt::legSpeed(float distance, SimTime timeLeft, bool transport) {
  // Whole milliseconds, toward zero: a time left below 1 ms counts as none.
  const double t = std::trunc(timeLeft * 1000.0) * 0.001;
  if (!(t > 0.0)) return transport ? kTransportLateSpeed : kLateSpeed;
  // 30000 m with 120 s left gives 250 m/s. With 60 s left it would be 500, which is held to 300,
  // or to 215 for a transport.
  const float v = static_cast<float>(distance / t);
  return transport ? std::clamp(v, kTransportLowest, kTransportHighest) : std::clamp(v, kLowestSpeed, kHighestSpeed);
}

float Fly2WayPt::captureRadiusFor(float maxG) {
  // The lower the load factor limit, the wider the turn and so the radius. The limits fall
  // unevenly: exactly 4.0 still gets the largest radius, exactly 6.5 already the smallest.
  if (maxG <= 4.0f) return 9265.0f;
  if (maxG < 6.5f) return 6485.5f;
  return 3983.95f;
}

void Fly2WayPt::initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                           LoopCondition* condition) {
  // Without a condition from the caller the leg ends on its own _passed test, which is how
  // WayPtSet uses it.
  ControlLoop::initTarget(now, plant, target, parent, condition ? condition : &_passed);
  // The level speed has to be in place before _levelAccel is initialised below.
  if (plant->aircraftType() == kTransportType) _levelAccel._speed = kTransportLevelSpeed;
  if (plant->aircraftType() == kBomberType) _levelAccel._speed = kBomberLevelSpeed;
  _levelAccel.initTarget(now, plant, target, this, nullptr);
  _levelWings.initTarget(now, plant, target, this, nullptr);
  _changeHeading.initTarget(now, plant, target, this, nullptr);
  resetPassed(_passed);
  resetPassed(_passedOrAltitude.passed);
  _changeAlt.initTarget(now, plant, target, this, &_passedOrAltitude);
  _keepAttitude.initTarget(now, plant, target, this, &_passed);
  // The sub-loops are appended in a different order from their initialisation above, with
  // _levelWings last.
  appendSubLoop(&_levelAccel);
  appendSubLoop(&_changeHeading);
  appendSubLoop(&_changeAlt);
  appendSubLoop(&_keepAttitude);
  appendSubLoop(&_levelWings);
}

void Fly2WayPt::onFirstExecute(SimTime now) {
  Autopilot* pilot = autopilot();
  // The player's autopilot keeps the standard capture radius.
  if (!pilot || pilot->currentCommand() == 0) return;
  const float radius = captureRadiusFor(_maxG);
  const Vector3 here = _plant->linLocation(now);
  const float horizontal = std::hypot(here.x - _target.linVec.x, here.y - _target.linVec.y);
  // The wide radius applies only to a leg that starts inside it. With a limit of 5 G the radius is
  // 6485.5 m: a start 5000 m away horizontally uses it, a start 8000 m away keeps the default.
  _passed.captureRadius = horizontal < radius ? radius : kDefaultCapture;
}

void Fly2WayPt::execute(SimTime now) {
  const SixDegFreedom pose = _plant->location(now);
  if (checkCondition(now, &pose) != 0) {
    finished(now, 0);
    return;
  }
  const float d = distance(pose.linVec, _target.linVec);
  // Distance and time left are taken anew each tick, so a delay raises the speed for the rest of
  // the leg until the clamp stops it.
  float v = legSpeed(d, _arrivalTime - now, _plant->aircraftType() == kTransportType);
  // This cap comes after the clamp in legSpeed and can therefore take the speed below that law's
  // lower limit.
  if (_limitSpeed != 0 && d < kSpeedLimitRange) v = std::min(v, _maxSpeed);
  _commandedSpeed = v;
  // Sent first: a stage that sets its own throttle overrides it on the same tick.
  sendThrottle(speedThrottle(&now, v, _plant->absVelocity(now), &pose.angVec));
  ControlLoop::execute(now);
}

// WayPtSet ----------------------------------------------------------------------------

void WayPtSet::initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                          LoopCondition* condition) {
  ControlLoop::initTarget(now, plant, target, parent, condition);
  _entity = entityOf(plant);
  AutopilotNavigation* navigation = UpLink<AutopilotNavigation>::get();
  _nextIndex = navigation && _entity ? navigation->waypointIndex(*_entity) : 0;
  appendSubLoop(&_leg);
}

void WayPtSet::advance(SimTime now) {
  AutopilotNavigation* navigation = UpLink<AutopilotNavigation>::get();
  RoutePoint point;
  // A brain's index below 0 starts the route from its first point.
  if (_nextIndex < 0) _nextIndex = 0;
  // The null checks must stay ahead of the calls that use the pointers. An index past the last
  // point ends the route.
  if (!navigation || !_entity || _nextIndex >= navigation->routePointCount(*_entity) ||
      !navigation->routePoint(*_entity, _nextIndex, point)) {
    finished(now, 0);
    return;
  }
  const float target[6] = {point.position.x, point.position.y, point.position.z, 0.0f, 0.0f, 0.0f};
  _leg.initTarget(now, _plant, target, this, nullptr);
  _leg.setArrivalTime(point.arrival);
  // Marks the leg as running; execute ends the whole loop while this is negative.
  _currentSub = 0;
  _leg.advance(now);
  // The comparison must come before setWaypointIndex, which would make both sides equal. Starting
  // at index 2, the first call finds 2 on both sides and reports nothing; the second compares 3
  // with 2 and reports 3.
  if (_nextIndex != navigation->waypointIndex(*_entity))
    scheduleSimEvent(std::make_unique<FlightControllerWayptReport>(_nextIndex, entityKeyOf(_entity)),
                     currentSimTime() + kReportDelay, 0.0);
  navigation->setWaypointIndex(*_entity, _nextIndex);
  ++_nextIndex;
}

void WayPtSet::execute(SimTime now) {
  // A route that was over before its first leg leaves nothing to tick.
  if (_currentSub < 0) {
    finished(now, 0);
    return;
  }
  ControlLoop::execute(now);
  const SixDegFreedom here{_plant->linLocation(now), Orientation()};
  // The route's own condition is tested after the leg has flown this tick, and against position
  // only, as the orientation is left at its default.
  if (checkCondition(now, &here) != 0) finished(now, 0);
}
