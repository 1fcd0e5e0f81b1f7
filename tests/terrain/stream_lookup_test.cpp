#include <gtest/gtest.h>

#include "platform/time.h"
#include "terrain/stream_test_support.h"

namespace {

using namespace stream_test;
using streamwriter::LevelLayout;
using streamwriter::Tile;

struct LookupTest : ::testing::Test {
  void open(const std::vector<std::uint8_t>& bytes, StreamSettings s = smallSettings()) {
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(manager.open(memorySource(bytes), s), 1);
  }
  // A frame in which the viewer stands at (x, y) and the reader catches up.
  void frame(int x, int y) {
    clock.advanceMilliseconds(20);
    StreamViewer v;
    v.x = x;
    v.y = y;
    manager.update(v);
    drainReader(manager);
  }
  const std::uint8_t* get(int x, int y, int& shift) { return manager.getBlock(x, y, &shift); }

  kov::platform::ManualTimeSource clock{5000000};
  kov::platform::ScopedTimeSource scope{clock};
  StreamManager manager;
};

// A coarse block whose four quadrants have different greys: 50, 100 (lower), 150 (right), 200.
void quadrantTile(const LevelLayout&, int, int, Tile& tile) {
  for (int r = 0; r < kTile; ++r)
    for (int c = 0; c < kTile; ++c) {
      const int quadrant = (c >= 64 ? 2 : 0) + (r >= 64 ? 1 : 0);
      std::memset(&tile.rgb[(static_cast<std::size_t>(r) * kTile + c) * 3], 50 + 50 * quadrant, 3);
      tile.heights[static_cast<std::size_t>(r) * kTile + c] = 3000;
    }
}

TEST_F(LookupTest, CoarsestOnlyIsEnlargedOneLevelPerFrameDownToThreeLevels) {
  open(writeFile({{0, 0, 8192, 8192, 6, 1}}, 100, [](int c, int r, Tile& t) { quadrantTile({}, c, r, t); }));
  const int expected[] = {5, 4, 3, 3, 3};
  const std::uint8_t* previous = nullptr;
  int previousShift = -1;
  for (int wanted : expected) {
    frame(100, 100);
    int shift = 0;
    const std::uint8_t* block = get(6000, 1000, shift);  // right upper quadrant of the coarse block
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(shift, wanted);
    // The enlarged block is the quadrant doubled and smoothed: still flat grey and heights.
    EXPECT_EQ(block[(64 * kTile + 64) * 3], 150);
    EXPECT_EQ(heightAt(block, 64, 64), 3000);
    EXPECT_EQ(heightAt(block, 0, 0), 3000);
    // Asked again at the level it gave (as a ray walk does), the lookup cache answers.
    int again = shift;
    EXPECT_EQ(get(6000, 1000, again), block);
    EXPECT_EQ(again, wanted);
    // Once at the limit, later frames find the same enlarged block again.
    if (wanted == 3 && previousShift == 3) {
      EXPECT_EQ(block, previous);
    }
    previous = block;
    previousShift = shift;
  }
  // A point in the lower left quadrant enlarges from that quadrant.
  int shift = 5;
  const std::uint8_t* block = get(100, 6000, shift);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(shift, 5);
  EXPECT_EQ(block[(64 * kTile + 64) * 3], 100);
}

// One bright 8 x 8 patch of colour and one height spike in the top left corner of an otherwise
// black, flat coarse block: flat 8 x 8 patches come through JPEG exactly, heights always do.
void cornerPatchTile(const LevelLayout&, int, int, Tile& tile) {
  std::fill(tile.rgb.begin(), tile.rgb.end(), std::uint8_t{0});
  std::fill(tile.heights.begin(), tile.heights.end(), std::uint16_t{0});
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) std::memset(&tile.rgb[(static_cast<std::size_t>(r) * kTile + c) * 3], 160, 3);
  tile.heights[0] = 800;
}

