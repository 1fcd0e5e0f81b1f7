// The scenario side the simulation calls: the scenario manager with the mission start and
// end, the player binding, brains and the team scores.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/bounded_log.h"
#include "kernel/interval_timer.h"
#include "kernel/sim_time.h"
#include "mission/brain_rules.h"
#include "mission/cockpit_player_list.h"
#include "mission/debriefing_unit.h"
#include "mission/formation_manager.h"
#include "mission/mission_loading_bar.h"
#include "mission/mission_roster.h"
#include "mission/number_keyed_map.h"
#include "mission/scenario_document.h"
#include "mission/scenario_events.h"
#include "mission/script_entry.h"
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
  virtual void startMission() = 0;    // SIM_START (resetForFlight): every mission entity revived/started
  virtual void unloadMission() = 0;   // mission end: the entities deleted, the Scene's mission objects removed
  // One entity of the mission document: its kind, start state, identity, models, weapons,
  // collision and control mode. Null when none is made. The loader owns the entity until
  // unloadMission.
  virtual CEntity* createMissionEntity(const EntityInfo& /*info*/, const ObjectInfo& /*object*/,
                                       const NumberKeyedMap<WeaponInfo>& /*weapons*/) {
    return nullptr;
  }
  // Loads one 3D object of the mission's library into the Scene under its number.
  virtual void loadGraphicRep(const GraphicRepInfo& /*rep*/) {}
  // The mission list file (native path); empty: no list.
  virtual std::string missionListPath() { return {}; }
  // The player aircraft was bound: it is flown by the player from now on.
  virtual void playerBound(CEntity* /*aircraft*/) {}
  // The mission's wind code for the airbase towers (0 to 3 a fixed strength, others random).
  virtual void setTowersWind(std::int32_t /*windCode*/) {}
  // An entry of the entity's motion script (kind 0) or trigger script (kind 1).
  virtual void addScriptEntry(CEntity& /*entity*/, int /*kind*/, std::unique_ptr<ScriptEntry> /*entry*/) {}
};

// Where a mission audio item is heard: its message among the player's cockpit messages and
// its sound file played. Installed by the world (UpLink<MissionAudio>); without it nothing
// is shown or heard.
class MissionAudio {
 public:
  virtual ~MissionAudio() = default;
  virtual void showMessage(const std::string& text) = 0;
  virtual void playSound(const std::string& file) = 0;
};

// What the mission start said: ok, or the file that could not be loaded and why.
struct MissionStartResult {
  bool ok = false;
  std::string message;
};

// Loads mission missionId into the world (the GEV_LOADMISSION load): ScenarioManager::
// startMission, when a manager exists (the team or free-for-all start while the front end's
// block asks for one); otherwise only the game kind is set.
class MissionMode {
 public:
  MissionMode(ScenarioManager* manager, int missionId);
  MissionStartResult result;
};

class ScenarioManager {
 public:
  // Also loads the Scene's built-in objects.
  ScenarioManager();
  // Ends a running mission and unloads the built-in objects.
  ~ScenarioManager();
  ScenarioManager(const ScenarioManager&) = delete;
  ScenarioManager& operator=(const ScenarioManager&) = delete;

  // Loads mission `number`: prepares the aircraft data, ends the loaded mission, creates the
  // formation manager and the debriefing unit, reads the mission list's files into a new
  // mission document and builds from it the mission's records, entities and formations.
  // A mission whose main file cannot be loaded (and that the world does not build itself)
  // is refused: nothing stays loaded and the result says why.
  MissionStartResult startMission(int number);
  // A team game (mission 666): each of flights 1 to 4 gets a target, bombers and kamikaze
  // flights a hostile object named with "target", the others the leader of an opposing
  // flight. The block is read while the mission loads.
  MissionStartResult startTeamGame(const GameSettingsBlock& block);
  // A free-for-all game (mission 777): nobody is a friend.
  MissionStartResult startFreeForAllGame(const GameSettingsBlock& block);
  // A mission with the aircraft type the front end chose for its "Player" entities.
  MissionStartResult startMissionByNumber(int number, int aircraftType);
  // [Scenario] "MISSION" replaces the number when set; always 1.
  static int readMissionSettings(int& missionNumber);
  // The missions folder: [Scenario] "MissionsDirectory" (default "missions").
  static std::filesystem::path missionsFolder();

