// The cockpit's smaller services: its sounds (through the simulation's sound manager above
// it), the warning cues (low altitude, dive, target inside the minimum range), the cheat
// sub-commands and the multiplayer score list of the display record.
#pragma once

#include "cockpit/cockpit_sounds.h"

#include <cstdint>

// A cockpit sound: category, index and variant of the sound table.
// The cheat sub-commands the cockpit knows.
struct CheatCode {
  static constexpr int kReloadWeapons = 4;
  static constexpr int kRefuel = 12;
  static constexpr int kNothing = 25;
  static constexpr int kSafety = 27;
  static constexpr int kTextMessages = 28;
};
