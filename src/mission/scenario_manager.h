// The scenario side the simulation calls: the scenario manager, the mission load, the
// player binding, formations, brains, the debriefing and the team scores. The mission
// subsystem fills these in; for now they keep the state they are told.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kernel/bounded_log.h"
#include "kernel/sim_time.h"
#include "motion/motion_path_table.h"

class CEntity;
class ScenarioManager;

// What the mission side asks of the view's Scene (its 3D object library). Installed by
// the world layer (UpLink<MissionScene>); without it there is no Scene to tell.
class MissionScene {
 public:
  virtual ~MissionScene() = default;
  virtual void resetMissionState() = 0;
  virtual void loadBuiltInObjects() = 0;
  virtual void unloadBuiltInObjects() = 0;
  virtual void removeAllObjects() = 0;
  // The mission load is complete: the terrain facade ends the effects of the last mission
  // and takes the new one's clouds and lighting.
  virtual void missionLoaded() = 0;
};

// Builds a mission's entities into the world and removes them again. Installed by the world
// layer (UpLink<MissionLoader>); without it a mission load builds nothing.
class MissionLoader {
 public:
  virtual ~MissionLoader() = default;
  virtual bool loadMission(ScenarioManager& manager, int missionId) = 0;  // false: no such mission
  virtual void startMission() = 0;    // SIM_START (resetForFlight): every mission entity revived/started
  virtual void unloadMission() = 0;   // mission end: the entities deleted, the Scene's mission objects removed
};

// Loads mission missionId into the world (the GEV_LOADMISSION load): the Scene's mission
// state is reset, the installed loader builds the mission's entities, and the Scene is
// told the load is complete.
class MissionMode {
 public:
  MissionMode(ScenarioManager* manager, int missionId);
};

class ScenarioManager {
 public:
  // Also loads the Scene's built-in objects.
  ScenarioManager();
  // Ends a running mission and unloads the built-in objects.
  ~ScenarioManager();
  ScenarioManager(const ScenarioManager&) = delete;
  ScenarioManager& operator=(const ScenarioManager&) = delete;

  // SIM_START: revives every mission entity and clears the restart flag.
  void resetForFlight();
  // SIM_STOP: ends the running mission.
  void endMission();
  // Deletes the mission document (the flight window opens).
  void releaseDbInterface();
  // Raises a scenario event; received 1 means it came from the network and is not sent on.
  void evokeScenarioEvent(const std::int32_t* eventId, int received);
  // Sets the player globals to the player aircraft (leader of formation 1, else 2 to 4).
  void bindPlayerAircraft(CEntity* playerAircraft);
  // Binds the leader of formation 1, else of formations 2 to 4 (none: the globals are null).
  void bindPlayerAircraft();

  // The formations' leaders, numbered 1 to kFormations, recorded by the mission load and
  // forgotten at the mission's end. Other numbers are ignored and have no leader.
  static constexpr int kFormations = 8;
  void setFormationLeader(int formation, CEntity* leader);
  CEntity* formationLeader(int formation) const;

  // The mission's paths by path number, read at the mission load and emptied at its end.
  MotionPathTable& paths() { return _paths; }

  // The mission's start time of day, handed to setMissionStartTime after a load.
  SimTime _missionStartTime = 0.0;

  int loadedMission() const { return _loadedMission; }
  int missionLoads() const { return _loads; }
  int resets() const { return _resets; }
  int endedMissions() const { return _ends; }
  const std::vector<std::int32_t>& evokedEvents() const { return _evoked; }
  void noteMissionLoad(int missionId) {
    _loadedMission = missionId;
    ++_loads;
  }

 private:
  int _loadedMission = -1;
  int _loads = 0;
  int _resets = 0;
  int _ends = 0;
  std::vector<std::int32_t> _evoked;
  MotionPathTable _paths;
  std::array<CEntity*, kFormations> _formationLeaders{};
};

// The scenario manager (built first among the world managers); null when none exists.
extern ScenarioManager* scnMngrPtr;

// The player globals: the player entity and the player aircraft (the same value), set by
// the player binding and cleared at mission end.
extern CEntity* playerEntityPtr;
extern CEntity* playerAircraftPtr;

// The AI brain of an entity (component slot 11).
class MBrain {
 public:
  explicit MBrain(CEntity* owner) : _owner(owner) {}
  virtual ~MBrain() = default;
  void start() { _started = true; }
  void transferControl() { ++_transfers; }
  void handleOwnerDestroyed() { _ownerDestroyed = true; }
  // Targets that entity (cleared again 5.0 s later by the brain).
  void setFireTarget(CEntity* target) { _target = target; }
  CEntity* currentTarget() const { return _target; }
  // The entity whose radar holds this one locked, null when none.
  CEntity* lockedBy() const { return _lockedBy; }
  void setLockedBy(CEntity* entity) { _lockedBy = entity; }
  // The player's wingman command 1..6.
  static void issueWingmanCommand(MBrain* brain, int command);

  CEntity* owner() const { return _owner; }
  bool started() const { return _started; }
  // The route point the aircraft flies to (its formation's waypoint index).
  std::int32_t waypointIndex() const { return _waypointIndex; }
  void setWaypointIndex(std::int32_t index) { _waypointIndex = index; }
  const std::vector<int>& wingmanCommands() const { return _commands; }

 private:
  CEntity* _owner;
  CEntity* _target = nullptr;
  CEntity* _lockedBy = nullptr;
  bool _started = false;
  bool _ownerDestroyed = false;
  int _transfers = 0;
  std::int32_t _waypointIndex = 0;
  std::vector<int> _commands;
};

class DebriefingUnit {
 public:
  static DebriefingUnit& instance();
  void recordScenarioEvent(const std::int32_t* eventId);
  void recordDestruction(CEntity* entity) { appendBounded(_destructions, entity); }
  // When set, the player's final-status event is not recorded.
  std::uint8_t _suppressFinalStatus = 0;
  const std::vector<std::int32_t>& recordedEvents() const { return _events; }

 private:
  std::vector<std::int32_t> _events;
  std::vector<CEntity*> _destructions;
};

class MissionRoster {
 public:
  static MissionRoster& instance();
  void suspendPlayerControl();
  void resumePlayerControl();
};

// Team game (mission 666) and free-for-all (777) state and scores.
bool isTeamGame();
bool isFreeForAllGame();
void setMissionGameKind(int missionId);
bool isTeamBEntity(const CEntity* entity);
void incTeamAScore();
void decTeamAScore();
void incTeamBScore();
void decTeamBScore();
int teamAScore();
int teamBScore();
