// What the software terrain renderer and the height queries need of the terrain stream:
// decoded 128 x 128 blocks (colour bytes, then 16-bit heights) by full-resolution sample
// and level shift, and height samples in whole grid height units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "terrain/stream/stream_format.h"

inline constexpr std::size_t kBlockColourBytes = kColourBytes;

// The index of grid point (u, v) (grid units times 1024) in a block of the level shift.
inline int blockSampleIndex(std::int32_t u, std::int32_t v, int levelShift) {
  return (((v >> (levelShift + 10)) & 127) << 7) + ((u >> (levelShift + 10)) & 127);
}

inline std::uint16_t blockRawHeight(const std::uint8_t* block, int index) {
  const std::uint8_t* p = block + kBlockColourBytes + 2 * static_cast<std::size_t>(index);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The height at the sample of full-resolution point (x, y) in a block of the level shift and
// the four samples d away from it, each held at the block's edge; in grid height units (raw
// sample / height stretch, truncated).
inline void blockHeightAndNeighbours(const std::uint8_t* block, int x, int y, int levelShift, int d, float heightStretch,
                                     int* height, int* left, int* right, int* above, int* below) {
  constexpr int kLast = kTile - 1;
  d = d < 0 ? 0 : (d > kLast ? kLast : d);
  const int px = (x >> levelShift) & kLast, py = (y >> levelShift) & kLast;
  auto at = [&](int r, int c) {
    return static_cast<int>(static_cast<float>(blockRawHeight(block, r * kTile + c)) / heightStretch);
  };
  *height = at(py, px);
  *left = at(py, px - d < 0 ? 0 : px - d);
  *right = at(py, px + d > kLast ? kLast : px + d);
  *above = at(py - d < 0 ? 0 : py - d, px);
  *below = at(py + d > kLast ? kLast : py + d, px);
}

class TerrainBlockSource {
 public:
  virtual ~TerrainBlockSource() = default;

  // The decoded block covering full-resolution sample (x, y), asked for at *levelShift; the
  // shift of the block given back is written there (it may be coarser). Never null: where
  // nothing can be given, an all-zero block answers.
  virtual const std::uint8_t* blockAt(int x, int y, int* levelShift) = 0;

  // Height samples in grid height units (raw sample / height stretch, truncated).
  virtual int heightAtLevel(int x, int y, int levelShift) = 0;
  // The sample at (x, y) and the four at distance d inside the same block; returns the
  // block's shift (0 when none, every output 0).
  virtual int heightAndNeighbours(int x, int y, int d, int* height, int* left, int* right, int* above,
                                  int* below) = 0;
  virtual int loadedHeight(int x, int y) { return heightAtLevel(x, y, 3); }
  virtual int streamedHeight(int x, int y) { return heightAtLevel(x, y, 3); }
  // Brings the stream to the point, then reads its height.
  virtual int jumpTo(int x, int y) { return loadedHeight(x, y); }

  // Once per frame, before drawing: the camera's grid position; and after the sweep, the
  // levels of the nearest and the farthest row.
  virtual void updateViewer(float /*column*/, float /*row*/, float /*height*/) {}
  virtual void setFrameLevels(int /*nearLevel*/, int /*farLevel*/) {}
  // The next viewer update reloads everything.
  virtual void invalidate() {}
};

