// The pilot's and autopilot's inputs to the fixed-wing flight model: stick, pedals,
// throttle with the delayed afterburner, configuration, shake, stores, fuel, chute and
// engine, the player's autopilot modes and hover; the sampling of the player's stick and
// throttle; the sub-part angles the renderer draws. A handler writes what changed, runs the
// full update at the input's time when something did, and commits.
#include <algorithm>
#include <cmath>

#include "flight/aircraft_motion.h"
#include "flight/player_controls.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"

namespace {

// The input types beyond the common ones that only the fixed-wing model reads.
enum : std::int32_t {
  // These numbers share one switch with the common input types, so a value already used there
  // cannot be taken here.
  MI_STORES_DRAG_RIGHT = 16,
  MI_STORES_DRAG_LEFT = 17,
  MI_FUEL_CAPACITY_CHANGE = 18,
  MI_STORES_WEIGHT = 19,
  MI_INTERNAL_FUEL = 20,
  MI_CONTROL_OWNER = 21,
  MI_GROUND_TURN = 22,
  MI_DRAG_CHUTE = 23,
  MI_SET_FUEL = 24,
  MI_ENGINE = 25,
};

// Eight steps up from idle reach 0.74, just under the afterburner detent, and the ninth crosses it
// at 0.8325.
constexpr float kThrottleStep = 0.0925f;
constexpr float kAfterburnerDetent = 0.75f;
constexpr float kBelowAfterburner = 0.74f;
constexpr float kThrottleDeadband = 0.015f;
constexpr float kSpoolRate = 15.0f;
constexpr float kRudderTravel = 0.3926f;
constexpr float kAileronTravel = 0.7855f;

// std::clamp hands NaN through, so clampUnit replaces non-finite values before it clamps. An
// infinite input therefore becomes 0, not 1.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
float clampUnit(float v) { return std::clamp(finiteOr(v, 0.0f), -1.0f, 1.0f); }

float rampAt(const RampValue& r, const SimTime& t) { return r.valueAt(r.elapsed(t)); }
// The ramp restarts from the value it has at t, so a surface reversed halfway turns back from
// where it is instead of jumping.
void sendToward(RampValue& r, const SimTime& t, float to) { r.setTarget(t, rampAt(r, t), to); }

// The types whose drag chute wobbles while it is out.
bool chuteWobbles(int type) {
  return type == 120 || type == 130 || type == 160 || type == 180 || type == 190 || type == 200;
}

// The pose and velocity the last hover stop left, shared by every flight model.
struct HoverMemory {
  Vector3 position;
  Orientation orientation;
  Vector3 velocity;
};
// One record serves the whole program and is built on first use, so a later stop by another
// aircraft overwrites the pose kept here.
HoverMemory& hoverMemory() {
  static HoverMemory memory;
  return memory;
}

// Kept below the afterburner detent, so that a player without a throttle axis does not light the
// afterburner by taking over in the air.
constexpr float kInAirDefaultThrottle = 0.74f;
constexpr float kShownEpsilon = 1.0e-5f;
constexpr float kNoseGearLimit = 0.87264f;

}  // namespace

