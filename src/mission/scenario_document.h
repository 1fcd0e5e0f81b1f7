// The mission document: the query-shaped view of a loaded mission that mission start and
// the arming screen walk. A count, a first and a next query per record part (first resets
// the position, next fills a caller-owned result record and answers 1, or 0 when nothing
// is left or the record is skipped), keyed queries for the nested lists, and a few single
// record queries. Record ids become identities, integer positions floats, and the choices
// of a game-settings block replace the file's values.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mission/mission_file.h"
#include "mission/number_keyed_map.h"

// The identity the simulation gives an entity record: its object type, its sequence
// number and the two parent words, packed into the key the same way the entity framework
// packs its ids (ObjTyp bits 26-31, SeqNm 16-25, PrntTyp 10-15, PrntNum 0-9).
struct RecordEntityId {
  std::uint32_t ObjTyp = 0;
  std::uint32_t SeqNm = 0;
  std::uint32_t PrntTyp = 0;
  std::uint32_t PrntNum = 0;
  std::uint32_t key = 0;

  static constexpr std::uint32_t kMaxSeqNm = 1023;  // SeqNm has 10 bits
  static RecordEntityId make(std::uint32_t objTyp, std::uint32_t seqNm);
  // The packed key of the four words, as the entity framework packs its ids.
  std::uint32_t packed() const { return (ObjTyp << 26) | (SeqNm << 16) | (PrntTyp << 10) | PrntNum; }
  bool operator==(const RecordEntityId& o) const {
    return ObjTyp == o.ObjTyp && SeqNm == o.SeqNm && PrntTyp == o.PrntTyp && PrntNum == o.PrntNum;
  }
};

// The front end's record of a team or free-for-all game, the members the document reads.
struct GameSettingsBlock {
  struct Slot {
    std::int32_t state = 0;  // 0 empty, 1 leader only, 2 leader and wingman
    std::int32_t aircraftType = 0;
    std::int32_t role = 0;
    std::int32_t homeAirfield = 0;  // 0 Alder, 1 Birch, 2 Cedar
  };
  std::string missionName;
  std::array<Slot, 8> slots{};
  std::int32_t timeOfDay = 0;     // 0 noon, 1 morning, 2 evening, 3 night
  std::int32_t altitudeStep = 0;  // 0 to 3
  std::int32_t level = 0;
  std::int32_t samLevel = 3;
  std::int32_t aaaLevel = 3;
  std::int32_t weaponChoice = 1;
  std::int32_t aiPlayers = 1;
  bool teamGame = false;
  bool freeForAll = false;
  bool networked = false;
};

struct GraphicRepInfo {
  std::int32_t number = 0;  // record id + 1
  std::string text;
  std::int32_t unused1 = 0;
  std::int32_t unused2 = 0;
  float value = 0.0f;
};

struct WeaponInfo {
  std::int32_t id = 0;
  std::string name;
  std::int32_t kind = 0;
  float value1860 = 0.0f;
  float value1870 = 0.0f;
  float value1880 = 0.0f;
  std::int32_t field1850 = 0;
  float field1890 = 0.0f;
  std::int32_t representation = 0;  // field 1840, one higher than in the file
};

struct WeaponLoadInfo {
  std::array<std::uint32_t, missionformat::kWeaponLoadWords> words{};
  std::int32_t field2310 = 0;
  std::int32_t field2320 = 0;
};

struct ActionInfo {
  std::int32_t id = 0;
  std::int32_t field190 = 0;
  std::int32_t field200 = 0;
  std::int32_t field130 = 0;
  std::int32_t field150 = 0;
  std::int32_t field140 = 0;
};

struct RuleActionInfo {
  std::array<std::uint32_t, 3> words{};  // the entry's third to fifth words
};

struct AudioInfo {
  std::int32_t id = 0;
  std::string text310;
  std::string text320;
};

struct BrainInfo {
  std::int32_t id = 0;
  std::int32_t ruleCount = 0;
};

struct BrainRuleInfo {
  std::int32_t ordinal = 0;  // 1 for the first rule
  std::int32_t conditionCount = 0;
  std::int32_t actionCount = 0;
  std::int32_t field430 = 0;
};

struct RuleConditionInfo {
  std::uint32_t word1 = 0;
  std::uint32_t word2 = 0;
  float value = 0.0f;  // the fourth word, unsigned, as a float
  std::int32_t zero = 0;
};

