// The update and simulation steps: a long air start, determinism, spins, the storm and
// the queries near standstill.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "flight/aircraft_motion.h"
#include "flight/player_options.h"
#include "flight_fixture.h"
#include "kernel/force_feedback.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"

using namespace flight_test;

namespace {

std::uint64_t mix(std::uint64_t h, float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return (h ^ bits) * 1099511628211ull;
}

class FlightStepsTest : public AircraftWorld {
 public:
  static std::uint64_t poseHash(AircraftMotion& motion, const SimTime& t, const SimTime& start, bool& finite) {
    const SixDegFreedom pose = motion.location(t);
    std::uint64_t h = 14695981039346656037ull;
    for (float v : {pose.linVec.x, pose.linVec.y, pose.linVec.z, pose.angVec.pitch.value(), pose.angVec.roll.value(),
                    pose.angVec.yaw.value(), static_cast<float>(t - start)}) {
      finite = finite && std::isfinite(v);
      h = mix(h, v);
    }
    return h;
  }
  Orientation level() const { return Orientation(0.0f, 0.0f, 0.0f); }
};

TEST_F(FlightStepsTest, AirStartFliesTwoMinutesTheSameWayTwice) {
  // Two aircraft started alike in one world fly alike, second by second: nothing of one
  // flight leaks into the other and nothing but the inputs and the clock decides it.
  auto twin = makeAircraft();
  twin->selectAircraftType(100);
  const SixDegFreedom start{Vector3(0.0f, 0.0f, 3000.0f), Orientation(0.0f, 0.0f, 0.0f)};
  const SimTime t0 = now();
  aircraft->startModelMotion(t0, start, Vector3(0.0f, 200.0f, 0.0f));
  twin->startModelMotion(t0, start, Vector3(0.0f, 200.0f, 0.0f));
  bool finite = true;
  int same = 0;
  for (int second = 1; second <= 120; ++second) {
    for (int k = 0; k < 5; ++k) advance(0.2);
    same += poseHash(*aircraft, now(), t0, finite) == poseHash(*twin, now(), t0, finite) ? 1 : 0;
  }
  EXPECT_TRUE(finite);
  EXPECT_EQ(same, 120);
  const Vector3 p = aircraft->linLocation(now());
  EXPECT_GT(p.z, 500.0f);
  EXPECT_GT(aircraft->absVelocity(now()), 50.0f);
  EXPECT_GT(p.length(), 10000.0f);  // it went somewhere
  const AircraftState& s = aircraft->readState();
  EXPECT_GT(s._mass, 0.0f);
  EXPECT_LT(s._fuel.value, s._fuel.max);  // the engine burns fuel
}

TEST_F(FlightStepsTest, SpinNeedsTimeSideslipAndExcessAndSomeTypesNeverSpin) {
  struct Case {
    int type;
    double hold;
    bool spins;
  };
  for (const Case& c : {Case{100, 2.0, false}, Case{140, 2.0, false}, Case{110, 1.0, false}, Case{110, 1.3, true},
                        Case{180, 1.3, true}}) {
    SCOPED_TRACE(c.type);
    aircraft = makeAircraft();
    aircraft->selectAircraftType(c.type);
    startAt(0.0f, 0.0f, 3000.0f);
    aircraft->stopModelMotion(now());  // steps by hand only
    const float beta = 0.9f * aircraft->aircraftData()._maxBeta;
    const SimTime t0 = now();
    AircraftMotion::StepResults r;
    aircraft->updateSpin(t0, 0.0, 0.6f, 200.0f, beta, level(), r);
    const bool changedBefore = aircraft->stateChangedFlag();
    aircraft->updateSpin(t0 + c.hold, 0.0, 0.6f, 200.0f, beta, level(), r);
    EXPECT_EQ(aircraft->writeState()._regime == aircraft->regime(AircraftMotion::kSpin), c.spins);
    if (c.type == 100 || c.type == 140) {
      EXPECT_FALSE(changedBefore || aircraft->stateChangedFlag());
    }
  }
  // One step below the excess restarts the wait.
  aircraft = makeAircraft();
  aircraft->selectAircraftType(110);
  startAt(0.0f, 0.0f, 3000.0f);
  aircraft->stopModelMotion(now());
  const float beta = 0.9f * aircraft->aircraftData()._maxBeta;
  AircraftMotion::StepResults r;
  const SimTime t0 = now();
  aircraft->updateSpin(t0, 0.0, 0.6f, 200.0f, beta, level(), r);
  aircraft->updateSpin(t0 + 0.6, 0.0, 0.5f, 200.0f, beta, level(), r);
  aircraft->updateSpin(t0 + 0.7, 0.0, 0.6f, 200.0f, beta, level(), r);
  aircraft->updateSpin(t0 + 1.3, 0.0, 0.6f, 200.0f, beta, level(), r);
  EXPECT_NE(aircraft->writeState()._regime, aircraft->regime(AircraftMotion::kSpin));
  // The no-spin option forbids it; a lost flight control spins at once.
  SimPreferences::instance().setWord(PlayerOption::kNoSpin, 1);
  aircraft->updateSpin(t0 + 3.0, 0.0, 0.6f, 200.0f, beta, level(), r);
  EXPECT_NE(aircraft->writeState()._regime, aircraft->regime(AircraftMotion::kSpin));
  services.failures.insert(24);
  aircraft->updateSpin(t0 + 3.1, 0.0, 0.0f, 200.0f, 0.0f, level(), r);
  EXPECT_EQ(aircraft->writeState()._regime, aircraft->regime(AircraftMotion::kSpin));
}

TEST_F(FlightStepsTest, SpinFallsAndEndsWhenTheSideslipOpposesTheRotation) {
  aircraft = makeAircraft();
  aircraft->selectAircraftType(110);
  startAt(0.0f, 0.0f, 3000.0f);
  aircraft->stopModelMotion(now());
  services.failures.insert(24);
  const float maxBeta = aircraft->aircraftData()._maxBeta;
  AircraftMotion::StepResults r;
  SimTime t = now();
  aircraft->updateSpin(t, 0.0, 0.6f, 200.0f, maxBeta, level(), r);  // rotates toward +
  ASSERT_EQ(aircraft->writeState()._regime, aircraft->regime(AircraftMotion::kSpin));
  t += 1.0;
  r = {};
  r.normalForce = 5.0f;
  aircraft->updateSpin(t, 1.0, 0.6f, 300.0f, maxBeta, level(), r);
  EXPECT_EQ(r.acceleration.z, 0.0f);  // 300 m/s: min(-9.806 + 12, 0)
  EXPECT_EQ(r.normalForce, 0.0f);
  aircraft->updateSpin(t, 1.0, 0.6f, 100.0f, maxBeta, level(), r);
  EXPECT_NEAR(r.acceleration.z, -5.806f, 1e-4f);
  // Opposite sideslip with a small excess ends it; with a larger excess it spins on.
  aircraft->updateSpin(t + 0.5, 0.0, 0.2f, 100.0f, -0.9f * maxBeta, level(), r);
  EXPECT_EQ(aircraft->writeState()._regime, aircraft->regime(AircraftMotion::kSpin));
  services.failures.clear();
  aircraft->updateSpin(t + 0.6, 0.0, 0.05f, 100.0f, -0.95f * maxBeta, level(), r);
  EXPECT_EQ(aircraft->writeState()._regime, aircraft->regime(AircraftMotion::kFlight));
  EXPECT_EQ(aircraft->writeState()._spinStart, -1.0);
  const AircraftState& s = aircraft->writeState();
  EXPECT_NEAR(std::hypot(s._posX.rate, std::hypot(s._posY.rate, s._posZ.rate)), 100.0f, 0.1f);
}

TEST_F(FlightStepsTest, TornadoLastsEightSecondsAndARestartKeepsItsOwnEnd) {
  startAt(0.0f, 0.0f, 3000.0f, 0.0f, Vector3(0.0f, 200.0f, 0.0f));
  const SimTime t0 = now();
  aircraft->startTornado(t0, 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(aircraft->readState()._regime, aircraft->regime(AircraftMotion::kTornado));
  EXPECT_LT(aircraft->readState()._yawProfile.targetRate, 0.0f);  // roll 0 turns negative
  // It throws the aircraft back against its heading.
  EXPECT_NEAR(aircraft->readState()._tornadoVy.value, -300.0f, 1.0f);
  for (int i = 0; i < 39; ++i) advance(0.2);
  EXPECT_EQ(aircraft->readState()._regime, aircraft->regime(AircraftMotion::kTornado));
  advance(0.2);
  advance(0.2);
  EXPECT_EQ(aircraft->readState()._regime, aircraft->regime(AircraftMotion::kFlight));
  EXPECT_EQ(aircraft->tornadoEventId(), 0u);
  EXPECT_TRUE(std::isfinite(aircraft->linLocation(now()).x));

  // A storm started again while an earlier end is pending lasts its own 8 s.
  const SimTime t1 = now();
  aircraft->startTornado(t1, 0.0f, 0.1f, 0.0f);
  const std::uint32_t first = aircraft->tornadoEventId();
  advance(1.0);
  aircraft->writeState()._regime = aircraft->regime(AircraftMotion::kFlight);  // as after a ground exit
  aircraft->markChanged();
  aircraft->commitState();
  aircraft->startTornado(now(), 0.0f, 0.1f, 0.0f);
  EXPECT_NE(aircraft->tornadoEventId(), first);
  for (int i = 0; i < 8; ++i) advance(1.0);  // past the first storm's end
  EXPECT_EQ(aircraft->readState()._regime, aircraft->regime(AircraftMotion::kTornado));
  // Destroyed inside the storm: every event of the model goes with it.
  aircraft.reset();
  EXPECT_EQ(unit().pendingCount(), 0u);
}

TEST_F(FlightStepsTest, RatesAreZeroNearStandstill) {
  startAt(0.0f, 0.0f, 3000.0f, 0.0f, Vector3(0.0f, 1.0e-5f, 0.0f));
  const Orientation w = aircraft->angVelocity(now());
  EXPECT_EQ(w.pitch.value(), 0.0f);
  EXPECT_EQ(w.yaw.value(), 0.0f);
}

class BurnerCounter final : public ForceFeedback {
 public:
  void startForceEffect(ForceFeedbackEffect effect) override { burners += effect == ForceFeedbackEffect::kBurner; }
  bool stopForceEffect(ForceFeedbackEffect) override { return true; }
  void createAllForceEffects() override {}
  void stopAllForceEffects() override {}
  int burners = 0;
};

TEST_F(FlightStepsTest, TheGaugesTakeTheStageAndFlowAndTheBurnerStartsOncePerLighting) {
  BurnerCounter stick;
  UpLink<ForceFeedback>::Scope link{&stick};
  startAt(0.0f, 0.0f, 3000.0f);
  EXPECT_EQ(services.stage, 0);
  const float fullFlowLb = aircraft->aircraftData()._fuelFlowAtMaxThrust * 2.20463f;
  input(MI_THROTTLE, 1.0f);
  advance(2.1);  // the delayed afterburner: (100 - 70) / 15 s
  ASSERT_FLOAT_EQ(aircraft->readState()._throttle, 1.0f);
  EXPECT_EQ(services.stage, 2);
  EXPECT_NEAR(services.gaugeFuelFlow, fullFlowLb, 1e-4f);
  // Full updates while it stays lit start nothing more.
  for (int i = 0; i < 5; ++i) advance(1.0);
  EXPECT_EQ(stick.burners, 1);
  input(MI_THROTTLE, 0.5f);
  EXPECT_EQ(services.stage, 0);
  input(MI_THROTTLE, 1.0f);
  advance(3.0);
  EXPECT_EQ(services.stage, 2);
  EXPECT_EQ(stick.burners, 2);
  // An aircraft the player does not fly shakes no stick.
  services.mode = 1;
  input(MI_THROTTLE, 0.5f);
  input(MI_THROTTLE, 1.0f);
  advance(3.0);
  EXPECT_EQ(stick.burners, 2);
}

}  // namespace
