// The loops flying the demo world's aircraft on the real scheduler, stepped at 0.1 s from
// a seeded start.
#include <cmath>
#include <memory>

#include "entity/entity.h"
#include "kernel/real_time_source.h"
#include "platform/time.h"

#include "autopilot_fixture.h"

namespace {

using autopilot_test::AutopilotWorld;
using autopilot_test::FreshClock;
using autopilot_test::kDegrees;

class ClosedLoop : public AutopilotWorld {};

// Command 12 levels the wings and the pitch, then holds heading and pitch for two minutes.
TEST_F(ClosedLoop, LevelFlightHoldsForTwoMinutes) {
  fly(100, Vector3(0.0f, 0.0f, 4000.0f), Orientation(4.0f * kDegrees, 25.0f * kDegrees, 0.3f), 220.0f);
  command(12);
  LevelFlightCL& level = pilot()._levelFlight;
  run(30.0);
  ASSERT_EQ(level.currentSub(), 1) << "the wings are level and the pitch within 0.0035";
  const SixDegFreedom start = pose();
  const float heldYaw = level._keepOrientation._heldOrientation.yaw;
  float worstRoll = 0.0f, worstPitch = 0.0f, worstYaw = 0.0f;
  for (int i = 0; i < 120; ++i) {
    run(1.0);
    const SixDegFreedom p = pose();
    worstRoll = std::max(worstRoll, std::fabs(p.angVec.roll.value()));
    worstPitch = std::max(worstPitch, std::fabs(p.angVec.pitch.value()));
    worstYaw = std::max(worstYaw, std::fabs(angleDifference(p.angVec.yaw, heldYaw)));
  }
  EXPECT_LT(worstRoll, 2.0f * kDegrees);
  EXPECT_LT(worstPitch, 1.0f * kDegrees);
  EXPECT_LT(worstYaw, 1.0f * kDegrees);
  // Attitude is held, not height: the pitch held within 0.0035 rad gives a slow drift.
  EXPECT_NEAR(pose().linVec.z, start.linVec.z, 250.0f);
  EXPECT_NEAR(aircraft->absVelocity(now()), level._keepOrientation._heldSpeed, 15.0f) << "the speed is held";
  EXPECT_NE(level.eventId(), 0u) << "level flight runs until the next command";
}

// One set of gains flies every demo type: wings level from a 20-degree bank, then a climb
// of 1000 m.
TEST_F(ClosedLoop, TheDemoGainsFlyEveryType) {
  for (int type : {100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 210, 220, 225}) {
    SCOPED_TRACE(type);
    const float speed = type == 225 ? 140.0f : 220.0f;
    fly(type, Vector3(0.0f, 0.0f, 4000.0f), Orientation(2.0f * kDegrees, 20.0f * kDegrees, 0.5f), speed);
    command(12);
    run(40.0);
    // The pitch law is proportional: where a type's stick centre is not 1 g at this speed
    // the nose settles a few degrees off the level.
    EXPECT_LT(std::fabs(pose().angVec.roll.value()), 2.0f * kDegrees);
    EXPECT_LT(std::fabs(pose().angVec.pitch.value()), 4.0f * kDegrees);
    pilot().startAltitudeChange(now(), pose().linVec.z + 1000.0f);
    double flown = 0.0;
    while (pilot()._changeAlt.eventId() != 0 && flown < 150.0) {
      run(1.0);
      flown += 1.0;
    }
    EXPECT_EQ(pilot()._changeAlt.eventId(), 0u) << "climbed within " << flown << " s";
    command(0);
  }
}

// The altitude change climbs or descends with the wings level, finishes within 250 m of
// the altitude and goes idle.
TEST_F(ClosedLoop, AltitudeChangesEndWithinTheBandAndStop) {
  for (float change : {1000.0f, -1000.0f}) {
    SCOPED_TRACE(change);
    fly(100, Vector3(0.0f, 0.0f, 4000.0f), Orientation(), 220.0f);
    command(12);
    pilot().startAltitudeChange(now(), 4000.0f + change);
    ChangeAlt& loop = pilot()._changeAlt;
    ASSERT_EQ(pilot().current(), &loop);
    double flown = 0.0;
    float worstRoll = 0.0f;
    while (loop.eventId() != 0 && flown < 120.0) {
      run(0.5);
      flown += 0.5;
      worstRoll = std::max(worstRoll, std::fabs(pose().angVec.roll.value()));
    }
    EXPECT_EQ(loop.eventId(), 0u) << "finished and idle";
    EXPECT_NEAR(pose().linVec.z, 4000.0f + change, 250.0f);
    EXPECT_LT(worstRoll, 3.0f * kDegrees);
    EXPECT_LT(flown, 90.0);
  }
}

// Straight flight (command 11) brings the wings level from a 60-degree bank and finishes.
TEST_F(ClosedLoop, WingsLevelFromSixtyDegreesOfBank) {
  for (float bank : {60.0f, -60.0f}) {
    SCOPED_TRACE(bank);
    fly(100, Vector3(0.0f, 0.0f, 4000.0f), Orientation(0.0f, bank * kDegrees, 1.0f), 220.0f);
    command(11);
    FlyStraightCL& loop = pilot()._flyStraight;
    double flown = 0.0;
    while (loop.eventId() != 0 && flown < 60.0) {
      run(0.5);
      flown += 0.5;
    }
    EXPECT_EQ(loop.eventId(), 0u) << "levelled at speed";
    EXPECT_LT(std::fabs(pose().angVec.roll.value()), kPiF * 0.01f + 1e-3f);
    EXPECT_LT(flown, 30.0);
    command(0);
  }
}

TEST_F(ClosedLoop, TheSameFlightTwiceEndsInTheSamePose) {
  std::uint64_t hashes[2] = {};
  for (std::uint64_t& hash : hashes) {
    FreshClock world;
    auto motion = std::make_unique<AircraftMotion>(EK_AIRCRAFT, world.entity.motion());
    motion->selectAircraftType(110);
    motion->startModelMotion(
        currentSimTime(),
        SixDegFreedom{Vector3(1000.0f, -2000.0f, 3500.0f), Orientation(3.0f * kDegrees, -30.0f * kDegrees, 2.0f)},
        Vector3(std::sin(2.0f) * 210.0f, std::cos(2.0f) * 210.0f, 0.0f));
    motion->handleAiCommand(12, 0, nullptr);
    auto step = [&](double seconds) {
      for (int i = 0; i < static_cast<int>(seconds * 10.0 + 0.5); ++i) {
        world.time.advanceMicroseconds(100000);
        world.unit->step();
      }
    };
    step(20.0);
    dynamic_cast<Autopilot*>(motion->autopilot())->startAltitudeChange(currentSimTime(), 4500.0f);
    step(20.0);
    aircraft = std::move(motion);
    hash = poseHash();
    aircraft.reset();
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

}  // namespace
