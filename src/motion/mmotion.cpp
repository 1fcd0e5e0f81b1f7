/*
 * Holds an entity's motion in three slots, previous, current and pending, and forwards queries to
 * the current one. A change normally takes two steps: a motion is put in the pending slot and
 * given its parameters, then a switch starts it from the running motion's pose and rotates the
 * slots. An embedded motion stands in when no other can be made, so each slot has a flag telling
 * whether its object is to be deleted. Poses are cached by query time, and a rotation drops the
 * caches.
 */
#include "motion/mmotion.h"

#include <new>

#include "kernel/message_stream.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/ballistic_motion.h"
#include "motion/banked_turn_motion.h"
#include "motion/circle_motion.h"
#include "motion/cm_chase_motion.h"
#include "motion/cm_guided_motion.h"
#include "motion/destruction_motion.h"
#include "motion/dogfight_motion.h"
#include "motion/fixed_weapon_motion.h"
#include "motion/parachute_motion.h"
#include "motion/path_motion.h"
#include "motion/run_away_motion.h"
#include "motion/straight_line_motion.h"
#include "motion/turn_to_point_motion.h"
#include "motion/tv_missile_motion.h"
#include "motion/vertical_profile_motion.h"
#include "motion/yaw_motion.h"

namespace {

bool validCode(int code) { return code >= kFirstMotionType && code <= kLastMotionType; }

// The flight-model types a received state may carry.
bool replicatedFlightType(int type) { return type == MT_CONTROLLED || type == MT_REAL_FLIGHT; }

}  // namespace

void destructionBounds(int entityKind, int objectType, double& lower, double& upper) {
  if (entityKind == EK_AIRCRAFT || entityKind == EK_HELICOPTER) {
    const bool radid = objectType == 1;
    lower = radid ? 5.0 : 2.0;
    upper = radid ? 8.0 : 6.0;
  } else {
    lower = 0.5;
    upper = 1.0;
  }
}

MMotion::MMotion(CEntity* owner, int entityKind)
    : _owner(owner), _current(&_embedded), _embedded(entityKind, nullptr), _entityKind(entityKind) {
  // The embedded motion is current from the outset, so queries have a motion to go to before the
  // first switch.
  _embedded.startModelMotion(0.0);
}

MMotion::~MMotion() {
  deleteIfOwned(_previous, _previousOwned);
  deleteIfOwned(_current, _currentOwned);
  deleteIfOwned(_pending, _pendingOwned);
}

// Both arguments are references: the slot is emptied even when it points at the embedded member
// and nothing is deleted.
void MMotion::deleteIfOwned(ModelMotion*& motion, int& owned) {
  if (owned) delete motion;
  motion = nullptr;
  owned = 0;
}

