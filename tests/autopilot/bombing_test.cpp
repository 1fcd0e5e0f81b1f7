// The attacks on ground targets, on the real scheduler stepped at 0.05 s from a seeded
// start, with a recording release and either the plain ballistic prediction over flat
// ground or a fixed predicted miss.
#include <cmath>
#include <algorithm>
#include <optional>
#include <vector>

#include "autopilot/dive_bomb.h"
#include "autopilot/popup_release.h"
#include "autopilot/strike_services.h"
#include "net/net_game.h"

#include "autopilot_fixture.h"
#include "target_path.h"

namespace {

using autopilot_test::AutopilotWorld;
using autopilot_test::TargetAircraft;

constexpr std::int32_t kKey = TargetAircraft::kKey;

class RecordingStrike final : public StrikeServices {
 public:
  struct Release {
    SimTime time;
    Vector3 predicted;
    Vector3 aim;
    float height;
  };
  // The test's aircraft is the fixture's own flight model, not its entity's current motion.
  bool impactPoint(CEntity&, SimTime now, Vector3& impact) override {
    ++predictions;
    if (fixedImpact) {
      impact = *fixedImpact;
      return true;
    }
    if (!plant) return false;
    return ballisticImpact(plant->linLocation(now), plant->linVelocity(now), [](float, float) { return 0.0f; }, impact);
  }
  bool fireWhenReady(CEntity& aircraft, SimTime now, const Vector3& aim) override {
    Vector3 predicted;
    impactPoint(aircraft, now, predicted);
    releases.push_back({now, predicted, aim, plant ? plant->linLocation(now).z : 0.0f});
    return true;
  }
  AircraftMotion* plant = nullptr;
  std::optional<Vector3> fixedImpact;
  std::vector<Release> releases;
  int predictions = 0;
};

class Bombing : public AutopilotWorld {
 protected:
  AircraftMotion& fly(int type, const Vector3& position, const Orientation& attitude, float speed) {
    AircraftMotion& a = AutopilotWorld::fly(type, position, attitude, speed);
    strike.plant = &a;
    return a;
  }
  RecordingStrike strike;

