/*
 * Flies a chaser by scripts whose entries set speed, altitude and steering for a time, with chase
 * entries re-aiming at the target once a second. Two records hold the state: the readers, such as
 * location() and absVelocity(), work out their values from the read record, while planning changes
 * the write record. A planning step brings the write record up to the present with advanceState(),
 * changes the plan and calls publish(), which swaps the records and copies the new plan back for
 * the next step. Two queued events drive this, one for the end of an entry and one for the next
 * re-aim, and each step queues its own follower. When a target that was set can no longer be
 * found, both are cancelled and the entity flies straight on.
 */
#include "motion/smart_chase_entity.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/motion_targets.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"
#include "platform/kov_assert.h"

namespace {

const float kPi = Angle::makeRaw(kPiF).value();

// The smart chase: a quick bank, chase states only, at least 100 m over the terrain in
// altitude mode, the bank fading over 5 s after a planned turn.
constexpr float kSmartRollFactor = 20.0f;

// Chase steps aim this far under the target.
constexpr float kUnderTarget = 15.0f;
// Farther than this the chaser flies faster than the target, by kClosingSpeed.
constexpr float kCloseRange = 300.0f;
constexpr float kClosingSpeed = 50.0f;
// Chase and runaway steps re-aim this often.
constexpr double kReaimPeriod = 1.0;
// A heading within this of the wanted one needs no turn.
constexpr float kOnCourse = 0.01f;
// The speed ramp of a course change that needs no turn.
constexpr float kOnCourseRamp = 5.0f;
constexpr float kPitchPerSpeed = -0.0043f;
// Stands for a ramp or turn without an end. reachAzimuth compares turnTime's result with it for
// equality, so both have to use this same constant.
constexpr float kNeverTime = 1.0e8f;

// Azimuth 0 points along +y and a quarter turn along +x. The z part is 0 because altitude runs on
// its own transition.
Vector3 alongAzimuth(float distance, float azimuth) {
  return {distance * std::sin(azimuth), distance * std::cos(azimuth), 0.0f};
}

}  // namespace

SmartChaseEntity::SmartChaseEntity(int entityKind, MMotion* owner)
    : SmartChaseEntity(MT_DOGFIGHT, entityKind, owner,
                       Style{kSmartRollFactor, kChaseState, 100.0f, 5.0f, false, false}) {}

SmartChaseEntity::SmartChaseEntity(int motionType, int entityKind, MMotion* owner, const Style& style)
    : ModelMotion(motionType, entityKind, owner), _style(style), _rStt(&_records[0]), _wStt(&_records[1]) {
  for (SmartChaseEntityState& record : _records) {
    record._rollTrans = ValueTransition(0.0f, 0.0f, 0.0f, style.rollFactor, 1.0f, -1.0f, 0.1f);
    record._dgftState = style.firstState;
  }
}

// Queued steps hold a plain pointer to this object, so they must not outlive it.
SmartChaseEntity::~SmartChaseEntity() { cancelEvents(); }

void SmartChaseEntity::cancelEvents() {
  cancelSimEvent(_updateEventId);
  cancelSimEvent(_entryEventId);
}

int SmartChaseEntity::drawScript() const {
  constexpr int last = kChaseScriptCount - 1;
  return std::min(static_cast<int>(random01() * static_cast<float>(last)), last);
}

// --- Target -------------------------------------------------------------------------

MMotion* SmartChaseEntity::targetUnit() const {
  if (!_rStt->_hasTarget) return nullptr;
  return motionOfKey(_rStt->_targetKey);
}

// True only for a target that was set and no longer resolves. A chaser that never had one does not
// count as having lost it, and its script goes on.
bool SmartChaseEntity::targetGone() const { return _rStt->_hasTarget && !targetUnit(); }

SixDegFreedom SmartChaseEntity::enemyLocation(const SimTime& t) {
  MMotion* unit = targetUnit();
  return unit ? unit->location(t) : zeroSixDegFreedom();
}

float SmartChaseEntity::enemyAbsVelocity(const SimTime& t) {
  MMotion* unit = targetUnit();
  return unit && unit->currentMotion() ? unit->currentMotion()->absVelocity(t) : 0.0f;
}

