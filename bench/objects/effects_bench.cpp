// An effects-heavy frame at 640 x 480: a 48-bomblet cluster, a 33-particle smoke column, 99
// trails of 256 points, the cloud dome and the lens flare, over the fixed ground; beside
// the same frame with nothing but the sky and the ground.
#include <benchmark/benchmark.h>

#include <cmath>

#include "layer_bench_world.h"
#include "objects/layer/event.h"
#include "objects/layer/trails.h"
#include "terrainwriters/terrain_bitmap_writer.h"
#include "texturewriters/builtin_art.h"

namespace {

struct EffectsWorld : LayerBenchWorld {
  EffectsWorld() : LayerBenchWorld("kov_effects_bench") {
    for (const auto& file : texturewriters::builtinTextureFiles()) write(file.name, file.bytes);
    for (const auto& file : texturewriters::cloudTextureFiles(128)) write(file.name, file.bytes);
    write("terrain.bmp", terrainwriters::encodeTerrainBitmap(256));
    ObjectsLayerSettings s = sharedSettings();
    s.setWord(ObjectsLayerSettings::kAmbientColour, static_cast<std::int32_t>(0xFFFFFFFFu));
    s.setFloatWord(ObjectsLayerSettings::kFogDistance, 90000.0f);
    start(s);
    layer.LoadTerrainBitmaps("terrain.bmp");
    layer.LoadEventAnimation(nullptr, "Lens4.pal", 250, 1.0f);
    layer.SetCloudFiles(nullptr, "Cloud256.pal", 251);
    layer.ClearMission();
    const char* files[12] = {"AirExp1.pal", "AirExp1.pal", "smokeseg.pal", "smoke3.pal",   "smokeseg.pal", "trail.tga",
                             "trail.tga",   "smoke3.pal", "missFLR.tga",  "chaff.bmp", "w_splash.TGA", "w_circle.TGA"};
    for (int slot = 0; slot < 12; ++slot)
      layer.AssociateAnimation(layer.LoadAnimation("", files[slot], 300 + slot, 1.0f, 0, 1), slot, 30.0f, 2.0f);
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