 private:
  UpLink<StrikeServices>::Scope _strikeLink{&strike};
};

float horizontal(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The plain fall: from 1000 m at 200 m/s level the store falls 14.28 s and 2856 m.
TEST_F(Bombing, TheBallisticImpactPoint) {
  Vector3 impact;
  const auto flat = [](float, float) { return 0.0f; };
  ASSERT_TRUE(ballisticImpact(Vector3(0.0f, 0.0f, 1000.0f), Vector3(0.0f, 200.0f, 0.0f), flat, impact));
  EXPECT_NEAR(impact.y, 200.0f * std::sqrt(1000.0f / kHalfGravity), 0.5f);
  EXPECT_EQ(impact.z, 0.0f);
  // A hill under the fall is found again; at or below the ground the release point.
  const auto hill = [](float, float y) { return y > 2000.0f ? 500.0f : 0.0f; };
  ASSERT_TRUE(ballisticImpact(Vector3(0.0f, 0.0f, 1000.0f), Vector3(0.0f, 200.0f, 0.0f), hill, impact));
  EXPECT_EQ(impact.z, 500.0f);
  EXPECT_NEAR(impact.y, 200.0f * std::sqrt(500.0f / kHalfGravity), 0.5f);
  ASSERT_TRUE(ballisticImpact(Vector3(0.0f, 0.0f, -5.0f), Vector3(0.0f, 200.0f, 0.0f), flat, impact));
  EXPECT_EQ(impact, Vector3(0.0f, 0.0f, -5.0f));
  EXPECT_FALSE(ballisticImpact(Vector3(NAN, 0.0f, 100.0f), Vector3(), flat, impact));
}

// The dive attack's decisions, case by case.
TEST_F(Bombing, TheDiveDecisions) {
  DiveBombCL loop;
  using P = DiveBombCL::Phase;
  struct Case {
    std::int32_t phase;
    float d, h, miss, roll;
    int type;
    std::int32_t next;  // -1: none set
    bool release;
  };
  const Case cases[] = {
      {P::kIdle, 20000.0f, 5000.0f, 0.0f, 0.0f, 100, P::kApproachWanted, false},
      {P::kApproach, 20000.0f, 5000.0f, 0.0f, 0.0f, 100, -1, false},
      {P::kApproach, 2000.0f, 4000.0f, 0.0f, 0.0f, 100, P::kDiveWanted, false},
      {P::kIdle, 2000.0f, 2000.0f, 800.0f, 0.0f, 100, P::kAimWanted, false},
      {P::kIdle, 2000.0f, 2000.0f, 1200.0f, 0.0f, 100, -1, false},
      {P::kAim, 2000.0f, 2000.0f, 450.0f, 0.0f, 210, P::kReleased, true},
      {P::kAim, 2000.0f, 2000.0f, 450.0f, 0.0f, 220, P::kReleased, true},
      {P::kAim, 2000.0f, 2000.0f, 450.0f, 0.0f, 100, -1, false},
      {P::kAim, 2000.0f, 2000.0f, 350.0f, 20.0f, 100, -1, false},
      {P::kAim, 2000.0f, 2000.0f, 350.0f, -14.0f, 100, P::kReleased, true},
      {P::kReleased, 2000.0f, 2000.0f, 0.0f, 0.0f, 100, P::kClimbOutWanted, false},
      {P::kClimbOut, 5000.0f, 3000.0f, 0.0f, 0.0f, 100, P::kIdle, false},
      {P::kClimbOut, 12000.0f, 3000.0f, 0.0f, 0.0f, 100, P::kFar, false},
      {P::kIdle, 5000.0f, 3000.0f, 0.0f, 0.0f, 100, P::kApproachWanted, false},
      {P::kDive, 1000.0f, 3500.0f, 0.0f, 0.0f, 100, -1, false},
      {P::kIdle, 200.0f, 1000.0f, 2000.0f, 0.0f, 100, P::kClimbOutWanted, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phase << " d " << c.d << " h " << c.h << " miss " << c.miss);
    loop._syncValue = c.phase;
    bool release = false;
    EXPECT_EQ(loop.decide(c.d, c.h, c.miss, true, c.roll, c.type, release), c.next);
    EXPECT_EQ(release, c.release);
  }
}

// From 20 km: the approach, the dive, the aim, the release, the climb-out, and a second
// pass in the same order; each release predicted within 400 m of the target.
TEST_F(Bombing, TheDivePhasesRunInOrderAndRepeat) {
  TargetAircraft target(*this, Vector3(0.0f, 20000.0f, 0.0f), 0.0f, 0.0f);
  fly(100, Vector3(0.0f, 0.0f, 5000.0f), Orientation(), 250.0f);
  command(23, kKey);
  DiveBombCL& loop = pilot()._diveBomb;
  std::vector<std::int32_t> seen;
  float lowest = 1e9f;
  for (int i = 0; i < 8000 && strike.releases.size() < 2; ++i) {
    run(0.05, 0.05);
    const std::int32_t phase = loop._syncValue;
    if (phase != 0 && (seen.empty() || seen.back() != phase)) seen.push_back(phase);
    if (phase == DiveBombCL::kDive) {
      EXPECT_EQ(loop.period(), DiveBombCL::kAttackPeriod);
    }
    lowest = std::min(lowest, pose().linVec.z);
    ASSERT_TRUE(std::isfinite(pose().linVec.z));
  }
  ASSERT_EQ(strike.releases.size(), 2u);
  for (const RecordingStrike::Release& r : strike.releases)
    EXPECT_LT(horizontal(r.predicted, Vector3(0.0f, 20000.0f, 0.0f)), DiveBombCL::kReleaseMiss);
  // The first pass in the attack's order (phase 0 before the first tick and out of the
  // window left out); the phases set on the way back round vary.
  const std::vector<std::int32_t> first{5, 7, 9, 11, 13};
  ASSERT_GE(seen.size(), first.size());
  EXPECT_EQ(std::vector<std::int32_t>(seen.begin(), seen.begin() + 5), first);
  const auto second = std::find(seen.begin() + 5, seen.end(), DiveBombCL::kAim);
  ASSERT_NE(second, seen.end());
  EXPECT_EQ(seen.back(), DiveBombCL::kReleased);
  EXPECT_GT(lowest, 100.0f) << "it pulls out of the dive";
}

// The level bomber flies over the target and releases exactly once, within twice its
// height of the target; after it the wings stay level.
TEST_F(Bombing, TheLevelBombReleasesOnceAndHits) {
  TargetAircraft target(*this, Vector3(2000.0f, 25000.0f, 0.0f), 0.0f, 0.0f);
  fly(100, Vector3(0.0f, 0.0f, 1500.0f), Orientation(), 230.0f);
  command(22, kKey);
  LevelBombCL& loop = pilot()._levelBomb;
  for (int i = 0; i < 3000; ++i) run(0.05, 0.05);
  ASSERT_EQ(strike.releases.size(), 1u);
  EXPECT_EQ(loop._releases, 1);
  EXPECT_EQ(loop._syncValue, LevelBombCL::kReleased);
  const RecordingStrike::Release& r = strike.releases[0];
  EXPECT_LT(distance(r.predicted, Vector3(2000.0f, 25000.0f, 0.0f)), 2.0f * r.height);
  EXPECT_GT(r.height, 1000.0f);
  EXPECT_LT(std::fabs(pose().angVec.roll.value()), 0.1f);
  // An aircraft below the target never releases.
  command(0);
  strike.releases.clear();
  TargetAircraft hill(*this, Vector3(0.0f, 8000.0f, 3000.0f), 0.0f, 0.0f);
  fly(100, Vector3(0.0f, 0.0f, 2000.0f), Orientation(), 230.0f);
  strike.fixedImpact = Vector3(0.0f, 8000.0f, 3000.0f);
  command(22, kKey);
  run(5.0, 0.05);
  EXPECT_TRUE(strike.releases.empty());
}

// The pop point: 3708 m right of the line to the target, 4635 m short of its range.
TEST_F(Bombing, ThePopPoint) {
  const Vector3 pop = PopupRelease::popPoint(Vector3(), Vector3(0.0f, 20000.0f, 0.0f));
  EXPECT_NEAR(pop.x, 3708.0f, 0.5f);
  EXPECT_NEAR(pop.y, 15365.0f, 0.5f);
  const Vector3 east = PopupRelease::popPoint(Vector3(), Vector3(20000.0f, 0.0f, 0.0f));
  EXPECT_NEAR(east.x, 15365.0f, 0.5f);
  EXPECT_NEAR(east.y, -3708.0f, 0.5f) << "right of an eastward line is south";
  const Vector3 above = PopupRelease::popPoint(Vector3(), Vector3(0.0f, 0.0f, 3000.0f));
  EXPECT_NEAR(above.x, 3708.0f, 0.5f) << "straight above: bearing 0";
}

// The pop-up flies its seven legs in order, releases once, and does it again on a second
// attack.
TEST_F(Bombing, ThePopupFliesItsSevenLegsInOrder) {
  const float target[6] = {0.0f, 20000.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (int attack = 0; attack < 2; ++attack) {
    SCOPED_TRACE(attack);
    strike.releases.clear();
    // Above 800 m, where the flight model starts in the air.
    fly(100, Vector3(0.0f, 0.0f, 1000.0f), Orientation(), 250.0f);
    command(24, 0, target);
    PopupRelease& loop = pilot()._popup;
    ASSERT_EQ(pilot().current(), &loop);
    EXPECT_NEAR(loop._arrivalTime - now(), 20000.0 / 308.4, 0.5) << "the arrival is counted from now";
    std::vector<int> legs{loop.currentSub()};
    float highest = 0.0f;
    for (int i = 0; i < 6000 && loop.eventId() != 0; ++i) {
      run(0.05, 0.05);
      ASSERT_TRUE(std::isfinite(pose().linVec.z));
      if (loop.currentSub() != legs.back()) legs.push_back(loop.currentSub());
      if (legs.back() == 2) highest = std::max(highest, pose().angVec.pitch.value());
    }
    EXPECT_EQ(legs, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(loop.eventId(), 0u) << "finished after the recovery";
    EXPECT_GT(highest, 40.0f * autopilot_test::kDegrees) << "pulled up to about 45 degrees";
    ASSERT_EQ(strike.releases.size(), 1u) << "one store for the run";
    EXPECT_LT(horizontal(strike.releases[0].predicted, Vector3(0.0f, 20000.0f, 0.0f)), 1500.0f);
    command(0);
  }
}

class NetworkedBombing : public Bombing {
 protected:
  class Network final : public LoopMessageNetwork {
   public:
    bool hasAuthority(const AircraftMotion&) override { return authority; }
    void sendLoopMessage(const EntityVectorMessage&, double) override {}
    void sendLoopMessage(const LoopPathMessage&, double) override {}
    void sendLoopMessage(const EntityValueMessage& m, double) override { values.push_back(m.value); }
    bool authority = true;
    std::vector<std::int32_t> values;
  };
  void SetUp() override {
    Bombing::SetUp();
    _session._networked = 1;
    multiplayerSessionPtr = &_session;
  }
  void TearDown() override {
    multiplayerSessionPtr = nullptr;
    Bombing::TearDown();
  }
  Network network;

 private:
  MultiplayerSession _session;
  UpLink<LoopMessageNetwork>::Scope _link{&network};
};

// The authority sends a dive phase only when it changes and the level bomber's release as
// 10; remote copies fly the phase they receive and never release.
TEST_F(NetworkedBombing, TheAuthorityTellsAndRemoteCopiesNeverRelease) {
  TargetAircraft target(*this, Vector3(0.0f, 30000.0f, 0.0f), 0.0f, 0.0f);
  fly(100, Vector3(0.0f, 0.0f, 5000.0f), Orientation(), 250.0f);
  command(23, kKey);
  run(10.0);
  EXPECT_EQ(network.values, (std::vector<std::int32_t>{DiveBombCL::kApproachWanted}));
  command(0);
  network.values.clear();
  strike.fixedImpact = Vector3(0.0f, 30000.0f, 0.0f);
  command(22, kKey);
  run(1.0);
  EXPECT_EQ(network.values, (std::vector<std::int32_t>{LevelBombCL::kReleaseOrdered}));
  EXPECT_EQ(strike.releases.size(), 1u);
  command(0);

  network.authority = false;
  network.values.clear();
  strike.releases.clear();
  command(22, kKey);
  run(2.0);
  EXPECT_EQ(pilot()._levelBomb._syncValue, LevelBombCL::kRunIn) << "a remote copy decides nothing";
  pilot().setRemoteLoopValue(LevelBombCL::kReleaseOrdered);
  run(1.0);
  EXPECT_EQ(pilot()._levelBomb._syncValue, LevelBombCL::kReleased);
  command(0);
  command(23, kKey);
  pilot().setRemoteLoopValue(DiveBombCL::kAimWanted);
  run(5.0);
  EXPECT_EQ(pilot()._diveBomb._syncValue, DiveBombCL::kAim) << "the remote copy runs the set-up it received";
  EXPECT_TRUE(strike.releases.empty());
  EXPECT_TRUE(network.values.empty());
}

// A target removed mid-attack ends the loop.
TEST_F(Bombing, AnAttackEndsWhenItsTargetGoes) {
  for (std::int32_t code : {22, 23}) {
    SCOPED_TRACE(code);
    TargetAircraft target(*this, Vector3(0.0f, 20000.0f, 0.0f), 0.0f, 0.0f);
    fly(100, Vector3(0.0f, 0.0f, 4000.0f), Orientation(), 230.0f);
    command(code, kKey);
    ControlLoop* loop = pilot().current();
    run(5.0);
    ASSERT_NE(loop->eventId(), 0u);
    target.remove();
    run(1.0);
    EXPECT_EQ(loop->eventId(), 0u);
    command(0);
  }
}

}  // namespace
