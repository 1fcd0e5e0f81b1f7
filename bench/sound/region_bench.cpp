// One step's sound update of the sound region with 300 entities scattered around the
// listener (those inside the search cube refreshed through the manager into the sound
// unit), beside a plain loop over the same 300 positions computing their distances
// (BM_PlainDistanceLoop): the ratio is the cost of collecting, the entity sound slots and
// the sound unit's updates.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "kernel/uplink.h"
#include "platform/paths.h"
#include "shellwriters/shell_writers.h"
#include "sound/entity_sound.h"
#include "sound/sim_sound_manager.h"
#include "sound/sound_region.h"
#include "sound/sound_unit.h"
#include "sound/sound_world.h"

namespace {

// Times one update step of a sound region against a bare distance loop over the same scattered
// points. StillWorld answers the sound code's queries through SoundWorld with fixed values, so
// time and positions do not change between iterations. The region benchmark builds a sound unit, a
// manager and one looping sound property, links the world, and then times the region's update
// alone. The unit has to be initialised before it loads the sample, because the property stores
// the handle it returns.
constexpr int kEntities = 300;

// Spreads the points repeatably without a random generator: x and y fall in -6000 to 5999 and z in
// 0 to 2999. For i = 1 the point is (1919, 2729, 31).
Vector3 scattered(int i) {
  return {static_cast<float>((i * 7919) % 12000) - 6000.0f, static_cast<float>((i * 104729) % 12000) - 6000.0f,
          static_cast<float>((i * 31) % 3000)};
}

// A world of entities that stand still at their positions.
class StillWorld final : public SoundWorld {
 public:
  SimTime now() override { return 1.0; }
  int ownSoundIndex(const CEntity&) override { return 28; }
  int motionModelType(const CEntity&) override { return 20; }
  bool location(CEntity& owner, const SimTime&, SoundPose& pose) override {
    // The CEntity reference is really the address of one byte in owners, and its distance from the
    // start is the entity's index. It must not be used as a real object, and owners must not be
    // resized once addresses have been handed out.
    pose.position = positions[static_cast<std::size_t>(reinterpret_cast<const char*>(&owner) - base())];
    return true;
  }
  bool engineState(CEntity&, const SimTime&, int&, float&) override { return false; }
  bool listenerPose(const SimTime&, SoundPose& pose) override {
    pose = SoundPose{};
    return true;
  }
  // Positions and sounds share an index, so they must be filled in step. A radius of 0 collects
  // everything. Otherwise the test is a sphere through the corners of a cube with half side reach:
  // a radius of 3500 gives a reach of 3510 and a limit of about 6080.
  void collectSounds(const Vector3& centre, float radius, std::vector<EntitySound*>& out) override {
    out.clear();
    for (std::size_t i = 0; i < sounds.size(); ++i) {
      const Vector3& p = positions[i];
      const float dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
      const float reach = 10.0f + radius;
      if (radius == 0.0f || dx * dx + dy * dy + dz * dz <= 3.0f * reach * reach) out.push_back(sounds[i].get());
    }
  }
  const char* base() const { return owners.data(); }
  CEntity* owner(int i) { return reinterpret_cast<CEntity*>(owners.data() + i); }

  std::vector<char> owners = std::vector<char>(kEntities);
  std::vector<Vector3> positions;
  std::vector<std::unique_ptr<EntitySound>> sounds;
};

void BM_SoundRegionUpdate(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kov-region-bench";
  std::filesystem::create_directories(folder);
  const std::string wav = (folder / "loop.wav").string();
  kov::platform::WavSound tone;
  for (int i = 0; i < 22050; ++i) {
    // Each 16-bit sample is stored low byte first, as WAV data requires.
    const auto s = static_cast<std::int16_t>(8000.0 * std::sin(i * 0.05));
    tone.data.push_back(static_cast<std::uint8_t>(s & 0xFF));
    tone.data.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
  }
  shellwriters::writeWav(wav, tone);
  kov::platform::PathService::instance().setRoot(folder);

  SoundUnit unit(8);
  unit.init(SoundUnit::kMaxChannels, nullptr);
  soundMngrPtr = &unit;
  SimSoundManager manager;
  simSoundManagerPtr = &manager;
  SoundProperty loop;
  loop.key = SoundId(14, 28, 0);
  loop.preload = 1;
  loop.playbackMode = 0;
  loop.is3D = 1;
  loop.volumeClass = 1;
  loop.outsideVolume = 1.0f;
  loop.minimumDistance = 50.0f;
  loop.maximumDistance = 5000.0f;
  loop.handles[0] = unit.loadSample(wav, 1, 1);
  manager.properties().add(loop);

  StillWorld world;
  UpLink<SoundWorld>::Scope scope(&world);
  for (int i = 0; i < kEntities; ++i) {
    world.positions.push_back(scattered(i));
    world.sounds.push_back(std::make_unique<EntitySound>(world.owner(i)));
  }
  manager.beginFlightSound();
  for (auto _ : state) manager.region().update(1.0);
  manager.endFlightSound();
  // Destroys the entity sounds while both global pointers are still set and the world is still
  // linked.
  world.sounds.clear();
  simSoundManagerPtr = nullptr;
  soundMngrPtr = nullptr;
  unit.shutdown();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_SoundRegionUpdate);

void BM_PlainDistanceLoop(benchmark::State& state) {
  std::vector<Vector3> positions;
  for (int i = 0; i < kEntities; ++i) positions.push_back(scattered(i));
  for (auto _ : state) {
    float near = 0.0f;
    for (const Vector3& p : positions) {
      const float d = p.x * p.x + p.y * p.y + p.z * p.z;
      // The limit uses the constant 3510 as the reach in the same cube-corner formula. Summing the
      // roots keeps the work observable to the compiler.
      near += d <= 3.0f * 3510.0f * 3510.0f ? std::sqrt(d) : 0.0f;
    }
    benchmark::DoNotOptimize(near);
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_PlainDistanceLoop);

}  // namespace
