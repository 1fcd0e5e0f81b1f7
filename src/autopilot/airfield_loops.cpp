/*
 * Flies an aircraft between hangar, runway and climb-out as a chain of control loops. Each loop
 * prepares its state in onFirstExecute and then steers tick by tick in execute, sending throttle,
 * brake, stick and ground-turn inputs to the plant until it calls finished. TaxiCL and
 * ParkInHangarCL work from the tower nearest to the aircraft, and the parking loop reads the
 * hangar that the taxi reserved. TakeOffSequenceCL strings taxi, take-off run and climb-out
 * together. Wingmen read their formation leader's state afresh each tick to keep their distance
 * and to time their own start.
 */
#include "autopilot/airfield_loops.h"

#include <algorithm>
#include <cmath>

#include "autopilot/autopilot.h"
#include "autopilot/navigation_links.h"
#include "flight/aircraft_motion.h"
#include "flight/rotation_matrix.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_targets.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

constexpr int kTransportType = 225;
constexpr std::int32_t kGroundTurnInput = 22;
constexpr std::int32_t kEngineInput = 25;
constexpr int kOnGroundParameter = 26;
constexpr float kLeaderMoving = 1.0f;
constexpr float kAcrossClear = 50.0f;
constexpr float kAlongFollow = 200.0f;
constexpr float kAlongClear = 100.0f;
// Half a degree in radians, about 0.0087. It ends both the turns onto a route point's heading and
// the steering corrections.
constexpr float kTurnDone = 0.5f * kPiF / 180.0f;
constexpr float kPastHangar = 100.0f;
constexpr double kTaxiPeriod = 0.2;
// Steered onto a point's bearing while farther than this, when off by more than a degree.
constexpr float kSteerReach = 60.0f;
// Twice kTurnDone: a correction starts above 1 degree and stops below 0.5, so an error hovering
// near one limit does not switch the ground turn on and off each tick.
constexpr float kSteerStart = 1.0f * kPiF / 180.0f;

CEntity* entityOf(AircraftMotion* plant) {
  MMotion* unit = plant ? plant->owner() : nullptr;
  return unit ? unit->owner() : nullptr;
}

// Height is left out, so a point's stored altitude has no effect on the reach tests.
float horizontal(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

float terrainHeight(float x, float y) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(x, y) : 0.0f;
}

// The leader of the aircraft's formation; false without a formation.
bool leaderOf(AircraftMotion* plant, FormationLeader& leader) {
  CEntity* entity = entityOf(plant);
  AutopilotNavigation* navigation = UpLink<AutopilotNavigation>::get();
  return entity && navigation && navigation->formationLeader(*entity, leader);
}

// A missing model or a speed that is not finite counts as standing still, which keeps a wingman
// waiting rather than sending it off.
float leaderSpeed(const FormationLeader& leader, SimTime now) {
  const float v = leader.model ? leader.model->absVelocity(now) : 0.0f;
  return std::isfinite(v) ? v : 0.0f;
}

// The yaw is in radians. A start of 1 begins the turn toward it and 0 ends it, so a turn begun
// here needs a second call to stop.
void groundTurn(AircraftMotion* plant, SimTime t, float yaw, std::int32_t start) {
  MotionInput in;
  in.type = kGroundTurnInput;
  in.time = t;
  in.value1 = yaw;
  in.word1 = start;
  plant->handleMotionInput(&in);
}

void engineSwitch(AircraftMotion* plant, SimTime t, std::int32_t on) {
  MotionInput in;
  in.type = kEngineInput;
  in.time = t;
  in.word1 = on;
  plant->handleMotionInput(&in);
}

}  // namespace

// Two points turned into the same frame can be compared axis by axis: the difference in y is the
// distance along the heading, the difference in x the offset to the side.
Vector3 headingFrame(float yaw, const Vector3& world) {
  const RotationMatrix axes(0.0f, 0.0f, yaw);
  Vector3 local;
  axes.transform(world, local);
  return local;
}

// TaxiCL ------------------------------------------------------------------------------

void TaxiCL::appendPoint(const SixDegFreedom& point) {
  // Points beyond the fixed array are dropped without notice, which keeps _routeLength a valid
  // bound for the indexing elsewhere.
  if (_routeLength >= kMaxRoute) return;
  _route[static_cast<std::size_t>(_routeLength++)] = point;
}

