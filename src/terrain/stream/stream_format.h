// The layout of the terrain stream file ("STRTH"): what the reader checks and the writer
// produces. All integers in the file are little-endian.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "terrain/terrain_block.h"

static_assert(std::endian::native == std::endian::little, "the stream file is read in place as little-endian");

inline constexpr char kMagic[5] = {'S', 'T', 'R', 'T', 'H'};
inline constexpr std::size_t kMagicSize = 5;
inline constexpr std::size_t kHeaderOffset = 5;
inline constexpr std::size_t kHeaderSize = 4128;
inline constexpr std::size_t kLevelCountOffset = kHeaderOffset + kHeaderSize;  // 4133
inline constexpr std::size_t kLevelRecordsOffset = kLevelCountOffset + 4;      // 4137
inline constexpr std::size_t kLevelRecordSize = 44;
inline constexpr std::size_t kBlockEntrySize = 8;

// Header fields, relative to the header's start.
inline constexpr std::size_t kHeaderVersion = 0;
inline constexpr std::size_t kHeaderTileShift = 4;
inline constexpr std::size_t kHeaderJpegTablesLength = 28;
inline constexpr std::size_t kHeaderJpegTables = 32;
inline constexpr std::size_t kMaxJpegTables = 4096;

inline constexpr std::uint32_t kVersion = 4;
// The tile size of the file is the block size (terrain/terrain_block.h).

inline constexpr int kMaxLevels = 64;
inline constexpr int kMaxLevelShift = 15;
inline constexpr int kShiftCount = kMaxLevelShift + 1;

// Level record fields.
inline constexpr std::size_t kLevelX0 = 0;
inline constexpr std::size_t kLevelY0 = 4;
inline constexpr std::size_t kLevelX1 = 8;
inline constexpr std::size_t kLevelY1 = 12;
inline constexpr std::size_t kLevelShift = 16;
inline constexpr std::size_t kLevelTableOffset = 20;
inline constexpr std::size_t kLevelHeightFlag = 24;
inline constexpr std::size_t kLevelUnread = 28;

inline std::uint32_t readU32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline std::int32_t readI32(const std::uint8_t* p) { return static_cast<std::int32_t>(readU32(p)); }
inline std::uint16_t readU16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void writeU32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
inline void writeU16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// The number of blocks along one side of a level: ceil(samples / 2^blockShift).
inline std::int64_t blocksAlong(std::int64_t fromSample, std::int64_t toSample, int blockShift) {
  const std::int64_t span = toSample - fromSample;
  if (span <= 0) return 0;
  return (span + (std::int64_t{1} << blockShift) - 1) >> blockShift;
}

