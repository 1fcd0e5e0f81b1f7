#include <gtest/gtest.h>

#include "kernel/game_events.h"
#include "kernel/message_stream.h"
#include "kernel_fixture.h"
#include "net/net_game.h"

namespace {

using kernel_test::SimulationFixture;

class ClockTest : public SimulationFixture {
 protected:
  SimulationClock& clockRef() { return *simulationClock(); }
};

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

TEST_F(ClockTest, CompressTimeGameEventCyclesInSinglePlayer) {
  sim->run();
  std::vector<double> scales;
  for (int i = 0; i < 4; ++i) {
    sim->postGameEvent(GEV_COMPRESSTIME, nullptr);
    sim->step();
    scales.push_back(clockRef().scale());
  }
  EXPECT_EQ(scales, (std::vector<double>{2.0, 4.0, 1.0, 2.0}));
  sim->postGameEvent(GEV_RESTORETIME, nullptr);
  sim->step();
  EXPECT_DOUBLE_EQ(clockRef().scale(), 1.0);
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
  source.set(20.0);
  advance(1.0);
  EXPECT_DOUBLE_EQ(source.now(), 21.0);
}

class NetworkClockTest : public SimulationFixture {
 protected:
  void openSession(bool host) {
    netManager = std::make_unique<NetGameManager>();
    netGameManagerPtr = netManager.get();
    session = std::make_unique<MultiplayerSession>();
    multiplayerSessionPtr = session.get();
    session->open(host);
    selectSimulationClock();
  }
  void TearDown() override {
    SimulationFixture::TearDown();
    if (session) session->leaveSession();
    session.reset();
    netManager.reset();
  }
  std::unique_ptr<NetGameManager> netManager;
  std::unique_ptr<MultiplayerSession> session;
};

TEST_F(NetworkClockTest, MasterIgnoresCompressionAndBroadcastsOnStartAndResume) {
  openSession(true);
  SimulationClock* clock = simulationClock();
  ASSERT_TRUE(clock && clock->isMaster());
  sim->run();
  EXPECT_EQ(netManager->peerGroup().clockSyncs().size(), 1u);
  advance(2.0);
  sim->step();
  sim->postGameEvent(GEV_COMPRESSTIME, nullptr);
  sim->step();
  EXPECT_DOUBLE_EQ(clock->scale(), 1.0);
  // SIM_RESUME while running is accepted and sends the time again.
  EXPECT_EQ(sim->postGameEvent(SIM_RESUME, nullptr), 0);
  ASSERT_EQ(netManager->peerGroup().clockSyncs().size(), 2u);
  EXPECT_EQ(netManager->peerGroup().clockSyncs().back(), 2000u);
  EXPECT_TRUE(netManager->setClockHook() && netManager->readClockHook());
  EXPECT_EQ(netManager->readClockHook()(), 2000);
}

TEST_F(NetworkClockTest, SlaveFollowsTheMasterWithoutRunningBackwards) {
  openSession(false);
  auto* slave = dynamic_cast<SlaveSimulationClock*>(simulationClock());
  ASSERT_NE(slave, nullptr);
  sim->run();
  advance(10.0);
  sim->step();
  EXPECT_DOUBLE_EQ(currentSimTime(), 10.0);
  onMasterTimeMs(15000);
  sim->step();
  EXPECT_DOUBLE_EQ(currentSimTime(), 15.0);
  // A master behind us: the time holds until the master catches up.
  onMasterTimeMs(12000);
  sim->step();
  EXPECT_DOUBLE_EQ(currentSimTime(), 15.0);
  advance(4.0);
  sim->step();
  EXPECT_DOUBLE_EQ(currentSimTime(), 16.0);
  sim->freeze();
  slave->setTime(30.0);
  EXPECT_DOUBLE_EQ(slave->simTime(), 30.0);
}

TEST_F(NetworkClockTest, SlaveTimeUpdatesSetTheOffsetWithinFiveSeconds) {
  openSession(false);
  auto* slave = dynamic_cast<SlaveSimulationClock*>(simulationClock());
  ASSERT_NE(slave, nullptr);
  sim->run();
  advance(10.0);
  sim->step();
  auto update = [&](float master, float delay) {
    MessageStream stream;
    stream.writeTimeFloat(master).writeTimeFloat(delay);
    slave->receiveTimeUpdate(0, stream);
  };
  update(10.0f, 0.0f);  // the first sample only records
  EXPECT_DOUBLE_EQ(slave->timeOffset(), 0.0);
  update(12.0f, 0.5f);
  EXPECT_DOUBLE_EQ(slave->timeOffset(), 2.5);
  update(30.0f, 0.0f);  // 20 s away: the offset stays
  EXPECT_DOUBLE_EQ(slave->timeOffset(), 2.5);
  MessageStream truncated;
  truncated.writeTimeFloat(11.0f);
  slave->receiveTimeUpdate(0, truncated);
  EXPECT_DOUBLE_EQ(slave->timeOffset(), 2.5);
}

}  // namespace
