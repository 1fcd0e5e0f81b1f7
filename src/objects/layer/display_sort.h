// One slot of the display list's sort array: the key (camera depth, larger is farther) and
// the record drawn for it. The effect and trail modules add their own records to the array.
#pragma once

#include "objects/layer/display_record.h"

struct SortEntry {
  float key = 0;
  DisplayRecord* record = nullptr;
};

inline constexpr int kMaxSortEntries = 2047;
