/*
 * Answers where an aircraft is, how fast it moves and how its body is turned at a query time, by
 * extrapolating the channels of the owner's read state. Position and velocity come from shared
 * base methods unless a regime replaces them. In the flight, spin and tornado regimes angLocation
 * samples the channels at t and passes the results to the regime's own attitude method. Flight and
 * remote attitudes can be built from the velocity direction and a stored wing axis, while spin,
 * tornado and ground turn read their angles straight from ramps and profiles.
 */
#include "flight/motion_regime.h"

#include <cmath>

#include "flight/aircraft_motion.h"
#include "flight/rotation_matrix.h"

namespace {

constexpr float kTornadoVelocityLimit = 200.0f;
// Below this speed the flight path gives no direction and the attitude holds.
constexpr float kMinAttitudeSpeed = 0.1f;

float wrap(float a) { return Angle(a).value(); }

Vector3 channelRates(const AircraftState& s, double dt) {
  return {static_cast<float>(s._posX.rate + s._posX.accel * dt), static_cast<float>(s._posY.rate + s._posY.accel * dt),
          static_cast<float>(s._posZ.rate + s._posZ.accel * dt)};
}

// The body's nose axis of an attitude in world axes.
Vector3 noseAxis(const Orientation& o) {
  Vector3 nose;
  RotationMatrix(o.pitch, o.roll, o.yaw).transformBack(Vector3(0.0f, 1.0f, 0.0f), nose);
  return nose;
}

// Pitch, roll and heading of a flight-path direction d with the left-wing axis L.
Orientation attitudeFromAxes(const Vector3& d, const Vector3& lateral) {
  // Heading is zero along +y and grows toward +x, so d = (1, 0, 0) gives pi/2. A vertical path has
  // no heading and takes 0.
  const float heading = (d.x == 0.0f && d.y == 0.0f) ? 0.0f : static_cast<float>(std::atan2(d.x, d.y));
  // The clamp keeps a rounded d.z such as 1.0000001 from turning asin into NaN; the acos below is
  // guarded the same way.
  const float pitch = static_cast<float>(std::asin(std::fmax(-1.0, std::fmin(1.0, d.z))));
  const float h = wrap(heading);
  const float p = wrap(pitch);
  // The wing axis in the frame of the nose: turned by +heading about z, then by -pitch about x.
  const double ch = std::cos(h), sh = std::sin(h);
  const double qx = lateral.x * ch - lateral.y * sh;
  const double qy1 = lateral.x * sh + lateral.y * ch;
  const double cp = std::cos(-p), sp = std::sin(-p);
  const double qz = qy1 * sp + lateral.z * cp;
  // Level wings at heading 0 mean lateral = (-1, 0, 0), so qx is -1 and the roll 0. A wing axis
  // pointing straight up gives qx = 0, qz = 1 and a roll of pi/2. acos alone yields 0 to pi, so
  // the sign of qz separates the two banking directions.
  double roll = std::acos(std::fmax(-1.0, std::fmin(1.0, -qx)));
  if (qz < 0.0) roll = -roll;
  return Orientation(p, wrap(static_cast<float>(roll)), h);
}

// The flight attitude shared by the flight and remote regimes: bank turns the wing axis
// about bankAxis, the angle of attack raises the nose above the path, the sideslip turns it
// aside.
Orientation pathAttitude(const Vector3& v, float speed, float bank, float alpha, float sideslip,
                         const AircraftState& s, bool bankAboutPath) {
  // The division needs a speed above zero; both callers return the stored attitude below
  // kMinAttitudeSpeed before they get here.
  Vector3 d = v.scaled(1.0f / speed);
  Vector3 lateral = s._lateralAxis;
  // The stored wing axis belongs to the stored roll, so only the difference is turned: a bank of
  // 0.5 over a stored 0.3 turns the axis by 0.2.
  const float delta = bank - s._orientation.roll.value();
  if (delta != 0.0f) lateral = rotateAbout(lateral, bankAboutPath ? d : noseAxis(s._orientation), wrap(delta));
  // A positive turn about the left-wing axis lowers the nose, hence the minus sign for a positive
  // angle of attack.
  if (alpha != 0.0f) d = rotateAbout(d, lateral, -wrap(alpha));
  if (sideslip != 0.0f) d = rotateAbout(d, lateral.cross(d), wrap(sideslip));
  return attitudeFromAxes(d, lateral);
}

}  // namespace

