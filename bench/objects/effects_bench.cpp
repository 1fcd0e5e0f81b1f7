// An effects-heavy frame at 640 x 480: a 48-bomblet cluster, a 33-particle smoke column, 99
// trails of 256 points, the cloud dome and the lens flare, over the fixed ground; beside
// the same frame with nothing but the sky and the ground.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "objects/layer/event.h"
#include "objects/layer/objects_layer.h"
#include "objects/layer/trails.h"
#include "platform/display.h"
#include "platform/surface.h"
#include "terrainwriters/terrain_bitmap_writer.h"
#include "texturewriters/builtin_art.h"

namespace {

struct EffectsWorld {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kov_effects_bench_" + std::to_string(::getpid()));
  kov::platform::HeadlessDisplay display;
  kov::platform::Surface surface{640, 480, kov::platform::PixelFormat::RGB565, true};
  ObjectsLayer layer;

  EffectsWorld() {
    auto write = [&](const std::string& name, const std::string& bytes) {
      std::filesystem::create_directories(folder / "Objects3D");
      std::ofstream(folder / "Objects3D" / name, std::ios::binary) << bytes;
    };
    for (const auto& file : texturewriters::builtinTextureFiles()) write(file.name, file.bytes);
    for (const auto& file : texturewriters::cloudTextureFiles(128)) write(file.name, file.bytes);
    write("terrain.bmp", terrainwriters::encodeTerrainBitmap(256));
    const std::string ini = (folder / "brix.ini").string();
    std::ofstream(ini) << "[Render]\n3DObjectsDir=" << (folder / "Objects3D").string() << "/\n";
    layer.Init(&display, &surface, ini, 0);
    ObjectsLayerSettings s;
    s.setWord(ObjectsLayerSettings::kDepthTest, 1);
    s.setWord(ObjectsLayerSettings::kSmoothShading, 1);
    s.setWord(ObjectsLayerSettings::kDaylight, 1);
    s.setWord(ObjectsLayerSettings::kDeviceLevel, 3);
    s.setWord(ObjectsLayerSettings::kCloudsOn, 1);
    s.setFloatWord(ObjectsLayerSettings::kCloudHeight, 3000.0f);
    s.setWord(ObjectsLayerSettings::kCloudColour, static_cast<std::int32_t>(0xFFF0F0F0u));
    s.setWord(ObjectsLayerSettings::kSkyColour, static_cast<std::int32_t>(0xFF5A7AD0u));
    s.setWord(ObjectsLayerSettings::kFogColour, static_cast<std::int32_t>(0xFFB4C4D8u));
    s.setWord(ObjectsLayerSettings::kAmbientColour, static_cast<std::int32_t>(0xFFFFFFFFu));
    s.setFloatWord(ObjectsLayerSettings::kFogDistance, 90000.0f);
    layer.ApplyRenderSettings(s);
    layer.SetViewport({0, 0, 640, 480});
    layer.SetClipPlanes(4.0f, 22000.0f);
    layer.LoadTerrainBitmaps("terrain.bmp");
    layer.LoadEventAnimation(nullptr, "Lens4.pal", 250, 1.0f);
    layer.SetCloudFiles(nullptr, "Cloud256.pal", 251);
    layer.ClearMission();
    const char* files[12] = {"AirExp1.pal", "AirExp1.pal", "smokeseg.pal", "smoke3.pal",   "smokeseg.pal", "trail.tga",
                             "trail.tga",   "smoke3.pal", "missFLR.tga",  "chaff.bmp", "w_splash.TGA", "w_circle.TGA"};
    for (int slot = 0; slot < 12; ++slot)
      layer.AssociateAnimation(layer.LoadAnimation("", files[slot], 300 + slot, 1.0f, 0, 1), slot, 30.0f, 2.0f);
  }
  ~EffectsWorld() {
    layer.Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  void frame() {
    deviceState().frameStep = 0.0f;  // the same frame every time
    layer.SetCamera(0, -800, 300, 20, 0, 0);
    layer.SetLightVector(-0.2f, -1.0f, -0.3f, 1, 1, 1, 0.6f);
    layer.BuildDisplayList(0, nullptr, 0, nullptr, 0, 0, 0);
    layer.ClearViewport();
    layer.DrawObjects(1, 1);
  }
};

void BM_EffectsFrame(benchmark::State& state) {
  EffectsWorld w;
  EffectEventDesc cluster;
  cluster.flags = EffectFlag::kCluster;
  cluster.z = 20, cluster.scale = 40, cluster.duration = 1e6f;
  w.layer.StartEvent(cluster);
  EffectEventDesc column;
  column.flags = EffectFlag::kSmokeColumn;
  column.y = 100, column.duration = 1e6f;
  w.layer.StartEvent(column);
  // The clocks stand still (no frame step): the column at 36 s with 22 particles in the air,
  // the cluster past its last bomblet, so the first frame fires all 48.
  for (const auto& e : w.layer.event()->events()) e->elapsed = e->flags & EffectFlag::kCluster ? 0.75f : 36.0f;
  EffectEventDesc flare;
  flare.flags = EffectFlag::kLensFlare;
  flare.y = 300, flare.z = 200, flare.duration = 1e6f;
  for (int t = 0; t < Trails::kMaxTrails; ++t) {
    void* trail = w.layer.CreateTrail(6, float(t * 8 - 400), 0, 250, 0, 0, 0.01f);
    for (int i = 1; i < Trail::kMaxPoints; ++i)
      w.layer.UpdateTrail(trail, float(t * 8 - 400) + 3 * std::sin(i * 0.05f), float(i) * 6, 250 + std::sin(t + i * 0.1f));
  }
  for (auto _ : state) {
    w.layer.StartEvent(flare);
    w.frame();
  }
  state.counters["trails"] = w.layer.trails()->trailCount();
  state.counters["events"] = w.layer.event()->eventCount();
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMillisecond);

void BM_SkyAndGroundFrame(benchmark::State& state) {
  EffectsWorld w;
  for (auto _ : state) w.frame();
}
BENCHMARK(BM_SkyAndGroundFrame)->Unit(benchmark::kMillisecond);

}  // namespace
