// The update steps of the fixed-wing flight model and the simulation steps they hand
// their results to: stall shake, spin, angle of attack, sideslip and the storm at the
// world edge. Every step works on the write side; the two update steps end with a commit.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "flight/aircraft_motion.h"
#include "flight/player_options.h"
#include "flight/rotation_matrix.h"
#include "kernel/force_feedback.h"
#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"

namespace {

// Works on time-stamped channels: each step reads them at t, works out new loads and
// accelerations, then re-bases them at t so that motion stays continuous. The full step asks the
// aircraft record for forces, lets an active spin or storm overwrite the collected results, and
// only then writes them to the channels. The 0.2 s step asks for no new forces and relies on the
// thrust, drag, mass and envelope excess stored by the last full step. The `_regime` pointer
// decides whether normal flight, spin or storm shapes the results, and both steps test it before
// they touch the position channels.
constexpr float g = AircraftParameters::kGravity;
constexpr float kTwoPi = 2.0f * kPiF;
constexpr float kHalfPi = kPiF / 2.0f;
constexpr double kRecentStall = 3.0;
constexpr float kFullRateSpeed = 220.0f;
constexpr double kTornadoTime = 8.0;

float wrapAngle(float a) { return std::fmod(a, kTwoPi); }
// Zero gives zero, which the spin step relies on to tell no rotation from a rotation to either
// side.
float sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

float profileAngle(const TurnProfile& p, const SimTime& t) { return p.angleAt(p.elapsed(t)); }
float profileRate(const TurnProfile& p, const SimTime& t) { return p.rateAt(p.elapsed(t)); }
float rampValue(const RampValue& r, const SimTime& t) { return r.valueAt(r.elapsed(t)); }

// Sends a ramp from its value at t toward a new target with its own rate.
void sendRamp(RampValue& r, const SimTime& t, float to) { r.setTarget(t, rampValue(r, t), to); }

// Puts a ramp at rest on a value when the value lies within its bounds.
void resetRamp(RampValue& r, const SimTime& t, float v) {
  // Written as a negated range test so that a NaN is refused too. A refused ramp keeps its old
  // motion, and a sendRamp that follows starts from there instead of from v.
  if (!(v >= r.min && v <= r.max)) return;
  r.time = t;
  r.value = v;
  r.target = v;
  r.timeToTarget = 0.0f;
}

// Re-bases a position channel at t with a new acceleration.
void rebase(AcceleratedValue& c, const SimTime& t, float accel) {
  // The value and rate are both carried forward to t before the new acceleration takes over, so
  // neither jumps. A rate of 100 with an acceleration of -5 over 0.2 s goes on as 99. For a
  // channel already stamped t, only the acceleration changes.
  const double dt = c.elapsed(t);
  c.set(t, c.valueAt(dt), static_cast<float>(c.rate + c.accel * dt), accel);
}

// A ramp that has reached a target within 1 per cent of its range below the maximum.
bool fullyOut(const RampValue& ramp, const SimTime& t) {
  // Compares the target, not the present value, so the elapsed time test is what excludes a ramp
  // still on its way. For a range of 0 to 1 the target must be at least 0.99.
  return ramp.elapsed(t) >= ramp.timeToTarget && ramp.target >= ramp.max - 0.01f * (ramp.max - ramp.min);
}

void startEffect(ForceFeedbackEffect effect) {
  if (ForceFeedback* ff = UpLink<ForceFeedback>::get()) ff->startForceEffect(effect);
}
void stopEffect(ForceFeedbackEffect effect) {
  if (ForceFeedback* ff = UpLink<ForceFeedback>::get()) ff->stopForceEffect(effect);
}

// The g-onset rate (N/s) of a lift ramp: the type's rate at speed, a linear map below.
float onsetRate(float speed, float mass, float fullRate, const LinearMap& map) {
  // Nothing blends the two branches, so the rate is continuous at 220 only if the type's map
  // reaches fullRate there.
  const float factor = speed >= kFullRateSpeed ? fullRate : speed * map.slope + map.intercept;
  return factor * mass * g;
}

// Stores the attitude and gives the direction of the flight path out of a spin or a storm:
// the nose turned by the sideslip about the body's up axis, then by alpha about the wing.
Vector3 leaveOnFlightPath(const Orientation& attitude, float beta, float alpha, AircraftState& s) {
  // The attitude goes into s before `s._lateralAxis` is read for the two rotations; keep that
  // order. The result is a direction only, which callers multiply by the speed.
  const float pitch = attitude.pitch.value(), roll = attitude.roll.value(), yaw = attitude.yaw.value();
  Vector3 forward;
  RotationMatrix(pitch, roll, yaw).transformBack(Vector3(0.0f, 1.0f, 0.0f), forward);
  AircraftMotion::setAttitude(pitch, roll, yaw, s);
  return rotateAbout(rotateAbout(forward, forward.cross(s._lateralAxis), beta), s._lateralAxis, alpha);
}

// Ends the storm after its time.
class CancelTornadoEvent final : public SimEvent {
 public:
  // Holds a bare pointer, so the motion must outlive the event or cancel it first.
  CancelTornadoEvent(AircraftMotion* motion, double start, double running)
      : _motion(motion), _start(start), _running(running) {}
  void execute() override {
    _running += kTornadoTime;
    _motion->endTornado();
  }
  std::unique_ptr<SimEvent> clone() const override {
    return std::make_unique<CancelTornadoEvent>(_motion, _start, _running);
  }
  std::string describe() const override {
    return describeEventClass("..\\GlobalSimIncludes\\mmt.AircraftMotion", "CancelTornadoEvent");
  }

