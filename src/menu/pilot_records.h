// The pilots' mission histories: every flight of every mission with its result, the score
// factor in force, the bonus and the objects destroyed and lost by target type; the points,
// totals and tallies that follow from them; and the target-type tables that classify what a
// debriefing reports. A history is the file Pilots\<id>.mis; CPilotRecords holds the one of
// the pilot last loaded.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "menu/game_settings.h"

struct DebriefResults;

inline constexpr int kTargetTypes = 37;   // 37 and above: none
inline constexpr int kTargetCategories = 11;  // 11 and above: none

// Target groups: what kind of points a type earns.
enum TargetGroup : int { kGroupAir = 0, kGroupGround = 1, kGroupStructure = 2, kGroupNone = 3 };

int targetTypeIndex(int type);
// The type of a destroyed or lost object from its model code, else its class code.
int targetTypeOfObject(std::uint32_t modelCode, std::uint32_t classCode);
// The name in one shared buffer per function: a second call overwrites the first result.
const char* targetTypeName(int type);
int categoryOfTargetType(int type);
const char* categoryName(int category);
int groupOfTargetType(int type);
int groupOfCategory(int category);
int targetTypePoints(int type);

// The rank of a pilot's total points.
const char* rankOfPoints(std::int64_t points);

struct MissionAttempt {
  std::int32_t result = 0;  // 1 passed, 0 failed, -1 not counted
  float scoreFactor = 1.0f;
  std::int32_t bonus = 0;
  std::uint32_t counterCount = kTargetTypes;  // only the first min(n, 37) counters exist
  std::array<std::uint32_t, kTargetTypes> kills{};
  std::array<std::uint32_t, kTargetTypes> losses{};

  int counters() const { return counterCount < kTargetTypes ? static_cast<int>(counterCount) : kTargetTypes; }
};

struct AttemptSummary {
  std::int32_t airKills = 0, groundKills = 0, structureKills = 0, totalKills = 0;
  std::int32_t airLosses = 0, groundLosses = 0, structureLosses = 0, totalLosses = 0;
  std::int32_t net = 0;
  bool operator==(const AttemptSummary&) const = default;
};

// The points of one attempt.
AttemptSummary scoreAttempt(const MissionAttempt& attempt);

struct PilotMissionRecord {
  std::uint32_t missionId = 0;
  std::vector<MissionAttempt> attempts;  // oldest first
  std::vector<AttemptSummary> summaries;  // one per attempt
  std::uint32_t best = 0;                 // the attempt with the most net points (the later on a tie)

  // A new attempt: failed, no bonus, 37 counters of 0, the factor given.
  MissionAttempt& addAttempt(float scoreFactor);
  void computeSummaries();
  int passedAttempts() const;
  int failedAttempts() const;
};

using PilotHistory = std::vector<PilotMissionRecord>;  // newest mission first

// The history file's bytes and their reader: a damaged file gives the records completed
// before the damage.
std::string historyBytes(const PilotHistory& history);
PilotHistory parseHistory(const std::vector<std::uint8_t>& bytes);
PilotHistory readHistoryFile(const std::filesystem::path& path);
// Written whole (a temporary file renamed over the old one): false leaves the old file.
bool writeHistoryFile(const std::filesystem::path& path, const PilotHistory& history);

struct TallyEntry {
  int group = kGroupNone;
  std::int64_t count = 0;
};

struct PilotTotals {
  std::int64_t airKills = 0, groundKills = 0, structureKills = 0;
  std::int64_t airLosses = 0, groundLosses = 0, structureLosses = 0;
  std::int64_t points = 0;  // the best attempts' net points
};

class CPilotRecords final : public MissionHistoryView {
 public:
  // The folder of the pilot files (an empty path: "Pilots" under the program's root).
  void setFolder(std::filesystem::path folder) { _folder = std::move(folder); }
  std::filesystem::path folder() const;
  std::filesystem::path historyPath(std::uint32_t pilotId) const;

  void loadPilot(std::uint32_t pilotId);
  void readHistory(std::uint32_t pilotId);
  bool writeHistory(std::uint32_t pilotId) const;
  // After a debriefing: adds the flight to the pilot's history and saves it (network,
  // team, free-for-all and custom missions stay in memory).
  void recordMission(std::uint32_t pilotId, int missionId);
  void recordMission(std::uint32_t pilotId, int missionId, const DebriefResults& results, float scoreFactor);
  void computeTotals();
  void clear();

  int flownCount(int missionId) const;
  int passedCount(int missionId) const;
  const PilotMissionRecord* find(int missionId) const;
  bool flown(int missionId) const override { return flownCount(missionId) > 0; }
  bool passed(int missionId) const override { return passedCount(missionId) > 0; }

  const PilotHistory& history() const { return _history; }
  void setHistory(PilotHistory history) { _history = std::move(history); }
  // Whether a mission's flights are kept in memory only.
  static bool isUnsavedMission(int missionId);

  // The newest attempt, for the debriefing pages.
  AttemptSummary lastSummary;
  std::array<TallyEntry, kTargetTypes> lastKills{};
  std::array<TallyEntry, kTargetTypes> lastLosses{};
  // The pilot log's pages.
  int missionsPassed = 0;
  PilotTotals totals;
  std::array<TallyEntry, kTargetCategories> killsByCategory{};
  std::array<TallyEntry, kTargetCategories> lossesByCategory{};

 private:
  std::filesystem::path _folder;
  PilotHistory _history;
};

CPilotRecords& pilotRecords();
