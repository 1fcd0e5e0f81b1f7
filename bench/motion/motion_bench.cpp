// Pose queries of the motion unit per motion class: location, position and orientation,
// answered from the per-time caches (hit) or computed anew (miss), over a sloped terrain
// double and over the real demo terrain. The reference beside them is one bare terrain
// height query on the same facade.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "motion/mmotion.h"
#include "motion/motion_terrain.h"
#include "motion/straight_line_motion.h"
#include "platform/surface.h"
#include "streamwriter/demo_terrain.h"
#include "terrain/brix_api.h"
#include "terrain/engine/terrain_engine_impl.h"
#include "terrain/null_engine.h"
#include "terrain/render_surface.h"
#include "terrainwriters/color_set_writer.h"
#include "terrainwriters/demo_terrain_blocks.h"

namespace {

// z = 0.05 x + 0.02 y with its exact normal.
class SlopeEngine final : public NullTerrainEngine {
 public:
  float GetHeight(float x, float y) override { return 0.05f * x + 0.02f * y; }
  int GetHeightAndNormal(float x, float y, float* h, float* nx, float* ny, float* nz) override {
    const Vector3 n = Vector3(-0.05f, -0.02f, 1.0f).normalized();
    *h = GetHeight(x, y);
    *nx = n.x;
    *ny = n.y;
    *nz = n.z;
    return 1;
  }
};

// The demo terrain's engine behind a facade, built once for the whole run.
struct DemoTerrain {
  std::filesystem::path folder;
  std::unique_ptr<kov::platform::Surface> surface;
  BXPreference preferences;
  BrixAPI facade;

  DemoTerrain() {
    folder = std::filesystem::temp_directory_path() / ("kov_motion_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string ini = (folder / "brix.ini").string();
    std::ofstream(ini) << "[Render]\nTerrainType=Stream\n";
    terrainwriters::writeColorSetFile(folder / "DefColorSet.tcs", terrainwriters::demoColorSets());
    preferences.Load(ini);
    surface = std::make_unique<kov::platform::Surface>(640, 480, kov::platform::PixelFormat::RGB565);
    renderSurface().Attach(surface.get());
    TerrainEngineOptions options;
    options.preferences = &preferences;
    options.blockSource = &terrainwriters::demoTerrain();
    options.colorSetPath = (folder / "DefColorSet.tcs").string();
    options.terrainTypePath = (folder / "none.dat").string();
    auto engine = std::make_unique<TerrainEngineImpl>(std::move(options));
    engine->SetSurfaceSize(640, 480);
    engine->Init(nullptr, surface.get(), ini, 0);
    const auto& field = demoterrain::airfields()[0];
    engine->SetCamera(static_cast<float>(field.x), static_cast<float>(field.y), static_cast<float>(field.z) + 300.0f,
                      0.0f, static_cast<float>(field.yaw), 0.0f);
    engine->Render(12 * 3600000);
    facade.replaceEngine(std::move(engine));
  }
  ~DemoTerrain() {
    facade.Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

BrixAPI& terrainFacade(bool demo) {
  if (demo) {
    static DemoTerrain terrain;
    return terrain.facade;
  }
  static BrixAPI slope;
  static const bool installed = [] {
    slope.replaceEngine(std::make_unique<SlopeEngine>());
    return true;
  }();
  (void)installed;
  return slope;
}

Vector3 startPoint(bool demo) {
  if (!demo) return {100.0f, 200.0f, 300.0f};
  const auto& field = demoterrain::airfields()[0];
  return {static_cast<float>(field.x), static_cast<float>(field.y), static_cast<float>(field.z) + 300.0f};
}

const char* const kClasses[] = {"stationary", "line aircraft", "line vehicle"};
const char* const kQueries[] = {"location", "position", "orientation"};

// Arguments: motion class, query, cache hit (1) or miss (0), demo terrain (1) or the double (0).
void BM_MotionQuery(benchmark::State& state) {
  const int motionClass = static_cast<int>(state.range(0));
  const int query = static_cast<int>(state.range(1));
  const bool hit = state.range(2) != 0;
  const bool demo = state.range(3) != 0;
  setMotionTerrain(&terrainFacade(demo));
  MMotion unit(nullptr, motionClass == 2 ? EK_GROUND : EK_AIRCRAFT);
  const SixDegFreedom start{startPoint(demo), Orientation(0.0f, 0.0f, 0.4f)};
  if (motionClass == 0) {
    unit.setInitialPose(0.0, start);
  } else {
    static_cast<StraightLineMotion*>(unit.setMotionType(MT_STRAIGHT_LINE))->setMotionParams(20.0, 250.0f);
    unit.switchToPendingMotionAt(0.0, start, Vector3(30.0f, 60.0f, 0.0f));
  }
  SimTime t = 0.0;
  for (auto _ : state) {
    // A miss asks a new time each call; within 30 s the line stays near the demo airfield.
    if (!hit) t = t < 30.0 ? t + 0.001 : 0.0;
    switch (query) {
      case 0: benchmark::DoNotOptimize(unit.location(t)); break;
      case 1: benchmark::DoNotOptimize(unit.position(t)); break;
      default: benchmark::DoNotOptimize(unit.orientation(t)); break;
    }
  }
  setMotionTerrain(nullptr);
  state.SetLabel(std::string(kClasses[motionClass]) + " " + kQueries[query] + (hit ? " hit" : " miss") +
                 (demo ? " demo terrain" : " terrain double"));
}
BENCHMARK(BM_MotionQuery)->ArgsProduct({{0, 1, 2}, {0, 1, 2}, {1, 0}, {0, 1}});

// The reference: one terrain height query on the same facade.
void BM_TerrainHeightReference(benchmark::State& state) {
  const bool demo = state.range(0) != 0;
  BrixAPI& facade = terrainFacade(demo);
  const Vector3 at = startPoint(demo);
  float dx = 0.0f;
  for (auto _ : state) {
    dx = dx < 2000.0f ? dx + 0.06f : 0.0f;
    benchmark::DoNotOptimize(facade.GetHeight(at.x + dx, at.y));
  }
  state.SetLabel(demo ? "demo terrain" : "terrain double");
}
BENCHMARK(BM_TerrainHeightReference)->Arg(0)->Arg(1);

}  // namespace
