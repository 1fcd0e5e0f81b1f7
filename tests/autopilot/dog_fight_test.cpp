// The gun fight and the evasions against another aircraft, on the real scheduler stepped
// at 0.1 s from a seeded start, with an exact-path target.
#include <cmath>
#include <vector>

#include "autopilot/dog_chase.h"
#include "net/net_game.h"

#include "autopilot_fixture.h"
#include "target_path.h"

namespace {

using autopilot_test::AutopilotWorld;
using autopilot_test::kDegrees;
using autopilot_test::TargetAircraft;

constexpr std::int32_t kKey = TargetAircraft::kKey;

bool finitePose(const SixDegFreedom& p) {
  return std::isfinite(p.linVec.x) && std::isfinite(p.linVec.y) && std::isfinite(p.linVec.z) &&
         std::isfinite(p.angVec.pitch.value()) && std::isfinite(p.angVec.roll.value()) &&
         std::isfinite(p.angVec.yaw.value());
}

class RecordingLoopNetwork final : public LoopMessageNetwork {
 public:
  bool hasAuthority(const AircraftMotion&) override { return authority; }
  void sendLoopMessage(const EntityVectorMessage& message, double) override { vectors.push_back(message); }
  void sendLoopMessage(const LoopPathMessage&, double) override {}
  void sendLoopMessage(const EntityValueMessage& message, double) override { values.push_back(message); }
  bool authority = true;
  std::vector<EntityVectorMessage> vectors;
  std::vector<EntityValueMessage> values;
};

class DogFight : public AutopilotWorld {
 protected:
  // Runs until the loop's phase changes (or the time is over); the phases seen in order.
  std::vector<std::int32_t> phasesWithin(const ControlLoop& loop, double seconds) {
    std::vector<std::int32_t> seen{loop._syncValue};
    for (double t = 0.0; t < seconds; t += 0.1) {
      run(0.1);
      EXPECT_TRUE(finitePose(pose()));
      if (loop._syncValue != seen.back()) seen.push_back(loop._syncValue);
    }
    return seen;
  }
};

// The speed law: far away the target's speed plus 100 kt per 1854 m; near and receding the
// closure that settles 500 m behind; near and closing nothing; always finite.
TEST_F(DogFight, TheChaseSpeedLaw) {
  const Vector3 north(0.0f, 200.0f, 0.0f);
  EXPECT_NEAR(Dogchase::speedToHold(north, north, Vector3(0.0f, 5000.0f, 0.0f), 500.0f), 200.0f + 138.81f, 0.05f);
  EXPECT_NEAR(Dogchase::speedToHold(north, north, Vector3(0.0f, 800.0f, 0.0f), 500.0f), 211.404f, 0.01f);
  EXPECT_EQ(Dogchase::speedToHold(north, north.scaled(-1.0f), Vector3(0.0f, 800.0f, 0.0f), 500.0f), 0.0f);
  EXPECT_NEAR(Dogchase::speedToHold(north, north, Vector3(0.0f, 800.0f, 0.0f), 1854.0f), 200.0f, 0.01f)
      << "no closure term when the distance behind is 1854 m";
  // No own speed (0 / 0 in the course factor): the target's speed counts whole.
  const float still = Dogchase::speedToHold(Vector3(), north, Vector3(0.0f, 800.0f, 0.0f), 500.0f);
  EXPECT_TRUE(std::isfinite(still));
  EXPECT_NEAR(still, 211.404f, 0.01f);
  EXPECT_EQ(Dogchase::speedToHold(north, Vector3(), Vector3(), 500.0f), 0.0f) << "a target at the same point, at rest";
  // The aim point: the target within 1000 m, else 500 m behind it along its nose.
  const SixDegFreedom t{Vector3(100.0f, 5000.0f, 3000.0f), Orientation(0.0f, 0.0f, kPiF / 2.0f)};
  const Vector3 behind = Dogchase::aimPoint(t, 5000.0f, 500.0f);
  EXPECT_NEAR(behind.x, -400.0f, 0.1f);
  EXPECT_NEAR(behind.y, 5000.0f, 0.1f);
  EXPECT_EQ(Dogchase::aimPoint(t, 999.0f, 500.0f), t.linVec);
}

// Command 17 engages a target flying straight and level and one in a steady 3 g turn, and
// reports the engaged state; a chase inside another command never does.
TEST_F(DogFight, TheChaseEngagesStraightAndTurningTargets) {
  struct Case {
    float turnRate;
    int leastEngagedTicks;  // of the second minute's 600
    float farthest;         // over the second minute (m)
  };
  // 3 g level at 200 m/s: a lateral 27.7 m/s^2, 0.1387 rad/s.
  const Case cases[] = {{0.0f, 590, 700.0f}, {0.1387f, 250, 1900.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turnRate);
    TargetAircraft target(*this, Vector3(0.0f, 3000.0f, 3000.0f), 0.0f, 200.0f, c.turnRate);
    fly(100, Vector3(500.0f, 0.0f, 3000.0f), Orientation(), 220.0f);
    command(17, kKey);
    ASSERT_EQ(pilot().current(), &pilot()._dogchase);
    int engaged = 0;
    float farthest = 0.0f;
    for (int i = 0; i < 1200; ++i) {
      run(0.1);
      ASSERT_TRUE(finitePose(pose()));
      if (i < 600) continue;
      engaged += aircraft->isDogChasing(0, 0);
      farthest = std::max(farthest, distance(target.motion().position(now()), pose().linVec));
    }
    EXPECT_GE(engaged, c.leastEngagedTicks);
    EXPECT_LT(farthest, c.farthest);
    command(0);
  }
  TargetAircraft target(*this, Vector3(0.0f, 3000.0f, 3000.0f), 0.0f, 200.0f);
  fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 220.0f);
  command(20, kKey);
  run(20.0);
  EXPECT_EQ(pilot()._tailClear._syncValue, TailClearCL::kChasePhase);
  EXPECT_EQ(pilot()._tailClear._chaseLoop.noseOnTarget(), 1);
  EXPECT_EQ(aircraft->isDogChasing(0, 0), 0) << "engaged is reported for command 17 only";
}