std::unique_ptr<ModelMotion> MMotion::createMotion(int code) {
  // An installed factory is asked first and can replace any class below; a null answer falls
  // through to the switch.
  if (MotionModelFactory* factory = UpLink<MotionModelFactory>::get()) {
    if (std::unique_ptr<ModelMotion> model = factory->createMotionModel(code, _entityKind, this)) return model;
  }
  switch (code) {
    case MT_STATIONARY:
    case MT_STATIONARY_2:
    case MT_STATIONARY_6:
    case MT_STATIONARY_8:
    case MT_STATIONARY_15:
    case MT_STATIONARY_21:
      return std::make_unique<StationaryMotion>(_entityKind, this);
    case MT_STRAIGHT_LINE:
      return std::make_unique<StraightLineMotion>(_entityKind, this);
    case MT_SMART_CHASE:
      return std::make_unique<SmartChaseEntity>(_entityKind, this);
    case MT_DOGFIGHT:
    case MT_DOGFIGHT_19:
      return std::make_unique<DogFightMotion>(_entityKind, this);
    case MT_PATH:
      return std::make_unique<PathMotion>(_entityKind, this);
    case MT_VERTICAL_PROFILE:
      return std::make_unique<VerticalProfileMotion>(_entityKind, this);
    case MT_BANKED_TURN:
      return std::make_unique<BankedTurnMotion>(_entityKind, this);
    case MT_CIRCLE:
      return std::make_unique<CircleMotion>(_entityKind, this);
    case MT_TURN_TO_POINT:
      return std::make_unique<TurnToPointMotion>(_entityKind, this);
    case MT_YAW:
    case MT_YAW_TO_TARGET:
    case MT_YAW_TO_TARGET_22:
      // The code is passed because this class serves three of them.
      return std::make_unique<YawMotion>(code, _entityKind, this);
    case MT_RUN_AWAY:
      return std::make_unique<RunAwayMotion>(_entityKind, this);
    case MT_FIXED_WEAPON:
      // Takes the motion code instead of the entity kind, which its base class sets to EK_WEAPON
      // itself.
      return std::make_unique<FixedWeaponMotion>(code, this);
    case MT_BALLISTIC:
    case MT_BALLISTIC_28:
      return std::make_unique<BallisticMotion>(code, this);
    case MT_HOMING:
      return std::make_unique<CmChaseMotion>(EK_WEAPON, this);
    case MT_GUIDED:
      return std::make_unique<CmGuidedMotion>(EK_WEAPON, this);
    case MT_TV_MISSILE:
      return std::make_unique<TvMissileMotion>(_entityKind, this);
    case MT_PARACHUTE:
      return std::make_unique<CMParachuteMotion>(_entityKind, this);
    case MT_DESTRUCTION:
      return std::make_unique<DestructionMotion>(_entityKind, this);
    default:
      // Code 29, and the classes that are not built yet: the embedded motion stands in.
      return nullptr;
  }
}

// An invalid code leaves the pending slot untouched and returns what it holds, possibly null. A
// valid one discards a pending motion that was never switched in and returns a non-null motion
// that stays owned by this object.
ModelMotion* MMotion::setMotionType(int code) {
  if (!validCode(code)) return _pending;
  deleteIfOwned(_pending, _pendingOwned);
  std::unique_ptr<ModelMotion> made;
  try {
    made = createMotion(code);
  } catch (const std::bad_alloc&) {
    // Running out of memory is treated like a code without a class: the embedded motion goes into
    // the slot, unowned.
    made = nullptr;
  }
  if (made) {
    _pending = made.release();
    _pendingOwned = 1;
  } else {
    _pending = &_embedded;
    _pendingOwned = 0;
  }
  return _pending;
}

// Takes ownership of the motion. Null empties the slot, after which the switch and commit calls do
// nothing.
ModelMotion* MMotion::setPendingMotion(std::unique_ptr<ModelMotion> motion) {
  deleteIfOwned(_pending, _pendingOwned);
  if (!motion) return nullptr;
  _pending = motion.release();
  _pendingOwned = 1;
  return _pending;
}

// Callers check for a pending motion first: an empty slot would make _current null, and the
// queries use it unchecked. The outgoing motion lives on as the previous one until the next
// rotation, so it can still be stopped after the swap.
void MMotion::rotatePending() {
  deleteIfOwned(_previous, _previousOwned);
  _previous = _current;
  _previousOwned = _currentOwned;
  _current = _pending;
  _currentOwned = _pendingOwned;
  _pending = nullptr;
  _pendingOwned = 0;
  clearCaches();
}

void MMotion::clearCaches() {
  _locationStamp = kNoStamp;
  _positionStamp = kNoStamp;
  _orientationStamp = kNoStamp;
}

void MMotion::switchToPendingMotion(const SimTime& t) {
  if (!_pending) return;
  // Read before anything changes, since a stop may alter what a motion reports; stopWhereItIs in
  // KinematicMotion, for one, sets the speed to 0.
  const SixDegFreedom pose = _current->location(t);
  const Vector3 velocity = _current->linVelocity(t);
  _pending->startModelMotion(t, pose, velocity);
  rotatePending();
  _previous->stopModelMotion(t);
  // Comes last so that the shape link finds the new motion already started and current.
  updateShape(t);
}

