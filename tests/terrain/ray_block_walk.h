// The blocks a ray runs through, walked over a block source the way a column renderer
// would: the steps at which the ray enters a new block column or row, merged, and the block
// at the start and after every crossing. When the source answers from a coarser level the
// walk starts again at that level. Used by the stream tests and the streamed-flight
// benchmark to drive the stream like a renderer.
#pragma once

#include <cstdint>

#include "terrain/terrain_block_source.h"

namespace stream_test {

class RayBlockWalk {
 public:
  static constexpr int kMaxCrossingsPerAxis = 256;
  // The out arrays of blocksAlongRay: steps (both axes merged) and one block more.
  static constexpr int kMaxRaySteps = 2 * kMaxCrossingsPerAxis;
  static constexpr int kMaxRayBlocks = kMaxRaySteps + 1;

  // A point in full-resolution samples with 10 fraction bits.
  struct FixedPoint {
    int x = 0;
    int y = 0;
  };

  explicit RayBlockWalk(TerrainBlockSource& source) : _source(source) {}

  // Merged step indices into outSteps (at most kMaxRaySteps), blocks into outBlocks
  // (count + 1). Returns the count.
  int blocksAlongRay(FixedPoint start, FixedPoint end, int* outSteps, int first, int last, int stepX, int stepY,
                     const std::uint8_t** outBlocks) {
    int count = 0;
    // The level only ever grows during a walk; the bound is a guard, not a limit in practice.
    for (int pass = 0; pass <= 16; ++pass) {
      blockSide = kTile << levelShift;
      firstStep = first;
      lastStep = last;
      const int nx = crossings(start.x, end.x, stepX, xCrossings);
      const int ny = crossings(start.y, end.y, stepY, yCrossings);
      count = 0;
      int i = 0, j = 0;
      while (i < nx && j < ny) {
        if (xCrossings[i] < yCrossings[j]) {
          outSteps[count++] = xCrossings[i++];
        } else if (yCrossings[j] < xCrossings[i]) {
          outSteps[count++] = yCrossings[j++];
        } else {
          outSteps[count++] = xCrossings[i++];
          ++j;
        }
      }
      while (i < nx) outSteps[count++] = xCrossings[i++];
      while (j < ny) outSteps[count++] = yCrossings[j++];

      const int shiftBefore = levelShift;
      outBlocks[0] = _source.blockAt(start.x >> 10, start.y >> 10, &levelShift);
      for (int k = 0; k < count; ++k) {
        const std::int64_t t = std::int64_t{outSteps[k]} - first;
        const auto px = static_cast<int>((start.x + t * stepX) >> 10);
        const auto py = static_cast<int>((start.y + t * stepY) >> 10);
        outBlocks[k + 1] = _source.blockAt(px, py, &levelShift);
      }
      if (levelShift == shiftBefore) break;
    }
    return count;
  }

  int levelShift = 0;
  int blockSide = kTile;
  int firstStep = 0;
  int lastStep = 0;
  int xCrossings[kMaxCrossingsPerAxis] = {};
  int yCrossings[kMaxCrossingsPerAxis] = {};

 private:
  static std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) == (b < 0))) ? q + 1 : q;
  }

  int crossings(int start, int end, int step, int* out) const {
    const std::int64_t s = std::int64_t{kTile} << levelShift;
    const std::int64_t startColumn = (start / s) >> 10;
    const std::int64_t endColumn = (end / s) >> 10;
    int n = 0;
    if (startColumn == endColumn || step == 0 || (endColumn > startColumn) != (step > 0)) {
      out[n++] = firstStep;
      return n;
    }
    if (endColumn > startColumn) {
      for (std::int64_t b = startColumn + 1; b <= endColumn && n < kMaxCrossingsPerAxis; ++b)
        out[n++] = static_cast<int>(firstStep + ceilDiv(b * s * 1024 - start, step));
    } else {
      for (std::int64_t b = startColumn; b >= endColumn + 1 && n < kMaxCrossingsPerAxis; --b)
        out[n++] = static_cast<int>(firstStep + (b * s * 1024 - start) / step + 1);
    }
    return n;
  }

  TerrainBlockSource& _source;
};

}  // namespace stream_test
