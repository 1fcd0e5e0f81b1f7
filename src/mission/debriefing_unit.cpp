/*
 * Keeps the running verdict of a mission and turns it into the debriefing results. loadRecords has
 * to run first, since it counts the targets and fetches the texts and audio ids used later. In
 * flight, onEntityOut moves the pass, fail and game-over flags and schedules notices, while
 * recordScenarioEvent collects report text. At the end report tallies the entities and fills
 * _results, taking the verdict from the flags or, in team and free-for-all games, from
 * buildScoreBoard. Entity facts come through UpLink<MissionEntityFacts>, with defaults when
 * nothing answers.
 */
#include "mission/debriefing_unit.h"

#include <algorithm>
#include <cstring>

#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/cockpit_player_list.h"
#include "mission/formation_manager.h"
#include "mission/mission_entity_facts.h"
#include "mission/scenario_document.h"
#include "mission/scenario_manager.h"
#include "net/net_game.h"
#include "platform/ini.h"
#include "platform/paths.h"

DebriefingUnit* debriefingUnitPtr = nullptr;

namespace {

bool networked() { return multiplayerSessionPtr && multiplayerSessionPtr->isNetworked(); }

EntityFacts factsOf(const CEntity* entity) {
  MissionEntityFacts* facts = UpLink<MissionEntityFacts>::get();
  return facts && entity ? facts->factsOf(*entity) : EntityFacts{};
}

// Copies text into a results field, cut to leave room for the terminator.
void copyText(std::array<char, DebriefResults::kTextSize>& field, const std::string& text) {
  const std::size_t n = std::min(text.size(), field.size() - 1);
  std::memcpy(field.data(), text.data(), n);
  field[n] = '\0';
}

}  // namespace

void NotifyMessageEvent::execute() {
  if (simUnitPtr) simUnitPtr->postGameEvent(_code, nullptr);
}

DebriefingUnit::DebriefingUnit() { debriefingUnitPtr = this; }

DebriefingUnit::~DebriefingUnit() {
  cancelNotices();
  if (debriefingUnitPtr == this) debriefingUnitPtr = nullptr;
}

DebriefingUnit& DebriefingUnit::instance() {
  if (debriefingUnitPtr) return *debriefingUnitPtr;
  // Outside a mission the reports go to an idle unit that nothing reads.
  static DebriefingUnit* idle = [] {
    static DebriefingUnit unit;
    // The constructor registers each unit in debriefingUnitPtr, so the pointer is put back to null
    // here; otherwise the idle unit would pass for a mission's own.
    debriefingUnitPtr = nullptr;
    return &unit;
  }();
  return *idle;
}

void DebriefingUnit::loadRecords(DbInterface& document, const NumberKeyedMap<CEntity*>& entities) {
  const int n = document.getNoOfDebriefs();
  for (int i = 0; i < n; ++i) {
    DebriefInfo info;
    // A record that cannot be read is skipped, and the loop goes on with the next one.
    if ((i == 0 ? document.getFirstDebrief(info) : document.getNextDebrief(info)) == 0) continue;
    _entries.setAt(static_cast<std::uint32_t>(info.id),
                   DebriefEntry{static_cast<std::uint32_t>(info.id), info.field610, info.text, 0});
  }
  _passedInFlight = false;
  _killCount = _lossCount = 0;
  _results = DebriefResults{};
  _reportDone = _passed = false;
  _targetsRemaining = 0;
  entities.forEach([&](std::uint32_t, CEntity* entity) {
    if (factsOf(entity).debriefRole == 1) ++_targetsRemaining;
  });
  MiscInfo misc;
  if (document.getMisc(misc) == 0) {
    _passText = getProfileStdString("Debrief", "PassText", "Mission passed");
    _failText = getProfileStdString("Debrief", "FailText", "Mission failed");
    _inFlightPassText = getProfileStdString("Debrief", "OnTheflyPassText", "Passed");
    _passAudio = _failAudio = _inFlightPassAudio = 0;
  } else {
    _passText = misc.text1150;
    _passAudio = misc.field1210;
    _failText = misc.text1170;
    _failAudio = misc.field1220;
    _inFlightPassText = misc.text1190;
    _inFlightPassAudio = misc.field1230;
  }
}

void DebriefingUnit::recordScenarioEvent(std::int32_t id) {
  DebriefEntry* stored = _entries.find(static_cast<std::uint32_t>(id));
  if (!stored) return;
  DebriefEntry& entry = *stored;
  if (entry.reported != 0) return;
  if (entry.kind == 0) _passedReport += "\n\n" + entry.text;
  else if (entry.kind == 1) _failedReport += "\n\n" + entry.text;
  else return;
  entry.reported = 1;
}