  // SIM_START: revives every mission entity.
  void resetForFlight();
  // SIM_STOP: ends the running mission (the report first, then everything the mission made).
  void endMission();
  // Deletes the mission document (the flight window opens).
  void releaseDbInterface();
  DbInterface* getDbInterface() const { return _document.get(); }
  // Runs a scenario event; received 1 means it came from the network and is not sent on.
  // A locally raised event of a network game is announced to every peer.
  void evokeScenarioEvent(const std::int32_t* eventId, int received);
  const ScenarioEvents& scenarioEvents() const { return _events; }
  // Sets the player globals to the player aircraft.
  void bindPlayerAircraft(CEntity* playerAircraft);
  // Binds the leader of formation 1, else of formations 2 to 4; false (and the globals
  // null) when none has a leader: the mission cannot be flown.
  bool bindPlayerAircraft();
  // 1 when the flight may go on from the menus: the current camera follows nothing, or an
  // intact, controlled entity that is no crater or parachute while a player aircraft exists.
  // 0 without cameras.
  int viewedEntityIsFlyable() const;
  // Plays an audio item: its text to the cockpit messages and its sound; 0, -1 and unknown
  // ids play nothing.
  void playAudioItem(std::int32_t audioId);
  static int weaponKindOfType(int weaponTypeCode);

  // The mission's brain rule sets by id; null for an unknown id. Deleted at the mission's end,
  // after its entities (whose brains point at them) and every pending brain event.
  BrainRuleSet* ruleSet(std::int32_t id) const;
  void addRuleSet(std::int32_t id, std::unique_ptr<BrainRuleSet> set);

  // The formations' leaders of a mission the world builds itself, numbered 1 to
  // kFormations, forgotten at the mission's end. Other numbers are ignored.
  static constexpr int kFormations = 8;
  void setFormationLeader(int formation, CEntity* leader);
  CEntity* formationLeader(int formation) const;

  // The mission's paths by path number, read at the mission load and emptied at its end.
  MotionPathTable& paths() { return _paths; }
  // The entities the mission start built, by the packed key of their record identity.
  const NumberKeyedMap<CEntity*>& entities() const { return _entities; }
  void addEntity(std::uint32_t key, CEntity* entity) { _entities.setAt(key, entity); }
  const NumberKeyedMap<AudioInfo>& audioItems() const { return _audio; }
  // An audio item of a mission the world builds itself.
  void addAudioItem(const AudioInfo& item) { _audio.setAt(static_cast<std::uint32_t>(item.id), item); }
  const NumberKeyedMap<ActionInfo>& actionRecords() const { return _actions; }
  const std::string& missionName() const { return _missionName; }
  bool loaded() const { return _loaded; }
  int requestedMission() const { return _requested; }
  // The aircraft type chosen for numbered missions; 99: none.
  int playerAircraftType = 99;

  // Loading bar: the range and the current value in percent, and every value drawn.
  float loadingProgress() const { return _progress; }
  const std::vector<int>& progressDrawn() const { return _drawn; }
  void advanceLoadingProgress(float percent);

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
  void beginLoadingProgress();
  void drawProgress(int percent);
  // The readers of the document, in load order; each advances the bar by its weight.
  void loadObjectRecords();
  void loadWeaponRecords();
  void loadGraphicReps();
  void loadPaths();
  void loadAudioItems();
  void loadActionRecords();
  void loadBrains();
  void loadEntities();
  void attachBrainAndScripts(const EntityInfo& info, CEntity& entity);
  void loadFormations();
  void finishGameStart();
  void applyMiscSettings();
  void releaseMissionObjects();
  // In a network game every session player gets an entry of the cockpit's score list.
  static void registerSessionPlayers();