Vector3 SmartChaseEntity::enemyLinVelocity(const SimTime& t) {
  MMotion* unit = targetUnit();
  return unit ? unit->linVelocity(t) : zeroVector();
}

// Horizontal distance only, so a target straight above counts as close.
float SmartChaseEntity::distanceToTarget(const SimTime& t) {
  Vector3 d = enemyLocation(t).linVec - location(t).linVec;
  d.z = 0.0f;
  return d.length();
}

// Everything here goes into the write record, so the readers see the target and the turn radius
// only after the next flip, such as the one in startFrom.
void SmartChaseEntity::startDogFight(CEntity* target, float, float, float) {
  SmartChaseEntityState& w = *_wStt;
  if (target) {
    w._targetKey = entityKeyOf(target);
    w._hasTarget = 1;
  }
  const bool aircraft = _entityKind == EK_AIRCRAFT;
  w._dgftParam1 = aircraft ? 50.000046f : 0.0f;
  w._runawayVel = 70.000061f;
  w._minTurnRadius = aircraft ? 750.0f : 300.0f;
  w._dgftParam4 = 9.806f;
  w._dgftParam5 = 49.03f;
  // A re-aim still queued would steer on with the old plan's timing.
  cancelSimEvent(_updateEventId);
}

// --- Life cycle -----------------------------------------------------------------------

void SmartChaseEntity::startModelMotion(const SimTime& t) {
  const SixDegFreedom pose = location(t);
  const Vector3 velocity = linVelocity(t);
  startFrom(t, pose, velocity, absVelocity(t));
}

void SmartChaseEntity::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  startFrom(t, pose, velocity, velocity.length());
}

void SmartChaseEntity::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                        const Vector3& velocity) {
  startFrom(t, SixDegFreedom{location, orientation}, velocity, velocity.length());
}

void SmartChaseEntity::startFrom(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity, float speed) {
  // Steps queued by an earlier start would run the script a second time over.
  cancelEvents();
  SmartChaseEntityState& w = *_wStt;
  w._location = pose;
  w._time = t;
  w._curVel = speed;
  w._finalVel = speed;
  // Below 0.1 m/s the velocity has no reliable direction, so the heading of the pose is used.
  w._azimuth = speed < 0.1f ? pose.angVec.yaw.value() : static_cast<float>(safeAtan2(velocity.x, velocity.y));
  w._velRate = 0.0f;
  w._velRampTime = 0.0f;
  w._turnTime = 0.0f;
  w._exitAzim = 0.0f;
  const float z = pose.linVec.z;
  w._altTrans.restart(t, z, z);
  w._rollTrans.restart(t, 0.0f, 0.0f);
  w._pitchTrans.restart(t, 0.0f, pitchTargetFor(speed));
  w._motionStatus = 1;
  w._withTerrain = 0;
  w._turnRadius = 10.0f;
  w._turnCenter = zeroVector();
  w._dgftState = _style.firstState;
  w._curScript = 0;
  w._curEntry = 0;
  // The flip makes the new pose readable. The step below calls advanceState, which takes its
  // position from the read record and would otherwise carry on from the motion before this start.
  flipStates();
  if (_style.randomStart) {
    _wStt->_curScript = drawScript();
    _wStt->_curEntry = std::min(static_cast<int>(random01() * 9.0f), 9);
  }
  // The start acts as if an entry had just ended: this call picks an entry, queues its end and
  // publishes, so no separate first step is needed.
  handleScriptEntryEnd(t);
}

void SmartChaseEntity::initNonStateMemebers() { cancelEvents(); }

void SmartChaseEntity::stopModelMotion(const SimTime& t) {
  advanceState(t);
  SmartChaseEntityState& w = *_wStt;
  w._curVel = 0.0f;
  w._velRate = 0.0f;
  w._rollTrans.retarget(t, w._location.angVec.roll.value());
  w._pitchTrans.retarget(t, w._location.angVec.pitch.value());
  // While the ramp lasts, the readers use _curVel and _velRate, both 0 now. With a ramp time of 0
  // they would go over to _finalVel, which still holds the earlier speed.
  w._velRampTime = kNeverTime;
  w._motionStatus = 1;
  publish(t);
}

