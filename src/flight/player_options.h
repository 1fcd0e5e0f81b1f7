// The player options and the network state the flight model consults. Outside a network
// game the options of SimPreferences decide; in a network game every aircraft flies by the
// same rules unless KOV.ibx [Multiplayer] PreferencesApply lets the options through.
#pragma once

#include "kernel/settings.h"
#include "net/net_game.h"

struct PlayerOption {
  static constexpr int kCrashImmuneSecond = 7;
  static constexpr int kCrashImmuneFirst = 8;
  static constexpr int kNoSpin = 13;
  static constexpr int kNoFlightLimits = 14;
  static constexpr int kBellyLanding = 15;
  static constexpr int kUnlimitedFuel = 17;
  static constexpr int kHostileLevel = 20;
};

inline bool networkedGame() { return isNetworkSession(); }

inline std::int32_t playerOption(int word) { return SimPreferences::instance().word(word); }

// Whether the player's options apply at all.
inline bool playerOptionsApply() { return !networkedGame() || preferencesApply != 0; }

// The crash-immunity options: the first one, or the second when the first is clear.
inline bool crashImmunityOption() {
  return playerOptionsApply() &&
         (playerOption(PlayerOption::kCrashImmuneFirst) != 0 || playerOption(PlayerOption::kCrashImmuneSecond) != 0);
}

// How hard the hostile aircraft fly: 0 softened, 1 normal, 2 without limits.
inline int hostileLevel() { return networkedGame() ? 1 : playerOption(PlayerOption::kHostileLevel); }

// Whether the flight envelope binds this aircraft.
inline bool flightLimitsEnforced(bool autopilotFlown, bool hostile) {
  if (autopilotFlown) return !(hostileLevel() == 2 && hostile);
  return networkedGame() || playerOption(PlayerOption::kNoFlightLimits) == 0;
}