  int _loadedMission = -1;
  int _loads = 0;
  int _resets = 0;
  int _ends = 0;
  int _requested = 0;
  bool _loaded = false;
  float _progress = 0.0f;
  std::vector<int> _drawn;
  std::string _missionName;
  std::unique_ptr<ScenarioDocument> _document;
  std::unique_ptr<FormationManager> _formations;
  std::unique_ptr<DebriefingUnit> _debriefing;
  NumberKeyedMap<ObjectInfo> _objects;
  NumberKeyedMap<WeaponInfo> _weapons;
  NumberKeyedMap<ActionInfo> _actions;
  NumberKeyedMap<AudioInfo> _audio;
  NumberKeyedMap<CEntity*> _entities;
  std::vector<std::int32_t> _evoked;
  ScenarioEvents _events;
  std::map<std::int32_t, std::unique_ptr<BrainRuleSet>> _ruleSets;
  MotionPathTable _paths;
  std::array<CEntity*, kFormations> _formationLeaders{};
  // The loader built the mission itself (its entities are not in the entity map).
};

// The scenario manager (built first among the world managers); null when none exists.
extern ScenarioManager* scnMngrPtr;

// The player globals: the player entity and the player aircraft (the same value), set by
// the player binding and cleared at mission end.
extern CEntity* playerEntityPtr;
extern CEntity* playerAircraftPtr;

// The AI brain of an entity (component slot 11): thinks every think period by running its
// rule set (brain_rules.h) and keeps the entity's tactical memory.
class MBrain {
 public:
  static constexpr int kCategories = 9;
  static constexpr int kLoopRestarts = 10;

  explicit MBrain(CEntity* owner);
  virtual ~MBrain();
  MBrain(const MBrain&) = delete;
  MBrain& operator=(const MBrain&) = delete;

  // Prepares the brain (sensor, skill, partner) and starts the think cycle when it has rules.
  void start();
  // Stops thinking, puts the weapons to SAFE, stops the autopilot and restores the mission's rules.
  void transferControl();
  // One think pass over the current rules.
  void runRules();
  // Switching 0: the mission's rules; 1: a temporary set (null: back to the mission's),
  // taking effect through a restart of the running pass.
  void setRuleList(BrainRuleSet* rules, int switching);
  static SimTime thinkPeriod(int skillCode, bool hostileOwner, bool networkGame, int difficulty);
  SimTime thinkPeriodOfOwner(int skillCode) const;
  void disableCombat();
  void enableCombat();
  void handleOwnerDestroyed();
  void releaseCommandTarget();
  // The last attacker, forgotten 5.0 s later.
  void setFireTarget(CEntity* target);
  void setFireInterval(double seconds) { _fireInterval = IntervalTimer(static_cast<float>(seconds)); }
  bool fireIntervalElapsed(SimTime t) { return _fireInterval.due(t) != 0; }
  int fireWhenReady();
  void expireFlareLockout(SimTime now);
  void expireChaffLockout(SimTime now);
  void syncWingmanWaypoint();
  void syncWingmanToFormationWaypoint();
  // The player's wingman command 1..6, on the player aircraft's brain: spoken at most once
  // per 1.5 s, refused (NEGATIVE 3 s later, when spoken) when the wingman is on the ground
  // or the command finds no suitable target, otherwise handed to the wingman's brain.
  static void issueWingmanCommand(MBrain* brain, int command);
  void issueWingmanCommand(int command);
  // The wingman's side: stores the command and, for 1, 3 and 4, its target.
  void setWingmanCommand(int command, CEntity* target);
  // The target of command 4: the partner of the radar's aircraft, else the nearest hostile
  // entity within 18540 m among those near the owner.
  CEntity* findWingmanTarget(CEntity& owner);

