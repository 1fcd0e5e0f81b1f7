/*
 * Keeps panel state for the cockpit and copies it to the shared cockpit display data. Engine
 * values are published on every update, while lamps and moving indicators are published only after
 * a change. Timed lamps and moving indicators run on simulation events: each stores the id of its
 * pending event, and the event calls back into the object that scheduled it. The two MCockpit
 * methods at the end tie these parts to the failure bits, which can block the gear and which the
 * extinguisher clears.
 */
#include "cockpit/cockpit_gauges.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "cockpit/cockpit_failures.h"
#include "cockpit/cockpit_sounds.h"
#include "cockpit/mcockpit.h"
#include "cockpit/store_stations.h"
#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "platform/kov_assert.h"

namespace {

// The flight model's engine speed in percent, fuel flow (kg/s) and true airspeed (m/s).
constexpr int kEngineSpeedParameter = 17;
constexpr int kFuelFlowParameter = 28;
constexpr int kTrueAirspeedParameter = 5;
constexpr double kPoundsPerKg = 2.204629898;
constexpr float kKgToLb = 2.20463f;
constexpr float kKnotsPerMs = 1.9427955f;
// The voice call of low fuel and the sound of the extinguisher.
constexpr int kVoice = 44;
constexpr int kFuelCall = 3;
constexpr int kExtinguisherSound = 39;
// The gear comes down only up to this true airspeed (knots), a leg moves in this time (s).
constexpr float kGearSpeedLimit = 300.0f;
constexpr double kGearStepTime = 2.0;

// Reads one flight-model value for the cockpit's owner at the current simulation time. A missing
// link, cockpit or owner and a non-finite reading all give 0, so callers need no checks of their
// own but can't tell a real 0 from no data.
float flightValue(const MCockpit* cockpit, int parameter) {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (!link || !cockpit || !cockpit->owner()) return 0.0f;
  const float v = link->motionParameter(*cockpit->owner(), parameter, currentSimTime());
  return std::isfinite(v) ? v : 0.0f;
}

// Holds a plain pointer to the lamps, and a clone points at the same object. The lamps must
// therefore outlive the event, which is why their destructor cancels whatever is still pending.
class IndicatorTurnOffEvent final : public SimEvent {
 public:
  IndicatorTurnOffEvent(IndicatorLights* lights, int lamp) : _lights(lights), _lamp(lamp) {}
  void execute() override { _lights->turnOffEventRan(_lamp); }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<IndicatorTurnOffEvent>(_lights, _lamp); }
  std::string describe() const override { return describeEventClass("cockpit_gauges.h", "IndicatorTurnOffEvent"); }

 private:
  IndicatorLights* _lights;
  int _lamp;
};

// Carries the step time and direction along, so that the second half of a move continues as the
// first half began. The same lifetime rule applies as for the lamp event.
class SpecialIndicatorNextStateEvent final : public SimEvent {
 public:
  SpecialIndicatorNextStateEvent(SpecialIndicators* indicators, int indicator, double stepTime, bool up)
      : _indicators(indicators), _indicator(indicator), _stepTime(stepTime), _up(up) {}
  void execute() override { _indicators->stepEventRan(_indicator, _stepTime, _up); }
  std::unique_ptr<SimEvent> clone() const override {
    return std::make_unique<SpecialIndicatorNextStateEvent>(_indicators, _indicator, _stepTime, _up);
  }
  std::string describe() const override {
    return describeEventClass("cockpit_gauges.h", "SpecialIndicatorNextStateEvent");
  }

 private:
  SpecialIndicators* _indicators;
  int _indicator;
  double _stepTime;
  bool _up;
};

}  // namespace

// ---- engine gauges ----

void EngineGauges::reset() {
  // Only a reset arms these again; taking on fuel later doesn't bring back a call that was already
  // given.
  _extinguisherReady = _fuelCall1000Armed = _fuelCall500Armed = 1;
  // Zero marks the capacity as unknown, which makes setFuel read it again.
  _capacityLb = 0.0f;
  setState(kReset);
}

