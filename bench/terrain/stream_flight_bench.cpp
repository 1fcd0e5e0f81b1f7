// A scripted 60-second flight over the demo terrain: the viewer update and renderer-like
// ray walks of every frame, with the reader thread streaming behind them. Reports the
// decoded blocks per frame and how many zero blocks the walks were given.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "platform/paths.h"
#include "platform/time.h"
#include "streamwriter/demo_stream.h"
#include "streamwriter/demo_terrain.h"
#include "terrain/stream/bx_stream.h"
#include "terrain/ray_block_walk.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kPi = 3.14159265358979323846;
constexpr int kFramesPerSecond = 30;
constexpr int kFlightSeconds = 60;
constexpr double kSpeed = 250.0;  // m/s
constexpr int kRays = 48;
constexpr double kFieldOfView = 50.0;

// Distance bands in metres and their stream levels (the default terrain detail).
struct Band {
  double from, to;
  int level;
};
constexpr Band kBands[] = {{0, 200, 0},      {200, 500, 1},     {500, 1000, 2},     {1000, 3200, 3},
                           {3200, 6400, 4},  {6400, 12800, 5},  {12800, 25600, 6}};


void BM_StreamDemoFlight(benchmark::State& state) {
  // The process id in the name keeps benchmarks running at the same time from writing over each
  // other's stream.
  const fs::path file = fs::temp_directory_path() / ("kov_bench_demo_map_" + std::to_string(::getpid()) + ".ptt");
  if (!streamwriter::writeDemoStreamFile(file)) {
    state.SkipWithError("the demo stream cannot be written");
    return;
  }
  BXStream bx;
  bx.applyMemorySettings(512);
  bx.setHeightScale(static_cast<float>(demoterrain::kHeightStretch));
  bx.setNearFarLevels(0, 6);
  bx.invalidate();
  // The scoped source puts this manual clock in place for the function, and only the frame loop
  // moves it on. Work is measured with the steady clock instead, so the two times stay
  // independent.
  kov::platform::ManualTimeSource clock(1000000);
  kov::platform::ScopedTimeSource scope(clock);
  const bool opened = bx.openFile(file.string()) != 0;
  std::error_code ec;
  // Removal comes before the check of `opened`, so a failed open leaves no file behind either. The
  // error code overload keeps a failed removal from throwing.
  fs::remove(file, ec);  // the open stream keeps its handle; the name is no longer needed
  if (!opened) {
    state.SkipWithError("the demo stream does not open");
    return;
  }
  StreamManager& manager = bx.manager();
  stream_test::RayBlockWalk walk(bx);
  std::vector<int> steps(stream_test::RayBlockWalk::kMaxRaySteps);
  std::vector<const std::uint8_t*> blocks(stream_test::RayBlockWalk::kMaxRayBlocks);

  double frames = 0, decoded = 0, zeroBlocks = 0, lookups = 0, workSeconds = 0, maxDecoded = 0;
  // One iteration is the whole flight of 30 * 60 = 1800 frames. The stream and the totals live
  // outside the loop, so further iterations would add to the same sums.
  for (auto _ : state) {
    const auto& alder = demoterrain::airfields()[0];
    double x = alder.x, y = alder.y, heading = 60.0;
    for (int frame = 0; frame < kFramesPerSecond * kFlightSeconds; ++frame) {
      const auto started = Clock::now();
      clock.advanceMilliseconds(1000 / kFramesPerSecond);
      // The heading gains one degree a second, from 60 to 120 over the flight.
      heading += 1.0 / kFramesPerSecond;  // a gentle turn, 15 km of track
      // Heading is measured clockwise from north, so sine moves x and cosine moves y: at 90
      // degrees the whole step goes into x.
      const double h = heading * kPi / 180.0;
      x += std::sin(h) * kSpeed / kFramesPerSecond;
      y += std::cos(h) * kSpeed / kFramesPerSecond;
      // Ground below zero counts as zero, so the viewer flies 400 m above the terrain or above
      // zero height, whichever is higher.
      const double altitude = std::max(0.0, demoterrain::heightAt(x, y)) + 400.0;
      const double gx = demoterrain::gridXFromWorld(x), gz = demoterrain::gridZFromWorld(y);
      const double gh = altitude / demoterrain::kPlaneScale +
                        std::trunc(demoterrain::kSeaLevelRaw / demoterrain::kHeightStretch);
      // Read before the viewer update and again after the last ray; blocks decoded during the wait
      // at the frame's end fall outside the difference.
      const std::uint64_t decodedBefore = manager.decodeCount();
      bx.updateViewer(gx, gz, gh, 0);

      for (int ray = 0; ray < kRays; ++ray) {
        // Ray 0 looks 25 degrees left of the heading and ray 47 looks 25 degrees right. Dividing
        // by kRays - 1 puts rays on both edges, so kRays must be at least 2.
        const double angle = h + (ray / double(kRays - 1) - 0.5) * kFieldOfView * kPi / 180.0;
        // Grid x grows east, grid rows grow south.
        const double dx = std::sin(angle), dz = -std::cos(angle);
        for (const Band& band : kBands) {
          const double sampleMetres = demoterrain::kPlaneScale * double(1 << band.level);
          // Distances become sample numbers of this band's own level, truncated to whole samples.
          // The same distance has about half the number at the next level.
          const int first = static_cast<int>(band.from / sampleMetres);
          const int last = static_cast<int>(band.to / sampleMetres);
          // Level 3 steps 8 grid units, which is 8 * 1024 = 8192 in fixed point.
          const double step = double(1 << band.level) * 1024.0;  // one level sample, fixed point
          const stream_test::RayBlockWalk::FixedPoint start{static_cast<int>(gx * 1024 + dx * step * first),
                                                           static_cast<int>(gz * 1024 + dz * step * first)};
          const stream_test::RayBlockWalk::FixedPoint end{static_cast<int>(gx * 1024 + dx * step * last),
                                                         static_cast<int>(gz * 1024 + dz * step * last)};
          // The walk takes the level from this field rather than from an argument, so it must be
          // set before each call.
          walk.levelShift = band.level;
          const int n = walk.blocksAlongRay(start, end, steps.data(), first, last, static_cast<int>(dx * step),
                                            static_cast<int>(dz * step), blocks.data());
          // n is the index of the last block, not a count, hence the inclusive loop and the n + 1
          // lookups. A zero block is recognised by its address, not by its contents.
          for (int i = 0; i <= n; ++i) zeroBlocks += blocks[static_cast<std::size_t>(i)] == TerrainBlockView::zeroBlock();
          lookups += n + 1;
        }
      }
      const double frameDecoded = static_cast<double>(manager.decodeCount() - decodedBefore);
      decoded += frameDecoded;
      maxDecoded = std::max(maxDecoded, frameDecoded);
      frames += 1;
      // The work time is taken before the wait below, so frameWorkMs leaves out the pause given to
      // the reader.
      workSeconds += std::chrono::duration<double>(Clock::now() - started).count();
      // The rest of a 30 Hz frame belongs to the reader thread (at most 10 ms here).
      const auto deadline = Clock::now() + std::chrono::milliseconds(10);
      while (manager.pendingRequests() > 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  bx.closeStream();
  state.counters["frames"] = frames;
  state.counters["decodedBlocksPerFrame"] = decoded / frames;
  state.counters["maxDecodedInFrame"] = maxDecoded;
  state.counters["zeroBlocks"] = zeroBlocks;
  state.counters["zeroBlocksPerFrame"] = zeroBlocks / frames;
  state.counters["lookupsPerFrame"] = lookups / frames;
  state.counters["frameWorkMs"] = 1000.0 * workSeconds / frames;
}
// The count is fixed at one because the library would otherwise choose how often to repeat the
// flight.
BENCHMARK(BM_StreamDemoFlight)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
