// The cockpit's per-frame update: it runs once every rendered frame, so it must stay a
// small fraction of a frame. Every subsystem is started and marked changed each frame, so
// the publish-on-change parts publish too.
#include <benchmark/benchmark.h>

#include <array>

#include "cockpit/mcockpit.h"
#include "kernel/uplink.h"

namespace {

// An aircraft in steady flight with a full set of stations.
class SteadyAircraft final : public CockpitAircraft {
 public:
  bool playerControlled(const CEntity&) override { return true; }
  void motionInput(CEntity&, const MotionInput&) override {}
  float motionParameter(CEntity&, int parameter, const SimTime&) override {
    return parameter == 26 ? 0.0f : 100.0f + static_cast<float>(parameter);
  }
  void rackWeapons(CEntity&) override {}
  void ejectPressed(CEntity&, const SimTime&) override {}
  bool pose(CEntity&, const SimTime&, SixDegFreedom* out) override {
    *out = SixDegFreedom{Vector3(1000.0f, 2000.0f, 1500.0f), Orientation(0.1f, 0.2f, 0.3f)};
    return true;
  }
  float terrainHeight(float, float) override { return 200.0f; }
  float modelSize(const CEntity&) override { return 1.9f; }
};

void cockpitUpdate(benchmark::State& state) {
  SteadyAircraft aircraft;
  UpLink<CockpitAircraft>::Scope scope(&aircraft);
  MCockpit cockpit(nullptr);
  cockpit.selectType();
  cockpit.reset();
  cockpit.start();
  for (auto _ : state) {
    cockpit.navigation().setChanged();
    cockpit.failures().setChanged();
    cockpit.lights().setChanged();
    cockpit.specialIndicators().setChanged();
    cockpit.contacts().setChanged();
    benchmark::DoNotOptimize(cockpit.update());
  }
  cockpit.stop();
}
BENCHMARK(cockpitUpdate);

}  // namespace
