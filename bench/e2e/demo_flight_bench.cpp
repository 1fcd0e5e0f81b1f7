// The frame of the demo flight as the player sees it: the real program flies the scripted
// take-off of kovjets /G1 over a demo world that kovdata writes, and at two moments the
// flight window's whole frame (terrain, objects, effects, overlays, present) is timed at
// 640 x 480 on the memory display: the take-off roll, and level flight above 1000 m in the
// cockpit view with 50 objects in view. To have them, the benchmark places stationary
// vehicles on the ground where the camera looks, built like the mission's own (the entity
// kinds, start state, names and models). The same moment is then timed with 0, 50 and 200
// placed objects in view, counting the heap allocations of each frame. The reference
// beside each moment is one plain fill of a 640 x 480 16-bit surface, measured in the same
// run; the counters name the objects the selection handed over (in_view), the objects the
// display list drew (drawn, with the objects' shadows and parts), the camera's height above
// the ground and its altitude; with placed objects, what they add to the frame without them
// (added_ms) and what each object in view costs (us_per_object). The first moment above 1000 m is timed last once more with
// the cockpit renderer released, the flight window's frame without the cockpit.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "entity/entity.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/status.h"
#include "inputwriters/input_writers.h"
#include "kernel/message_stream.h"
#include "entity/entity_id.h"
#include "mission/scenario_manager.h"
#include "kernel/sim_unit.h"
#include "kernel/view_modes.h"
#include "motion/mmotion.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/scripted_input.h"
#include "platform/surface.h"
#include "platform/time.h"
#include "cockpitview/cockpit_render.h"
#include "shell/flight_wnd.h"
#include "shell/kov_app.h"
#include "shell/shell_globals.h"
#include "terrain/brix_api.h"
#include "terrain/engine/terrain_engine_impl.h"
#include "view/camera_manager.h"
#include "view/scene.h"
#include "allocation_counter.h"

namespace {

// The demo mission's truck and tank models.
constexpr int kTruckModel = 102;
constexpr int kTankModel = 103;
constexpr float kDegrees = 3.14159265f / 180.0f;
// The scripted flight has rolled out of its turn, heading south, by this pass; the moment
// above 1000 m is the first pass after it with the aircraft that high, or the last pass.
constexpr long kRolledOut = 2150;
constexpr long kLastPass = 6000;

int drawnObjects() {
  if (!trnMngrPtr) return 0;
  auto* engine = dynamic_cast<TerrainEngineImpl*>(&trnMngrPtr->engine());
  return engine ? engine->objectLayer().DrawnObjectCount() : 0;
}

int inView() { return scenePtr ? scenePtr->viewBlock(0).countA : 0; }

SixDegFreedom eyePose() {
  const SimTime now = currentSimTime();
  return cameraSetPtr ? cameraSetPtr->main().update(&now) : SixDegFreedom{};
}

float heightAboveGround() {
  const SixDegFreedom eye = eyePose();
  const float ground = trnMngrPtr ? trnMngrPtr->GetHeight(eye.linVec.x, eye.linVec.y) : 0.0f;
  return eye.linVec.z - ground;
}

// Stationary vehicles on the ground in front of the camera, in rows across the view, far
// enough out that the view's lower edge still holds them.
class PlacedObjects {
 public:
  void place(int count) {
    clear();
    const SixDegFreedom eye = eyePose();
    const float yaw = eye.angVec.yaw.value();
    const float s = std::sin(yaw), c = std::cos(yaw);
    const float height = std::max(heightAboveGround(), 2.0f);
    // Rows between 6 and 12 degrees below the horizon, each across +-12 degrees.
    constexpr int kPerRow = 10;
    const int rows = (count + kPerRow - 1) / kPerRow;
    for (int i = 0; i < count; ++i) {
      const int row = i / kPerRow, column = i % kPerRow;
      const float below = (6.0f + 6.0f * static_cast<float>(row) / static_cast<float>(std::max(rows - 1, 1))) * kDegrees;
      const float along = height / std::tan(below);
      const float across = along * std::tan((-12.0f + 24.0f * static_cast<float>(column) / (kPerRow - 1)) * kDegrees);
      Vector3 at(eye.linVec.x + along * s + across * c, eye.linVec.y + along * c - across * s, 0.0f);
      at.z = trnMngrPtr ? trnMngrPtr->GetHeight(at.x, at.y) : 0.0f;
      auto entity = std::make_unique<UnarmedObject>(
          EntityId(static_cast<std::uint32_t>(ObjectTypes::Vehicle), 40000u + static_cast<std::uint32_t>(_serial++)));
      MessageStream start;
      writeEntityStartState(start, {at, Orientation(0.0f, 0.0f, yaw), DemoSide, 8.0f});
      entity->init(start);
      if (EntityName* identity = entity->entityName()) identity->setName("Parked truck", std::strlen("Parked truck"));
      const int model = i % 3 == 0 ? kTankModel : kTruckModel;
      if (EntityVisuals* visuals = entity->visuals()) {
        visuals->setModel(0, model, 1);
        visuals->setModel(1, model, 2);
        visuals->setModel(1, model, 3);
      }
      if (MStatus* status = entity->status()) status->revive(0, nullptr);
      _entities.push_back(std::move(entity));
    }
  }
  void clear() { _entities.clear(); }

