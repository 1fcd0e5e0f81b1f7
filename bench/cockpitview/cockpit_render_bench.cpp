// The cockpit renderer: a whole panel-view frame of the demo cockpit (milliseconds a frame),
// and the keyed blits it is made of, in megapixels a second beside a plain row copy of the
// same pixels: a 640 x 280 panel strip and the 5 x 5 glyphs of the bitmap text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "bench_cockpit_folder.h"
#include "cockpit/mcockpit.h"
#include "cockpitview/cockpit_render.h"
#include "cockpitwriters/cockpit_writers.h"
#include "platform/paths.h"

namespace {

using kov::platform::PixelFormat;
using kov::platform::Rect;
using kov::platform::Surface;

void BM_PanelFrame(benchmark::State& state) {
  BenchCockpitFolder folder("kov-cockpit-bench-");
  auto screen = Surface::create(640, 480, PixelFormat::RGB565, true);
  CockpitRender render(nullptr, 0);
  render.setTargetSurface(screen.get());
  render.setCockpitDir("Cockpits");
  if (!render.load(0, 12LL * 3600 * 1000)) {
    state.SkipWithError("no cockpit");
    return;
  }
  CockpitDisplayData record;
  render.viewState().viewMode = 1;
  render.viewState().messageText = "TOWER CLEARED FOR TAKEOFF";
  int frame = 0;
  for (auto _ : state) {
    // A head that keeps moving: the whole panel is blitted every frame.
    render.viewState().viewAngleA = 0.01f * static_cast<float>(frame++ % 50);
    render.setCockpitState(&record);
    benchmark::DoNotOptimize(render.renderFrame(12LL * 3600 * 1000, 320, 100));
  }
}
BENCHMARK(BM_PanelFrame)->Unit(benchmark::kMillisecond);

// Blits of w x h pixels: the fast blit with the source key (range 1), the keyed hand blit
// (range 2), or a plain row copy of the same pixels (range 0).
void blitBench(benchmark::State& state, int w, int h) {
  const int kind = static_cast<int>(state.range(0));
  auto src = Surface::create(std::max(w, 8), std::max(h, 8), PixelFormat::RGB565);
  for (int y = 0; y < src->height(); ++y)
    for (int x = 0; x < src->width(); ++x) src->setPixel(x, y, (x + y) % 7 == 0 ? 0x07FF : 0x1234 + x);
  src->setColorKey(0x07FF);
  auto dst = Surface::create(640, 480, PixelFormat::RGB565);
  const Rect r{0, 0, w, h};
  std::int64_t pixels = 0;
  for (auto _ : state) {
    if (kind == 1) {
      cockpitview::blitWithFallback(*dst, 0, 100, *src, r, true);
    } else if (kind == 2) {
      cockpitview::systemBltKeyed(*dst, 0, 100, *src, r);
    } else {
      for (int y = 0; y < h; ++y)
        std::memcpy(dst->row(100 + y), src->row(y), static_cast<std::size_t>(w) * 2);
    }
    pixels += static_cast<std::int64_t>(w) * h;
  }
  benchmark::DoNotOptimize(dst->pixel(1, 101));
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(pixels) * 1e-6, benchmark::Counter::kIsRate);
}

void BM_StripBlit(benchmark::State& state) { blitBench(state, 640, 280); }
void BM_GlyphBlit(benchmark::State& state) { blitBench(state, 5, 5); }
BENCHMARK(BM_StripBlit)->Arg(1)->Arg(2)->Arg(0)->ArgName("kind");
BENCHMARK(BM_GlyphBlit)->Arg(1)->Arg(2)->Arg(0)->ArgName("kind");

}  // namespace
