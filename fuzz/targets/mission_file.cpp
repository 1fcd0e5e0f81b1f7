// The mission file and the object database file as the mission reader reads them. The
// input's first byte chooses: bit 0 clear a mission file, set an object database file read
// under the version in the remaining bits. A read that succeeds has its parts walked and
// its use marks followed.
#include <cstdlib>

#include "fuzz_target.h"
#include "mission/mission_file.h"
#include "missionwriters/sample_mission.h"

namespace {

void walk(const MissionParts& parts) {
  parts.markEntityReferences();
  parts.useMiscAudio();
  parts.useEventAudio();
  for (std::int32_t id = -1; id <= 8; ++id) parts.useObject(id);
  std::size_t sum = 0;
  if (const CDMEDataPart* entities = parts.part(MissionPart::Entities))
    for (std::size_t i = 0; i < entities->size(); ++i)
      if (const auto* entity = archiveCast<CDMEEntitiesItem>(entities->recordAt(i)))
        sum += entity->getScriptCount(0) + entity->getScriptCount(1) + entity->referencedEntity();
  if (const CDMEDataPart* brains = parts.part(MissionPart::Brain))
    for (std::size_t i = 0; i < brains->size(); ++i)
      if (const auto* brain = archiveCast<CDMEBrainItem>(brains->recordAt(i)))
        for (std::size_t r = 0; r < 4; ++r)
          if (const CDMEBrainRule* rule = brain->getRuleAt(r)) sum += rule->getConditionCount();
  if (const CDMEDataPart* formations = parts.part(MissionPart::Formation))
    for (std::size_t i = 0; i < formations->size(); ++i)
      if (const auto* formation = archiveCast<CDMEFormationItem>(formations->recordAt(i)))
        formation->waypointNames().forEach(
            [&sum](std::uint32_t key, const std::string& name) { sum += key + name.size(); });
  volatile std::size_t kept = sum;
  (void)kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  MissionParts parts;
  std::string cause;
  const bool read = (data[0] & 1) == 0 ? readMissionBytes(bytes, parts, cause, PartClasses::Exact)
                                       : (parts.version = data[0] >> 1, readObjectDatabaseBytes(bytes, parts, cause));
  if (read)
    walk(parts);
  else if (cause.empty())
    std::abort();  // a refusal always names its cause
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  using namespace missionwriters;
  for (std::int32_t version : {2, 5, 9}) {
    const SampleMission sample = sampleMission(3, version);
    const std::string v = std::to_string(version);
    seeds.add("mission_v" + v + ".mis", 0, writeMissionFile(sample.mission));
    seeds.add("database_v" + v + ".odb",
              static_cast<std::uint8_t>(version << 1 | 1), writeObjectDatabase(sample.database, version));
  }
  const SampleMission sample = sampleMission(2, 9);
  seeds.add("mission_long_tags.mis", 0, writeMissionFile(sample.mission, WriteOptions{1}));
  seeds.add("database_long_tags.odb", 19, writeObjectDatabase(sample.database, 9, WriteOptions{1}));
}
