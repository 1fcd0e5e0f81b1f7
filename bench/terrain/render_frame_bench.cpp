// Software terrain frames over the demo terrain: milliseconds per full 640 x 480 frame at
// each terrain detail, in 5-6-5 and 5-5-5, from three fixed cameras; the contour sweep and
// its row rasteriser beside a plain column renderer of the same contours
// (BM_ReferenceColumnRenderer); and height and line-of-sight queries per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "platform/surface.h"
#include "streamwriter/demo_terrain.h"
#include "terrain/engine/machine_probes.h"
#include "terrain/engine/terrain_engine_impl.h"
#include "terrain/render_engine_fixture.h"
#include "terrain/render/compose.h"
#include "terrain/render_surface.h"
#include "terrain/terrain_block.h"
#include "terrainwriters/color_set_writer.h"
#include "terrainwriters/demo_terrain_blocks.h"

namespace {

// Measures terrain rendering and terrain queries on an engine set up from temporary files and the
// demo terrain. BenchEngine owns the surface, preferences and engine, and the benchmarks place a
// camera and render once untimed before measuring. SweepRig copies the camera of a rendered engine
// frame into a standalone sweep, whose contours also feed ColumnRenderer, so both drawing methods
// work from the same input. The height and line-of-sight benchmarks query the engine directly
// after a warming pass.
struct BenchEngine {
  std::filesystem::path folder;
  std::unique_ptr<kov::platform::Surface> surface;
  BXPreference preferences;
  std::unique_ptr<TerrainEngineImpl> engine;

