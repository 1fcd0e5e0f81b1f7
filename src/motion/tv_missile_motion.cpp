/*
 * Flies a missile as a chain of straight legs under a fixed speed programme. startModelMotion()
 * resets the flight and runs update(), which reschedules itself until the flight ends: it moves
 * the anchor position to the current point, takes the heading the stick has built up, refreshes
 * the aim point and predicts the arrival. Between updates, location() and the velocity methods
 * compute from that anchor in _state and change nothing. steer() replaces only the steering base
 * and rates, so a stick input bends the path at the next update. A start uses the flight
 * parameters already in _state, so they have to be set first.
 */
#include "motion/tv_missile_motion.h"

#include <algorithm>
#include <cmath>

#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"
#include "motion/motion_services.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

constexpr float kGravity = 9.806f;
const float kPi = Angle::makeRaw(kPiF).value();
const float kTwoPi = 2.0f * kPi;
const float kDegree = kPi / 180.0f;
const float kTurnAngle = 40.0f * kDegree;
const float kHighestPitch = 20.0f * kDegree;
const float kLowestPitch = -90.0f * kDegree;
// Seconds per full turn of the stick levels 0 to 5.
constexpr float kLevelPeriods[6] = {100.0f, 20.0f, 12.0f, 6.0f, 3.0f, 2.0f};
constexpr int kMaxLevel = 5;
constexpr float kSightHeight = 1.5f;
constexpr float kFarestAim = 100000.0f;
constexpr float kAheadAim = 10000.0f;
constexpr float kArrivalDistance = 5.0f;
// Compared with a squared horizontal distance, so 64 stands for 8 m.
constexpr float kOnAimSquared = 64.0f;

using TvStateUpdateEvent = WeaponUpdateEvent<TvMissileMotion, &TvMissileMotion::update>;

// Truncates toward zero: 0.39 gives 1.95 and level 1, -0.5 gives -2.5 and level -2. The clamp
// comes before the cast because converting a float beyond the range of int is undefined;
// infinities and NaN count as a centred stick.
int stickLevel(float value) {
  const float scaled = value * 5.0f;
  if (!std::isfinite(scaled)) return 0;
  return static_cast<int>(std::clamp(std::trunc(scaled), -static_cast<float>(kMaxLevel), static_cast<float>(kMaxLevel)));
}

// The turn angle is what one period covers: with 40 degrees, level 5 gives 40 / 2 = 20 degrees per
// second and level -2 gives 40 / 12 = 3.3 the other way.
float levelRate(int level, float turn) {
  if (level == 0) return 0.0f;
  const float sign = level > 0 ? 1.0f : -1.0f;
  return sign * turn / kLevelPeriods[std::abs(level)];
}

// The length is measured from the coordinate origin, so the zero vector that setFlightParams()
// stores for an unusable aim fails here and reads as no aim set.
bool usableAim(const Vector3& aim) {
  const float d = aim.length();
  return d >= 1.0f && d <= kFarestAim;
}

}  // namespace

TvMissileMotion::TvMissileMotion(int entityKind, MMotion* owner)
    : ModelMotion(MT_TV_MISSILE, entityKind, owner), _weapon(owner) {
  initForPoint(zeroVector());
}

// The pending event was given this object's pointer and would call update() on it after its
// destruction.
TvMissileMotion::~TvMissileMotion() { cancelMotionEvent(_updateEventId); }

void TvMissileMotion::initForPoint(const Vector3& aim) {
  // The phases last 5, 80 and 6 s, 91 s in all. The boost adds 20 x 5 = 100 m/s and the
  // deceleration takes 5 x 6 = 30 m/s off again.
  setFlightParams(aim, 20.0f, 5.0f, 5.0, 80.0, 6.0, kTwoPi / 3.0f);
}

void TvMissileMotion::setFlightParams(const Vector3& aim, float boostAcceleration, float deceleration, double boostTime,
                                      double cruiseTime, double decelerationTime, float rollRate) {
  const float d = aim.length();
  _state._aimPoint = d > 1.0f && d < kFarestAim ? aim : zeroVector();
  _state._boostAcceleration = boostAcceleration;
  _state._deceleration = deceleration;
  _state._boostTime = boostTime;
  _state._cruiseTime = cruiseTime;
  _state._decelerationTime = decelerationTime;
  _state._rollRate = rollRate;
  // The path, speed and acceleration methods compare against these sums, so they must change
  // together with the single phase times.
  _state._boostAndCruiseTime = boostTime + cruiseTime;
  _state._poweredTime = boostTime + cruiseTime + decelerationTime;
}

