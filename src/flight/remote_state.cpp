// The multiplayer state of the fixed-wing flight model: the aircraft flown on this machine
// sends its pose, state and fuel; a copy of an aircraft flown elsewhere follows the
// received samples with smoothed followers and steers its own position channels toward
// them.
#include <algorithm>
#include <cmath>

#include "flight/aircraft_motion.h"
#include "flight/flight_net_state.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"

namespace {

// Doubles as the index of the newest sample in the history; index 0 holds the oldest.
constexpr int N = AircraftState::kRemoteHistory;
constexpr double kFuelSendInterval = 10.0;
constexpr double kTimeSlack = 1.0e-3;
constexpr double kFollowTime = 0.8;
// From this distance on a copy is placed on the received position instead of being steered toward
// it.
constexpr float kSnapDistance = 3708.0f;
constexpr float kCorrectionLimit = 500.0f;
// Sample intervals shorter than this carry no velocity.
constexpr double kShortestInterval = 1.0e-6;

Vector3 scaled(const Vector3& v, double k) {
  return {static_cast<float>(v.x * k), static_cast<float>(v.y * k), static_cast<float>(v.z * k)};
}

// Brings an attitude follower from the angle it shows now toward a received angle.
void follow(HoldingTurnProfile& p, const SimTime& now, float shown, float received) {
  // The profile restarts at the shown angle with its present rate, so a new sample changes where
  // the angle is heading but not what is shown at this moment.
  p.set(now, shown, p.rateAt(p.elapsed(now)), p.targetRate);
  p.targetAngle = received;
  p.advanceSetTarget(now, p.holdCommand(now));
}

}  // namespace

std::uint32_t AircraftMotion::entityKey() const {
  CEntity* entity = ownerEntity();
  AircraftServices* services = UpLink<AircraftServices>::get();
  return services && entity ? services->entityKey(*entity) : 0u;
}

// State and fuel run on separate timers, each restarted when its message goes out. Without a
// network the method returns before touching either timer.
void AircraftMotion::sendFlightState(const SixDegFreedom& pose, const SimTime& t) {
  FlightStateNetwork* network = UpLink<FlightStateNetwork>::get();
  if (!network) return;
  const AircraftState& s = *_nextState;
  // The times of a periodic event drift by rounding: a millisecond decides nothing here.
  const double ms = std::round(t * 1000.0) / 1000.0;
  // The slack keeps a call that comes a hair early from losing a whole period: with an interval of
  // 0.2, a call 0.1995 after the last one still sends.
  if (t - _lastSendTime >= _sendInterval - kTimeSlack) {
    _lastSendTime = t;
    flightnet::FlightMessage m;
    m.entityKey = entityKey();
    m.position = pose.linVec;
    m.pitch = pose.angVec.pitch.value();
    m.roll = pose.angVec.roll.value();
    m.yaw = pose.angVec.yaw.value();
    m.time = t;
    // One sample a second, the one in the first tenth of it, carries the engine and stick.
    if (std::fabs(ms - std::trunc(ms)) < 0.1) {
      // A time of 11.9996 has been rounded to 12.000, so its fraction is 0 and it counts here;
      // unrounded, the fraction .9996 would miss the first tenth.
      m.type = flightnet::kStateType;
      CEntity* entity = ownerEntity();
      AircraftServices* services = UpLink<AircraftServices>::get();
      const float rpm = s._engineRpm.valueAt(s._engineRpm.elapsed(t));
      const int stage = services && entity ? services->afterburnerStage(*entity) : 0;
      // Code 0 is a stopped engine, otherwise the stage plus one: stage 0 gives 1, stage 2 gives
      // 3, and higher stages stay at 3. The receiver subtracts the one again.
      m.engineCode = rpm < 0.01f ? 0 : std::min(stage + 1, 3);
      // Packs the stick range -1 to 1 into sixteen steps: -1 gives 0, centre gives 8, 0.5 gives
      // 12, and full deflection would give 16, so it is cut to 15 and arrives as 0.875.
      m.stickCode = std::clamp(static_cast<int>((s._stickPitch + 1.0f) * 8.0f), 0, 15);
      m.engineOn = s._engineOn;
    }
    network->sendNetMessage(flightnet::packFlightMessage(m), 0.0);
  }
  if (t - _lastFuelSendTime >= kFuelSendInterval - kTimeSlack) {
    flightnet::FlightMessage m;
    m.type = flightnet::kFuelType;
    m.entityKey = entityKey();
    m.fuel = s._fuel.valueAt(s._fuel.elapsed(t));
    network->sendNetMessage(flightnet::packFlightMessage(m), 0.0);
    _lastFuelSendTime = t;
  }
}

