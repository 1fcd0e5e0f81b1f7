// In a network game only the authoritative copy of an aircraft decides that a loop is done
// and tells the others; the remote copies wait for its messages.
#include <vector>

#include "autopilot_fixture.h"
#include "entity/entity.h"
#include "motion/mmotion.h"
#include "navigation_fixture.h"
#include "net/net_game.h"

namespace {

using autopilot_test::AutopilotWorld;

class RecordingLoopNetwork final : public LoopMessageNetwork {
 public:
  bool hasAuthority(const AircraftMotion&) override { return authority; }
  void sendLoopMessage(const EntityVectorMessage& message, double sendTime) override {
    vectors.push_back(message);
    vectorTimes.push_back(sendTime);
  }
  void sendLoopMessage(const LoopPathMessage& message, double) override { paths.push_back(message); }
  bool authority = true;
  std::vector<EntityVectorMessage> vectors;
  std::vector<double> vectorTimes;
  std::vector<LoopPathMessage> paths;
};

class NetworkLoops : public AutopilotWorld {
 protected:
  void SetUp() override {
    AutopilotWorld::SetUp();
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(0.0f, 0.3f, 0.0f), 200.0f);
    command(12);
    _session._networked = 1;
    multiplayerSessionPtr = &_session;
  }
  void TearDown() override {
    multiplayerSessionPtr = nullptr;
    AutopilotWorld::TearDown();
  }
  RecordingLoopNetwork network;

 private:
  MultiplayerSession _session;
  UpLink<LoopMessageNetwork>::Scope _networkLink{&network};
};

TEST_F(NetworkLoops, TheAuthoritySendsTheFinishedLoopsPathAndAdvances) {
  LevelFlightCL& level = pilot()._levelFlight;
  ASSERT_EQ(pilot().currentCommand(), 12);
  level._levelWings.finished(now(), 0);
  ASSERT_EQ(network.paths.size(), 1u);
  const LoopPathMessage& m = network.paths[0];
  EXPECT_EQ(m.count, 1) << "a leaf right under the root";
  EXPECT_EQ(m.path[0], 0);
  EXPECT_EQ(m.path[1], 0);
  EXPECT_NEAR(m.position.z, pose().linVec.z, 1.0f);
  EXPECT_NEAR(m.bankDegrees, pose().angVec.roll.value() * 180.0f / kPiF, 0.5f);
  EXPECT_EQ(level.currentSub(), 1);
  EXPECT_TRUE(pilot().loopPath().empty()) << "the stack is emptied before each message";
}

TEST_F(NetworkLoops, ARemoteCopyWaitsForTheAuthority) {
  network.authority = false;
  LevelFlightCL& level = pilot()._levelFlight;
  const SixDegFreedom p = pose();
  EXPECT_EQ(level._levelWings.checkCondition(now(), &p), 0) << "remote copies never decide";
  level._levelWings.finished(now(), 0);
  EXPECT_TRUE(network.paths.empty());
  EXPECT_EQ(level.currentSub(), 0) << "not advanced";
  // The authority's message replays the finish.
  LoopPathMessage m;
  m.count = 1;
  pilot().applyLoopPath(m);
  EXPECT_EQ(level.currentSub(), 1);
  EXPECT_TRUE(network.paths.empty());
}

// A root finishing by itself sends nothing; while a command stands it keeps ticking, so
// that the copies hear again from the leaves under it.
TEST_F(NetworkLoops, ARootFinishingByItselfSendsNothingAndKeepsTicking) {
  pilot().startAltitudeChange(now(), 3100.0f);
  pilot()._changeAlt.finished(now(), 0);
  EXPECT_TRUE(network.paths.empty());
  EXPECT_NE(pilot()._changeAlt.eventId(), 0u);
}

// A route whose last point lies behind the aircraft: the waypoint set ends at once on the
// deciding machine. The leg under it finishes again on every tick, and every time the
// copies are told where the aircraft is, so a copy that still flies the leg is put back.
TEST_F(NetworkLoops, AWaypointSetThatEndsAtOnceKeepsPlacingTheCopies) {
  autopilot_test::RecordingNavigation navigation;
  UpLink<AutopilotNavigation>::Scope navigationLink{&navigation};
  fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 200.0f);
  navigation.routes[aircraft->owner()->owner()] = {autopilot_test::routePoint(0.0f, -300.0f, 3000.0f)};
  command(7);
  run(0.5);
  network.paths.clear();
  run(3.0);
  EXPECT_NE(pilot()._wayPtSet.eventId(), 0u);
  ASSERT_GE(network.paths.size(), 5u) << "once a tick";
  const LoopPathMessage& last = network.paths.back();
  EXPECT_EQ(last.count, 1);
  EXPECT_NEAR(last.position.y, pose().linVec.y, 120.0f) << "where the aircraft was at the last tick";
}

TEST_F(NetworkLoops, LeadPointsGoOutEveryTwoSecondsAtMost) {
  ControlLoop& leaf = pilot()._levelFlight._levelWings;
  // Ten seconds, asked every half second: more than two seconds apart each time.
  for (int i = 0; i < 20; ++i) {
    const SimTime t = now();
    leaf.sendLeadPoint(&t);
    advance(0.5);
  }
  ASSERT_GE(network.vectors.size(), 3u);
  EXPECT_LE(network.vectors.size(), 4u);
  EXPECT_EQ(network.vectors[0].header.type, kLeadPointMessage);
  EXPECT_EQ(network.vectorTimes[0], 0.0);
  network.authority = false;
  network.vectors.clear();
  for (int i = 0; i < 6; ++i) {
    const SimTime t = now();
    leaf.sendLeadPoint(&t);
    advance(0.5);
  }
  EXPECT_TRUE(network.vectors.empty()) << "only the authority sends";
}

}  // namespace
