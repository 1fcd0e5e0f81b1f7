#pragma once

#include <cstdint>

namespace kov::platform {

// a * b / c with a 64-bit intermediate, rounded half away from zero; -1 when c is 0 or
// the result does not fit in 32 bits (the Windows MulDiv contract).
constexpr std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  std::int64_t product = static_cast<std::int64_t>(a) * b;
  std::int64_t divisor = c;
  bool negative = (product < 0) != (divisor < 0);
  std::uint64_t p = product < 0 ? static_cast<std::uint64_t>(-product) : static_cast<std::uint64_t>(product);
  std::uint64_t d = divisor < 0 ? static_cast<std::uint64_t>(-divisor) : static_cast<std::uint64_t>(divisor);
  std::uint64_t q = (p + d / 2) / d;
  if (q > (negative ? 2147483648ull : 2147483647ull)) return -1;
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(q)) : static_cast<std::int32_t>(q);
}

}  // namespace kov::platform
