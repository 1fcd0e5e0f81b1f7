// A mission's simulation step in the whole world: 40 brain-flown fighters over Alder and 20
// defended SAM and AAA sites round it, finding the player, manoeuvring and firing through
// their stores, beside the same step of the player alone on the runway (the reference).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "kernel/game_events.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "missionwriters/demo_missions.h"
#include "missionwriters/mission_writer.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/time.h"
#include "world/manage_unit.h"

namespace {

constexpr int kCrowded = 950;
constexpr int kAlone = 951;
constexpr std::uint64_t kStepMicroseconds = 20000;

// The two missions, their list and the settings that name them, in a folder of their own.
struct StepFiles {
  std::filesystem::path root = std::filesystem::temp_directory_path() / "kov-mission-step-bench";
  StepFiles() {
    const std::filesystem::path missions = root / "Missions";
    std::filesystem::create_directories(missions);
    const missionwriters::SampleMission crowded = missionwriters::crowdedDemoMission(40, 20);
    const missionwriters::SampleMission alone = missionwriters::crowdedDemoMission(0, 0);
    missionwriters::writeMission(missions, "Crowded.mis", crowded.mission, crowded.database);
    missionwriters::writeMission(missions, "Alone.mis", alone.mission, alone.database);
    // Appended piece by piece: a literal before a temporary string makes GCC 12 warn falsely.
    std::string list = "[";
    list += std::to_string(kCrowded);
    list += "]\nMISSION0=Crowded.mis\n[";
    list += std::to_string(kAlone);
    list += "]\nMISSION0=Alone.mis\n";
    kov::platform::writeFileBytes(root / "list.ini", list);
    kov::platform::writeFileBytes(
        root / "KOV.ibx", std::string("[Scenario]\nMissionsDirectory=Missions\nMissionsIniFile=list.ini\n"));
    kov::platform::PathService::instance().setRoot(root);
    releaseProfileTable();
  }
  ~StepFiles() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

void post(int code, std::int32_t data0 = 0) {
  const std::int32_t data[2] = {data0, 0};
  ManageUnit::handleGameEvent(code, data);
}

void stepMission(benchmark::State& state, int number) {
  static StepFiles files;
  kov::platform::ManualTimeSource clock{1'000'000};
  kov::platform::ScopedTimeSource scopedClock{clock};
  auto unit = std::make_unique<ManageUnit>();
  post(GEV_LOADMISSION, number);
  post(SIM_START);
  const auto step = [&] {
    clock.advanceMicroseconds(kStepMicroseconds);
    simUnitPtr->step();
  };
  // Half a minute in the brains have found the player and the fight is on.
  for (int i = 0; i < 1500; ++i) step();
  for (auto _ : state) step();
  post(SIM_STOP);
  unit.reset();
}

void BM_MissionStep40AiAircraft20Sites(benchmark::State& state) { stepMission(state, kCrowded); }
BENCHMARK(BM_MissionStep40AiAircraft20Sites)->Unit(benchmark::kMicrosecond);

void BM_MissionStepPlayerAlone(benchmark::State& state) { stepMission(state, kAlone); }
BENCHMARK(BM_MissionStepPlayerAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