// Applies one input to the next state. Cases that break reach finish(), which runs the aerodynamic
// update only if something changed but commits either way. Cases that return bypass it, so a new
// case that returns has to arrange its own marking, update and commit.
void AircraftMotion::handleMotionInput(const MotionInput* input) {
  if (!input) return;
  MotionInput in = *input;
  AircraftState& s = *_nextState;
  const SimTime t = in.time;
  bool changed = false;
  CEntity* entity = ownerEntity();
  AircraftServices* services = UpLink<AircraftServices>::get();
  const int type = _aircraftType;
  const bool tailless = type == 130 || type == 190;

  auto finish = [&]() {
    if (changed) {
      markChanged();
      updateAeroData(t);
    }
    commitState();
  };
  auto joystick = [&](float pitchValue, float rollValue) {
    pitchValue = clampUnit(pitchValue);
    rollValue = clampUnit(rollValue);
    // Failure 24 removes the stick altogether and is tested first, so it wins when both are set;
    // failure 18 leaves a quarter, turning a full 1.0 into 0.25.
    if (services && entity && services->failureSet(*entity, 24)) {
      pitchValue = rollValue = 0.0f;
    } else if (services && entity && services->failureSet(*entity, 18)) {
      pitchValue *= 0.25f;
      rollValue *= 0.25f;
    }
    // The comparison uses the value after the failure scaling, so a failure shows as a change at
    // the next stick input even when the stick has not moved.
    if (pitchValue != s._stickPitch) {
      s._pitchDemand = -pitchValue;
      s._stickPitch = pitchValue;
      changed = true;
    }
    if (rollValue != s._stickRoll) {
      s._stickRoll = s._rollDemand = rollValue;
      changed = true;
    }
    if (!changed) return;
    // Pitch surfaces: stabilators, or elevons on the tailless types, with a differential share.
    const float mix = type == 100 ? 0.65f : (type == 110 || tailless ? 0.5f : 1.0f);
    const float travel = tailless ? 0.7855f : 0.523598f;
    float right = s._pitchDemand * mix * travel;
    float left = -right;
    if (type == 100 || type == 110 || tailless) {
      right += (1.0f - mix) * s._stickRoll * travel;
      left += (1.0f - mix) * s._stickRoll * travel;
    }
    // Tailless types carry pitch and roll on the aileron ramps. The roll branch below leaves them
    // out, or it would overwrite these targets.
    if (tailless) {
      sendToward(s._leftAileron, t, -left);
      sendToward(s._rightAileron, t, -right);
    } else {
      if (type == 120 || type == 200) {
        right *= 0.6f;
        left *= 0.6f;
      }
      sendToward(s._leftStabilator, t, -left);
      sendToward(s._rightStabilator, t, -right);
    }
    // Roll surfaces: the nose wheel on the ground, the ailerons in the air.
    if (s._onGround != 0) {
      sendToward(s._rudder, t, rollValue * kRudderTravel);
    } else if (!tailless) {
      sendToward(s._leftAileron, t, rollValue * -kAileronTravel);
      sendToward(s._rightAileron, t, rollValue * -kAileronTravel);
    }
  };
  // Shared by the lever and step inputs. A non-finite value falls back to the current throttle and
  // so asks for no change.
  auto throttle = [&](float value) {
    value = finiteOr(value, s._throttle);
    const bool autoFlown = autopilotCommand() != 0;
    // A throttle input by hand starts a stopped engine even when the value lies inside the
    // deadband and the setting itself stays.
    if (!autoFlown && s._engineOn == 0) {
      s._engineOn = 1;
      changed = true;
    }
    // Lever jitter is compared with the stored throttle, not with the previous reading, so a slow
    // movement adds up until it counts: from 0.50, a reading of 0.51 is ignored and 0.52 is taken.
    // The autopilot's small corrections pass unfiltered.
    const bool fresh = autoFlown ? value != s._throttle : std::fabs(value - s._throttle) >= kThrottleDeadband;
    if (!fresh) return;
    s._engineOn = 1;
    if (!autoFlown) {
      // A new setting replaces a pending afterburner, so pulling the lever back in time keeps it
      // from lighting. This stands after the deadband test, so jitter does not cancel it.
      cancelSimEvent(_afterBurnerEventId);
      if (s._throttle < kAfterburnerDetent && value >= kAfterburnerDetent) {
        // The afterburner lights once the engine has spooled up.
        s._throttle = kBelowAfterburner;
        // An engine 30 short of its maximum waits 30 / 15 = 2 seconds; one already at the maximum
        // waits none.
        const float delay = std::max(0.0f, (s._engineRpm.max - rampAt(s._engineRpm, t)) / kSpoolRate);
        // The input may have been a throttle step, which carries no setting of its own, so the
        // copy is turned into a lever input with the absolute value.
        MotionInput copy = in;
        copy.type = MI_THROTTLE;
        copy.value1 = value;
        scheduleAfterBurner(copy, t + delay);
        changed = true;
        return;
      }
    }
    s._throttle = std::clamp(value, 0.0f, 1.0f);
    changed = true;
  };
  // Sets the limits and stops the burn rate. The fuel level itself is not moved here.
  auto setFuelBounds = [&](float lo, float hi) {
    s._fuel.min = lo;
    s._fuel.max = std::max(lo, hi);
    s._fuel.rate = 0.0f;
  };

  switch (in.type) {
    case MI_JOYSTICK:
      joystick(in.value1, in.value2);
      break;
    case MI_THROTTLE:
      throttle(in.value1);
      break;
    case MI_THROTTLE_UP: {
      const float v = s._throttle + kThrottleStep;
      // A step that would pass 1.0 is dropped, not shortened: from 0.925 another step does
      // nothing. Stepping down stops at 0 instead.
      if (v <= 1.0f) throttle(v);
      break;
    }
    case MI_THROTTLE_DOWN:
      throttle(std::max(s._throttle - kThrottleStep, 0.0f));
      break;
    case MI_PEDALS:
      if (s._onGround == 0) {
        const float v = clampUnit(in.value1);
        if (v != s._pedals) {
          s._pedals = s._rudderDemand = v;
          sendToward(s._rudder, t, s._rudderDemand * kRudderTravel);
          // unused
          changed = true;
        }
      } else if (clampUnit(in.value1) != s._stickRoll) {
        // On the ground the pedals steer the nose wheel through the roll stick.
        joystick(0.0f, in.value1);
      }
      break;
    case MI_FLAPS:
      sendToward(s._flaps, t, in.word1 != 0 ? s._flaps.max * (type == 100 ? 0.33f : 1.0f) : s._flaps.min);
      return;
    case MI_GEAR:
      // The gear ramp runs the other way from flaps, brakes and hook: its maximum is the retracted
      // position, so a nonzero word extends the gear to the minimum.
      sendToward(s._gear, t, in.word1 != 0 ? s._gear.min : s._gear.max);
      return;
    case MI_SPEED_BRAKES:
      sendToward(s._speedBrake, t, in.word1 != 0 ? s._speedBrake.max : s._speedBrake.min);
      return;
    case MI_HOOK:
      sendToward(s._hook, t, in.word1 != 0 ? s._hook.max : s._hook.min);
      return;
    case MI_UNKNOWN_13:
      startVibration(t, finiteOr(in.value1, 0.0f));
      commitState();
      return;
    case MI_STORES_DRAG_RIGHT:
    case MI_STORES_DRAG_LEFT: {
      float& word = in.type == MI_STORES_DRAG_RIGHT ? s._storesDragRight : s._storesDragLeft;
      // Arrives in units of 1/10000, so 250 is stored as 0.025; negative drag counts as none.
      const float v = std::max(0.0f, finiteOr(in.value1, 0.0f) * 0.0001f);
      if (v != word) {
        word = v;
        changed = true;
      }
      break;
    }
    case MI_STORES_WEIGHT: {
      const float v = std::max(0.0f, finiteOr(in.value1, 0.0f));
      if (v != s._storesWeight) {
        s._storesWeight = v;
        changed = true;
      }
      break;
    }
    case MI_FUEL_CAPACITY_CHANGE: {
      // A capacity below nothing would invert the fuel bounds.
      const float capacity = std::max(0.0f, rampAt(s._fuel, t) + finiteOr(in.value1, 0.0f));
      setFuelBounds(0.0f, capacity);
      if (services && entity) services->setFuelGauge(*entity, capacity * 2.20463f);
      changed = true;
      break;
    }
    case MI_INTERNAL_FUEL:
      setFuelBounds(0.0f, in.word1 != 0 ? aircraftData()._fuelWeight : 0.0f);
      changed = true;
      break;
    case MI_SET_FUEL: {
      const float fuel = std::max(0.0f, finiteOr(in.value1, 0.0f));
      // The new level takes effect at the current simulation time, which can differ from the
      // input's own time.
      const SimTime now = currentSimTime();
      setFuelBounds(0.0f, fuel);
      s._fuel.setTargetAndRate(now, fuel, fuel, 0.0f);
      s._fuel.setTargetAndRate(now, fuel, 0.0f, 0.0f);
      markChanged();
      commitState();
      return;
    }
    case MI_CONTROL_OWNER:
      setControlOwner(in.word1);
      return;
    case MI_GROUND_TURN:
      handleGroundTurn(in);
      return;
    case MI_DRAG_CHUTE:
      // The first input opens the chute: state 2 on the ground, 1 in the air. A second one on
      // state 2 moves it to 3 and ends the wobble. States 1 and 3 ignore further inputs here, and
      // animateSubpart draws the chute in state 2 alone.
      if (s._chuteState == 0) {
        s._chuteState = s._onGround != 0 ? 2 : 1;
        if (chuteWobbles(type)) _chuteShake = ChuteShake{0.0f, t, 0.1f, -kPiF / 36.0f, kPiF / 36.0f};
      } else if (s._chuteState == 2) {
        s._chuteState = 3;
        _chuteShake.reset();
      }
      markChanged();
      commitState();
      return;
    case MI_ENGINE:
      s._engineOn = in.word1;
      markChanged();
      commitState();
      return;
    case MI_START_HOVER:
      handleStartHover(in);
      return;
    case MI_AUTOPILOT:
      handlePlayerAutopilot(in);
      break;
    default:
      // None, weapon release, damage, preferences and unknown types.
      break;
  }
  finish();
}

