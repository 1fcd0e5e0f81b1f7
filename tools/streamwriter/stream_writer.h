// Writes terrain stream files ("STRTH", version 4, 128-sample tiles): the header with the
// shared JPEG tables, level records, block tables, abbreviated JPEG colour tiles and LZO1X
// row-delta height tiles.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "terrain/stream/stream_format.h"

namespace streamwriter {

// One block before encoding: 128 x 128 RGB pixels and, unless empty, 128 x 128 heights.
struct Tile {
  std::vector<std::uint8_t> rgb;
  std::vector<std::uint16_t> heights;
};

struct LevelLayout {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  int levelShift = 0;
  // Non-zero: the level carries heights and may serve as a parent. Zero: its blocks carry
  // no heights and borrow them from a coarser level.
  int heightFlag = 1;

  int blockShift() const { return kTileShift + levelShift; }
  int blocksWide() const { return static_cast<int>(blocksAlong(x0, x1, blockShift())); }
  int blocksHigh() const { return static_cast<int>(blocksAlong(y0, y1, blockShift())); }
};

// Abbreviated JPEG colour tiles that share one tables-only stream.
class ColourTileEncoder {
 public:
  explicit ColourTileEncoder(int quality);
  ~ColourTileEncoder();
  ColourTileEncoder(const ColourTileEncoder&) = delete;
  ColourTileEncoder& operator=(const ColourTileEncoder&) = delete;

  // The tables-only stream (quantisation and Huffman tables) the tiles rely on.
  std::vector<std::uint8_t> tables();
  // One tile of side x side RGB pixels without tables; empty on failure.
  std::vector<std::uint8_t> encode(const std::uint8_t* rgb, int side);

 private:
  struct State;
  std::unique_ptr<State> _state;
};

// LZO1X-1 of the heights with every row stored as its first sample and left deltas.
std::vector<std::uint8_t> encodeHeightTile(const std::uint16_t* heights, int side);

class StreamFileWriter {
 public:
  // Fills the tile of block (column, row) of a level; rgb and heights come sized. Called
  // from several threads at once, so it must not change shared state.
  using TileSource = std::function<void(int column, int row, Tile& tile)>;

  explicit StreamFileWriter(int jpegQuality = 75, int threads = 0);

  // Encodes every block of a level at once. False when a tile does not fit the format.
  bool addLevel(const LevelLayout& layout, const TileSource& source);
  // Several levels with one source, encoded together (keeps every thread busy).
  using LevelTileSource = std::function<void(const LevelLayout& level, int column, int row, Tile& tile)>;
  bool addLevels(const std::vector<LevelLayout>& layouts, const LevelTileSource& source);
  // The whole file.
  std::vector<std::uint8_t> bytes() const;
  bool writeTo(const std::filesystem::path& path) const;
  int levelCount() const { return static_cast<int>(_levels.size()); }

 private:
  struct Block {
    std::vector<std::uint8_t> colour;
    std::vector<std::uint8_t> heights;
  };
  struct Level {
    LevelLayout layout;
    std::vector<Block> blocks;
  };
  int _quality;
  int _threads;
  std::vector<std::uint8_t> _tables;
  std::vector<Level> _levels;
};

// Where the parts of a written file lie, for tests that corrupt them.
std::size_t levelRecordOffset(int level);
std::uint32_t levelTableOffset(const std::vector<std::uint8_t>& file, int level);

}  // namespace streamwriter