struct ObjectInfo {
  std::int32_t id = 0;
  std::int32_t objectType = 0;
  std::int32_t model = 0;
  std::string objectName;  // not carried by the file
  std::array<std::int32_t, 3> representations{};  // fields 1340, 1350, 1360, each one higher
  std::int32_t field1440 = 0;
  std::int32_t field1410 = 0;
  std::int32_t field1370 = 0;
  float field1390 = 0.0f;
  std::int32_t field1420 = 0;
  std::int32_t field1430 = 0;
  float field1380 = 0.0f;
  std::int32_t field1400 = 0;
};

struct PathInfo {
  std::int32_t id = 0;
  std::int32_t pointCount = 0;
};

struct PathPointInfo {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct MiscInfo {
  std::string missionName;
  std::int32_t id = 0;
  float timeOfDay = 0.0f;  // seconds
  std::int32_t field1140 = 0;
  std::int32_t field1130 = 0;
  std::int32_t field1220 = 0;
  std::string text1170;
  std::int32_t field1210 = 0;
  std::string text1150;
  std::int32_t field1230 = 0;
  std::string text1190;

  // The towers' wind code (0 to 3 a fixed strength, others a random one): field 1140, the
  // integer that follows the time of day.
  std::int32_t windCode() const { return field1140; }
};

struct ArmamentStation {
  std::int32_t station = 0;
  std::uint32_t weaponId = 0;
  std::uint32_t count = 0;
};

struct EntityInfo {
  RecordEntityId entityId;
  std::string name;
  std::int32_t objectId = 0;
  std::int32_t field800Flag = 0;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float yaw = 0.0f;
  std::int32_t field720 = 0;
  std::int32_t brainId = 0;
  std::int32_t field810 = 0;
  std::int32_t armed = 0;
  std::array<ArmamentStation, missionformat::kArmamentStations> stations{};
  // Field 830 of groups 1, 2, (two unfilled), 4, 3, 5, 6.
  std::array<std::int32_t, 8> groupValues{};
  float group5Field840 = 0.0f;
  RecordEntityId referencedEntity;
  std::int32_t zero = 0;
  std::int32_t field860 = 0;
  std::int32_t motionStepCount = 0;
  std::int32_t one1 = 0;
  std::int32_t triggerStepCount = 0;
  std::int32_t one2 = 0;
};

struct ScriptStepInfo {
  std::uint32_t stepValue = 0;    // word 0
  std::int32_t triggerType = 0;   // word 1, trigger steps
  std::int32_t type = 0;          // word 2
  std::int32_t startTime = 0;     // word 3
  std::int32_t field2200 = 0;     // word 4
  std::int32_t word5 = 0;
  std::int32_t word6 = 0;
  float word15 = 0.0f;
  float word16 = 0.0f;
  float word17 = 0.0f;
  std::int32_t word25 = 0;
  RecordEntityId target;  // words 35 to 39
  std::string text;       // word 85
};

struct EventInfo {
  struct Condition {
    std::int32_t field990 = 0;
    std::int32_t field980 = 0;
    std::int32_t field970 = 0;
  };
  std::int32_t id = 0;
  std::int32_t field910 = 0;
  std::int32_t field940 = 0;
  std::string text;
  std::array<Condition, missionformat::kEventGroups> conditions{};
  std::int32_t field920 = 0;
  std::int32_t itemCount = 0;
};

struct EventItemInfo {
  RecordEntityId entity;
  std::uint32_t word1 = 0;
  std::uint32_t word2 = 0;
};

struct FormationInfo {
  std::int32_t id = 0;
  std::int32_t flightNumber = 0;
  RecordEntityId leader;
  RecordEntityId leaderTarget;
  RecordEntityId wingman;
  RecordEntityId wingmanTarget;
  std::int32_t waypointCount = 0;
};

struct WaypointInfo {
  std::int32_t number = 0;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float time = 0.0f;
  std::int32_t action = 0;
  std::string name;
};

struct DebriefInfo {
  std::int32_t id = 0;
  std::int32_t field610 = 0;
  std::string text;
};

// The abstract document: the queries mission start and the front end call. Counts give -1
// for a part that was not loaded.
class DbInterface {
 public:
  virtual ~DbInterface() = default;
  virtual void loadMission(int mode, const std::string& path) {
    _mode = mode;
    _path = path;
  }
  virtual std::string getEmptyText() = 0;
  virtual void setProgressRange(int low, int high) = 0;
  virtual int getNoOfGraphicRep() = 0;
  virtual int getFirstGraphicRep(GraphicRepInfo& out) = 0;
  virtual int getNextGraphicRep(GraphicRepInfo& out) = 0;
  virtual int getNoOfWeapons() = 0;
  virtual int getFirstWeapon(WeaponInfo& out) = 0;
  virtual int getNextWeapon(WeaponInfo& out) = 0;
  virtual int getNoOfWeaponLoads(int objectId) = 0;
  virtual int getFirstWeaponLoad(int objectId, WeaponLoadInfo& out) = 0;
  virtual int getNextWeaponLoad(int objectId, WeaponLoadInfo& out) = 0;
  virtual int getNoOfActions() = 0;
  virtual int getFirstRuleAction(int brainId, int ruleOrdinal, RuleActionInfo& out) = 0;
  virtual int getFirstAction(ActionInfo& out) = 0;
  virtual int getNextRuleAction(int brainId, int ruleOrdinal, RuleActionInfo& out) = 0;
  virtual int getNextAction(ActionInfo& out) = 0;
  virtual int getNoOfAudios() = 0;
  virtual int getFirstAudio(AudioInfo& out) = 0;
  virtual int getNextAudio(AudioInfo& out) = 0;
  virtual int getNoOfBrains() = 0;
  virtual int getFirstBrain(BrainInfo& out) = 0;
  virtual int getNextBrain(BrainInfo& out) = 0;
  virtual int getFirstBrainRule(int brainId, BrainRuleInfo& out) = 0;
  virtual int getNextBrainRule(int brainId, BrainRuleInfo& out) = 0;
  virtual int getFirstRuleCondition(int brainId, int ruleOrdinal, RuleConditionInfo& out) = 0;
  virtual int getNextRuleCondition(int brainId, int ruleOrdinal, RuleConditionInfo& out) = 0;
  virtual int getNoOfObjects() = 0;
  virtual int getFirstObject(ObjectInfo& out) = 0;
  virtual int getNextObject(ObjectInfo& out) = 0;
  virtual int getNoOfPaths() = 0;
  virtual int getFirstPath(PathInfo& out) = 0;
  virtual int getNextPath(PathInfo& out) = 0;
  virtual int getFirstPathPoint(int pathId, PathPointInfo& out) = 0;
  virtual int getNextPathPoint(int pathId, PathPointInfo& out) = 0;
  virtual int getMisc(MiscInfo& out) = 0;
  virtual int getNoOfEntities() = 0;
  virtual int getFirstEntity(EntityInfo& out, int playerAircraftType) = 0;
  virtual int getNextEntity(EntityInfo& out, int playerAircraftType) = 0;
  virtual int getFirstMotionScriptStep(const RecordEntityId& entity, ScriptStepInfo& out) = 0;
  virtual int getNextMotionScriptStep(const RecordEntityId& entity, ScriptStepInfo& out) = 0;
  virtual int getFirstTriggerScriptStep(const RecordEntityId& entity, ScriptStepInfo& out) = 0;
  virtual int getNextTriggerScriptStep(const RecordEntityId& entity, ScriptStepInfo& out) = 0;
  virtual int getEventNumberLimit() = 0;
  virtual int getNoOfEvents() = 0;
  virtual int getFirstEvent(EventInfo& out) = 0;
  virtual int getNextEvent(EventInfo& out) = 0;
  virtual int getFirstEventItem(int eventId, EventItemInfo& out) = 0;
  virtual int getNextEventItem(int eventId, EventItemInfo& out) = 0;
  virtual int getNoOfFormations() = 0;
  virtual int getFirstFormation(FormationInfo& out) = 0;
  virtual int getNextFormation(FormationInfo& out) = 0;
  virtual int getFirstFormationWaypoint(int formationId, WaypointInfo& out) = 0;
  virtual int getNextFormationWaypoint(int formationId, WaypointInfo& out) = 0;
  virtual int getNoOfDebriefs() = 0;
  virtual int getFirstDebrief(DebriefInfo& out) = 0;
  virtual int getNextDebrief(DebriefInfo& out) = 0;