// word1 picks the mode: 0 off, 1 level flight, 2 flight to the route point in word2. Without an
// autopilot the input has no effect.
void AircraftMotion::handlePlayerAutopilot(const MotionInput& in) {
  if (!_autopilot) return;
  const SimTime t = in.time;
  switch (in.word1) {
    case 0:
      _autopilot->stop(t);
      break;
    case 1:
      _autopilot->startLevelFlight(t);
      break;
    case 2: {
      // Point 7 of the formation's route is home.
      CEntity* entity = ownerEntity();
      AircraftServices* services = UpLink<AircraftServices>::get();
      // When the services or the entity are absent the type reads 0, so the flight goes to the
      // numbered point and not home.
      const std::int32_t pointType = services && entity ? services->formationPointType(*entity, in.word2) : 0;
      _autopilot->stop(t);
      if (pointType == 7)
        _autopilot->startGoHome(t);
      else
        _autopilot->startFly2WayPt(t, in.word2);
      break;
    }
    default:
      break;
  }
}

// A nonzero word1 stores pose and velocity and stops the motion; zero starts it again from what
// was stored.
void AircraftMotion::handleStartHover(const MotionInput& in) {
  const SimTime t = in.time;
  HoverMemory& memory = hoverMemory();
  if (in.word1 == 0) {
    startModelMotion(t, memory.position, memory.orientation, memory.velocity);
    markChanged();
  } else {
    // Velocity and pose have to be read before stopModelMotion ends the motion they describe.
    memory.velocity = linVelocity(t);
    const SixDegFreedom pose = location(t);
    memory.position = pose.linVec;
    memory.orientation = pose.angVec;
    stopModelMotion(t);
  }
  if (stateChangedFlag()) updateAeroData(t);
  commitState();
}

