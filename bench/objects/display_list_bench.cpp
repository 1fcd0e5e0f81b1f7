// The object layer's per-frame costs: building and sorting the display list for 300 and
// 1000 records (beside a plain copy of the same records), and whole frames of 50 and 200
// demo models at 640 x 480 over the demo terrain, near the camera and kilometres out (each
// beside the terrain frame alone).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "modelwriters/demo_models.h"
#include "objects/layer/objects_layer.h"
#include "platform/display.h"
#include "platform/surface.h"
#include "streamwriter/demo_terrain.h"
#include "terrain/engine/machine_probes.h"
#include "terrain/engine/terrain_engine_impl.h"
#include "terrain/render_surface.h"
#include "terrainwriters/color_set_writer.h"
#include "terrainwriters/demo_terrain_blocks.h"
#include "texturewriters/builtin_art.h"

namespace {

constexpr float kPi = 3.14159265f;

// A scratch world folder with the built-in art, the demo models and a brix.ini.
struct World {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kov_objects_bench_" + std::to_string(::getpid()));
  std::string ini = (folder / "brix.ini").string();

  World() {
    auto write = [&](std::string name, const std::string& bytes) {
      for (char& c : name)
        if (c == '\\') c = '/';
      const auto path = folder / "Objects3D" / name;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << bytes;
    };
    for (const auto& file : texturewriters::builtinTextureFiles()) write(file.name, file.bytes);
    for (const auto& file : modelwriters::demoModelFiles()) write(file.path, file.bytes);
    std::ofstream(ini) << "[Render]\nTerrainType=Stream\n3DObjectsDir=" << (folder / "Objects3D").string()
                       << "/\n[Terrain]\nPlaneScalePR=1.2411389\nHeightStretchFactorPR=9.2575\n"
                          "SeaLevelPR=20342\nDataXShiftPR=-166850\nDataYShiftPR=1043780\n";
    std::ofstream(folder / "DefColorSet.tcs", std::ios::binary)
        << terrainwriters::encodeColorSetFile(terrainwriters::demoColorSets());
  }
  ~World() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

void BM_DisplayListBuild(benchmark::State& state) {
  World world;
  kov::platform::HeadlessDisplay display;
  kov::platform::Surface surface(640, 480, kov::platform::PixelFormat::RGB565, true);
  ObjectsLayer layer;
  layer.Init(&display, &surface, world.ini, 0);
  ObjectsLayerSettings settings;
  settings.setWord(ObjectsLayerSettings::kLevelOfDetail, 3);
  settings.setWord(ObjectsLayerSettings::kShadows, 1);
  layer.ApplyRenderSettings(settings);
  layer.SetViewport({0, 0, 640, 480});
  layer.SetCamera(0, 0, 20, 5, 0, 0);
  void* model = layer.LoadFrameObject("Aircraft\\Viper\\", "Viper_h.xfr", "", 0, nullptr, 1.0f);
  const int count = static_cast<int>(state.range(0));
  std::vector<DisplayRecord> source(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    DisplayRecord& r = source[static_cast<std::size_t>(i)];
    r.kind = BX_GO_POLYGON;
    r.handle = model;
    r.root = 1;
    r.uniqueID = i + 1;
    r.x = float((i * 37) % 400) - 200.0f;
    r.y = 100.0f + float((i * 53) % 3000);
    r.heading = float(i) * 0.1f;
  }
  std::vector<DisplayRecord> records = source;
  for (auto _ : state) {
    records = source;
    benchmark::DoNotOptimize(layer.BuildDisplayList(count, records.data(), 0, nullptr, 0, 0, 1));
  }
  state.SetItemsProcessed(state.iterations() * count);
  layer.Shutdown();
}
BENCHMARK(BM_DisplayListBuild)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The reference: copying the same records, which every build also does.
void BM_ReferenceRecordCopy(benchmark::State& state) {
  const std::vector<DisplayRecord> source(static_cast<std::size_t>(state.range(0)));
  std::vector<DisplayRecord> records;
  for (auto _ : state) {
    records = source;
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReferenceRecordCopy)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The streamed demo terrain at 640 x 480 with the demo models loaded, for whole frames.
struct ModelFrameRig {
  World world;
  BXPreference preferences;
  kov::platform::HeadlessDisplay display;
  kov::platform::Surface surface{640, 480, kov::platform::PixelFormat::RGB565, true};
  std::unique_ptr<TerrainEngineImpl> engine;
  std::vector<void*> models;  // Viper, Hornet, Tank, Truck, Cobra

  ModelFrameRig() {
    setMachineProbes({[] { return std::uint64_t{128} << 20; }, [] { return 10; }});
    preferences.Load(world.ini);
    renderSurface().Attach(&surface);
    TerrainEngineOptions options;
    options.preferences = &preferences;
    options.blockSource = &terrainwriters::demoTerrain();
    options.objectLayer = createObjectsLayerPort();
    options.colorSetPath = (world.folder / "DefColorSet.tcs").string();
    options.terrainTypePath = (world.folder / "TerrainType.dat").string();
    engine = std::make_unique<TerrainEngineImpl>(std::move(options));
    engine->SetSurfaceSize(640, 480);
    engine->Init(&display, &surface, world.ini, 0);
    ViewParams view;
    engine->GetViewSettings(&view);
    view[ViewParams::kObjectDetail1] = 3;
    engine->StoreViewParams(0, view);
    engine->ApplyView();
    engine->SetViewRect(0, {0, 0, 640, 480});
    const char* kinds[][2] = {{"Aircraft\\Viper\\", "Viper_h.xfr"}, {"Aircraft\\Hornet\\", "Hornet_h.xfr"},
                              {"Vehicles\\Tank\\", "Tank_h.xfr"},    {"Vehicles\\Truck\\", "Truck_h.xfr"},
                              {"Helicopters\\Cobra\\", "Cobra_h.xfr"}};
    for (const auto& k : kinds) models.push_back(engine->LoadFrameObject(k[0], k[1], "", 0, 0, nullptr, 1.0f, 0, 1));
  }
  ~ModelFrameRig() {
    engine->Shutdown();
    setMachineProbes({});
  }

  // One frame of the records (a function of its own, so that a profiler can count frames).
  [[gnu::noinline]] int frame(std::vector<DisplayRecord>& records) {
    engine->RenderObjects(static_cast<int>(records.size()), records.data(), 0, nullptr);
    return engine->Render(12 * 3600000);
  }

  void run(benchmark::State& state, const std::vector<DisplayRecord>& source) {
    // The first frames load the terrain around the camera.
    std::vector<DisplayRecord> records;
    for (int i = 0; i < 20; ++i) {
      records = source;
      engine->RenderObjects(static_cast<int>(records.size()), records.data(), 0, nullptr);
      engine->Render(12 * 3600000);
    }
    for (auto _ : state) {
      records = source;
      benchmark::DoNotOptimize(frame(records));
    }
  }
};

DisplayRecord modelRecord(void* model, int index, float x, float y, float z, float heading) {
  DisplayRecord r;
  r.kind = BX_GO_POLYGON;
  r.handle = model;
  r.root = 1;
  r.uniqueID = index + 1;
  r.x = x, r.y = y, r.z = z;
  r.heading = heading;
  return r;
}

// A whole frame: the streamed demo terrain and n demo models in front of the camera at the
// first airfield; n = 0 is the terrain frame alone.
void BM_ModelFrame(benchmark::State& state) {
  ModelFrameRig rig;
  const auto& field = demoterrain::airfields()[0];
  const float yaw = static_cast<float>(field.yaw) * kPi / 180.0f;
  const int count = static_cast<int>(state.range(0));
  std::vector<DisplayRecord> source;
  for (int i = 0; i < count; ++i) {
    const float ahead = 60.0f + float(i / 10) * 35.0f, right = (float(i % 10) - 4.5f) * 25.0f;
    const float x = static_cast<float>(field.x) + std::sin(yaw) * ahead + std::cos(yaw) * right;
    const float y = static_cast<float>(field.y) + std::cos(yaw) * ahead - std::sin(yaw) * right;
    source.push_back(modelRecord(rig.models[static_cast<std::size_t>(i) % rig.models.size()], i, x, y,
                                 rig.engine->GetHeight(x, y) + 2.0f, yaw + float(i)));
  }
  rig.engine->SetCamera(static_cast<float>(field.x) - std::sin(yaw) * 80, static_cast<float>(field.y) - std::cos(yaw) * 80,
                        static_cast<float>(field.z) + 40, -12, static_cast<float>(field.yaw), 0);
  rig.run(state, source);
}
BENCHMARK(BM_ModelFrame)->Arg(0)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// The flight's view of ground objects: level flight 1000 m over the first airfield, with
// n tanks and trucks parked in rows between 6 and 12 degrees below the horizon and across
// 24 degrees of the view, some kilometres out, each a few pixels on the screen. What each
// object in view costs beyond the terrain frame (n = 0) is its set-up, not its pixels.
void BM_DistantModelFrame(benchmark::State& state) {
  ModelFrameRig rig;
  const auto& field = demoterrain::airfields()[0];
  const float yaw = static_cast<float>(field.yaw) * kPi / 180.0f;
  const float eyeX = static_cast<float>(field.x), eyeY = static_cast<float>(field.y);
  const float eyeZ = rig.engine->GetHeight(eyeX, eyeY) + 1000.0f;
  const int count = static_cast<int>(state.range(0));
  constexpr int kPerRow = 10;
  const int rows = std::max((count + kPerRow - 1) / kPerRow, 2);
  std::vector<DisplayRecord> source;
  for (int i = 0; i < count; ++i) {
    const float below = (6.0f + 6.0f * float(i / kPerRow) / float(rows - 1)) * kPi / 180.0f;
    const float ahead = 1000.0f / std::tan(below);
    const float right = ahead * std::tan((-12.0f + 24.0f * float(i % kPerRow) / (kPerRow - 1)) * kPi / 180.0f);
    const float x = eyeX + std::sin(yaw) * ahead + std::cos(yaw) * right;
    const float y = eyeY + std::cos(yaw) * ahead - std::sin(yaw) * right;
    void* model = rig.models[i % 3 == 0 ? 2 : 3];
    source.push_back(modelRecord(model, i, x, y, rig.engine->GetHeight(x, y), yaw));
  }
  rig.engine->SetCamera(eyeX, eyeY, eyeZ, 0, static_cast<float>(field.yaw), 0);
  rig.run(state, source);
}
BENCHMARK(BM_DistantModelFrame)->Arg(0)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