 private:
  static constexpr std::int32_t DemoSide = 2;
  std::vector<std::unique_ptr<CEntity>> _entities;
  int _serial = 0;
};

void BM_ReferenceFrameFill(benchmark::State& state) {
  kov::platform::Surface surface(640, 480, kov::platform::PixelFormat::RGB565);
  std::uint32_t colour = 0;
  for (auto _ : state) {
    surface.fill(nullptr, ++colour & 0xFFFF);
    benchmark::DoNotOptimize(surface.row(0));
  }
}

double cpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The frame's CPU time without placed objects, once timed, and the objects in view then.
struct EmptyFrame {
  double ms = 0;
  int inView = 0;
  bool timed = false;
};
EmptyFrame emptyFrame;
int placedInView = -1;  // the placed objects of the frames timed, -1 outside those runs

void BM_DemoFlightFrame(benchmark::State& state) {
  if (!renderWndPtr) {
    state.SkipWithError("no flight window");
    return;
  }
  renderWndPtr->render(true);  // the lists and buffers take the size of this view
  long frames = 0, allocated = 0;
  const double start = cpuMilliseconds();
  for (auto _ : state) {
    const long before = bench::allocations.load(std::memory_order_relaxed);
    renderWndPtr->render(true);
    allocated += bench::allocations.load(std::memory_order_relaxed) - before;
    ++frames;
  }
  const double frameMs = frames ? (cpuMilliseconds() - start) / static_cast<double>(frames) : 0.0;
  const int placed = placedInView;
  if (placed == 0) emptyFrame = {frameMs, inView(), true};
  if (placed > 0 && emptyFrame.timed) {
    const double added = frameMs - emptyFrame.ms;
    state.counters["added_ms"] = added;
    state.counters["us_per_object"] = added * 1e3 / std::max(inView() - emptyFrame.inView, 1);
  }
  state.counters["in_view"] = inView();
  state.counters["drawn"] = drawnObjects();
  state.counters["height_m"] = heightAboveGround();
  state.counters["altitude_m"] = eyePose().linVec.z;
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocated) / static_cast<double>(frames) : 0.0;
}

void runRegistered() {
  // A reporter of its own for each run: the library's default one serves a single run.
  benchmark::ConsoleReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::ClearRegisteredBenchmarks();
}

void timeTakeoffRoll() {
  benchmark::RegisterBenchmark("BM_ReferenceFrameFill", BM_ReferenceFrameFill)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_DemoFlightFrame/TakeoffRoll", BM_DemoFlightFrame)->Unit(benchmark::kMillisecond);
  runRegistered();
}

// Above 1000 m: the cockpit view, then 50 objects in view (the mission's own count), and
// the flight window's frame with 0, 50 and 200 placed objects.
void timeAbove1000m(PlacedObjects& placed) {
  if (cameraSetPtr && playerAircraftPtr) {
    const SimTime now = currentSimTime();
    cameraSetPtr->main().setViewMode(&now, VIEW_COCKPIT, playerAircraftPtr);
  }
  if (renderWndPtr) renderWndPtr->render(true);
  const int missionInView = inView();
  placed.place(std::max(0, 50 - missionInView));
  benchmark::RegisterBenchmark("BM_ReferenceFrameFill", BM_ReferenceFrameFill)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_DemoFlightFrame/Above1000m_50InView", BM_DemoFlightFrame)->Unit(benchmark::kMillisecond);
  runRegistered();
  for (int count : {0, 50, 200}) {
    placed.place(count);
    placedInView = count;
    benchmark::RegisterBenchmark(("BM_FlightWindowDemoWorld/placed:" + std::to_string(count)).c_str(), BM_DemoFlightFrame)
        ->Unit(benchmark::kMillisecond);
    runRegistered();
    placedInView = -1;
  }
  // Last, the first moment's frame with the cockpit renderer released: the flight window's
  // frame without the cockpit (the 3D view then fills the whole screen).
  placed.place(std::max(0, 50 - missionInView));
  if (renderWndPtr && renderWndPtr->cockpitRender()) {
    renderWndPtr->cockpitRender()->releaseResources();
    benchmark::RegisterBenchmark("BM_DemoFlightFrame/Above1000m_50InView_NoCockpit", BM_DemoFlightFrame)
        ->Unit(benchmark::kMillisecond);
    runRegistered();
  }
  placed.clear();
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

  PlacedObjects placed;
  StartupOptions options;
  options.commandLine = "/G1";
  options.frameLimit = kLastPass + 10;
  bool timedAbove = false;
  options.minimumStartupMs = 0;
  options.instanceLockName = "kov-e2e-bench";
  options.instanceLockFolder = world.string();
  options.afterIdlePass = [&](long pass) {
    // The simulation stands still while a moment is timed: only the frame is measured.
    if (pass == 600) timeTakeoffRoll();
    const bool high = playerAircraftPtr && playerAircraftPtr->motion() &&
                      playerAircraftPtr->motion()->location(currentSimTime()).linVec.z > 1000.0f;
    if (!timedAbove && pass >= kRolledOut && (high || pass == kLastPass)) {
      std::printf("Above 1000 m at pass %ld\n", pass);
      timeAbove1000m(placed);
      timedAbove = true;
    }
    clock.advanceMilliseconds(20);
  };
  int code = 1;
  {
    CKOVApp app(std::move(options));
    if (app.InitInstance()) code = app.Run();
    placed.clear();
  }
  kov::platform::setActiveInputSystem(nullptr);
  kov::platform::setActiveDisplay(nullptr);
  kov::platform::setTimeSource(nullptr);
  std::error_code ec;
  fs::remove_all(world, ec);
  benchmark::Shutdown();
  return code;
}
