/*
 * Runs the timers of the towers and the flight controller on a clock moved by hand, and checks
 * their tick counts and the reports that reach the controller. Each advance moves the clock first
 * and then steps the scheduler once. Scheduler, clock source and controller are reached through
 * program-wide pointers.
 */
#include "sound/radio.h"

#include <gtest/gtest.h>

#include <memory>

#include "kernel/real_time_source.h"
#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"
#include "platform/time.h"

namespace {

// A running scheduler on a manual clock.
class RadioTest : public ::testing::Test {
 protected:
  // The order matters: the manual clock is installed before the real-time source starts, and that
  // source is in place before the scheduler is made and run.
  RadioTest() : _scopedTime(_time) {
    _realTime.start();
    realTimeSourcePtr = &_realTime;
    _unit = std::make_unique<SimUnit>();
    simUnitPtr = _unit.get();
    _unit->run();
  }
  ~RadioTest() override {
    setMissionGameKind(0);
    simUnitPtr = nullptr;
    _unit.reset();
    realTimeSourcePtr = nullptr;
  }
  void advance(double seconds) {
    // Adding 0.5 rounds to the nearest microsecond instead of cutting off the fraction.
    _time.advanceMicroseconds(static_cast<std::uint64_t>(seconds * 1e6 + 0.5));
    _unit->step();
  }

  kov::platform::ManualTimeSource _time{1000000};
  kov::platform::ScopedTimeSource _scopedTime;
  RealTimeSource _realTime;
  std::unique_ptr<SimUnit> _unit;
};

TEST_F(RadioTest, TowersTickOncePerSecondAndStopWithTheirManager) {
  auto towers = std::make_unique<TowersManager>();
  towersManagerPtr = towers.get();
  towers->start();
  ASSERT_NE(towers->timerId(), 0u);
  for (int i = 0; i < 5; ++i) advance(1.0);
  const int ticks = towers->ticks();
  // One tick either way is allowed, for where the first one falls.
  EXPECT_GE(ticks, 4);
  EXPECT_LE(ticks, 6);
  towers->start();  // a second start replaces the timer instead of adding one
  advance(1.0);
  EXPECT_LE(towers->ticks(), ticks + 2);
  towers.reset();  // the timer goes with it: further steps touch nothing
  advance(3.0);
}

TEST_F(RadioTest, TheControllerSpeaksEveryTwelveSecondsExceptInAFreeForAll) {
  FlightController controller;
  flightControllerPtr = &controller;
  controller.start();
  EXPECT_NE(controller.timerId(), 0u);
  advance(12.0);
  advance(13.0);
  EXPECT_GE(controller.ticks(), 2);
  flightControllerPtr = nullptr;

  // 777 is the free-for-all kind; the destructor sets it back to 0 for later tests.
  setMissionGameKind(777);
  FlightController freeForAll;
  freeForAll.start();
  EXPECT_EQ(freeForAll.timerId(), 0u);
}

TEST_F(RadioTest, ReportsReachTheProgramControllerOnly) {
  FlightControllerReport report(0, 0);
  report.execute();  // no controller: nothing happens
  FlightController controller;
  flightControllerPtr = &controller;
  report.execute();
  FlightControllerCrashedReport(0).execute();
  EXPECT_EQ(controller.reports(), 2);
  flightControllerPtr = nullptr;
}

}  // namespace
