#include "motion/mmotion.h"

#include "kernel/uplink.h"

std::unique_ptr<ModelMotion> createMotionModel(int motionType) {
  if (MotionModelFactory* factory = UpLink<MotionModelFactory>::get()) {
    if (std::unique_ptr<ModelMotion> model = factory->createMotionModel(motionType)) return model;
  }
  return std::make_unique<ModelMotion>(motionType);
}

MMotion::MMotion(CEntity* owner, int entityKind) : _owner(owner), _entityKind(entityKind) {}

MMotion::~MMotion() = default;

void MMotion::computeEntityKind(int ownerObjectType) {
  // Aircraft and helicopters fly, weapons are weapons, the rest move on the ground or stand.
  if (ownerObjectType == 2 || ownerObjectType == 3 || (ownerObjectType >= 28 && ownerObjectType <= 30)) {
    _entityKind = 1;
  } else if (ownerObjectType >= 22 && ownerObjectType <= 26) {
    _entityKind = 5;
  } else if (ownerObjectType == 15 || ownerObjectType == 16) {
    _entityKind = 4;
  } else if (ownerObjectType == 5 || ownerObjectType == 6 || ownerObjectType == 7) {
    _entityKind = 2;
  } else if (ownerObjectType == 4) {
    _entityKind = 6;
  } else {
    _entityKind = 3;
  }
}

void MMotion::setInitialPose(const SimTime& t, const Vector3& location, const Orientation& orientation) {
  SixDegFreedom pose;
  pose.linVec = location;
  pose.angVec = orientation;
  _stationary.stopAt(pose, t);
  invalidateCache();
  refreshOwnerShape(t);
}

SixDegFreedom MMotion::location(const SimTime& t) {
  if (t != _locationTime) {
    _locationCache = _current->location(t);
    _locationTime = t;
  }
  return _locationCache;
}

Vector3 MMotion::position(const SimTime& t) {
  if (t != _positionTime) {
    _positionCache = _current->position(t);
    _positionTime = t;
  }
  return _positionCache;
}

ModelMotion* MMotion::setMotionType(int motionType) {
  _pending = createMotionModel(motionType);
  return _pending.get();
}

// The shape registry follows every change of the current motion (the shape schedules its
// own later refreshes from the new motion's prediction).
void MMotion::refreshOwnerShape(const SimTime& t) {
  MotionOwner* owner = UpLink<MotionOwner>::get();
  if (_owner && owner) owner->motionChanged(*_owner, t);
}

ModelMotion* MMotion::setPendingMotion(std::unique_ptr<ModelMotion> motion) {
  _pending = std::move(motion);
  return _pending.get();
}

void MMotion::commitPendingMotion() {
  if (!_pending) return;
  _ownedCurrent = std::move(_pending);
  _current = _ownedCurrent.get();
  invalidateCache();
}

void MMotion::switchToPendingMotionAt(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  if (!_pending) return;
  commitPendingMotion();
  _current->start(t, pose, velocity);
  refreshOwnerShape(t);
}

void MMotion::startCurrentMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  _current->start(t, pose, velocity);
  invalidateCache();
  refreshOwnerShape(t);
}

void MMotion::startDestruction(const SimTime& t) {
  SixDegFreedom pose = location(t);
  Vector3 velocity = _current->velocity(t);
  setMotionType(kMotionDestruction);
  switchToPendingMotionAt(t, pose, velocity);
}

void MMotion::stopAtCurrentLocation(const SimTime& t) {
  SixDegFreedom pose = location(t);
  _stationary.stopAt(pose, t);
  _current = &_stationary;
  _ownedCurrent.reset();
  invalidateCache();
  refreshOwnerShape(t);
}

void MMotion::fireEnvelope(float& maxRange, float& middle, float& minRange, CEntity* target) {
  _current->fireEnvelope(maxRange, middle, minRange, target);
}

int MMotion::goodFireConditions(const FireRequest* request) { return _current->goodFireConditions(request); }

void MMotion::initNonStateMembers() { _current->initNonStateMembers(); }

WeaponMotionTable& WeaponMotionTable::instance() {
  static WeaponMotionTable table;
  return table;
}

const WeaponMotionRecord& WeaponMotionTable::find(int, int) { return _default; }

void WeaponMotionTable::load() { ++_loads; }

float WeaponMotionTable::debugParam(int) const { return 0.0f; }