void EngineGauges::setFuel(float pounds) {
  if (!std::isfinite(pounds)) return;
  _fuelLb = pounds;
  MCockpit* own = cockpit();
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  StoreWeapons* weapons = UpLink<StoreWeapons>::get();
  // The capacity is read once, on the first call after a reset where the owner is flying and every
  // link is there. Until a positive finite amount arrives, each call tries again.
  if (!(_capacityLb > 0.0f) && own && own->owner() && link && weapons && link->flying(*own->owner())) {
    const float kg = weapons->internalFuelKg(*own->owner());
    if (std::isfinite(kg) && kg > 0.0f) _capacityLb = kg * kKgToLb;
  }
  const bool player = own && own->isPlayerAircraft();
  // Both bounds are exclusive: 980 lb gives this call, exactly 1000 or 500 lb doesn't. The call is
  // used up on aircraft not flown by the player too, only without the voice.
  if (pounds > kLastCall && pounds < kFirstCall && _fuelCall1000Armed) {
    if (player) own->playSound(kVoice, kFuelCall);
    _fuelCall1000Armed = 0;
  }
  // Disarms the higher call as well, so a drop straight from 1200 to 400 lb gives one voice call,
  // not a second one if the fuel later reads 700 lb.
  if (pounds < kLastCall && _fuelCall500Armed) {
    if (player) own->playSound(kVoice, kFuelCall);
    _fuelCall1000Armed = _fuelCall500Armed = 0;
  }
}

double EngineGauges::rpmFraction() const { return flightValue(cockpit(), kEngineSpeedParameter) * 0.01; }

// Uses the flight model's flow in kg/s, not the stored pounds-per-second value. For example, 2000
// lb at 1 kg/s gives 2000 / 2.2046, about 907 seconds.
double EngineGauges::endurance() const {
  const double flow = flightValue(cockpit(), kFuelFlowParameter);
  return flow > 0.0 ? _fuelLb / (flow * kPoundsPerKg) : 0.0;
}

std::int32_t EngineGauges::extinguish() {
  const std::int32_t ready = _extinguisherReady;
  // The shot is spent by the call itself, so callers must first make sure there is something to
  // put out.
  _extinguisherReady = 0;
  if (!ready) return 0;
  MCockpit* own = cockpit();
  if (own && own->isPlayerAircraft())
    if (CockpitSounds* sounds = UpLink<CockpitSounds>::get()) sounds->playCode(kExtinguisherSound);
  return 1;
}

std::int32_t EngineGauges::update() {
  MCockpit* own = cockpit();
  const FailureFlags* failures = own ? &own->failures() : nullptr;
  const auto failed = [&](int code) { return failures && failures->isSet(code); };
  // One engine speed serves both engines; the two blocks differ only through their failure bits.
  const float r = static_cast<float>(rpmFraction());
  const float fraction = _capacityLb > 0.0f ? std::min(_fuelLb / _capacityLb, 1.0f) : _fuelLb;
  struct Engine {
    int dead, cutout, fire, afterburner;
  };
  const Engine engines[2] = {
      {FailureFlags::kEngineDamage, FailureFlags::kEngineCutout, FailureFlags::kEngineFire, FailureFlags::kAfterburner},
      {FailureFlags::kRightEngineDamage, FailureFlags::kRightEngineCutout, FailureFlags::kRightEngineFire,
       FailureFlags::kRightAfterburner},
  };
  for (int i = 0; i < 2; ++i) {
    const Engine& e = engines[i];
    const float rpm = failed(e.dead) ? 0.0f : r;
    // A running engine stays within 0.6 to 0.97 here, and only a cutout or engine damage drops it
    // to 0. At r = 0.4 the rpm shows 0.4, this gauge 0.6 and the next one 0.5.
    const float gaugeA = failed(e.cutout) || failed(e.dead) ? 0.0f : std::clamp(r, 0.6f, 0.97f);
    // The fire reading of 0.9 lies above the normal ceiling of 0.8, so a fire stands out at any
    // engine speed.
    const float gaugeB = failed(e.fire) ? 0.9f : std::clamp(r, 0.5f, 0.8f);
    const std::int32_t stage = failed(e.afterburner) || failed(e.dead) ? 0 : _afterburnerStage;
    if (!cockpitDisplayDataPtr) continue;
    if (i == 0) cockpitDisplayDataPtr->setEngine1(rpm, gaugeA, gaugeB, fraction, stage, _fuelLb);
    else cockpitDisplayDataPtr->setEngine2(rpm, gaugeA, gaugeB, fraction, stage, _fuelLb);
  }
  setState(kPublished);
  return 1;
}

