// The flight window's frame: render(1) with 0, 50 and 200 scripted entities in front of the
// camera (cone cull, draw lists, sub-part records, cockpit, overlays), and the number of
// heap allocations per frame, which must stay 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "entity/entity_id.h"
#include "entity/entity_kinds.h"
#include "entity/entity_visuals.h"
#include "entity/graphic_object.h"
#include "entity/shape_registry.h"
#include "motion/mmotion.h"
#include "shell/flight_wnd.h"
#include "view/camera_manager.h"
#include "view/scene.h"
#include "allocation_counter.h"

namespace {

ModelHandle fakeHandle(int n) { return reinterpret_cast<ModelHandle>(static_cast<std::uintptr_t>(0x1000 + 16 * n)); }

void BM_FlightWindowRender(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Scene scene;
  CameraSet cameras;
  ShapeRegistry registry;
  shapeRegistryPtr = &registry;
  cameraSetPtr = &cameras;
  AircraftGraphicObject model(fakeHandle(1), GraphicKind::kPolygon, 1, 0, nullptr);
  model.addSubpart(std::make_unique<SubpartGraphicObject>(model, 5, fakeHandle(2)), Vector3(0, 2, 1), 1);
  std::vector<std::unique_ptr<CEntity>> entities;
  // The default camera stands at (100, 100, 250) looking north: the entities stand ahead.
  for (int i = 0; i < count; ++i) {
    auto e = std::make_unique<UnarmedObject>(makeEntityId(5, static_cast<std::uint32_t>(i + 1)));
    const Vector3 p(100.0f + static_cast<float>(i % 20) * 10.0f - 100.0f, 600.0f + static_cast<float>(i) * 30.0f, 250.0f);
    e->motion()->setInitialPose(0.0, p, Orientation());
    e->visuals()->setSlot(1, &model);
    ShapeRegistryRecord& r = registry.recordFor(e.get());
    r.entity = e.get();
    r.shape.radius = 10.0f;
    r.shape.location = p;
    entities.push_back(std::move(e));
  }
  CFlightWnd window;
  window.loadAircraft();  // the cockpit renderer, without a display manager
  window.render(1);       // first frame: the lists and buffers take their size
  long frames = 0;
  long allocated = 0;
  for (auto _ : state) {
    const long before = bench::allocations.load(std::memory_order_relaxed);
    window.render(1);
    allocated += bench::allocations.load(std::memory_order_relaxed) - before;
    ++frames;
  }
  state.counters["in_view"] = static_cast<double>(scene.viewBlock(0).countA);
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocated) / static_cast<double>(frames) : 0.0;
  entities.clear();
  shapeRegistryPtr = nullptr;
  cameraSetPtr = nullptr;
}
BENCHMARK(BM_FlightWindowRender)->Arg(0)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
