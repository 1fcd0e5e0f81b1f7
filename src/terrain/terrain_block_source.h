// What the software terrain renderer and the height queries need of the terrain stream:
// decoded blocks (terrain_block.h) by full-resolution sample
// and level shift, and height samples in whole grid height units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "terrain/terrain_block.h"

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

  // Once per frame, before drawing: the camera's grid position and the level of detail at
  // distance zero; and after the sweep, the levels of the nearest and the farthest row.
  virtual void updateViewer(float /*column*/, float /*row*/, float /*height*/, int /*levelAtDistanceZero*/) {}
  virtual void setFrameLevels(int /*nearLevel*/, int /*farLevel*/) {}
  // The next viewer update reloads everything.
  virtual void invalidate() {}
};