  int missionMode() const { return _mode; }
  const std::string& missionPath() const { return _path; }

 private:
  int _mode = 0;
  std::string _path;
};

// How the document loads: the folder the mission files and object databases are in, and
// the values of the main settings file it uses.
struct DocumentSettings {
  std::filesystem::path missionsFolder;
  int loadScripts = 1;
  int parachuteCount = 4;
  int craterCount = 50;
  bool hardware3D = true;  // chooses the home-airfield base files of a game-settings block

  // The values of [Scenario] LoadScripts and [SpecialEject] of the main settings file.
  static DocumentSettings fromSettingsFile(std::filesystem::path missionsFolder);
};

// The outcome of reading one mission file into the document.
struct MissionLoadResult {
  bool ok = false;
  std::string file;
  std::string cause;
  std::string message() const { return file + ": " + cause; }
};

class ScenarioDocument final : public DbInterface {
 public:
  explicit ScenarioDocument(DocumentSettings settings);
  ~ScenarioDocument() override;
  ScenarioDocument(const ScenarioDocument&) = delete;
  ScenarioDocument& operator=(const ScenarioDocument&) = delete;

  // Attaches the game-settings block of a team or free-for-all game (or detaches it with
  // null); the block must outlive the document's queries.
  void setGameSettings(const GameSettingsBlock* block) { _block = block; }

