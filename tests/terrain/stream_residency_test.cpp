/*
 * Moves a viewer over a two-level stream file under a hand-set clock and checks which blocks are
 * queued, read, kept and dropped. An update sets the window of blocks around the viewer, queues
 * the missing ones, renews the lifetime of those still inside and releases expired ones outside;
 * reader cycles then fetch what is queued, so a fine block becomes resident only after both steps.
 * The last tests take the parts beneath this on their own: the rectangle difference, the heap and
 * the pool of decoded slots.
 */
#include <gtest/gtest.h>

#include "platform/time.h"
#include "terrain/stream_test_support.h"

namespace {

using namespace stream_test;
using kov::platform::ManualTimeSource;
using kov::platform::ScopedTimeSource;

// A radius of 6 around block 6 reaches blocks 0 to 12, which is the whole grid.
constexpr int kGrid = 13;  // blocks a side of the fine level

// Built on first use and then shared, so the 169 fine tiles are encoded once. The coarse level is
// a single block, as 2,048 samples at shift 4 come to 128.
const std::vector<std::uint8_t>& gridFile() {
  static const std::vector<std::uint8_t> file =
      writeFile({{0, 0, 2048, 2048, 4, 1}, {0, 0, kGrid * 128, kGrid * 128, 0, 1}}, 50);
  return file;
}

// Stream time t (2 ms units) as the manual clock.
void setStreamTime(ManualTimeSource& clock, std::uint32_t t) { clock.setMicroseconds(std::uint64_t{t} * 2000); }

// Half a block, 64 samples, puts the viewer in the middle, so a distance reaches equally far on
// both sides.
StreamViewer viewerAtBlock(int column, int row) {
  StreamViewer v;
  v.x = column * 128 + 64;
  v.y = row * 128 + 64;
  return v;
}

class ResidencyTest : public ::testing::Test {
 protected:
  // Returns nothing because a failing ASSERT leaves the function with a plain return; it ends this
  // helper, not the calling test.
  void open(StreamSettings s) {
    settings = s;
    ASSERT_EQ(manager.open(memorySource(gridFile()), settings), 1);
    ASSERT_EQ(manager.levelCount(), 2);
  }
  // Levels are sorted coarsest first, so index 1 is the grid and index 0 the single coarse block.
  StreamLevel& fine() { return manager.level(1); }
  // Counts from the blocks themselves, so the level's own counters can be checked against it.
  int residentCount() {
    int n = 0;
    for (int r = 0; r < kGrid; ++r)
      for (int c = 0; c < kGrid; ++c) n += fine().block(c, r).resident();
    return n;
  }