// Integrates the speed programme in closed form. With the default phases and a launch speed of 0,
// the boost covers 20 x 25 / 2 = 250 m; the second formula gives the same 100 x 2.5 at 5 s, so the
// phases join without a jump. The whole programme covers 8850 - 90 = 8760 m, and later times add
// nothing.
float TvMissileMotion::pathDistance(double tau) const {
  const TvMissileState& s = _state;
  const double V = s._launchSpeed, a1 = s._boostAcceleration, a3 = s._deceleration;
  const double T1 = s._boostTime, T12 = s._boostAndCruiseTime, T123 = s._poweredTime;
  tau = std::min(tau, T123);
  if (tau < T1) return static_cast<float>(V * tau + a1 * tau * tau / 2.0);
  double d = V * tau + a1 * T1 * (tau - T1 / 2.0);
  if (tau >= T12) d -= a3 * (tau - T12) * (tau - T12) / 2.0;
  return static_cast<float>(d);
}

double TvMissileMotion::phaseAcceleration(double tau) const {
  if (tau < _state._boostTime) return _state._boostAcceleration;
  if (tau < _state._boostAndCruiseTime) return 0.0;
  if (tau < _state._poweredTime) return -_state._deceleration;
  return 0.0;
}

float TvMissileMotion::absVelocity(const SimTime& t) {
  const TvMissileState& s = _state;
  const double tau = t - s._startTime;
  // linVelocity() returns the stored arrival vector from the arrival on, so this call does not
  // come back here. The comparison is strict because update() asks for the programme speed at the
  // arrival itself.
  if (tau > s._arrivalTime) return linVelocity(t).length();
  const double boosted = s._launchSpeed + s._boostAcceleration * std::min(tau, s._boostTime);
  if (tau < s._boostAndCruiseTime) return static_cast<float>(boosted);
  if (tau < s._poweredTime) return static_cast<float>(boosted - s._deceleration * (tau - s._boostAndCruiseTime));
  return 0.0f;
}

Vector3 TvMissileMotion::linAcceleration(const SimTime& t) {
  const double tau = t - _state._startTime;
  if (tau >= _state._arrivalTime) return Vector3(0.0f, 0.0f, -kGravity);
  return _state._forward.scaled(static_cast<float>(phaseAcceleration(tau)));
}

Vector3 TvMissileMotion::linVelocity(const SimTime& t) {
  if (t - _state._startTime >= _state._arrivalTime) return _state._arrivalVelocity;
  return _state._forward.scaled(absVelocity(t));
}

Orientation TvMissileMotion::angVelocity(const SimTime&) { return zeroOrientation(); }
Orientation TvMissileMotion::angAcceleration(const SimTime&) { return zeroOrientation(); }

SixDegFreedom TvMissileMotion::location(const SimTime& t) {
  const TvMissileState& s = _state;
  const double tau = t - s._startTime;
  SixDegFreedom pose{s._position, s._orientation};
  // Before the start and after the end the anchor pose is returned as stored, without the roll
  // added below.
  if (tau <= 0.0 || s._endedFlag || t > s._endTime) return pose;
  const double along = tau > s._arrivalTime ? s._arrivalTime : tau;
  // Only the path flown since the last update is added to the anchor. With the default boost from
  // rest, the path is 2.5 m at 0.5 s and 10 m at 1 s, so the second leg is 7.5 m long.
  pose.linVec = s._position + s._forward.scaled(pathDistance(along) - s._distanceAtUpdate);
  pose.angVec.roll = Angle(static_cast<float>(tau) * s._rollRate);
  return pose;
}

// In the last two seconds the angles are those of the end time, whatever t is. The outputs may be
// the base members themselves, as in steer(): each base is read before its own output is written.
void TvMissileMotion::steeringAngles(const SimTime& t, float& yaw, float& pitch) const {
  const double d = (_state._endTime - t < kLastSteering ? _state._endTime : t) - _steeringBaseTime;
  yaw = std::fmod(_baseYaw + static_cast<float>(d) * _yawRate, kTwoPi);
  pitch = std::clamp(_basePitch + static_cast<float>(d) * _pitchRate, kLowestPitch, kHighestPitch);
}

void TvMissileMotion::handleMotionInput(const MotionInput* input) {
  if (!input || input->type != MI_JOYSTICK) return;
  steer(input->time, stickLevel(input->value1), stickLevel(input->value2));
}