  // Forgets the mission parts and reads the first mission file (a name inside the missions
  // folder) with its object database, then the home-airfield files of a game-settings block.
  void loadMission(int mode, const std::string& path) override;
  // Reads one mission file: the first in full, a further one merged into the entities. A
  // file that cannot be read is refused as a whole and the document stays as it was.
  MissionLoadResult loadFile(const std::string& path);
  // The outcome of the last file read.
  const MissionLoadResult& loadResult() const { return _loadResult; }
  // The home-airfield files of the last loadMission that could not be read.
  const std::vector<MissionLoadResult>& homeFileRefusals() const { return _homeFileRefusals; }
  bool loaded() const { return _parts != nullptr; }

  std::string getEmptyText() override { return {}; }
  void setProgressRange(int /*low*/, int /*high*/) override {}
  int getNoOfGraphicRep() override;
  int getFirstGraphicRep(GraphicRepInfo& out) override;
  int getNextGraphicRep(GraphicRepInfo& out) override;
  int getNoOfWeapons() override;
  int getFirstWeapon(WeaponInfo& out) override;
  int getNextWeapon(WeaponInfo& out) override;
  int getNoOfWeaponLoads(int objectId) override;
  int getFirstWeaponLoad(int objectId, WeaponLoadInfo& out) override;
  int getNextWeaponLoad(int objectId, WeaponLoadInfo& out) override;
  int getNoOfActions() override;
  int getFirstRuleAction(int brainId, int ruleOrdinal, RuleActionInfo& out) override;
  int getFirstAction(ActionInfo& out) override;
  int getNextRuleAction(int brainId, int ruleOrdinal, RuleActionInfo& out) override;
  int getNextAction(ActionInfo& out) override;
  int getNoOfAudios() override;
  int getFirstAudio(AudioInfo& out) override;
  int getNextAudio(AudioInfo& out) override;
  int getNoOfBrains() override;
  int getFirstBrain(BrainInfo& out) override;
  int getNextBrain(BrainInfo& out) override;
  int getFirstBrainRule(int brainId, BrainRuleInfo& out) override;
  int getNextBrainRule(int brainId, BrainRuleInfo& out) override;
  int getFirstRuleCondition(int brainId, int ruleOrdinal, RuleConditionInfo& out) override;
  int getNextRuleCondition(int brainId, int ruleOrdinal, RuleConditionInfo& out) override;
  int getNoOfObjects() override;
  int getFirstObject(ObjectInfo& out) override;
  int getNextObject(ObjectInfo& out) override;
  int getNoOfPaths() override;
  int getFirstPath(PathInfo& out) override;
  int getNextPath(PathInfo& out) override;
  int getFirstPathPoint(int pathId, PathPointInfo& out) override;
  int getNextPathPoint(int pathId, PathPointInfo& out) override;
  int getMisc(MiscInfo& out) override;
  int getNoOfEntities() override;
  int getFirstEntity(EntityInfo& out, int playerAircraftType) override;
  int getNextEntity(EntityInfo& out, int playerAircraftType) override;
  int getFirstMotionScriptStep(const RecordEntityId& entity, ScriptStepInfo& out) override;
  int getNextMotionScriptStep(const RecordEntityId& entity, ScriptStepInfo& out) override;
  int getFirstTriggerScriptStep(const RecordEntityId& entity, ScriptStepInfo& out) override;
  int getNextTriggerScriptStep(const RecordEntityId& entity, ScriptStepInfo& out) override;
  int getEventNumberLimit() override;
  int getNoOfEvents() override;
  int getFirstEvent(EventInfo& out) override;
  int getNextEvent(EventInfo& out) override;
  int getFirstEventItem(int eventId, EventItemInfo& out) override;
  int getNextEventItem(int eventId, EventItemInfo& out) override;
  int getNoOfFormations() override;
  int getFirstFormation(FormationInfo& out) override;
  int getNextFormation(FormationInfo& out) override;
  int getFirstFormationWaypoint(int formationId, WaypointInfo& out) override;
  int getNextFormationWaypoint(int formationId, WaypointInfo& out) override;
  int getNoOfDebriefs() override;
  int getFirstDebrief(DebriefInfo& out) override;
  int getNextDebrief(DebriefInfo& out) override;

