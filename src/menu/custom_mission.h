// CCustomMission, the record of a custom mission that the mission creator composes and All
// Out War fills: four (up to eight) flights with their size, aircraft, role and airfield,
// and the mission's settings. The record is 1452 bytes, saved to and read from the "MCR"
// folder byte for byte; every field is the index of a choice of the creator's boxes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "mission/scenario_document.h"

class CCustomMission {
 public:
  static constexpr std::size_t kSize = 1452;
  static constexpr std::size_t kNameSize = 256;
  static constexpr std::size_t kDescriptionSize = 1024;
  static constexpr int kEntries = 8;
  // Types 0 to 8 are the aircraft a player can fly; 9 to 15 only the computer flies.
  static constexpr int kFlyableTypes = 9;
  static constexpr int kTypes = 16;

  struct Entry {
    std::int32_t count = 0;
    std::int32_t type = 0;
    std::int32_t role = 0;
    std::int32_t airfield = 0;
  };

  std::array<char, kNameSize> name{};
  std::array<char, kDescriptionSize> description{};
  std::array<Entry, kEntries> entries{};
  std::int32_t airfield = 0;
  std::int32_t timeOfDay = 0;
  std::int32_t startAltitude = 0;
  std::int32_t target = 0;
  std::int32_t samLevel = 0;
  std::int32_t aaaLevel = 0;
  std::int32_t weapons = 0;
  std::int32_t victory = 0;
  std::int32_t revivals = 0;
  std::int32_t revivalDelay = 0;
  std::int32_t storesAtRevival = 0;

  // The choice numbers the code compares against.
  static constexpr int kNoTarget = 0;
  static constexpr int kByKills = 0, kByTarget = 1;
  static constexpr int kMultipurpose = 1, kAirToAir = 2;

  CCustomMission() { reset(); }
  void reset();

  // name "Random", every flight of one or two aircraft of a flyable type, random settings
  // drawn from the program's random source; the revival rules only in a networked session.
  void randomize(bool networked);

  // The record's file form.
  std::array<std::uint8_t, kSize> toBytes() const;
  // Reads the first bytes.size() bytes (at most kSize) over the record; the rest keeps its
  // values. Every string then ends within its field and every value lies in the range the
  // program writes. True when the whole record was read.
  bool fromBytes(std::span<const std::uint8_t> bytes);
  // Ends the strings within their fields and brings every value into its range.
  void sanitize();

  std::string nameText() const;
  std::string descriptionText() const;
  void setName(const std::string& text);
  void setDescription(const std::string& text);
  // The airfield choice, copied into every entry.
  void setAirfield(std::int32_t value);

  // "Fly"'s checks alone (the session's seat check is the creator's).
  bool hasEnoughAircraftAlone() const;
  bool hasTargetWhenNeeded() const;
  bool hasBothSidesWhenNeeded() const;
  // The seats of each side: flights 1 and 2 blue, 3 and 4 red; computer types do not count.
  int blueSeats() const;
  int redSeats() const;

  // What the mission loader reads of the record for a team game.
  GameSettingsBlock gameSettingsBlock(bool networked) const;

  // A field of the creator's boxes by its control code (101 to 129); null for a code that
  // names no field.
  std::int32_t* fieldOfCode(int code);
  // The number of choices of that field's box.
  static int choicesOfCode(int code);
};

// While it lives, the mission loader builds the mission it loads as a team game from the
// record's settings (or as the game its own block names).
class TeamGameLoad {
 public:
  TeamGameLoad(const CCustomMission& record, bool networked);
  explicit TeamGameLoad(const GameSettingsBlock& block);
  ~TeamGameLoad();
  TeamGameLoad(const TeamGameLoad&) = delete;
  TeamGameLoad& operator=(const TeamGameLoad&) = delete;

 private:
  GameSettingsBlock _block;
};

// The one record of the program, kept from the creator to the mission launch.
CCustomMission& customMission();

// The record files' folder: "MCR" under the program's root.
std::filesystem::path customMissionFolder();
// Writes the record's 1452 bytes (replacing an old file); false when it cannot be written.
bool writeCustomMissionFile(const std::filesystem::path& file, const CCustomMission& record);
// Reads a record file over the record: kNotOpened, kShortFile (the part read stays, checked
// like the rest) or kComplete.
enum class MissionFileRead { kNotOpened, kShortFile, kComplete };
MissionFileRead readCustomMissionFile(const std::filesystem::path& file, CCustomMission& record);

// Whether a mission name typed by the player may be a file name: not empty, not "." or
// "..", no folder separator, no drive colon and no control characters.
bool isPlainFileName(const std::string& name);
