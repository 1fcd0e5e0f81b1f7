// The distance-to-level table of the terrain stream: for a distance in grid units, the
// stream level shift to draw and query at.
#pragma once

#include <array>
#include <cstdint>

class LodTable {
 public:
  static constexpr int kMaxEntries = 10;

  struct Entry {
    float threshold;
    std::int32_t level;
  };

  LodTable();

  // Fills the table for a quality (0 to 6; others as 4) and plane scale; returns the count.
  int Fill(int quality, float planeScale);
  // The level of the first entry whose threshold exceeds distance; the last entry's level
  // past every threshold; the spare word when the table is empty.
  int Lookup(float distance) const;

  int count() const { return _count; }
  const Entry& entry(int i) const { return _entries[static_cast<std::size_t>(i)]; }

 private:
  std::int32_t _count = 0;
  std::int32_t _spare = 0;
  std::array<Entry, kMaxEntries> _entries{};
};
