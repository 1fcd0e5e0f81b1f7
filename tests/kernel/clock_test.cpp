/*
 * Checks that simulation time follows the clock through pauses, changes of scale, a mission offset
 * and a wrap of the millisecond timer. The fixture's manual clock replaces waiting: a test
 * advances it, steps the simulation so that the new time is taken up, and then reads the time. The
 * last test drives a real-time source directly and needs no step.
 */
#include <gtest/gtest.h>

#include "kernel/game_events.h"
#include "kernel/kernel_fixture.h"
#include "kernel/message_stream.h"

namespace {

using kernel_test::SimulationFixture;

class ClockTest : public SimulationFixture {
 protected:
  SimulationClock& clockRef() { return *simulationClock(); }
};

// Three seconds run, ten pass frozen and one more runs, so the end is 4, not 14. The step straight
// after resuming shows that the frozen span is not added late.
TEST_F(ClockTest, PauseDropsOutOfSimulationTime) {
  sim->run();
  advance(3.0);
  sim->step();
  sim->freeze();
  advance(10.0);
  sim->step();
  EXPECT_DOUBLE_EQ(currentSimTime(), 3.0);
  EXPECT_DOUBLE_EQ(clockRef().simTime(), 3.0);
  sim->run();
  sim->step();
  EXPECT_DOUBLE_EQ(currentSimTime(), 3.0);
  advance(1.0);
  sim->step();
  EXPECT_DOUBLE_EQ(currentSimTime(), 4.0);
}

TEST_F(ClockTest, CompressionKeepsTimeContinuous) {
  sim->run();
  advance(100.0);
  sim->step();
  auto& local = static_cast<LocalSimulationClock&>(clockRef());
  // The argument is added to the scale: 1 + 1 gives 2 here, and 2 + 6 gives 8 below. The new scale
  // counts from the change onwards, so 10 real seconds lead from 100 to 100 + 10 * 2 = 120.
  local.changeScale(1.0);
  EXPECT_DOUBLE_EQ(local.scale(), 2.0);
  sim->step();
  EXPECT_DOUBLE_EQ(currentSimTime(), 100.0);
  advance(10.0);
  sim->step();
  EXPECT_DOUBLE_EQ(currentSimTime(), 120.0);
  // Pausing after a change of scale keeps the time where it is.
  sim->freeze();
  EXPECT_DOUBLE_EQ(local.simTime(), 120.0);
  sim->run();
  local.changeScale(6.0);  // 8
  local.changeScale(8.0);  // 16 is not below the limit: ignored
  EXPECT_DOUBLE_EQ(local.scale(), 8.0);
  local.resetScale();
  EXPECT_DOUBLE_EQ(local.scale(), 1.0);
  sim->step();
  EXPECT_DOUBLE_EQ(currentSimTime(), 120.0);
}

TEST_F(ClockTest, MissionTimeAddsTheStartOffset) {
  sim->run();
  advance(2.5);
  sim->step();
  SimTime offset = 3600.0;
  setMissionStartTime(offset);
  EXPECT_DOUBLE_EQ(clockRef().missionTime(), 3602.5);
}

TEST_F(ClockTest, NeverJumpsBackAcrossTheMillisecondWrap) {
  // The unit goes first, so that none exists while its time source is replaced. Both program
  // pointers must then be set again, as they still point to the deleted objects.
  sim.reset();
  // Two seconds before the 32-bit millisecond timer wraps.
  clock.setMicroseconds((0x100000000ull - 2000) * 1000);
  realTime = std::make_unique<RealTimeSource>();
  realTimeSourcePtr = realTime.get();
  realTime->start();
  sim = std::make_unique<SimUnit>();
  simUnitPtr = sim.get();
  sim->run();
  SimTime last = -1.0;
  // The fourth half-second step lands on the wrap and the other four run beyond it. The strict
  // comparison also catches a time that stands still.
  for (int i = 0; i < 8; ++i) {
    advance(0.5);
    sim->step();
    EXPECT_GT(currentSimTime(), last);
    last = currentSimTime();
  }
  EXPECT_DOUBLE_EQ(last, 4.0);
}

TEST_F(ClockTest, ARealTimeSourceStopsAndSets) {
  RealTimeSource source;
  EXPECT_FALSE(source.isRunning());
  source.set(7.0);
  EXPECT_DOUBLE_EQ(source.now(), 7.0);
  source.start();
  advance(1.0);
  EXPECT_DOUBLE_EQ(source.now(), 8.0);
  source.stop();
  advance(5.0);
  EXPECT_DOUBLE_EQ(source.now(), 8.0);
  source.start();
  // Setting a running source moves its base without stopping it, so one more second gives 21.
  source.set(20.0);
  advance(1.0);
  EXPECT_DOUBLE_EQ(source.now(), 21.0);
}

}  // namespace
