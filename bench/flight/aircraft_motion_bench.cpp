// The fixed-wing flight model's two hot paths for 1, 20 and 100 aircraft: the pose query
// (asked many times per frame by cameras, sensors and the control laws) and one full
// aerodynamic update of every aircraft. The models fly without a scheduler or an owner.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "flight/aircraft_motion.h"

namespace {

std::vector<std::unique_ptr<AircraftMotion>> fleet(int count) {
  std::vector<std::unique_ptr<AircraftMotion>> aircraft;
  for (int i = 0; i < count; ++i) {
    auto a = std::make_unique<AircraftMotion>(EK_AIRCRAFT, nullptr);
    const float f = static_cast<float>(i);
    a->startModelMotion(0.0, SixDegFreedom{Vector3(100.0f * f, 50.0f * f, 2000.0f + 30.0f * f), Orientation(0.0f, 0.1f, 0.01f * f)},
                        Vector3(0.0f, 180.0f + f, 5.0f));
    aircraft.push_back(std::move(a));
  }
  return aircraft;
}

void BM_AircraftLocation(benchmark::State& state) {
  auto aircraft = fleet(static_cast<int>(state.range(0)));
  double t = 0.0;
  for (auto _ : state) {
    t += 0.013;
    if (t > 1.0) t = 0.0;
    for (auto& a : aircraft) benchmark::DoNotOptimize(a->location(t));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AircraftLocation)->Arg(1)->Arg(20)->Arg(100);

void BM_AircraftAeroUpdate(benchmark::State& state) {
  auto aircraft = fleet(static_cast<int>(state.range(0)));
  double t = 0.0;
  for (auto _ : state) {
    t += 0.2;
    for (auto& a : aircraft) a->updateAeroData(t);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AircraftAeroUpdate)->Arg(1)->Arg(20)->Arg(100);

}  // namespace
