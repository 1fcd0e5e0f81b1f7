// The panel state that is not a display picture: the engine gauges (engine needles, fuel,
// afterburner, the fuel calls and the one-shot fire extinguisher), the ten indicator lamps
// (each on, off, or on for a while) and the four special indicators that move between two
// end positions over time (the three landing-gear legs and the flaps).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "cockpit/cockpit_display_data.h"
#include "cockpit/cockpit_subsystem.h"
#include "kernel/sim_time.h"

class EngineGauges final : public CockpitSubsystem {
 public:
  // The fuel calls come at 1000 lb and at 500 lb.
  static constexpr float kFirstCall = 1000.0f;
  static constexpr float kLastCall = 500.0f;

  void reset() override;
  // Publishes both engine blocks every frame.
  std::int32_t update() override;
  // From the flight model. Pounds that are not a finite number are ignored.
  void setFuel(float pounds);
  void setAfterburnerStage(std::int32_t stage) { _afterburnerStage = stage; }
  // The flight model's fuel flow (lb/s); a network-driven copy writes 0.
  void setFuelFlow(float poundsPerSecond) { _fuelFlowLb = std::isfinite(poundsPerSecond) ? poundsPerSecond : 0.0f; }
  float fuelFlowLb() const { return _fuelFlowLb; }
  // Engine speed as a fraction (flight-model percent x 0.01) now.
  double rpmFraction() const;
  float fuelLb() const { return _fuelLb; }
  float fuelPounds() const { return _fuelLb; }
  float capacityLb() const { return _capacityLb; }
  std::int32_t afterburnerStage() const { return _afterburnerStage; }
  // Seconds of flight left at the present fuel flow, 0 without a flow.
  double endurance() const;
  // The one-shot extinguisher: 1 the first time after a reset, 0 after.
  std::int32_t extinguish();

 private:
  float _fuelLb = 0.0f;
  float _capacityLb = 0.0f;
  float _fuelFlowLb = 0.0f;
  std::int32_t _afterburnerStage = 0;
  std::int32_t _extinguisherReady = 1;
  std::int32_t _fuelCall1000Armed = 1;
  std::int32_t _fuelCall500Armed = 1;
};

class IndicatorLights final : public CockpitSubsystem {
 public:
  static constexpr int kLamps = CockpitDisplayData::kLights;
  static constexpr int kMasterCaution = 0;
  static constexpr int kEngine1Fire = 1;
  static constexpr int kEngine2Fire = 2;
  static constexpr int kOtherThreat = 3;
  static constexpr int kWeaponThreat = 4;
  static constexpr int kSpeedBrakes = 5;
  static constexpr int kEcm = 6;
  static constexpr int kAutopilot = 8;
  static constexpr int kGearDown = 9;

  IndicatorLights() = default;
  ~IndicatorLights() override;
  void reset() override;
  std::int32_t update() override;

  std::int32_t light(int lamp) const { return isOn(lamp) ? 1 : 0; }
  bool isOn(int lamp) const { return lamp >= 0 && lamp < kLamps && _lights[static_cast<std::size_t>(lamp)] != 0; }
  // On for good (duration 0), else off again after the duration (s). Lamps outside 0..9
  // are a programmer's error.
  void turnOn(int lamp, double duration);
  void turnOff(int lamp);
  void set(int lamp, bool on) { on ? turnOn(lamp, 0.0) : turnOff(lamp); }
  void turnOnMasterCaution() { turnOn(kMasterCaution, 0.0); }
  void turnOffMasterCaution() { turnOff(kMasterCaution); }
  // The turn-off event of a lamp ran.
  void turnOffEventRan(int lamp);

 private:
  std::array<std::int32_t, kLamps> _lights{};
  std::array<std::uint32_t, kLamps> _turnOffEvents{};
};

class SpecialIndicators final : public CockpitSubsystem {
 public:
  static constexpr int kIndicators = CockpitDisplayData::kSpecialIndicators;
  static constexpr std::int32_t kRetracted = 0;
  static constexpr std::int32_t kMoving = 1;
  static constexpr std::int32_t kExtended = 2;
  static constexpr int kFlaps = 3;

  SpecialIndicators() = default;
  ~SpecialIndicators() override;
  void reset() override;
  std::int32_t update() override;

  std::int32_t position(int indicator) const {
    return indicator >= 0 && indicator < kIndicators ? _positions[static_cast<std::size_t>(indicator)] : 0;
  }
  // One step towards extended (up) or retracted; a step time of 0 completes the move at
  // once, else the next step follows after it. Indicators outside 0..3 are a programmer's
  // error.
  void moveUp(int indicator, double stepTime) { step(indicator, stepTime, true); }
  void moveDown(int indicator, double stepTime) { step(indicator, stepTime, false); }
  void setPosition(int indicator, std::int32_t value);
  void step(int indicator, double stepTime, bool up);
  // The step event of an indicator ran.
  void stepEventRan(int indicator, double stepTime, bool up);

 private:
  void cancelEvent(int indicator);

  // Retracted until the flight model's configuration sets them (a forced gear command).
  std::array<std::int32_t, kIndicators> _positions{kRetracted, kRetracted, kRetracted, kRetracted};
  std::array<std::uint32_t, kIndicators> _pendingEvents{};
};