TEST_F(LookupTest, EnlargementDoublesTheQuadrantAndSmoothsIt) {
  open(writeFile({{0, 0, 8192, 8192, 6, 1}}, 100, [](int c, int r, Tile& t) { cornerPatchTile({}, c, r, t); }));
  frame(100, 100);
  int sourceShift = 6;
  const std::uint8_t* source = manager.findLoadedBlock(10, 10, &sourceShift);
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source[(7 * kTile + 7) * 3], 160);
  ASSERT_EQ(source[(8 * kTile + 8) * 3], 0);

  int shift = 5;
  const std::uint8_t* block = get(10, 10, shift);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(shift, 5);
  // Colour: the patch now covers 16 x 16 pixels; the 1 2 1 kernel blurs its edge, the
  // border rows and columns use their one-sided kernels.
  auto colour = [&](int r, int c) { return block[(r * kTile + c) * 3]; };
  EXPECT_EQ(colour(0, 0), 160);
  EXPECT_EQ(colour(14, 14), 160);
  EXPECT_EQ(colour(15, 15), 90);   // (1 + 2 + 2 + 4) * 160 / 16
  EXPECT_EQ(colour(16, 16), 10);   // only its upper left neighbour is bright
  EXPECT_EQ(colour(0, 16), 40);    // top row: left and below-left are bright
  EXPECT_EQ(colour(16, 0), 40);    // first column: above and above-right are bright
  EXPECT_EQ(colour(127, 127), 0);
  // Heights: the spike doubled to 2 x 2, then averaged.
  EXPECT_EQ(heightAt(block, 0, 0), 800);  // corner: its 2 x 2 square
  EXPECT_EQ(heightAt(block, 1, 0), 600);  // top row: left, centre, right, below
  EXPECT_EQ(heightAt(block, 0, 1), 600);  // first column: above, centre, below, right
  EXPECT_EQ(heightAt(block, 1, 1), 400);  // 3 x 3 without the lower right: four of eight
  EXPECT_EQ(heightAt(block, 2, 2), 100);
  EXPECT_EQ(heightAt(block, 2, 0), 200);
  EXPECT_EQ(heightAt(block, 0, 2), 200);
}

TEST_F(LookupTest, EnlargedBlocksHandedOutInAFrameStayValidForTheFrame) {
  // 4 x 2 coarse blocks; every point below lies in another block of shift 5.
  open(writeFile({{0, 0, 4 * 8192, 2 * 8192, 6, 1}}, 100, [](int c, int r, Tile& t) { quadrantTile({}, c, r, t); }));
  frame(100, 100);
  auto point = [](int k) { return std::pair{(k % 8) * 4096 + 100, (k / 8) * 4096 + 100}; };
  std::vector<const std::uint8_t*> handedOut;
  for (int k = 0; k < MagnifyCache::kEntries; ++k) {
    const auto [x, y] = point(k);
    int shift = 5;
    handedOut.push_back(get(x, y, shift));
    ASSERT_EQ(shift, 5) << k;
  }
  // The cache of shift 5 is full for this frame: the next point gets the coarse block itself.
  const auto [x, y] = point(MagnifyCache::kEntries);
  int shift = 5;
  ASSERT_NE(get(x, y, shift), nullptr);
  EXPECT_EQ(shift, 6);
  for (int k = 0; k < MagnifyCache::kEntries; ++k) {
    const auto [px, py] = point(k);
    const int quadrant = (px % 8192 >= 4096 ? 2 : 0) + (py % 8192 >= 4096 ? 1 : 0);
    EXPECT_EQ(handedOut[static_cast<std::size_t>(k)][(64 * kTile + 64) * 3], 50 + 50 * quadrant) << k;
    for (int j = 0; j < k; ++j) EXPECT_NE(handedOut[static_cast<std::size_t>(j)], handedOut[static_cast<std::size_t>(k)]);
  }
  // A new frame frees the entries for reuse.
  frame(100, 100);
  shift = 5;
  ASSERT_NE(get(x, y, shift), nullptr);
  EXPECT_EQ(shift, 5);
}

TEST_F(LookupTest, UnreadFinerLevelGivesTheCoarserBlockUnchanged) {
  open(writeFile({{0, 0, 8192, 8192, 6, 1}, {0, 0, 1024, 1024, 2, 1}}));
  StreamViewer v;
  v.x = v.y = 100000;  // far away: nothing of the finer level is read
  manager.update(v);
  int shift = 2;
  const std::uint8_t* block = get(300, 300, shift);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(shift, 6);
  EXPECT_EQ(block, manager.findLoadedBlock(300, 300, &shift));
}

TEST_F(LookupTest, BudgetLimitsDecodingToOneBlockPerFrame) {
  StreamSettings s = smallSettings();
  s.decompressBytesPerFrame = 1;
  s.predictionDistance.fill(128);
  open(tinyFile(), s);
  frame(10, 10);
  ASSERT_EQ(manager.level(1).compressedCount, 4);
  const std::uint64_t decodesAtStart = manager.decodeCount();
  int shift = 0;
  const std::uint8_t* first = get(10, 10, shift);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(shift, 0);
  EXPECT_EQ(first[0], greyOf(0, 0, 0));
  EXPECT_LE(manager.remainingBudget(), 0);
  // Budget spent: the compressed neighbour is skipped and the coarser block answers.
  shift = 0;
  const std::uint8_t* second = get(200, 10, shift);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(shift, 1);
  EXPECT_EQ(second[0], greyOf(1, 0, 0));
  EXPECT_EQ(manager.decodeCount(), decodesAtStart + 1);
  // The next frame decodes it.
  frame(10, 10);
  shift = 0;
  second = get(200, 10, shift);
  EXPECT_EQ(shift, 0);
  EXPECT_EQ(second[0], greyOf(0, 1, 0));
  // Two lookups of one block in one frame decode once.
  EXPECT_EQ(manager.decodeCount(), decodesAtStart + 2);
  shift = 0;
  EXPECT_EQ(get(200, 10, shift), second);
  EXPECT_EQ(manager.decodeCount(), decodesAtStart + 2);
}