 private:
  AircraftMotion* _motion;
  double _start;
  double _running;
};

}  // namespace

bool AircraftMotion::isPlayerAircraft() const {
  // Without the services or an owner the answer is false, which also keeps the player's force
  // effects off.
  CEntity* entity = ownerEntity();
  AircraftServices* services = UpLink<AircraftServices>::get();
  return services && entity && services->controlMode(*entity) == 3;
}

// The full step ------------------------------------------------------------------------

void AircraftMotion::updateAeroDataNow() { updateAeroData(currentSimTime()); }

// Runs in three passes: inputs are read at t from the old channel bases, the record and the active
// regime turn them into results, and the channels are then re-based. Moving a write ahead of a
// read would mix old and new motion in one step.
void AircraftMotion::updateAeroData(const SimTime& t) {
  ++_aeroUpdates;
  AircraftState& s = *_nextState;
  const AircraftParameters& record = aircraftData();
  // Measured on the x channel but used for all three velocity components, so the position channels
  // must share one time stamp. The three rebase calls further down keep it that way.
  const double dt = s._posX.elapsed(t);
  const float altitude = s._posZ.valueAt(s._posZ.elapsed(t));
  const float beta = wrapAngle(profileAngle(s._betaProfile, t));
  const float alpha = wrapAngle(profileAngle(s._alphaProfile, t));
  const Vector3 velocity(static_cast<float>(s._posX.rate + s._posX.accel * dt),
                         static_cast<float>(s._posY.rate + s._posY.accel * dt),
                         static_cast<float>(s._posZ.rate + s._posZ.accel * dt));
  const float speed = velocity.length();
  const Orientation attitude = angLocation(t);
  const float pitch = attitude.pitch.value(), roll = attitude.roll.value(), yaw = attitude.yaw.value();

  AeroInputs in;
  in.altitude = altitude;
  in.speed = speed;
  in.pitch = pitch;
  in.roll = roll;
  in.yaw = yaw;
  in.onGround = s._onGround;
  // A start of -1.0 means no stall, so it is tested before the subtraction. With a start at 10.0
  // the flag is 1 up to 13.0 and 0 after. A stall found in this step is recorded only after the
  // force call, so it counts from the next step.
  in.recentStall = s._stallShakeStart != -1.0 && t - s._stallShakeStart <= kRecentStall ? 1 : 0;
  in.engineOn = s._engineOn;
  in.configuration.flaps = rampValue(s._flaps, t);
  // The gear ramp rests at zero when the gear is down, so a gear still travelling counts as up.
  in.configuration.gearDown = rampValue(s._gear, t) < 1.0e-5f ? 1 : 0;
  // On the ground any extension of the speed brake counts; in the air it has to be fully out.
  in.configuration.speedBrake = s._onGround != 0 ? (rampValue(s._speedBrake, t) >= 1.0e-5f ? 1 : 0)
                                                 : (fullyOut(s._speedBrake, t) ? 1 : 0);
  in.configuration.hook = fullyOut(s._hook, t) ? 1 : 0;
  in.configuration.chute = s._chuteState == 2 ? 1 : 0;
  const float fuel = rampValue(s._fuel, t);
  in.storesAndFuel = s._storesWeight + fuel;
  in.storesDrag = s._storesDragRight + s._storesDragLeft;
  in.storesDragSplit = s._storesDragRight - s._storesDragLeft;
  in.flags = collectFailureFlags(fuel < 1.0e-5f ? AeroFlag::kOutOfFuel : 0);
  in.throttle = s._throttle;
  in.pitchDemand = s._pitchDemand;
  in.rollDemand = s._rollDemand;
  in.rudderDemand = s._rudderDemand;
  in.autopilotCommand = autopilotCommand();
  CEntity* entity = ownerEntity();
  AircraftServices* services = UpLink<AircraftServices>::get();
  in.hostile = services && entity && services->hostileToPlayer(*entity);
  in.spared = crashImmunityOption();
  const AeroResults out = record.aeroForces(in);

  // Collects the results before anything is written, because a spin or storm may still replace the
  // loads, the roll command and the acceleration.
  StepResults r;
  r.side = out.side;
  r.rollCommand = out.rollCommand;
  r.normalForce = out.normalForce;
  r.aoaForce = out.aoaForce;
  r.alpha = alpha;
  // Uses the lift the ramp has reached at t. The newly demanded normal force only becomes the
  // ramp's target below, so lift builds up over time instead of jumping.
  r.acceleration = record.worldAcceleration(rampValue(s._liftForce, t), out.thrust, out.drag, out.mass, speed,
                                            out.side, alpha, pitch, roll, yaw, s._onGround, nullptr);
  updateStallShake(t, out.stall, out.buffet);
  if (s._regime == _regimes[kSpin].get())
    updateSpin(t, dt, out.envelopeExcess, speed, beta, attitude, r);
  else if (s._regime == _regimes[kTornado].get())
    updateTornado(t, dt, speed, beta, attitude, 0, r);

  // The load ramps move toward their targets at the g-onset of the speed.
  s._liftForce.setTarget(t, rampValue(s._liftForce, t), r.normalForce);
  s._liftForceAoa.setTarget(t, rampValue(s._liftForceAoa, t), r.aoaForce);
  s._liftForce.setTargetAndRate(t, s._liftForce.value, s._liftForce.target,
                                onsetRate(speed, out.mass, record._gRate, record._gOnsetMap));
  s._liftForceAoa.setTargetAndRate(t, s._liftForceAoa.value, s._liftForceAoa.target,
                                   onsetRate(speed, out.mass, record._gRateForAoa, record._aoaGOnsetMap));

  // Kept for the 0.2 s step, which computes its acceleration from these values until the next full
  // step.
  s._thrust = out.thrust;
  s._mass = out.mass;
  s._drag = out.drag;
  updateAlpha(t, speed, altitude, r.aoaForce);
  if (s._onGround == 0) {
    updateSideslip(t, speed, altitude, r.side);
    s._betaRamp.advance(t);
  } else {
    // On the ground the side result drives this ramp while the sideslip profile only follows its
    // hold command. In the air the roles change: the profile is steered toward the side result and
    // the ramp just runs on.
    s._betaRamp.setTarget(t, rampValue(s._betaRamp, t), r.side);
    s._betaProfile.advanceSetTarget(t, s._betaProfile.holdCommand(t));
  }

  // A spin step may have brought the channels to t already; each re-bases from its own stamp.
  rebase(s._posX, t, r.acceleration.x);
  rebase(s._posY, t, r.acceleration.y);
  rebase(s._posZ, t, r.acceleration.z);
  setAttitude(pitch, roll, yaw, s);

  TurnProfile& bank = s._rollProfile;
  bank.set(t, roll, profileRate(bank, t), bank.targetRate);
  // Corrects the speed for altitude before the roll rate is scaled. Speed 220 gives about 217.3 at
  // altitude 0 but about 190.1 at altitude 10000, so neither reaches the full roll rate yet.
  const double ias = speed * (1.0017 - 1.305e-5 * altitude + 3.1825e-9 * speed * altitude) - 3.122;
  const float factor =
      ias >= kFullRateSpeed ? 1.0f : static_cast<float>(ias * record._rollRateMap.slope + record._rollRateMap.intercept);
  // The set above has already moved angle and rate to t, so they can be passed on as they are and
  // only the target rate changes.
  bank.set(t, bank.angle, bank.rate, r.rollCommand * factor);

  for (RampValue* surface : {&s._flaps, &s._gear, &s._speedBrake, &s._hook, &s._rudder, &s._rightAileron,
                             &s._leftAileron})
    surface->advance(t);
  if (_aircraftType != 130 && _aircraftType != 190) {
    s._leftStabilator.advance(t);
    s._rightStabilator.advance(t);
  }
  // Starts from the fuel read at the top of the step: what was burned up to t follows the old
  // flow, and the new flow applies from t on.
  s._fuel.setTargetAndRate(t, fuel, s._fuel.target, out.fuelFlow);
  s._rotating = speed > 75.0f && speed < 150.0f && s._pitchDemand > 0.7f ? 1 : 0;
  // The 0.2 s step hands this value to updateSpin as the envelope excess.
  s._aeroValue18 = out.envelopeExcess;
  s._engineRpm.setTarget(t, rampValue(s._engineRpm, t), s._engineRpm.max * out.engineDemand);

  if (services && entity) {
    // The burner effect starts when the stage the gauges hold turns from 0 to lit, not on
    // every step while it stays lit.
    if (out.afterburnerStage > 0 && services->afterburnerStage(*entity) == 0 && isPlayerAircraft())
      startEffect(ForceFeedbackEffect::kBurner);
    // Has to follow the test above, which compares with the stage still held from the previous
    // step.
    services->setEngineGauges(*entity, out.fuelFlow * 2.20463f, out.afterburnerStage);
    services->setFuelGauge(*entity, fuel * 2.20463f);
  }
  markChanged();
  commitState();
}

