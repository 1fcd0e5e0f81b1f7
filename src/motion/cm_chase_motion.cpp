/*
 * Steers a missile in steps: each update samples the current path, starts a new segment there,
 * adds one acceleration and either schedules the next update or ends the flight with a detonation.
 * Parameters have to be set before the full start call, which runs the first update itself.
 * Position and attitude queries between updates follow the current segment, and after the end they
 * answer from the stored last pose or the target. The target is held by key and looked up on each
 * use, so it may vanish in flight.
 */
#include "motion/cm_chase_motion.h"

#include <algorithm>
#include <cmath>

#include "kernel/sim_unit.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"

namespace {

// A slow or standing launcher gives the missile this speed along its forward axis.
constexpr float kSlowLaunch = 5.0f;
// The flight may go on this long after its planned time before it times out.
constexpr double kOvertime = 6.0;
// Coming this near to the aim point at an update ends the flight as a hit, unless the target is
// gone.
constexpr float kHitDistance = 1.5f;
// The acceleration the time to go assumes while flying.
constexpr float kFlyingAcceleration = 30.0f;
constexpr float kGravity = 9.806f;
// An impact within this squared horizontal distance and height of the target is at its height.
constexpr float kSnapDistanceSquared = 60.0f;
constexpr float kSnapHeight = 15.0f;
// The update run by the start call has an elapsed time of 0, below this, so it steers but can't
// end the flight.
constexpr double kFirstUpdate = 0.001;
// A target this far off the launcher's nose or more is out of the envelope.
const float kHalfPi = Angle::makeRaw(kPiF).value() / 2.0f;

using ChaseUpdateEvent = WeaponUpdateEvent<CmChaseMotion, &CmChaseMotion::cyclicStateUpdate>;

}  // namespace

CmChaseMotion::CmChaseMotion(int entityKind, MMotion* owner) : CmMotion(entityKind, owner), _weapon(owner) {
  // Until its weapon aims it, the missile homes on its own entity.
  initForTarget(owner ? owner->owner() : nullptr, zeroVector());
}

// A pending update event holds a pointer to this object, so it must not outlive it.
CmChaseMotion::~CmChaseMotion() { cancelMotionEvent(_updateEventId); }

// The factor counts only when scaled is set. A factor of 0.5 on a collision-course record with
// weight 2 gives pure pursuit with weight 1; 0.05 is raised to 0.1, and a factor that is not
// finite counts as 1.
void CmChaseMotion::aimWithRecord(const CEntity* target, const Vector3& aim, float factor, bool scaled) {
  const WeaponMotionParams& r = _weapon.params();
  std::int32_t chase = r._chaseType;
  float weight = r._spiralAccel;
  if (scaled) {
    factor = std::clamp(std::isfinite(factor) ? factor : 1.0f, 0.1f, 1.0f);
    if (chase == kCollisionCourse && factor < 0.7f) chase = kPurePursuit;
    weight *= factor;
  }
  setChaseParams(target, chase, r._endType, r._highAngleTurn, r._absAcceleration, r._absDeceleration,
                 r._timeAcceleration, r._timeConstVel, r._timeConstOrientation, r._timeDecceleration, aim, r._rollRate,
                 weight, r._spiralAccelBeta, r._absReleaseAcceleration, r._timeRelease);
}

void CmChaseMotion::initForTarget(const CEntity* target, const Vector3& aim) { aimWithRecord(target, aim, 1.0f, false); }

void CmChaseMotion::initForTargetScaled(const CEntity* target, float factor) {
  aimWithRecord(target, zeroVector(), factor, true);
}

