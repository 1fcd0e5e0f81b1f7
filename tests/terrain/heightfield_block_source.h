// A block source computed from a height and colour function of the full-resolution sample
// grid: every level is present, blocks are built on first use and kept. The tests' analytic
// and flat terrains.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "terrain/terrain_block_source.h"


struct HeightfieldSample {
  std::uint16_t rawHeight = 0;
  std::uint8_t r = 0, g = 0, b = 0;
};

class HeightfieldBlockSource final : public TerrainBlockSource {
 public:
  using SampleFunction = std::function<HeightfieldSample(int x, int y)>;

  // heightStretch turns raw samples into grid height units; sizeSamples bounds the world
  // (outside it the zero block answers); finestShift is the finest level held.
  HeightfieldBlockSource(SampleFunction sample, float heightStretch, int sizeSamples, int finestShift = 0);

  const std::uint8_t* blockAt(int x, int y, int* levelShift) override;
  int heightAtLevel(int x, int y, int levelShift) override;
  int heightAndNeighbours(int x, int y, int d, int* height, int* left, int* right, int* above, int* below) override;

  std::size_t blocksBuilt() const { return _blocks.size(); }

 private:
  const std::uint8_t* block(int column, int row, int shift);

  SampleFunction _sample;
  float _heightStretch;
  int _sizeSamples;
  int _finestShift;
  std::map<std::tuple<int, int, int>, std::vector<std::uint8_t>> _blocks;
};