// The intercept's bank: 8 times the heading error less the yaw rate, within 80 degrees.
TEST_F(DogFight, TheInterceptBank) {
  EXPECT_NEAR(Fly2ImpactPt::bankTarget(5.0f * kDegrees, 0.0f, 3.0f, 1.0f), 40.0f * kDegrees, 1e-4f);
  EXPECT_NEAR(Fly2ImpactPt::bankTarget(10.0f * kDegrees, 0.0f, 3.0f, 1.0f), 80.0f * kDegrees, 1e-4f);
  EXPECT_NEAR(Fly2ImpactPt::bankTarget(-30.0f * kDegrees, 0.1f, 3.0f, 1.0f), -80.0f * kDegrees, 1e-4f);
  EXPECT_NEAR(Fly2ImpactPt::bankTarget(2.0f * kDegrees, 0.1f, 3.0f, 1.0f), 16.0f * kDegrees - 0.1f, 1e-4f);
}

// Himmelman climbs (or descends) to the terrain-following height, intercepts low and
// chases once within 3708 m: its three stages in order.
TEST_F(DogFight, HimmelmanRunsItsThreeStagesInOrder) {
  TargetAircraft target(*this, Vector3(0.0f, 30000.0f, 2500.0f), kPiF, 200.0f);
  fly(100, Vector3(0.0f, 0.0f, 1500.0f), Orientation(), 220.0f);
  command(14, kKey);
  Himmelman& loop = pilot()._himmelman;
  std::vector<int> stages{loop.currentSub()};
  for (int i = 0; i < 1800 && stages.size() < 3; ++i) {
    run(0.1);
    ASSERT_TRUE(finitePose(pose()));
    if (loop.currentSub() != stages.back()) stages.push_back(loop.currentSub());
  }
  EXPECT_EQ(stages, (std::vector<int>{0, 1, 2}));
  EXPECT_LT(distance(target.motion().position(now()), pose().linVec), 3708.0f + 300.0f);
  EXPECT_LT(pose().linVec.z, 900.0f) << "the intercept is flown low";
}

// The attacks switch phase at their engage range: approach outside, chase inside.
TEST_F(DogFight, TheVerticalAttacksSwitchAtTheirEngageRange) {
  struct Case {
    std::int32_t code;
    float range;
  };
  for (const Case& c : {Case{15, 5562.0f}, Case{13, 7416.0f}, Case{16, 7416.0f}}) {
    SCOPED_TRACE(c.code);
    TargetAircraft target(*this, Vector3(0.0f, 20000.0f, 3000.0f), kPiF, 200.0f);
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 220.0f);
    command(c.code, kKey);
    auto* loop = dynamic_cast<VerticalManoeuvreCL*>(pilot().current());
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->_engageRange, c.range);
    bool engaged = false;
    for (int i = 0; i < 900 && !engaged; ++i) {
      const float before = distance(target.motion().position(now()), pose().linVec);
      run(0.1);
      ASSERT_TRUE(finitePose(pose()));
      if (loop->_syncValue == VerticalManoeuvreCL::kEngagePhase) {
        engaged = true;
        EXPECT_LT(distance(target.motion().position(now()), pose().linVec), c.range);
        EXPECT_GE(before, c.range - 300.0f) << "the switch comes as the range is crossed";
      } else {
        EXPECT_TRUE(loop->_syncValue == 0 || loop->_syncValue == VerticalManoeuvreCL::kApproachPhase);
      }
    }
    EXPECT_TRUE(engaged);
    command(0);
  }
}

