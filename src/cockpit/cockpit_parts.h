// The avionics the cockpit is composed of, each on the cockpit subsystem base: the stores
// management, navigation, failure flags, the ground radar, the indicator lights, the
// special indicators (gear legs and flaps), the engine gauges, the threat list and the
// off-view contacts. Each publishes its part of the cockpit display record in its update.
// They hold what the cockpit and the flight model hand them today; the weapons, sensors,
// route and threats they will compute fill them in later.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "cockpit/cockpit_display_data.h"
#include "cockpit/cockpit_subsystem.h"
#include "kernel/math_types.h"

class CEntity;

// The 25 failure flags; publishes only after a change.
class FailureFlags final : public CockpitSubsystem {
 public:
  static constexpr int kFlags = CockpitDisplayData::kFailureFlags;
  static constexpr int kDisplayCopied = 12;

  void reset() override;
  std::int32_t update() override;
  bool isSet(int flag) const { return flag >= 0 && flag < kFlags && _flags[static_cast<std::size_t>(flag)] != 0; }
  // Flags outside 0..24 are a programmer's error.
  void set(int flag, bool on);

 private:
  std::array<std::int32_t, kFlags> _flags{};
};

// The ten lamps of the panel; publishes only after a change.
class IndicatorLights final : public CockpitSubsystem {
 public:
  static constexpr int kLamps = CockpitDisplayData::kLights;
  static constexpr int kThreatA = 3;
  static constexpr int kThreatB = 4;
  static constexpr int kSpeedBrakes = 5;
  static constexpr int kAutopilot = 8;
  static constexpr int kGearDown = 9;

  void reset() override;
  std::int32_t update() override;
  bool isOn(int lamp) const { return lamp >= 0 && lamp < kLamps && _lamps[static_cast<std::size_t>(lamp)] != 0; }
  // Lamps outside 0..9 are a programmer's error.
  void set(int lamp, bool on);

 private:
  std::array<std::int32_t, kLamps> _lamps{};
};

// The three gear legs and the flaps: 0 up, 1 moving, 2 down; publishes after a change.
class SpecialIndicators final : public CockpitSubsystem {
 public:
  static constexpr int kIndicators = CockpitDisplayData::kSpecialIndicators;

  void reset() override;
  std::int32_t update() override;
  std::int32_t position(int indicator) const {
    return indicator >= 0 && indicator < kIndicators ? _positions[static_cast<std::size_t>(indicator)] : 0;
  }
  // Indicators outside 0..3 and positions outside 0..2 are a programmer's error.
  void set(int indicator, std::int32_t position);

 private:
  std::array<std::int32_t, kIndicators> _positions{2, 2, 2, 0};
};

// The engine gauges: fuel and afterburner from the flight model, engine speed read each
// frame; they publish every frame.
class EngineGauges final : public CockpitSubsystem {
 public:
  void reset() override;
  std::int32_t update() override;
  // Pounds of fuel; a value that is not a finite number is ignored.
  void setFuel(float pounds);
  void setAfterburnerStage(std::int32_t stage);
  float fuelPounds() const { return _fuelLb; }
  std::int32_t afterburnerStage() const { return _afterburnerStage; }

 private:
  float _fuelLb = 0.0f;
  std::int32_t _afterburnerStage = 0;
};

// The threat list: the selected threat, the nearest one and the incoming missiles.
class ContactList final : public CockpitSubsystem {
 public:
  std::int32_t update() override;
  CEntity* selectedThreat() const { return _selected; }
  // The nearest threat within 370800 m.
  CEntity* nearestThreat() const { return _nearest; }
  void setThreats(CEntity* selected, CEntity* nearest) {
    _selected = selected;
    _nearest = nearest;
    setChanged();
  }
  bool hasMissiles() const { return _missiles > 0; }
  void setMissiles(int count) {
    _missiles = count < 0 ? 0 : count;
    setChanged();
  }
  bool empty() const { return !_selected && !_nearest && _missiles == 0 && _incoming.empty(); }
  // The missiles flying at the aircraft, nearest first (the countermeasures' threats).
  const std::vector<CEntity*>& incomingMissiles() const { return _incoming; }
  void setIncomingMissiles(std::vector<CEntity*> missiles) {
    _incoming = std::move(missiles);
    setChanged();
  }
  // The periodic sweep of the threats.
  void refresh() { setChanged(); }

 private:
  CEntity* _selected = nullptr;
  CEntity* _nearest = nullptr;
  int _missiles = 0;
  std::vector<CEntity*> _incoming;
};
