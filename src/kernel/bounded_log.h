// A record of recent calls that cannot grow without bound in a long run: past the limit
// the older half is dropped.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

inline constexpr std::size_t kCallLogLimit = 1024;

template <typename T>
void appendBounded(std::vector<T>& log, T entry, std::size_t limit = kCallLogLimit) {
  if (limit > 0 && log.size() >= limit) log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(limit / 2));
  log.push_back(std::move(entry));
}
