/*
 * Steers a missile toward an aim point in steps, with separate accelerations for heading,
 * elevation and speed. Each update samples the path, starts a new segment, adds the acceleration
 * for the current guidance mode, then chooses the mode for the next step from the horizontal
 * distance. Parameters have to be set before the full start call, which runs the first update. The
 * last update fixes the final pose and detonates the weapon there.
 */
#include "motion/cm_guided_motion.h"

#include <algorithm>
#include <cmath>

#include "kernel/sim_unit.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"

namespace {

constexpr float kGravity = 9.806f;
const float kPi = Angle::makeRaw(kPiF).value();
const float kTwoPi = 2.0f * kPi;
// In the cruise mode the elevation command gets 24 degrees more, 40 degrees at most.
constexpr float kCruiseElevationBias = 0.418879f;
constexpr float kCruiseElevationLimit = 0.698132f;
constexpr float kDegreesToRadians = 0.0174533f;
constexpr double kFirstUpdate = 0.001;
constexpr double kLongestTimeLeft = 280.0;

using GuideUpdateEvent = WeaponUpdateEvent<CmGuidedMotion, &CmGuidedMotion::cyclicStateUpdate>;

// Takes off or adds one full turn at most, which is enough for the difference of two angles of
// ordinary size: 3.5 becomes 3.5 - 6.283 = -2.783.
float wrapToPi(float a) {
  if (a > kPi) a -= kTwoPi;
  if (a < -kPi) a += kTwoPi;
  return a;
}

}  // namespace

CmGuidedMotion::CmGuidedMotion(int entityKind, MMotion* owner) : CmMotion(entityKind, owner), _weapon(owner) {
  initForTarget(zeroVector());
}

CmGuidedMotion::~CmGuidedMotion() { cancelMotionEvent(_updateEventId); }

void CmGuidedMotion::initForTarget(const Vector3& aim) {
  const WeaponMotionParams& r = _weapon.params();
  // The record's fields are used here for other quantities than their names say: _timeConstVel
  // becomes the approach threshold, _rollRate the maximum elevation, _spiralAccel the maximum
  // flight time and _timeRelease the sustain sign. Changing a record by field name alone would
  // alter the wrong behaviour.
  setGuidedParams(r._absAcceleration, r._absDeceleration, r._timeAcceleration, r._timeConstVel,
                  r._timeConstOrientation, r._timeDecceleration, aim, r._rollRate, r._spiralAccel, r._spiralAccelBeta,
                  r._absReleaseAcceleration, r._timeRelease);
}

void CmGuidedMotion::setGuidedParams(float boostAcceleration, float lateralGain, double boostTime,
                                     float approachThreshold, double initialPhase, float climbGain, const Vector3& aim,
                                     float maxElevation, float maxFlightTime, float diveGain, float sustainSpeed,
                                     float sustainSign) {
  _flightStartTime = 0.0;
  _lastPose = zeroSixDegFreedom();
  _endTime = kSimTimeNever;
  _endedFlag = 0;
  _freezeTime = 0.0;
  _boostAcceleration = boostAcceleration;
  _lateralGain = lateralGain;
  _boostTime = _flightDuration = boostTime;
  _approachThreshold = approachThreshold;
  _initialPhase = initialPhase;
  _climbGain = climbGain;
  _aimPoint = aim;
  _maxElevation = maxElevation;
  _maxFlightTime = maxFlightTime;
  _diveGain = diveGain;
  _sustainSpeed = sustainSpeed;
  _sustainSign = sustainSign;
  notifyChanged();
}

void CmGuidedMotion::setAimPoint(const Vector3& aim) {
  if (_guidanceMode != kTerminal) _aimPoint = aim;
}

Vector3 CmGuidedMotion::linLocation(const SimTime& t) {
  return _endedFlag ? _lastPose.linVec : CmMotion::linLocation(t);
}

Orientation CmGuidedMotion::angLocation(const SimTime& t) {
  if (_endedFlag) return _lastPose.angVec;
  const Vector3 u = unitOrZero(linVelocity(t));
  // Roll is always 0 in flight, so the body's up axis has no sideways tilt and the heading
  // correction built from it stays horizontal.
  return Orientation(std::asin(std::clamp(u.z, -1.0f, 1.0f)), 0.0f, static_cast<float>(safeAtan2(u.x, u.y)));
}

void CmGuidedMotion::startModelMotion(const SimTime& t) {
  _flightStartTime = t;
  onMotionStarted();
}