void CmChaseMotion::setChaseParams(const CEntity* target, std::int32_t chaseType, std::int32_t endType,
                                   std::int32_t highAngleTurn, float thrust, float deceleration, double boostPart,
                                   double cruisePart, double initialPhase, double thirdPart, const Vector3& aim,
                                   float rollRate, float crossTrackWeight, float thrustReduction,
                                   float releaseAcceleration, double releaseTime) {
  _chaseStartTime = 0.0;
  _targetFlag = 0;
  _lastPose = zeroSixDegFreedom();
  _endTime = _endStamp = kSimTimeNever;
  _endedFlag = 0;
  _freezeTime = 0.0;
  _guidanceLost = 0;
  _offsetKnown = 0;
  setTargetEntity(target);
  _chaseType = chaseType;
  _endType = endType;
  _highAngleTurn = highAngleTurn;
  _absAcceleration = thrust;
  _absDeceleration = deceleration;
  _timeAcceleration = boostPart;
  _timeConstVel = cruisePart;
  _timeConstOrientation = initialPhase;
  _timeDecceleration = thirdPart;
  _aimVector = aim;
  _rollRate = rollRate;
  _spiralAccel = crossTrackWeight;
  _spiralAccelBeta = thrustReduction;
  _absReleaseAcceleration = releaseAcceleration;
  _timeRelease = releaseTime;
  _boostTime = boostPart + cruisePart;
  // Parts of 2, 10 and 3 s plan a flight of 15 s, which times out after 21 s with the overtime
  // added.
  _flightTime = boostPart + cruisePart + thirdPart;
  notifyChanged();
}

// Key 0 means no target. The pose is stored here already, so a target that vanishes before the
// next update still leaves a place to fly to.
void CmChaseMotion::setTargetEntity(const CEntity* target) {
  _targetFlag = 0;
  _targetKey = entityKeyOf(target);
  if (_targetKey != 0) _targetFlag = 1;
  if (MMotion* unit = targetMotion()) _lastTargetPose = unit->location(currentSimTime());
}

// Null means either no target or one that is gone; callers tell the two apart by the target flag.
MMotion* CmChaseMotion::targetMotion() const { return _targetFlag ? motionOfKey(_targetKey) : nullptr; }

// A target that is gone answers where it was last found.
SixDegFreedom CmChaseMotion::targetPose(const SimTime& t) {
  if (MMotion* unit = targetMotion()) _lastTargetPose = unit->location(t);
  return _lastTargetPose;
}

// With the flag cleared, the aim vector is read as a world point and no longer as an offset in the
// target's frame. The pending update is cancelled first because the direct call schedules its own,
// and two chains of updates would otherwise run.
void CmChaseMotion::retargetToPoint(const SimTime& t, const Vector3& point) {
  _targetFlag = 0;
  _aimVector = point;
  cancelMotionEvent(_updateEventId);
  cyclicStateUpdate(t);
}

Vector3 CmChaseMotion::linLocation(const SimTime& t) { return _endedFlag ? _lastPose.linVec : CmMotion::linLocation(t); }

Orientation CmChaseMotion::angLocation(const SimTime& t) {
  if (_endedFlag) return _targetFlag ? targetPose(t).angVec : _lastPose.angVec;
  const Vector3 u = unitOrZero(linVelocity(t));
  // The clamp keeps rounding in the unit vector from taking asin out of its domain. Yaw is
  // measured from +y toward +x, so a velocity of (100, 0, 0) gives pitch 0 and yaw pi/2.
  return Orientation(std::asin(std::clamp(u.z, -1.0f, 1.0f)),
                     static_cast<float>(_rollRate * (t - _chaseStartTime)), static_cast<float>(safeAtan2(u.x, u.y)));
}

int CmChaseMotion::inMotion(const SimTime& t) { return t < _endTime ? 1 : 0; }
float CmChaseMotion::parameter(std::int32_t id, const SimTime&) { return id == 21 ? 1.0f : 0.0f; }

void CmChaseMotion::startModelMotion(const SimTime& t) {
  _chaseStartTime = t;
  onMotionStarted();
}

void CmChaseMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                     const Vector3& velocity) {
  // Below a launch speed of 5 the given velocity is discarded, direction included, and the missile
  // leaves along its nose at the speed held in debug parameter 0.
  const Vector3 v = velocity.length() < kSlowLaunch ? bodyForward(orientation).scaled(weaponDebugParam(0)) : velocity;
  setRecord(t, location, orientation, v);
  onMotionStarted();
  _chaseStartTime = t;
  _endTime = t + _flightTime;
  _lastPose = SixDegFreedom{location, orientation};
  _rollRate *= random01();
  // The release push points down from the launch attitude and keeps that world direction however
  // the missile turns later.
  if (_timeRelease > 0.0) _releaseDirection = -bodyUp(orientation);
  cyclicStateUpdate(t);
  onMotionStarted();
}

void CmChaseMotion::snapImpact(Vector3& q, const Vector3& target) {
  const float dx = q.x - target.x;
  const float dy = q.y - target.y;
  // The height test has one side only: a point any distance below the target is snapped too.
  // Offsets of 6 and 4 give 52 and pass, while 6 and 6 give 72 and fail.
  if (dx * dx + dy * dy <= kSnapDistanceSquared && q.z - target.z <= kSnapHeight) {
    q.z = target.z;
  } else {
    keepAboveBurialDepth(q);
  }
}