  // The first record of the part with the id; null when none or the part is missing.
  CDMEDataItem* findRecordById(std::int32_t id, MissionPart part) const;
  // The identity an entity record gets from its object type and its position.
  RecordEntityId makeRecordEntityId(const CDMEDataItem& entity, std::int32_t objectId, std::size_t position) const;
  // The record id whose mapped identity equals the id; 0 when none.
  std::int32_t findEntityRecordIdForEntityId(const RecordEntityId& id) const;
  // The value, truncated, of the time-variable record at that position; 0 outside the part.
  std::int32_t getTimeVariableValue(std::int32_t position) const;
  // The digit at the end of a name beginning with "Player" (any case); 0 for other names.
  static int getPlayerNumber(const std::string& name);
  // The object and brain configured for a player slot's aircraft type and role; 0 when none.
  std::int32_t findObjectIdForAircraftType(int type) const;
  std::int32_t findBrainIdForRole(int role, bool leader) const;
  // The start pose of a player slot at its home airfield.
  void placeAtHomeAirfield(const std::string& name, float& x, float& y, float& z, float& yaw, int homeAirfield) const;
  // Moves a point 50 m to the side (yaw + 90) or back (yaw + 180).
  static void offsetBesideLeader(float& x, float& y, float yawDegrees, bool back);
  // Writes the entity record id into the leader or wingman member of the player's formation.
  void assignPlayerToFormation(std::int32_t recordId, int playerNumber, bool leader);

  // The ids the generated parachute and crater records carry (first file loaded).
  const std::vector<std::int32_t>& parachuteRecordIds() const { return _parachuteIds; }
  const std::vector<std::int32_t>& craterRecordIds() const { return _craterIds; }
  // The parts read, for the tests and the loader's callers; null before a load.
  const MissionParts* parts() const { return _parts.get(); }

 private:
  CDMEDataPart* part(MissionPart which) const { return _parts ? _parts->part(which) : nullptr; }
  int count(MissionPart which) const;
  // The record at the position of a list, moving the position per the list's rule; null
  // when nothing is returned.
  CDMEDataItem* take(MissionPart which, std::size_t& position) const;
  const RecordEntityId* mapped(std::int32_t recordId) const;
  const CDMEEntitiesItem* entityRecordFor(const RecordEntityId& id) const;

  MissionLoadResult refuse(std::string file, std::string cause);
  MissionLoadResult readFirst(const std::string& path);
  MissionLoadResult mergeFile(const std::string& path);
  void createSpecialRecords(MissionParts& parts);
  void afterRead();
  void markReferences() const;
  bool playerSlotRules(EntityInfo& out, const CDMEDataItem& record);
  void fillArmament(EntityInfo& out, const CDMEEntitiesItem& record, int playerAircraftType) const;
  int nextScriptStep(const RecordEntityId& entity, int which, std::size_t& position, ScriptStepInfo& out) const;
  void loadHomeAirfieldFiles(const std::string& path);

  DocumentSettings _settings;
  const GameSettingsBlock* _block = nullptr;
  std::unique_ptr<MissionParts> _parts;
  MissionLoadResult _loadResult;
  std::vector<MissionLoadResult> _homeFileRefusals;
  std::vector<RecordEntityId> _entityIds;  // by position in the entity part
  NumberKeyedMap<RecordEntityId> _entityMap;
  std::vector<std::int32_t> _parachuteIds;
  std::vector<std::int32_t> _craterIds;
  CDMEDataItem* _flight8First = nullptr;
  CDMEDataItem* _flight8Second = nullptr;
  bool _flight8Searched = false;

  std::size_t _repPos = 0, _weaponPos = 0, _actionPos = 0, _audioPos = 0, _brainPos = 0, _objectPos = 0;
  std::size_t _pathPos = 0, _entityPos = 0, _formationPos = 0, _debriefPos = 0, _eventPos = 0;
  std::size_t _loadPos = 0, _motionPos = 0, _triggerPos = 0;
  std::size_t _rulePos = 0, _conditionPos = 0, _actionEntryPos = 0, _pointPos = 0, _waypointPos = 0, _itemPos = 0;
  int _ruleOrdinal = 0;
  int _teamWaypointCounter = 0;
};