// The flight lasts at most its maximum flight time; the end time says so from the start.
void CmGuidedMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                      const Vector3& velocity) {
  setRecord(t, location, orientation, velocity);
  onMotionStarted();
  _flightStartTime = t;
  // The flight can't end during the initial phase, so a maximum flight time shorter than that
  // phase does not bring the planned end forward.
  _endTime = t + std::max(static_cast<double>(_maxFlightTime), _initialPhase);
  _lastPose = SixDegFreedom{location, orientation};
  _releaseDirection = -bodyUp(orientation);
  _forward = bodyForward(orientation);
  cyclicStateUpdate(t);
  _guidanceMode = kCruise;
  onMotionStarted();
}

void CmGuidedMotion::guidanceErrors(const SixDegFreedom& pose, const Vector3& aim, float& e1, float& e2) const {
  const Vector3 u = unitOrZero(aim - pose.linVec);
  const float bearing = static_cast<float>(safeAtan2(u.x, u.y));
  // Both sides are wrapped: an error below -pi left as it is would turn the missile the
  // long way round, and harder the further it is.
  e1 = wrapToPi(bearing - pose.angVec.yaw.value());
  float elevation = std::asin(std::clamp(u.z, -1.0f, 1.0f));
  // In cruise the aim point's own elevation is ignored and the limit is the goal: limit 0.3 at
  // pitch 0.1 gives an error of 0.2. In the other modes a point at elevation -0.5 gives -0.6.
  if (_guidanceMode == kCruise) elevation = _maxElevation;
  elevation = std::min(elevation, _maxElevation);
  e2 = wrapToPi(elevation - pose.angVec.pitch.value());
}

// Steering uses the mode chosen by the update before, as the mode is set only after the
// acceleration. A change of mode thus takes effect one period later.
void CmGuidedMotion::cyclicStateUpdate(const SimTime& now) {
  _updateEventId = 0;
  const double e = now - _flightStartTime;
  _lastPose = location(now);
  rebase(now);
  const float h = terrainHeightAt(_lastPose.linVec);
  const bool ground = _lastPose.linVec.z <= h;
  // The position is lifted to the surface, so that the detonation is not placed under the terrain.
  if (ground) _lastPose.linVec.z = h;
  const Vector3 U = bodyUp(_lastPose.angVec);
  const Vector3 F = bodyForward(_lastPose.angVec);
  _forward = F;

  if (!ground) {
    if (e < _releaseTime) {
      addAcceleration(_releaseDirection.scaled(_releaseAcceleration));
    } else {
      float e1 = 0.0f, e2 = 0.0f;
      guidanceErrors(_lastPose, _aimPoint, e1, e2);
      // Forward cross up points to the right: (0, 1, 0) and (0, 0, 1) give (1, 0, 0), the side of
      // increasing yaw. A positive heading error thus pushes toward the aim point.
      Vector3 total = F.cross(U).scaled(_lateralGain * e1);
      if (_guidanceMode == kCruise) {
        // An error of 0.2 gives a command of 0.619, and 0.4 is held at 0.698. The command turns
        // negative only when the pitch is more than 24 degrees above the limit, and then the dive
        // gain applies.
        const float command = std::min(e2 + kCruiseElevationBias, kCruiseElevationLimit);
        const double gain = command > 0.0f ? _climbGain : _diveGain;
        total += Vector3(0.0f, 0.0f, static_cast<float>(gain * command));
        total += Vector3(0.0f, 0.0f, -kGravity);
      } else if (_guidanceMode == kApproach || _guidanceMode == kTerminal) {
        total += Vector3(0.0f, 0.0f, static_cast<float>(2.0 * _diveGain * e2));
      }
      if (e < _boostTime) {
        total += F.scaled(_boostAcceleration);
      } else if ((_sustainSpeed - _velocity.length()) * _sustainSign < 0.0f) {
        total += unitOrZero(F);
      }
      addAcceleration(total);
    }
  }

  if (e >= kFirstUpdate) {
    const bool initial = e < _initialPhase;
    const Vector3 r = _aimPoint - _lastPose.linVec;
    const float h2 = r.x * r.x + r.y * r.y;
    if (weaponDebugParam(10) > h2) _weapon.notifyNearTarget(now);
    const float p = weaponDebugParam(14);
    // The threshold is compared as a squared distance, while debug parameter 14 is a plain one and
    // is squared here. A threshold of 1000000 and a parameter of 200 give cruise beyond 1000,
    // approach at 500 and terminal at 100. Exactly on a boundary the mode stays as it was.
    if (h2 > _approachThreshold) {
      _guidanceMode = kCruise;
    } else if (h2 < p * p) {
      _guidanceMode = kTerminal;
    } else if (p * p < h2 && h2 < _approachThreshold) {
      _guidanceMode = kApproach;
    }
    // Ground contact during the initial phase does not end the flight; that update only adds no
    // acceleration.
    if ((e > _maxFlightTime || ground) && !initial) _endedFlag = 1;
  }

  if (!_endedFlag) {
    if (_owner) _owner->updateShape(now);
    scheduleMotionEvent(
        _updateEventId,
        std::make_unique<GuideUpdateEvent>(this, "..\\GlobalSimIncludes\\mmt.CmGuidedMotion", "cmGuideStateUpdateEvent"),
        now + kUpdatePeriod);
  } else {
    _endTime = now;
    // A burst close enough to the aim point is moved onto it; otherwise it stays where the flight
    // ended.
    if (distance(_aimPoint, _lastPose.linVec) < weaponDebugParam(13)) _lastPose.linVec = _aimPoint;
    _weapon.detonate(now, _lastPose);
  }
  notifyChanged();
}

