// The terrain stream as the renderer's block source: blocks through the stream's lookup
// (the zero block where it has none), heights and the viewer through BXStream.
#pragma once

#include "terrain/engine/lod_table.h"
#include "terrain/terrain_block_source.h"


class StreamBlockSource final : public TerrainBlockSource {
 public:
  explicit StreamBlockSource(const LodTable& lod) : _lod(lod) {}

  const std::uint8_t* blockAt(int x, int y, int* levelShift) override;
  int heightAtLevel(int x, int y, int levelShift) override;
  int heightAndNeighbours(int x, int y, int d, int* height, int* left, int* right, int* above, int* below) override;
  int loadedHeight(int x, int y) override;
  int streamedHeight(int x, int y) override;
  int jumpTo(int x, int y) override;
  void updateViewer(float column, float row, float height) override;
  void setFrameLevels(int nearLevel, int farLevel) override;
  void invalidate() override;

 private:
  const LodTable& _lod;
};

