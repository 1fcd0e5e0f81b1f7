/*
 * Moves an entity's bounding spheres with its motion and copies the result into the shape registry
 * when a refresh is due. Each refresh asks the motion model how long the entity needs to cover the
 * update distance and schedules the next refresh for then, so an active moving shape keeps itself
 * current. Until activate has run, update and place leave the registry alone.
 */
#include "entity/shape.h"

#include "entity/entity.h"
#include "kernel/sim_unit.h"
#include "motion/mmotion.h"

MShape::MShape(CEntity* owner, const SimTime& minInterval, float updateDistance)
    : _owner(owner), _updateDistance(updateDistance), _minInterval(minInterval) {}

MShape::~MShape() {
  cancelPendingUpdate();
  if (shapeRegistryPtr) shapeRegistryPtr->remove(_owner);
}

void MShape::cancelPendingUpdate() {
  cancelSimEvent(_updateEventId);
}

void MShape::setSpheres(const BoundingSphereSet& set) {
  _spheres = set;
  _shape.radius = _spheres.enclosingRadius();
  _shape.offset = _spheres.offset();
  _shape.location = _spheres.centre();
}

void MShape::placeAt(const SimTime& t) {
  MMotion* motion = _owner ? _owner->motion() : nullptr;
  if (!motion) return;
  const SixDegFreedom pose = motion->location(t);
  _spheres.update(pose);
  _shape.location = pose.linVec;
}

bool MShape::movedTo(const Vector3& position) const {
  return distance(position, _spheres.centre()) >= kShapeMoveThreshold;
}

void MShape::writeRegistry(const SimTime& t) {
  if (!shapeRegistryPtr) return;
  // The add fills the record through the owner's shapeAt; the line after it overwrites the shape
  // either way.
  if (!shapeRegistryPtr->contains(_owner)) shapeRegistryPtr->add(t, _owner);
  shapeRegistryPtr->recordFor(_owner).shape = _shape;
}

void MShape::update(const SimTime& t, int fromEvent) {
  const SimTime tUse = fromEvent ? currentSimTime() : t;
  if (!_active) {
    cancelPendingUpdate();
    return;
  }
  MMotion* motion = _owner ? _owner->motion() : nullptr;
  const SixDegFreedom pose = motion ? motion->location(tUse) : _spheres.pose();
  const bool moved = movedTo(pose.linVec);
  if (fromEvent) {
    _updateEventId = 0;  // the running event is used up
  } else if (_updateEventId != 0) {
    // With a refresh pending, a move of 49 returns here and a move of 50 replaces the scheduled
    // refresh.
    if (!moved) return;  // the pending refresh will do the work
    cancelPendingUpdate();
  }
  _spheres.update(pose);
  _shape.location = pose.linVec;
  writeRegistry(tUse);

  ModelMotion* model = motion ? motion->currentMotion() : nullptr;
  if (model && model->inMotion(tUse)) {
    SimTime delay = model->timeToPass(tUse, _updateDistance);
    if (delay < kShapeUpdateHorizon) {
      // The minimum interval keeps a fast entity from flooding the event queue: with 0.5, a
      // predicted delay of 0.1 becomes 0.5.
      if (delay < _minInterval) delay = _minInterval;
      _updateEventId = scheduleSimEvent(std::make_unique<MShapeUpdateEvent>(this), tUse + delay, 0.0);
    }
  }
  _lastUpdateTime = t;
}

void MShape::place(const SimTime& t, const SixDegFreedom& pose) {
  if (!_active || !movedTo(pose.linVec)) return;
  _spheres.update(pose);
  _shape.location = pose.linVec;
  writeRegistry(t);
  _lastUpdateTime = t;
}

void MShape::activate() {
  if (_active) return;
  const SimTime now = currentSimTime();
  // The add calls back into shapeAt, so the new record starts at the motion's present location. No
  // refresh is scheduled here; that starts with the next update.
  if (shapeRegistryPtr) shapeRegistryPtr->add(now, _owner);
  _active = 1;
  _lastUpdateTime = now;
}

void MShape::deactivate() {
  if (!_active) return;
  cancelPendingUpdate();
  if (shapeRegistryPtr) shapeRegistryPtr->remove(_owner);
  _active = 0;
}

ShapeRecord MShape::shapeAt(const SimTime& t) {
  if (MMotion* motion = _owner ? _owner->motion() : nullptr) _shape.location = motion->location(t).linVec;
  return _shape;
}

void MShapeUpdateEvent::execute() {
  if (_shape) _shape->update(currentSimTime(), 1);
}
