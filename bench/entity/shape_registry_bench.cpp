/*
 * Times a sphere query against a registry filled with entities at random places. World builds the
 * entities and registers them; radiusQuery then asks the registry over and over for what lies near
 * one fixed point, with nothing moving between passes. Reported items are registered entities, not
 * hits, so the rates at 1000 and 10000 show how the cost grows with the population.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "entity/bounding_sphere_set.h"
#include "entity/entity.h"
#include "entity/entity_name.h"
#include "entity/motion_owner.h"
#include "entity/shape.h"
#include "entity/shape_registry.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "platform/random.h"

namespace {

// N entities with shapes scattered over a 100 km square, all in one registry.
class World {
 public:
  explicit World(int count) {
    kov::platform::LinearCongruentialRandom random(7);
    for (int i = 0; i < count; ++i) {
      auto entity = std::make_unique<CEntity>();
      entity->setEntityName(std::make_unique<EntityName>(entity.get(), makeEntityId(6, static_cast<uint32_t>(i))));
      entity->setMotion(std::make_unique<MMotion>(entity.get(), 3));
      entity->setShape(std::make_unique<MShape>(entity.get(), 2.0, 100.0f));
      const Vector3 at(static_cast<float>(random.next()) * 3.0f, static_cast<float>(random.next()) * 3.0f, 0.0f);
      entity->motion()->setInitialPose(0.0, at, zeroOrientation());
      SixDegFreedom pose;
      pose.linVec = at;
      entity->shape()->setSpheres(EntitySphereSet(20.0f, pose));
      registry.add(0.0, entity.get());
      entities.push_back(std::move(entity));
    }
  }
  // The registry is given raw pointers, while the vector owns the entities. The vector is declared
  // last and would be destroyed first, so the registry is emptied here before its entities go.
  ~World() {
    registry.clear();
    entities.clear();
  }
  // The motion units tell their shapes of a new pose, as in the program.
  EntityMotionOwner motionOwner;
  UpLink<MotionOwner>::Scope motionOwnerLink{&motionOwner};
  ShapeRegistry registry;
  std::vector<std::unique_ptr<CEntity>> entities;
};

void radiusQuery(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)));
  ShapeRecord query;
  query.radius = 2000.0f;
  query.location = Vector3(50000.0f, 50000.0f, 0.0f);
  EntityList found;
  for (auto _ : state) {
    world.registry.forEachNear(query, found);
    benchmark::DoNotOptimize(found.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(radiusQuery)->Arg(1000)->Arg(10000);

}  // namespace
