// The place a path motion reaches on a path of 10, 100 and 1000 legs, asked near the start
// (a leg or two passed) and near the end (every leg passed), beside the same query on a
// two-point path as the reference. No terrain engine: the walk along the legs is measured,
// not the terrain placement.
#include <benchmark/benchmark.h>

#include <memory>

#include "motion/mmotion.h"
#include "motion/motion_path.h"
#include "motion/motion_terrain.h"
#include "motion/path_motion.h"

namespace {

// A zig-zag of 10 m legs eastward, alternately north and south of the x axis.
std::unique_ptr<MotionPath> zigzag(int legs) {
  auto path = std::make_unique<MotionPath>(legs + 1);
  for (int i = 0; i <= legs; ++i) path->setVertex(i, Vector3(8.0f * i, (i % 2) ? 6.0f : 0.0f, 0.0f));
  path->buildLegs();
  return path;
}

void BM_PathMotionLocation(benchmark::State& state) {
  setMotionTerrain(nullptr);
  const int legs = static_cast<int>(state.range(0));
  const bool nearEnd = state.range(1) != 0;
  auto path = zigzag(legs);
  MMotion unit(nullptr, EK_GROUND);
  auto& motion = static_cast<PathMotion&>(*unit.setMotionType(MT_PATH));
  motion.setMotionParams(path.get(), PathDirection::kForward, PathVelocityType::kStartSpeed, PathEndType::kPathEnd,
                         Vector3(), 0.0);
  unit.switchToPendingMotionAt(0.0, SixDegFreedom{}, Vector3(0, 10, 0));
  const SimTime at = nearEnd ? motion.endTime() * 0.99 : 1.5;
  for (auto _ : state) benchmark::DoNotOptimize(motion.location(at));
  state.counters["legs"] = legs;
}
BENCHMARK(BM_PathMotionLocation)->ArgsProduct({{1, 10, 100, 1000}, {0, 1}});

}  // namespace
