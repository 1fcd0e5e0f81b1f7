#include "cockpit/cockpit_parts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "cockpit/mcockpit.h"
#include "kernel/sim_event.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "platform/kov_assert.h"

namespace {

// The flight model's engine speed in percent.
constexpr int kEngineSpeedParameter = 17;

}  // namespace

void FailureFlags::reset() {
  _flags.fill(0);
  setState(kReset);
}

void FailureFlags::set(int flag, bool on) {
  KOV_ASSERT(flag >= 0 && flag < kFlags);
  _flags[static_cast<std::size_t>(flag)] = on ? 1 : 0;
  setChanged();
}

std::int32_t FailureFlags::update() {
  if (!takeChange()) return 0;
  if (cockpitDisplayDataPtr) {
    cockpitDisplayDataPtr->setFailureFlags(_flags.data());
    cockpitDisplayDataPtr->setFailureFlag12(_flags[kDisplayCopied]);
  }
  return 1;
}

void IndicatorLights::reset() {
  _lamps.fill(0);
  setState(kReset);
}

void IndicatorLights::set(int lamp, bool on) {
  KOV_ASSERT(lamp >= 0 && lamp < kLamps);
  _lamps[static_cast<std::size_t>(lamp)] = on ? 1 : 0;
  setChanged();
}

std::int32_t IndicatorLights::update() {
  if (!takeChange()) return 0;
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setLights(_lamps.data());
  return 1;
}

void SpecialIndicators::reset() {
  // Retracted until the flight model's configuration sets them.
  _positions = {};
  setState(kReset);
}

void SpecialIndicators::set(int indicator, std::int32_t position) {
  KOV_ASSERT(indicator >= 0 && indicator < kIndicators);
  KOV_ASSERT(position >= 0 && position <= 2);
  _positions[static_cast<std::size_t>(indicator)] = position;
  setChanged();
}

namespace {

// The next step of a moving mechanism.
class SpecialIndicatorNextStateEvent final : public SimEvent {
 public:
  SpecialIndicatorNextStateEvent(SpecialIndicators* indicators, int indicator, double stepTime, bool up)
      : _indicators(indicators), _indicator(indicator), _stepTime(stepTime), _up(up) {}
  void execute() override { _indicators->stepEventRan(_indicator, _stepTime, _up); }
  std::unique_ptr<SimEvent> clone() const override {
    return std::make_unique<SpecialIndicatorNextStateEvent>(_indicators, _indicator, _stepTime, _up);
  }
  std::string describe() const override { return describeEventClass("cockpit_parts.h", "SpecialIndicatorNextStateEvent"); }

 private:
  SpecialIndicators* _indicators;
  int _indicator;
  double _stepTime;
  bool _up;
};

}  // namespace

SpecialIndicators::~SpecialIndicators() {
  for (std::uint32_t& id : _pendingEvents)
    if (id) cancelSimEvent(id);
}

void SpecialIndicators::stepEventRan(int indicator, double stepTime, bool up) {
  KOV_ASSERT(indicator >= 0 && indicator < kIndicators);
  _pendingEvents[static_cast<std::size_t>(indicator)] = 0;
  step(indicator, stepTime, up);
}

void SpecialIndicators::step(int indicator, double stepTime, bool up) {
  KOV_ASSERT(indicator >= 0 && indicator < kIndicators);
  const auto i = static_cast<std::size_t>(indicator);
  std::uint32_t& pending = _pendingEvents[i];
  // The pending step is this one, or one the new move replaces.
  if (pending) cancelSimEvent(pending);
  pending = 0;
  std::int32_t& at = _positions[i];
  if (up ? at >= 2 : at <= 0) return;
  at += up ? 1 : -1;
  if (at == 1) {
    if (stepTime > 0.0)
      pending = scheduleSimEvent(std::make_unique<SpecialIndicatorNextStateEvent>(this, indicator, stepTime, up),
                                 currentSimTime() + stepTime, 0.0);
    else
      at = up ? 2 : 0;
  }
  setChanged();
}

std::int32_t SpecialIndicators::update() {
  if (!takeChange()) return 0;
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setSpecialIndicators(_positions.data());
  return 1;
}

void EngineGauges::reset() {
  _afterburnerStage = 0;
  _extinguisherReady = 1;
  setState(kReset);
}

void EngineGauges::setFuel(float pounds) {
  if (std::isfinite(pounds)) _fuelLb = std::max(pounds, 0.0f);
}

void EngineGauges::setAfterburnerStage(std::int32_t stage) { _afterburnerStage = std::clamp(stage, 0, 2); }

std::int32_t EngineGauges::update() {
  MCockpit* owner = cockpit();
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  float rpm = 0.0f;
  if (link && owner && owner->owner()) {
    const float percent = link->motionParameter(*owner->owner(), kEngineSpeedParameter, currentSimTime());
    rpm = std::isfinite(percent) ? std::max(percent, 0.0f) * 0.01f : 0.0f;
  }
  const float gaugeA = std::clamp(rpm, 0.6f, 0.97f);
  const float gaugeB = std::clamp(rpm, 0.5f, 0.8f);
  // Without a known capacity the fraction carries the pounds themselves.
  const float fraction = _fuelLb;
  if (cockpitDisplayDataPtr) {
    cockpitDisplayDataPtr->setEngine1(rpm, gaugeA, gaugeB, fraction, _afterburnerStage, _fuelLb);
    cockpitDisplayDataPtr->setEngine2(rpm, gaugeA, gaugeB, fraction, _afterburnerStage, _fuelLb);
  }
  setState(kPublished);
  return 1;
}

std::int32_t ContactList::update() {
  if (!takeChange()) return 0;
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setContacts(nullptr, 0);
  return 1;
}

std::int32_t OffViewContacts::update() {
  if (!takeChange()) return 0;
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setOffViewContacts(nullptr, 0);
  return 1;
}