  ManualTimeSource clock{1000000};
  // Members are destroyed in reverse order, so the manager goes while this clock is still in
  // place; keep it declared after both.
  ScopedTimeSource scope{clock};
  StreamSettings settings;
  StreamManager manager;
};

TEST_F(ResidencyTest, WindowAtTheCornerQueuesSixteenBlocksRowByRow) {
  StreamSettings s = smallSettings();
  s.predictionDistance.fill(3 * 128);
  open(s);
  EXPECT_EQ(fine().predictionRadius, 3);
  manager.update(viewerAtBlock(0, 0));
  // 384 samples are three blocks. Around block 0 that would be columns -3 to 3; clipped to the
  // grid, 0 to 3 remain, and the upper limits of the rectangle are exclusive.
  EXPECT_EQ(fine().window(), (BlockRect{0, 0, 4, 4}));
  EXPECT_EQ(fine().pendingRequests(), 16);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(fine().takeRequest(), &fine().block(c, r)) << c << "," << r;
  EXPECT_EQ(fine().takeRequest(), nullptr);
}

TEST_F(ResidencyTest, StillViewerKeepsItsWindowAndOutsideBlocksExpire) {
  StreamSettings s = smallSettings();
  s.predictionDistance.fill(128);
  s.incTime2KillNewBlock = 10;
  s.incTime2KillExistingBlock = 20;
  open(s);
  setStreamTime(clock, 500);
  manager.update(viewerAtBlock(5, 5));
  drainReader(manager);
  EXPECT_EQ(residentCount(), 9);
  EXPECT_EQ(fine().compressedCount, 9);
  // The first lifetime is that of a new block: 500 + 10.
  EXPECT_EQ(fine().block(4, 4).killTime.load(), 510);

  setStreamTime(clock, 505);
  manager.update(viewerAtBlock(5, 5));
  EXPECT_EQ(fine().pendingRequests(), 0);  // nothing new to read
  // The block is still in the window, so this update renews it with the longer lifetime: 505 + 20.
  EXPECT_EQ(fine().block(6, 6).killTime.load(), 525);

  // Step one block right: column 4 leaves the window but lives until its kill time.
  setStreamTime(clock, 506);
  // The window now spans columns 5 to 7. Column 7 brings the three requests; column 4 is no longer
  // renewed and keeps its kill time of 525.
  manager.update(viewerAtBlock(6, 5));
  EXPECT_EQ(fine().pendingRequests(), 3);
  EXPECT_TRUE(fine().block(4, 5).resident());
  setStreamTime(clock, 525);
  manager.update(viewerAtBlock(6, 5));
  EXPECT_TRUE(fine().block(4, 5).resident());
  // At 525 the block was still within its lifetime; it goes once the time has passed that value.
  setStreamTime(clock, 526);
  manager.update(viewerAtBlock(6, 5));
  EXPECT_FALSE(fine().block(4, 5).resident());
  // Column 7 is already part of the rectangle, though its blocks are only queued until the reader
  // runs below.
  EXPECT_EQ(fine().loadedRect(), (BlockRect{5, 4, 8, 7}));
  drainReader(manager);
  EXPECT_EQ(residentCount(), 9);
  EXPECT_TRUE(manager.heap().consistent());
}

TEST_F(ResidencyTest, KillTimesCompareAcrossTheWrap) {
  struct Case {
    std::uint32_t readAt;  // stream time when the block is read
    int lifetime;
    std::uint32_t checkAt;
    bool resident;
  };
  // The cases come in pairs, one at the last moment of life and one a unit later. 65,530 + 10 =
  // 65,540 lies beyond 65,536, where a 16-bit time starts again at 0, so a plain comparison of
  // such values would drop the block too early.
  const Case cases[] = {
      {1000, 5, 1005, true},        {1000, 5, 1006, false},  {65530, 10, 65540, true},
      {65530, 10, 65541, false},    {65535, 0, 65535, true}, {65535, 0, 65536, false},
  };
  for (const Case& c : cases) {
    StreamSettings s = smallSettings();
    // With radius 0 the window is just the viewer's block, so moving to (3, 3) puts (0, 0) outside
    // at once and its first lifetime decides.
    s.predictionDistance.fill(0);
    s.incTime2KillNewBlock = c.lifetime;
    open(s);
    setStreamTime(clock, c.readAt);
    manager.update(viewerAtBlock(0, 0));
    drainReader(manager);
    ASSERT_TRUE(fine().block(0, 0).resident());
    setStreamTime(clock, c.checkAt);
    manager.update(viewerAtBlock(3, 3));
    EXPECT_EQ(fine().block(0, 0).resident(), c.resident) << c.readAt << " + " << c.lifetime << " at " << c.checkAt;
    manager.close();
  }
}

TEST_F(ResidencyTest, HeapTooSmallHandsEveryRequestBack) {
  StreamSettings s = smallSettings();
  s.compressedBlocksMem = 64;
  open(s);
  manager.update(viewerAtBlock(2, 2));
  EXPECT_EQ(fine().pendingRequests(), 9);
  // Twenty cycles exceed the nine requests, so a request lost on a failed allocation would show in
  // the count below.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(manager.readerCycle());
  EXPECT_EQ(residentCount(), 0);
  EXPECT_EQ(fine().pendingRequests(), 9);
}

TEST_F(ResidencyTest, ReaderPriorityFollowsTheBacklog) {
  StreamSettings s = smallSettings();
  s.predictionDistance.fill(6 * 128);
  s.readBytesPerCycle = 1;  // one block per cycle
  open(s);
  // An idle reader asks for nothing, so the start priority of the settings holds.
  EXPECT_FALSE(manager.readerCycle());
  EXPECT_EQ(manager.requestedReaderPriority(), StreamManager::kNoRequestedPriority);
  manager.update(viewerAtBlock(6, 6));
  ASSERT_EQ(manager.pendingRequests(), kGrid * kGrid);
  EXPECT_TRUE(manager.readerCycle());
  EXPECT_EQ(manager.requestedReaderPriority(), kov::platform::kPriorityTimeCritical);
  while (manager.pendingRequests() > 3) manager.readerCycle();
  // One block per cycle brings the backlog down to exactly three; the next cycle finds so few
  // waiting that it asks for the lowest priority.
  manager.readerCycle();
  EXPECT_EQ(manager.requestedReaderPriority(), kov::platform::kPriorityLowest);
  // A new open starts from the configured priority again.
  manager.close();
  open(s);
  EXPECT_EQ(manager.requestedReaderPriority(), StreamManager::kNoRequestedPriority);
}

TEST_F(ResidencyTest, FlushReleasesEverythingAndTheNextUpdateRequeues) {
  open(smallSettings());
  manager.update(viewerAtBlock(3, 3));
  drainReader(manager);
  ASSERT_EQ(residentCount(), 9);
  manager.flushLevels();
  EXPECT_EQ(residentCount(), 0);
  EXPECT_EQ(fine().compressedCount + fine().decodedCount, 0);
  EXPECT_TRUE(fine().loadedRect().empty());
  // The freed buffers merge back into one free chunk; only compressed blocks of the coarsest level
  // would add to it.
  EXPECT_EQ(manager.heap().chunkCount(), 1 + manager.level(0).compressedCount);
  // The viewer has not moved, yet all nine blocks are queued again, so a flush must also forget
  // the old window.
  manager.update(viewerAtBlock(3, 3));
  EXPECT_EQ(fine().pendingRequests(), 9);
  // The coarsest level is never flushed.
  EXPECT_EQ(manager.level(0).decodedCount, 1);
}

TEST_F(ResidencyTest, ViewerOutsideTheLevelKeepsNothing) {
  StreamSettings s = smallSettings();
  s.incTime2KillNewBlock = s.incTime2KillExistingBlock = 0;
  open(s);
  manager.update(viewerAtBlock(1, 1));
  drainReader(manager);
  // This is one stream time unit, just enough to pass a kill time equal to the read time.
  clock.advanceMilliseconds(2);
  StreamViewer far = viewerAtBlock(40, 40);
  manager.update(far);
  EXPECT_TRUE(fine().window().empty());
  EXPECT_EQ(residentCount(), 0);
  // Far to the left the block column is negative, which must give no requests either.
  far.x = -100000;
  manager.update(far);
  EXPECT_EQ(fine().pendingRequests(), 0);
}

// What inner leaves uncovered of outer comes in up to four bands: full-width rows before it, the
// pieces left and right, full-width rows after it. In the second case their areas are 4 + 2 + 2 +
// 4 = 12, which is 16 less the inner 4.
TEST(RectDifference, Bands) {
  struct Case {
    BlockRect inner, outer;
    std::vector<BlockRect> expected;
  };
  const Case cases[] = {
      {{}, {0, 0, 4, 4}, {{0, 0, 4, 4}}},
      {{1, 1, 3, 3}, {0, 0, 4, 4}, {{0, 0, 4, 1}, {0, 1, 1, 3}, {3, 1, 4, 3}, {0, 3, 4, 4}}},
      {{0, 0, 4, 4}, {1, 1, 3, 3}, {}},
      {{2, 0, 6, 4}, {0, 0, 4, 4}, {{0, 0, 2, 4}}},
  };
  for (const Case& c : cases) {
    BlockRect out[4];
    const int n = rectDifference(c.inner, c.outer, out);
    ASSERT_EQ(n, static_cast<int>(c.expected.size()));
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], c.expected[static_cast<std::size_t>(i)]);
  }
}

