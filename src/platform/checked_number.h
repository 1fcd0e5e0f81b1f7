// The one checked conversion of a floating-point value to an integer, for every number
// that came from a file or a peer: a cast of a NaN, an infinity or a value the integer
// cannot hold is undefined, so the value is checked first.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace kov::platform {

enum class OutOfRange {
  kFail,   // a finite value outside the range fails like a non-finite one
  kClamp,  // a finite value outside the range is held at the nearer end
};

// The value truncated toward zero when it is finite and within [lowest, highest]; outside
// that range, failure or the nearer end as `mode` says. A non-finite value always fails.
template <class Int = std::int32_t>
std::optional<Int> floatToInt(double value, Int lowest = std::numeric_limits<Int>::min(),
                              Int highest = std::numeric_limits<Int>::max(), OutOfRange mode = OutOfRange::kFail) {
  static_assert(std::is_integral_v<Int> && sizeof(Int) <= 4, "the bounds must be exact as doubles");
  if (!std::isfinite(value) || lowest > highest) return std::nullopt;
  const double truncated = std::trunc(value);
  if (truncated < static_cast<double>(lowest)) {
    if (mode == OutOfRange::kFail) return std::nullopt;
    return lowest;
  }
  if (truncated > static_cast<double>(highest)) {
    if (mode == OutOfRange::kFail) return std::nullopt;
    return highest;
  }
  return static_cast<Int>(truncated);
}

// True when the value is finite and within [lowest, highest].
inline bool finiteWithin(double value, double lowest, double highest) {
  return std::isfinite(value) && value >= lowest && value <= highest;
}

}  // namespace kov::platform