void DebriefingUnit::schedule(std::int32_t code, SimTime delay) {
  // Event times are absolute: a result reached at 100 s posts its notice at 110 s, a game over at
  // 105 s. The id is kept so that cancelNotices can reach the event.
  const std::uint32_t id = scheduleSimEvent(std::make_unique<NotifyMessageEvent>(code), currentSimTime() + delay, 0.0);
  if (id != 0) _notices.push_back(id);
}

void DebriefingUnit::cancelNotices() {
  for (std::uint32_t& id : _notices) cancelSimEvent(id);
  _notices.clear();
}

bool DebriefingUnit::flightHasActiveAircraft(int flightNumber) const {
  if (!frmtnMngrPtr) return false;
  // An unknown flight number gives id -1, for which getFormationLeader finds nothing, so a flight
  // that is not in the mission counts as inactive. A flight without a leader does too, whatever
  // its wingman does.
  CEntity* leader = frmtnMngrPtr->getFormationLeader(frmtnMngrPtr->getFormationIdByNumber(flightNumber));
  if (!leader) return false;
  if (factsOf(leader).active()) return true;
  CEntity* wingman = frmtnMngrPtr->getWingman(leader);
  if (!wingman) return false;
  const EntityFacts w = factsOf(wingman);
  if (!w.active()) return false;
  if (!isTeamGame()) return true;
  static constexpr std::uint32_t kFlownTypes[] = {100, 110, 120, 130, 140, 160, 180, 190, 200};
  return std::find(std::begin(kFlownTypes), std::end(kFlownTypes), w.typeCode) != std::end(kFlownTypes);
}

void DebriefingUnit::onEntityOut(CEntity* entity) {
  // An entity goes out once: an ejection followed by the crash, or a destruction after a
  // revival, does not count it again.
  if (!entity) return;
  const EntityFacts facts = factsOf(entity);
  // By identity: a later entity at the address of a deleted one is another entity.
  const std::uint32_t key = (facts.id.ObjTyp << 26) | (facts.id.SeqNm << 16) | (facts.id.PrntTyp << 10) | facts.id.PrntNum;
  // ObjTyp 1 and SeqNm 2 with both parent fields 0 pack to 0x04020000. A key of 0 is replaced by
  // the entity's address, so that entities without an identity are not all taken for the same one.
  if (!_out.insert(key != 0 ? key : static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(entity))).second)
    return;
  // A network client skips the game-over test, but the role switch below still runs on it.
  const bool client = networked() && !multiplayerSessionPtr->isHost();
  if (!client && !_gameOver) {
    const int flights = isTeamGame() && !networked() ? 2 : 4;
    bool anyActive = false;
    for (int f = 1; f <= flights && !anyActive; ++f) anyActive = flightHasActiveAircraft(f);
    // In a team game a player who may still be revived keeps the game going.
    if (!anyActive && isTeamGame()) {
      MissionEntityFacts* link = UpLink<MissionEntityFacts>::get();
      const int limit = link ? link->revivalLimit() : 4;
      // A limit of 4 lets the game go on whatever the deaths, and is also assumed when no world
      // answers. With a limit of 2, an entity going out with 2 deaths keeps the game going and one
      // with 3 does not.
      if (limit == 4 || limit >= facts.deaths) anyActive = true;
    }
    // Without formations no flight can be active, so this test keeps such a mission from ending at
    // its first loss.
    if (!anyActive && frmtnMngrPtr && !frmtnMngrPtr->isEmpty()) {
      _passed = false;
      _gameOver = true;
      schedule(kGameOverNotice, kGameOverDelay);
    }
  }
  switch (facts.debriefRole) {
    case 0:
      // A second loss of this role changes nothing. In a network game a pass already declared
      // stands; elsewhere a later loss turns it into a failure by clearing _passed.
      if (_failed || (networked() && _passedInFlight)) break;
      if (scnMngrPtr) scnMngrPtr->playAudioItem(_failAudio);
      _failed = true;
      schedule(kFailedNotice, kResultDelay);
      _passed = false;
      break;
    case 1:
      if (_targetsRemaining > 0) --_targetsRemaining;
      // The pass is declared once, when the last target goes out, and not after a failure. With 2
      // targets left, the first loss only lowers the count to 1.
      if (_targetsRemaining == 0 && !_passedInFlight && !_failed) {
        if (scnMngrPtr) scnMngrPtr->playAudioItem(_inFlightPassAudio);
        _passedInFlight = _passed = true;
        schedule(kPassedNotice, kResultDelay);
      }
      break;
    default: break;
  }
}

