// Mission files for the reader's tests: records with every field filled with a value of
// its own, and a read of a written mission and database from memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mission/mission_file.h"
#include "missionwriters/mission_writer.h"

namespace missiontest {

namespace mw = missionwriters;

// The value each field gets: different for every field, group and seed.
inline std::int32_t intOf(std::uint32_t field, int group, int seed) {
  return static_cast<std::int32_t>(field) * 100 + group * 10 + seed - 50000;  // negative ones too
}
inline float floatOf(std::uint32_t field, int group, int seed) {
  return static_cast<float>(field) + 0.25f * static_cast<float>(group) + 0.5f * static_cast<float>(seed);
}
inline std::string textOf(std::uint32_t field, int group, int seed) {
  std::string text(1, 'f');
  text.append(std::to_string(field)).append(1, 'g').append(std::to_string(group)).append(1, 's');
  return text.append(std::to_string(seed));
}

// A record of the class with every plain and group field given.
inline mw::Object filled(const char* className, std::int32_t id, int seed = 0) {
  mw::Object o = mw::record(className, id);
  const missionformat::RecordLayout layout = missionformat::layoutOf(className);
  const auto give = [&](const missionformat::FieldDescriptor& s, int g) {
    if (s.type == missionformat::FieldType::Text)
      o.texts[{s.id, g}] = textOf(s.id, g, seed);
    else if (s.type == missionformat::FieldType::Float)
      o.floats[{s.id, g}] = floatOf(s.id, g, seed);
    else
      o.ints[{s.id, g}] = intOf(s.id, g, seed);
  };
  for (const auto& s : layout.plain) give(s, 0);
  for (int g = 0; g < layout.groups; ++g)
    for (const auto& s : layout.group) give(s, g);
  return o;
}

struct ReadBack {
  std::unique_ptr<MissionParts> parts = std::make_unique<MissionParts>();
  std::string cause;
  bool ok = false;
};

// Writes both files and reads them back from memory.
inline ReadBack roundTrip(const mw::MissionFile& mission, const mw::ObjectDatabase& database,
                          mw::WriteOptions options = {}) {
  ReadBack r;
  const auto missionBytes = mw::writeMissionFile(mission, options);
  const auto databaseBytes = mw::writeObjectDatabase(database, mission.version, options);
  r.ok = readMissionBytes(missionBytes, *r.parts, r.cause) && readObjectDatabaseBytes(databaseBytes, *r.parts, r.cause);
  return r;
}

}  // namespace missiontest