void MMotion::switchToPendingMotionAt(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  if (!_pending) return;
  _pending->startModelMotion(t, pose, velocity);
  rotatePending();
  _previous->stopModelMotion(t);
  updateShape(t);
}

// Only rotates the slots: the new motion is not started, the old one is not stopped and the shape
// link is not told, so a caller that needs any of these must do it itself.
void MMotion::commitPendingMotion() {
  if (!_pending) return;
  rotatePending();
}

void MMotion::startCurrentMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  _current->startModelMotion(t, pose, velocity);
  // Without this, a query at a time already cached would return the pose from before the restart.
  clearCaches();
}

void MMotion::initNonStateMembers() {
  switch (_current->motionType()) {
    case MT_YAW_TO_TARGET:
    case MT_SMART_CHASE:
    case MT_DOGFIGHT:
    case MT_DOGFIGHT_19:
    case MT_HOMING:
      _current->initNonStateMemebers();
      break;
    default:
      break;
  }
}

ModelMotion* MMotion::startDestruction(const SimTime& t) {
  ModelMotion* m = setMotionType(MT_DESTRUCTION);
  // The cast fails when the embedded motion or a factory's unrelated class is in the slot; the
  // switch below then goes ahead without bounds.
  if (auto* destruction = dynamic_cast<DestructionMotion*>(m)) {
    const MotionOwner* link = UpLink<MotionOwner>::get();
    // Without an owner or a link the type is 0, so an aircraft gets the bounds 2 to 6, not the 5
    // to 8 of type 1.
    const int objectType = _owner && link ? link->objectType(*_owner) : 0;
    double lower = 0.0;
    double upper = 0.0;
    destructionBounds(_entityKind, objectType, lower, upper);
    destruction->setMotionParams(lower, upper);
  }
  switchToPendingMotion(t);
  return m;
}

ModelMotion* MMotion::enterCombat(const SimTime& t, CEntity* target) {
  ModelMotion* m = nullptr;
  switch (_entityKind) {
    case EK_AIRCRAFT:
    case EK_HELICOPTER:
      m = setMotionType(MT_DOGFIGHT);
      // The target is handed over before the switch, so it has been given by the time the motion
      // is started.
      if (auto* dogfight = dynamic_cast<DogFightMotion*>(m)) dogfight->startDogFight(target);
      break;
    case EK_GROUND:
    case EK_HUMAN:
      m = setMotionType(MT_YAW_TO_TARGET);
      if (auto* yaw = dynamic_cast<YawMotion*>(m)) yaw->faceTarget(target);
      break;
    default:
      m = setMotionType(MT_STATIONARY);
      break;
  }
  switchToPendingMotion(t);
  return m;
}

void MMotion::stopAtCurrentLocation(const SimTime& t) {
  // Taken before the stop, which could change the pose; the stationary motion then starts from it
  // with zero velocity.
  const SixDegFreedom pose = location(t);
  _current->stopModelMotion(t);
  updateShape(t);
  setMotionType(MT_STATIONARY);
  switchToPendingMotionAt(t, pose, zeroVector());
}

SixDegFreedom MMotion::location(const SimTime& t) {
  if (t == _locationStamp) return _poseCache;
  _locationStamp = t;
  // The full pose includes the position, so position() at the same t can reuse it. The orientation
  // has a cache of its own and is not marked here.
  _positionStamp = t;
  _poseCache = _current->location(t);
  return _poseCache;
}

Vector3 MMotion::position(const SimTime& t) {
  if (t == _positionStamp) return _poseCache.linVec;
  _positionStamp = t;
  _poseCache.linVec = _current->linLocation(t);
  // The pose cache no longer holds one time's pose.
  _locationStamp = kNoStamp;
  return _poseCache.linVec;
}

Orientation MMotion::orientation(const SimTime& t) {
  if (t == _orientationStamp) return _orientationCache;
  _orientationStamp = t;
  _orientationCache = _current->angLocation(t);
  return _orientationCache;
}

