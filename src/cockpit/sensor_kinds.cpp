/*
 * Decides what each sensor kind accepts as a target and what a scan does beyond the base one. The
 * suite's kinds set the air or ground flag, run the base scan and filter candidates by object
 * type; some then designate the current record at once. The lock kind replaces the scan with
 * following one record and drops it as soon as a check fails. The brain kind drops the angle
 * limits, tests line of sight instead, and wraps scanning and stepping into one call that yields a
 * living target or null.
 */
#include "cockpit/sensor_kinds.h"

#include <algorithm>

#include "cockpit/mcockpit.h"
#include "kernel/sim_unit.h"

namespace {

constexpr std::int32_t kControlledAircraft = 28;

bool inList(std::int32_t type, std::initializer_list<std::int32_t> list) {
  return std::find(list.begin(), list.end(), type) != list.end();
}

std::int32_t objectTypeOf(const CEntity& entity) {
  SensorWorld* world = sensorWorld();
  return world ? world->objectType(entity) : 0;
}

}  // namespace

bool isAirClass(std::int32_t t) { return inList(t, {1, 2, 3, 28}); }
bool isGroundClass(std::int32_t t) { return inList(t, {5, 6, 8, 9, 10, 11, 13, 15, 16, 29, 30}); }
bool isMovingGroundClass(std::int32_t t) { return inList(t, {5, 6, 8, 9, 10, 11, 15, 16}); }

SuiteSensor::SuiteSensor(ContactQueue* table, std::int32_t steps, std::int32_t rangeNm, float halfAngleDegrees,
                         bool capStartRange)
    : Sensor(table, kCapacity, false) {
  // With the cap, a sensor of 6 steps starts on step 4 and can still be stepped up to 6; one of 2
  // steps starts on 2. Boresight passes false and starts on its top step.
  setRanges(capStartRange ? std::min(steps, 4) : steps, steps, rangeNm);
  setHalfAngle(halfAngleDegrees);
}

// ---- ground modes ----

bool GroundSensor::accept(CEntity& entity) { return isGroundClass(objectTypeOf(entity)); }

void GroundSensor::scan() {
  setAirFlag(0);
  Sensor::scan();
}

void GroundSensor::nextTarget(bool forward) {
  // The old designation goes before the base call moves on, so that it is not left behind on the
  // previous record.
  releaseDesignation();
  Sensor::nextTarget(forward);
  designateCurrent();
}

bool MovingGroundSensor::accept(CEntity& entity) {
  SensorWorld* world = sensorWorld();
  // The speed test is strict, so a vehicle that has stopped is refused on the next scan. Without a
  // world nothing is accepted.
  return world && isMovingGroundClass(world->objectType(entity)) && world->speed(entity, currentSimTime()) > 0.0f;
}

// ---- air modes ----

bool BoresightSensor::accept(CEntity& entity) { return isAirClass(objectTypeOf(entity)); }
bool AutoAcquireSensor::accept(CEntity& entity) { return isAirClass(objectTypeOf(entity)); }
bool AirTrackSensor::accept(CEntity& entity) { return isAirClass(objectTypeOf(entity)); }
bool AirSearchSensor::accept(CEntity& entity) { return isAirClass(objectTypeOf(entity)); }

void BoresightSensor::scan() {
  setAirFlag(1);
  Sensor::scan();
  // Each scan designates what it finds, so the suite's next update sees a target and goes over to
  // the lock without a pick by the pilot.
  designateCurrent();
}

void AutoAcquireSensor::scan() {
  setAirFlag(1);
  Sensor::scan();
  designateCurrent();
}

void AirTrackSensor::scan() {
  setAirFlag(1);
  Sensor::scan();
}

void AirSearchSensor::scan() {
  setAirFlag(1);
  Sensor::scan();
}

void AirSearchSensor::nextTarget(bool forward) {
  Sensor::nextTarget(forward);
  designateCurrent();
}

// ---- the lock ----

const TrackTableBlock& LockSensor::trackTable() {
  // The block is rebuilt on each call and returned by reference, so a caller's reference shows the
  // new contents after the next call. Clearing every record keeps an old target from staying in
  // slot 0 when the track is gone.
  _block.records.fill(ContactRecord{});
  _block.count = 0;
  if (ContactRecord* track = currentTrack()) {
    _block.records[0] = *track;
    _block.count = 1;
  }
  return _block;
}

void LockSensor::sweepPosition(float* horizontal, float* bar) {
  if (horizontal) *horizontal = 0.0f;
  if (bar) *bar = 0.0f;
}

void LockSensor::trackTarget() {
  setAirFlag(1);
  SensorWorld* world = sensorWorld();
  ContactRecord* track = currentTrack();
  // The null tests come first because the later terms dereference the entity.
  if (!world || !track || !track->designated || !track->entity || world->status(*track->entity) == 5 ||
      !world->visible(*track->entity)) {
    releaseDesignation();
    return;
  }
  const SimTime now = currentSimTime();
  Vector3 at;
  Vector3 own;
  if (!owner() || !positionOf(*track->entity, now, &at, &track->heading) || !positionOf(*owner(), now, &own)) {
    releaseDesignation();
    return;
  }
  // The record must hold the new position before the coverage test below, which is given the
  // record and writes its azimuth and elevation.
  track->x = at.x;
  track->y = at.y;
  track->z = at.z;
  track->distance = distance(own, at);
  if (static_cast<float>(detectionRangeNm()) * kDetectionNm < track->distance) {
    releaseDesignation();
    return;
  }
  updateLookGeometry();
  if (!inCoverage(*track, &track->azimuth, &track->elevation)) {
    releaseDesignation();
    return;
  }
  const MCockpit* cockpit = world->cockpit(*owner());
  track->bearing = cockpit ? cockpit->relativeBearing(track->entity, nullptr) : 0.0f;
  track->priority = track->distance;
  autoRange(track->distance);
}

