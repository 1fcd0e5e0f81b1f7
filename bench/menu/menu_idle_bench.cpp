// The cost of the menu while the player waits: one idle pass of the main menu (its picture
// composed and presented) beside an empty pass, and one palette slide of a state change.
#include <benchmark/benchmark.h>

#include "menu/menu_bench_window.h"

namespace {

namespace pf = kov::platform;

struct MenuBench : MenuBenchWindow {
  MenuBench() : MenuBenchWindow("kov-menu-bench") { menu.createWindow(1, &main); }
};

void BM_EmptyPass(benchmark::State& state) {
  MenuBench bench;
  for (auto _ : state) {
    bench.clock.advanceMilliseconds(16);
    benchmark::DoNotOptimize(bench.menu.isOpen());
  }
}
BENCHMARK(BM_EmptyPass);

void BM_WaitingMainMenuPass(benchmark::State& state) {
  MenuBench bench;
  for (auto _ : state) {
    bench.clock.advanceMilliseconds(16);
    bench.menu.onIdle();
  }
}
BENCHMARK(BM_WaitingMainMenuPass);

void BM_StateChangeWithSlides(benchmark::State& state) {
  MenuBench bench;
  bool training = false;
  for (auto _ : state) {
    training = !training;
    bench.menu.create(training ? 6 : 1);
  }
}
BENCHMARK(BM_StateChangeWithSlides);

}  // namespace
