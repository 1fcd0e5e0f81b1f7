#include "terrain/heightfield_block_source.h"

#include <algorithm>


HeightfieldBlockSource::HeightfieldBlockSource(SampleFunction sample, float heightStretch, int sizeSamples,
                                               int finestShift)
    : _sample(std::move(sample)),
      _heightStretch(heightStretch),
      _sizeSamples(sizeSamples),
      _finestShift(std::clamp(finestShift, 0, 15)),
      _zeroBlock(kBlockBytes, 0) {}

const std::uint8_t* HeightfieldBlockSource::block(int column, int row, int shift) {
  const int side = kTile << shift;
  if (column < 0 || row < 0 || column * side >= _sizeSamples || row * side >= _sizeSamples) return _zeroBlock.data();
  auto key = std::make_tuple(shift, column, row);
  auto found = _blocks.find(key);
  if (found != _blocks.end()) return found->second.data();
  std::vector<std::uint8_t> data(kBlockBytes);
  for (int py = 0; py < kTile; ++py) {
    for (int px = 0; px < kTile; ++px) {
      const HeightfieldSample s = _sample((column * kTile + px) << shift, (row * kTile + py) << shift);
      const std::size_t i = static_cast<std::size_t>(py * kTile + px);
      data[3 * i] = s.r;
      data[3 * i + 1] = s.g;
      data[3 * i + 2] = s.b;
      data[kBlockColourBytes + 2 * i] = static_cast<std::uint8_t>(s.rawHeight & 0xFF);
      data[kBlockColourBytes + 2 * i + 1] = static_cast<std::uint8_t>(s.rawHeight >> 8);
    }
  }
  return _blocks.emplace(key, std::move(data)).first->second.data();
}

const std::uint8_t* HeightfieldBlockSource::blockAt(int x, int y, int* levelShift) {
  int shift = std::clamp(*levelShift, _finestShift, 15);
  *levelShift = shift;
  if (x < 0 || y < 0) return _zeroBlock.data();
  return block((x >> shift) >> 7, (y >> shift) >> 7, shift);
}

int HeightfieldBlockSource::heightAtLevel(int x, int y, int levelShift) {
  int shift = levelShift;
  const std::uint8_t* data = blockAt(x, y, &shift);
  if (x < 0 || y < 0) return 0;
  return scaled(blockRawHeight(data, (((y >> shift) & 127) << 7) + ((x >> shift) & 127)));
}

int HeightfieldBlockSource::heightAndNeighbours(int x, int y, int d, int* height, int* left, int* right, int* above,
                                                int* below) {
  int shift = _finestShift;
  const std::uint8_t* data = blockAt(x, y, &shift);
  if (x < 0 || y < 0 || x >= _sizeSamples || y >= _sizeSamples) {
    *height = *left = *right = *above = *below = 0;
    return 0;
  }
  blockHeightAndNeighbours(data, x, y, shift, d, _heightStretch, height, left, right, above, below);
  return shift;
}

