// The object layer's tracked allocator: every block is counted by the source position that
// took it, so leaks and the high-water mark can be reported.
#pragma once

#include <cstddef>

void* trackedAlloc(const char* sourceFile, int line, std::size_t bytes);
void trackedFree(const char* sourceFile, int line, void* memory);
// Reports every position's counts and frees the records; reports leaks and the maximum.
void memoryReport();

struct TrackedTotals {
  std::size_t bytesOutstanding = 0;
  std::size_t maximumBytes = 0;
  std::size_t allocationsOutstanding = 0;
};
TrackedTotals trackedTotals();
