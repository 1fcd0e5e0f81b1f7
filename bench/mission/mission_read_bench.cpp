// Reading a mission of 300 entities with its object database, from memory. Beside it runs
// a plain loop over the same bytes (reading each little-endian u32 and summing), the floor
// any reader of these files stands on: `bytes_per_second` of BM_ReadMission over that of
// BM_ReferenceWordLoop shows what the object framing, the checks and the records cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mission/mission_file.h"
#include "missionwriters/sample_mission.h"

namespace {

struct Files {
  std::vector<std::uint8_t> mission;
  std::vector<std::uint8_t> database;
};

const Files& files() {
  static const Files kFiles = [] {
    const missionwriters::SampleMission sample = missionwriters::sampleMission(300);
    return Files{missionwriters::writeMissionFile(sample.mission),
                 missionwriters::writeObjectDatabase(sample.database, sample.mission.version)};
  }();
  return kFiles;
}

void BM_ReadMission(benchmark::State& state) {
  const Files& f = files();
  for (auto _ : state) {
    MissionParts parts;
    std::string cause;
    if (!readMissionBytes(f.mission, parts, cause) || !readObjectDatabaseBytes(f.database, parts, cause)) {
      state.SkipWithError(cause.c_str());
      return;
    }
    benchmark::DoNotOptimize(parts.part(MissionPart::Entities)->size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(f.mission.size() + f.database.size()));
}
BENCHMARK(BM_ReadMission)->Unit(benchmark::kMicrosecond);

std::uint32_t wordSum(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
    sum += static_cast<std::uint32_t>(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | bytes[i + 3] << 24);
  return sum;
}

void BM_ReferenceWordLoop(benchmark::State& state) {
  const Files& f = files();
  for (auto _ : state) benchmark::DoNotOptimize(wordSum(f.mission) + wordSum(f.database));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(f.mission.size() + f.database.size()));
}
BENCHMARK(BM_ReferenceWordLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