// An axis reading of 0 to 100 becomes 0 to 1, and anything above 100 counts as full. A missing
// device and a negative axis both lead to the default for ground or air.
float AircraftMotion::playerThrottle() const {
  float throttle = -1.0f;
  if (const PlayerControlDevice* device = UpLink<PlayerControlDevice>::get()) {
    const int axis = device->throttleAxis();
    if (axis >= 0) throttle = static_cast<float>(std::min(axis, 100)) * 0.01f;
  }
  if (throttle < 0.0f) throttle = _nextState->_onGround != 0 ? 0.0f : kInAirDefaultThrottle;
  return throttle;
}

// On the ground the throttle stays as it is. In the air the reading passes through the normal
// input path, with its deadband and afterburner delay.
void AircraftMotion::readPlayerThrottle(const SimTime& t) {
  if (_nextState->_onGround != 0) return;
  MotionInput in;
  in.type = MI_THROTTLE;
  in.time = t;
  in.value1 = playerThrottle();
  handleMotionInput(&in);
}

void AircraftMotion::readPlayerControls(const SimTime& t) {
  _playerControls = true;
  // The stick in the joystick event's sense, as the cockpit hands it on: y pitches, x rolls.
  float pitch = 0.0f, roll = 0.0f;
  if (const PlayerControlDevice* device = UpLink<PlayerControlDevice>::get()) {
    pitch = static_cast<float>(std::clamp(device->stickY(), -100, 100)) * 0.01f;
    roll = static_cast<float>(std::clamp(device->stickX(), -100, 100)) * 0.01f;
  }
  readPlayerThrottle(t);
  MotionInput in;
  in.type = MI_JOYSTICK;
  in.time = t;
  // MI_JOYSTICK expects pitch in value1 and roll in value2. With no device both are 0, which
  // centres the stick.
  in.value1 = pitch;
  in.value2 = roll;
  handleMotionInput(&in);
}

