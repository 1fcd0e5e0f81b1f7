// Writer of the two archive files a mission is made of: the mission file (header, seven
// parts) and the object database file it names (six parts). The program only reads them;
// tests, benchmarks and fuzz seeds write them here, including damaged forms (null objects,
// back references, long tags, byte counts of their own) to check the reader's refusals.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mission/mission_format.h"

namespace missionwriters {

// A field by its id and its group (0 for the fields that do not repeat).
using FieldKey = std::pair<std::uint32_t, int>;

struct Armament {
  std::array<std::uint32_t, missionformat::kArmamentStations> ids{};
  std::array<std::uint8_t, missionformat::kArmamentStations> quantities{};
};

struct Object;

// An array or list object (a part, a rule list, a script, the weapon loads), or a null
// reference when `present` is false.
struct ObjectList {
  std::string className = missionformat::classname::kObArray;
  bool present = true;
  std::vector<Object> elements;
};

// One serialised object: a record of the kind its class names, an armament, or a nested
// array. An empty class writes a null reference; a back reference writes only the tag of
// an index already written.
struct Object {
  std::string className;
  std::uint32_t backReference = 0;

  // A record's framing and fields; a field not given is written as 0, 0.0 or empty.
  std::int32_t id = 0;
  std::int32_t unreferenced = 0;
  std::map<FieldKey, std::int32_t> ints;
  std::map<FieldKey, float> floats;
  std::map<FieldKey, std::string> texts;
  std::optional<std::int32_t> byteCount;  // written in place of the right one

  std::uint32_t inlineId = missionformat::kPresentInlineField;  // a representation's inline field id
  // Embedded list entries as raw words: path points, waypoints (floats as their bits),
  // rule conditions, event items; `rows2` holds a rule's actions.
  std::vector<std::vector<std::uint32_t>> rows;
  std::vector<std::vector<std::uint32_t>> rows2;
  std::vector<std::uint32_t> raw;                                    // a weapon load's nine words
  std::uint32_t stepValue = 0;                                       // a script step's value
  std::uint32_t referencedEntity = 0;                                // an entity's reference (version 8 on)
  std::vector<std::pair<std::uint32_t, std::string>> waypointNames;  // a formation's table (version 9 on)

  std::optional<Armament> armament;  // an object type's or an entity's armament; none writes null
  // Nested lists: a brain's two rule lists, an entity's motion and trigger scripts, an
  // object type's weapon-load array.
  std::vector<ObjectList> lists;
};

// A record of the class with its id.
Object record(const char* className, std::int32_t id);
// The raw word of a float.
std::uint32_t floatBits(float value);

struct MissionFile {
  std::int32_t version = 9;
  std::string databaseName;
  std::vector<ObjectList> parts;  // seven, the misc part first
};

struct ObjectDatabase {
  std::vector<ObjectList> parts;  // six, the representation part first
};

// A mission of seven empty parts naming the database, and a database of six empty parts.
MissionFile emptyMission(std::int32_t version, std::string databaseName);
ObjectDatabase emptyDatabase();

// Index of each part in MissionFile::parts and ObjectDatabase::parts.
struct Part {
  static constexpr std::size_t kMisc = 0, kTimeVars = 1, kPaths = 2, kEntities = 3, kFormation = 4, kDebrief = 5,
                               kEvent = 6;
  static constexpr std::size_t kPresent = 0, kWeapons = 1, kAction = 2, kAudio = 3, kBrain = 4, kObjects = 5;
};

struct WriteOptions {
  // Class and object indices from this one on are written in the long form.
  std::uint32_t longTagsFrom = missionformat::kBigObjectTag;
};

std::vector<std::uint8_t> writeMissionFile(const MissionFile& mission, WriteOptions options = {});
// The object database's records are laid out under the version of the mission naming it.
std::vector<std::uint8_t> writeObjectDatabase(const ObjectDatabase& database, std::int32_t version,
                                              WriteOptions options = {});

// Writes <folder>/<missionName> and <folder>/<mission.databaseName>; false when a file
// cannot be written.
bool writeMission(const std::filesystem::path& folder, const std::string& missionName, const MissionFile& mission,
                  const ObjectDatabase& database);

}  // namespace missionwriters
