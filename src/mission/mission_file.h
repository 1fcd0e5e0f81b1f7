// Reading a mission: the mission file (its header and seven parts) and the object database
// file it names (six parts), into one set of parts. The files come from outside (players
// trade missions), so any fault fails the read as a whole: nothing partial is kept, and
// the result names the file and the cause.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "mission/mission_records.h"

// The thirteen parts, object database first, each in file order.
enum class MissionPart {
  Present,
  Weapons,
  Action,
  Audio,
  Brain,
  Objects,
  Misc,
  TimeVars,
  Paths,
  Entities,
  Formation,
  Debrief,
  Event,
};
inline constexpr std::size_t kMissionPartCount = 13;
inline constexpr std::size_t kDatabasePartCount = 6;

class MissionParts {
 public:
  std::int32_t version = 0;
  // The object database name as the mission file stores it, and the file it named.
  std::string databaseName;
  std::filesystem::path databasePath;
  // False when the object database file could not be opened: its six parts stay empty.
  bool databaseRead = false;
  // One more than the largest event number of the mission's referenced events.
  std::int32_t eventNumberLimit = 0;

  CDMEDataPart* part(MissionPart which) const { return _parts[static_cast<std::size_t>(which)].get(); }
  void setPart(std::size_t index, std::unique_ptr<CDMEDataPart> part) { _parts.at(index) = std::move(part); }

  // Marks a weapon record used, with its representation (field 1840).
  CDMEDataItem* useWeapon(std::int32_t id) const;
  // Marks an object type record used, with its three representations, its brain, the
  // weapons of its loads and of its special stations (9 to 11).
  CDMEDataItem* useObject(std::int32_t id) const;
  // Marks the audio records the first misc record names (fields 1210, 1220, 1230).
  void useMiscAudio() const;
  // Marks the audio record of every event (field 940).
  void useEventAudio() const;
  // Marks the object type record of every entity (field 710).
  void markEntityReferences() const;

 private:
  CDMEDataItem* use(MissionPart which, std::int32_t id) const;

  std::array<std::unique_ptr<CDMEDataPart>, kMissionPartCount> _parts;
};

struct MissionReadResult {
  std::unique_ptr<MissionParts> parts;  // null when the read failed
  std::string file;                     // the file at fault
  std::string cause;

  bool ok() const { return parts != nullptr; }
  // "<file>: <cause>", for the player's message.
  std::string message() const { return file + ": " + cause; }
};

// How strictly the mission file's parts are typed: the first mission file read into a
// document must hold each part in its own class; a further file's parts need only be arrays.
enum class PartClasses { Exact, AnyArray };

// Reads the mission file's bytes into `parts` (its header and seven parts); on a fault
// false with the cause.
bool readMissionBytes(std::span<const std::uint8_t> bytes, MissionParts& parts, std::string& cause,
                      PartClasses classes = PartClasses::Exact);
// Reads an object database file's bytes into `parts` under its version; on a fault false
// with the cause. Every representation record comes out unreferenced.
bool readObjectDatabaseBytes(std::span<const std::uint8_t> bytes, MissionParts& parts, std::string& cause);

// The file a name from a mission names inside the missions folder; nothing for an empty
// name, an absolute one or one with a ".." step. Either slash separates steps, and a step
// that does not exist as written is looked up without regard to case.
std::optional<std::filesystem::path> missionFolderPath(const std::filesystem::path& missionsFolder,
                                                       const std::string& name);

// Reads the mission file `missionName` of the missions folder and the object database it
// names. A missing object database leaves its parts empty; any other fault fails the read.
MissionReadResult readMission(const std::filesystem::path& missionsFolder, const std::string& missionName,
                              PartClasses classes = PartClasses::Exact);