// The elapsed time of the x follower serves all three axes, so the three followers must be
// restarted together. It reads the committed record, so a change to the followers shows here only
// after commitState.
Vector3 AircraftMotion::remoteVelocity(const SimTime& t) const {
  const AircraftState& s = *_curState;
  const double dt = s._remotePosX.elapsed(t);
  return {static_cast<float>(s._remotePosX.rate + s._remotePosX.accel * dt),
          static_cast<float>(s._remotePosY.rate + s._remotePosY.accel * dt),
          static_cast<float>(s._remotePosZ.rate + s._remotePosZ.accel * dt)};
}

// Returns false only for data that cannot be unpacked; a valid message that does not apply is
// ignored and still gives true. A pose sample first steers the followers, which are then
// committed, and after that corrects the aircraft's own channels.
bool AircraftMotion::receiveFlightState(const std::uint8_t* data, std::size_t size) {
  flightnet::FlightMessage m;
  if (!flightnet::unpackFlightMessage(data, size, m)) return false;
  // Handled ahead of the ownership test, so a relayed command takes effect whatever the owner code
  // is.
  if (m.type == flightnet::kAiCommandType) {
    // A command relayed from the machine that flies the aircraft: where it was, then what.
    setFlightState(m.position, m.velocity, m.bankDegrees * kPiF / 180.0f, m.speedBrake, m.flaps, m.gearDown);
    const float floats[6] = {m.floats[0], m.floats[1], m.floats[2], 0.0f, 0.0f, 0.0f};
    relayAiCommand(currentSimTime(), m.commandCode, static_cast<std::int32_t>(m.targetKey), floats, false);
    return true;
  }
  AircraftState& s = *_nextState;
  if (s._controlOwner != 1) return true;
  if (m.type == flightnet::kNoAttitudeType) {
    s._hasRemoteAttitude = 0;
    return true;
  }
  if (m.type != flightnet::kPoseType && m.type != flightnet::kStateType) return true;
  s._hasRemoteAttitude = 1;
  if (m.type == flightnet::kStateType) s._engineOn = m.engineOn;
  // The test below is written negated so that a NaN time is dropped along with late and duplicate
  // samples; the divisions by dt0 rely on it being positive.
  const double dt0 = m.time - s._remoteTimes[N];
  if (!(dt0 > 0.0)) return true;  // not after the newest sample
  const SimTime now = currentSimTime();
  // The pose as shown before this sample changes anything; both the attitude followers and the
  // position correction start from it.
  const SixDegFreedom before = location(now);

  // Velocity and acceleration from the history; intervals of no length are skipped.
  Vector3 next = scaled(m.position - s._remotePositions[N], 1.0 / dt0);
  // The loop walks back from the newest interval, and each usable interval weighs the same
  // whatever its length: speeds of 100, 90 and 80 average 90.
  Vector3 velocitySum = next, accelSum;
  int velocities = 1, accelerations = 0;
  for (int k = N; k >= 1; --k) {
    const double span = s._remoteTimes[k] - s._remoteTimes[k - 1];
    if (!(span > kShortestInterval)) continue;
    const Vector3 v = scaled(s._remotePositions[k] - s._remotePositions[k - 1], 1.0 / span);
    accelSum += scaled(next - v, 1.0 / span);
    velocitySum += v;
    next = v;
    ++velocities;
    ++accelerations;
  }
  // The count starts at one for the new sample's own interval, so this never divides by zero.
  const Vector3 average = scaled(velocitySum, 1.0 / velocities);
  // Must come before the history is updated, while _remoteLastYaw still holds the yaw of the
  // previous sample.
  const float yawRate = static_cast<float>(angleDifference(s._remoteLastYaw, m.yaw) / dt0);
  // Shifting upward from index 0 drops the oldest sample and reads every entry before it is
  // overwritten.
  for (int k = 0; k < N; ++k) {
    s._remoteTimes[k] = s._remoteTimes[k + 1];
    s._remotePositions[k] = s._remotePositions[k + 1];
  }
  s._remoteTimes[N] = m.time;
  s._remotePositions[N] = m.position;
  s._remoteLastYaw = m.yaw;

  follow(s._remoteRoll, now, before.angVec.roll.value(), m.roll);
  follow(s._remoteYaw, now, before.angVec.yaw.value(), m.yaw);
  follow(s._remotePitch, now, before.angVec.pitch.value(), m.pitch);
  // The acceleration that brings the follower to the average velocity in 0.8 seconds: 200 wanted
  // against 192 now gives 10.
  const Vector3 steer = scaled(average - remoteVelocity(now), 1.0 / kFollowTime);
  AcceleratedValue* followers[3] = {&s._remotePosX, &s._remotePosY, &s._remotePosZ};
  for (int i = 0; i < 3; ++i) {
    AcceleratedValue& f = *followers[i];
    const double dt = f.elapsed(now);
    // Position and velocity carry on from their present values and only the acceleration changes,
    // so the follower does not jump.
    f.set(now, f.valueAt(dt), static_cast<float>(f.rate + f.accel * dt), steer.component(static_cast<std::size_t>(i)));
  }
  markChanged();
  commitState();  // the remote regime reads the followers from the read side
  // The write record is fetched anew after the commit; s is not used past this point.
  AircraftState& w = *_nextState;
  const Orientation shown = angLocation(now);
  setAttitude(shown.pitch.value(), shown.roll.value(), shown.yaw.value(), w);
  correctRemotePosition(now, before.linVec, m.position);
  w._alphaProfile.targetAngle = 0.0f;
  w._alphaProfile.advanceSetTarget(now, w._alphaProfile.holdCommand(now));
  const float maxRollRate = aircraftData()._maxRollRate;
  // The yaw rate relative to the largest roll rate stands in for the stick: 0.5 against 2.0 gives
  // 0.25. A maximum of zero gives a centred stick instead of a division by zero.
  w._rollDemand = w._stickRoll = maxRollRate > 0.0f ? std::clamp(yawRate / maxRollRate, -1.0f, 1.0f) : 0.0f;
  if (m.type == flightnet::kStateType) {
    static constexpr float kEngine[4] = {0.0f, 0.5f, 0.75f, 1.0f};
    const int stage = m.engineCode >= 2 ? m.engineCode - 1 : 0;
    const float stick = (static_cast<float>(m.stickCode) - 8.0f) * 0.125f;
    w._pitchDemand = -stick;
    w._stickPitch = stick;
    const float k = absVelocity(now) < 20.0f ? 0.0f : 0.6f;
    // Code 0 leaves k, so a stopped engine shows 0.6 of full speed when moving at 20 or more and 0
    // when slower. Code 1 gives 0.6 + 2 * 0.4 * 0.5 = 1.0, the same as any afterburner stage.
    const float f = stage != 0 ? 1.0f : k + 2.0f * (1.0f - k) * kEngine[m.engineCode];
    RampValue& rpm = w._engineRpm;
    rpm.setTarget(now, rpm.valueAt(rpm.elapsed(now)), rpm.max * f);
    // A copy burns no fuel of its own; its gauges show the stage its owner sent.
    CEntity* entity = ownerEntity();
    if (AircraftServices* services = UpLink<AircraftServices>::get(); services && entity)
      services->setEngineGauges(*entity, 0.0f, stage);
  }
  markChanged();
  commitState();
  return true;
}

