// The autopilot's world: the flight model's test world with the demo aircraft database
// written from the committed source, the autopilot factory installed, a seeded scheduler
// and a directory of target entities the conditions look up by key.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "../flight/flight_fixture.h"
#include "autopilot/autopilot.h"
#include "entity/entity.h"
#include "flight/aircraft_motion.h"
#include "flightwriters/flight_writers.h"
#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "motion/mmotion.h"
#include "motion/motion_targets.h"
#include "platform/time.h"

namespace autopilot_test {

// Entities named by a key of the test's choice.
class KeyedTargets final : public MotionTargets {
 public:
  std::uint32_t keyOf(const CEntity&) override { return 0; }
  MMotion* motionOf(std::uint32_t key) override {
    auto it = motions.find(key);
    return it == motions.end() ? nullptr : it->second;
  }
  bool isPlayerAircraft(std::uint32_t) override { return false; }
  std::map<std::uint32_t, MMotion*> motions;
};

class AutopilotWorld : public flight_test::FlightWorld {
 public:
  void SetUp() override {
    SimUnit::setStartSeed(4711);
    FlightWorld::SetUp();
    _root = std::make_unique<flight_test::DatabaseRoot>(folder, "MotionData");
    ASSERT_TRUE(flightwriters::writeAircraftData(KOV_CONTENT_DIR "/sources/aircraft.ini", folder / "MotionData"));
  }
  void TearDown() override {
    aircraft.reset();
    _root.reset();
    FlightWorld::TearDown();
    SimUnit::clearStartSeed();
  }

  // An aircraft of a type flying from a pose at a speed along its nose.
  AircraftMotion& fly(int type, const Vector3& position, const Orientation& attitude, float speed) {
    aircraft = makeAircraft();
    aircraft->selectAircraftType(type);
    const Vector3 velocity(std::sin(attitude.yaw) * std::cos(attitude.pitch) * speed,
                           std::cos(attitude.yaw) * std::cos(attitude.pitch) * speed, std::sin(attitude.pitch) * speed);
    aircraft->startModelMotion(now(), SixDegFreedom{position, attitude}, velocity);
    return *aircraft;
  }
  Autopilot& pilot() { return *dynamic_cast<Autopilot*>(aircraft->autopilot()); }
  void command(std::int32_t code, std::int32_t parameter = 0, const float* floats = nullptr) {
    aircraft->handleAiCommand(code, parameter, floats);
  }
  // Runs the scheduler in steps of dt seconds.
  void run(double seconds, double dt = 0.1) {
    const int steps = static_cast<int>(seconds / dt + 0.5);
    for (int i = 0; i < steps; ++i) advance(dt);
  }
  SixDegFreedom pose() { return aircraft->location(now()); }
  // The bits of the pose, to compare runs.
  std::uint64_t poseHash() {
    const SixDegFreedom p = pose();
    const float values[6] = {p.linVec.x, p.linVec.y, p.linVec.z, p.angVec.pitch, p.angVec.roll, p.angVec.yaw};
    std::uint64_t h = 1469598103934665603ull;
    for (float v : values) {
      std::uint32_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      h = (h ^ bits) * 1099511628211ull;
    }
    return h;
  }

  std::unique_ptr<AircraftMotion> aircraft;
  KeyedTargets targets;

 private:
  AircraftAutopilots _factory;
  UpLink<AutopilotFactory>::Scope _factoryLink{&_factory};
  UpLink<MotionTargets>::Scope _targetsLink{&targets};
  std::unique_ptr<flight_test::DatabaseRoot> _root;
};

inline constexpr float kDegrees = kPiF / 180.0f;

// A clock, a scheduler and an aircraft entity of their own, made anew for each run: two
// runs of one flight start from the same state.
struct FreshClock {
  FreshClock() {
    realTime.start();
    realTimeSourcePtr = &realTime;
    unit = std::make_unique<SimUnit>();
    simUnitPtr = unit.get();
    unit->run();
    entity.setMotion(std::make_unique<MMotion>(&entity, EK_AIRCRAFT));
  }
  ~FreshClock() {
    simUnitPtr = nullptr;
    unit.reset();
    realTimeSourcePtr = nullptr;
  }
  FreshClock(const FreshClock&) = delete;
  FreshClock& operator=(const FreshClock&) = delete;
  kov::platform::ManualTimeSource time{1000000};
  kov::platform::ScopedTimeSource scopedTime{time};
  RealTimeSource realTime;
  std::unique_ptr<SimUnit> unit;
  CEntity entity;
};

}  // namespace autopilot_test