// Chooses the tower, decides whether a taxi is needed at all, and builds the route. Taxi-in runs
// along the taxiway to a hangar and starts at once; taxi-out runs from the hangar to the runway
// and first waits for its start time. The flags are cleared here so that a reused loop carries
// nothing over from an earlier run.
void TaxiCL::onFirstExecute(SimTime now) {
  const Vector3 p = _plant->linLocation(now);
  if (Autopilot* pilot = autopilot()) pilot->setGroundWatch(0);
  _tower = nearestAirbaseTower(p);
  _skipTaxi = 0;
  _waiting = 0;
  _pointIndex = 0;
  _turning = 0;
  _steering = 0;
  _routeLength = 0;
  _slot = -1;
  if (!_tower) {
    // No airfield: nothing to taxi along.
    _skipTaxi = 1;
    _startTime = now;
    // Waiting with a start time of now lets execute end the loop through its normal waiting
    // branch, so finishing stays in one place.
    _waiting = 1;
    return;
  }
  const Vector3 lineup = _tower->lineup;
  FormationLeader leader;
  const bool inFormation = leaderOf(_plant, leader);
  // An aircraft without a formation counts as its own leader here and gets no wingman delay.
  const bool isLeader = !inFormation || leader.entity == entityOf(_plant);
  RoutePoint first;
  AutopilotNavigation* navigation = UpLink<AutopilotNavigation>::get();
  CEntity* entity = entityOf(_plant);
  const bool hasFirst = navigation && entity && navigation->routePoint(*entity, 0, first);
  if (_taxiIn == 0) {
    // Already within 100 m of the line-up point, so there is nothing to drive.
    if (horizontal(p, lineup) < kLineupReach) _skipTaxi = 1;
    // Without a planned time the aircraft may roll at once.
    const SimTime planned = hasFirst && first.arrival > 0.0 ? first.arrival : now;
    // With a planned time of 600 s the leader starts at 600 and a taxiing wingman at 610. A
    // wingman that skips the taxi gets no extra delay.
    _startTime = isLeader ? planned : planned + (_skipTaxi != 0 ? 0.0 : kWingmanDelay);
    _waiting = 1;
  }
  if (_skipTaxi != 0) return;
  const bool transport = _plant->aircraftType() == kTransportType;
  if (_taxiIn != 0) {
    for (std::int32_t i = 0; i < _tower->toTaxiCount; ++i) appendPoint(_tower->toTaxi[static_cast<std::size_t>(i)]);
    // A transport takes the last hangar in the list, and the test below lets it in even when that
    // one is marked occupied. Other types need a free one.
    const std::int32_t slot = transport ? _tower->hangarCount - 1 : _tower->findFreeSlot();
    // With every hangar taken the aircraft stops at the last taxiway point.
    if (_tower->validHangar(slot) && (transport || !_tower->slotOccupied(slot))) {
      _slot = slot;
      // Marked when chosen, long before the aircraft arrives, so the place is held during the
      // whole taxi.
      _tower->occupySlot(slot);
      // The turn point has to come before the hangar point: the route is driven in array order,
      // and the aircraft must line up with the hangar before rolling in.
      appendPoint(_tower->toHangarTurn[static_cast<std::size_t>(slot)]);
      appendPoint(_tower->hangars[static_cast<std::size_t>(slot)]);
    }
    _waiting = 0;
  } else {
    // On the way out the hangar is simply the one nearest to where the aircraft stands. It stays
    // marked until execute ends the wait.
    const std::int32_t slot = _tower->findNearestPoint(p.x, p.y);
    if (_tower->validHangar(slot)) {
      _slot = slot;
      _tower->occupySlot(slot);
      appendPoint(_tower->fromHangarTurn[static_cast<std::size_t>(slot)]);
    }
    for (std::int32_t i = 0; i < _tower->fromTaxiCount; ++i)
      appendPoint(_tower->fromTaxi[static_cast<std::size_t>(i)]);
    // Start from the route point nearest to the aircraft.
    std::int32_t nearest = 0;
    // Also a limit: when no point lies within 10 km, nearest stays 0 and the whole route is kept.
    float best = 10000.0f;
    for (std::int32_t i = 0; i < _routeLength; ++i) {
      const float d = horizontal(_route[static_cast<std::size_t>(i)].linVec, p);
      if (d < best) {
        best = d;
        nearest = i;
      }
    }
    // Rotating and then shortening drops the points before the nearest one. With six points and
    // nearest 2 the order becomes 2, 3, 4, 5, 0, 1, and the length of 4 leaves 2 to 5.
    std::rotate(_route.begin(), _route.begin() + nearest, _route.begin() + _routeLength);
    _routeLength -= nearest;
    if (_routeLength == 0) {
      _skipTaxi = 1;
    } else {
      SixDegFreedom& start = _route[0];
      // The slot test comes first because -1 must not index the hangar array. Without a hangar the
      // aircraft counts as standing outside.
      const bool inHangar = _slot >= 0 && horizontal(p, _tower->hangars[static_cast<std::size_t>(_slot)].linVec) <=
                                              kPastHangar;
      if (!inHangar) {
        // Stood 60 m before the first route point, on its heading, at rest.
        start.linVec.z = p.z;
        start.angVec.pitch = 0.0f;
        start.angVec.roll = 0.0f;
        const float yaw = start.angVec.yaw.value();
        Vector3 local = headingFrame(yaw, start.linVec);
        // In the heading frame y runs forward, so subtracting moves the place back. For a point at
        // (1000, 5000) with yaw 0 the aircraft is put at (1000, 4940).
        local.y -= kPlaceBehind;
        Vector3 behind;
        RotationMatrix(0.0f, 0.0f, yaw).transformBack(local, behind);
        // Stick and rudder are centred before the placement, so no earlier deflection acts on the
        // aircraft once it stands there.
        sendRudder(0.0f);
        sendJoystick(0.0f, 0.0f);
        _plant->placeAircraft(now, SixDegFreedom{Vector3(behind.x, behind.y, p.z), Orientation(0.0f, 0.0f, yaw)},
                              Vector3());
      }
      // The trimmed route may begin at the runway already. The hangar mark is then still held, and
      // execute releases it when it ends the skipped taxi.
      if (horizontal(start.linVec, lineup) < kLineupReach) _skipTaxi = 1;
    }
  }
  schedule(now, kTaxiPeriod);
}