TEST(BlockHeap, SplitsOnlyWhenTheRestIsWorthIt) {
  BlockHeap heap;
  ASSERT_EQ(heap.init(4096), 1);
  void* a = heap.alloc(1000);  // 1,024-byte chunk
  void* b = heap.alloc(1000);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(static_cast<std::uint8_t*>(b) - static_cast<std::uint8_t*>(a), 1024);
  // 2,048 bytes are left; asking for 100 bytes less keeps them whole, 200 less splits.
  EXPECT_EQ(heap.chunkCount(), 3);
  void* c = heap.alloc(2048 - 16 - 100);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(heap.chunkCount(), 3);
  // The unsplit rest belongs to c as a whole, so nothing is free and even one byte is refused.
  EXPECT_EQ(heap.freeBytes(), 0u);
  EXPECT_EQ(heap.alloc(1), nullptr);
  ASSERT_EQ(heap.free(c), 1);
  void* d = heap.alloc(2048 - 16 - 200);
  ASSERT_NE(d, nullptr);
  // The four chunks are a, b, d and the rest split off behind d.
  EXPECT_EQ(heap.chunkCount(), 4);
  EXPECT_TRUE(heap.consistent());

  // Freeing merges with free neighbours on both sides; a second free is refused.
  EXPECT_EQ(heap.free(a), 1);
  EXPECT_EQ(heap.free(a), 0);
  EXPECT_EQ(heap.free(d), 1);
  EXPECT_TRUE(heap.consistent());
  // b is the last chunk in use and lies between two free ones, so freeing it joins all three.
  EXPECT_EQ(heap.free(b), 1);
  EXPECT_EQ(heap.chunkCount(), 1);
  EXPECT_EQ(heap.freeBytes(), 4096u);
  EXPECT_TRUE(heap.consistent());
  EXPECT_EQ(heap.alloc(5000), nullptr);
  EXPECT_NE(heap.alloc(4096 - 16), nullptr);
}

