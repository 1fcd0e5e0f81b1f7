// Autopilot ticks of 1, 10 and 100 aircraft flying level flight (command 12) on the real
// scheduler, beside the same fleet stepped by its flight models alone. Each iteration is
// half a second of simulation: one ring-event tick per aircraft, plus the flight models'
// own update events in both runs. The counter aero_updates_per_tick gives the full
// flight-model updates (updateAeroData) per aircraft and iteration: the loops send
// full stick and throttle inputs on every tick, and every effective input runs one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "autopilot/autopilot.h"
#include "flight/aircraft_motion.h"
#include "kernel/real_time_source.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "platform/time.h"

namespace {

// A clock, a running scheduler and the autopilot factory, with a fleet of F-16s flying.
class Fleet {
 public:
  Fleet(int count, bool autopilot) {
    _realTime.start();
    realTimeSourcePtr = &_realTime;
    _unit = std::make_unique<SimUnit>();
    simUnitPtr = _unit.get();
    _unit->run();
    for (int i = 0; i < count; ++i) {
      auto a = std::make_unique<AircraftMotion>(EK_AIRCRAFT, nullptr);
      a->selectAircraftType(100);
      const float f = static_cast<float>(i);
      a->startModelMotion(
          currentSimTime(),
          SixDegFreedom{Vector3(300.0f * f, 200.0f * f, 3000.0f + 20.0f * f), Orientation(0.02f, 0.2f, 0.01f * f)},
          Vector3(0.0f, 200.0f + f, 0.0f));
      if (autopilot) a->handleAiCommand(12, 0, nullptr);
      aircraft.push_back(std::move(a));
    }
  }
  ~Fleet() {
    aircraft.clear();
    simUnitPtr = nullptr;
    _unit.reset();
    realTimeSourcePtr = nullptr;
  }
  void halfSecond() {
    _time.advanceMicroseconds(500000);
    _unit->step();
  }
  std::uint64_t aeroUpdates() const {
    std::uint64_t n = 0;
    for (const auto& a : aircraft) n += a->aeroUpdateCount();
    return n;
  }

  std::vector<std::unique_ptr<AircraftMotion>> aircraft;

 private:
  AircraftAutopilots _factory;
  UpLink<AutopilotFactory>::Scope _factoryLink{&_factory};
  kov::platform::ManualTimeSource _time{1000000};
  kov::platform::ScopedTimeSource _scopedTime{_time};
  RealTimeSource _realTime;
  std::unique_ptr<SimUnit> _unit;
};

void run(benchmark::State& state, bool autopilot) {
  Fleet fleet(static_cast<int>(state.range(0)), autopilot);
  const std::uint64_t before = fleet.aeroUpdates();
  for (auto _ : state) fleet.halfSecond();
  const double ticks = static_cast<double>(state.iterations()) * static_cast<double>(state.range(0));
  state.SetItemsProcessed(static_cast<std::int64_t>(ticks));
  state.counters["aero_updates_per_tick"] = static_cast<double>(fleet.aeroUpdates() - before) / ticks;
}

void BM_AutopilotLevelFlight(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_AutopilotLevelFlight)->Arg(1)->Arg(10)->Arg(100);

// The reference: the same fleet, the same half seconds, no autopilot.
void BM_FlightModelsAlone(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_FlightModelsAlone)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
