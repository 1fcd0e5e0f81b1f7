// The sensors' scans over entities found through the shape registry: one search radar
// against a crowd, and every sensor of a mission's worth of aircraft and sites for one
// second of simulation.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "cockpit/sensor_kinds.h"
#include "entity/bounding_sphere_set.h"
#include "entity/entity.h"
#include "entity/entity_name.h"
#include "entity/motion_owner.h"
#include "entity/shape.h"
#include "entity/shape_registry.h"
#include "entity/status.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "platform/random.h"
#include "world/sensor_world_link.h"

namespace {

// Entities scattered over a 100 km square round the origin, at 500 to 3500 m, in one
// registry; the first is the radar's owner at the centre.
class Crowd {
 public:
  Crowd(int count, std::uint32_t objectType, int side) {
    shapeRegistryPtr = &registry;
    owner = add(objectType == 28 ? 28 : 3, 1, Vector3(0.0f, 0.0f, 2000.0f));
    kov::platform::LinearCongruentialRandom random(11);
    for (int i = 0; i < count; ++i) {
      const float x = static_cast<float>(random.next()) / 32767.0f * 100000.0f - 50000.0f;
      const float y = static_cast<float>(random.next()) / 32767.0f * 100000.0f - 50000.0f;
      const float z = 500.0f + static_cast<float>(random.next()) / 32767.0f * 3000.0f;
      add(objectType, side, Vector3(x, y, z));
    }
  }
  ~Crowd() {
    registry.clear();
    entities.clear();
    shapeRegistryPtr = nullptr;
  }
  CEntity* add(std::uint32_t objectType, int side, const Vector3& at) {
    auto entity = std::make_unique<CEntity>();
    auto name = std::make_unique<EntityName>(entity.get(),
                                             makeEntityId(objectType, static_cast<uint32_t>(entities.size() % 1000)));
    name->setSide(side);
    entity->setEntityName(std::move(name));
    entity->setMotion(std::make_unique<MMotion>(entity.get(), 3));
    entity->setShape(std::make_unique<MShape>(entity.get(), 2.0, 100.0f));
    entity->setStatus(std::make_unique<MStatus>(entity.get(), 0));
    entity->motion()->setInitialPose(0.0, at, zeroOrientation());
    SixDegFreedom pose;
    pose.linVec = at;
    entity->shape()->setSpheres(EntitySphereSet(20.0f, pose));
    registry.add(0.0, entity.get());
    entities.push_back(std::move(entity));
    return entities.back().get();
  }

  EntityMotionOwner motionOwner;
  UpLink<MotionOwner>::Scope motionOwnerLink{&motionOwner};
  EntitySensorWorld sensors;
  UpLink<SensorWorld>::Scope sensorLink{&sensors};
  ShapeRegistry registry;
  std::vector<std::unique_ptr<CEntity>> entities;
  CEntity* owner = nullptr;
};

void searchScan(benchmark::State& state) {
  Crowd crowd(static_cast<int>(state.range(0)), 3, 2);
  ContactQueue table(15);
  AirSearchSensor radar(&table, 6, 90);
  radar.setOwner(crowd.owner);
  for (auto _ : state) {
    radar.scan();
    benchmark::DoNotOptimize(radar.currentTrack());
  }
  state.counters["tracks"] = static_cast<double>(radar.trackTable().count);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(searchScan)->Arg(100)->Arg(500)->Arg(1000);

// 40 aircraft (20 a side) with brain sensors and 20 radar sites: each brain scans every
// 5 s, the player's search every 2 s; one iteration is one second of simulation.
void missionSecond(benchmark::State& state) {
  Crowd crowd(0, 3, 2);
  kov::platform::LinearCongruentialRandom random(5);
  auto scatter = [&](float height) {
    return Vector3(static_cast<float>(random.next()) / 32767.0f * 60000.0f - 30000.0f,
                   static_cast<float>(random.next()) / 32767.0f * 60000.0f - 30000.0f, height);
  };
  std::vector<std::unique_ptr<BrainSensor>> brains;
  for (int i = 0; i < 60; ++i) {
    const bool site = i >= 40;
    CEntity* e = crowd.add(site ? 8 : 28, i % 2 ? 1 : 2, scatter(site ? 0.0f : 2500.0f));
    std::int32_t index = 0;
    std::uint32_t capacity = 0;
    BrainSensor::sizeForOwner(site ? 8 : 28, &index, &capacity);
    brains.push_back(std::make_unique<BrainSensor>(nullptr, index, capacity));
    brains.back()->setOwner(e);
  }
  ContactQueue table(15);
  AirSearchSensor player(&table, 6, 90);
  player.setOwner(crowd.owner);
  std::size_t next = 0;
  int second = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < brains.size() / 5; ++i) {
      brains[next]->scan();
      next = (next + 1) % brains.size();
    }
    if (++second % 2 == 0) player.scan();
    benchmark::DoNotOptimize(player.currentTrack());
  }
  int tracks = 0;
  for (auto& brain : brains) tracks += static_cast<int>(brain->trackTable().count);
  state.counters["brainTracks"] = tracks;
}
BENCHMARK(missionSecond);

}  // namespace
