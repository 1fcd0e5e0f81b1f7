// The mission's scoring: told when an entity goes out and when scenario events report
// debriefing texts, it declares the mission passed in flight, failed or over, posts the
// matching window-level game event after a delay, and at the mission's end writes the
// results the debriefing screen reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/sim_event.h"
#include "kernel/sim_time.h"
#include "mission/number_keyed_map.h"

class CEntity;
class DbInterface;

struct DebriefEntry {
  std::uint32_t id = 0;
  std::int32_t kind = 0;  // 0 passed report, 1 failed report, others ignored
  std::string text;
  std::int32_t reported = 0;
};

struct DebriefResults {
  struct Item {
    std::uint32_t typeCode = 0;
    std::uint32_t objectClass = 0;
  };
  static constexpr std::size_t kItems = 1000;
  static constexpr std::size_t kTextSize = 1024;
  std::uint32_t result = 0;
  std::int32_t bonus = 0;
  std::array<Item, kItems> kills{};
  std::array<Item, kItems> losses{};
  std::array<char, kTextSize> resultText{};
  std::array<char, kTextSize> reportText{};
  std::uint32_t playerCountA = 0;
  std::uint32_t playerCountB = 0;
};

// Posts a game event when it runs (the debriefing's notices 128, 129 and 130).
class NotifyMessageEvent final : public SimEvent {
 public:
  explicit NotifyMessageEvent(std::int32_t code) : _code(code) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<NotifyMessageEvent>(_code); }
  std::string describe() const override { return describeEventClass("Mission/DebriefingUnit", "NotifyMessageEvent"); }
  std::int32_t code() const { return _code; }

 private:
  std::int32_t _code;
};

class DebriefingUnit {
 public:
  static constexpr std::int32_t kPassedNotice = 128;
  static constexpr std::int32_t kFailedNotice = 129;
  static constexpr std::int32_t kGameOverNotice = 130;
  static constexpr SimTime kGameOverDelay = 5.0;
  static constexpr SimTime kResultDelay = 10.0;

  // Becomes the unit the program reaches through instance().
  DebriefingUnit();
  // Cancels its pending notices.
  ~DebriefingUnit();
  DebriefingUnit(const DebriefingUnit&) = delete;
  DebriefingUnit& operator=(const DebriefingUnit&) = delete;

  // The mission's unit, or an idle one outside a mission.
  static DebriefingUnit& instance();

  // Reads the debriefing records and the pass and fail texts; targets come from `entities`.
  void loadRecords(DbInterface& document, const NumberKeyedMap<CEntity*>& entities);
  // Adds the text of debriefing record id to its report, once.
  void recordScenarioEvent(std::int32_t id);
  void recordScenarioEvent(const std::int32_t* id) {
    if (id) recordScenarioEvent(*id);
  }
  // An entity went out (destroyed, or the player ejected). Each entity counts once.
  void onEntityOut(CEntity* entity);
  // The game-event entry of the status's final destruction and of the ejection (both with
  // code 0): the entity goes out whatever the code.
  void handleGameEvent(CEntity* entity, int /*code*/) { onEntityOut(entity); }
  // Builds the results once; the entities are the mission's.
  void report(int missionNumber, const NumberKeyedMap<CEntity*>& entities);
  // The result of a team or free-for-all game: the winning team with the player greeted
  // by whether the player's team won (result 1) or lost (0), or a draw; then the score
  // board of the players (networked, or when the score list has rows).
  void buildScoreBoard();
  // Cancels the notices still to come (the mission ends: none may reach the next one).
  void cancelNotices();
  const DebriefResults& getResults() const { return _results; }
  // The bonus of a mission from the score file ([Scenario] "ScoreFile", section [MissBonus]).
  static int missionBonus(int missionNumber);

  bool passed() const { return _passed; }
  bool failed() const { return _failed; }
  bool passedInFlight() const { return _passedInFlight; }
  bool gameOver() const { return _gameOver; }
  int targetsRemaining() const { return _targetsRemaining; }
  int lossCount() const { return _lossCount; }
  const std::string& passedReport() const { return _passedReport; }
  const std::string& failedReport() const { return _failedReport; }
  const std::string& passText() const { return _passText; }
  const std::string& failText() const { return _failText; }

  // When set, the player's final-status event is not recorded.
  std::uint8_t _suppressFinalStatus = 0;

 private:
  bool flightHasActiveAircraft(int flightNumber) const;
  void schedule(std::int32_t code, SimTime delay);

  NumberKeyedMap<DebriefEntry> _entries;
  std::string _passText, _failText, _inFlightPassText;
  std::int32_t _passAudio = 0, _failAudio = 0, _inFlightPassAudio = 0;
  bool _passedInFlight = false;
  bool _failed = false;
  std::size_t _killCount = 0;
  std::size_t _lossCount = 0;
  std::string _passedReport, _failedReport;
  DebriefResults _results{};
  bool _reportDone = false;
  bool _passed = false;
  int _targetsRemaining = 0;
  bool _gameOver = false;
  std::unordered_set<std::uint32_t> _out;  // the packed identities of the entities gone out
  std::vector<std::uint32_t> _notices;
};

extern DebriefingUnit* debriefingUnitPtr;