// Gives the deflection of one drawn part, always in the roll component, and whether it is visible.
// It reads the current state, not the one being written, and hides ids it does not know.
void AircraftMotion::animateSubpart(const SimTime& t, std::int32_t id, std::int32_t* shown, Vector3*,
                                    Orientation* orientation) {
  if (!shown || !orientation) return;
  const AircraftState& s = *_curState;
  const int type = _aircraftType;
  auto at = [&](const RampValue& r) { return rampAt(r, t); };
  auto write = [&](float v) { orientation->roll = Angle(v); };
  auto shownWhile = [&](bool condition) { *shown = condition ? 1 : 0; };
  const float gear = at(s._gear);
  const float gearUp = s._gear.max;
  // A gear within a hair of its retracted angle counts as stowed, which hides its parts.
  const bool gearOut = std::fabs(gear - gearUp) >= kShownEpsilon;
  // These types swing their speed brakes the other way.
  const bool brakesReversed = type == 110 || type == 140 || type == 160 || type == 190;
  *shown = 1;
  switch (id) {
    case 1:
      // Type 100 has its flaps on the ailerons. The signs differ between left and right because
      // the panels are mirrored.
      write(type == 100 ? at(s._leftAileron) - at(s._flaps) : at(s._leftAileron));
      break;
    case 2:
      write(type == 100 ? at(s._rightAileron) + at(s._flaps) : at(s._rightAileron));
      break;
    case 5:
    case 6:
      write(at(s._rudder));
      break;
    case 7:
      write(-at(s._flaps));
      break;
    case 8:
      write(at(s._flaps));
      break;
    case 9:
    case 10: {
      const float v = at(s._speedBrake);
      // The two sides get opposite signs. Normally 9 turns by v and 10 by -v; for the reversed
      // types it is the other way round.
      write((id == 9) == brakesReversed ? -v : v);
      shownWhile(type == 100 || std::fabs(v) >= kShownEpsilon);
      break;
    }
    case 11:
      write(type == 140 ? -at(s._leftStabilator) : at(s._leftStabilator));
      break;
    case 12:
      write(type == 140 ? -at(s._rightStabilator) : at(s._rightStabilator));
      break;
    case 13:
      write(at(s._leftAileron));
      break;
    case 14:
      write(at(s._rightAileron));
      break;
    case 15:
    case 16: {
      const bool mirrored = type == 110 || type == 180;
      write((id == 15) == mirrored ? -gear : gear);
      // Some main gear doors close before the gear is fully up.
      bool out = gearOut;
      // With a retracted angle of 1.8 the doors of type 180 hide the gear from 1.6 on, and those
      // of type 190 from 1.4.
      if (type == 180) out = out && gear < gearUp * 8.0f / 9.0f;
      if (type == 190) out = out && gear < gearUp * 7.0f / 9.0f;
      shownWhile(out);
      break;
    }
    case 17: {
      float v = -gear;
      if (type == 110 || type == 130 || type == 140 || type == 160) v = gear;
      if (type == 180) v = std::min(gear, kNoseGearLimit);
      write(v);
      shownWhile(gearOut);
      break;
    }
    case 18:
      write(0.0f);
      shownWhile(gearOut);
      break;
    case 19: {
      const float hook = at(s._hook);
      write(hook);
      shownWhile(std::fabs(hook) >= kShownEpsilon);
      break;
    }
    case 39:
      if (s._chuteState != 2) {
        *shown = 0;
        break;
      }
      if (_chuteShake) {
        ChuteShake& c = *_chuteShake;
        const double elapsed = t - c.time;
        // The wobble advances only when the part is drawn. After a long gap one new angle is
        // chosen and the clock set to t; skipped periods are not made up.
        if (elapsed >= c.period) {
          _chuteSeed = _chuteSeed * 1103515245u + 12345u;
          // Bits 16 to 30 of the generator give 0 to 32767, scaled to 0 to 1 and then spread
          // between the limits, so u = 0.5 lands in the middle.
          const float u = static_cast<float>((_chuteSeed >> 16) & 0x7fffu) / 32767.0f;
          c.value = c.lower + (c.upper - c.lower) * u;
          c.time += elapsed;
        }
        write(c.value);
      }
      break;
    default:
      write(0.0f);
      *shown = 0;
      break;
  }
}
