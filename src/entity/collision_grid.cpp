#include "entity/collision_grid.h"

#include <bit>

namespace {

// The exact test compares a float sum of squares with the size; a disc a little wider
// than the size's square root holds every point that can pass it despite that rounding.
constexpr double kWidening = 1.0 + 1.0 / 65536.0;
// Cell coordinates are clamped here, so that far points share the outermost cells
// instead of overflowing; clamping keeps the order of coordinates, so no pair is lost.
constexpr double kCellLimit = 1.0e9;
// An item that would lie in more cells than this is kept in the list every point sees.
constexpr std::int64_t kMostCells = 16;

}  // namespace

std::int64_t CollisionGrid::cellOf(double v) const {
  return static_cast<std::int64_t>(std::floor(std::clamp(v * _inverseCell, -kCellLimit, kCellLimit)));
}

std::uint32_t CollisionGrid::bucketOf(std::int64_t cx, std::int64_t cy) const {
  const std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^
                          static_cast<std::uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<std::uint32_t>(h >> (64 - _bucketBits));
}

void CollisionGrid::build(std::span<const Item> items) {
  _placed.clear();
  _wide.clear();
  _entries.clear();
  _bucketStart.clear();
  _radii.assign(items.size(), -1.0);
  _sortedRadii.clear();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (!std::isfinite(item.x) || !std::isfinite(item.y) || !(item.sizeSquared > 0.0f)) continue;
    _radii[i] = std::sqrt(static_cast<double>(item.sizeSquared)) * kWidening;
    if (std::isfinite(_radii[i])) _sortedRadii.push_back(_radii[i]);
  }
  if (!_sortedRadii.empty()) {
    // Cells of four typical radii: a typical item lies in one to four of them.
    const auto middle = _sortedRadii.begin() + static_cast<std::ptrdiff_t>(_sortedRadii.size() / 2);
    std::nth_element(_sortedRadii.begin(), middle, _sortedRadii.end());
    _inverseCell = 1.0 / (4.0 * *middle);
    _bucketBits = std::max(4, static_cast<int>(std::bit_width(2 * _sortedRadii.size())));
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const double r = _radii[i];
    if (r < 0.0) continue;
    const auto index = static_cast<std::uint32_t>(i);
    if (!std::isfinite(r)) {
      _wide.push_back(index);
      continue;
    }
    const std::int64_t x0 = cellOf(items[i].x - r);
    const std::int64_t x1 = cellOf(items[i].x + r);
    const std::int64_t y0 = cellOf(items[i].y - r);
    const std::int64_t y1 = cellOf(items[i].y + r);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMostCells) {
      _wide.push_back(index);
      continue;
    }
    const std::size_t first = _placed.size();
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
      for (std::int64_t cy = y0; cy <= y1; ++cy) {
        const std::uint32_t bucket = bucketOf(cx, cy);
        // Two cells of one item may share a bucket; the item is listed there once.
        bool listed = false;
        for (std::size_t k = first; k < _placed.size(); ++k) listed = listed || _placed[k].bucket == bucket;
        if (!listed) _placed.push_back({bucket, index});
      }
    }
  }
  if (_sortedRadii.empty()) return;
  // A counting sort by bucket that keeps the ascending order of indices in each.
  const std::size_t buckets = std::size_t{1} << _bucketBits;
  _bucketStart.assign(buckets + 1, 0);
  for (const Placed& p : _placed) ++_bucketStart[p.bucket + 1];
  for (std::size_t b = 0; b < buckets; ++b) _bucketStart[b + 1] += _bucketStart[b];
  _entries.resize(_placed.size());
  _fill.assign(_bucketStart.begin(), _bucketStart.end() - 1);
  for (const Placed& p : _placed) _entries[_fill[p.bucket]++] = p.index;
}
