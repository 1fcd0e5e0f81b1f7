// The periodic collision check over a world of aircraft (enabled) and ground vehicles
// (disabled), spread out so that no pair collides: with the broad phase, and beside it the
// same pass with every pair put to the exact test (the plain pair loop).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "entity/collision_manager.h"
#include "entity/collision_participant.h"
#include "entity/entity_kinds.h"
#include "entity/motion_owner.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"

namespace {

void runCheck(benchmark::State& state, bool broadPhase) {
  // The motion units tell their shapes of a new pose, as in the program.
  EntityMotionOwner motionOwner;
  UpLink<MotionOwner>::Scope motionOwnerLink(&motionOwner);
  CollisionManager manager;
  manager.setBroadPhase(broadPhase);
  collisionManagerPtr = &manager;
  const int count = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<UnarmedObject>> world;
  for (int i = 0; i < count; ++i) {
    const bool aircraft = i % 2 == 0;
    auto e = std::make_unique<UnarmedObject>(makeEntityId(aircraft ? ObjectTypes::Aircraft : ObjectTypes::Vehicle,
                                                          static_cast<uint32_t>(i + 1)));
    e->motion()->setInitialPose(0.0, Vector3(static_cast<float>(i % 40) * 100.0f, static_cast<float>(i / 40) * 100.0f,
                                             aircraft ? 300.0f : 0.0f),
                                Orientation());
    e->collision()->configure(aircraft ? 1 : 0);
    e->collision()->setSizeSquared(100.0f);
    world.push_back(std::move(e));
  }
  SimTime t = 0.0;
  for (auto _ : state) {
    t += 0.25;
    benchmark::DoNotOptimize(manager.check(t));
  }
  state.SetItemsProcessed(state.iterations() * count);
  world.clear();
  collisionManagerPtr = nullptr;
}

void collisionCheck(benchmark::State& state) { runCheck(state, true); }
void collisionCheckPairLoop(benchmark::State& state) { runCheck(state, false); }

}  // namespace

BENCHMARK(collisionCheck)->Arg(50)->Arg(1000)->Arg(4000);
BENCHMARK(collisionCheckPairLoop)->Arg(50)->Arg(1000)->Arg(4000);