// One step of the flight. The order matters: the old segment is sampled before the rebase, ground
// contact corrects the position before the aim offset is measured, and the end tests use the
// offset and cosine of this step and the last.
void CmChaseMotion::cyclicStateUpdate(const SimTime& now) {
  _updateEventId = 0;
  const double e = now - _chaseStartTime;
  const double W = _flightTime + kOvertime;
  const Vector3 vel = linVelocity(now);
  // A target that can no longer be found is flown at no more: the missile goes on unguided
  // until the ground or its time ends the flight, with nothing to pass or come near.
  MMotion* target = targetMotion();
  // A point target has no motion object either, so the flag is needed to tell it from a lost
  // entity.
  const bool targetGone = _targetFlag && !target;
  if (targetGone) _guidanceLost = 1;
  const SixDegFreedom P = _targetFlag ? targetPose(now) : SixDegFreedom{_aimVector, Orientation()};
  const Vector3 vT = target ? target->linVelocity(now) : zeroVector();
  const Vector3 prev = _lastPose.linVec;
  _lastPose = location(now);
  rebase(now);
  const Vector3 current = _lastPose.linVec;

  bool belowGround = false;
  bool endReached = false;
  // The sampled position may already lie well under the terrain, so the impact is taken on the
  // segment flown since the last update and not at its end.
  if (_lastPose.linVec.z <= terrainHeightAt(_lastPose.linVec)) {
    belowGround = endReached = true;
    Vector3 q = impactPointOnSegment(P.linVec, prev, current);
    snapImpact(q, P.linVec);
    _lastPose.linVec = q;
  }

  // For an entity the aim vector is an offset in the target's own frame, so the aim point moves
  // and turns with it.
  const Vector3 A = _targetFlag ? transformPoint(_aimVector, poseTransform(P)) : _aimVector;
  const Vector3 r = A - _lastPose.linVec;
  const float d = r.length();
  // Going from offset (3, 20, 0) to (3, -20, 0) passes at 3, though both ends are about 20 away.
  // The first update has no earlier offset and uses its own.
  const Vector3 nearest = _offsetKnown ? closestOffset(_lastOffset, r) : r;
  const float closest = nearest.length();
  _lastOffset = r;
  _offsetKnown = 1;
  if (weaponDebugParam(10) > d && !targetGone) _weapon.notifyNearTarget(now);

  const float s = vel.length();
  const Vector3 u = unitOrZero(vel);
  Vector3 lambda(0.0f, 1.0f, 0.0f);
  if ((d <= kHitDistance && !targetGone) || belowGround) {
    endReached = true;
    _timeToGo = 0.0;
  } else {
    lambda = r.scaled(1.0f / d);
    _timeToGo = std::max(0.0, timeToPass(now, d));
    Vector3 n = u;
    // Outside this window n stays along the velocity, so the missile thrusts straight ahead
    // without steering.
    if (e > _timeConstOrientation && !_guidanceLost && !_endedFlag && e < W) {
      Vector3 D = lambda;
      if (_chaseType == kCollisionCourse) {
        // Only the target's motion across the line of sight has to be matched; the rest of the
        // missile's speed goes into closing. At speed 50 and a crossing speed of 30, sqrt(2500 -
        // 900) = 40 is left along the line, so D is 0.6 across and 0.8 along. A target crossing at
        // the missile's speed or faster can't be matched, and D then points fully across.
        const Vector3 vP = vT - lambda.scaled(vT.dot(lambda));
        const float across = vP.length();
        D = across >= s ? vP.scaled(1.0f / across) : unitOrZero(vP + lambda.scaled(std::sqrt(s * s - across * across)));
      }
      // w is the part of the velocity off the wanted direction. The pull along D grows with
      // distance while the correction of w does not: with a weight of 5 and a drift of 10, the two
      // are equal at distance 50, and nearer in the drift correction dominates.
      const Vector3 w = vel - D.scaled(vel.dot(D));
      n = unitOrZero(D.scaled(d) - w.scaled(_spiralAccel));
    }
    if (e < _timeRelease) {
      addAcceleration(_releaseDirection.scaled(_absReleaseAcceleration));
    } else {
      // The reduction grows with speed and acts like drag: thrust 40 with factor 0.1 leaves 30 at
      // speed 100 when flying straight, and nothing at 400.
      addAcceleration(n.scaled(_absAcceleration - _spiralAccelBeta * s * n.dot(u)));
    }
  }

  const float c = u.dot(lambda);
  const float c0 = _losCosine;
  _losCosine = c;
  if (e >= kFirstUpdate) {
    const bool timeout = e > W;
    const float passDistance = _highAngleTurn ? weaponDebugParam(15) : weaponDebugParam(1);
    // Facing away is not enough to end the flight: a missile that went by outside the pass
    // distance flies on and may come round again.
    const bool behind = c < -0.01f && closest <= passDistance && !targetGone;
    const bool initial = e < _timeConstOrientation;
    // With an entity target nothing ends the flight during the initial phase, not even the ground.
    // A point target has no such protection.
    bool end = _targetFlag ? (endReached || timeout || behind) && !initial : endReached || behind || timeout;
    if (weaponDebugParam(5) == 1.0f) end = false;
    if (end) {
      _endedFlag = 1;
      // The cosine changing sign means the target was passed within this very step, so the nearest
      // offset belongs to this pass. That offset points from missile to aim point and is therefore
      // subtracted.
      if (c0 > 0.0f && c < 0.0f && _targetFlag && !timeout && !belowGround && !_guidanceLost) {
        // The burst stands off the target as the missile did at its nearest on the step.
        const Vector3 T = targetPose(now).linVec;
        Vector3 q = T - nearest;
        snapImpact(q, T);
        _lastPose.linVec = q;
      } else {
        // Without the flag, the attitude after the end is the missile's own last one and not the
        // target's.
        _targetFlag = 0;
      }
      _endStamp = now;
      if (_endType == kEndNow) {
        _endTime = now;
      } else if (_endType == kEndNever) {
        _endTime = kSimTimeNever;
      } else if (_endType == kEndAfterFall) {
        const float z = _lastPose.linVec.z;
        // Time to fall to height 0, not to the terrain, from the vertical speed at the end: from z
        // = 20 at vertical speed 0 the root is about 392, giving 19.8 / 9.806 = 2.02 s.
        const float root = vel.z * vel.z + 2.0f * kGravity * z;
        const double fall = z > 0.0f && root > 0.0f ? (vel.z + std::sqrt(root)) / kGravity : 0.0;
        _endTime = now + fall;
      }
    } else {
      // While flying, the end time is only a forecast, renewed at each update.
      _endTime = now + _timeToGo;
    }
  }

  if (!_endedFlag) {
    scheduleMotionEvent(
        _updateEventId,
        std::make_unique<ChaseUpdateEvent>(this, "..\\GlobalSimIncludes\\mmt.CmChaseMotion", "cmChaseStateUpdateEvent"),
        now + kUpdatePeriod);
  } else {
    _weapon.detonate(now, SixDegFreedom{_lastPose.linVec, _lastPose.angVec});
    if (_owner) _owner->placeShape(now, P);
  }
  notifyChanged();
}