// --- The planning cycle ------------------------------------------------------------------

void SmartChaseEntity::advanceState(const SimTime& t) {
  const SixDegFreedom here = location(t);
  SmartChaseEntityState& w = *_wStt;
  // Has to come before _time is renewed, since it takes off the time flown since the last base.
  w._turnTime -= static_cast<float>(t - w._time);
  w._curVel = absVelocity(t);
  w._azimuth = here.angVec.yaw.value();
  w._velRampTime = rampTimeLeft(t);
  w._location = here;
  w._time = t;
}

// The written plan becomes the one being read, and its copy becomes the ground for the next
// change. Without the copy, planning would go on from a record one step old. References to *_wStt
// taken before the flip point to the read record afterwards, so they must not be used for further
// planning.
void SmartChaseEntity::flipStates() {
  _readIndex = 1 - _readIndex;
  _rStt = &_records[_readIndex];
  _wStt = &_records[1 - _readIndex];
  *_wStt = *_rStt;
}

// The flip comes first so that the notification and the placing of the shape already meet the new
// plan.
void SmartChaseEntity::publish(const SimTime& t) {
  flipStates();
  notifyChanged();
  if (_owner) _owner->placeShapeAtCurrentPose(t);
}

void SmartChaseEntity::scheduleStep(std::uint32_t& id, int step, const SimTime& at) {
  // One step of a kind is queued at a time.
  cancelSimEvent(id);
  try {
    // The period is 0.0 because a step queues its own follower when it runs, at a time that
    // depends on the new plan.
    id = scheduleSimEvent(std::make_unique<ChaseMotionEvent>(this, static_cast<ChaseMotionEvent::Step>(step)), at, 0.0);
  } catch (const std::bad_alloc&) {
    id = 0;  // the last plan goes on without further steps
  }
}

void SmartChaseEntity::handleScriptEntryEnd(const SimTime& t) {
  if (targetGone()) {
    endChase(t);
    return;
  }
  // The order matters: the selection writes script and entry, the entry is then looked up with
  // them, and the publishing at the end shows the finished plan.
  selectScriptAndEntry(t);
  const ChaseScriptTable* table = scriptTable(_wStt->_dgftState);
  // Each state that decideDogfightState can return needs a script table. The decision and the
  // table shown here cover kChaseState alone.
  KOV_ASSERT(table != nullptr);
  const ChaseScriptEntry& entry = (*table)[static_cast<std::size_t>(_wStt->_curScript)].at(_wStt->_curEntry);
  startScriptEntry(t, entry);
  scheduleStep(_entryEventId, ChaseMotionEvent::kEntryEnd, t + static_cast<double>(entry._duration));
  publish(t);
}

bool SmartChaseEntity::isStateStep(int state, const ChaseScriptEntry& entry) {
  return (state == kChaseState && entry._steerMode == DSM_DOGCHASE) ||
         (state == kRunawayState && entry._steerMode == DSM_RUNAWAY);
}

int SmartChaseEntity::decideDogfightState(const SimTime&) { return kChaseState; }

const ChaseScriptTable* SmartChaseEntity::scriptTable(int state) const {
  return state == kChaseState ? &smartChaseScripts() : nullptr;
}

void SmartChaseEntity::selectScriptAndEntry(const SimTime& t) {
  const int decided = decideDogfightState(t);
  SmartChaseEntityState& w = *_wStt;
  KOV_ASSERT(w._curScript >= 0 && w._curScript < kChaseScriptCount);
  // Stays 0 unless the ending entry is a re-aiming step of the current state, and then the test
  // below fails and a new script is drawn. In a script of 4 entries with the chase step at index
  // 1, its end leads to index 2; when entry 2 ends as a plain turn, n is 0 and a new script begins
  // at index 0.
  int n = 0;
  if (const ChaseScriptTable* table = scriptTable(w._dgftState)) {
    const ChaseScript& script = (*table)[static_cast<std::size_t>(w._curScript)];
    // A script advances only past its own re-aiming steps, whose loop ends with them.
    if (isStateStep(w._dgftState, script.at(w._curEntry))) {
      n = script.numEntries();
      // The queued re-aim belongs to the entry that ends here and would overwrite the steering of
      // the next one.
      cancelSimEvent(_updateEventId);
    }
  }
  if (decided == w._dgftState && w._curEntry < n - 1) {
    ++w._curEntry;
    return;
  }
  w._dgftState = decided;
  w._curScript = drawScript();
  w._curEntry = 0;
}