// ---- indicator lights ----

IndicatorLights::~IndicatorLights() {
  for (std::uint32_t& id : _turnOffEvents)
    if (id) cancelSimEvent(id);
}

void IndicatorLights::reset() {
  _lights.fill(0);
  setState(kReset);
}

void IndicatorLights::turnOn(int lamp, double duration) {
  KOV_ASSERT(lamp >= 0 && lamp < kLamps);
  const auto i = static_cast<std::size_t>(lamp);
  _lights[i] = 1;
  setChanged();
  if (duration == 0.0) return;
  // A new timed call replaces the old deadline: 5 s asked for at t = 10 and again at t = 12 turns
  // the lamp off at 17, not at 15.
  if (_turnOffEvents[i]) cancelSimEvent(_turnOffEvents[i]);
  _turnOffEvents[i] =
      scheduleSimEvent(std::make_unique<IndicatorTurnOffEvent>(this, lamp), currentSimTime() + duration, 0.0);
}

void IndicatorLights::turnOff(int lamp) {
  KOV_ASSERT(lamp >= 0 && lamp < kLamps);
  const auto i = static_cast<std::size_t>(lamp);
  if (_turnOffEvents[i]) cancelSimEvent(_turnOffEvents[i]);
  _lights[i] = 0;
  setChanged();
}

void IndicatorLights::turnOffEventRan(int lamp) {
  // The event is spent: nothing is left to cancel.
  _turnOffEvents[static_cast<std::size_t>(lamp)] = 0;
  turnOff(lamp);
}

std::int32_t IndicatorLights::update() {
  if (!takeChange()) return 0;
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setLights(_lights.data());
  return 1;
}

// ---- special indicators ----

SpecialIndicators::~SpecialIndicators() {
  for (std::uint32_t& id : _pendingEvents)
    if (id) cancelSimEvent(id);
}

void SpecialIndicators::reset() {
  _positions.fill(kRetracted);
  setState(kReset);
}

void SpecialIndicators::setPosition(int indicator, std::int32_t value) {
  KOV_ASSERT(indicator >= 0 && indicator < kIndicators);
  _positions[static_cast<std::size_t>(indicator)] = value;
  setChanged();
}

void SpecialIndicators::cancelEvent(int indicator) {
  std::uint32_t& id = _pendingEvents[static_cast<std::size_t>(indicator)];
  if (id) cancelSimEvent(id);
}