  BenchEngine(kov::platform::PixelFormat format, int detail) {
    // The process id keeps benchmark processes running at the same time out of each other's
    // folder. Engines within one process share the path, so they must not overlap in lifetime,
    // since the destructor deletes it.
    folder = std::filesystem::temp_directory_path() / ("kov_terrain_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string ini = (folder / "brix.ini").string();
    std::ofstream(ini) << "[Render]\nTerrainType=Stream\n";
    terrainwriters::writeColorSetFile(folder / "DefColorSet.tcs", terrainwriters::demoColorSets());
    preferences.Load(ini);
    surface = std::make_unique<kov::platform::Surface>(640, 480, format);
    renderSurface().Attach(surface.get());
    TerrainEngineOptions options;
    // The options hold pointers to the preferences and the block source, so both have to outlive
    // the engine. The preferences are declared before the engine and are therefore destroyed after
    // it.
    options.preferences = &preferences;
    options.blockSource = &terrainwriters::demoTerrain();
    options.colorSetPath = (folder / "DefColorSet.tcs").string();
    options.terrainTypePath = (folder / "none.dat").string();
    engine = std::make_unique<TerrainEngineImpl>(std::move(options));
    engine->SetSurfaceSize(640, 480);
    engine->Init(nullptr, surface.get(), ini, 0);
    // Reads the current settings first so that changing the detail leaves the other view
    // parameters as they were.
    ViewParams view;
    engine->GetViewSettings(&view);
    view[ViewParams::kTerrainDetail] = detail;
    engine->StoreViewParams(0, view);
    engine->ApplyView();
  }
  ~BenchEngine() {
    // The engine is shut down before its folder is removed. The error code overload keeps a failed
    // removal from throwing out of the destructor.
    engine->Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

struct BenchCamera {
  float altitude, pitch, heading, roll;
};
constexpr BenchCamera kCameras[] = {{300, 0, 0, 0}, {1500, -25, 120, 20}, {60, -5, 250, -45}};

// Altitude is added to the first airfield's elevation and heading to its yaw, so the second camera
// stands 1500 above the field and looks 120 degrees round from its yaw. Pitch and roll are passed
// on unchanged.
void placeCamera(TerrainEngineImpl& engine, const BenchCamera& c) {
  const auto& field = demoterrain::airfields()[0];
  engine.SetCamera(static_cast<float>(field.x), static_cast<float>(field.y), static_cast<float>(field.z) + c.altitude, c.pitch,
                   static_cast<float>(field.yaw) + c.heading, c.roll);
}

void BM_TerrainFrame(benchmark::State& state) {
  const int detail = static_cast<int>(state.range(0));
  const auto format = state.range(1) ? kov::platform::PixelFormat::RGB565 : kov::platform::PixelFormat::RGB555;
  const BenchCamera& camera = kCameras[state.range(2)];
  BenchEngine bench(format, detail);
  placeCamera(*bench.engine, camera);
  bench.engine->Render(12 * 3600000);  // builds the blocks the frame needs
  std::size_t rows = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.engine->Render(12 * 3600000));
    // Rows are added up over the timed frames and divided by the iteration count below, which
    // gives the average per frame.
    rows += bench.engine->raycaster().rows().size();
  }
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows) / static_cast<double>(state.iterations()));
  state.SetLabel(std::string(state.range(1) ? "565" : "555") + " camera " + std::to_string(state.range(2)));
}
// Five details, two pixel formats and three cameras make 30 runs. In the second argument 1 selects
// 5-6-5 and 0 selects 5-5-5.
BENCHMARK(BM_TerrainFrame)
    ->ArgsProduct({{1, 2, 3, 4, 5}, {1, 0}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// The sweep and the row rasteriser alone, on their own camera copied from an engine frame so
// that nothing else of the frame is timed; the same contours feed the column renderer.
struct SweepRig {
  BenchEngine bench{kov::platform::PixelFormat::RGB565, 4};
  terraintest::StandaloneSweep sweep{terrainwriters::demoTerrain()};
  // Refers into sweep, so it must be declared after it.
  TerrainRaycaster& raycaster = sweep.raycaster;

  explicit SweepRig(const BenchCamera& c) {
    placeCamera(*bench.engine, c);
    // The engine must have rendered from this camera before copyEngine takes over its state.
    bench.engine->Render(12 * 3600000);
    sweep.copyEngine(*bench.engine);
    sweep.drawFrame();
  }
  // The rig draws what the engine drew: the same row list.
  bool sameRowsAsTheEngine() const {
    const auto& ours = raycaster.rows();
    const auto& engines = bench.engine->raycaster().rows();
    return ours.size() == engines.size() &&
           std::equal(ours.begin(), ours.end(), engines.begin(), [](const TerrainRow& a, const TerrainRow& b) {
             // Compares the end points, horizontal extent and projection offset of each row.
             // Level, slope, weight and haze are not part of the check.
             return a.aColumn == b.aColumn && a.aRow == b.aRow && a.bColumn == b.bColumn && a.bRow == b.bRow &&
                    a.firstX == b.firstX && a.lastX == b.lastX && a.projectionOffset == b.projectionOffset;
           });
  }
};

void BM_TerrainSweep(benchmark::State& state) {
  SweepRig rig(kCameras[state.range(0)]);
  // After SkipWithError the timed loop does not run, so a rig that draws something else reports an
  // error instead of a time.
  if (!rig.sameRowsAsTheEngine()) state.SkipWithError("the rig's rows differ from the engine's");
  for (auto _ : state) {
    rig.sweep.drawFrame();
    benchmark::DoNotOptimize(rig.sweep.compose.frame());
  }
  state.counters["rows"] = static_cast<double>(rig.raycaster.rows().size());
  state.counters["contours"] = static_cast<double>(rig.raycaster.contours().size());
  state.SetLabel("camera " + std::to_string(state.range(0)));
}
BENCHMARK(BM_TerrainSweep)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The reference: a plain column renderer. Each pixel column walks the sweep's contours near
// to far, reads the height under it (keeping the last block), projects it, and where it rises
// above the column's y-buffer shades the sample's colour with the contour's haze and fills up
// to it. Every pixel column samples every contour, once.
class ColumnRenderer {
 public:
  // The first contour sets the horizontal range for the whole frame, halved and rounded down to
  // even columns: a firstX of 7 becomes 3 and then 2. The frame is not cleared, so pixels above
  // the highest terrain keep their earlier contents, and an empty list leaves everything as it
  // was.
  void draw(const std::vector<TerrainRow>& contours, const RotatedRectangle& rect, TerrainBlockSource& source) {
    if (contours.empty()) return;
    const int x0 = std::clamp((contours.front().firstX >> 1) & ~1, 0, kFrameWidthPixels - 2);
    const int x1 = std::clamp((contours.front().lastX >> 1) & ~1, 0, kFrameWidthPixels - 2);
    for (int x = x0; x < x1; ++x) {
      // The lowest row still unfilled in this column. Rows count downwards, and filling moves it
      // up towards -1.
      int next = std::clamp(rect.bottomRow(x), 0, kFrameRows - 1);
      const std::uint8_t* block = nullptr;
      std::int64_t blockColumn = 0, blockRow = 0;
      int blockKey = -1, blockLevel = 0;
      for (const TerrainRow& c : contours) {
        // The contour's a and b ends lie at pixel columns 0 and 512, and the sample is
        // interpolated between them. With ends 1000 and 2024, x = 128 gives 1256. The product is
        // formed in 64 bits so that it cannot overflow before the shift.
        const auto u = static_cast<std::int32_t>(
            (std::int64_t{c.aColumn} * 512 + (std::int64_t{c.bColumn} - c.aColumn) * x) >> 9);
        const auto v = static_cast<std::int32_t>((std::int64_t{c.aRow} * 512 + (std::int64_t{c.bRow} - c.aRow) * x) >> 9);
        const int level = std::clamp(c.level, 0, 15);
        // Positions carry 10 fraction bits and a block is 128 samples wide, so shifting by level +
        // 17 gives the block's number. The key is the level asked for, not the one blockAt
        // returned; comparing with a returned level that differs would fetch the block again for
        // every contour.
        if (!block || level != blockKey || (u >> (level + 17)) != blockColumn || (v >> (level + 17)) != blockRow) {
          blockLevel = level;
          block = source.blockAt(u >> 10, v >> 10, &blockLevel);
          blockLevel = std::clamp(blockLevel, 0, 15);
          blockKey = level;
          blockColumn = u >> (level + 17);
          blockRow = v >> (level + 17);
        }
        const TerrainBlockView view(block);
        // Uses the level blockAt reported, since the block may have a different spacing from the
        // one requested.
        const int sample = TerrainBlockView::fixedSampleIndex(u, v, blockLevel);
        // Projection is in 16-bit fixed point, and with a positive slope greater heights give
        // smaller rows. The clamp to -1 stands for terrain reaching above the top row, which lets
        // the fill include row 0.
        const std::int64_t y64 = (c.projectionOffset - std::int64_t{view.rawHeight(sample)} * c.projectionSlope) >> 16;
        const int y = static_cast<int>(std::clamp<std::int64_t>(y64, -1, kFrameRows - 1));
        // Contours come near to far, so a sample that does not rise above what is already drawn is
        // hidden.
        if (y >= next) continue;
        const std::uint8_t* rgb = view.colour(sample);
        const int w = c.weight >> 2, shift = c.smoothing ? 2 : 0;
        const int r = std::min(4 * rgb[0] * w + (c.haze[0] >> shift), 65535);
        const int g = std::min(4 * rgb[1] * w + (c.haze[1] >> shift), 65535);
        const int b = std::min(4 * rgb[2] * w + (c.haze[2] >> shift), 65535);
        // Packs the top bits of three 16-bit channels into 5-6-5. Three channels at 65535 give
        // 0xF800, 0x7E0 and 31, together 0xFFFF.
        const auto colour = static_cast<std::uint16_t>((r & 0xF800) | ((g >> 5) & 0x7E0) | (b >> 11));
        // With next = 200 and y = 190 this fills rows 191 to 200, and 190 becomes the next row to
        // fill.
        for (int row = y + 1; row <= next; ++row) _frame[static_cast<std::size_t>(row * kFrameWidthPixels + x)] = colour;
        next = y;
        if (next < 0) break;
      }
    }
  }
  const std::uint16_t* frame() const { return _frame.data(); }

 private:
  std::vector<std::uint16_t> _frame = std::vector<std::uint16_t>(static_cast<std::size_t>(kFrameWidthPixels * kFrameRows));
};

void BM_ReferenceColumnRenderer(benchmark::State& state) {
  SweepRig rig(kCameras[state.range(0)]);
  ColumnRenderer renderer;
  for (auto _ : state) {
    // The contours come from the rig's single sweep, so the cost of finding them is not included
    // in this time.
    renderer.draw(rig.raycaster.contours(), rig.raycaster.rectangle(), terrainwriters::demoTerrain());
    benchmark::DoNotOptimize(renderer.frame());
  }
  state.counters["contours"] = static_cast<double>(rig.raycaster.contours().size());
  state.SetLabel("camera " + std::to_string(state.range(0)));
}
BENCHMARK(BM_ReferenceColumnRenderer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_HeightQueries(benchmark::State& state) {
  BenchEngine bench(kov::platform::PixelFormat::RGB565, 4);
  placeCamera(*bench.engine, kCameras[0]);
  bench.engine->Render(12 * 3600000);
  const auto& field = demoterrain::airfields()[0];
  auto query = [&](int i) {
    // Offsets run from -2000 to 1999 on each axis around the airfield. For i = 100 they are 1700
    // and -900.
    const float dx = static_cast<float>((i * 37) % 4000) - 2000.0f, dy = static_cast<float>((i * 91) % 4000) - 2000.0f;
    return bench.engine->GetHeight(static_cast<float>(field.x) + dx, static_cast<float>(field.y) + dy);
  };
  // The demo blocks are made on first use: touch every point once so that only queries are timed.
  for (int i = 0; i < 4000; ++i) benchmark::DoNotOptimize(query(i));
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(query(i++));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeightQueries);

void BM_LineOfSightQueries(benchmark::State& state) {
  BenchEngine bench(kov::platform::PixelFormat::RGB565, 4);
  placeCamera(*bench.engine, kCameras[0]);
  bench.engine->Render(12 * 3600000);
  const auto& field = demoterrain::airfields()[0];
  const float x = static_cast<float>(field.x), y = static_cast<float>(field.y), z = static_cast<float>(field.z);
  auto query = [&](int i) {
    // Turns whole degrees into radians. Each ray starts 50 above the field and ends 6000 away at
    // 300 above it; 0 degrees points along +y and 90 along +x.
    const float angle = static_cast<float>(i % 360) * 0.0174533f;
    return bench.engine->LineOfSight(x, y, z + 50.0f, x + 6000.0f * std::sin(angle), y + 6000.0f * std::cos(angle),
                                     z + 300.0f, nullptr, nullptr, nullptr);
  };
  // One untimed pass over all 360 directions, so that blocks needed along the rays are made before
  // timing starts.
  for (int i = 0; i < 360; ++i) benchmark::DoNotOptimize(query(i));
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(query(i++));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineOfSightQueries);

}  // namespace