int CmGuidedMotion::inMotion(const SimTime& t) { return t < _endTime ? 1 : 0; }
// The guided missile gives no end of use and no time to pass a distance: its weapon ends
// the flight by the detonation its updates ask for, and its shape is refreshed by those
// updates and at the shape's own shortest interval.
SimTime CmGuidedMotion::lastTimeToUse() { return 0.0; }

// Assumes a straight flight at the present speed: 3000 at 200 gives 15 s. A standing missile gets
// the cap of 280 s, which also avoids dividing by zero.
SimTime CmGuidedMotion::timeLeftToUse(const SimTime& t) {
  const float speed = linVelocity(t).length();
  const double d = distance(_aimPoint, linLocation(t));
  return speed > 0.0f ? std::min(d / speed, kLongestTimeLeft) : kLongestTimeLeft;
}

SimTime CmGuidedMotion::timeToPass(const SimTime&, float) { return 0.0; }

Vector3 CmGuidedMotion::fireEnvelope(const SixDegFreedom* launcherPose, const Vector3* launcherVelocity, CEntity*) {
  const Vector3 V = launcherVelocity ? *launcherVelocity : zeroVector();
  const float H = launcherPose ? std::max(0.0f, launcherPose->linVec.z - terrainHeightAt(launcherPose->linVec)) : 0.0f;
  // The climb command offsets part of gravity; the floor of 1 keeps the divisor below positive
  // when it would offset all of it.
  const float G = std::max(
      1.0f, kGravity - static_cast<float>(weaponDebugParam(11) * kDegreesToRadians * _climbGain));
  // Time until the missile falls back to terrain height: with G = 2, H = 100 and no vertical speed
  // it is sqrt(400) / 2 = 10 s.
  const float T = (V.z + std::sqrt(std::max(0.0f, V.z * V.z + 2.0f * G * H))) / G;
  const float v = std::sqrt(V.x * V.x + V.y * V.y);
  const float tm = std::min(static_cast<float>(_boostTime), T);
  // With v = 100, 5 s of boost at 20 and T = 10, the boost covers 500 + 250 = 750. The speed
  // reached is 200; a sustain speed of 150 caps it, and the other 5 s add 750, giving 1500.
  float R = v * tm + 0.5f * _boostAcceleration * tm * tm;
  if (T > _boostTime) {
    // After the boost the missile keeps the speed it reached, at most its sustain speed.
    float speed = v + _boostAcceleration * tm;
    if (_sustainSpeed > 0.0f) speed = std::min(speed, _sustainSpeed);
    R += static_cast<float>(std::max(0.0, std::min<double>(T, _maxFlightTime) - _boostTime)) * speed;
  }
  return {R, R, 0.0f};
}

void CmGuidedMotion::stopModelMotion(const SimTime& t) {
  // The pose has to be sampled before the ended flag is set, because linLocation answers with the
  // stored pose from then on.
  _lastPose = location(t);
  if (distance(_aimPoint, _lastPose.linVec) < weaponDebugParam(13)) _lastPose.linVec = _aimPoint;
  _flightStartTime = t;
  _endedFlag = 1;
  // A flight that had already ended keeps its earlier end time.
  _endTime = std::min(_endTime, t);
  cancelMotionEvent(_updateEventId);
  notifyChanged();
}

void CmGuidedMotion::freezeMotion(const SimTime& t) {
  _freezeTime = t;
  notifyChanged();
}

void CmGuidedMotion::resumeMotion(const SimTime& t) {
  // Shifting start and end by the frozen time keeps the boost, the initial phase and the flight
  // limit from running on during the freeze.
  const double f = t - _freezeTime;
  _flightStartTime += f;
  _endTime += f;
  notifyChanged();
}