// Applies an entry in a fixed order. Speed comes before steering because turn times depend on it,
// the altitude reference before the altitude because values are converted to it, and roll and
// pitch come last because they follow from the radius and final speed that the steering leaves.
void SmartChaseEntity::startScriptEntry(const SimTime& t, const ChaseScriptEntry& entry) {
  advanceState(t);
  bool fixedSpeed = false;
  switch (entry._velMode) {
    case DVM_CONSTVEL:
      setVelRamp(0.0f, _wStt->_curVel);
      fixedSpeed = true;
      break;
    case DVM_REACHVEL: setVelRamp(entry._velTime, entry._vel); break;
    case DVM_REACHTGTVEL: setVelRamp(entry._velTime, enemyAbsVelocity(t)); break;
    default: break;
  }
  switch (entry._altHatMode) {
    case DAHM_ALTMODE: setAltitudeReference(t, 0); break;
    case DAHM_HATMODE: setAltitudeReference(t, 1); break;
    default: break;
  }
  const Vector3 here = _wStt->_location.linVec;
  switch (entry._altMode) {
    case DAM_CONSTALT: _wStt->_altTrans.retarget(t, altitudeValueFor(here.z, here)); break;
    // The scripted value is taken as it stands in the current reference: an altitude in altitude
    // mode, a height above the terrain in terrain mode.
    case DAM_REACHALT: _wStt->_altTrans.retarget(t, entry._alt); break;
    case DAM_REACHTGTALT: {
      const Vector3 enemy = enemyLocation(t).linVec;
      // In terrain mode the height is measured over the ground at the target, not under the
      // chaser. A target at 500 m over ground at 200 m gives 285 there and 485 in altitude mode.
      _wStt->_altTrans.retarget(t, altitudeValueFor(enemy.z - kUnderTarget, enemy));
      break;
    }
    default: break;
  }
  switch (entry._steerMode) {
    case DSM_CONSTAZIM:
      _wStt->_motionStatus = 1;
      _wStt->_turnRadius = 0.0f;
      break;
    // reachAzimuth sets the speed ramp anew. Handing it the present speed keeps a constant-speed
    // entry constant; the entry's own speed would start a ramp.
    case DSM_REACHAZIM: reachAzimuth(t, entry._azim, fixedSpeed ? _wStt->_curVel : entry._vel); break;
    case DSM_TURNTOPOINT: turnToPoint(t, entry._point.linVec); break;
    case DSM_CIRCLE: constantTurn(_wStt->_minTurnRadius * entry._radiusFactor); break;
    // This publishes in passing, so the records have changed places when it returns. The lines
    // after the switch therefore go through _wStt again and not through a reference taken earlier.
    case DSM_DOGCHASE: chaseMotion(t); break;
    case DSM_RUNAWAY:
      if (runsRunawaySteps()) runawayMotion(t);
      break;
    default: break;
  }
  _wStt->_rollTrans.retarget(t, rollForRadius(_wStt->_turnRadius));
  _wStt->_pitchTrans.retarget(t, pitchTargetFor(_wStt->_finalVel));
}

void SmartChaseEntity::chaseMotion(const SimTime& t) { reaim(t, false); }
void SmartChaseEntity::runawayMotion(const SimTime& t) { reaim(t, true); }