// The 0.2 s step ---------------------------------------------------------------------------

void AircraftMotion::updateAccelAndRates() {
  // Recomputes only the acceleration, alpha and sideslip; the load ramps and the roll keep the
  // targets of the last full step. Spin and storm leave early, so each of the three paths needs
  // its own markChanged and commitState.
  const SimTime t = currentSimTime();
  const AircraftParameters& record = aircraftData();
  const double dt = _nextState->_posX.elapsed(t);
  float altitude = _nextState->_posZ.valueAt(_nextState->_posZ.elapsed(t));
  float speed = absVelocity(t);
  float beta = wrapAngle(profileAngle(_nextState->_betaProfile, t));
  // The contact check may run a full update, which commits: the write side is taken after it.
  checkTerrainContact(t, speed, altitude, beta);
  AircraftState& s = *_nextState;

  const Orientation attitude = angLocation(t);
  const float pitch = attitude.pitch.value(), roll = attitude.roll.value(), yaw = attitude.yaw.value();
  if (s._controlOwner == 0) sendFlightState(SixDegFreedom{linLocation(t), attitude}, t);
  auto steerSideslip = [&](bool withStores) {
    const float split = withStores ? s._storesDragRight - s._storesDragLeft : 0.0f;
    updateSideslip(t, speed, altitude, record.sideslipTarget(s._rudderDemand, split));
  };

  if (s._regime == _regimes[kSpin].get()) {
    // The loads, roll command and acceleration asked for by the spin are dropped here and take
    // effect only in a full step. What updateSpin writes to the channels stays.
    StepResults ignored;
    updateSpin(t, dt, s._aeroValue18, speed, beta, attitude, ignored);
    // The regime is tested again because updateSpin may just have ended the spin. The uneven
    // stores drag affects the sideslip only once the aircraft is out of it.
    steerSideslip(s._regime != _regimes[kSpin].get());
    markChanged();
    commitState();
    return;
  }
  if (s._regime == _regimes[kTornado].get()) {
    StepResults ignored;
    updateTornado(t, dt, speed, beta, attitude, 0, ignored);
    markChanged();
    commitState();
    return;
  }

  setAttitude(pitch, roll, yaw, s);
  // Takes the lift the ramp has reached, where the full step aims alpha at the newly demanded
  // lift. The acceleration below is computed with this target angle, not with the present alpha.
  const float alphaTarget =
      record.alphaForLift(speed, altitude, rampValue(s._liftForceAoa, t), s._onGround);
  Vector3 heading;
  Vector3 accel = record.worldAcceleration(rampValue(s._liftForce, t), s._thrust, s._drag, s._mass, speed, beta,
                                           alphaTarget, pitch, roll, yaw, s._onGround, &heading);
  if (s._onGround != 0) {
    // A deceleration that would reverse the aircraft within the step stops it instead.
    const RotationMatrix headingAxes(0.0f, 0.0f, yaw);
    Vector3 v;
    headingAxes.transform(linVelocity(t), v);
    // Both vectors are in axes turned by the yaw alone, so y runs along the heading. With v.y at 1
    // and heading.y at -6 the speed after 0.2 s would be -0.2, so the aircraft is stopped; with
    // v.y at 2 it would be 0.8 and braking goes on.
    if (heading.y < 0.0f && v.y + 0.2f * heading.y < 0.0f) {
      heading.y = 0.0f;
      headingAxes.transformBack(heading, accel);
      // Stamps the channels with t, so the rebase calls below see no elapsed time and the old
      // acceleration kept here cannot bring back any rate.
      for (AcceleratedValue* c : {&s._posX, &s._posY, &s._posZ}) c->set(t, c->valueAt(c->elapsed(t)), 0.0f, c->accel);
    }
  }
  rebase(s._posX, t, accel.x);
  rebase(s._posY, t, accel.y);
  rebase(s._posZ, t, accel.z);
  s._liftForce.advance(t);
  s._liftForceAoa.advance(t);
  s._rollProfile.set(t, roll, profileRate(s._rollProfile, t), s._rollProfile.targetRate);
  HoldingTurnProfile& aoa = s._alphaProfile;
  aoa.targetAngle = alphaTarget;
  // Computed after the new target angle is stored and before set moves the profile's base to t.
  const float hold = aoa.holdCommand(t);
  aoa.set(t, profileAngle(aoa, t), profileRate(aoa, t), hold);
  steerSideslip(true);
  s._fuel.advance(t);
  s._engineRpm.advance(t);
  if (s._regime == _regimes[kGroundTurn].get()) static_cast<GroundTurnRegime*>(s._regime)->advance(t);
  markChanged();
  commitState();
}

