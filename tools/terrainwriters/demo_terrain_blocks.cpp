/*
 * Serves terrain blocks computed on demand. blockAt finds the finest level that is allowed and
 * covers the point, makes the block on first request and keeps it in _blocks; the two height
 * queries go through it and read the sample at the level it reports back.
 */
#include "demo_terrain_blocks.h"

#include <algorithm>

#include "streamwriter/demo_terrain.h"

namespace terrainwriters {

DemoTerrainBlockSource::DemoTerrainBlockSource() : _levels(streamwriter::demoStreamLevels()) {
  std::stable_sort(_levels.begin(), _levels.end(),
                   [](const auto& a, const auto& b) { return a.levelShift < b.levelShift; });
}

const std::uint8_t* DemoTerrainBlockSource::blockAt(int x, int y, int* levelShift) {
  for (std::size_t i = 0; i < _levels.size(); ++i) {
    const auto& level = _levels[i];
    // levelShift is the finest level accepted on entry and the level found on return.
    if (level.levelShift < *levelShift) continue;
    if (x < level.x0 || x >= level.x1 || y < level.y0 || y >= level.y1) continue;
    // For a 128-sample block at shift 0 with x0 = 262144, x = 262400 gives 256 >> 7, column 2.
    const int column = (x - level.x0) >> level.blockShift(), row = (y - level.y0) >> level.blockShift();
    // Keyed by level index, as two levels may share a shift.
    auto key = std::make_tuple(static_cast<int>(i), column, row);
    auto found = _blocks.find(key);
    if (found == _blocks.end()) {
      streamwriter::Tile tile;
      tile.rgb.resize(kColourBytes);
      tile.heights.resize(kTileSamples);
      streamwriter::demoTile(level, column, row, tile);
      // Colours fill the front of the block; the resize to kBlockBytes adds the room for the
      // heights.
      std::vector<std::uint8_t> data(tile.rgb);
      data.resize(kBlockBytes);
      const TerrainBlockSpan out(data.data());
      for (std::size_t s = 0; s < tile.heights.size(); ++s) out.setRawHeight(static_cast<int>(s), tile.heights[s]);
      // Map entries do not move when others are added, so pointers returned earlier stay valid.
      found = _blocks.emplace(key, std::move(data)).first;
    }
    *levelShift = level.levelShift;
    return found->second.data();
  }
  return TerrainBlockView::zeroBlock();
}

int DemoTerrainBlockSource::heightAtLevel(int x, int y, int levelShift) {
  int shift = levelShift;
  const TerrainBlockView block(blockAt(x, y, &shift));
  return block.height(TerrainBlockView::sampleIndex(x, y, shift), static_cast<float>(demoterrain::kHeightStretch));
}

int DemoTerrainBlockSource::heightAndNeighbours(int x, int y, int d, int* height, int* left, int* right, int* above,
                                                int* below) {
  int shift = 0;
  const TerrainBlockView block(blockAt(x, y, &shift));
  block.heightAndNeighbours(x, y, shift, d, static_cast<float>(demoterrain::kHeightStretch), height, left, right,
                            above, below);
  return shift;
}

DemoTerrainBlockSource& demoTerrain() {
  static DemoTerrainBlockSource source;
  return source;
}

}  // namespace terrainwriters