int DebriefingUnit::missionBonus(int missionNumber) {
  const std::string file = getProfileStdString("Scenario", "ScoreFile", "");
  if (file.empty()) return 0;
  const std::string path = kov::platform::resolvePath(file);
  const std::string value = kov::platform::profileString("MissBonus", std::to_string(missionNumber), "", path);
  if (value.empty()) return 0;
  char* end = nullptr;
  const long bonus = std::strtol(value.c_str(), &end, 10);
  // Text without a leading number gives 0, while "250 pts" reads as 250. strtol clamps a number
  // too large for a long, and the range test then makes that 0 as well.
  if (end == value.c_str() || bonus < -1000000 || bonus > 1000000) return 0;
  return static_cast<int>(bonus);
}

void DebriefingUnit::buildScoreBoard() {
  const auto text = [](const char* key, const char* fallback) { return getProfileStdString("Debrief", key, fallback); };
  std::string board;
  if (!isFreeForAllGame()) {
    bool firstWon = _passed;
    bool draw = false;
    if (teamScoreDecides()) {
      firstWon = teamAScore() > teamBScore();
      draw = teamAScore() == teamBScore();
    }
    if (draw) {
      board = text("Draw", "Red team/Blue team draw.") + "\n\n\n\n";
    } else {
      if (playerAircraftPtr) {
        // The two flags differ exactly when the player's own team won. With scores of 3 for team A
        // and 5 for team B, firstWon is false, so a player in team B gets the congratulation, the
        // red team text and result 1.
        const bool won = firstWon != isTeamBEntity(playerAircraftPtr);
        board = won ? text("Congratulations", "Congratulations,") : text("Too_Bad", "Too bad,");
        board += ' ';
        _results.result = won ? 1u : 0u;
      }
      board += firstWon ? text("blue_team_won", "blue team won.") : text("red_team_won", "red team won.");
      board += "\n\n\n\n";
    }
  }
  const CockpitPlayerList* list = UpLink<CockpitPlayerList>::get();
  const std::vector<PlayerScoreRow> rows = list ? list->scoreRows() : std::vector<PlayerScoreRow>{};
  if (networked() || !rows.empty()) {
    board += text("Score_board", "Score board") + ":\n\n";
    const std::string kills = text("Kills", "Kills"), losses = text("losses", "losses");
    for (const PlayerScoreRow& row : rows)
      board += row.name + ' ' + kills + ": " + std::to_string(row.kills) + ' ' + losses + ": " +
               std::to_string(row.losses) + "\n\n";
    _results.bonus = 0;
  }
  copyText(_results.resultText, board);
}

void DebriefingUnit::report(int missionNumber, const NumberKeyedMap<CEntity*>& entities) {
  const bool gameWithBoard = isTeamGame() || isFreeForAllGame();
  if (gameWithBoard) {
    // The board is rebuilt on each call, ahead of the _reportDone test. A networked game stops
    // after it, without kill and loss lists, and leaves _reportDone unset.
    buildScoreBoard();
    if (networked()) return;
  }
  // The tallies append at _killCount and _lossCount, so a second run would list the same entities
  // twice.
  if (_reportDone) return;
  const EntityFacts player = playerAircraftPtr ? factsOf(playerAircraftPtr) : EntityFacts{};
  if (playerAircraftPtr) {
    _results.playerCountA = static_cast<std::uint32_t>(player.deaths);
    _results.playerCountB = static_cast<std::uint32_t>(player.kills);
  }
  MissionEntityFacts* facts = UpLink<MissionEntityFacts>::get();
  entities.forEach([&](std::uint32_t, CEntity* entity) {
    if (!entity || !facts) return;
    const EntityFacts e = facts->factsOf(*entity);
    if (e.destroyed()) {
      const bool isFriend = playerAircraftPtr ? facts->isFriend(e.side, player.side) : e.side == 1;
      const DebriefResults::Item item{e.typeCode, e.objectClass};
      if (isFriend) {
        if (_lossCount < DebriefResults::kItems) _results.losses[_lossCount++] = item;
      } else if (_killCount < DebriefResults::kItems) {
        _results.kills[_killCount++] = item;
      }
    } else if (e.hasScenarioLink) {
      facts->reportNotDestroyed(*entity);
    }
  });
  if (!gameWithBoard) {
    _results.result = _passed ? 1u : 0u;
    copyText(_results.resultText, _passed ? _passText : _failText);
    const int bonus = missionBonus(missionNumber);
    // A failure costs half the bonus, cut toward zero: 500 gives -250 and 75 gives -37.
    _results.bonus = _passed ? bonus : static_cast<std::int32_t>(static_cast<double>(bonus) * -0.5);
  }
  copyText(_results.reportText, _passedReport + _failedReport);
  _reportDone = true;
}
