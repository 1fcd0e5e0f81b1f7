// Small stream files made with our writer, an in-memory sector source that counts its
// reads, and helpers to open a manager over them.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "streamwriter/stream_writer.h"
#include "terrain/stream/sector_file_reader.h"
#include "terrain/stream/stream_manager.h"

namespace stream_test {

struct ReadCall {
  std::uint64_t offset;
  std::size_t length;
};

// A file in memory. Reads are recorded; failAfter makes every read past that count fail.
class MemorySource final : public SectorSource {
 public:
  MemorySource(std::vector<std::uint8_t> bytes, std::uint32_t sector, std::vector<ReadCall>* log = nullptr)
      : _bytes(std::move(bytes)), _sector(sector), _log(log) {}
  std::uint32_t sectorSize() const override { return _sector; }
  std::uint64_t fileSize() const override { return _bytes.size(); }
  bool readAt(std::uint64_t offset, void* destination, std::size_t length, std::size_t& bytesRead) override {
    if (_log) _log->push_back({offset, length});
    bytesRead = 0;
    if (failAfter >= 0 && static_cast<int>(_log ? _log->size() : 0) > failAfter) return false;
    if (offset >= _bytes.size()) return true;
    bytesRead = std::min<std::size_t>(length, _bytes.size() - offset);
    std::memcpy(destination, _bytes.data() + offset, bytesRead);
    return true;
  }
  int failAfter = -1;

 private:
  std::vector<std::uint8_t> _bytes;
  std::uint32_t _sector;
  std::vector<ReadCall>* _log;
};

inline std::unique_ptr<SectorSource> memorySource(std::vector<std::uint8_t> bytes, std::uint32_t sector = 512) {
  return std::make_unique<MemorySource>(std::move(bytes), sector);
}

// The grey value and raw height base of block (column, row) of a level, so every block of
// a test file can be told from the others.
inline std::uint8_t greyOf(int levelShift, int column, int row) {
  return static_cast<std::uint8_t>(40 + levelShift * 40 + row * 16 + column * 4);
}
inline std::uint16_t heightBaseOf(int levelShift, int column, int row) {
  return static_cast<std::uint16_t>(10000 + levelShift * 1000 + row * 100 + column * 10);
}

// Flat grey tiles (exact through JPEG) with heights base + sample column + sample row.
inline void greyTile(const streamwriter::LevelLayout& level, int column, int row, streamwriter::Tile& tile) {
  std::memset(tile.rgb.data(), greyOf(level.levelShift, column, row), tile.rgb.size());
  const std::uint16_t base = heightBaseOf(level.levelShift, column, row);
  for (std::size_t i = 0; i < tile.heights.size(); ++i)
    tile.heights[i] = static_cast<std::uint16_t>(base + i % kTile + i / kTile);
}

inline std::vector<std::uint8_t> writeFile(const std::vector<streamwriter::LevelLayout>& levels, int quality = 100,
                                           const streamwriter::StreamFileWriter::TileSource& source = {}) {
  streamwriter::StreamFileWriter writer(quality, 2);
  for (const auto& level : levels) {
    auto tiles = source ? source : [&](int c, int r, streamwriter::Tile& t) { greyTile(level, c, r, t); };
    if (!writer.addLevel(level, tiles)) return {};
  }
  return writer.bytes();
}

// Two levels of 2 x 2 blocks: shift 1 over [0, 512)^2 with heights, and shift 0 over
// [0, 256)^2, with or without heights of its own.
inline std::vector<streamwriter::LevelLayout> tinyLevels(int fineHeightFlag = 1) {
  return {{0, 0, 512, 512, 1, 1}, {0, 0, 256, 256, 0, fineHeightFlag}};
}
inline std::vector<std::uint8_t> tinyFile(int fineHeightFlag = 1) { return writeFile(tinyLevels(fineHeightFlag)); }

inline StreamSettings smallSettings() {
  StreamSettings s;
  s.compressedBlocksMem = 2000000;
  s.decompressedBlocksMem = 40 * static_cast<int>(kBlockBytes);
  s.decompressBytesPerFrame = 1 << 30;
  s.readBytesPerCycle = 1 << 30;
  s.predictionDistance.fill(128);  // one block around the viewer
  return s;
}

// Runs the reader's cycles until it finds nothing more to do.
inline void drainReader(StreamManager& manager) {
  for (int i = 0; i < 10000 && manager.readerCycle(); ++i) {
  }
}

inline std::uint16_t heightAt(const std::uint8_t* block, int sampleColumn, int sampleRow) {
  return TerrainBlockView(block).rawHeight(sampleRow, sampleColumn);
}

}  // namespace stream_test