// The common end of the taxi, whether driven or skipped. It restores the default tick period and
// releases the brakes so that the next loop starts unhindered. Each caller returns right after it,
// since the rest of execute would send a taxi throttle again.
void TaxiCL::finishRoute(SimTime now) {
  // A skipped taxi-out goes straight to the take-off: its engine must run too.
  if (_taxiIn == 0 && _skipTaxi != 0) engineSwitch(_plant, now, 1);
  sendRudder(0.0f);
  sendThrottle(0.0f);
  schedule(now, ControlLoop::kDefaultPeriod);
  setBrakes(&now, 0);
  finished(now, 0);
}

// Runs in three stages: hold until the start time, keep clear of the leader, then drive the route
// point by point. The first two return early with brakes set and throttle closed, so the route
// code is reached only when the aircraft may roll.
void TaxiCL::execute(SimTime now) {
  ControlLoop::execute(now);
  const SimTime t = currentSimTime();
  CEntity* own = entityOf(_plant);
  FormationLeader leader;
  const bool hasLeader = leaderOf(_plant, leader) && leader.entity;
  const bool isLeader = hasLeader && leader.entity == own;
  float leaderV = 0.0f;
  Vector3 leaderAt;
  bool leaderMoving = false;
  bool following = false;
  if (hasLeader && leader.model) {
    leaderAt = leader.model->linLocation(now);
    leaderV = leaderSpeed(leader, now);
    leaderMoving = leaderV > kLeaderMoving;
    // Only an intact, controlled leader is followed; a wrecked or abandoned one would otherwise
    // block its wingmen for good.
    following = leader.intact && leader.controlled;
  }
  const SixDegFreedom l = _plant->location(now);
  const float yaw = l.angVec.yaw.value();
  const Vector3 ownLocal = headingFrame(yaw, l.linVec);
  bool closeBehind = false;
  bool tooClose = false;
  if (following && !isLeader) {
    // The leader is measured in the wingman's own heading frame. The tests use absolute values, so
    // a leader behind counts the same as one ahead.
    const Vector3 leaderLocal = headingFrame(yaw, leaderAt);
    const float dx = ownLocal.x - leaderLocal.x, dy = ownLocal.y - leaderLocal.y;
    closeBehind = std::fabs(dx) < kAcrossClear && std::fabs(dy) < kAlongFollow;
    tooClose = std::fabs(dx) < kAcrossClear && std::fabs(dy) < kAlongClear;
    // A rolling leader cancels the remaining delay: the start time becomes the present, and the
    // waiting test below passes on this same tick.
    if (leaderMoving) _startTime = t;
  }
  if (_waiting != 0) {
    if (t < _startTime) {
      if (following && !isLeader && tooClose) {
        // Another try 3 s on, never before its own start time.
        _startTime = std::max(_startTime, t + kRetryDelay);
      } else if (!isLeader && _skipTaxi != 0) {
        // With no route to drive, an aircraft that is not a formation leader ends the taxi ahead
        // of its start time, unless the too-close case above holds it.
        if (_tower) _tower->releaseSlot(_slot);
        _slot = -1;
        finishRoute(now);
        return;
      }
      setBrakes(&now, 1);
      sendThrottle(0.0f);
      return;
    }
    _waiting = 0;
    setBrakes(&now, 0);
    if (_skipTaxi != 0) {
      // A hangar marked on the first tick is free again: the aircraft never used it.
      if (_tower) _tower->releaseSlot(_slot);
      _slot = -1;
      finishRoute(now);
      return;
    }
    // Out of the hangar. A start away from the runway leaves the engine off: the taxi
    // needs it running.
    if (_tower) _tower->releaseSlot(_slot);
    _slot = -1;
    if (_taxiIn == 0) engineSwitch(_plant, now, 1);
  }
  const float speed = _plant->absVelocity(now);
  // The target speed of 15.44 m/s is 30 knots.
  float thr = taxiThrottle(&now, kTaxiSpeed, speed, &l.angVec);
  // Spacing is kept on the way out only; an aircraft taxiing in ignores its leader.
  if (following && _taxiIn == 0 && !isLeader) {
    if (tooClose) {
      _waiting = 1;
      // Going back to waiting repeats the start checks later. If the leader is moving on the next
      // tick, the start time is pulled forward again and the 3 s do not run out.
      _startTime = t + kRetryDelay;
      setBrakes(&now, 1);
      sendThrottle(0.0f);
      return;
    }
    // Only distances from 100 to 200 m get here, as closer ones have returned. The wingman matches
    // a moving leader's speed; behind a stopped one it keeps taxi speed until it is too close.
    if (closeBehind && leaderMoving) thr = taxiThrottle(&now, leaderV, speed, &l.angVec);
  }
  const std::int32_t i = _pointIndex;
  // Also ends a route that was empty from the start.
  if (i < 0 || i >= _routeLength) {
    finishRoute(now);
    return;
  }
  const SixDegFreedom& point = _route[static_cast<std::size_t>(i)];
  const float dYaw = angleDifference(yaw, point.angVec.yaw.value());
  // Measured along the present heading only, so a sideways offset does not delay the turn.
  const float along = std::fabs(headingFrame(yaw, point.linVec).y - ownLocal.y);
  setBrakes(&now, 0);
  // Far from the point, the aircraft is steered onto its bearing with short ground turns:
  // straight driving alone would carry a small heading error a long way off the taxiway.
  const Vector3 toPoint = point.linVec - l.linVec;
  const float distanceToPoint = std::hypot(toPoint.x, toPoint.y);
  if (_turning == 0 && distanceToPoint > kSteerReach) {
    const float bearing = std::atan2(toPoint.x, toPoint.y);
    const float off = angleDifference(yaw, bearing);
    if (_steering == 0 && std::fabs(off) > kSteerStart) {
      // The bearing is handed over once and not refreshed while the correction runs; what error
      // remains is picked up by the next one.
      groundTurn(_plant, t, bearing, 1);
      _steering = 1;
    } else if (_steering != 0 && std::fabs(off) < kTurnDone) {
      groundTurn(_plant, t, bearing, 0);
      _steering = 0;
    }
  } else if (_steering != 0) {
    // Inside 60 m the bearing swings quickly with small offsets, so a running correction is
    // stopped on the present heading.
    groundTurn(_plant, t, yaw, 0);
    _steering = 0;
  }
  // The turn begins 30 m early, which gives the aircraft room to come round near the point. It
  // waits for a correction to end, so _turning and _steering are never both set.
  if (_turning == 0 && _steering == 0 && along <= kTurnStartAlong) {
    groundTurn(_plant, t, point.angVec.yaw.value(), 1);
    _turning = 1;
  }
  // This follows the start test directly, so a point whose heading already matches is passed
  // within one tick: at 90.2 degrees for a wanted 90 the turn starts and ends at once.
  if (_turning != 0 && std::fabs(dYaw) < kTurnDone) {
    groundTurn(_plant, t, point.angVec.yaw.value(), 0);
    _pointIndex = i + 1;
    _turning = 0;
    sendJoystick(0.0f, 0.0f);
    sendRudder(0.0f);
    if (_pointIndex == _routeLength) {
      finishRoute(now);
      return;
    }
  }
  // Transports may use more than 0.7 throttle to get moving.
  if (_plant->aircraftType() != kTransportType) thr = std::min(thr, kTaxiThrottleCap);
  sendThrottle(thr);
}