// Simulation steps -------------------------------------------------------------------------

void AircraftMotion::updateStallShake(const SimTime& t, std::int32_t stalled, std::int32_t buffet) {
  // A stall that persists does not extend the shake. One started at 10.0 is cleared by the first
  // call after 13.0, and a stall still present starts a new one on the call after that. The timing
  // runs for every aircraft; only the force effect is limited to the player in the air.
  AircraftState& s = *_nextState;
  const bool cue = s._onGround == 0 && isPlayerAircraft();
  if (s._stallShakeStart == -1.0 && stalled != 0) {
    s._stallShakeStart = t;
    if (cue) startEffect(ForceFeedbackEffect::kStallShake);
  } else if (s._stallShakeStart != -1.0 && t - s._stallShakeStart > kRecentStall) {
    s._stallShakeStart = -1.0;
    if (cue) stopEffect(ForceFeedbackEffect::kStallShake);
  }
  // While a vibration event is pending the shake amplitudes are left alone.
  if (_vibrationEventId == 0) s._shakeRoll = s._shakePitch = buffet != 0 ? 0.5f : 0.0f;
}

// Enters, continues or ends the spin, depending on the regime and the sideslip. Entering leaves
// the results untouched, continuing replaces the loads with a fall, and ending turns the velocity
// onto the flight path. Types 100 and 140 return with nothing changed.
void AircraftMotion::updateSpin(const SimTime& t, double dt, float excess, float speed, float beta,
                                const Orientation& attitude, StepResults& results) {
  if (_aircraftType == 100 || _aircraftType == 140) return;
  markChanged();
  AircraftState& s = *_nextState;
  const AircraftParameters& record = aircraftData();
  const float maxBeta = std::fabs(record._maxBeta);
  const float pitch = attitude.pitch.value(), roll = attitude.roll.value(), yaw = attitude.yaw.value();

  if (s._regime != _regimes[kSpin].get()) {
    // Network games never spin; elsewhere the no-spin option forbids it.
    const bool conditions = std::fabs(beta) >= 0.8f * maxBeta && excess > 0.57f && !networkedGame() &&
                            playerOption(PlayerOption::kNoSpin) == 0;
    if (conditions) {
      // The start time is set once and cleared by any call in which the conditions fail. If they
      // hold from 10.0, the spin begins at the first call after 11.2; a single miss at 11.0 starts
      // the wait again.
      if (s._spinStart == -1.0) s._spinStart = t;
    } else {
      s._spinStart = -1.0;
    }
    CEntity* entity = ownerEntity();
    AircraftServices* services = UpLink<AircraftServices>::get();
    const bool controlsGone = services && entity && services->failureSet(*entity, 24);
    // Failure 24 is enough by itself, whatever the timer, the network test and the option say.
    if (!((conditions && t > s._spinStart + 1.2) || controlsGone)) {
      _stateChanged = 0;
      return;
    }
    s._regime = _regimes[kSpin].get();
    if (isPlayerAircraft()) startEffect(ForceFeedbackEffect::kSpin);
    // The yaw starts with no rate and builds up toward a quarter turn per second, to the side
    // given by the sign of the sideslip.
    s._yawProfile.set(t, yaw, 0.0f, sign(beta) * kHalfPi);
    // Puts the ramp on the present pitch first, so the nose moves from where it is to about -30
    // degrees without a jump.
    resetRamp(s._pitchRamp, t, pitch);
    sendRamp(s._pitchRamp, t, -0.5235988f);
    resetRamp(s._rollRamp, t, roll);
    sendRamp(s._rollRamp, t, 0.1f);
    return;
  }

  results.acceleration.x = results.acceleration.y = 0.0f;
  const float r = sign(s._yawProfile.rateAt(dt));
  const float b = sign(beta);
  if (r != 0.0f && r == -b) {
    // Sideslip against the rotation slows the spin. With a maximum of 0.3 and r at 1, a beta of
    // -0.15 gives a target of about 0.86 rad/s and -0.3 about 0.14. The factor 1.1 keeps the
    // target above zero up to full opposite sideslip, so r keeps the sign the recovery test needs.
    const float span = 1.1f * record._maxBeta;
    const float target = span != 0.0f ? r * kHalfPi + beta * kHalfPi / span : 0.0f;
    s._yawProfile.set(t, profileAngle(s._yawProfile, t), profileRate(s._yawProfile, t), target);
  }
  // Needs a low excess and at least 90 per cent of the maximum sideslip against the rotation: with
  // a maximum of 0.3 and r at 1, beta must be -0.27 or less. Touching the ground ends the spin
  // without this test.
  const bool recovered = excess < 0.1f && ((r > 0.0f && beta <= -0.9f * maxBeta) || (r < 0.0f && beta >= 0.9f * maxBeta));
  if (s._onGround == 0 && !recovered) {
    results.normalForce = results.aoaForce = results.rollCommand = results.alpha = 0.0f;
    // Speed reduces the fall: at 100 it takes 4 off g. The upper bound of zero stops it from
    // becoming a climb at high speed.
    results.acceleration.z = std::min(-g + 0.04f * speed, 0.0f);
    s._rollRamp.advance(t);
    s._pitchRamp.advance(t);
    s._yawProfile.advance(t);
    for (AcceleratedValue* c : {&s._posX, &s._posY, &s._posZ}) c->advance(t);
    return;
  }
  // The spin ends: the aircraft flies on along its nose, turned by its sideslip and alpha.
  const Vector3 direction = leaveOnFlightPath(attitude, beta, alphaAt(t), s);
  const Vector3 v(direction.x * speed, direction.y * speed, direction.z * speed);
  // The position stays and the rate is replaced, so the aircraft leaves with its full speed along
  // the new direction. The loads in results are not zeroed on this path, so in a full step lift
  // returns at once.
  s._posX.set(t, s._posX.valueAt(s._posX.elapsed(t)), v.x, s._posX.accel);
  s._posY.set(t, s._posY.valueAt(s._posY.elapsed(t)), v.y, s._posY.accel);
  s._posZ.set(t, s._posZ.valueAt(s._posZ.elapsed(t)), v.z, s._posZ.accel);
  s._rollProfile.set(t, roll, profileRate(s._rollProfile, t), s._rollProfile.targetRate);
  s._spinStart = -1.0;
  results.acceleration.x = results.acceleration.y = 0.0f;
  results.rollCommand = 0.1f * r;
  s._regime = _regimes[kFlight].get();
  if (isPlayerAircraft()) stopEffect(ForceFeedbackEffect::kSpin);
}