// The chase aims at the target's present position, faster than the target while far off,
// 15 m under it; the runaway turns directly away at its own speed and holds the target's
// altitude. Either re-aims a second later.
void SmartChaseEntity::reaim(const SimTime& t, bool runaway) {
  if (targetGone()) {
    endChase(t);
    return;
  }
  // Needed before azimuthTo, which measures the bearing from the write record's location.
  advanceState(t);
  const Vector3 enemy = enemyLocation(t).linVec;
  const float bearing = azimuthTo(enemy);
  float altitude = enemy.z;
  if (runaway) {
    // The sum may pass a full half turn; reachAzimuth wraps the difference, so the entity still
    // takes the shorter way round.
    reachAzimuth(t, bearing + kPi, _wStt->_runawayVel);
  } else {
    // Behind a target flying 80 m/s the chaser aims for 130 m/s at 400 m and for 80 m/s at 250 m.
    const float closing = distanceToTarget(t) > kCloseRange ? kClosingSpeed : 0.0f;
    reachAzimuth(t, bearing, enemyAbsVelocity(t) + closing);
    altitude -= kUnderTarget;
  }
  _wStt->_rollTrans.retarget(t, rollForRadius(_wStt->_turnRadius));
  _wStt->_altTrans.retarget(t, altitudeValueFor(altitude, enemy));
  scheduleStep(_updateEventId, runaway ? ChaseMotionEvent::kRunawayUpdate : ChaseMotionEvent::kChaseUpdate,
               t + kReaimPeriod);
  publish(t);
}

// Keeps the present speed and heading and levels the roll. Altitude and pitch run on to their last
// targets, and with nothing queued the flight stays like this until a new start.
void SmartChaseEntity::endChase(const SimTime& t) {
  cancelEvents();
  advanceState(t);
  SmartChaseEntityState& w = *_wStt;
  setVelRamp(0.0f, w._curVel);
  w._motionStatus = 1;
  w._turnRadius = 0.0f;
  w._turnCenter = zeroVector();
  w._rollTrans.retarget(t, 0.0f);
  publish(t);
}

// --- Altitude -------------------------------------------------------------------------

float SmartChaseEntity::altitudeValueFor(float z, const Vector3& at) const {
  return _wStt->_withTerrain ? z - terrainHeightAt(at) : z;
}

void SmartChaseEntity::setAltitudeReference(const SimTime& t, std::int32_t withTerrain) {
  SmartChaseEntityState& w = *_wStt;
  const Vector3 here = w._location.linVec;
  if (withTerrain != w._withTerrain) {
    // The present altitude is said again in the new reference, so the pose does not jump.
    w._withTerrain = withTerrain;
    const float current = altitudeValueFor(here.z, here);
    w._altTrans.restart(t, current, current);
    return;
  }
  w._altTrans.retarget(t, altitudeValueFor(here.z, here));
}

float SmartChaseEntity::pitchTargetFor(float finalVel) const {
  if (_style.levelAircraftPitch && _entityKind == EK_AIRCRAFT) return 0.0f;
  return kPitchPerSpeed * finalVel;
}

// --- Kinematics of the read record ---------------------------------------------------------

float SmartChaseEntity::elapsed(const SimTime& t) const { return static_cast<float>(t - _rStt->_time); }

// The integral of the speed: the ramp part first, then steady flight at the final speed. From 100
// m/s with a rate of 5 over 4 s to 120 m/s, 6 s give 110 * 4 + 120 * 2 = 680 m.
float SmartChaseEntity::distanceAt(float dt) const {
  const SmartChaseEntityState& r = *_rStt;
  if (dt <= r._velRampTime) return r._curVel * dt + r._velRate / 2.0f * dt * dt;
  return (r._curVel + r._finalVel) * 0.5f * r._velRampTime + r._finalVel * (dt - r._velRampTime);
}

float SmartChaseEntity::absVelocity(const SimTime& t) {
  const SmartChaseEntityState& r = *_rStt;
  const float dt = elapsed(t);
  return dt <= r._velRampTime ? r._curVel + r._velRate * dt : r._finalVel;
}

float SmartChaseEntity::rampTimeLeft(const SimTime& t) const {
  const float dt = elapsed(t);
  return dt > _rStt->_velRampTime ? 0.0f : _rStt->_velRampTime - dt;
}

// Arc length over radius. The sign of the radius carries over, so a negative one gives a turn to
// the left; radius 0 means straight flight.
float SmartChaseEntity::turnAngleAt(const SimTime& t) const {
  const float radius = _rStt->_turnRadius;
  return radius == 0.0f ? 0.0f : distanceAt(elapsed(t)) / radius;
}

Vector3 SmartChaseEntity::straightOffsetAt(const SimTime& t) const {
  return alongAzimuth(distanceAt(elapsed(t)), _rStt->_azimuth);
}