// ParkInHangarCL ----------------------------------------------------------------------

void ParkInHangarCL::onFirstExecute(SimTime now) {
  schedule(now, kTaxiPeriod);
  const Vector3 p = _plant->linLocation(now);
  _tower = nearestAirbaseTower(p);
  // The hangar the taxi took, else the nearest; none when the taxi found every one taken.
  std::int32_t slot = _tower ? _tower->findNearestPoint(p.x, p.y) : -1;
  // After a taxi-in the taxi's choice replaces the nearest hangar even when it is -1, so the
  // aircraft does not roll into a place that another one holds.
  if (_taxi && _taxi->_taxiIn != 0) slot = _taxi->hangar();
  // Without a hangar nearby the aircraft parks where it stands.
  _hasPoint = _tower && _tower->validHangar(slot) ? 1 : 0;
  _parkingPose = _hasPoint != 0 ? _tower->hangars[static_cast<std::size_t>(slot)] : SixDegFreedom{p, Orientation()};
  // The first tick compares against 1000 m, so an aircraft farther away than that stops at once.
  _lastDistance = 1000.0f;
  _parked = 0;
}

void ParkInHangarCL::execute(SimTime now) {
  ControlLoop::execute(now);
  const float d = horizontal(_plant->linLocation(now), _parkingPose.linVec);
  const Orientation attitude = _plant->angLocation(now);
  // The taxi law: the flight law's gentle slope would let the idling engine roll the
  // aircraft far faster than the creep onto the hangar point.
  sendThrottle(taxiThrottle(&now, kCreepSpeed, _plant->absVelocity(now), &attitude));
  // A growing distance means the closest approach has just been passed: with 3.1, 2.9 and 3.0 m on
  // successive ticks the third one stops the aircraft. An equal distance does not.
  if (d > _lastDistance || _hasPoint == 0) {
    sendThrottle(0.0f);
    schedule(now, ControlLoop::kDefaultPeriod);
    setBrakes(&now, 1);
    sendRudder(0.0f);
    sendJoystick(0.0f, 0.0f);
    // Placing the aircraft where it already is, with zero velocity, takes out the remaining roll.
    // It is not moved onto the hangar point.
    _plant->placeAircraft(now, _plant->location(now), Vector3());
    engineSwitch(_plant, now, 0);
    _parked = 1;
    _lastDistance = d;
    finished(now, 0);
    return;
  }
  _lastDistance = d;
}

