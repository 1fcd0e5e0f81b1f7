/*
 * Builds stream files in memory, opens them with a StreamManager and checks which are accepted and
 * what the manager then holds. Sound files show how levels are sorted, linked to parents and found
 * by shift. Spoiled ones, damaged from a table of edits or at random, go through the same open
 * call and then through lookups, so both the refusal and the state left behind are tested. Level
 * numbers have two meanings here: the writer's helpers count records in file order, while the
 * manager counts levels sorted coarsest first.
 */
#include <gtest/gtest.h>

#include <functional>

#include "terrain/stream_test_support.h"

namespace {

using namespace stream_test;
using streamwriter::LevelLayout;
using streamwriter::levelRecordOffset;
using streamwriter::levelTableOffset;

// The bytes come in by value, so a caller can pass a temporary or keep its own copy. The result is
// that of open: 1 for success, 0 for a refused file.
int openBytes(StreamManager& manager, std::vector<std::uint8_t> bytes, const StreamSettings& settings = smallSettings()) {
  return manager.open(memorySource(std::move(bytes)), settings);
}

TEST(StreamFile, TinyFileOpensWithSortedLevelsAndTheCoarsestDecoded) {
  StreamManager manager;
  ASSERT_EQ(openBytes(manager, tinyFile(0)), 1);
  ASSERT_EQ(manager.levelCount(), 2);
  const StreamLevel& coarse = manager.level(0);
  const StreamLevel& fine = manager.level(1);
  EXPECT_EQ(coarse.levelShift, 1);
  EXPECT_EQ(fine.levelShift, 0);
  EXPECT_EQ(coarse.width, 2);
  EXPECT_EQ(coarse.height, 2);
  EXPECT_EQ(coarse.decodedCount, 4);
  // Opening decodes the coarsest level only; blocks of the fine level wait until an update asks
  // for them.
  EXPECT_EQ(fine.decodedCount + fine.compressedCount, 0);
  EXPECT_EQ(fine.parent, &coarse);
  EXPECT_EQ(coarse.parent, nullptr);
  // levelByShift answers with the level of that shift or else the next coarser one, so a shift
  // beyond the coarsest has no answer.
  EXPECT_EQ(manager.levelByShift(0), 1);
  EXPECT_EQ(manager.levelByShift(1), 0);
  EXPECT_EQ(manager.levelByShift(2), -1);

  // The decoded coarsest blocks hold their colour and heights.
  int shift = 1;
  // A block of shift 1 spans 128 << 1 = 256 samples, so x = 300 falls in column 1 and y = 10 in
  // row 0.
  const std::uint8_t* block = manager.findLoadedBlock(300, 10, &shift);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(shift, 1);
  EXPECT_EQ(block[0], greyOf(1, 1, 0));
  // Heights rise by one per column and per row from the block's base: 5 + 3 = 8.
  EXPECT_EQ(heightAt(block, 5, 3), heightBaseOf(1, 1, 0) + 8);

  manager.close();
  EXPECT_FALSE(manager.isOpen());
  EXPECT_EQ(manager.levelByShift(1), -1);
}

TEST(StreamFile, LevelGeometryOrderingAndParents) {
  StreamManager manager;
  // 300 x 100 samples at shift 0 is 3 x 1 blocks; shifts 6, 4, 2; two levels of shift 2.
  const std::vector<LevelLayout> levels = {
      {0, 0, 300, 100, 0, 0},        {0, 0, 1 << 14, 1 << 14, 6, 1}, {0, 0, 4096, 4096, 4, 1},
      {0, 0, 1024, 1024, 2, 1},      {0, 0, 512, 512, 2, 0},
      {-128, 0, 128, 128, 0, 0},  // sticks out of every coarser level on the left
  };
  ASSERT_EQ(openBytes(manager, writeFile(levels, 50)), 1);
  ASSERT_EQ(manager.levelCount(), 6);
  // Coarser levels come first; levels of one shift follow the order of their tables in the file.
  for (int i = 0; i + 1 < manager.levelCount(); ++i) {
    const StreamLevel& a = manager.level(i);
    const StreamLevel& b = manager.level(i + 1);
    EXPECT_TRUE(a.levelShift > b.levelShift || (a.levelShift == b.levelShift && a.tableOffset < b.tableOffset));
  }
  // Turns the index found into that level's shift; -1 has to be caught first, as it is no valid
  // index.
  auto shiftAt = [&](int k) { return manager.levelByShift(k) < 0 ? -1 : manager.level(manager.levelByShift(k)).levelShift; };
  EXPECT_EQ(shiftAt(3), 4);
  EXPECT_EQ(shiftAt(5), 6);
  EXPECT_EQ(manager.levelByShift(7), -1);
  // Of the two shift-2 levels the later one in the file is named.
  const StreamLevel& named = manager.level(manager.levelByShift(2));
  // The limit 512 and the height flag 0 tell the second shift-2 layout from the 1,024-wide one
  // written before it.
  EXPECT_EQ(named.x1, 512);
  EXPECT_EQ(named.heightFlag, 0);
  // Parents come from coarser shifts only, never from a sibling of the same shift.
  ASSERT_NE(named.parent, nullptr);
  EXPECT_EQ(named.parent->levelShift, 4);
  for (int i = 0; i < manager.levelCount(); ++i) {
    const StreamLevel& l = manager.level(i);
    // 300 samples make 300 / 128 = 2.3 blocks, rounded up to three columns; 100 samples fit in one
    // row.
    if (l.levelShift == 0 && l.x0 == 0) {
      EXPECT_EQ(l.width, 3);
      EXPECT_EQ(l.height, 1);
      ASSERT_NE(l.parent, nullptr);
      EXPECT_EQ(l.parent->levelShift, 2);
    }
    // Every coarser level starts at x = 0 and overlaps this one only in part, which is not enough
    // to be its parent.
    if (l.x0 == -128) {
      EXPECT_EQ(l.parent, nullptr);
    }
  }
}

TEST(StreamFile, TooFewDecodedSlotsOrNoHeapFailTheOpen) {
  StreamManager manager;
  StreamSettings settings = smallSettings();
  // 150,000 / 81,920 leaves room for one whole slot, and the pool needs at least two.
  settings.decompressedBlocksMem = 150000;  // one 81,920-byte slot
  EXPECT_EQ(openBytes(manager, tinyFile(), settings), 0);
  settings = smallSettings();
  // An empty heap already fails the open; one that is merely too small for a block does not, its
  // requests just stay queued.
  settings.compressedBlocksMem = 0;
  EXPECT_EQ(openBytes(manager, tinyFile(), settings), 0);
  EXPECT_FALSE(manager.isOpen());
}

// One way of spoiling the tiny file per row; every one must be refused, none may crash.
struct Corruption {
  const char* what;
  // Edits the row's own copy in place and may also shorten it.
  std::function<void(std::vector<std::uint8_t>&)> apply;
};

// The offset counts from the start of the file and is not checked, so it must lie inside.
void putU32(std::vector<std::uint8_t>& f, std::size_t offset, std::uint32_t v) { writeU32(f.data() + offset, v); }
// The level is a record number in file order; the tiny file has shift 1 in record 0 and shift 0 in
// record 1.
void putLevelField(std::vector<std::uint8_t>& f, int level, std::size_t field, std::uint32_t v) {
  putU32(f, levelRecordOffset(level) + field, v);
}
std::size_t firstEntry(const std::vector<std::uint8_t>& f, int level) { return levelTableOffset(f, level); }

TEST(StreamFile, MalformedFilesAreRefused) {
  const std::vector<Corruption> table = {
      {"magic", [](auto& f) { f[4] = 'X'; }},
      {"version 3", [](auto& f) { putU32(f, kHeaderOffset + kHeaderVersion, 3); }},
      {"tile shift 6", [](auto& f) { putU32(f, kHeaderOffset + kHeaderTileShift, 6); }},
      {"tile shift 8", [](auto& f) { putU32(f, kHeaderOffset + kHeaderTileShift, 8); }},
      {"tables longer than 4096", [](auto& f) { putU32(f, kHeaderOffset + kHeaderJpegTablesLength, 4097); }},
      {"no tables", [](auto& f) { putU32(f, kHeaderOffset + kHeaderJpegTablesLength, 0); }},
      {"garbage tables", [](auto& f) { std::fill_n(f.begin() + kHeaderOffset + kHeaderJpegTables, 64, 0x11); }},
      {"65 levels", [](auto& f) { putU32(f, kLevelCountOffset, 65); }},
      {"no levels", [](auto& f) { putU32(f, kLevelCountOffset, 0); }},
      {"huge level count", [](auto& f) { putU32(f, kLevelCountOffset, 0xFFFFFFFF); }},
      {"level shift 16", [](auto& f) { putLevelField(f, 1, kLevelShift, 16); }},
      {"negative level shift", [](auto& f) { putLevelField(f, 0, kLevelShift, 0xFFFFFFFF); }},
      {"empty level x", [](auto& f) { putLevelField(f, 0, kLevelX1, 0); }},
      {"empty level y", [](auto& f) { putLevelField(f, 1, kLevelY1, 0xFFFFFF00); }},
      {"huge level", [](auto& f) {
         // x1 - x0 is 4,294,967,295, which a 32-bit int cannot hold: the level must be refused,
         // not given a width wrapped to -1.
         putLevelField(f, 0, kLevelX0, 0x80000000);
         putLevelField(f, 0, kLevelX1, 0x7FFFFFFF);
       }},
      {"table outside the file", [](auto& f) { putLevelField(f, 1, kLevelTableOffset, static_cast<std::uint32_t>(f.size()) - 8); }},
      {"table far outside", [](auto& f) { putLevelField(f, 0, kLevelTableOffset, 0xFFFFFFF0); }},
      {"block offset outside", [](auto& f) { putU32(f, firstEntry(f, 0), static_cast<std::uint32_t>(f.size())); }},
      {"block offset wraps", [](auto& f) { putU32(f, firstEntry(f, 1) + 8, 0xFFFFFFFF); }},
      {"block size outside", [](auto& f) {
         const std::size_t entry = firstEntry(f, 1) + 3 * kBlockEntrySize;  // the last block of the file
         // The block ends where the file ends, so a size larger by one already reaches outside.
         writeU16(f.data() + entry + 6, static_cast<std::uint16_t>(readU16(f.data() + entry + 6) + 1));
       }},
      {"truncated file", [](auto& f) { f.resize(f.size() - 100); }},
      {"only the header", [](auto& f) { f.resize(kLevelCountOffset + 2); }},
      {"empty file", [](auto& f) { f.clear(); }},
  };
  for (const Corruption& c : table) {
    // Each row starts from a fresh file and a fresh manager, so no damage carries over.
    auto bytes = tinyFile();
    ASSERT_FALSE(bytes.empty());
    c.apply(bytes);
    StreamManager manager;
    EXPECT_EQ(openBytes(manager, bytes), 0) << c.what;
    EXPECT_FALSE(manager.isOpen()) << c.what;
    int shift = 0;
    EXPECT_EQ(manager.getBlock(10, 10, &shift), nullptr) << c.what;
  }
}

TEST(StreamFile, RandomDamageNeverReadsOutOfBounds) {
  const auto original = tinyFile();
  std::uint32_t seed = 2024;
  auto next = [&] {
    // The low bits of such a generator repeat after short periods, so they are dropped.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 60; ++round) {
    auto bytes = original;
    const int hits = 1 + static_cast<int>(next() % 8);
    for (int h = 0; h < hits; ++h) {
      // Mostly the header and tables, sometimes the tile data.
      const std::size_t span = next() % 4 == 0 ? bytes.size() : std::min<std::size_t>(bytes.size(), 4400);
      // Since C++17 the right side of an assignment is evaluated first, so the new value is drawn
      // before its position.
      bytes[next() % span] = static_cast<std::uint8_t>(next());
    }
    StreamManager manager;
    // Refusal is a good outcome too; only files that open go on to the reader and the decoder.
    if (!openBytes(manager, bytes)) continue;
    for (int frame = 0; frame < 3; ++frame) {
      StreamViewer viewer;
      // The viewer goes from 40 over 140 to 240, all inside the 256 samples of the undamaged fine
      // level.
      viewer.x = viewer.y = 40 + frame * 100;
      manager.update(viewer);
      drainReader(manager);
      for (int shift = 0; shift < 3; ++shift) {
        // getBlock writes back the shift it found, so it gets a copy of the loop counter.
        int s = shift;
        manager.getBlock(viewer.x, viewer.y, &s);
      }
    }
  }
}

TEST(StreamFile, UnreadableOrCorruptCoarseBlockStaysCompressed) {
  auto bytes = tinyFile();
  // Spoil the colour data of the coarsest level's first block (level record 0 is shift 1).
  const std::size_t table = levelTableOffset(bytes, 0);
  // Block offsets in a table count from the table's own start.
  const std::size_t data = table + readU32(bytes.data() + table);
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(data), 40, 0x00);
  StreamManager manager;
  // Bad colour data does not fail the open, unlike a bad table or offset; the block just stays
  // undecoded.
  ASSERT_EQ(openBytes(manager, bytes), 1);
  EXPECT_EQ(manager.level(0).decodedCount, 3);
  EXPECT_EQ(manager.level(0).compressedCount, 1);
  int shift = 1;
  // Point (10, 10) lies in the spoiled block and there is no coarser level to fall back on; (300,
  // 300) lies in the intact block (1, 1).
  EXPECT_EQ(manager.findLoadedBlock(10, 10, &shift), nullptr);
  shift = 1;
  EXPECT_NE(manager.findLoadedBlock(300, 300, &shift), nullptr);
}

}  // namespace
