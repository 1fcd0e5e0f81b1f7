// The scheduler and the clocks with the world above them: the routed clock codes, the
// network clocks and the work after each step.
#include <gtest/gtest.h>

#include "kernel/game_events.h"
#include "kernel/kernel_fixture.h"
#include "kernel/message_stream.h"
#include "net/net_game.h"
#include "sound/sim_sound_manager.h"
#include "world/world_links.h"

namespace {

using Strings = std::vector<std::string>;

// A SimUnit with the world's links installed, without the rest of ManageUnit.
class WorldSimulationFixture : public kernel_test::SimulationFixture {
 protected:
  // As a member of the derived fixture, this is built after the base fixture's constructor and
  // destroyed before its destructor runs.
  WorldLinks links;
};

class WorldClockTest : public WorldSimulationFixture {
 protected:
  SimulationClock& clockRef() { return *simulationClock(); }
};

// Starts each test with a running scheduler that has already taken its first step, so later steps
// can be compared with it.
class WorldStepTest : public WorldSimulationFixture {
 protected:
  void SetUp() override {
    WorldSimulationFixture::SetUp();
    sim->run();
    sim->step();  // time 0
  }
};

// Opens a session as host or guest and lets the clock selection follow from it: the host gets the
// master clock, a guest the slave clock.
class NetworkClockTest : public WorldSimulationFixture {
 protected:
  void openSession(bool host) {
    netManager = std::make_unique<NetGameManager>();
    netGameManagerPtr = netManager.get();
    session = std::make_unique<MultiplayerSession>();
    multiplayerSessionPtr = session.get();
    session->setNetworked(true);
    session->setHost(host);
    // Must come last, since the choice of clock depends on the session and its host flag set
    // above.
    selectSimulationClock();
  }
  // The simulation is taken down first, while the session and network manager still exist. A test
  // that opened no session has nothing to leave, hence the check.
  void TearDown() override {
    WorldSimulationFixture::TearDown();
    if (session) session->leaveSession();
    session.reset();
    netManager.reset();
  }
  std::unique_ptr<NetGameManager> netManager;
  std::unique_ptr<MultiplayerSession> session;
};

TEST_F(WorldClockTest, CompressTimeGameEventCyclesInSinglePlayer) {
  sim->run();
  std::vector<double> scales;
  for (int i = 0; i < 4; ++i) {
    sim->postGameEvent(GEV_COMPRESSTIME, nullptr);
    // The scale is read after a step has followed the posted event. From 1 it goes to 2, then 4,
    // back to 1, and to 2 again.
    sim->step();
    scales.push_back(clockRef().scale());
  }
  EXPECT_EQ(scales, (std::vector<double>{2.0, 4.0, 1.0, 2.0}));
  sim->postGameEvent(GEV_RESTORETIME, nullptr);
  sim->step();
  EXPECT_DOUBLE_EQ(clockRef().scale(), 1.0);
}

TEST_F(NetworkClockTest, MasterIgnoresCompressionAndBroadcastsOnStartAndResume) {
  openSession(true);
  SimulationClock* clock = simulationClock();
  ASSERT_TRUE(clock && clock->isMaster());
  sim->run();
  // Starting the run sends the first time; the resume below must add a second, 2.0 s sent as 2000
  // ms.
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
  // The master's 12 s against a local 10 s would set the time back from 15 to 12, so it stays at
  // 15. Four more local seconds bring the master's time to 16, which is past 15, and the clock
  // moves again.
  sim->step();
  EXPECT_DOUBLE_EQ(currentSimTime(), 15.0);
  advance(4.0);
  sim->step();
  EXPECT_DOUBLE_EQ(currentSimTime(), 16.0);
  sim->freeze();
  // An explicit setTime() takes effect at once, even while the simulation is frozen and no step
  // follows.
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
  // The sent time plus its delay is compared with the local time: 12 + 0.5 - 10 gives 2.5.
  update(12.0f, 0.5f);
  EXPECT_DOUBLE_EQ(slave->timeOffset(), 2.5);
  update(30.0f, 0.0f);  // 20 s away: the offset stays
  EXPECT_DOUBLE_EQ(slave->timeOffset(), 2.5);
  // This message lacks the delay. Read as a full update it would give an offset near 1, so an
  // unchanged 2.5 shows it was dropped.
  MessageStream truncated;
  truncated.writeTimeFloat(11.0f);
  slave->receiveTimeUpdate(0, truncated);
  EXPECT_DOUBLE_EQ(slave->timeOffset(), 2.5);
}

// A view change marks every sound's volume for one refresh; the step's sound update clears
// the mark, and only a running step updates.
TEST_F(WorldStepTest, OnlyARunningStepUpdatesTheSounds) {
  SimulationClock* clock = simulationClock();
  ASSERT_NE(clock, nullptr);
  SimSoundManager sound;
  simSoundManagerPtr = &sound;
  sound.beginFlightSound();
  const std::int32_t cockpit[2] = {1, 0};
  sound.handleGameEvent(GEV_SET_VIEW_MODE, cockpit);
  ASSERT_TRUE(sound.changed());
  advance(1.5);
  sim->step();
  EXPECT_FALSE(sound.changed());

  // Due at time 0, so any step that ran scheduled work would run it; the empty run list below
  // shows that neither the frozen nor the stopped step did.
  sim->schedule(probe("due"), 0.0, 0.0);
  const std::int32_t outside[2] = {2, 0};
  sound.handleGameEvent(GEV_SET_VIEW_MODE, outside);
  // Taken before the freeze, so the count covers both steps below.
  const auto updates = clock->updates();
  sim->freeze();
  advance(1.0);
  sim->step();
  sim->stop();
  sim->step();
  EXPECT_EQ(clock->updates(), updates);
  EXPECT_TRUE(sound.changed());
  EXPECT_TRUE(runs().empty());
  // The sound manager is local, so the flight sound is ended and the global pointer cleared before
  // it goes.
  sound.endFlightSound();
  simSoundManagerPtr = nullptr;
}

}  // namespace
