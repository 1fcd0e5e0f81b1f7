/*
 * Exercises the kernel's locks, record queue, block pools, interval timer and debug streams
 * through their public calls, mostly with small inputs whose results can be worked out by hand.
 * The queue and pool tests meet in the scheduler's event records, which take their memory from a
 * shared pool and own their events. That pool and the random source outlive a single test, so a
 * test has to return its records and take its random source out again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kernel/block_pool.h"
#include "kernel/debug_stream.h"
#include "kernel/interval_timer.h"
#include "kernel/locked_queue.h"
#include "kernel/locks.h"
#include "platform/random.h"

namespace {

TEST(CriticalSectionLockTest, EnterAtOnceAndCountedEntries) {
  CriticalSectionLock entered(1);
  EXPECT_EQ(entered.isLocked(), 1);
  entered.unlock();
  EXPECT_EQ(entered.isLocked(), 0);
  entered.unlock();  // a stray unlock changes nothing
  EXPECT_EQ(entered.count(), 0);
  {
    auto twice = std::make_unique<CriticalSectionLock>();
    twice->lock();
    twice->lock(100);
    EXPECT_EQ(twice->count(), 2);
    // Destroyed while entered twice: it leaves twice; another thread can then lock anew.
  }
  // The lock counts entries per thread, so the other thread can enter only after both unlocks.
  // With one unlock too few, the join would never return.
  CriticalSectionLock shared;
  shared.lock();
  shared.lock();
  bool otherGotIt = false;
  std::thread other([&] {
    shared.lock();
    otherGotIt = true;
    shared.unlock();
  });
  shared.unlock();
  shared.unlock();
  // The flag is a plain bool; joining before reading it is what keeps the two threads from racing
  // on it.
  other.join();
  EXPECT_TRUE(otherGotIt);
}

// Unlike the critical section, this lock refuses a second entry from the thread that already holds
// it. A timeout of 0 returns the answer at once instead of blocking.
TEST(SemaphoreLockTest, LockTimesOutWhileHeld) {
  SemaphoreLock lock;
  EXPECT_EQ(lock.isLocked(), 0);
  EXPECT_EQ(lock.lock(0), 1);
  EXPECT_EQ(lock.isLocked(), 1);
  EXPECT_EQ(lock.lock(0), 0);
  lock.unlock();
  lock.unlock();  // not past the maximum
  EXPECT_EQ(lock.isLocked(), 0);
  EXPECT_EQ(lock.lock(0), 1);
  // Had the second unlock above raised the count to two, this entry would succeed.
  EXPECT_EQ(lock.lock(0), 0);
}

struct TimedRecord {
  // The queue sorts by this member, so a record type needs it under this name.
  SimTime _time;
  int tag;
  TimedRecord(SimTime t, int g) : _time(t), tag(g) {}
};

TEST(LockedQueueTest, KeepsTimeOrderWithArrivalOrderOnTies) {
  LockedQueue<TimedRecord> queue;
  EXPECT_EQ(queue.popFront(), nullptr);
  // The tag is the insertion index, which makes ties visible: the two records at time 1 have tags
  // 1 and 3, those at time 3 have tags 0 and 4.
  const double times[] = {3, 1, 2, 1, 3, 0};
  for (int i = 0; i < 6; ++i) queue.insert(std::make_unique<TimedRecord>(times[i], i));
  std::vector<int> order;
  while (auto r = queue.popFront()) order.push_back(r->tag);
  EXPECT_EQ(order, (std::vector<int>{5, 1, 3, 2, 0, 4}));

  LockedQueue<TimedRecord> descending(LockedQueue<TimedRecord>::Order::Descending);
  for (int i = 0; i < 6; ++i) descending.insert(std::make_unique<TimedRecord>(times[i], i));
  order.clear();
  while (auto r = descending.popFront()) order.push_back(r->tag);
  // Not the ascending result reversed: equal times still leave in order of arrival, 0 before 4 and
  // 1 before 3.
  EXPECT_EQ(order, (std::vector<int>{0, 4, 2, 1, 3, 5}));

  LockedQueue<TimedRecord> arrival(LockedQueue<TimedRecord>::Order::Arrival);
  for (int i = 0; i < 3; ++i) arrival.insert(std::make_unique<TimedRecord>(times[i], i));
  // The first record stays in front although its time, 3, is the latest of the three.
  EXPECT_EQ(arrival.front()->tag, 0);
  arrival.clear();
  EXPECT_TRUE(arrival.empty());
}

// Counts the events of the scheduler's record shape that are destroyed.
struct CountedEvent final : SimEvent {
  // The counter is borrowed and written in the destructor, so it must outlive every queue that
  // holds such an event.
  explicit CountedEvent(int* deleted) : _deleted(deleted) {}
  ~CountedEvent() override { ++*_deleted; }
  void execute() override {}
  std::unique_ptr<SimEvent> clone() const override { return nullptr; }
  std::string describe() const override { return "CountedEvent"; }
  int* _deleted;
};

// Keeps what a queue serialises.
struct RecordingArchive {
  std::vector<std::uint64_t> values;
  template <typename T>
  RecordingArchive& operator<<(const T& v) {
    // This cast accepts numbers but does not compile for pointers, so a queue has to pass its
    // record addresses as integers.
    values.push_back(static_cast<std::uint64_t>(v));
    return *this;
  }
};

TEST(LockedQueueTest, NodeBlocksComeAndGoWithTheRecords) {
  // Three nodes to a block: seven records need three blocks, which leaves two nodes spare. The
  // times fall from 7 to 1, so the last record inserted, tag 6, comes first.
  LockedQueue<TimedRecord> queue(LockedQueue<TimedRecord>::Order::Ascending, 3);
  EXPECT_EQ(queue.nodeBlockCount(), 0u);
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(queue.insert(std::make_unique<TimedRecord>(7 - i, i)));
  EXPECT_EQ(queue.nodeBlockCount(), 3u);
  EXPECT_EQ(queue.at(0)->tag, 6);
  EXPECT_EQ(queue.at(6)->tag, 0);
  EXPECT_EQ(queue.at(7), nullptr);
  // Popped nodes are reused before a new block is taken.
  queue.popFront();
  queue.popFront();
  queue.insert(std::make_unique<TimedRecord>(0.5, 10));
  queue.insert(std::make_unique<TimedRecord>(9.0, 11));
  EXPECT_EQ(queue.nodeBlockCount(), 3u);
  EXPECT_EQ(queue.front()->tag, 10);
  EXPECT_EQ(queue.at(queue.size() - 1)->tag, 11);

  RecordingArchive archive;
  queue.serialize(archive);
  // The archive receives the count first and then one address for each record, in queue order.
  ASSERT_EQ(archive.values.size(), 1 + queue.size());
  EXPECT_EQ(archive.values[0], queue.size());
  EXPECT_EQ(archive.values[1], reinterpret_cast<std::uintptr_t>(queue.front()));
  EXPECT_EQ(archive.values.back(), reinterpret_cast<std::uintptr_t>(queue.at(queue.size() - 1)));

  // Emptying the queue gives back its node blocks as well, and a null record is refused without
  // taking a new one.
  while (queue.popFront()) {
  }
  EXPECT_EQ(queue.nodeBlockCount(), 0u);
  EXPECT_FALSE(queue.insert(nullptr));
}

TEST(LockedQueueTest, SchedulerRecordsComeFromTheRecordPoolAndOwnTheirEvents) {
  FixedBlockPool& pool = simEventRecordPool();
  EXPECT_EQ(pool.blocksPerChunk(), kSimEventRecordsPerChunk);
  int deleted = 0;
  {
    LockedQueue<SimEventRecord> queue;
    auto first = std::make_unique<SimEventRecord>();
    first->_event = std::make_unique<CountedEvent>(&deleted);
    first->_time = 2.0;
    void* block = first.get();
    queue.insert(std::move(first));
    // Taken while the first record is out, so the checks below compare with this level and do not
    // depend on how many chunks the pool already has.
    const std::size_t freeWithOneOut = pool.freeCount();
    auto second = std::make_unique<SimEventRecord>();
    second->_event = std::make_unique<CountedEvent>(&deleted);
    second->_time = 1.0;
    queue.insert(std::move(second));
    EXPECT_EQ(pool.freeCount() + 1, freeWithOneOut);
    EXPECT_EQ(queue.front()->_time, 1.0);
    // A popped record goes back to the pool together with its event.
    queue.popFront().reset();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(pool.freeCount(), freeWithOneOut);
    // The later record is still the same block of memory: the queue links records and does not
    // copy them.
    EXPECT_EQ(queue.front(), block);
  }
  // The destroyed queue deleted the event it still held and released its record.
  EXPECT_EQ(deleted, 2);
  // Holds only when no record is in use anywhere in the process, so a test that kept one would
  // make this fail.
  EXPECT_EQ(pool.freeCount(), pool.chunkCount() * kSimEventRecordsPerChunk);
}

TEST(BlockPoolTest, BlocksComeInChunksAndDoubleReleaseIsIgnored) {
  // Blocks of 24 bytes, 20 to a chunk: the 21st allocation opens a second chunk and leaves 40 - 21
  // = 19 free. The set would be smaller than 21 if a block were handed out twice.
  FixedBlockPool pool(24, 20);
  std::set<void*> blocks;
  for (int i = 0; i < 21; ++i) {
    void* p = pool.alloc();
    ASSERT_NE(p, nullptr);
    // Fills the whole block with a non-zero pattern, so that the zeros found after its reuse must
    // come from the pool.
    std::memset(p, 0xAB, 24);
    blocks.insert(p);
  }
  EXPECT_EQ(blocks.size(), 21u);
  EXPECT_EQ(pool.chunkCount(), 2u);
  EXPECT_EQ(pool.freeCount(), 19u);
  void* first = *blocks.begin();
  pool.release(first);
  pool.release(first);
  EXPECT_EQ(pool.freeCount(), 20u);
  int notFromPool = 0;
  pool.release(&notFromPool);
  // An address inside a block is not its start, so it is ignored like a foreign pointer.
  pool.release(static_cast<char*>(first) + 1);
  EXPECT_EQ(pool.freeCount(), 20u);
  // The released block comes back zeroed.
  void* again = pool.alloc();
  EXPECT_EQ(again, first);
  const auto* bytes = static_cast<const unsigned char*>(again);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(bytes[i], 0);
}

TEST(BlockPoolTest, LockedPoolServesSeveralThreads) {
  BlockPool pool(16, 10);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool] {
      std::vector<void*> mine;
      for (int i = 0; i < 200; ++i) mine.push_back(pool.alloc());
      for (void* p : mine) pool.release(p);
    });
  }
  for (auto& t : threads) t.join();
  // After 800 allocations and releases across four threads, a block lost or entered twice in the
  // free list would upset this balance. The joins must come first, or blocks could still be out.
  EXPECT_EQ(pool.freeCount(), pool.chunkCount() * 10);
}

TEST(IntervalTimerTest, RearmsOnceTimeLeavesTheInterval) {
  IntervalTimer timer(2.0f);
  struct Step {
    double t;
    int due;
  };
  // The end of the interval still belongs to it: 2.0 is not due, 2.5 is. The next interval starts
  // at the call that was due, so it ends at 2.5 + 2 = 4.5 and not at 4.0.
  const Step steps[] = {{0.0, 1}, {1.0, 0}, {2.0, 0}, {2.5, 1}, {4.5, 0}, {4.6, 1}};
  for (const auto& s : steps) EXPECT_EQ(timer.due(s.t), s.due) << s.t;
  EXPECT_DOUBLE_EQ(timer.last(), 4.6);
  EXPECT_NEAR(timer.next(), 6.6, 1e-9);
  IntervalTimer fresh(2.0f);
  // The first call finds no interval under way and starts one, so the second, half a second later,
  // lies inside it.
  EXPECT_EQ(fresh.running(1.0), 0);
  EXPECT_EQ(fresh.running(1.5), 1);
}

TEST(IntervalTimerTest, RandomIntervalsLieBetweenTheBounds) {
  // Each due call below uses one draw in this order, and constructing a timer uses none. A draw of
  // 0 gives the first bound, 3, and the largest draw gives the second, 1, hence 10 + 1 = 11.
  kov::platform::ScriptedRandom draws({0, kov::platform::kRandMax, 16383});
  kov::platform::setRandomSource(&draws);
  IntervalTimer timer(3.0f, 1.0f, true);  // minimum above maximum: draws between 1 and 3
  timer.due(0.0);
  EXPECT_NEAR(timer.next(), 3.0, 1e-6);
  timer.due(10.0);
  EXPECT_NEAR(timer.next(), 11.0, 1e-6);
  IntervalTimer negative(-5.0f, 1.0f, true);
  negative.due(0.0);  // draw 16383: about -2, counted as 0
  EXPECT_DOUBLE_EQ(negative.next(), 0.0);
  // The scripted source is a local object, so it must be taken out before the test returns and
  // leaves a dangling pointer.
  kov::platform::setRandomSource(nullptr);
}

TEST(DebugStreamTest, WritesNothingAndChains) {
  // Each insertion returns the stream it was called on, so a chain of mixed types ends at the same
  // object.
  DebugStream& s = debugStream() << "value " << 42 << 1.5;
  EXPECT_EQ(&s, &debugStream());
  EXPECT_NE(&errorStream(), &debugStream());
}

}  // namespace
