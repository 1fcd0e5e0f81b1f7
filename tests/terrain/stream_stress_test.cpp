// The reader thread and the game thread at work together on one stream: a bounded run of
// frames with a moving viewer, lookups, decoding, eviction and flushes. Run it under
// ThreadSanitizer (KOV_TSAN) to check the hand-over of blocks between the threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <fstream>

#include "platform/time.h"
#include "terrain/stream/bx_stream.h"
#include "terrain/stream/stream_reader_thread.h"
#include "terrain/stream_test_support.h"

namespace {

using namespace stream_test;

TEST(StreamStress, ReaderAndGameThreadsShareTheStream) {
  const auto file = writeFile({{0, 0, 4096, 4096, 4, 1}, {0, 0, 1024, 1024, 1, 1}, {0, 0, 1024, 1024, 0, 0}}, 50);
  ASSERT_FALSE(file.empty());
  StreamSettings s = smallSettings();
  s.compressedBlocksMem = 60000;  // tight: requests are handed back and retried
  s.decompressedBlocksMem = 24 * static_cast<int>(kBlockBytes);
  s.decompressBytesPerFrame = 3000;
  s.readBytesPerCycle = 2000;
  s.predictionDistance.fill(2 * 128);
  s.incTime2KillNewBlock = 3;
  s.incTime2KillExistingBlock = 2;
  s.incTime2KillRequestedBlock = 1;
  kov::platform::ManualTimeSource clock(1000000);
  kov::platform::ScopedTimeSource scope(clock);

  StreamManager manager;
  ASSERT_EQ(manager.open(memorySource(file), s), 1);
  StreamReaderThread reader(manager);
  ASSERT_TRUE(reader.start(kov::platform::kPriorityLowest));

  std::uint32_t seed = 99;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  int answered = 0;
  for (int frame = 0; frame < 400; ++frame) {
    clock.advanceMilliseconds(1 + next() % 20);
    StreamViewer viewer;
    const int t = frame % 200;
    viewer.x = 64 + t * 4;
    viewer.y = 64 + (frame / 200) * 400 + (t % 50) * 5;
    if (frame % 97 == 0) manager.flushLevels();
    manager.update(viewer);
    for (int k = 0; k < 40; ++k) {
      int shift = static_cast<int>(next() % 3);
      const int x = static_cast<int>(next() % 1100), y = static_cast<int>(next() % 1100);
      if (const std::uint8_t* block = manager.getBlock(x, y, &shift)) {
        answered += block[0] != 0;  // touch the data the other thread published
        EXPECT_GE(shift, 0);
      }
      int loadedShift = 0;
      manager.findLoadedBlock(x, y, &loadedShift);
    }
    kov::platform::yieldThread();
  }
  reader.stop();
  EXPECT_GT(answered, 0);

  // After the run the stores agree with the block tables.
  EXPECT_TRUE(manager.heap().consistent());
  int decoded = 0;
  for (int i = 0; i < manager.levelCount(); ++i) {
    StreamLevel& level = manager.level(i);
    int compressed = 0, levelDecoded = 0;
    for (int r = 0; r < level.height; ++r)
      for (int c = 0; c < level.width; ++c) {
        const StreamBlock& b = level.block(c, r);
        if (!b.resident()) continue;
        (b.decoded.load() ? levelDecoded : compressed)++;
      }
    EXPECT_EQ(level.compressedCount, compressed) << i;
    EXPECT_EQ(level.decodedCount, levelDecoded) << i;
    decoded += levelDecoded;
  }
  EXPECT_EQ(manager.pool().freeCount(), manager.pool().slotCount() - decoded);
  manager.close();
}

// A clock that counts how often it is read: the reader reads it once a cycle.
class CountingClock final : public kov::platform::TimeSource {
 public:
  std::uint64_t nowMicroseconds() override {
    ++reads;
    return 5000000;
  }
  void sleepMilliseconds(std::uint32_t) override {}
  std::atomic<int> reads{0};
};

TEST(StreamStress, ReaderThreadStartsAtItsSettingAndThenFollowsTheBacklog) {
  StreamSettings s = smallSettings();
  s.predictionDistance.fill(4 * 128);
  s.readBytesPerCycle = 1;  // one block a cycle, so the backlog is counted often
  const auto file = writeFile({{0, 0, 2048, 2048, 4, 1}, {0, 0, 1280, 1280, 0, 1}}, 50);
  CountingClock clock;
  kov::platform::ScopedTimeSource scope(clock);
  StreamManager manager;
  ASSERT_EQ(manager.open(memorySource(file), s), 1);
  StreamReaderThread reader(manager);
  ASSERT_TRUE(reader.start(kov::platform::kPriorityAboveNormal));
  // Waits (a few seconds at the most) for the other thread to get there.
  auto waitFor = [](const auto& done) {
    for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  };
  // Idle cycles leave the start priority alone.
  const int readsAtStart = clock.reads.load();
  ASSERT_TRUE(waitFor([&] { return clock.reads.load() >= readsAtStart + 3; }));
  EXPECT_EQ(reader.priority(), kov::platform::kPriorityAboveNormal);
  // 81 requests at once: the reader raises itself to the backlog's level, then drops to the
  // lowest as the queue empties.
  StreamViewer viewer;
  viewer.x = viewer.y = 640;
  manager.update(viewer);
  ASSERT_TRUE(waitFor([&] { return manager.pendingRequests() == 0; }));
  ASSERT_TRUE(waitFor([&] { return reader.priority() == kov::platform::kPriorityLowest; }));
  reader.stop();
  EXPECT_EQ(manager.level(1).compressedCount, 81);
}

TEST(StreamStress, StreamOpenAndCloseStartAndStopTheReaderThread) {
  // The program's own stream over a file on disk; several rounds of open, frames, close.
  const auto file = tinyFile();
  const std::string path = ::testing::TempDir() + "kov_stream_stress.ptt";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                             static_cast<std::streamsize>(file.size()));
  BXStream stream;
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(stream.openFile(path), 1);
    for (int frame = 0; frame < 50; ++frame) {
      StreamViewer viewer;
      viewer.x = viewer.y = frame * 5;
      stream.manager().applyRuntimeSettings(streamSettings());
      stream.manager().update(viewer);
      int shift = 0;
      EXPECT_NE(stream.manager().getBlock(viewer.x, viewer.y, &shift), nullptr);
      kov::platform::yieldThread();
    }
    EXPECT_EQ(stream.closeStream(), 1);
    EXPECT_FALSE(stream.manager().isOpen());
  }
  EXPECT_EQ(stream.openFile(""), 0);
  EXPECT_EQ(stream.openFile("/no/such/map.ptt"), 0);
  std::remove(path.c_str());
}

}  // namespace