void AircraftMotion::updateAlpha(const SimTime& t, float speed, float altitude, float lift) {
  AircraftState& s = *_nextState;
  const AircraftParameters& record = aircraftData();
  HoldingTurnProfile& p = s._alphaProfile;
  p.targetAngle = record.alphaForLift(speed, altitude, lift, s._onGround);
  // Scales all limits and gains of the alpha profile with speed. Speed 120 gives about 0.5, and
  // the line reaches 1.0 at 220, so there is no step. Below about 20 the floor of 0.001 keeps the
  // factor positive.
  const float k = speed >= kFullRateSpeed ? 1.0f : std::max(0.001f, speed * 0.004995f - 0.0989f);
  p.maxRate = record._maxAlphaRate * k;
  p.minRate = -p.maxRate;
  p.startAccel = std::fabs(record._alphaStartAccel * k);
  p.stopAccel = std::fabs(record._alphaStopAccel * k);
  p.gain = record._alphaK * k;
  p.damping = record._alphaBeta * k;
  const float hold = p.holdCommand(t);
  p.set(t, profileAngle(p, t), profileRate(p, t), hold);
}

void AircraftMotion::updateSideslip(const SimTime& t, float speed, float, float target) {
  AircraftState& s = *_nextState;
  const AircraftParameters& record = aircraftData();
  // The type's data guarantees a positive BetaRate; the default record as well.
  const float betaRate = record._betaRate > 0.0f ? record._betaRate : 1.0f;
  float k = 1.0f;
  if (speed < 400.0f) {
    // Rises in a straight line to 1.0 at speed 400, where the scaling ends without a step; speed
    // 210 gives 0.525. The floor of 0.25 applies below 100.
    const float fraction = 0.05f + (speed - 20.0f) * (0.95f / 380.0f);
    k = std::max(fraction, 0.25f);
  }
  // A target near the centre, within a tenth of the maximum, gets half as much gain again; the
  // damping is not raised with it.
  const float boost = std::fabs(target) <= 0.1f * record._maxBeta ? 1.5f : 1.0f;
  HoldingTurnProfile& p = s._betaProfile;
  p.maxRate = betaRate * k;
  p.minRate = -p.maxRate;
  p.startAccel = std::fabs(record._rudderStartAccel * k);
  p.stopAccel = std::fabs(record._rudderStopAccel * k);
  p.gain = record._rudderK * boost * k;
  p.damping = record._rudderBeta * k;
  p.targetAngle = target;
  const float hold = p.holdCommand(t);
  p.set(t, profileAngle(p, t), profileRate(p, t), hold);
}