void AircraftMotion::correctRemotePosition(const SimTime& t, const Vector3& before, const Vector3& received) {
  AircraftState& s = *_nextState;
  const Vector3 d = received - before;
  const Vector3 vr = remoteVelocity(t);
  const Vector3 v = linVelocity(t);
  AcceleratedValue* channels[3] = {&s._posX, &s._posY, &s._posZ};
  // The negated test also sends a NaN speed this way. A copy that stands still or is too far off
  // is placed directly.
  if (!(v.length() > 0.0f) || d.length() >= kSnapDistance) {
    for (int i = 0; i < 3; ++i) {
      AcceleratedValue& c = *channels[i];
      const float target = received.component(static_cast<std::size_t>(i));
      if (target >= c.min && target <= c.max) {
        // Value and time are written together so that the set below, which evaluates the channel
        // at t, starts from the target. A target outside the channel's range leaves the position
        // alone, but the velocity is still taken over.
        c.value = target;
        c.time = t;
      }
      c.set(t, c.valueAt(c.elapsed(t)), vr.component(static_cast<std::size_t>(i)), c.accel);
    }
    return;
  }
  for (int i = 0; i < 3; ++i) {
    const std::size_t axis = static_cast<std::size_t>(i);
    // A damped spring: the distance pulls, the excess velocity brakes. With gains of 0.5 and 1.0,
    // a gap of 100 and a copy 20 too fast give 50 - 20 = 30.
    const float c = std::clamp(_remoteGainPosition * d.component(axis) -
                                   _remoteGainVelocity * (v.component(axis) - vr.component(axis)),
                               -kCorrectionLimit, kCorrectionLimit);
    AcceleratedValue& channel = *channels[i];
    const double dt = channel.elapsed(t);
    channel.set(t, channel.valueAt(dt), static_cast<float>(channel.rate + channel.accel * dt), c);
  }
}