// Positions run 0 retracted, 1 moving, 2 extended, and each call shifts by one. A timed extension
// goes from 0 to 1 now and from 1 to 2 when the event runs after stepTime.
void SpecialIndicators::step(int indicator, double stepTime, bool up) {
  KOV_ASSERT(indicator >= 0 && indicator < kIndicators);
  std::int32_t& p = _positions[static_cast<std::size_t>(indicator)];
  p += up ? 1 : -1;
  setChanged();
  if (p == kMoving) {
    if (stepTime != 0.0) {
      cancelEvent(indicator);
      _pendingEvents[static_cast<std::size_t>(indicator)] = scheduleSimEvent(
          std::make_unique<SpecialIndicatorNextStateEvent>(this, indicator, stepTime, up), currentSimTime() + stepTime,
          0.0);
    } else if (up) {
      p = kExtended;
    } else if (indicator > 0) {
      // Indicator 0 is left at moving by an immediate retraction; update sets it to retracted once
      // indicators 1 and 2 are.
      p = kRetracted;
    }
    return;
  }
  // An immediate move can finish a leg that still has a timed step waiting. That step would push
  // it off its end position again, so it is cancelled.
  if (p == kRetracted || p == kExtended) cancelEvent(indicator);
}

void SpecialIndicators::stepEventRan(int indicator, double stepTime, bool up) {
  // The id is cleared before stepping because step may cancel the stored event, and this one is
  // already running.
  _pendingEvents[static_cast<std::size_t>(indicator)] = 0;
  step(indicator, stepTime, up);
}

std::int32_t SpecialIndicators::update() {
  if (!takeChange()) return 0;
  // Indicator 0 follows the other two legs: with both retracted it is forced to retracted before
  // the positions are published.
  if (_positions[1] == kRetracted && _positions[2] == kRetracted) _positions[0] = kRetracted;
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setSpecialIndicators(_positions.data());
  return 1;
}

// ---- the cockpit's gear and extinguisher ----

std::int32_t MCockpit::moveLandingGear(bool retract, int leg, bool immediate) {
  // Legs 1 to 3 map to indicators 0 to 2; indicator 3 is the flaps and can't be reached from here.
  // The result is 1 when the command is accepted or already fulfilled, 0 when refused.
  if (leg < 1 || leg > 3) return 0;
  const int i = leg - 1;
  // A gear failure blocks immediate commands as well as timed ones.
  if (_failures.isSet(FailureFlags::kGear)) return 0;
  if (immediate) {
    // A leg at the end it is sent to stays there.
    const std::int32_t at = _specialIndicators.position(i);
    if (at == (retract ? SpecialIndicators::kRetracted : SpecialIndicators::kExtended)) return 1;
    if (retract) _specialIndicators.moveDown(i, 0.0);
    else _specialIndicators.moveUp(i, 0.0);
    return 1;
  }
  const std::int32_t at = _specialIndicators.position(i);
  if (retract) {
    // A timed move starts only from the opposite end, so a leg already in motion refuses a new
    // command until it arrives.
    if (at != SpecialIndicators::kExtended) return 0;
    _specialIndicators.moveDown(i, kGearStepTime);
    return 1;
  }
  // The speed limit applies to timed extension only, not to retraction or immediate moves. At 150
  // m/s the product is about 291 and passes; at 160 m/s it is about 311 and the gear stays up.
  if (flightValue(this, kTrueAirspeedParameter) * kKnotsPerMs > kGearSpeedLimit) return 0;
  if (at != SpecialIndicators::kRetracted) return 0;
  _specialIndicators.moveUp(i, kGearStepTime);
  return 1;
}

bool MCockpit::useExtinguisher() {
  // Checked before extinguish, so that a call without a fire doesn't waste the single shot.
  if (!_failures.isSet(FailureFlags::kRightEngineFire) && !_failures.isSet(FailureFlags::kEngineFire)) return false;
  if (_engineGauges.extinguish() != 1) return false;
  // One shot clears fire and cutout on both engines, whichever was burning. The engine damage bits
  // stay set, so a damaged engine still reads 0.
  for (int code : {FailureFlags::kRightEngineFire, FailureFlags::kEngineFire, FailureFlags::kRightEngineCutout,
                   FailureFlags::kEngineCutout})
    _failures.clear(code);
  _lights.turnOff(IndicatorLights::kEngine2Fire);
  _lights.turnOff(IndicatorLights::kEngine1Fire);
  return true;
}
