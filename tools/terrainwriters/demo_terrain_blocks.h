// The demo world's terrain as a block source for tests and benchmarks: the blocks of the demo
// stream's levels, made on first use from the same demo terrain function the stream file
// is written from, and kept for the whole test run.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "streamwriter/demo_stream.h"
#include "terrain/terrain_block_source.h"

namespace terrainwriters {

class DemoTerrainBlockSource final : public TerrainBlockSource {
 public:
  DemoTerrainBlockSource();

  const std::uint8_t* blockAt(int x, int y, int* levelShift) override;
  int heightAtLevel(int x, int y, int levelShift) override;
  int heightAndNeighbours(int x, int y, int d, int* height, int* left, int* right, int* above, int* below) override;

 private:
  std::vector<streamwriter::LevelLayout> _levels;  // finest first
  std::map<std::tuple<int, int, int>, std::vector<std::uint8_t>> _blocks;
};

// The one demo source of the test run.
DemoTerrainBlockSource& demoTerrain();

}  // namespace terrainwriters
