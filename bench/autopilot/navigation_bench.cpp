// One tick of the waypoint leg (Fly2WayPt), of formation keeping (CloseFormationCL) and of
// the precise turn onto a line (ChangeHeading2PtAcu, whose bank refinement is bounded per
// tick), each run for every aircraft of a fleet of 50 in flight. Items are aircraft ticks,
// so the time per item is the cost of one aircraft's tick. The flight models' own update
// events run between iterations, as in flight.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "autopilot/autopilot.h"
#include "autopilot/change_heading.h"
#include "flight/aircraft_motion.h"
#include "kernel/real_time_source.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_targets.h"
#include "platform/time.h"

namespace {

constexpr int kFleet = 50;
constexpr std::uint32_t kLeaderKey = 0x77;

// The leader every wingman of the bench keys on.
class OneLeader final : public MotionTargets {
 public:
  std::uint32_t keyOf(const CEntity&) override { return 0; }
  MMotion* motionOf(std::uint32_t key) override { return key == kLeaderKey ? leader : nullptr; }
  bool isPlayerAircraft(std::uint32_t) override { return false; }
  MMotion* leader = nullptr;
};

class NavigationFleet {
 public:
  NavigationFleet() {
    _realTime.start();
    realTimeSourcePtr = &_realTime;
    _unit = std::make_unique<SimUnit>();
    simUnitPtr = _unit.get();
    _unit->run();
    _leader = std::make_unique<MMotion>(nullptr, EK_AIRCRAFT);
    if (auto* model = dynamic_cast<AircraftMotion*>(_leader->setMotionType(MT_AIRCRAFT))) model->selectAircraftType(100);
    _leader->switchToPendingMotionAt(currentSimTime(), SixDegFreedom{Vector3(0.0f, 0.0f, 3000.0f), Orientation()},
                                     Vector3(0.0f, 220.0f, 0.0f));
    _targets.leader = _leader.get();
    for (int i = 0; i < kFleet; ++i) {
      auto a = std::make_unique<AircraftMotion>(EK_AIRCRAFT, nullptr);
      a->selectAircraftType(100);
      const float f = static_cast<float>(i);
      a->startModelMotion(currentSimTime(),
                          SixDegFreedom{Vector3(300.0f * f, -500.0f - 50.0f * f, 3000.0f), Orientation(0.0f, 0.0f, 0.3f)},
                          Vector3(60.0f, 210.0f, 0.0f));
      aircraft.push_back(std::move(a));
    }
  }
  ~NavigationFleet() {
    aircraft.clear();
    _leader.reset();
    simUnitPtr = nullptr;
    _unit.reset();
    realTimeSourcePtr = nullptr;
  }
  void step() {
    _time.advanceMicroseconds(100000);
    _unit->step();
  }

  std::vector<std::unique_ptr<AircraftMotion>> aircraft;

 private:
  FlightMotionModels _models;
  UpLink<MotionModelFactory>::Scope _modelsLink{&_models};
  AircraftAutopilots _factory;
  UpLink<AutopilotFactory>::Scope _factoryLink{&_factory};
  OneLeader _targets;
  UpLink<MotionTargets>::Scope _targetsLink{&_targets};
  kov::platform::ManualTimeSource _time{1000000};
  kov::platform::ScopedTimeSource _scopedTime{_time};
  RealTimeSource _realTime;
  std::unique_ptr<SimUnit> _unit;
  std::unique_ptr<MMotion> _leader;
};

template <class Loop, class Setup>
void tickEach(benchmark::State& state, Setup setup) {
  NavigationFleet fleet;
  std::vector<std::unique_ptr<Loop>> loops;
  for (auto& a : fleet.aircraft) {
    loops.push_back(std::make_unique<Loop>());
    setup(*loops.back(), *a);
  }
  for (auto _ : state) {
    const SimTime now = currentSimTime();
    for (auto& loop : loops) loop->execute(now);
    state.PauseTiming();
    fleet.step();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFleet);
}

constexpr float kFarPoint[6] = {20000.0f, 40000.0f, 3500.0f, 0.0f, 0.0f, 0.0f};

void BM_Fly2WayPtTick(benchmark::State& state) {
  tickEach<Fly2WayPt>(state, [](Fly2WayPt& leg, AircraftMotion& a) {
    leg.initTarget(currentSimTime(), &a, kFarPoint, nullptr, nullptr);
    leg.setArrivalTime(currentSimTime() + 150.0);
    leg.advance(currentSimTime());
  });
}
BENCHMARK(BM_Fly2WayPtTick);

void BM_CloseFormationTick(benchmark::State& state) {
  tickEach<CloseFormationCL>(state, [](CloseFormationCL& formation, AircraftMotion& a) {
    formation.init(currentSimTime(), &a, static_cast<std::int32_t>(kLeaderKey), nullptr, nullptr);
  });
}
BENCHMARK(BM_CloseFormationTick);

// Turning onto a line far off the bearing: the ticks that refine the bank.
void BM_PreciseTurnOntoALineTick(benchmark::State& state) {
  tickEach<ChangeHeading2PtAcu>(state, [](ChangeHeading2PtAcu& turn, AircraftMotion& a) {
    turn.initTarget(currentSimTime(), &a, kFarPoint, nullptr, nullptr);
    turn.setReference(SixDegFreedom{Vector3(-20000.0f, 40000.0f, 3500.0f), Orientation()});
  });
}
BENCHMARK(BM_PreciseTurnOntoALineTick);

}  // namespace
