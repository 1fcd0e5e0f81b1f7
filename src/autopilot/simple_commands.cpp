/*
 * Builds the plain flight commands out of other loops. Each initTarget first sets up its own base
 * loop, then initialises its legs with itself as parent and appends them in the order they are to
 * be flown. The legs and their conditions are members handed over by address, so a command object
 * must stay in place while it runs. Going home also picks its destination and its last leg here,
 * once, when the command begins.
 */
#include "autopilot/simple_commands.h"

#include <algorithm>

#include "autopilot/navigation_links.h"
#include "flight/aircraft_motion.h"
#include "flight/aircraft_services.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

constexpr int kTransportType = 225;

// Null when the plant, its unit or the unit's entity is absent; findHome then reports no home
// without asking for a tower.
CEntity* entityOf(AircraftMotion* plant) {
  MMotion* unit = plant ? plant->owner() : nullptr;
  return unit ? unit->owner() : nullptr;
}

// Where the aircraft goes home to: the last point of its formation's route, else the
// nearest tower's line-up point; false when there is neither.
bool findHome(SimTime now, AircraftMotion* plant, Vector3& home) {
  CEntity* entity = entityOf(plant);
  if (!entity) return false;
  if (AutopilotNavigation* navigation = UpLink<AutopilotNavigation>::get()) {
    const std::int32_t count = navigation->routePointCount(*entity);
    RoutePoint point;
    // A route whose last point cannot be read counts as no route, and the search goes on to the
    // tower.
    if (count > 0 && navigation->routePoint(*entity, count - 1, point)) {
      home = point.position;
      return true;
    }
  }
  AircraftServices* services = UpLink<AircraftServices>::get();
  TowerPlaces tower;
  if (services && services->nearestTower(plant->linLocation(now), tower)) {
    home = tower.lineup;
    return true;
  }
  return false;
}

}  // namespace

// With no terrain loaded the ground counts as height 0, so the result is at least 300 m. Over
// ground at 450 m, a point at 600 m is raised to 750 m, and one at 900 m keeps its height.
Vector3 holdPointAbove(const Vector3& p) {
  BrixAPI* terrain = motionTerrain();
  const float ground = terrain ? terrain->GetHeight(p.x, p.y) : 0.0f;
  return Vector3(p.x, p.y, std::max(p.z, ground + HoldPositionCL::kLowestHold));
}

void LevelFlightCL::initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                               LoopCondition* condition) {
  ControlLoop::initTarget(now, plant, target, parent, condition);
  _levelWings.initTarget(now, plant, target, this, nullptr);
  _levelWings._pitchTolerance = kPitchTolerance;
  appendSubLoop(&_levelWings);
  _keepOrientation.initTarget(now, plant, target, this, nullptr);
  appendSubLoop(&_keepOrientation);
}

void FlyStraightCL::initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                               LoopCondition* condition) {
  ControlLoop::initTarget(now, plant, target, parent, condition);
  _levelWings.initTarget(now, plant, target, this, nullptr);
  appendSubLoop(&_levelWings);
}

void HoldPositionCL::initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                                LoopCondition* condition) {
  ControlLoop::initTarget(now, plant, target, parent, condition);
  const Vector3 hold = holdPointAbove(plant->linLocation(now));
  const float point[6] = {hold.x, hold.y, hold.z, 0.0f, 0.0f, 0.0f};
  _keepAttitude.initTarget(now, plant, point, this, nullptr);
  _keepAttitude._wantedSpeed = kHoldSpeed;
  appendSubLoop(&_keepAttitude);
}

void GoHomeCL::initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                          LoopCondition* condition) {
  ControlLoop::initTarget(now, plant, target, parent, condition);
  // Neither a route nor a tower: the point is where the command began, as a hold.
  if (!findHome(now, plant, _home)) _home = holdPointAbove(plant->linLocation(now));
  const float home[6] = {_home.x, _home.y, _home.z, 0.0f, 0.0f, 0.0f};
  _atHome.reset();
  // Must follow reset(), which puts the default radius of 1852 m back.
  _atHome.radius = kHomeRadius;
  _leg._maxSpeed = plant->aircraftType() == kTransportType ? kTransportHomeSpeed : kHomeSpeed;
  _leg._limitSpeed = 1;
  _leg.setArrivalTime(now + kHomeArrival);
  // This keeps the default capture radius of 1852 m: an aircraft that comes within it, misses the
  // 100 m circle and starts to draw away still ends the leg.
  _passedHome.reset();
  _homeReached.first = &_atHome;
  _homeReached.second = &_passedHome;
  _leg.initTarget(now, plant, home, this, &_homeReached);
  appendSubLoop(&_leg);
  // The tower is looked up from the home point, not from the aircraft, so a route that ends away
  // from any airbase finishes in a hold.
  if (nearestAirbaseTower(_home)) {
    _landing.initTarget(now, plant, home, this, nullptr);
    appendSubLoop(&_landing);
    return;
  }
  // Over the home point, clear of the runway it may lie on.
  const Vector3 over = holdPointAbove(_home);
  const float holdPoint[6] = {over.x, over.y, over.z, 0.0f, 0.0f, 0.0f};
  _holdAtHome.initTarget(now, plant, holdPoint, this, nullptr);
  _holdAtHome._wantedSpeed = HoldPositionCL::kHoldSpeed;
  appendSubLoop(&_holdAtHome);
}
