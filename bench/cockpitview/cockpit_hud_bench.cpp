// The whole cockpit frame with the head-up display in gun mode and three busy displays (the
// tactical page over the demo map, the radar, the threat warning), at scale 1 over the panel
// and alone at twice the size; and the tactical map's polygon clipping beside a plain fill
// of the same polygons. The frames count their heap allocations.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "allocation_counter.h"
#include "bench_cockpit_folder.h"
#include "cockpit/mcockpit.h"
#include "cockpitview/cockpit_render.h"
#include "cockpitview/tactical_map_units.h"
#include "cockpitview/vector_map.h"
#include "cockpitwriters/cockpit_writers.h"
#include "emfwriters/emf_writer.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "streamwriter/demo_terrain.h"

namespace {

using kov::platform::PixelFormat;
using kov::platform::Surface;

// Range 0: the panel view; 1: view 5, the display alone at twice the size.
void BM_CockpitFrameGunMode(benchmark::State& state) {
  BenchCockpitFolder folder("kov-hud-bench-");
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
  const auto& field = demoterrain::airfields()[0];
  record._position = {static_cast<float>(field.x), static_cast<float>(field.y), 1500.0f};
  record._systemMode = 4;
  record._targetMarkerFlag = 1;
  record._targetMarker = {340, 110};
  record._targetRangeNm = 0.8f;
  record._ballisticScreen = {325, 140};
  record._flightPathMarker = {322, 135};
  record._airSensorKind = 5;
  record._airRangeIndex = 3;
  record._airTrackCount = 15;
  record._waypointCount = 8;
  for (int i = 0; i < 8; ++i) {
    record._waypoints[static_cast<std::size_t>(i)].x = record._position[0] + 5000.0f * static_cast<float>(i);
    record._waypoints[static_cast<std::size_t>(i)].y = record._position[1] + 7000.0f * static_cast<float>(i % 3);
  }
  record._contactCount = 6;
  for (std::size_t i = 0; i < 6; ++i)
    record._contacts[i] = {300, {record._position[0] + 4000.0f * static_cast<float>(i), record._position[1] + 9000.0f, 0.0f}, 0, 1};
  record._mfdPages = {3, 2, 7};
  render.viewState().viewMode = state.range(0) ? 5 : 1;
  long frame = 0, allocated = 0;
  for (auto _ : state) {
    record._attitude = {0.01f * static_cast<float>(frame % 40), 0.02f * static_cast<float>(frame % 70),
                        0.01f * static_cast<float>(frame % 600)};
    ++frame;
    const long before = bench::allocations.load(std::memory_order_relaxed);
    render.setCockpitState(&record);
    benchmark::DoNotOptimize(render.renderFrame(12LL * 3600 * 1000, 320, 100));
    allocated += bench::allocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["allocs_per_frame"] = frame ? static_cast<double>(allocated) / static_cast<double>(frame) : 0.0;
}
BENCHMARK(BM_CockpitFrameGunMode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Range 1: the map turned and clipped to the page's square; range 0: the same polygons
// filled as they stand, clipped only by the drawing context.
void BM_TacticalMapPolygons(benchmark::State& state) {
  const auto bytes = emfwriters::demoTacticalMap();
  const auto picture = kov::platform::parseEmf(bytes);
  BenchCockpitFolder folder("kov-hud-bench-");
  const auto file = folder.path / "map.emf";
  kov::platform::writeFileBytes(file, bytes);
  cockpitview::VectorMap map;
  if (!picture || !map.load(file.string())) {
    state.SkipWithError("no map");
    return;
  }
  auto screen = Surface::create(640, 480, PixelFormat::RGB565, true);
  kov::platform::DeviceContext dc(*screen);
  const kov::platform::Rect square{100, 100, 212, 212};
  dc.setClip(square);
  const auto& field = demoterrain::airfields()[0];
  const cockpitview::TacticalMapPoint own = cockpitview::tacticalMapPoint(field.x, field.y);
  const double scale = cockpitview::tacticalMapScale(80);
  // The plain fill draws the polygons already placed on the screen (unturned).
  std::vector<std::vector<kov::platform::GdiPoint>> placed;
  for (const auto& p : picture->polygons) {
    placed.emplace_back();
    for (const auto& q : p.points)
      placed.back().push_back({155 + static_cast<int>((q.x - own.col) * scale), 175 + static_cast<int>((q.y - own.row) * scale)});
  }
  for (auto _ : state) {
    if (state.range(0)) {
      map.draw(dc, square, {own.col, own.row}, scale, 0.0, 55, 75);
    } else {
      for (const auto& p : placed) dc.polygon(p.data(), static_cast<int>(p.size()));
    }
  }
  state.counters["polygons"] = static_cast<double>(map.polygonCount());
}
BENCHMARK(BM_TacticalMapPolygons)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
