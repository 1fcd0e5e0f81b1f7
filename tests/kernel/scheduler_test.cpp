/*
 * Exercises the event queue of the simulation: order, periods, cancelling and stopping. A test
 * schedules named probes, moves the clock with advance() and lets step() run what has become due.
 * Each probe leaves its name in the shared log when it runs and the name with a leading ~ when it
 * is deleted, so the log shows both order and lifetime. Events due at the same time run in the
 * order they were scheduled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kernel/kernel_fixture.h"

namespace {

using kernel_test::SimulationFixture;
using Strings = std::vector<std::string>;

// Starts each test with a running simulation whose first step has already been taken at time 0, so
// times given to schedule() count from there.
class SchedulerTest : public SimulationFixture {
 protected:
  void SetUp() override {
    SimulationFixture::SetUp();
    sim->run();
    sim->step();  // time 0
  }
};

TEST_F(SchedulerTest, EqualTimesRunInSchedulingOrder) {
  sim->schedule(probe("b"), 1.0, 0.0);
  sim->schedule(probe("first"), 0.5, 0.0);
  sim->schedule(probe("c"), 1.0, 0.0);
  sim->schedule(probe("d"), 1.0, 0.0);
  advance(1.0);
  sim->step();
  EXPECT_EQ(runs(), (Strings{"first", "b", "c", "d"}));
  EXPECT_EQ(sim->pendingCount(), 0u);
}

TEST_F(SchedulerTest, PeriodicEventsCatchUpWithinOneStep) {
  struct Case {
    double period;
    std::size_t expectedRuns;
    bool stillScheduled;
  };
  // Over two seconds a period of 0.5 falls due at 0.5, 1.0, 1.5 and 2.0, the last one included. A
  // period as small as 0.005 is treated like none at all: the event runs once and is gone.
  const Case cases[] = {{0.5, 4, true}, {0.005, 1, false}, {0.25, 8, true}, {0.0, 1, false}};
  for (const auto& c : cases) {
    log.clear();
    std::uint32_t id = sim->schedule(probe("p"), currentSimTime() + c.period, c.period);
    advance(2.0);
    sim->step();
    EXPECT_EQ(count("p"), c.expectedRuns) << "period " << c.period;
    EXPECT_EQ(sim->isScheduled(id), c.stillScheduled) << "period " << c.period;
    // Removes an event that is still repeating; otherwise it would add its runs to the count of
    // the next case.
    sim->cancelEvent(id);
  }
}

TEST_F(SchedulerTest, TimeZeroMeansNowOnlyWithAPeriod) {
  advance(5.0);
  sim->step();
  SimTime ranAt = -1.0;
  sim->schedule(probe("at4"), 4.0, 0.0);
  // With a period, time 0 is replaced by the current time 5, so this event comes after the one at
  // 4. The one-shot below keeps its time 0 and goes first.
  sim->schedule(probe("periodic", [&] { ranAt = currentSimTime(); }), 0.0, 0.2);
  sim->schedule(probe("oneShotAtZero"), 0.0, 0.0);
  sim->step();  // no time passes: the periodic event is due now, the one-shot sits at 0
  EXPECT_EQ(runs(), (Strings{"oneShotAtZero", "at4", "periodic"}));
  EXPECT_DOUBLE_EQ(ranAt, 5.0);
}

// schedule() returns id 0 for a negative time, a NaN or a null event. It takes ownership only on
// success, so the pointer is still set after the std::move and can be offered again.
TEST_F(SchedulerTest, RefusedEventsStayTheCallers) {
  auto event = probe("refused");
  EXPECT_EQ(sim->schedule(std::move(event), -1.0, 0.0), 0u);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(sim->schedule(std::move(event), std::nan(""), 0.0), 0u);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(sim->schedule(nullptr, 1.0, 0.0), 0u);
  EXPECT_EQ(sim->pendingCount(), 0u);
}

TEST_F(SchedulerTest, SelfCancelDeletesAfterExecuteAndNeverReruns) {
  std::uint32_t id = 0;
  int cancelResult = -1;
  // The lambda captures id by reference because the id is known only after schedule() returns.
  // Without the cancel the event would fall due five times up to time 2.
  id = sim->schedule(probe("self", [&] { cancelResult = sim->cancelEvent(id); }), 0.0, 0.5);
  advance(2.0);
  sim->step();
  // Cancelling the event that is running returns 0, yet it ends the repetition. The deletion waits
  // until execute() has returned, since the object is still in use.
  EXPECT_EQ(cancelResult, 0);
  EXPECT_EQ(log, (Strings{"self", "~self"}));
  EXPECT_FALSE(sim->isScheduled(id));
}

TEST_F(SchedulerTest, CancelByAnotherEventBeforeItsTurn) {
  std::uint32_t victim = 0;
  int cancelResult = -1;
  sim->schedule(probe("killer", [&] { cancelResult = sim->cancelEvent(victim); }), 1.0, 0.0);
  victim = sim->schedule(probe("victim"), 1.0, 0.0);
  advance(1.0);
  sim->step();
  EXPECT_EQ(cancelResult, 1);
  // The victim is deleted inside the cancel call, while the killer is still running, so its
  // deletion is logged first.
  EXPECT_EQ(log, (Strings{"killer", "~victim", "~killer"}));
  EXPECT_EQ(sim->cancelEvent(victim), 0);
  EXPECT_EQ(sim->cancelEvent(0), 0);
}

// The step keeps looking for due events while it runs them. The child's time 1 has already passed
// when the parent runs, so it is picked up before the step ends.
TEST_F(SchedulerTest, EventScheduledInThePastFromAnEventRunsInTheSameStep) {
  advance(3.0);
  sim->schedule(probe("parent", [&] { sim->schedule(probe("child"), 1.0, 0.0); }), 2.0, 0.0);
  sim->step();
  EXPECT_EQ(runs(), (Strings{"parent", "child"}));
}

TEST_F(SchedulerTest, StopDeletesEverythingAndIdsNeverRepeat) {
  std::uint32_t a = sim->schedule(probe("a"), 10.0, 0.0);
  std::uint32_t b = sim->schedule(probe("b"), 20.0, 1.0);
  EXPECT_EQ(sim->stop(), 1);
  EXPECT_EQ(sim->stop(), 0);
  EXPECT_EQ(log, (Strings{"~a", "~b"}));
  EXPECT_EQ(sim->pendingCount(), 0u);
  sim->run();
  std::uint32_t c = sim->schedule(probe("c"), 10.0, 0.0);
  // The id counter goes on across a stop and a new run. If it started over, the old id of a could
  // match c and cancel it.
  EXPECT_GT(c, b);
  EXPECT_GT(b, a);
  // A holder's stale id from before the stop cannot remove the new event.
  EXPECT_EQ(sim->cancelEvent(a), 0);
  EXPECT_TRUE(sim->isScheduled(c));
}

TEST_F(SchedulerTest, AStopFromInsideAPeriodicEventDeletesItToo) {
  sim->schedule(probe("stopper", [&] { sim->stop(); }), 0.0, 0.5);
  sim->schedule(probe("later"), 5.0, 0.0);
  advance(1.0);
  sim->step();
  EXPECT_EQ(sim->state(), SimUnit::kStopped);
  EXPECT_EQ(sim->pendingCount(), 0u);
  EXPECT_EQ(count("stopper"), 1u);
  // The running event is out of its turn in the queue when stop() is called, so it must be neither
  // queued again nor deleted twice.
  EXPECT_EQ(count("~stopper"), 1u);
  EXPECT_EQ(count("~later"), 1u);
}

TEST_F(SchedulerTest, EventsScheduledByDeletedEventsGoInTheSameStop) {
  // Its destructor schedules a follow-up, as a holder that re-arms on deletion would.
  struct Rearming final : SimEvent {
    SimUnit* sim;
    std::unique_ptr<SimEvent> followUp;
    Rearming(SimUnit* s, std::unique_ptr<SimEvent> f) : sim(s), followUp(std::move(f)) {}
    ~Rearming() override { sim->schedule(std::move(followUp), 50.0, 0.0); }
    void execute() override {}
    std::unique_ptr<SimEvent> clone() const override { return nullptr; }
    std::string describe() const override { return "Rearming"; }
  };
  sim->schedule(std::make_unique<Rearming>(sim.get(), probe("followUp")), 10.0, 0.0);
  EXPECT_EQ(sim->stop(), 1);
  EXPECT_EQ(sim->pendingCount(), 0u);
  // The follow-up is deleted without ever running, and nothing is left pending even though
  // schedule() was called in the middle of the stop.
  EXPECT_EQ(log, (Strings{"~followUp"}));
}

TEST_F(SchedulerTest, ManyEventsComeOutInTimeThenInsertionOrder) {
  // A deterministic shuffle of times with many ties.
  std::vector<std::pair<int, int>> expected;
  for (int i = 0; i < 500; ++i) {
    // 37 and 50 share no factor, so each of the 50 times occurs ten times; events 0 and 50, for
    // example, both get time 0.
    int t = (i * 37) % 50;
    expected.emplace_back(t, i);
    sim->schedule(probe(std::to_string(i)), 1.0 + t * 0.01, 0.0);
  }
  // Pairs sort by time and then by index, and the index is the insertion order, which is the order
  // the queue must give.
  std::sort(expected.begin(), expected.end());
  advance(2.0);
  sim->step();
  Strings order = runs();
  ASSERT_EQ(order.size(), expected.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], std::to_string(expected[i].second));
}

TEST_F(SchedulerTest, CancelsAmongThousandsLeaveTheRestInOrder) {
  // Enough events to grow the id table and the record pool several times, cancels in a
  // scrambled order (leaving stale heap entries and forcing compaction), then new events
  // that reuse the freed records.
  constexpr int kCount = 3000;
  std::vector<std::uint32_t> ids;
  std::vector<std::pair<int, int>> expected;  // (time step, insertion order)
  for (int i = 0; i < kCount; ++i) {
    int t = (i * 7919) % 97;
    ids.push_back(sim->schedule(probe(std::to_string(i)), 1.0 + t * 0.01, 0.0));
  }
  std::vector<bool> cancelled(kCount, false);
  for (int k = 0; k < kCount; ++k) {
    // 1103 and 3000 share no factor, so k visits each index exactly once. Every third index is
    // cancelled, which leaves 2000 events.
    int i = (k * 1103) % kCount;
    if (i % 3 == 0) {
      EXPECT_EQ(sim->cancelEvent(ids[i]), 1);
      cancelled[i] = true;
    }
  }
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(sim->isScheduled(ids[i]), !cancelled[i]) << i;
    if (!cancelled[i]) expected.emplace_back((i * 7919) % 97, i);
  }
  // These share times with the older events and must run after them, so a reused record may not
  // keep its former place in the order.
  for (int i = kCount; i < kCount + 500; ++i) {
    int t = (i * 31) % 97;
    sim->schedule(probe(std::to_string(i)), 1.0 + t * 0.01, 0.0);
    expected.emplace_back(t, i);
  }
  EXPECT_EQ(sim->pendingCount(), expected.size());
  std::sort(expected.begin(), expected.end());
  advance(2.0);
  sim->step();
  Strings order = runs();
  ASSERT_EQ(order.size(), expected.size());
  for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], std::to_string(expected[i].second)) << i;
  EXPECT_EQ(sim->pendingCount(), 0u);
}

}  // namespace