// TakeoffCL ---------------------------------------------------------------------------

void TakeoffCL::onFirstExecute(SimTime now) {
  schedule(now, static_cast<double>(0.2f));
  setFlaps(&now, 1);
  sendThrottle(1.0f);
}

// Each missing link, such as no formation, no model or a leader that is wrecked, uncontrolled or
// the aircraft itself, gives false, so a wingman never waits for a leader that cannot roll.
bool TakeoffCL::holdsForLeader(SimTime now) const {
  FormationLeader leader;
  if (!leaderOf(_plant, leader) || !leader.entity || !leader.model) return false;
  if (!leader.intact || !leader.controlled || leader.entity == entityOf(_plant)) return false;
  // Going: the leader rolls at 50 knots. Its afterburner is not asked for, so a leader
  // without one never keeps its wingman on the brakes.
  return leaderSpeed(leader, now) < kLeaderRolling;
}

void TakeoffCL::execute(SimTime now) {
  const bool hold = holdsForLeader(now);
  ControlLoop::execute(now);
  if (hold) {
    setBrakes(&now, 1);
    // Part power against the brakes shortens the spool-up once the leader rolls.
    sendThrottle(0.6f);
    return;
  }
  setBrakes(&now, 0);
  sendThrottle(1.0f);
  const SixDegFreedom l = _plant->location(now);
  const Orientation w = _plant->angVelocity(now);
  const float v = _plant->absVelocity(now);
  if (l.linVec.z - terrainHeight(l.linVec.x, l.linVec.y) > kAirborneHeight) {
    schedule(now, ControlLoop::kDefaultPeriod);
    // The event carries the entity key instead of a pointer, as it runs 3 s after this loop has
    // finished.
    scheduleSimEvent(std::make_unique<FlightControllerAirborneReport>(entityKeyOf(entityOf(_plant))),
                     currentSimTime() + kReportDelay, 0.0);
    setGear(&now, 0);
    setFlaps(&now, 0);
    finished(now, 0);
    return;
  }
  float pitchTarget = 0.0f;
  // The bands start at 170 and 190 knots, and clean-up at 210. At 100 m/s, for example, the nose
  // goes to 6 degrees while gear and flaps are still down.
  if (v > kRotateSpeed && v <= kSecondBand) {
    pitchTarget = AngleDeg(3.0f).value() * kPiF / 180.0f;
  } else if (v > kSecondBand) {
    if (v > kCleanUpSpeed) {
      setGear(&now, 0);
      setFlaps(&now, 0);
    }
    pitchTarget = AngleDeg(6.0f).value() * kPiF / 180.0f;
  } else {
    // Below rotation speed no stick is sent, so the nose stays down for the run.
    return;
  }
  const float pitch = pitchStick(now, pitchTarget, l, w);
  const float roll = rollStick(now, 0.0f, l, w);
  sendJoystick(pitch, roll);
}