// Between 0.33 and 0.75 of the current range nothing changes, which keeps the step from
// flickering. If steps 1 to 3 were 10, 20 and 40 km, a target at 12 km on step 3 is under 13.2 km,
// so the index drops to 2 and stays there, as 12 is above 6.6. At 16 km on step 2 it is beyond 15
// km and the index goes up to 3. The index stops at 1 and at the maximum.
void LockSensor::autoRange(float d) {
  std::int32_t index = rangeIndex();
  if (d < 0.33f * rangeMetres(index)) {
    while (index > 1) {
      --index;
      if (d >= 0.33f * rangeMetres(index)) break;
    }
  } else if (d > 0.75f * rangeMetres(index)) {
    while (index < maxRangeIndex()) {
      ++index;
      if (d <= 0.75f * rangeMetres(index)) break;
    }
  }
  setRangeIndex(index);
}

// ---- the brain's sensor ----

BrainSensor::BrainSensor(ContactQueue* table, std::int32_t rangeIndex, std::uint32_t capacity)
    : Sensor(table, capacity, true) {
  // The range of 0 is only a filler: detectionRangeNm() is overridden to answer from the owner's
  // type code.
  setRanges(rangeIndex, rangeIndex, 0);
  setHalfAngle(360.0f);
}

bool BrainSensor::sizeForOwner(std::int32_t objectType, std::int32_t* rangeIndex, std::uint32_t* capacity) {
  std::int32_t index = 0;
  std::uint32_t size = 5;
  switch (objectType) {
    case 5:
    case 9: index = 1; break;
    case 8: index = 3; break;
    case 10:
    case 16: index = 2; break;
    case 28:
      index = 4;
      size = 10;
      break;
    // The outputs are left untouched for a type without a sensor, so the caller must test the
    // result before using them.
    default: return false;
  }
  if (rangeIndex) *rangeIndex = index;
  if (capacity) *capacity = size;
  return true;
}

std::int32_t BrainSensor::rangeByType() const {
  SensorWorld* world = sensorWorld();
  // A missing world or owner gives code 0, which is in none of the lists and so ends at 40.
  const std::int32_t code = world && owner() ? world->typeCode(*owner()) : 0;
  if (inList(code, {250, 260, 270, 280})) return 3;
  if (inList(code, {290, 310, 330, 340})) return 20;
  if (inList(code, {300, 320, 370, 380, 390})) return 10;
  if (inList(code, {350, 360})) return 5;
  return 40;
}

// A brain's sensor is no mode of the cockpit's display.
std::int32_t BrainSensor::kind() const { return 5; }

bool BrainSensor::accept(CEntity& entity) {
  const std::int32_t type = objectTypeOf(entity);
  return airFlag() ? isAirClass(type) : isGroundClass(type);
}

void BrainSensor::notifyLocked(CEntity* entity) {
  // Other targets are locked without a notice; only an entity of this object type is told.
  if (entity && objectTypeOf(*entity) == kControlledAircraft) Sensor::notifyLocked(entity);
}

void BrainSensor::notifyUnlocked(CEntity* entity) {
  if (entity && objectTypeOf(*entity) == kControlledAircraft) Sensor::notifyUnlocked(entity);
}

bool BrainSensor::inCoverage(const ContactRecord& record, float* azimuth, float* elevation) {
  if (azimuth) *azimuth = 0.0f;
  if (elevation) *elevation = 0.0f;
  SensorWorld* world = sensorWorld();
  Vector3 own;
  if (!record.enemy || !world || !owner() || !positionOf(*owner(), currentSimTime(), &own)) return false;
  // Both ends of the sight line are raised by the same amount, so the line does not start and end
  // on the ground points themselves.
  const Vector3 raise{0.0f, 0.0f, kSightRaise};
  return world->lineOfSight(own + raise, Vector3{record.x, record.y, record.z} + raise);
}

CEntity* BrainSensor::acquire(std::int32_t air) {
  SensorWorld* world = sensorWorld();
  const SimTime now = currentSimTime();
  // A change between air and ground scans at once, because the table still holds the other class.
  // Otherwise the timer limits how often a scan runs.
  if (airFlag() != air) {
    setAirFlag(air);
    scan();
  } else if (_rescan.due(now)) {
    scan();
  }
  nextTarget(true);
  if (world && currentEntity() && destroyed(*world, *currentEntity())) {
    CEntity* const gone = currentEntity();
    scan();
    // The rescan can leave the destroyed entity current, so one more step is taken. If that also
    // lands on a destroyed one, the caller gets null.
    if (currentEntity() == gone) nextTarget(true);
  }
  CEntity* target = currentEntity();
  if (!target || !world || destroyed(*world, *target)) return nullptr;
  return target;
}

CEntity* BrainSensor::takeLeaderTarget(CEntity* commandTarget, CEntity* assignedTarget) {
  // The old target is released even when no new one follows, so a null result leaves nothing
  // locked.
  notifyUnlocked(commandTarget);
  SensorWorld* world = sensorWorld();
  // The owner is excluded by key as well as by pointer, so a brain never takes its own entity as
  // target.
  if (assignedTarget && assignedTarget != owner() &&
      !(world && owner() && world->key(*assignedTarget) == world->key(*owner()))) {
    notifyLocked(assignedTarget);
    return assignedTarget;
  }
  return nullptr;
}