// After the end the assumed acceleration follows the end type: the target's own while it can be
// found, or gravity for a fall. An unknown type or a lost target gives 0.
SimTime CmChaseMotion::timeToPass(const SimTime& t, float distanceToPass) {
  if (!inMotion(t)) return kSimTimeNever;
  float a = kFlyingAcceleration;
  if (_endedFlag) {
    a = 0.0f;
    if (_endType == kEndNow || _endType == kEndNever) {
      if (MMotion* unit = targetMotion()) a = unit->currentLinAcceleration(t).length();
    } else if (_endType == kEndAfterFall) {
      a = kGravity;
    }
  }
  return timeToCover(absVelocity(t), a, distanceToPass);
}

SimTime CmChaseMotion::timeLeftToUse(const SimTime& t) {
  // The overtime is not counted, so the result turns negative once the planned time is over: a 15
  // s flight gives -1 or less at 16 s.
  return std::min(_endTime - t, _flightTime - (t - _chaseStartTime));
}

SimTime CmChaseMotion::lastTimeToUse() { return _endTime; }

float CmChaseMotion::rangeAfter(float speed, double t) const {
  const float tf = static_cast<float>(t);
  // Speed 100, thrust 40 and factor 0.05 leave an acceleration of 40 - 8 = 32, so 10 s give 1000 +
  // 1600 = 2600.
  return speed * tf + 0.5f * (_absAcceleration - 4.0f * _spiralAccelBeta * _absAcceleration) * tf * tf;
}

// Returns the maximum twice and then the minimum range; a zero vector means no shot. Without a
// target motion or launcher pose, the ranges come from the launcher's speed alone.
Vector3 CmChaseMotion::fireEnvelope(const SixDegFreedom* launcherPose, const Vector3* launcherVelocity,
                                    CEntity* target) {
  const float s = launcherVelocity ? launcherVelocity->length() : 0.0f;
  MMotion* unit = target ? motionOfKey(entityKeyOf(target)) : nullptr;
  if (!unit || !launcherPose) return {rangeAfter(s, _flightTime), rangeAfter(s, _flightTime), rangeAfter(s, 1.0)};
  const SimTime now = currentSimTime();
  const Vector3 rho = unit->position(now) - launcherPose->linVec;
  const float delta = rho.length();
  if (delta <= 0.0f) return zeroVector();
  // A target receding at 50 lowers a launcher speed of 200 to 150, and one approaching at 50
  // raises it to 250.
  const float closing = s - rho.dot(unit->linVelocity(now)) / delta;
  const float maximum = rangeAfter(closing, _flightTime - 2.0);
  const Vector3 forward = bodyForward(launcherPose->angVec);
  const float cosine = forward.dot(rho) / delta;
  if (std::acos(std::clamp(cosine, -1.0f, 1.0f)) >= kHalfPi) return zeroVector();
  const float minimum = rangeAfter(s, _timeConstOrientation + 2.0);
  if (minimum > maximum) return zeroVector();
  return {maximum, maximum, minimum};
}

void CmChaseMotion::stopModelMotion(const SimTime& t) {
  _chaseStartTime = t;
  _lastPose = location(t);
  _absAcceleration = 0.0f;
  // Detonation is asked for only by an update, so cancelling the pending one stops the missile
  // without a burst.
  cancelMotionEvent(_updateEventId);
  notifyChanged();
}

void CmChaseMotion::freezeMotion(const SimTime& t) {
  _freezeTime = t;
  notifyChanged();
}

void CmChaseMotion::resumeMotion(const SimTime& t) {
  // Both times move by the length of the freeze, so frozen at 12 and resumed at 20 adds 8 to each
  // and the elapsed flight time continues where it stood.
  const double f = t - _freezeTime;
  _chaseStartTime += f;
  _endTime += f;
  notifyChanged();
}

void CmChaseMotion::initNonStateMemebers() { cancelMotionEvent(_updateEventId); }