// The storm ---------------------------------------------------------------------------------

void AircraftMotion::startTornado(const SimTime& t, float pitch, float roll, float yaw) {
  // An end event still pending from an earlier storm would end this one early.
  cancelSimEvent(_tornadoEventId);
  _tornadoEventId = scheduleSimEvent(std::make_unique<CancelTornadoEvent>(this, t, t), t + kTornadoTime, kTornadoTime);
  AircraftState& s = *_nextState;
  // The push is one and a half times the speed, directed against the heading: at yaw 0 and speed
  // 100 it is 0 in x and -150 in y. updateTornado uses both values as accelerations.
  const float a = -1.5f * absVelocity(t);
  auto push = [&](RampValue& ramp, float v) {
    // The bounds are opened wide first, because resetRamp ignores a value outside them.
    ramp.min = -1.0e8f;
    ramp.max = 1.0e8f;
    resetRamp(ramp, t, v);
    ramp.setTarget(t, rampValue(ramp, t), 0.0f);
    ramp.setTargetAndRate(t, ramp.value, 0.0f, 10.0f);
  };
  push(s._tornadoVx, std::sin(yaw) * a);
  push(s._tornadoVy, std::cos(yaw) * a);
  StepResults dropped;
  // The start flag of 1 lets the storm begin. The entering branch returns before it reads the
  // speed, the sideslip or the results.
  updateTornado(t, 0.0, 0.0f, 0.0f, Orientation(pitch, roll, yaw), 1, dropped);
  markChanged();
  commitState();
}

