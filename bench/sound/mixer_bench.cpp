// One 10 ms block of the mixer (220 frames at 22,050 Hz) with 16, 64 and 100 voices, each
// placed in 3D and resampled, beside summing the same samples plainly into the block
// (BM_PlainSum at the same count): the ratio of the two is the cost of resampling, the
// distance and pan gains and the voice bookkeeping.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio_mixer.h"

namespace {

constexpr std::size_t kBlock = 220;
constexpr std::size_t kSampleFrames = 22050;

std::shared_ptr<std::vector<std::uint8_t>> noise(unsigned seed) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(kSampleFrames * 2);
  for (auto& b : *bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

void BM_Mixer3DResampled(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  kov::platform::AudioMixer mixer(22050, 2);
  for (int i = 0; i < voices; ++i) {
    const int v = mixer.createVoice({22050, 1, 16}, noise(static_cast<unsigned>(i) + 1));
    mixer.set3D(v, true, true);
    mixer.setDistances(v, 50.0f, 5000.0f);
    mixer.setSourcePosition(v, {static_cast<float>(i * 37 % 400) - 200.0f, 10.0f, static_cast<float>(i * 53 % 300)});
    mixer.setFrequency(v, 15000 + i * 300);
    mixer.play(v, true);
  }
  std::vector<std::int16_t> out(kBlock * 2);
  for (auto _ : state) {
    mixer.mix(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBlock) * voices);
}
BENCHMARK(BM_Mixer3DResampled)->Arg(16)->Arg(64)->Arg(100);

void BM_PlainSum(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  std::vector<std::vector<std::int16_t>> samples;
  for (int i = 0; i < voices; ++i) {
    const auto bytes = noise(static_cast<unsigned>(i) + 1);
    samples.emplace_back(reinterpret_cast<const std::int16_t*>(bytes->data()),
                         reinterpret_cast<const std::int16_t*>(bytes->data()) + kSampleFrames);
  }
  std::vector<float> sum(kBlock * 2);
  std::size_t at = 0;
  for (auto _ : state) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (const auto& s : samples)
      for (std::size_t f = 0; f < kBlock; ++f) {
        const float v = s[(at + f) % kSampleFrames];
        sum[2 * f] += v;
        sum[2 * f + 1] += v;
      }
    at = (at + kBlock) % kSampleFrames;
    benchmark::DoNotOptimize(sum.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBlock) * voices);
}
BENCHMARK(BM_PlainSum)->Arg(16)->Arg(64)->Arg(100);

}  // namespace