Vector3 SmartChaseEntity::exitOffsetAt(float dt) const {
  const SmartChaseEntityState& r = *_rStt;
  if (dt <= r._turnTime) return zeroVector();
  // The final speed alone is enough here, since a planned turn either holds its speed or ends its
  // ramp together with the arc.
  return alongAzimuth(r._finalVel * (dt - r._turnTime), r._exitAzim);
}

// Turns the base location about the turn centre. Advancing the base in mid-turn leaves the centre
// valid, because the new location lies on the same circle.
SixDegFreedom SmartChaseEntity::circlePose(float theta) const {
  static const AxisRotation vertical(Vector3(0.0f, 0.0f, 1.0f));
  const SmartChaseEntityState& r = *_rStt;
  SixDegFreedom pose = r._location;
  // Turning right (theta > 0) is clockwise seen from above: a negative rotation about z.
  pose.linVec = vertical.rotatePoint(-theta, 1.0, r._location.linVec, r._turnCenter);
  pose.angVec.yaw = Angle(r._location.angVec.yaw.value() + theta);
  return pose;
}

SixDegFreedom SmartChaseEntity::turnThenStraightPose(const SimTime& t) const {
  const SmartChaseEntityState& r = *_rStt;
  const float dt = elapsed(t);
  if (dt <= r._turnTime) return circlePose(turnAngleAt(t));
  // After the turn the angle comes from the two headings and not from the distance flown, so the
  // arc ends on the exit azimuth without rounding drift.
  SixDegFreedom pose = circlePose(wrapAngleDifference(r._location.angVec.yaw.value(), r._exitAzim));
  pose.linVec += exitOffsetAt(dt);
  return pose;
}

float SmartChaseEntity::rollAt(const SimTime& t) const {
  const SmartChaseEntityState& r = *_rStt;
  const float roll = r._rollTrans.valueAt(t);
  const float dt = elapsed(t);
  if (r._motionStatus != 3 || dt <= r._turnTime) return roll;
  const float e = dt - r._turnTime;
  // With a fade of 5 s, a roll of 0.4 has sunk to 0.4 * 0.6 = 0.24 two seconds after the turn.
  return e <= _style.rollFadeTime ? roll * (1.0f - e / _style.rollFadeTime) : 0.0f;
}

float SmartChaseEntity::pitchAt(const SimTime& t) const { return _rStt->_pitchTrans.valueAt(t); }
float SmartChaseEntity::altitudeAt(const SimTime& t) const { return _rStt->_altTrans.valueAt(t); }

float SmartChaseEntity::azimuthAt(const SimTime& t) const {
  const SmartChaseEntityState& r = *_rStt;
  switch (r._motionStatus) {
    case 2: return r._azimuth + turnAngleAt(t);
    case 3: return elapsed(t) > r._turnTime ? r._exitAzim : r._azimuth + turnAngleAt(t);
    default: return r._azimuth;
  }
}

SixDegFreedom SmartChaseEntity::location(const SimTime& t) {
  const SmartChaseEntityState& r = *_rStt;
  SixDegFreedom pose = r._location;
  switch (r._motionStatus) {
    case 1: pose.linVec += straightOffsetAt(t); break;
    case 2: pose = circlePose(turnAngleAt(t)); break;
    case 3: pose = turnThenStraightPose(t); break;
    default: break;
  }
  float z = altitudeAt(t);
  // Looked up only now, because the terrain has to be the one under the moved position and not
  // under the base location.
  const float ground = terrainHeightUnder(pose);
  if (r._withTerrain) {
    z += ground;
  } else if (z - ground < _style.terrainClearance) {
    // With a clearance of 100 m, a planned altitude of 500 m over ground at 450 m is lifted to 550
    // m. Terrain mode does not apply this limit.
    z = ground + _style.terrainClearance;
  }
  pose.linVec.z = z;
  pose.angVec = Orientation(pitchAt(t), rollAt(t), pose.angVec.yaw.value());
  return pose;
}

Vector3 SmartChaseEntity::linVelocity(const SimTime& t) { return alongAzimuth(absVelocity(t), azimuthAt(t)); }

