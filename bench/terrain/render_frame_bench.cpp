// Software terrain frames over the demo terrain: milliseconds per full 640 x 480 frame at
// each terrain detail, in 5-6-5 and 5-5-5, from three fixed cameras; and height and
// line-of-sight queries per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "platform/surface.h"
#include "streamwriter/demo_terrain.h"
#include "terrain/engine/machine_probes.h"
#include "terrain/engine/terrain_engine_impl.h"
#include "terrain/render_surface.h"
#include "terrainwriters/color_set_writer.h"
#include "terrainwriters/demo_terrain_blocks.h"

namespace {

struct BenchEngine {
  std::filesystem::path folder;
  std::unique_ptr<kov::platform::Surface> surface;
  BXPreference preferences;
  std::unique_ptr<TerrainEngineImpl> engine;

  BenchEngine(kov::platform::PixelFormat format, int detail) {
    folder = std::filesystem::temp_directory_path() / ("kov_terrain_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string ini = (folder / "brix.ini").string();
    std::ofstream(ini) << "[Render]\nTerrainType=Stream\n";
    terrainwriters::writeColorSetFile(folder / "DefColorSet.tcs", terrainwriters::demoColorSets());
    preferences.Load(ini);
    surface = std::make_unique<kov::platform::Surface>(640, 480, format);
    renderSurface().Attach(surface.get());
    TerrainEngineOptions options;
    options.preferences = &preferences;
    options.blockSource = &terrainwriters::demoTerrain();
    options.colorSetPath = (folder / "DefColorSet.tcs").string();
    options.terrainTypePath = (folder / "none.dat").string();
    engine = std::make_unique<TerrainEngineImpl>(std::move(options));
    engine->SetSurfaceSize(640, 480);
    engine->Init(nullptr, surface.get(), ini, 0);
    ViewParams view;
    engine->GetViewSettings(&view);
    view[ViewParams::kTerrainDetail] = detail;
    engine->StoreViewParams(0, view);
    engine->ApplyView();
  }
  ~BenchEngine() {
    engine->Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

struct BenchCamera {
  float altitude, pitch, heading, roll;
};
constexpr BenchCamera kCameras[] = {{300, 0, 0, 0}, {1500, -25, 120, 20}, {60, -5, 250, -45}};

void placeCamera(TerrainEngineImpl& engine, const BenchCamera& c) {
  const auto& field = demoterrain::airfields()[0];
  engine.SetCamera(static_cast<float>(field.x), static_cast<float>(field.y), static_cast<float>(field.z) + c.altitude, c.pitch,
                   static_cast<float>(field.yaw) + c.heading, c.roll);
}

void BM_TerrainFrame(benchmark::State& state) {
  const int detail = static_cast<int>(state.range(0));
  const auto format = state.range(1) ? kov::platform::PixelFormat::RGB565 : kov::platform::PixelFormat::RGB555;
  const BenchCamera& camera = kCameras[state.range(2)];
  BenchEngine bench(format, detail);
  placeCamera(*bench.engine, camera);
  bench.engine->Render(12 * 3600000);  // builds the blocks the frame needs
  std::size_t rows = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.engine->Render(12 * 3600000));
    rows += bench.engine->raycaster().rows().size();
  }
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows) / static_cast<double>(state.iterations()));
  state.SetLabel(std::string(state.range(1) ? "565" : "555") + " camera " + std::to_string(state.range(2)));
}
BENCHMARK(BM_TerrainFrame)
    ->ArgsProduct({{1, 2, 3, 4, 5}, {1, 0}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

void BM_HeightQueries(benchmark::State& state) {
  BenchEngine bench(kov::platform::PixelFormat::RGB565, 4);
  placeCamera(*bench.engine, kCameras[0]);
  bench.engine->Render(12 * 3600000);
  const auto& field = demoterrain::airfields()[0];
  auto query = [&](int i) {
    const float dx = static_cast<float>((i * 37) % 4000) - 2000.0f, dy = static_cast<float>((i * 91) % 4000) - 2000.0f;
    return bench.engine->GetHeight(static_cast<float>(field.x) + dx, static_cast<float>(field.y) + dy);
  };
  // The demo blocks are made on first use: touch every point once so that only queries are timed.
  for (int i = 0; i < 4000; ++i) benchmark::DoNotOptimize(query(i));
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(query(i++));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeightQueries);

void BM_LineOfSightQueries(benchmark::State& state) {
  BenchEngine bench(kov::platform::PixelFormat::RGB565, 4);
  placeCamera(*bench.engine, kCameras[0]);
  bench.engine->Render(12 * 3600000);
  const auto& field = demoterrain::airfields()[0];
  const float x = static_cast<float>(field.x), y = static_cast<float>(field.y), z = static_cast<float>(field.z);
  auto query = [&](int i) {
    const float angle = static_cast<float>(i % 360) * 0.0174533f;
    return bench.engine->LineOfSight(x, y, z + 50.0f, x + 6000.0f * std::sin(angle), y + 6000.0f * std::cos(angle),
                                     z + 300.0f, nullptr, nullptr, nullptr);
  };
  for (int i = 0; i < 360; ++i) benchmark::DoNotOptimize(query(i));
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(query(i++));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineOfSightQueries);

}  // namespace
