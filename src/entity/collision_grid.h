// The broad phase of the collision pass. Every participant that can be found is a disc
// of its own size about its ground position; the pass asks, for the position of the one
// whose turn it is, which discs may hold that point. The grid answers a superset of the
// pairs that can pass the exact distance test and never fewer, in ascending index order,
// so the exact test that follows sees the same pairs in the same order as a plain loop.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

class CollisionGrid {
 public:
  struct Item {
    float x;
    float y;
    float sizeSquared;  // the squared distance below which a point touches the item
  };

  // Takes the items by index (their place in the span). Items that cannot be touched (a
  // position that is not finite, a size that is not above 0) are left out.
  void build(std::span<const Item> items);

  // Calls visit(index) for each item above index `after` whose disc may hold (x, y), in
  // ascending index order, each once.
  template <typename Visit>
  void forEachCandidate(float x, float y, std::uint32_t after, Visit&& visit) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return;  // such a point touches nothing
    const std::uint32_t* cell = nullptr;
    const std::uint32_t* cellEnd = nullptr;
    if (!_bucketStart.empty()) {
      const std::uint32_t bucket = bucketOf(cellOf(x), cellOf(y));
      cellEnd = _entries.data() + _bucketStart[bucket + 1];
      cell = std::upper_bound(_entries.data() + _bucketStart[bucket], cellEnd, after);
    }
    const std::uint32_t* wide = std::upper_bound(_wide.data(), _wide.data() + _wide.size(), after);
    const std::uint32_t* wideEnd = _wide.data() + _wide.size();
    // Both lists ascend; an item is in one of them only.
    while (cell != cellEnd && wide != wideEnd) visit(*cell < *wide ? *cell++ : *wide++);
    while (cell != cellEnd) visit(*cell++);
    while (wide != wideEnd) visit(*wide++);
  }

 private:
  std::int64_t cellOf(double v) const;
  std::uint32_t bucketOf(std::int64_t cx, std::int64_t cy) const;

  double _inverseCell = 1.0;
  int _bucketBits = 0;
  // The items of bucket b are _entries[_bucketStart[b]] up to _entries[_bucketStart[b + 1]],
  // ascending. Cells share buckets by their hash: that only adds candidates.
  std::vector<std::uint32_t> _bucketStart;
  std::vector<std::uint32_t> _entries;
  // Items whose disc covers too many cells to store in each: a candidate for every point.
  std::vector<std::uint32_t> _wide;
  // Scratch kept between builds.
  struct Placed {
    std::uint32_t bucket;
    std::uint32_t index;
  };
  std::vector<Placed> _placed;
  std::vector<double> _radii;
  std::vector<double> _sortedRadii;
  std::vector<std::uint32_t> _fill;
};
