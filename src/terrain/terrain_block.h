// A decoded terrain block: kTile x kTile samples, first the colour rows (3 bytes a sample,
// red, green, blue), then the 16-bit little-endian heights. The tile size is defined here
// and nowhere else; the stream file, the stream's decoding and lookup, the block sources
// and the height queries all read blocks through TerrainBlockView.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/kov_assert.h"

static_assert(std::endian::native == std::endian::little, "block heights are read in place as little-endian");

inline constexpr int kTileShift = 7;
inline constexpr int kTile = 1 << kTileShift;  // 128 samples a side
inline constexpr std::size_t kTileSamples = static_cast<std::size_t>(kTile) * kTile;
inline constexpr std::size_t kColourBytes = 3 * kTileSamples;  // 49,152
inline constexpr std::size_t kHeightBytes = 2 * kTileSamples;  // 32,768
inline constexpr std::size_t kBlockBytes = 5 * kTileSamples;   // 81,920

class TerrainBlockView {
 public:
  static constexpr int kLast = kTile - 1;

  explicit TerrainBlockView(const std::uint8_t* data) : _data(data) { KOV_ASSERT(data != nullptr); }

  // The all-zero block that stands in for any block that cannot be given.
  static const std::uint8_t* zeroBlock() {
    static const std::array<std::uint8_t, kBlockBytes> kZero{};
    return kZero.data();
  }

  // The sample of full-resolution point (x, y) in a block of the level shift.
  static int sampleIndex(int x, int y, int levelShift) {
    return (((y >> levelShift) & kLast) << kTileShift) + ((x >> levelShift) & kLast);
  }
  // The same for a point with 10 fraction bits.
  static int fixedSampleIndex(std::int32_t u, std::int32_t v, int levelShift) {
    return (((v >> (levelShift + 10)) & kLast) << kTileShift) + ((u >> (levelShift + 10)) & kLast);
  }

  const std::uint8_t* data() const { return _data; }
  const std::uint8_t* colour(int index) const { return _data + 3 * static_cast<std::size_t>(index); }
  std::uint16_t rawHeight(int index) const {
    KOV_ASSERT(index >= 0 && static_cast<std::size_t>(index) < kTileSamples);
    std::uint16_t v;
    std::memcpy(&v, _data + kColourBytes + 2 * static_cast<std::size_t>(index), 2);
    return v;
  }
  std::uint16_t rawHeight(int row, int column) const { return rawHeight(row * kTile + column); }
  // In grid height units: the raw sample divided by the height stretch, truncated.
  int height(int index, float heightStretch) const {
    return static_cast<int>(static_cast<float>(rawHeight(index)) / heightStretch);
  }

  // The height at the sample of full-resolution point (x, y) in a block of the level shift
  // and the four samples d away from it, each held at the block's edge; d is held to
  // 0..kLast. In grid height units.
  void heightAndNeighbours(int x, int y, int levelShift, int d, float heightStretch, int* height, int* left,
                           int* right, int* above, int* below) const {
    d = d < 0 ? 0 : (d > kLast ? kLast : d);
    const int px = (x >> levelShift) & kLast, py = (y >> levelShift) & kLast;
    auto at = [&](int r, int c) { return this->height(r * kTile + c, heightStretch); };
    *height = at(py, px);
    *left = at(py, px - d < 0 ? 0 : px - d);
    *right = at(py, px + d > kLast ? kLast : px + d);
    *above = at(py - d < 0 ? 0 : py - d, px);
    *below = at(py + d > kLast ? kLast : py + d, px);
  }

 private:
  const std::uint8_t* _data;
};

// The writing side of a block, for those who build one (decoding, magnifying, deriving
// heights, computed sources).
class TerrainBlockSpan {
 public:
  explicit TerrainBlockSpan(std::uint8_t* data) : _data(data) { KOV_ASSERT(data != nullptr); }

  TerrainBlockView view() const { return TerrainBlockView(_data); }
  std::uint8_t* data() const { return _data; }
  void setColour(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    std::uint8_t* c = _data + 3 * static_cast<std::size_t>(index);
    c[0] = r;
    c[1] = g;
    c[2] = b;
  }
  void setRawHeight(int index, std::uint16_t raw) const {
    std::memcpy(_data + kColourBytes + 2 * static_cast<std::size_t>(index), &raw, 2);
  }
  // The heights as 16-bit samples; block storage is at least 2-byte aligned.
  std::uint16_t* heights() const { return reinterpret_cast<std::uint16_t*>(_data + kColourBytes); }

 private:
  std::uint8_t* _data;
};