void TvMissileMotion::steer(const SimTime& t, int pitchLevel, int yawLevel) {
  // update() puts the end time two seconds after the predicted arrival, so the stick loses its
  // effect once that arrival has passed.
  if (timeLeftToUse(t) < kLastSteering) return;
  pitchLevel = std::clamp(pitchLevel, -kMaxLevel, kMaxLevel);
  yawLevel = std::clamp(yawLevel, -kMaxLevel, kMaxLevel);
  float yawRate = 0.0f;
  float pitchRate = 0.0f;
  // Level 1 on both axes leaves the rates at 0; next to a larger level on the other axis it does
  // count.
  if (std::abs(pitchLevel) > 1 || std::abs(yawLevel) > 1) {
    MotionServices* services = UpLink<MotionServices>::get();
    float zoom = services ? services->currentCameraZoom() : 1.0f;
    // A zoom that is no magnification counts as none.
    if (!std::isfinite(zoom) || zoom <= 0.0f) zoom = 1.0f;
    // Magnification slows the turn: at zoom 4 the angle is 10 degrees, so level 5 yaws at 5 and
    // pitches at 2.5 degrees per second.
    const float turn = kTurnAngle / zoom;
    yawRate = levelRate(yawLevel, turn);
    pitchRate = -levelRate(pitchLevel, turn) / 2.0f;
  }
  // The angles reached so far become the new base. This has to come before the base time and rates
  // change, or the heading would jump.
  steeringAngles(t, _baseYaw, _basePitch);
  _steeringBaseTime = t;
  _yawRate = yawRate;
  _pitchRate = pitchRate;
}

void TvMissileMotion::startModelMotion(const SimTime& t) { _state._startTime = t; }

void TvMissileMotion::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  startModelMotion(t, pose.linVec, pose.angVec, velocity);
}

// The flight leaves along the launch attitude until the stick turns it.
void TvMissileMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                       const Vector3& velocity) {
  TvMissileState& s = _state;
  s._startTime = t;
  // A provisional end: the first update() needs a time ahead of t for inMotion() and then sets the
  // real one. stopModelMotion() leaves the boost acceleration at 0, so a start after it has no
  // boost unless the flight parameters are set again.
  s._endTime = t + s._poweredTime;
  s._endedFlag = 0;
  s._launchSpeed = velocity.length();
  s._position = location;
  s._orientation = orientation;
  s._distanceAtUpdate = 0.0f;
  s._arrivalTime = 0.0;
  s._rollRate *= random01();
  s._forward = forwardVector(orientation);
  _yawRate = _pitchRate = 0.0f;
  _baseYaw = orientation.yaw.value();
  _basePitch = std::clamp(orientation.pitch.value(), kLowestPitch, kHighestPitch);
  _steeringBaseTime = t;
  cancelMotionEvent(_updateEventId);
  update(t);
}

bool TvMissileMotion::retargetingView() const {
  MotionServices* services = UpLink<MotionServices>::get();
  if (!services) return false;
  const int mode = services->cameraViewMode(0);
  return mode == 1 || mode == 5 || mode == 10 || mode == 11;
}

void TvMissileMotion::update(const SimTime& t) {
  // The event that led here has fired, or the start has cancelled it, so the old id must not be
  // cancelled later.
  _updateEventId = 0;
  TvMissileState& s = _state;
  if (s._endedFlag) return;
  const double tau = t - s._startTime;
  const Vector3 old = s._position;
  // The position is taken with the old direction and old path mark; only then are both replaced.
  // Any other order would apply the new heading to the leg already flown.
  s._position = location(t).linVec;
  s._distanceAtUpdate = pathDistance(tau);
  float yaw = 0.0f, pitch = 0.0f;
  steeringAngles(t, yaw, pitch);
  const Orientation heading(pitch, 0.0f, yaw);
  s._forward = forwardVector(heading);

  if (retargetingView() && (tau <= 0.01 || timeLeftToUse(t) >= kLastSteering)) {
    Vector3 candidate = s._aimPoint;
    bool valid = true;
    if (_weapon.targetPoint(candidate)) {
      BrixAPI* terrain = motionTerrain();
      float hx = 0.0f, hy = 0.0f, hz = 0.0f;
      valid = !terrain || terrain->LineOfSight(s._position.x, s._position.y, s._position.z + kSightHeight,
                                               candidate.x, candidate.y, candidate.z + kSightHeight, &hx, &hy,
                                               &hz) != 0;
    }
    // A blocked or unusable candidate keeps the old aim in level flight or a dive; in a climb the
    // aim moves 10 km ahead.
    if (valid && usableAim(candidate)) {
      s._aimPoint = candidate;
    } else if (pitch > 0.0f) {
      s._aimPoint = s._position + s._forward.scaled(kAheadAim);
    }
  }

  // An aim point never set is no point to arrive at or pass.
  const bool aimSet = usableAim(s._aimPoint);
  const float r = distance(s._aimPoint, s._position);
  const bool belowGround = s._position.z <= terrainHeightUnder(SixDegFreedom{s._position, heading});
  // The aim counts as passed when it lies slightly behind the wing line, about 90.6 degrees off
  // the flight direction; the margin keeps rounding at right angles from ending the flight.
  const bool passed = aimSet && r > 0.0f && unitOrZero(s._aimPoint - s._position).dot(s._forward) < -0.01f;
  if (passed || belowGround) {
    s._endTime = t;
    Vector3 p = impactPointOnSegment(s._aimPoint, old, s._position);
    const float dx = p.x - s._aimPoint.x, dy = p.y - s._aimPoint.y;
    // Offsets of 6 and 5 m give 61, so the missile ends at the aim's height; 6 and 6 give 72, and
    // the height is left to the burial check.
    if (dx * dx + dy * dy > kOnAimSquared) {
      keepAboveBurialDepth(p);
    } else {
      p.z = s._aimPoint.z;
    }
    s._position = p;
    s._endedFlag = 1;
  } else if (tau >= s._poweredTime || (aimSet && r <= kArrivalDistance)) {
    s._endedFlag = 1;
  }
  // The prediction assumes the acceleration of the current phase for the whole remaining distance,
  // and each update renews it. The arrival velocity and end time below depend on it.
  if (!s._endedFlag && inMotion(t)) s._arrivalTime = aimSet ? tau + timeToPass(t, r) : s._poweredTime;
  s._arrivalVelocity = s._forward.scaled(absVelocity(s._startTime + s._arrivalTime));
  s._orientation = heading;
  if (!s._endedFlag) {
    s._endTime = std::min(s._startTime + s._arrivalTime + kLastSteering, kSimTimeNever);
    scheduleMotionEvent(_updateEventId,
                        std::make_unique<TvStateUpdateEvent>(this, "..\\GlobalSimIncludes\\mmt.TvMissileMotion",
                                                             "TvStateUpdateEvent"),
                        t + kUpdatePeriod);
  } else {
    // The ended flag is already set, so a further update() returns early and the weapon is
    // detonated once per flight.
    const SixDegFreedom pose{s._position, s._orientation};
    _weapon.detonate(t, pose);
    if (_owner) _owner->placeShape(t, pose);
    stopModelMotion(t);
  }
  notifyChanged();
}