Vector3 MMotion::linVelocity(const SimTime& t) { return _current->linVelocity(t); }

Vector3 MMotion::fireEnvelope(const SixDegFreedom* launcherPose, const Vector3* launcherVelocity, CEntity* target) {
  return _current->fireEnvelope(launcherPose, launcherVelocity, target);
}

int MMotion::goodFireConditions(const SimTime& t) { return _current->goodFireConditions(t); }

void MMotion::animateSubpart(const SimTime& t, std::int32_t id, std::int32_t* shown, Vector3* offset,
                             Orientation* orientation) {
  _current->animateSubpart(t, id, shown, offset, orientation);
}

int MMotion::currentMotionType() const { return _current->motionType(); }

void MMotion::onMotionInput(MotionInput input) {
  const SimTime now = currentSimTime();
  // Replaces whatever time the input carried, so the motion and the shape link get the same clock
  // reading.
  input.time = now;
  _current->handleMotionInput(&input);
  updateShape(now);
}

void MMotion::computeEntityKind() {
  const MotionOwner* link = UpLink<MotionOwner>::get();
  // Without an owner or a link the old kind stays. A new kind is what createMotion passes on from
  // then on.
  if (_owner && link) _entityKind = entityKindForObjectType(link->objectType(*_owner));
}

void MMotion::setInitialPose(const SimTime& t, const SixDegFreedom& pose) {
  // Reaches the embedded motion only; when another motion is current, the pose it reports comes
  // from its own state.
  _embedded.setLocation(t, pose.linVec);
  _embedded.setOrientation(t, pose.angVec);
  clearCaches();
}

void MMotion::placeShape(const SimTime& t, const SixDegFreedom& pose) {
  if (MotionOwner* link = UpLink<MotionOwner>::get(); link && _owner) link->placeShape(*_owner, t, pose);
}

void MMotion::placeShapeAtCurrentPose(const SimTime& t) {
  if (MotionOwner* link = UpLink<MotionOwner>::get(); link && _owner) link->placeShape(*_owner, t, location(t));
}

// The shape registry follows every change of the current motion (the shape schedules its
// own later refreshes from the new motion's prediction).
void MMotion::updateShape(const SimTime& t) {
  if (MotionOwner* link = UpLink<MotionOwner>::get(); link && _owner) link->motionChanged(*_owner, t);
}

bool MMotion::writeMotionState(const SimTime& t, MessageStream& out) {
  MotionStateReplicator* replicator = UpLink<MotionStateReplicator>::get();
  if (!replicator) return false;
  // The type goes first because readMotionState decides by it whether to accept the rest. If the
  // replicator then fails, the type is already in the stream.
  out.writeU32(static_cast<std::uint32_t>(_current->motionType()));
  return out.ok() && replicator->writeState(*this, *_current, t, out);
}

bool MMotion::readMotionState(MessageStream& in) {
  MotionStateReplicator* replicator = UpLink<MotionStateReplicator>::get();
  std::uint32_t type = 0;
  if (!replicator || !in.readU32(type)) return false;
  // Any type can be written, but only the two flight types are accepted here; for the others the
  // type has already been consumed when this returns false.
  if (!replicatedFlightType(static_cast<int>(type))) return false;
  return replicator->readState(*this, static_cast<int>(type), in);
}

Vector3 MMotion::currentLinAcceleration(const SimTime& t) { return _current->linAcceleration(t); }
int MMotion::currentInMotion(const SimTime& t) { return _current->inMotion(t); }
SimTime MMotion::currentTimeToPass(const SimTime& t, float distance) { return _current->timeToPass(t, distance); }
SimTime MMotion::currentTimeLeftToUse(const SimTime& t) { return _current->timeLeftToUse(t); }
void MMotion::stopCurrentMotion(const SimTime& t) {
  // The same motion stays current and the shape link is not told; the caches go because a stopped
  // motion may answer differently for the same t.
  _current->stopModelMotion(t);
  clearCaches();
}