// With k = (0, 0, 1) and a = pi/2 this takes +y to -x, against the sense in which headings grow. k
// is not normalised here, so an axis of another length distorts the result.
Vector3 rotateAbout(const Vector3& x, const Vector3& k, float a) {
  const double c = std::cos(a), s = std::sin(a);
  const Vector3 kx = k.cross(x);
  const double kdx = k.dot(x) * (1.0 - c);
  return {static_cast<float>(x.x * c + kx.x * s + k.x * kdx), static_cast<float>(x.y * c + kx.y * s + k.y * kdx),
          static_cast<float>(x.z * c + kx.z * s + k.z * kdx)};
}

// MotionRegime: the common kinematics of the position channels ---------------------------

const AircraftState& MotionRegime::current() const { return _owner->readState(); }

// The clock of the X channel serves all three, so whoever writes the state must start the three
// channels at the same time.
Vector3 MotionRegime::linLocation(const SimTime& t) {
  const AircraftState& s = current();
  const double dt = s._posX.elapsed(t);
  return {s._posX.valueAt(dt), s._posY.valueAt(dt), s._posZ.valueAt(dt)};
}

Vector3 MotionRegime::linVelocity(const SimTime& t) {
  const AircraftState& s = current();
  return channelRates(s, s._posX.elapsed(t));
}

// Looks at the stored rates and accelerations, not at the velocity at the query time: a channel
// that is just passing through zero speed while accelerating still counts as moving.
bool MotionRegime::inMotion(const SimTime&) {
  const AircraftState& s = current();
  constexpr float kStill = 0.001f;
  for (const AcceleratedValue* c : {&s._posX, &s._posY, &s._posZ}) {
    if (std::fabs(c->rate) > kStill || std::fabs(c->accel) > kStill) return true;
  }
  return false;
}

// FlightRegime ------------------------------------------------------------------------

Orientation FlightRegime::angLocation(const SimTime& t) {
  const AircraftState& s = current();
  // The bank, angle of attack and sideslip profiles are sampled with the position channel's
  // elapsed time, so they must share its start time.
  const double dt = s._posX.elapsed(t);
  float speed = 0.0f;
  return attitude(static_cast<float>(dt), channelRates(s, dt), s._rollProfile.angleAt(dt), s._alphaProfile.angleAt(dt),
                  s._betaProfile.angleAt(dt), s, speed);
}

Orientation FlightRegime::attitude(float dt, const Vector3& v, float bank, float alpha, float sideslip,
                                   const AircraftState& s, float& speedOut) {
  const float speed = v.length();
  speedOut = speed;
  // Tested before the speed, so that a parked aircraft also gets its attitude from the ground
  // handling instead of the hover rule below.
  if (s._onGround != 0) return _owner->groundAttitude(dt, v, bank, alpha, sideslip, s);
  // Hovering in the air has no flight path to follow: the attitude holds.
  if (!(speed >= kMinAttitudeSpeed)) return s._orientation;
  return pathAttitude(v, speed, bank, alpha, sideslip, s, false);
}

// RemoteRegime ------------------------------------------------------------------------

Orientation RemoteRegime::angLocation(const SimTime& t) {
  const AircraftState& s = current();
  const double dt = s._remoteRoll.elapsed(t);
  const float bank = s._remoteRoll.angleAt(dt);
  // A received attitude is used as it is. Without one the attitude is derived from the received
  // position channels' velocity, with no sideslip.
  if (s._hasRemoteAttitude == 1)
    return Orientation(wrap(s._remotePitch.angleAt(dt)), wrap(bank), wrap(s._remoteYaw.angleAt(dt)));
  // The position channels keep their own clock, which may have started at another time than the
  // roll's; the angle of attack follows the position clock.
  const double dv = s._remotePosX.elapsed(t);
  const Vector3 v(static_cast<float>(s._remotePosX.rate + s._remotePosX.accel * dv),
                  static_cast<float>(s._remotePosY.rate + s._remotePosY.accel * dv),
                  static_cast<float>(s._remotePosZ.rate + s._remotePosZ.accel * dv));
  float speed = 0.0f;
  return attitude(static_cast<float>(dv), v, bank, s._alphaProfile.angleAt(dv), 0.0f, s, speed);
}

Orientation RemoteRegime::attitude(float, const Vector3& v, float bank, float alpha, float, const AircraftState& s,
                                   float& speedOut) {
  const float speed = v.length();
  speedOut = speed;
  if (!(speed >= kMinAttitudeSpeed)) return s._orientation;
  return pathAttitude(v, speed, bank, alpha, 0.0f, s, true);
}

