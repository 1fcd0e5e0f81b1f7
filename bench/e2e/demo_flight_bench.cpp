// The frame of the demo flight as the player sees it: the real program flies the scripted
// take-off of kovjets /G1 over a demo world that kovdata writes, and at two moments (the
// take-off roll, and above 1000 m after the turn with the airfield's objects in view) the
// flight window's whole frame (terrain, objects, effects, overlays, present) is timed at
// 640 x 480 on the memory display. The reference beside them is one plain fill of a
// 640 x 480 16-bit surface, measured in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "inputwriters/input_writers.h"
#include "kernel/sim_unit.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/scripted_input.h"
#include "platform/surface.h"
#include "platform/time.h"
#include "shell/flight_wnd.h"
#include "shell/kov_app.h"
#include "shell/shell_globals.h"

namespace {

void BM_ReferenceFrameFill(benchmark::State& state) {
  kov::platform::Surface surface(640, 480, kov::platform::PixelFormat::RGB565);
  std::uint32_t colour = 0;
  for (auto _ : state) {
    surface.fill(nullptr, ++colour & 0xFFFF);
    benchmark::DoNotOptimize(surface.row(0));
  }
}

void BM_DemoFlightFrame(benchmark::State& state) {
  for (auto _ : state) {
    if (renderWndPtr) renderWndPtr->render(true);
  }
}

// Runs the benchmarks of one moment of the flight.
void timeMoment(const char* name) {
  benchmark::RegisterBenchmark("BM_ReferenceFrameFill", BM_ReferenceFrameFill)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name, BM_DemoFlightFrame)->Unit(benchmark::kMillisecond);
  // A reporter of its own for each run: the library's default one serves a single run.
  benchmark::ConsoleReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::ClearRegisteredBenchmarks();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  namespace fs = std::filesystem;
  const fs::path world = fs::temp_directory_path() / ("kov-e2e-bench-" + std::to_string(::getpid()));
  fs::remove_all(world);
  if (kov::platform::runProcessAndWait(KOVDATA_EXE, {world.string()}) != 0) {
    std::fprintf(stderr, "e2e_bench: kovdata could not write the demo world\n");
    return 1;
  }
  kov::platform::PathService::instance().setRoot(world);
  kov::platform::ManualTimeSource clock(1000000);
  kov::platform::setTimeSource(&clock);
  kov::platform::HeadlessDisplay display;
  kov::platform::setActiveDisplay(&display);
  std::string why;
  auto script = kov::platform::parseInputScript(inputwriters::demoTakeoffScript(), &why);
  if (!script) return 1;
  kov::platform::ScriptedInputSystem input(std::move(*script), &display);
  kov::platform::setActiveInputSystem(&input);
  SimUnit::setStartSeed(1);

  StartupOptions options;
  options.commandLine = "/G1";
  options.frameLimit = 2400;
  options.minimumStartupMs = 0;
  options.instanceLockName = "kov-e2e-bench";
  options.instanceLockFolder = world.string();
  options.afterIdlePass = [&](long pass) {
    // The simulation stands still while a moment is timed: only the frame is measured.
    if (pass == 600) timeMoment("BM_DemoFlightFrame/TakeoffRoll");
    if (pass == 2300) timeMoment("BM_DemoFlightFrame/Above1000m");
    clock.advanceMilliseconds(20);
  };
  int code = 1;
  {
    CKOVApp app(std::move(options));
    if (app.InitInstance()) code = app.Run();
  }
  kov::platform::setActiveInputSystem(nullptr);
  kov::platform::setActiveDisplay(nullptr);
  kov::platform::setTimeSource(nullptr);
  std::error_code ec;
  fs::remove_all(world, ec);
  benchmark::Shutdown();
  return code;
}
