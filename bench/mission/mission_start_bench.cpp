// The mission start's own work (the mission list, the document's read, the records, the
// formations and the debriefing records), without the world's entities: the largest demo
// mission and a generated mission of 300 entities with 40 AI aircraft.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kernel/settings.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "missionwriters/demo_missions.h"
#include "missionwriters/sample_mission.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace {

// Counts the entities the start asks for; they stand in as addresses only.
class CountingLoader final : public MissionLoader {
 public:
  void startMission() override {}
  void unloadMission() override { built = 0; }
  CEntity* createMissionEntity(const EntityInfo&, const ObjectInfo&, const NumberKeyedMap<WeaponInfo>&) override {
    return reinterpret_cast<CEntity*>(&_slots[built++ % _slots.size()]);
  }
  std::string missionListPath() override { return list; }
  std::string list;
  std::size_t built = 0;

 private:
  std::vector<int> _slots = std::vector<int>(4096);
};

constexpr int kGenerated = 900;

struct World {
  std::filesystem::path root;
  CountingLoader loader;
  World() {
    root = std::filesystem::temp_directory_path() / "kov-mission-start-bench";
    std::filesystem::create_directories(root / "Missions");
    std::string list;
    for (int number : missionwriters::demoMissionNumbers()) {
      const auto demo = missionwriters::demoMission(number);
      missionwriters::writeMission(root / "Missions", missionwriters::demoMissionFile(number), demo->mission,
                                   demo->database);
      // Appended piece by piece: a literal before a temporary string makes GCC 12 warn falsely.
      list += "[";
      list += std::to_string(number);
      list += "]\nMISSION0=";
      list += missionwriters::demoMissionFile(number);
      list += "\n";
    }
    missionwriters::SampleMission sample = missionwriters::sampleMission(300);
    // Forty of the entities are brain-flown aircraft (object 1 is of ObjectType 3); the other
    // aircraft become objects of the next type.
    int aircraft = 0;
    for (missionwriters::Object& e : sample.mission.parts[missionwriters::Part::kEntities].elements) {
      if (e.ints[{710, 0}] != 1) continue;
      if (aircraft < 40) {
        e.ints[{800, 0}] = 1;
        ++aircraft;
      } else {
        e.ints[{710, 0}] = 2;
      }
    }
    missionwriters::writeMission(root / "Missions", "Generated.mis", sample.mission, sample.database);
    list += "[";
    list += std::to_string(kGenerated);
    list += "]\nMISSION0=Generated.mis\n";
    kov::platform::writeFileBytes(root / "list.ini", list);
    kov::platform::writeFileBytes(root / "KOV.ibx", std::string("[Scenario]\nMissionsDirectory=Missions\n"));
    kov::platform::PathService::instance().setRoot(root);
    releaseProfileTable();
    loader.list = (root / "list.ini").string();
  }
  ~World() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

World& world() {
  static World w;
  return w;
}

void startMissions(benchmark::State& state, int number) {
  World& w = world();
  UpLink<MissionLoader>::Scope link(&w.loader);
  ScenarioManager manager;
  for (auto _ : state) {
    const MissionStartResult result = manager.startMission(number);
    if (!result.ok) {
      state.SkipWithError(result.message.c_str());
      return;
    }
    benchmark::DoNotOptimize(manager.entities().size());
  }
  state.counters["entities"] = static_cast<double>(manager.entities().size());
}

void BM_StartLargestDemoMission(benchmark::State& state) { startMissions(state, 1); }
BENCHMARK(BM_StartLargestDemoMission)->Unit(benchmark::kMillisecond);

void BM_StartGeneratedMission(benchmark::State& state) { startMissions(state, kGenerated); }
BENCHMARK(BM_StartGeneratedMission)->Unit(benchmark::kMillisecond);

}  // namespace
