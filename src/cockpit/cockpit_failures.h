// FailureFlags: what is broken on an aircraft with a cockpit. A hit picks one of 24
// failures at random by the damage it did (pickFailure, isApplicable); the cockpit applies
// it (MCockpit::applyFailure) and the gauges, lamps, sensors, stores and the flight model
// read the bits. The damage texts the cockpit posts are read once from KOV.ibx
// [DamageLocalization].
#pragma once

#include <array>
#include <cstdint>

#include "cockpit/cockpit_display_data.h"
#include "cockpit/cockpit_subsystem.h"

class FailureFlags final : public CockpitSubsystem {
 public:
  static constexpr int kFlags = CockpitDisplayData::kFailureFlags;
  static constexpr int kFirstCode = 1;
  static constexpr int kLastCode = 24;
  // The bit the head-up display reads on its own.
  static constexpr int kDisplayCopied = 12;

  // The failure codes.
  static constexpr int kEcm = 1;
  static constexpr int kEngineCutout = 2;  // the single or the left engine
  static constexpr int kRightEngineCutout = 3;
  static constexpr int kFlaps = 4;
  static constexpr int kAirBrakes = 5;
  static constexpr int kAutopilot = 6;
  static constexpr int kGear = 7;
  static constexpr int kAfterburner = 8;
  static constexpr int kRightAfterburner = 9;
  static constexpr int kFuelLeak = 10;
  static constexpr int kInstruments = 11;
  static constexpr int kHud = 12;
  static constexpr int kGun = 13;
  static constexpr int kRwr = 14;
  static constexpr int kRadar = 15;
  static constexpr int kEngineFire = 16;
  static constexpr int kRightEngineFire = 17;
  static constexpr int kHydraulics = 18;
  static constexpr int kMainGenerator = 19;
  static constexpr int kWeapons = 20;
  static constexpr int kTotalGenerator = 21;
  static constexpr int kEngineDamage = 22;
  static constexpr int kRightEngineDamage = 23;
  static constexpr int kFlightControl = 24;

  void reset() override;
  std::int32_t update() override;

  bool isSet(int bit) const { return bit >= 0 && bit < kFlags && _bits[static_cast<std::size_t>(bit)] != 0; }
  // Bits outside 0..24 are refused (false).
  bool set(int bit);
  bool clear(int bit);
  // A failure for a hit of this damage fraction, 0 for none.
  int pickFailure(float damage);
  bool isApplicable(int code) const;
  bool engineCutoutDrawn() const { return _engineCutoutDrawn != 0; }

 private:
  std::array<std::int32_t, kFlags> _bits{};
  std::int32_t _engineCutoutDrawn = 0;
};

// The damage and status texts of the cockpit, in the order of [DamageLocalization].
enum class DamageText {
  kEcmOn,
  kEcmOff,
  kRwrDamage,
  kRadarDamage,
  kGunDamage,
  kEcmDamage,
  kWeaponSystemsDamage,
  kMainGeneratorFailure,
  kTotalGeneratorFailure,
  kLeftEngineOnFire,
  kEngineOnFire,
  kRightEngineOnFire,
  kFlapsDamage,
  kInstrumentsDamage,
  kHudDamage,
  kAirBrakesDamage,
  kGearDamage,
  kLeftAfterBurnerDamage,
  kAfterBurnerDamage,
  kRightAfterBurnerDamage,
  kFuelLeak,
  kTotalFlightControl,
  kHydraulicControl,
  kLeftEngineCutout,
  kEngineCutout,
  kRightEngineCutout,
  kLeftEnginePermanentDamage,
  kEnginePermanentDamage,
  kRightEnginePermanentDamage,
  kRandomMalfunctionsDamage,
  kSafetyOff,
  kSafetyOn,
};
inline constexpr int kDamageTexts = 32;

// The settings key of text i, and the text read for it (its default without a setting);
// null for i outside 0..31.
const char* damageTextKey(int i);
const char* const* damageText(int i);
inline const char* const* damageText(DamageText t) { return damageText(static_cast<int>(t)); }
// Reads the texts again (the program reads them once, on first use).
void reloadDamageTexts();