// The missile rests where it stopped.
void TvMissileMotion::stopModelMotion(const SimTime& t) {
  // Read first, because location() works from the start time, speeds and path mark overwritten
  // below.
  _state._position = location(t).linVec;
  _state._startTime = t;
  _state._distanceAtUpdate = 0.0f;
  _state._launchSpeed = 0.0f;
  _state._boostAcceleration = 0.0f;
  cancelMotionEvent(_updateEventId);
  notifyChanged();
}

void TvMissileMotion::freezeMotion(const SimTime& t) {
  _state._freezeTime = t;
  notifyChanged();
}

void TvMissileMotion::resumeMotion(const SimTime& t) {
  const double f = t - _state._freezeTime;
  // With a start at 2, a freeze at 10 and a resume at 14, the start moves to 6 and the flight time
  // is 8 s again. The arrival time counts from the start and needs no shift.
  _state._startTime += f;
  _state._endTime += f;
  notifyChanged();
}

int TvMissileMotion::inMotion(const SimTime& t) { return t < _state._endTime ? 1 : 0; }
SimTime TvMissileMotion::lastTimeToUse() { return _state._endTime; }
SimTime TvMissileMotion::timeLeftToUse(const SimTime& t) { return _state._endTime - t; }

SimTime TvMissileMotion::timeToPass(const SimTime& t, float distanceToPass) {
  if (!inMotion(t)) return kSimTimeNever;
  const double tau = t - _state._startTime;
  // During the first update the arrival time is still 0; without the second test the missile would
  // count as arrived and gravity would replace the boost.
  const double a = tau >= _state._arrivalTime && _state._arrivalTime > 0.0 ? kGravity : phaseAcceleration(tau);
  return timeToCover(absVelocity(t), static_cast<float>(a), distanceToPass);
}

// In metres, like every other weapon motion's envelope: the fire decisions of the brains,
// the weapon handler and the cockpit compare it with distances in metres.
Vector3 TvMissileMotion::fireEnvelope(const SixDegFreedom*, const Vector3* launcherVelocity, CEntity*) {
  const float v = launcherVelocity ? launcherVelocity->length() : 0.0f;
  const TvMissileState& s = _state;
  const double V = v, a1 = s._boostAcceleration, a3 = s._deceleration;
  const double T1 = s._boostTime, T12 = s._boostAndCruiseTime, T123 = s._poweredTime;
  // This is pathDistance() at the end of the programme, but for the given launch speed instead of
  // the stored one: 8760 m from rest with the default parameters. The last component returned is
  // the path of the first second of boost.
  const float R = static_cast<float>(V * T123 + a1 * T1 * (T123 - T1 / 2.0) - a3 * (T123 - T12) * (T123 - T12) / 2.0);
  return {R, R, static_cast<float>(a1 / 2.0 + V)};
}