// The reference point and the lead onto it.
TEST_F(DogFight, TheVerticalAttacksReferenceAndAim) {
  VerticalManoeuvreCL splitS(VerticalManoeuvreCL::kSplitS), shandel(VerticalManoeuvreCL::kShandel);
  const Vector3 low(0.0f, 0.0f, 0.0f), high(0.0f, 0.0f, 9000.0f);
  EXPECT_FLOAT_EQ(splitS.referenceHeight(low, Vector3(0.0f, 0.0f, 2000.0f), 0.0f), 5048.0f);
  EXPECT_FLOAT_EQ(splitS.referenceHeight(low, Vector3(0.0f, 0.0f, 500.0f), 0.0f), 3657.6f);
  EXPECT_FLOAT_EQ(shandel.referenceHeight(low, Vector3(0.0f, 0.0f, 3000.0f), 0.0f), 1171.2f);
  EXPECT_FLOAT_EQ(shandel.referenceHeight(high, Vector3(0.0f, 0.0f, 3000.0f), 0.0f), 4828.8f);
  // A target flying north: 5191.2 m east or west, whichever is nearer.
  const Vector3 t(0.0f, 10000.0f, 3000.0f), north(0.0f, 200.0f, 0.0f);
  EXPECT_NEAR(shandel.referencePoint(Vector3(8000.0f, 0.0f, 0.0f), t, north, 1.0f).x, 5191.2f, 0.1f);
  EXPECT_NEAR(shandel.referencePoint(Vector3(-8000.0f, 0.0f, 0.0f), t, north, 1.0f).x, -5191.2f, 0.1f);
  // A target at rest: the reference point itself; no own speed: still finite.
  const Vector3 q(0.0f, 10000.0f, 5000.0f);
  EXPECT_EQ(VerticalManoeuvreCL::aimPoint(Vector3(), north, q, Vector3(), 10000.0f), q);
  const Vector3 still = VerticalManoeuvreCL::aimPoint(Vector3(3000.0f, 0.0f, 0.0f), Vector3(), q, north, 10000.0f);
  EXPECT_TRUE(std::isfinite(still.x) && std::isfinite(still.y) && std::isfinite(still.z));
  const Vector3 same = VerticalManoeuvreCL::aimPoint(q, north, q, north, 10000.0f);
  EXPECT_TRUE(std::isfinite(same.x) && std::isfinite(same.y) && std::isfinite(same.z)) << "at the reference point";
  const Vector3 aim = VerticalManoeuvreCL::aimPoint(Vector3(3000.0f, 0.0f, 5000.0f), north, q, north, 10000.0f);
  EXPECT_NEAR(distance(aim, Vector3(3000.0f, 0.0f, 5000.0f)), 10000.0f, 1.0f);
}

// Break90 turns to the break heading, levels, pulls, climbs 1066.8 m from where the pull
// ended, turns back and levels: its steps in order.
TEST_F(DogFight, BreakNinetyRunsItsStepsInOrder) {
  TargetAircraft target(*this, Vector3(0.0f, -2000.0f, 3000.0f), 0.0f, 200.0f);
  fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 220.0f);
  command(19, kKey);
  Break90DegreesCL& loop = pilot()._break90;
  // Both flying north: the break point lies 185400 m east of the start.
  EXPECT_NEAR(loop._breakPoint.x, 185400.0f, 1.0f);
  EXPECT_NEAR(loop._breakPoint.y, 0.0f, 1.0f);
  float climbStart = 0.0f, highest = 0.0f;
  std::vector<std::int32_t> seen{loop._syncValue};
  for (int i = 0; i < 2400 && loop.eventId() != 0; ++i) {
    run(0.1);
    ASSERT_TRUE(finitePose(pose()));
    if (loop._syncValue != seen.back()) {
      seen.push_back(loop._syncValue);
      if (loop._syncValue == Break90DegreesCL::kClimb) climbStart = pose().linVec.z;
    }
    highest = std::max(highest, pose().linVec.z);
  }
  EXPECT_EQ(seen, (std::vector<std::int32_t>{15, 16, 17, 18, 20, 21}));
  EXPECT_EQ(loop.eventId(), 0u) << "done with the wings level";
  EXPECT_GT(highest, climbStart + 1066.8f) << "the climb is measured from its start, not from sea level";
  EXPECT_LT(std::fabs(pose().angVec.roll.value()), Break90DegreesCL::kTolerance);
}

