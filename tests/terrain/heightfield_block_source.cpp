/*
 * Serves terrain blocks computed from a sample function instead of read from a file. Height
 * queries go through blockAt, which settles the level and finds the block, and block builds it on
 * first use and keeps it in a map. Positions outside the world get the shared zero block.
 */
#include "terrain/heightfield_block_source.h"

#include <algorithm>


HeightfieldBlockSource::HeightfieldBlockSource(SampleFunction sample, float heightStretch, int sizeSamples,
                                               int finestShift)
    : _sample(std::move(sample)),
      _heightStretch(heightStretch),
      _sizeSamples(sizeSamples),
      _finestShift(std::clamp(finestShift, 0, 15)) {}

const std::uint8_t* HeightfieldBlockSource::block(int column, int row, int shift) {
  const int side = kTile << shift;
  if (column < 0 || row < 0 || column * side >= _sizeSamples || row * side >= _sizeSamples)
    return TerrainBlockView::zeroBlock();
  auto key = std::make_tuple(shift, column, row);
  auto found = _blocks.find(key);
  if (found != _blocks.end()) return found->second.data();
  std::vector<std::uint8_t> data(kBlockBytes);
  const TerrainBlockSpan out(data.data());
  for (int py = 0; py < kTile; ++py) {
    for (int px = 0; px < kTile; ++px) {
      // Coarser levels pick every 2^shift-th sample without averaging: at shift 2, pixel 3 of
      // column 0 reads x = 12.
      const HeightfieldSample s = _sample((column * kTile + px) << shift, (row * kTile + py) << shift);
      const int i = py * kTile + px;
      out.setColour(i, s.r, s.g, s.b);
      out.setRawHeight(i, s.rawHeight);
    }
  }
  // Map entries do not move when others are added, so returned pointers stay valid while the
  // source lives.
  return _blocks.emplace(key, std::move(data)).first->second.data();
}

const std::uint8_t* HeightfieldBlockSource::blockAt(int x, int y, int* levelShift) {
  // The level actually used is written back, because the caller needs it to index into the block.
  int shift = std::clamp(*levelShift, _finestShift, 15);
  *levelShift = shift;
  if (x < 0 || y < 0) return TerrainBlockView::zeroBlock();
  return block((x >> shift) >> kTileShift, (y >> shift) >> kTileShift, shift);
}

int HeightfieldBlockSource::heightAtLevel(int x, int y, int levelShift) {
  int shift = levelShift;
  const TerrainBlockView block(blockAt(x, y, &shift));
  if (x < 0 || y < 0) return 0;
  return block.height(TerrainBlockView::sampleIndex(x, y, shift), _heightStretch);
}

int HeightfieldBlockSource::heightAndNeighbours(int x, int y, int d, int* height, int* left, int* right, int* above,
                                                int* below) {
  int shift = _finestShift;
  const TerrainBlockView block(blockAt(x, y, &shift));
  if (x < 0 || y < 0 || x >= _sizeSamples || y >= _sizeSamples) {
    *height = *left = *right = *above = *below = 0;
    // Outside the world the returned level is 0, whatever the finest level is.
    return 0;
  }
  block.heightAndNeighbours(x, y, shift, d, _heightStretch, height, left, right, above, below);
  return shift;
}
