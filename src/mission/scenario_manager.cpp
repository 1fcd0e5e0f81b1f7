#include "mission/scenario_manager.h"

#include "kernel/uplink.h"

ScenarioManager* scnMngrPtr = nullptr;
CEntity* playerEntityPtr = nullptr;
CEntity* playerAircraftPtr = nullptr;

namespace {

int missionGameKind = 0;
int teamA = 0;
int teamB = 0;

}  // namespace

MissionMode::MissionMode(ScenarioManager* manager, int missionId) {
  setMissionGameKind(missionId);
  if (MissionScene* scene = UpLink<MissionScene>::get()) scene->resetMissionState();
  if (!manager) return;
  manager->noteMissionLoad(missionId);
  if (MissionLoader* loader = UpLink<MissionLoader>::get()) loader->loadMission(*manager, missionId);
  if (MissionScene* scene = UpLink<MissionScene>::get()) scene->missionLoaded();
}

ScenarioManager::ScenarioManager() {
  if (MissionScene* scene = UpLink<MissionScene>::get()) scene->loadBuiltInObjects();
}

ScenarioManager::~ScenarioManager() {
  endMission();
  if (MissionScene* scene = UpLink<MissionScene>::get()) scene->unloadBuiltInObjects();
  if (scnMngrPtr == this) scnMngrPtr = nullptr;
}

void ScenarioManager::resetForFlight() {
  ++_resets;
  if (MissionLoader* loader = UpLink<MissionLoader>::get()) loader->startMission();
}

void ScenarioManager::endMission() {
  ++_ends;
  // The entities go before the Scene's objects they show and the paths they follow.
  if (MissionLoader* loader = UpLink<MissionLoader>::get()) loader->unloadMission();
  _formationLeaders.fill(nullptr);
  if (MissionScene* scene = UpLink<MissionScene>::get()) scene->removeAllObjects();
  _paths.deletePaths();
  playerEntityPtr = nullptr;
  playerAircraftPtr = nullptr;
}

void ScenarioManager::releaseDbInterface() {}

void ScenarioManager::evokeScenarioEvent(const std::int32_t* eventId, int) {
  if (eventId) appendBounded(_evoked, *eventId);
}

void ScenarioManager::bindPlayerAircraft(CEntity* playerAircraft) {
  playerEntityPtr = playerAircraft;
  playerAircraftPtr = playerAircraft;
}

void ScenarioManager::bindPlayerAircraft() {
  CEntity* leader = nullptr;
  for (int formation = 1; formation <= 4 && !leader; ++formation) leader = formationLeader(formation);
  bindPlayerAircraft(leader);
}

void ScenarioManager::setFormationLeader(int formation, CEntity* leader) {
  if (formation >= 1 && formation <= kFormations) _formationLeaders[static_cast<std::size_t>(formation - 1)] = leader;
}

CEntity* ScenarioManager::formationLeader(int formation) const {
  return formation >= 1 && formation <= kFormations ? _formationLeaders[static_cast<std::size_t>(formation - 1)]
                                                    : nullptr;
}

void MBrain::issueWingmanCommand(MBrain* brain, int command) {
  if (brain) appendBounded(brain->_commands, command);
}

DebriefingUnit& DebriefingUnit::instance() {
  static DebriefingUnit unit;
  return unit;
}

void DebriefingUnit::recordScenarioEvent(const std::int32_t* eventId) {
  if (eventId) appendBounded(_events, *eventId);
}

MissionRoster& MissionRoster::instance() {
  static MissionRoster roster;
  return roster;
}

void MissionRoster::suspendPlayerControl() {}
void MissionRoster::resumePlayerControl() {}

bool isTeamGame() { return missionGameKind == 666; }
bool isFreeForAllGame() { return missionGameKind == 777; }
void setMissionGameKind(int missionId) { missionGameKind = missionId; }
bool isTeamBEntity(const CEntity*) { return false; }
void incTeamAScore() { ++teamA; }
void decTeamAScore() { --teamA; }
void incTeamBScore() { ++teamB; }
void decTeamBScore() { --teamB; }
int teamAScore() { return teamA; }
int teamBScore() { return teamB; }