Orientation SmartChaseEntity::angVelocity(const SimTime& t) {
  const SmartChaseEntityState& r = *_rStt;
  const bool straight = r._turnRadius == 0.0f || (r._motionStatus == 3 && elapsed(t) > r._turnTime);
  // Speed over the signed radius: 100 m/s on a radius of -300 m gives -0.33, a turn to the left.
  const float yawRate = straight ? 0.0f : absVelocity(t) / r._turnRadius;
  return Orientation(r._pitchTrans.rateAt(t), r._rollTrans.rateAt(t), yawRate);
}

Vector3 SmartChaseEntity::linAcceleration(const SimTime& t) {
  if (elapsed(t) > _rStt->_velRampTime) return zeroVector();
  return alongAzimuth(_rStt->_velRate, azimuthAt(t));
}

Orientation SmartChaseEntity::angAcceleration(const SimTime&) { return zeroOrientation(); }

// A chaser that rolls or climbs still moves, and its shape must keep following it.
int SmartChaseEntity::inMotion(const SimTime& t) { return absVelocity(t) != 0.0f ? 1 : 0; }

int SmartChaseEntity::goodFireConditions(const SimTime&) { return _rStt->_dgftState == kChaseState ? 1 : 0; }
SimTime SmartChaseEntity::lastTimeToUse() { return kSimTimeNever; }
SimTime SmartChaseEntity::timeLeftToUse(const SimTime&) { return kSimTimeNever; }

SimTime SmartChaseEntity::timeToPass(const SimTime& t, float distance) {
  const float acceleration = elapsed(t) < _rStt->_velRampTime ? _rStt->_velRate : 0.0f;
  return timeToCover(absVelocity(t), acceleration, distance);
}

// --- Planning on the write record --------------------------------------------------------

void SmartChaseEntity::setVelRamp(float time, float speed) {
  SmartChaseEntityState& w = *_wStt;
  if (time != 0.0f) {
    w._velRampTime = time;
    w._velRate = (speed - w._curVel) / time;
    w._finalVel = speed;
  } else {
    w._velRate = 0.0f;
    w._velRampTime = kNeverTime;
    w._finalVel = w._curVel;
  }
}

Vector3 SmartChaseEntity::turnCenterFor(float radius) const {
  if (radius == 0.0f) return zeroVector();
  const SmartChaseEntityState& w = *_wStt;
  const Vector3& p = w._location.linVec;
  // The centre lies at a right angle to the azimuth. Heading along +y with radius 750 it is 750 m
  // towards +x, a right turn; a negative radius puts it on the other side.
  return {p.x + radius * std::cos(w._azimuth), p.y - radius * std::sin(w._azimuth), p.z};
}

// The arc divided by the mean of present and wanted speed: a quarter turn at radius 750 from 100
// to 140 m/s takes 1178 / 120 = 9.8 s. It uses the write record's _turnRadius, so the caller has
// to set that first.
float SmartChaseEntity::turnTime(float angle, float speed) const {
  if (angle > -kOnCourse && angle < kOnCourse) return 0.0f;
  const float speedSum = _wStt->_curVel + speed;
  if (speedSum == 0.0f) return kNeverTime;
  return std::fabs(angle * _wStt->_turnRadius / (speedSum * 0.5f));
}

void SmartChaseEntity::reachAzimuth(const SimTime&, float azimuth, float speed) {
  SmartChaseEntityState& w = *_wStt;
  w._turnRadius = w._minTurnRadius;
  w._exitAzim = azimuth;
  const float delta = wrapAngleDifference(w._location.angVec.yaw.value(), azimuth);
  w._turnTime = turnTime(delta, speed);
  // Already on course: there is no arc to fly, so the heading is set directly and only the speed
  // changes.
  if (w._turnTime == 0.0f) {
    w._turnRadius = 0.0f;
    w._location.angVec.yaw = Angle(azimuth);
    setVelRamp(kOnCourseRamp, speed);
    w._motionStatus = 1;
    return;
  }
  // Present and wanted speed add up to 0, so no turn can be flown and the entity keeps standing on
  // its heading.
  if (w._turnTime == kNeverTime) {
    setVelRamp(0.0f, w._curVel);
    w._turnRadius = 0.0f;
    w._turnCenter = zeroVector();
    w._motionStatus = 1;
    return;
  }
  if (speed == w._curVel) {
    setVelRamp(0.0f, speed);
  } else {
    // The speed ramps over the whole turn, so the arc ends exactly on the new azimuth.
    setVelRamp(w._turnTime, speed);
  }
  // The sign is set before the centre is worked out, as it decides on which side the centre lies.
  if (delta < 0.0f) w._turnRadius = -w._turnRadius;
  w._turnCenter = turnCenterFor(w._turnRadius);
  w._motionStatus = 3;
}