// TailClear chases a threat ahead of its lateral plane and escapes from one behind, to a
// point out of the threat's plane, away from its side, never below the floor.
TEST_F(DogFight, TailClearChoosesChaseOrEscape) {
  {
    TargetAircraft ahead(*this, Vector3(0.0f, 1.0f, 3000.0f), 0.0f, 220.0f);
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 220.0f);
    command(20, kKey);
    run(0.5);
    EXPECT_EQ(pilot()._tailClear._syncValue, TailClearCL::kChasePhase);
    command(0);
  }
  TargetAircraft behind(*this, Vector3(-300.0f, -800.0f, 3000.0f), 0.0f, 220.0f);
  fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 200.0f);
  command(20, kKey);
  TailClearCL& loop = pilot()._tailClear;
  EXPECT_FLOAT_EQ(loop._floorAltitude, 3000.0f) << "the start height is above terrain + 1219.2";
  run(0.5);
  EXPECT_EQ(loop._syncValue, TailClearCL::kEscapePhase);
  // The escape speeds about the floor.
  EXPECT_EQ(TailClearCL::escapeSpeed(3000.0f, 2500.0f), 103.0f);
  EXPECT_EQ(TailClearCL::escapeSpeed(3000.0f, 3100.0f), 103.0f);
  EXPECT_EQ(TailClearCL::escapeSpeed(3000.0f, 3300.0f), 309.0f);
  // A threat behind and to the left, a little low: the way out is to the right.
  const Vector3 e = TailClearCL::escapePoint(Vector3(0.0f, 0.0f, 3000.0f), Vector3(0.0f, 200.0f, 0.0f),
                                             Vector3(-300.0f, -800.0f, -400.0f), 0.0f);
  EXPECT_GT(e.x, 0.0f);
  EXPECT_NEAR(distance(e, Vector3(0.0f, 200.0f, 3000.0f)), 600.0f, 1.0f);
  // Straight behind or with no velocity: ahead (or in place), lifted to the floor.
  const Vector3 line = TailClearCL::escapePoint(Vector3(0.0f, 0.0f, 3000.0f), Vector3(0.0f, 200.0f, 0.0f),
                                                Vector3(0.0f, -800.0f, 0.0f), 3500.0f);
  EXPECT_EQ(line, Vector3(0.0f, 200.0f, 3500.0f));
  const Vector3 still =
      TailClearCL::escapePoint(Vector3(0.0f, 0.0f, 3000.0f), Vector3(), Vector3(0.0f, -800.0f, 0.0f), 0.0f);
  EXPECT_EQ(still, Vector3(0.0f, 0.0f, 3000.0f));
  run(20.0);
  EXPECT_GT(pose().linVec.z, 3000.0f - 200.0f) << "the escape keeps above the floor";
}

// RunAway's modes by range, the threat's aim and the minute, with a band on each boundary.
TEST_F(DogFight, RunAwayModeTable) {
  using M = RunAwayCL::Mode;
  struct Case {
    std::int32_t mode;
    float range;
    float aspectDegrees;
    bool minuteOver;
    M next;
  };
  const Case cases[] = {
      {0, 30000.0f, 20.0f, false, M::kFarEscape},     {1, 30000.0f, 20.0f, false, M::kFarEscape},
      {1, 17500.0f, 20.0f, false, M::kFarEscape},     {1, 16000.0f, 20.0f, false, M::kOppositeNose},
      {2, 17500.0f, 20.0f, false, M::kOppositeNose},  {2, 19000.0f, 20.0f, false, M::kFarEscape},
      {0, 7000.0f, 20.0f, false, M::kHeadOn},         {3, 7000.0f, 20.0f, false, M::kHeadOn},
      {3, 7000.0f, 20.0f, true, M::kOppositeNose},    {0, 7000.0f, 70.0f, false, M::kOppositeNose},
      {2, 7000.0f, 55.0f, false, M::kOppositeNose},   {2, 7000.0f, 45.0f, false, M::kHeadOn},
      {3, 7000.0f, 65.0f, false, M::kOppositeNose},   {3, 10000.0f, 20.0f, false, M::kHeadOn},
      {3, 11500.0f, 20.0f, false, M::kOppositeNose},  {2, 10000.0f, 20.0f, false, M::kOppositeNose},
      {0, 0.0f, 90.0f, false, M::kOppositeNose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.range << " " << c.aspectDegrees << " " << c.minuteOver);
    EXPECT_EQ(RunAwayCL::nextMode(c.mode, c.range, c.aspectDegrees * kDegrees, c.minuteOver), c.next);
  }
}