TEST_F(LookupTest, FindLoadedBlockNeverDecodes) {
  open(tinyFile());
  frame(10, 10);
  int shift = 0;
  const std::uint8_t* block = manager.findLoadedBlock(10, 10, &shift);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(shift, 1);
  EXPECT_EQ(manager.level(1).decodedCount, 0);
  shift = 0;
  get(10, 10, shift);
  shift = 0;
  EXPECT_NE(manager.findLoadedBlock(10, 10, &shift), nullptr);
  EXPECT_EQ(shift, 0);
}

TEST_F(LookupTest, HeightsOfALevelWithoutHeightsAreInterpolatedFromTheParent) {
  open(tinyFile(0));
  frame(10, 10);
  int shift = 0;
  const std::uint8_t* block = get(10, 10, shift);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(shift, 0);
  const int base = heightBaseOf(1, 0, 0);  // parent block (0, 0): base + column + row
  EXPECT_EQ(heightAt(block, 0, 0), base);
  EXPECT_EQ(heightAt(block, 2, 0), base + 1);
  EXPECT_EQ(heightAt(block, 1, 0), base);       // (b + b + 1) >> 1
  EXPECT_EQ(heightAt(block, 1, 1), base + 1);   // centre: mean of the diagonal corners
  EXPECT_EQ(heightAt(block, 10, 6), base + 8);  // parent sample (5, 3)

  // Block (1, 0) lies on the parent block's right edge: its right column comes from the
  // parent's right neighbour block, whose first column is that block's base.
  shift = 0;
  block = get(130, 10, shift);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(shift, 0);
  EXPECT_EQ(heightAt(block, 126, 0), base + 127);
  EXPECT_EQ(heightAt(block, 127, 0), (base + 127 + heightBaseOf(1, 1, 0)) >> 1);
  EXPECT_EQ(manager.level(1).decodedCount, 2);
}

TEST_F(LookupTest, ParentBlockWithoutRightNeighbourRepeatsItsLastColumn) {
  open(writeFile({{0, 0, 256, 256, 1, 1}, {0, 0, 256, 256, 0, 0}}));
  frame(200, 10);
  int shift = 0;
  const std::uint8_t* block = get(200, 10, shift);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(shift, 0);
  const int base = heightBaseOf(1, 0, 0);
  for (int row : {0, 2, 40}) EXPECT_EQ(heightAt(block, 127, row), base + 127 + row / 2) << row;
  // And the bottom row of a block on the parent's lower edge repeats the parent's last row.
  shift = 0;
  block = get(10, 200, shift);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(heightAt(block, 0, 127), base + 127);
}

TEST_F(LookupTest, FailedTileFallsBackToTheParentLevel) {
  auto bytes = tinyFile();
  // Spoil the colour data of the fine level's first block (level record 1).
  const std::size_t table = streamwriter::levelTableOffset(bytes, 1);
  const std::size_t data = table + readU32(bytes.data() + table);
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(data) + 2, 30, 0xFF);
  open(bytes);
  for (int f = 0; f < 3; ++f) {
    frame(10, 10);
    int shift = 0;
    const std::uint8_t* block = get(10, 10, shift);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(shift, 1);
    EXPECT_EQ(block[0], greyOf(1, 0, 0));
  }
  EXPECT_EQ(manager.pool().freeCount(), manager.pool().slotCount() - 4);  // no slot leaked
}

TEST_F(LookupTest, OutsideEveryLevelAndBadShiftsGiveNothing) {
  open(tinyFile());
  frame(10, 10);
  for (auto [x, y, s] : {std::tuple{-5, 10, 0}, {600, 10, 0}, {10, 10, -1}, {10, 10, 16}, {10, 10, 99}}) {
    int shift = s;
    EXPECT_EQ(get(x, y, shift), nullptr) << x << "," << y << "," << s;
    shift = s;
    EXPECT_EQ(manager.findLoadedBlock(x, y, &shift), nullptr);
  }
}

}  // namespace