// Circles without an exit until another plan replaces it, leaving the speed ramp as the entry set
// it. A negative radius circles to the left.
void SmartChaseEntity::constantTurn(float radius) {
  SmartChaseEntityState& w = *_wStt;
  w._turnRadius = radius;
  w._turnCenter = turnCenterFor(radius);
  w._motionStatus = 2;
}

float SmartChaseEntity::azimuthTo(const Vector3& point) const {
  const Vector3& p = _wStt->_location.linVec;
  return static_cast<float>(safeAtan2(point.x - p.x, point.y - p.y));
}

float SmartChaseEntity::getTargateAngleFromYaw(const Vector3& point) const {
  return wrapAngleDifference(_wStt->_location.angVec.yaw.value(), azimuthTo(point));
}

// The circle leaving the present position on the present heading through the point, no
// tighter than the least turn radius (which then turns right whichever side it lies on).
float SmartChaseEntity::setNewRadiusMotionTowardPoint(const Vector3& point) const {
  const SmartChaseEntityState& w = *_wStt;
  const float dx = point.x - w._location.linVec.x;
  const float dy = point.y - w._location.linVec.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  const float a = getTargateAngleFromYaw(point);
  const float s = std::sin(a);
  // The way to the point is a chord of the circle, 2 * radius * sin(a) long. A point 1000 m away
  // and 30 degrees to the right gives 500 / 0.5 = 1000 m.
  float radius = s == 0.0f ? 0.0f : (d / 2.0f) / std::fabs(s);
  if (radius < w._minTurnRadius) {
    radius = w._minTurnRadius;
  } else if (a < 0.0f) {
    radius = -radius;
  }
  return radius;
}

void SmartChaseEntity::turnToPoint(const SimTime&, const Vector3& point) {
  SmartChaseEntityState& w = *_wStt;
  w._turnRadius = setNewRadiusMotionTowardPoint(point);
  // Status 2 has no exit, so the entity does not stop turning at the point but stays on the circle
  // until the next plan.
  w._motionStatus = w._turnRadius == 0.0f ? 1 : 2;
  w._turnCenter = turnCenterFor(w._turnRadius);
}

// A tighter turn banks more, with the sign of the radius: 750 m gives 0.27 and 300 m gives 0.67.
// Radius 0, straight flight, is kept apart because it would divide by zero.
float SmartChaseEntity::rollForRadius(float radius) { return radius == 0.0f ? 0.0f : 1.0f / (0.005f * radius); }

// --- Events ---------------------------------------------------------------------------

void ChaseMotionEvent::execute() {
  const SimTime now = currentSimTime();
  switch (_step) {
    case kEntryEnd: _owner->handleScriptEntryEnd(now); break;
    case kChaseUpdate: _owner->chaseMotion(now); break;
    case kRunawayUpdate: _owner->runawayMotion(now); break;
  }
}

std::string ChaseMotionEvent::describe() const {
  if (_owner->runsRunawaySteps()) {
    // Indexed by the step, so the names must stay in the order of the Step values. In the second
    // list both re-aiming steps share one name.
    const char* names[] = {"DgftScriptEntryEvent", "ChaseUpdateEvent", "RunawayUpdateEvent"};
    return describeEventClass("MMotion\\DogFightMotion", names[_step]);
  }
  const char* names[] = {"ChaseScriptEntryEvent", "ChaseEntityUpdateEvent", "ChaseEntityUpdateEvent"};
  return describeEventClass("..\\GlobalSimIncludes\\mmt.SmartChaseEntity", names[_step]);
}
