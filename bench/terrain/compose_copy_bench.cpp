// The copy of the terrain frame to the 640 x 480 back surface, turned by the camera roll,
// beside the least such a copy can cost: a plain loop that doubles each frame pixel of one
// row into the surface row. `time_per_pixel` of BM_CopyRotated over that of
// BM_ReferenceDoublingCopy is the copy's overhead at each roll.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "terrain/render/compose.h"
#include "terrain/render/projection_frame.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

void setPixelCounter(benchmark::State& state) {
  const double pixels = static_cast<double>(state.iterations()) * kWidth * kHeight;
  state.counters["time_per_pixel"] = benchmark::Counter(pixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CopyRotated(benchmark::State& state) {
  auto compose = std::make_unique<Compose>();
  for (int i = 0; i < kFrameWidthPixels * kFrameRows; ++i) compose->frame()[i] = static_cast<std::uint16_t>(i * 40503u);
  compose->SetupRoll(static_cast<float>(state.range(0)));
  std::vector<std::uint16_t> pixels(kWidth * kHeight);
  const SurfaceView16 surface{pixels.data(), kWidth, kWidth, kHeight};
  const ViewGeometry view{kWidth, kHeight, 0, 0, kWidth, kHeight};
  for (auto _ : state) {
    compose->CopyRotated(surface, view);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  setPixelCounter(state);
}
BENCHMARK(BM_CopyRotated)->Arg(0)->Arg(20)->Arg(-45)->Arg(90)->Arg(180);

void BM_ReferenceDoublingCopy(benchmark::State& state) {
  std::vector<std::uint16_t> frame(static_cast<std::size_t>(kFrameWidthPixels * kFrameRows));
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint16_t>(i * 40503u);
  std::vector<std::uint16_t> pixels(kWidth * kHeight);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      const std::uint16_t* line = frame.data() + (y + 160) * kFrameWidthPixels + 96;
      std::uint16_t* out = pixels.data() + y * kWidth;
      for (int x = 0; x < kWidth; ++x) out[x] = line[x >> 1];
    }
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  setPixelCounter(state);
}
BENCHMARK(BM_ReferenceDoublingCopy);

}  // namespace