  // The entity the brain works against, else its last attacker (the weapon handler's fire).
  CEntity* currentTarget() const { return _commandTarget ? _commandTarget : _fireTarget; }
  CEntity* owner() const { return _owner; }
  bool started() const { return _started; }
  bool thinking() const { return _cycleEventId != 0; }
  // The route point the aircraft flies to (its formation's waypoint index).
  std::int32_t waypointIndex() const { return _waypointIndex; }
  void setWaypointIndex(std::int32_t index);
  const std::vector<int>& wingmanCommands() const { return _commands; }

  BrainRuleSet* currentRules() const { return _currentRules; }
  BrainRuleSet* defaultRules() const { return _defaultRules; }
  bool done(int category) const { return category >= 0 && category < kCategories && _doneFlags[static_cast<std::size_t>(category)] != 0; }
  void setAssignedTarget(CEntity* target) { _assignedTarget = target; }
  void setDone(int category) {
    if (category >= 0 && category < kCategories) _doneFlags[static_cast<std::size_t>(category)] = 1;
  }
  void clearDoneFlags() { _doneFlags.fill(0); }
  SimTime period() const { return _thinkPeriod; }
  int skillCode() const { return _skillCode; }
  CEntity* commandTarget() const { return _commandTarget; }
  void setCommandTarget(CEntity* target) { _commandTarget = target; }
  CEntity* fireTarget() const { return _fireTarget; }
  CEntity* partner() const { return _partner; }
  void setPartner(CEntity* partner) { _partner = partner; }
  CEntity* lockedBy() const { return _lockedBy; }
  void setLockedBy(CEntity* entity) { _lockedBy = entity; }
  CEntity* assignedTarget() const { return _assignedTarget; }
  bool inCombat() const { return _inCombat; }
  void setInCombat(bool value) { _inCombat = value; }
  bool combatDisabled() const { return _combatDisabled; }
  bool landed() const { return _landed; }
  void setLanded(bool value) { _landed = value; }
  int wingmanCommand() const { return _wingmanCommand; }
  bool flareLockout() const { return _flareLockout; }
  bool chaffLockout() const { return _chaffLockout; }
  // Starts a countermeasure lockout of 4.0 s; false while one runs.
  bool lockFlares(SimTime now);
  bool lockChaff(SimTime now);
  int transfers() const { return _transfers; }

  // The restart counter of the loop guard, shared by all brains (passes never interleave).
  static int restartCounter();

 private:
  CEntity* findPartner() const;
  void runLoopGuard();

  CEntity* _owner;
  BrainRuleSet* _currentRules = nullptr;
  BrainRuleSet* _defaultRules = nullptr;
  std::array<std::int32_t, kCategories> _doneFlags{};
  std::uint32_t _cycleEventId = 0;
  SimTime _thinkPeriod = 4.0;
  bool _hasSensor = false;
  CEntity* _partner = nullptr;
  int _wingmanCommand = 0;
  bool _flareLockout = false;
  bool _chaffLockout = false;
  SimTime _flareLockoutEnd = 0.0;
  SimTime _chaffLockoutEnd = 0.0;
  bool _inCombat = false;
  bool _combatDisabled = false;
  CEntity* _commandTarget = nullptr;
  CEntity* _assignedTarget = nullptr;
  int _skillCode = 480;
  CEntity* _lockedBy = nullptr;
  CEntity* _fireTarget = nullptr;
  std::uint32_t _clearFireEventId = 0;
  std::int32_t _waypointIndex = 0;
  IntervalTimer _fireInterval{1.0f};
  IntervalTimer _commandGate{1.5f};
  bool _restartRequested = false;
  bool _landed = false;
  bool _started = false;
  int _transfers = 0;
  std::vector<int> _commands;
};

// The front end's game-settings block, attached only while a team or free-for-all game
// starts; hasGameSettings is true exactly then.
extern const GameSettingsBlock* gameSettingsBlockPtr;
bool hasGameSettings();
// The last start was startMissionByNumber (cleared by every mission start).
bool isNumberedMission();
// A team game decided by the team counters (no AI players in the game settings).
bool teamScoreDecides();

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