class NetworkedDogFight : public DogFight {
 protected:
  void SetUp() override {
    DogFight::SetUp();
    _session._networked = 1;
    multiplayerSessionPtr = &_session;
  }
  void TearDown() override {
    multiplayerSessionPtr = nullptr;
    DogFight::TearDown();
  }
  std::vector<std::int32_t> sentValues() const {
    std::vector<std::int32_t> v;
    for (const EntityValueMessage& m : network.values) v.push_back(m.value);
    return v;
  }
  RecordingLoopNetwork network;

 private:
  MultiplayerSession _session;
  UpLink<LoopMessageNetwork>::Scope _networkLink{&network};
};

// The authority sends a phase only when it changes; a remote copy decides nothing and
// flies what it received.
TEST_F(NetworkedDogFight, PhasesAreSentOnChangeAndRemoteCopiesFollow) {
  {
    // Far from the threat: mode 1 and its destination, once, and no flip to mode 2.
    TargetAircraft threat(*this, Vector3(0.0f, -30000.0f, 3000.0f), 0.0f, 200.0f);
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 220.0f);
    command(18, kKey);
    run(10.0);
    EXPECT_EQ(sentValues(), (std::vector<std::int32_t>{1}));
    // The destination goes again only once it has moved 1854 m (2200 m flown here).
    ASSERT_EQ(network.vectors.size(), 2u);
    const Vector3 d = network.vectors[0].point;
    EXPECT_NEAR(d.y, 1854000.0f, 2000.0f) << "straight away from the threat, from the aircraft";
    EXPECT_GE(d.z, 3000.0f + 914.4f);
    command(0);
  }
  network.values.clear();
  network.vectors.clear();
  {
    TargetAircraft threat(*this, Vector3(0.0f, 8000.0f, 3000.0f), kPiF, 200.0f);
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 220.0f);
    command(15, kKey);
    run(30.0);
    EXPECT_EQ(sentValues(), (std::vector<std::int32_t>{26, 25})) << "approach, then engage";
    command(0);
  }
  network.values.clear();
  network.vectors.clear();
  network.authority = false;
  TargetAircraft threat(*this, Vector3(0.0f, 8000.0f, 3000.0f), 0.0f, 200.0f);
  fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 220.0f);
  command(20, kKey);
  run(5.0);
  EXPECT_EQ(pilot()._tailClear._syncValue, 0) << "a remote copy waits for the phase";
  pilot().setRemoteLoopValue(TailClearCL::kEscapePhase);
  pilot().setRemoteLoopVector(Vector3(5000.0f, 5000.0f, 3000.0f));
  run(5.0);
  EXPECT_EQ(pilot()._tailClear._syncValue, TailClearCL::kEscapePhase);
  EXPECT_EQ(pilot()._tailClear._escapeLoop.target().linVec, Vector3(5000.0f, 5000.0f, 3000.0f));
  EXPECT_TRUE(network.values.empty());
  EXPECT_TRUE(network.vectors.empty());
}

// A target at the same point, or one removed mid-loop: no NaN, and the loop ends.
TEST_F(DogFight, EveryFightEndsCleanlyWhenItsTargetGoes) {
  for (std::int32_t code : {13, 14, 15, 16, 17, 18, 19, 20}) {
    SCOPED_TRACE(code);
    TargetAircraft target(*this, Vector3(0.0f, 0.0f, 3000.0f), 0.0f, 0.0f);
    fly(100, Vector3(0.0f, 0.0f, 3000.0f), Orientation(), 220.0f);
    command(code, kKey);
    ControlLoop* loop = pilot().current();
    ASSERT_NE(loop, nullptr);
    for (int i = 0; i < 50; ++i) {
      run(0.1);
      ASSERT_TRUE(finitePose(pose()));
    }
    EXPECT_NE(loop->eventId(), 0u);
    target.remove();
    run(1.0);
    EXPECT_EQ(loop->eventId(), 0u) << "the target is gone";
    EXPECT_TRUE(finitePose(pose()));
    command(0);
  }
}

}  // namespace
