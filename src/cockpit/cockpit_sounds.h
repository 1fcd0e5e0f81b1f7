// What the cockpit asks of the simulation's sound: the sound layer sits above the cockpit,
// so the world installs it (UpLink<CockpitSounds>); without it the cockpit stays silent.
// Sounds are named by category and index (24 cockpit warnings, 16 hit and system sounds,
// 44 voice warnings).
#pragma once

#include <cstdint>

class CockpitSounds {
 public:
  virtual ~CockpitSounds() = default;
  // The play id of the started sound, 0 when nothing started.
  virtual std::uint32_t play(int category, int index) = 0;
  // A sound of the sound manager's code table (the fire extinguisher).
  virtual std::uint32_t playCode(int code) = 0;
  virtual void stop(std::uint32_t playId) = 0;
};
