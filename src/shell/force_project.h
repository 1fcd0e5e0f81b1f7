// The force-feedback project file "kovorce.ifr": the named effects of every force-feedback
// stick that is not the own-effects device. A text file, one effect a line; a name may
// stand on several lines and then yields several effects, in file order:
//
//   # comment
//   effect Attack sine duration=2000000 period=300000 direction=9000 magnitude=10000 fade-time=2000000 fade-level=0
//   effect GEffect spring y-coefficient=10000 y-saturation=10000
//   effect Burner custom duration=450000 sample-period=10000 samples=0,3800,3700
//
// Kinds: sine, square, triangle, spring, constant, custom. Keys (integers; times in
// microseconds, -1 an infinite duration; levels 0..10000, signed -10000..10000 for
// magnitude, offset and samples; directions and phases 0..35999 hundredths of a degree):
// duration, gain, direction, magnitude, period, offset, phase, attack-time, attack-level,
// fade-time, fade-level, x-coefficient, y-coefficient, x-positive, x-negative, y-positive,
// y-negative, x-saturation, y-saturation, x-deadband, y-deadband, sample-period, samples.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input_devices.h"

class ForceProject {
 public:
  static constexpr std::size_t kMaxEffects = 256;
  static constexpr std::size_t kMaxSamples = 1000;
  static constexpr std::size_t kMaxBytes = 1u << 20;

  // On failure nothing, with the line and the reason in *error.
  static std::optional<ForceProject> parse(std::string_view text, std::string* error);
  static std::optional<ForceProject> load(const std::string& path, std::string* error);

  // The effects stored under the name, in file order (letter case counts).
  std::vector<kov::platform::ForceEffectParams> effects(std::string_view name) const;
  std::size_t size() const { return _effects.size(); }

 private:
  std::vector<std::pair<std::string, kov::platform::ForceEffectParams>> _effects;
};
