/*
 * Flies a parachuter as a chain of short stretches of constant acceleration. initParachute must
 * come first, since the start takes its pose and velocity from there and not from its own
 * arguments. The start sets up the motion record, estimates the landing time and schedules a
 * repeating event. Each event calls update, which picks a new swing acceleration, moves the
 * record's base to the present and checks whether the flight is over. When it is, stopModelMotion
 * removes the event and leaves the last pose standing.
 */
#include "motion/parachute_motion.h"

#include <cmath>

#include "motion/mmotion.h"
#include "motion/motion_geometry.h"
#include "motion/weapon_motion_support.h"
#include "kernel/sim_unit.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr double kUpdatePeriod = static_cast<double>(0.2f);
constexpr float kDescentAcceleration = -3.0f;
constexpr float kStartPitch = 30.0f * kPi / 180.0f;
constexpr float kStartRoll = 20.0f * kPi / 180.0f;
constexpr float kRollSwing = 40.0f;   // degrees per s^2 at a quarter turn
constexpr float kPitchSwing = 20.0f;  // degrees per s^2 at a quarter turn
constexpr float kSwingGap = 0.4f;     // a longer gap between updates makes one without swing
constexpr SimTime kEndBeforeLanding = 10.0;
constexpr float kEndHeight = 20.0f;

using ParachuteUpdateEvent = WeaponUpdateEvent<CMParachuteMotion, &CMParachuteMotion::update>;

// Degrees wrapped into (-180, 180] and turned into radians.
float wrappedRadians(float degrees) {
  // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 190 becomes
  // -170 and -180 becomes 180.
  float d = std::fmod(degrees, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d * kPi / 180.0f;
}

}  // namespace

// The pending event holds a pointer to this motion and must not outlive it.
CMParachuteMotion::~CMParachuteMotion() { cancelMotionEvent(_updateEventId); }

void CMParachuteMotion::initParachute(SixDegFreedom startPose, Vector3 startVelocity) {
  resetMotionState();
  _startPose = startPose;
  _startVelocity = startVelocity;
  _landed = 0;
  _descentAcceleration = kDescentAcceleration;
  _lastUpdateTime = 0.0f;
}

void CMParachuteMotion::startModelMotion(const SimTime&) {}

void CMParachuteMotion::startModelMotion(const SimTime& t, const SixDegFreedom&, const Vector3&) {
  _startPose.angVec.pitch = Angle(kStartPitch);
  _startPose.angVec.roll = Angle(kStartRoll);
  setRecord(t, _startPose.linVec, _startPose.angVec, _startVelocity);
  onMotionStarted();
  _parachuteStartTime = t;

  _heightAboveTerrain = _startPose.linVec.z - terrainHeightAt(_startPose.linVec);
  // The landing time as the descent has always been timed: 4 vz where the root of
  // h + vz T + a T^2 / 2 = 0 has -2 vz, which leaves 10 s of flight and more.
  const double vz = _startVelocity.z;
  const double a = _descentAcceleration;
  // With a = -3, h = 600 and vz = 0 the radicand is 14400 and s is 120. The first root is -20, so
  // the other one, 20 s, is taken, and the flight ends by time 10 s after the start. A start far
  // enough below the terrain makes the radicand negative, and s is then 0.
  const double radicand = 4.0 * vz * vz - 8.0 * a * _heightAboveTerrain;
  const double s = radicand > 0.0 ? std::sqrt(radicand) : 0.0;
  const double first = (s + 4.0 * vz) / (2.0 * a);
  _fallTime = first >= 0.0 ? first : (4.0 * vz - s) / (2.0 * a);
  if (!std::isfinite(_fallTime)) _fallTime = 0.0;
  _landingTime = t + _fallTime;

  _swingAcceleration = zeroOrientation();
  _acceleration = Vector3{0.0f, 0.0f, _descentAcceleration};
  // A second start without this would leave two events updating the same motion.
  cancelMotionEvent(_updateEventId);
  _updateEventId = scheduleSimEvent(
      std::make_unique<ParachuteUpdateEvent>(this, "sfx.CMParachuteMotion", "CMParachuteUpdateEvent"),
      t + kUpdatePeriod, kUpdatePeriod);
}

void CMParachuteMotion::freezeMotion(const SimTime& t) {
  _freezeTime = t;
  notifyChanged();
}

void CMParachuteMotion::resumeMotion(const SimTime&) {}

void CMParachuteMotion::stopModelMotion(const SimTime& t) {
  cancelMotionEvent(_updateEventId);
  // Hold where the flight ended rather than drop the parachuter at the world origin.
  const SixDegFreedom pose = location(t);
  setRecord(t, pose.linVec, pose.angVec, zeroVector());
  notifyChanged();
}

int CMParachuteMotion::inMotion(const SimTime&) { return _landed ? 0 : 1; }
SimTime CMParachuteMotion::lastTimeToUse() { return _landingTime - kEndBeforeLanding; }
SimTime CMParachuteMotion::timeLeftToUse(const SimTime& t) { return _landingTime - kEndBeforeLanding - t; }
SimTime CMParachuteMotion::timeToPass(const SimTime&, float) { return 0.0; }

void CMParachuteMotion::update(const SimTime& t) {
  if (_landed) return;
  const Orientation o = angLocation(t);
  // The minus sign makes the swing pull against the tilt: a roll of 20 degrees gives -40 * 0.342,
  // about -13.7 degrees per s^2, or -0.239 in radians.
  _swingAcceleration.roll = Angle::makeRaw(wrappedRadians(-kRollSwing * std::sin(static_cast<float>(o.roll))));
  _swingAcceleration.pitch = Angle::makeRaw(wrappedRadians(-kPitchSwing * std::sin(static_cast<float>(o.pitch))));
  _swingAcceleration.yaw = Angle::makeRaw(0.0f);
  _angAcceleration = t - _lastUpdateTime > kSwingGap ? zeroOrientation() : _swingAcceleration;

  // All four values are read before the record is written, because they are worked out from its
  // old base time and state. Storing one of them early would mix the two bases.
  const Vector3 position = linLocation(t);
  const Orientation orientation = angLocation(t);
  const Vector3 velocity = linVelocity(t);
  const Orientation rates = angVelocity(t);
  _stateTime = t;
  _position = position;
  _orientation = orientation;
  _velocity = velocity;
  _angVelocity = rates;
  _lastUpdateTime = static_cast<float>(t);

  _heightAboveTerrain = position.z - terrainHeightAt(position);
  if (t + kEndBeforeLanding > _landingTime || _heightAboveTerrain <= kEndHeight) {
    _landed = 1;
    stopModelMotion(t);
    return;
  }
  if (_owner) _owner->updateShape(t);
}