void AircraftMotion::updateTornado(const SimTime& t, double dt, float speed, float beta, const Orientation& attitude,
                                   std::int32_t start, StepResults& results) {
  AircraftState& s = *_nextState;
  const float pitch = attitude.pitch.value(), roll = attitude.roll.value(), yaw = attitude.yaw.value();
  if (s._regime != _regimes[kTornado].get()) {
    if (start == 0) return;
    s._regime = _regimes[kTornado].get();
    if (isPlayerAircraft()) startEffect(ForceFeedbackEffect::kSpin);
    // One full turn per second for both yaw and roll, to the side of the present bank; level wings
    // count as negative.
    const float turn = (roll > 0.0f ? 4.0f : -4.0f) * kHalfPi;
    s._yawProfile.set(t, yaw, 0.0f, turn);
    s._rollProfile.set(t, roll, 0.0f, turn);
    resetRamp(s._pitchRamp, t, pitch);
    sendRamp(s._pitchRamp, t, 0.87266463f);
    markChanged();
    return;
  }
  results.acceleration = Vector3(s._tornadoVx.valueAt(dt), s._tornadoVy.valueAt(dt), -1.0f);
  markChanged();
  if (s._onGround == 0) {
    // Removes the loads as the spin does, but leaves the position channels to the caller: the full
    // step re-bases them with the storm's acceleration, while the 0.2 s step lets them run on.
    results.normalForce = results.aoaForce = results.rollCommand = results.alpha = 0.0f;
    s._rollProfile.advance(t);
    s._pitchRamp.advance(t);
    s._yawProfile.advance(t);
    return;
  }
  // On the ground the storm lets go at once.
  const Vector3 direction = leaveOnFlightPath(attitude, beta, alphaAt(t), s);
  s._posX.set(t, s._posX.valueAt(s._posX.elapsed(t)), direction.x * speed, s._posX.accel);
  s._posY.advanceSetRate(t, direction.y * speed);
  s._posZ.advanceSetRate(t, direction.z * speed);
  s._rollProfile.advanceSetAngle(t, roll);
  results.rollCommand = 0.1f;
  s._regime = _regimes[kFlight].get();
  if (isPlayerAircraft()) stopEffect(ForceFeedbackEffect::kSpin);
}

