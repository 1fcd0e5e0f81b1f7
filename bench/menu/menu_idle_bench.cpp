// The cost of the menu while the player waits: one idle pass of the main menu (its picture
// composed and presented) beside an empty pass, and one palette slide of a state change.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "kernel/uplink.h"
#include "menu/menu_wnd.h"
#include "menu/skin_wnd.h"
#include "menuwriters/menu_writers.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/display.h"
#include "platform/time.h"
#include "platform/window.h"

namespace {

namespace pf = kov::platform;

// A folder of this run's own, removed at the end.
struct BenchFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kov-menu-bench-" + std::to_string(::getpid()));
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

// The demo menu over a headless display, on a clock that moves only by the menu's sleeps.
struct MenuBench {
  MenuBench() {
    pf::windowSystem().reset();
    pf::setTimeSource(&clock);
    menuwriters::writeMenuFiles(folder / "Menu");
    main.create("KOV", "KOVJets", pf::WS_POPUP | pf::WS_VISIBLE, {0, 0, 640, 480}, nullptr);
    display.init(&main);
    display.switchScreenMode(640, 480, 16, 0);
    menu.setDisplay(&display, (folder / "Menu").string());
    menu.createWindow(1, &main);
  }
  ~MenuBench() {
    menu.destroy();
    setMenuDataRoot("");
    pf::setTimeSource(nullptr);
    pf::windowSystem().reset();
  }
  BenchFolder folder;
  pf::ManualTimeSource clock{1000000};
  pf::HeadlessDisplay headless;
  Direct2DMng display{1, &headless};
  pf::Window main;
  CMenuWnd menu;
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
