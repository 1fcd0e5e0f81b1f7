/*
 * Checks a table of doubles through floatToInt in its failing and clamping modes, then the limits
 * of 32-bit signed and 8-bit unsigned results. The fraction is dropped toward zero before the
 * range is judged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "platform/checked_number.h"

namespace {

using kov::platform::floatToInt;
using kov::platform::OutOfRange;

// Every value from outside goes to an integer through this one conversion.
TEST(CheckedNumber, FloatToIntFailsOrClampsWhatNoIntCanHold) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    // Empty means no value: finite overflow is clamped to the nearer bound, while infinities and
    // NaN yield nothing in either mode.
    std::optional<std::int32_t> failing, clamped;  // within [-1000, 1000]
  };
  const Case cases[] = {
      {3.7, 3, 3},          {-3.7, -3, -3},          {1000.9, 1000, 1000},  {-1000.9, -1000, -1000},
      {1001.0, {}, 1000},   {-1001.0, {}, -1000},    {1e300, {}, 1000},     {-1e300, {}, -1000},
      {kInf, {}, {}},       {-kInf, {}, {}},         {kNaN, {}, {}},        {0.0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(floatToInt<std::int32_t>(c.value, -1000, 1000), c.failing);
    EXPECT_EQ(floatToInt<std::int32_t>(c.value, -1000, 1000, OutOfRange::kClamp), c.clamped);
  }
  // The full range of the type by default, exact at both ends.
  EXPECT_EQ(floatToInt(2147483647.9), std::optional<std::int32_t>(2147483647));
  // The minimum is written as a subtraction because 2147483648 does not fit in an int.
  EXPECT_EQ(floatToInt(-2147483648.9), std::optional<std::int32_t>(-2147483647 - 1));
  EXPECT_EQ(floatToInt(2147483648.0), std::nullopt);
  EXPECT_EQ(floatToInt<std::uint8_t>(255.5), std::optional<std::uint8_t>(255));
  // Minus 0.5 truncates to 0 and is accepted, though it lies below the range.
  EXPECT_EQ(floatToInt<std::uint8_t>(-0.5), std::optional<std::uint8_t>(0));
  EXPECT_EQ(floatToInt<std::uint8_t>(-1.0), std::nullopt);
}

}  // namespace
