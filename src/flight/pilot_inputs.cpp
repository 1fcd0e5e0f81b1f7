// The pilot's and autopilot's inputs to the fixed-wing flight model: stick, pedals,
// throttle with the delayed afterburner, configuration, shake, stores, fuel, chute and
// engine. A handler writes what changed, runs the full update at the input's time when
// something did, and commits.
#include <algorithm>
#include <cmath>

#include "flight/aircraft_motion.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"

namespace {

// The input types beyond the common ones that only the fixed-wing model reads.
enum : std::int32_t {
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

constexpr float kThrottleStep = 0.0925f;
constexpr float kAfterburnerDetent = 0.75f;
constexpr float kBelowAfterburner = 0.74f;
constexpr float kThrottleDeadband = 0.015f;
constexpr float kSpoolRate = 15.0f;
constexpr float kRudderTravel = 0.3926f;
constexpr float kAileronTravel = 0.7855f;

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
float clampUnit(float v) { return std::clamp(finiteOr(v, 0.0f), -1.0f, 1.0f); }

float rampAt(const RampValue& r, const SimTime& t) { return r.valueAt(r.elapsed(t)); }
void sendToward(RampValue& r, const SimTime& t, float to) { r.setTarget(t, rampAt(r, t), to); }

}  // namespace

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
    if (services && entity && services->failureSet(*entity, 24)) {
      pitchValue = rollValue = 0.0f;
    } else if (services && entity && services->failureSet(*entity, 18)) {
      pitchValue *= 0.25f;
      rollValue *= 0.25f;
    }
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
  auto throttle = [&](float value) {
    value = finiteOr(value, s._throttle);
    const bool autoFlown = autopilotCommand() != 0;
    if (!autoFlown && s._engineOn == 0) {
      s._engineOn = 1;
      changed = true;
    }
    const bool fresh = autoFlown ? value != s._throttle : std::fabs(value - s._throttle) >= kThrottleDeadband;
    if (!fresh) return;
    s._engineOn = 1;
    if (!autoFlown) {
      cancelSimEvent(_afterBurnerEventId);
      if (s._throttle < kAfterburnerDetent && value >= kAfterburnerDetent) {
        // The afterburner lights once the engine has spooled up.
        s._throttle = kBelowAfterburner;
        const float delay = std::max(0.0f, (s._engineRpm.max - rampAt(s._engineRpm, t)) / kSpoolRate);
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
      if (s._chuteState == 0)
        s._chuteState = s._onGround != 0 ? 2 : 1;
      else if (s._chuteState == 2)
        s._chuteState = 3;
      markChanged();
      commitState();
      return;
    case MI_ENGINE:
      s._engineOn = in.word1;
      markChanged();
      commitState();
      return;
    default:
      // None, weapon release, damage, preferences, autopilot modes and unknown types.
      break;
  }
  finish();
}
