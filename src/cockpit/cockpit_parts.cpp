/*
 * Stores the state of the cockpit's panel parts and copies it to the display record. For flags,
 * lamps and indicators, a setter stores the value and marks the part changed, and the next update
 * publishes it once. The engine gauges have no such wait and publish on every update, reading the
 * engine speed afresh. Without a display record the updates still run and mark themselves
 * published.
 */
#include "cockpit/cockpit_parts.h"

#include <algorithm>
#include <cmath>

#include "cockpit/mcockpit.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "platform/kov_assert.h"

namespace {

// The flight model's engine speed in percent.
constexpr int kEngineSpeedParameter = 17;

}  // namespace

// The state becomes kReset, not kChanged, so the cleared flags reach the display only after a
// later set().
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
  // Taking the change first means that several set() calls between two updates cost one
  // publication.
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
  // Three gear legs down, flaps up.
  _positions = {2, 2, 2, 0};
  setState(kReset);
}

void SpecialIndicators::set(int indicator, std::int32_t position) {
  KOV_ASSERT(indicator >= 0 && indicator < kIndicators);
  KOV_ASSERT(position >= 0 && position <= 2);
  _positions[static_cast<std::size_t>(indicator)] = position;
  setChanged();
}

std::int32_t SpecialIndicators::update() {
  if (!takeChange()) return 0;
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setSpecialIndicators(_positions.data());
  return 1;
}

// The fuel is kept; only the afterburner stage returns to 0.
void EngineGauges::reset() {
  _afterburnerStage = 0;
  setState(kReset);
}

void EngineGauges::setFuel(float pounds) {
  // Negative fuel becomes 0; NaN and infinity leave the last good value on the gauge.
  if (std::isfinite(pounds)) _fuelLb = std::max(pounds, 0.0f);
}

void EngineGauges::setAfterburnerStage(std::int32_t stage) { _afterburnerStage = std::clamp(stage, 0, 2); }

std::int32_t EngineGauges::update() {
  MCockpit* owner = cockpit();
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  float rpm = 0.0f;
  if (link && owner && owner->owner()) {
    const float percent = link->motionParameter(*owner->owner(), kEngineSpeedParameter, currentSimTime());
    // Percent to fraction, with negative or non-finite readings taken as 0.
    rpm = std::isfinite(percent) ? std::max(percent, 0.0f) * 0.01f : 0.0f;
  }
  // The two gauges show the speed within their own limits: 0.85 gives 0.85 and 0.8, a standing
  // engine 0.6 and 0.5. Both engines receive the same values.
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