// Code 1 makes the aircraft a follower of received samples. Leaving code 1 places it at the pose
// and velocity it had as a copy, so the flight goes on from there.
void AircraftMotion::setControlOwner(std::int32_t code) {
  AircraftState& s = *_nextState;
  const std::int32_t old = s._controlOwner;
  s._controlOwner = code;
  const SimTime now = currentSimTime();
  const SixDegFreedom pose = location(now);
  const Vector3 v = linVelocity(now);
  if (old == 1 && code != 1) {
    placeAircraft(now, pose, v);
    return;
  }
  if (code == 1) {
    // Invents a straight flight at the present velocity, sampled every 0.2 seconds, so that the
    // first received sample finds a usable history. At 100 along x each older sample lies 20
    // further back. Samples stamped no later than this moment will be dropped.
    s._remoteTimes[N] = now;
    s._remotePositions[N] = pose.linVec;
    for (int k = N; k >= 1; --k) {
      s._remoteTimes[k - 1] = s._remoteTimes[k] - 0.2;
      s._remotePositions[k - 1] = s._remotePositions[k] - scaled(v, 0.2);
    }
    AcceleratedValue* followers[3] = {&s._remotePosX, &s._remotePosY, &s._remotePosZ};
    AcceleratedValue* channels[3] = {&s._posX, &s._posY, &s._posZ};
    for (int i = 0; i < 3; ++i) {
      const std::size_t axis = static_cast<std::size_t>(i);
      // Followers and own channels start from the same position and velocity, so there is no gap
      // to correct at first. A component outside a channel's range keeps the stored value.
      for (AcceleratedValue* c : {followers[i], channels[i]}) {
        const float p = pose.linVec.component(axis);
        c->set(now, p >= c->min && p <= c->max ? p : c->value, v.component(axis), c->accel);
      }
    }
    s._remoteRoll.set(now, pose.angVec.roll.value(), s._remoteRoll.rateAt(s._remoteRoll.elapsed(now)),
                      s._remoteRoll.targetRate);
    s._remotePitch.set(now, pose.angVec.pitch.value(), s._remotePitch.rateAt(s._remotePitch.elapsed(now)),
                       s._remotePitch.targetRate);
    s._remoteYaw.set(now, pose.angVec.yaw.value(), s._remoteYaw.rateAt(s._remoteYaw.elapsed(now)),
                     s._remoteYaw.targetRate);
    s._regime = regime(kRemote);
    s._hasRemoteAttitude = 1;
    s._onGround = 0;
    stopModelMotion(now);
  }
  markChanged();
  commitState();
}