TEST(BlockHeap, RandomTrafficStaysConsistent) {
  BlockHeap heap;
  ASSERT_EQ(heap.init(1 << 16), 1);
  std::vector<void*> live;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    if ((seed >> 16) % 3 != 0 || live.empty()) {
      // A full heap returns null, which is no error here; sizes run from 1 to 3,000 bytes.
      if (void* p = heap.alloc((seed >> 8) % 3000 + 1)) live.push_back(p);
    } else {
      const std::size_t k = (seed >> 4) % live.size();
      ASSERT_EQ(heap.free(live[k]), 1);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
    }
    // Checked after every step, so a failure names the operation that broke the heap.
    ASSERT_TRUE(heap.consistent()) << i;
  }
  for (void* p : live) heap.free(p);
  EXPECT_EQ(heap.chunkCount(), 1);
}

TEST(DecodedBlockPool, LastFreedIsFirstReused) {
  DecodedBlockPool pool;
  // A single slot is refused; a pool needs at least two.
  EXPECT_EQ(pool.init(1024, 1), 0);
  ASSERT_EQ(pool.init(1024, 3), 1);
  std::uint8_t* a = pool.alloc();
  std::uint8_t* b = pool.alloc();
  std::uint8_t* c = pool.alloc();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(pool.alloc(), nullptr);
  pool.free(b);
  pool.free(b);  // a second free changes nothing
  pool.free(a);
  // Had the second free of b been accepted, the count would be 3 and b could be handed out twice.
  EXPECT_EQ(pool.freeCount(), 2);
  EXPECT_EQ(pool.alloc(), a);
  EXPECT_EQ(pool.alloc(), b);
  // All three slots are in use here, and an address inside a slot is not its start, so the count
  // stays 0.
  pool.free(a + 1);  // not a slot
  EXPECT_EQ(pool.freeCount(), 0);
  for (int i = 0; i < 200; ++i) pool.touchPages();
}

}  // namespace
