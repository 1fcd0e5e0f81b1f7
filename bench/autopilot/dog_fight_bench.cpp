// Autopilot ticks of 20 AI aircraft in dogfights (command 17): ten pairs, each aircraft
// chasing its partner, on the real scheduler. Each iteration is half a second of
// simulation: one ring-event tick per aircraft, with the target looked up by its key,
// plus the flight models' own update events; items are aircraft ticks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "autopilot/autopilot.h"
#include "flight/aircraft_motion.h"
#include "kernel/motion_types.h"
#include "kernel/real_time_source.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_targets.h"
#include "platform/time.h"

namespace {

class FleetDirectory final : public MotionTargets {
 public:
  std::uint32_t keyOf(const CEntity&) override { return 0; }
  MMotion* motionOf(std::uint32_t key) override {
    auto it = units.find(key);
    return it == units.end() ? nullptr : it->second;
  }
  bool isPlayerAircraft(std::uint32_t) override { return false; }
  std::map<std::uint32_t, MMotion*> units;
};

class DogFights {
 public:
  explicit DogFights(int count) {
    _realTime.start();
    realTimeSourcePtr = &_realTime;
    _unit = std::make_unique<SimUnit>();
    simUnitPtr = _unit.get();
    _unit->run();
    for (int i = 0; i < count; ++i) {
      auto unit = std::make_unique<MMotion>(nullptr, EK_AIRCRAFT);
      auto* aircraft = dynamic_cast<AircraftMotion*>(unit->setMotionType(MT_AIRCRAFT));
      if (!aircraft) continue;
      aircraft->selectAircraftType(100);
      // Pairs 4 km apart, one behind the other, the pairs spread 10 km apart.
      const float pair = static_cast<float>(i / 2), second = static_cast<float>(i % 2);
      const SixDegFreedom pose{Vector3(10000.0f * pair, 4000.0f * second, 3000.0f), Orientation()};
      unit->switchToPendingMotionAt(currentSimTime(), pose, Vector3(0.0f, 200.0f, 0.0f));
      _directory.units[static_cast<std::uint32_t>(i + 1)] = unit.get();
      _aircraft.push_back(aircraft);
      _units.push_back(std::move(unit));
    }
    for (std::size_t i = 0; i < _aircraft.size(); ++i)
      _aircraft[i]->handleAiCommand(APC_DOGCHASE, static_cast<std::int32_t>((i ^ 1u) + 1), nullptr);
  }
  ~DogFights() {
    _units.clear();
    simUnitPtr = nullptr;
    _unit.reset();
    realTimeSourcePtr = nullptr;
  }
  DogFights(const DogFights&) = delete;
  DogFights& operator=(const DogFights&) = delete;
  void halfSecond() {
    _time.advanceMicroseconds(500000);
    _unit->step();
  }
  std::size_t size() const { return _aircraft.size(); }

 private:
  FlightMotionModels _models;
  UpLink<MotionModelFactory>::Scope _modelsLink{&_models};
  AircraftAutopilots _factory;
  UpLink<AutopilotFactory>::Scope _factoryLink{&_factory};
  FleetDirectory _directory;
  UpLink<MotionTargets>::Scope _directoryLink{&_directory};
  kov::platform::ManualTimeSource _time{1000000};
  kov::platform::ScopedTimeSource _scopedTime{_time};
  RealTimeSource _realTime;
  std::unique_ptr<SimUnit> _unit;
  std::vector<std::unique_ptr<MMotion>> _units;
  std::vector<AircraftMotion*> _aircraft;
};

void BM_AutopilotDogFights(benchmark::State& state) {
  DogFights fights(static_cast<int>(state.range(0)));
  for (auto _ : state) fights.halfSecond();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fights.size()));
}
BENCHMARK(BM_AutopilotDogFights)->Arg(20);

}  // namespace
