// The cockpit's smaller services: its sounds (through the simulation's sound manager above
// it), the warning cues (low altitude, dive, target inside the minimum range), the cheat
// sub-commands and the multiplayer score list of the display record.
#pragma once

#include <cstdint>

// A cockpit sound: category, index and variant of the sound table.
struct SoundKey {
  std::uint32_t category = 0;
  std::uint32_t index = 0;
  std::uint32_t variant = 0;
};

// Where the cockpit's sounds play: the sound layer sits above the cockpit, so the world
// installs it (UpLink<CockpitSoundOutput>); without it the cockpit is silent.
class CockpitSoundOutput {
 public:
  virtual ~CockpitSoundOutput() = default;
  // A play id, 0 when nothing started.
  virtual std::uint32_t play(const SoundKey& key) = 0;
  virtual void stop(std::uint32_t playId) = 0;
};

// The cheat sub-commands the cockpit knows.
struct CheatCode {
  static constexpr int kReloadWeapons = 4;
  static constexpr int kRefuel = 12;
  static constexpr int kNothing = 25;
  static constexpr int kSafety = 27;
  static constexpr int kTextMessages = 28;
};