// SpinRegime --------------------------------------------------------------------------

Orientation SpinRegime::angLocation(const SimTime& t) {
  const AircraftState& s = current();
  float speed = 0.0f;
  // The zero velocity only feeds the reported speed, which is dropped here; the angles come from
  // the ramps at the pitch ramp's elapsed time.
  return attitude(static_cast<float>(s._pitchRamp.elapsed(t)), zeroVector(), 0.0f, 0.0f, 0.0f, s, speed);
}

Orientation SpinRegime::attitude(float dt, const Vector3& v, float, float, float, const AircraftState& s,
                                 float& speedOut) {
  speedOut = v.length();
  return Orientation(wrap(s._pitchRamp.valueAt(dt)), wrap(s._rollRamp.valueAt(dt)), wrap(s._yawProfile.angleAt(dt)));
}

// TornadoRegime -----------------------------------------------------------------------

Orientation TornadoRegime::angLocation(const SimTime& t) {
  const AircraftState& s = current();
  float speed = 0.0f;
  // Unlike in the spin, the roll profile's clock times the pitch ramp and the heading profile
  // here.
  return attitude(static_cast<float>(s._rollProfile.elapsed(t)), zeroVector(), 0.0f, 0.0f, 0.0f, s, speed);
}

Orientation TornadoRegime::attitude(float dt, const Vector3& v, float, float, float, const AircraftState& s,
                                    float& speedOut) {
  speedOut = v.length();
  return Orientation(wrap(s._pitchRamp.valueAt(dt)), wrap(s._rollProfile.angleAt(dt)),
                     wrap(s._yawProfile.angleAt(dt)));
}

// Each axis is limited by itself, so the direction can change: (400, 100, 0) becomes (200, 100,
// 0). linLocation is not limited to match.
Vector3 TornadoRegime::linVelocity(const SimTime& t) {
  Vector3 v = MotionRegime::linVelocity(t);
  for (std::size_t i = 0; i < 3; ++i) {
    float& c = v.component(i);
    if (std::fabs(c) > kTornadoVelocityLimit) c = c > 0.0f ? kTornadoVelocityLimit : -kTornadoVelocityLimit;
  }
  return v;
}

// GroundTurnRegime --------------------------------------------------------------------

namespace {

// The heading is left unwrapped: sine and cosine do not mind, and angLocation wraps it for its own
// result.
float turnHeading(const AircraftState& s, const SimTime& t) { return s._turnHeading.valueAt(s._turnHeading.elapsed(t)); }

}  // namespace

Orientation GroundTurnRegime::angLocation(const SimTime& t) { return Orientation(0.0f, 0.0f, wrap(turnHeading(current(), t))); }

Orientation GroundTurnRegime::attitude(float dt, const Vector3& v, float, float, float, const AircraftState& s,
                                       float& speedOut) {
  speedOut = v.length();
  return Orientation(0.0f, 0.0f, wrap(s._turnHeading.valueAt(dt)));
}

// At heading 0 and radius 10 the aircraft sits 10 to the -x side of the pivot and moves along +y;
// at pi/2 it is 10 to the +y side and moves along +x. linVelocity agrees with this path when
// _turnSpeed equals the radius times the heading rate.
Vector3 GroundTurnRegime::linLocation(const SimTime& t) {
  const AircraftState& s = current();
  const double h = turnHeading(s, t);
  return {static_cast<float>(s._turnCentre.x - s._turnRadius * std::cos(h)),
          static_cast<float>(s._turnCentre.y + s._turnRadius * std::sin(h)), s._turnCentre.z};
}

Vector3 GroundTurnRegime::linVelocity(const SimTime& t) {
  const AircraftState& s = current();
  const double h = turnHeading(s, t);
  return {static_cast<float>(s._turnSpeed * std::sin(h)), static_cast<float>(s._turnSpeed * std::cos(h)), 0.0f};
}

// The turn lasts as long as the heading ramp still runs; the position channels that the base
// method tests play no part.
bool GroundTurnRegime::inMotion(const SimTime& t) {
  const AircraftState& s = current();
  return t - s._turnHeading.time < s._turnHeading.timeToTarget;
}

void GroundTurnRegime::advance(const SimTime& t) { _owner->writeState()._turnHeading.advance(t); }