// TakeOffSequenceCL -------------------------------------------------------------------

void TakeOffSequenceCL::initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                                   LoopCondition* condition) {
  ControlLoop::initTarget(now, plant, target, parent, condition);
  const SixDegFreedom at = plant->location(now);
  const float here[6] = {at.linVec.x, at.linVec.y, at.linVec.z, 0.0f, 0.0f, 0.0f};
  if (plant->parameter(kOnGroundParameter, now) != 0.0f) {
    _taxi.initTarget(now, plant, here, this, nullptr);
    // The member defaults to taxi-in, so it must be cleared before the loop's first tick builds
    // the route.
    _taxi._taxiIn = 0;
    appendSubLoop(&_taxi);
    _takeoff.initTarget(now, plant, here, this, nullptr);
    appendSubLoop(&_takeoff);
  }
  CEntity* entity = entityOf(plant);
  AutopilotNavigation* navigation = UpLink<AutopilotNavigation>::get();
  RoutePoint first;
  if (entity && navigation && navigation->routePoint(*entity, 0, first)) {
    const float point[6] = {first.position.x, first.position.y, first.position.z, 0.0f, 0.0f, 0.0f};
    _atRoutePoint.reset();
    _atRoutePoint.radius = kRouteRadius;
    _climbOut._wantedSpeed = kRouteClimbSpeed;
    _climbOut.initTarget(now, plant, point, this, &_atRoutePoint);
    _climbOut._wantedSpeed = kRouteClimbSpeed;
  } else {
    // No route point to climb to: out along the runway (or the present heading) and up.
    const AirbaseTowerLayout* tower = nearestAirbaseTower(at.linVec);
    // The runway heading is used only within 5 km of the line-up point; farther off, the tower has
    // no bearing on where the aircraft is going.
    const float heading = tower && horizontal(tower->lineup, at.linVec) < 5000.0f
                              ? AngleDeg(static_cast<float>(tower->runwayHeading)).value() * kPiF / 180.0f
                              : at.angVec.yaw.value();
    // Heading 0 points along y and 90 degrees along x, hence sine for x and cosine for y. A
    // heading of 90 degrees adds 18540 m to x and almost nothing to y.
    const float x = at.linVec.x + kClimbOutDistance * std::sin(heading);
    const float y = at.linVec.y + kClimbOutDistance * std::cos(heading);
    // The height is taken over the ground under the aircraft, not under the distant point.
    const float point[6] = {x, y, terrainHeight(at.linVec.x, at.linVec.y) + kClimbOutHeight, 0.0f, 0.0f, heading};
    _climbOut.initTarget(now, plant, point, this, nullptr);
    _climbOut._wantedSpeed = kOwnClimbSpeed;
  }
  appendSubLoop(&_climbOut);
}

// The reports ---------------------------------------------------------------------------

void FlightControllerAirborneReport::execute() {
  // Without a navigation link the report is dropped.
  if (AutopilotNavigation* navigation = UpLink<AutopilotNavigation>::get()) navigation->sayAirborne(_key);
}

std::string FlightControllerAirborneReport::describe() const {
  return describeEventClass("scl.FlightController", "FlightControllerAirborneReport");
}

void FlightControllerLandedReport::execute() {
  if (AutopilotNavigation* navigation = UpLink<AutopilotNavigation>::get()) navigation->sayLanded(_key);
}

std::string FlightControllerLandedReport::describe() const {
  return describeEventClass("scl.FlightController", "FlightControllerLandedReport");
}
