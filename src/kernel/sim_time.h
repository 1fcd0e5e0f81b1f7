// Simulation time: seconds as a double. Motions use 1e8 s and timers 1e7 s for "never".
#pragma once

using SimTime = double;

inline constexpr SimTime kSimTimeZero = 0.0;
inline constexpr SimTime kSimTimeNever = 1.0e8;
inline constexpr SimTime kTimerNever = 1.0e7;
