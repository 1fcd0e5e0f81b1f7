// The instruments: a panel frame of the three-display cockpit with busy pages (radar in
// track-while-scan, the stores, the attitude page, a page change every frame on one of
// them), and the lens horizon's per-pixel sampling beside a plain copy of the same pixels.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bench_cockpit_folder.h"
#include "cockpit/mcockpit.h"
#include "cockpitview/cockpit_render.h"
#include "cockpitview/lens_horizon.h"
#include "cockpitwriters/cockpit_writers.h"
#include "platform/bmp.h"
#include "platform/paths.h"

namespace {

using kov::platform::PixelFormat;
using kov::platform::Surface;

void BM_BusyDisplaysFrame(benchmark::State& state) {
  BenchCockpitFolder folder("kov-instrument-bench-");
  auto screen = Surface::create(640, 480, PixelFormat::RGB565, true);
  CockpitRender render(nullptr, 0);
  render.setTargetSurface(screen.get());
  render.setCockpitDir("Cockpits");
  if (!render.load(2, 12LL * 3600 * 1000)) {
    state.SkipWithError("no cockpit");
    return;
  }
  CockpitDisplayData record;
  record._cockpitType = 2;
  record._airSensorKind = 5;
  record._airRangeIndex = 3;
  record._waypointCount = 6;
  for (std::size_t i = 0; i < 12; ++i) {
    record._stations[i].weaponModel = 600;
    record._stations[i].count = 2;
    std::snprintf(record._stations[i].name.data(), 20, "AIM%zu", i);
  }
  render.viewState().viewMode = 1;
  long frame = 0;
  for (auto _ : state) {
    record._attitude = {0.01f * static_cast<float>(frame % 40), 0.02f * static_cast<float>(frame % 70), 1.0f};
    record._mfdPages = {2, frame % 2 ? 1 : 4, 9};
    ++frame;
    render.setCockpitState(&record);
    benchmark::DoNotOptimize(render.renderFrame(12LL * 3600 * 1000, 320, 100));
  }
}
BENCHMARK(BM_BusyDisplaysFrame)->Unit(benchmark::kMillisecond);

// The lens ball of diameter 56 (range 1), or a plain row copy of as many pixels (range 0).
void BM_LensHorizon(benchmark::State& state) {
  const auto bytes = kov::platform::encodeBmp(cockpitwriters::lensPicture());
  const cockpitview::IndexedBitmapFile file(bytes.data(), bytes.size());
  cockpitview::LensHorizon lens;
  if (!lens.load(PixelFormat::RGB565, file, 56, 3.0f)) {
    state.SkipWithError("no texture");
    return;
  }
  auto target = Surface::create(56, 56, PixelFormat::RGB565);
  auto source = Surface::create(56, 56, PixelFormat::RGB565);
  std::int64_t pixels = 0;
  float roll = 0.0f;
  for (auto _ : state) {
    if (state.range(0) == 1) {
      lens.draw(*target, target->bounds(), 64, cockpitview::LensHorizon::rowOffsetOf(0.1f), 0.55f, roll);
      roll += 0.01f;
    } else {
      for (int y = 0; y < 56; ++y) std::memcpy(target->row(y), source->row(y), 56 * 2);
    }
    pixels += 56 * 56;
  }
  benchmark::DoNotOptimize(target->pixel(28, 28));
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(pixels) * 1e-6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LensHorizon)->Arg(1)->Arg(0)->ArgName("lens");

}  // namespace