// Expects a storm to be running, since it sets the flight regime without testing the old one. It
// runs outside the update steps, so it has to commit its own changes.
void AircraftMotion::endTornado() {
  const SimTime now = currentSimTime();
  AircraftState& s = *_nextState;
  const Orientation attitude = angLocation(now);
  const float roll = attitude.roll.value();
  const float beta = wrapAngle(profileAngle(s._betaProfile, now));
  const Vector3 direction = leaveOnFlightPath(attitude, beta, alphaAt(now), s);
  // Read before the position channels below receive their new rates, so the speed flown in the
  // storm is kept and only its direction changes.
  const float speed = absVelocity(now);
  s._posX.set(now, s._posX.valueAt(s._posX.elapsed(now)), direction.x * speed, s._posX.accel);
  s._posY.set(now, s._posY.valueAt(s._posY.elapsed(now)), direction.y * speed, s._posY.accel);
  s._posZ.advanceSetRate(now, direction.z * speed);
  s._rollProfile.advanceSetAngle(now, roll);
  s._regime = _regimes[kFlight].get();
  if (autopilotCommand() == 0) stopEffect(ForceFeedbackEffect::kSpin);
  // If the storm is ended before its time, this keeps the pending event from ending it a second
  // time.
  cancelSimEvent(_tornadoEventId);
  _tornadoEventId = 0;
  markChanged();
  commitState();
}
