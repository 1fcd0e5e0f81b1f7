/*
 * Serves terrain colours and heights in square blocks, built on first request from a sample
 * callback and then kept under their level shift, column and row. The point lookups go through
 * blockAt, which settles the level and picks the block, and then index into its bytes. Block
 * requests off the map share one block of zeros instead of creating entries.
 */
#include "terrain/render/heightfield_block_source.h"

#include <algorithm>

namespace terrain {

HeightfieldBlockSource::HeightfieldBlockSource(SampleFunction sample, float heightStretch, int sizeSamples,
                                               int finestShift)
    : sample_(std::move(sample)),
      heightStretch_(heightStretch),
      sizeSamples_(sizeSamples),
      finestShift_(std::clamp(finestShift, 0, 15)),
      zeroBlock_(kBlockBytes, 0) {}

const std::uint8_t* HeightfieldBlockSource::block(int column, int row, int shift) {
  const int side = kTileSamples << shift;
  // Only the block's origin is tested, so a block straddling the map edge is still built and the
  // callback gets coordinates past sizeSamples_. With 128-sample tiles, size 1000 and shift 0,
  // column 7 starts at 896 and samples up to 1023.
  if (column < 0 || row < 0 || column * side >= sizeSamples_ || row * side >= sizeSamples_) return zeroBlock_.data();
  auto key = std::make_tuple(shift, column, row);
  auto found = blocks_.find(key);
  if (found != blocks_.end()) return found->second.data();
  std::vector<std::uint8_t> data(kBlockBytes);
  for (int py = 0; py < kTileSamples; ++py) {
    for (int px = 0; px < kTileSamples; ++px) {
      const HeightfieldSample s = sample_((column * kTileSamples + px) << shift, (row * kTileSamples + py) << shift);
      const std::size_t i = static_cast<std::size_t>(py * kTileSamples + px);
      data[3 * i] = s.r;
      data[3 * i + 1] = s.g;
      data[3 * i + 2] = s.b;
      data[kBlockColourBytes + 2 * i] = static_cast<std::uint8_t>(s.rawHeight & 0xFF);
      data[kBlockColourBytes + 2 * i + 1] = static_cast<std::uint8_t>(s.rawHeight >> 8);
    }
  }
  return blocks_.emplace(key, std::move(data)).first->second.data();
}

const std::uint8_t* HeightfieldBlockSource::blockAt(int x, int y, int* levelShift) {
  int shift = std::clamp(*levelShift, finestShift_, 15);
  *levelShift = shift;
  if (x < 0 || y < 0) return zeroBlock_.data();
  // At shift 1, x = 300 becomes 150: column 1, sample 22. The 7 here and the 127 masks below need
  // kTileSamples to be 128.
  return block((x >> shift) >> 7, (y >> shift) >> 7, shift);
}

int HeightfieldBlockSource::heightAtLevel(int x, int y, int levelShift) {
  int shift = levelShift;
  // This must precede the indexing, because blockAt may clamp shift and the index has to match the
  // level of the returned block.
  const std::uint8_t* data = blockAt(x, y, &shift);
  if (x < 0 || y < 0) return 0;
  return scaled(blockRawHeight(data, (((y >> shift) & 127) << 7) + ((x >> shift) & 127)));
}

int HeightfieldBlockSource::heightAndNeighbours(int x, int y, int d, int* height, int* left, int* right, int* above,
                                                int* below) {
  int shift = finestShift_;
  const std::uint8_t* data = blockAt(x, y, &shift);
  if (x < 0 || y < 0 || x >= sizeSamples_ || y >= sizeSamples_) {
    *height = *left = *right = *above = *below = 0;
    return 0;
  }
  blockHeightAndNeighbours(data, x, y, shift, d, heightStretch_, height, left, right, above, below);
  return shift;
}

}  // namespace terrain
