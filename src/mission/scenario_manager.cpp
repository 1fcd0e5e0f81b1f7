/*
 * Starts, feeds and ends a mission. startMission reads the listed files into a document, then
 * walks its parts into maps, paths, rule sets, entities, formations and events while the loading
 * bar moves; endMission undoes this in an order that keeps pointers valid. The team, free-for-all
 * and numbered starts wrap startMission with their own settings and set the clock afterwards.
 * Scenes, loaders and other services are looked up through UpLink and may be absent, so the code
 * tests them before use. The game kind, scores and player pointers are globals shared with the
 * rest of the program.
 */
#include "mission/scenario_manager.h"

#include <algorithm>
#include <cmath>

#include "kernel/settings.h"
#include "kernel/simulation_clock.h"
#include "kernel/uplink.h"
#include "mission/aircraft_database.h"
#include "mission/brain_loading.h"
#include "mission/brain_world.h"
#include "mission/mission_entity_facts.h"
#include "mission/script_entries.h"
#include "mission/trigger_values.h"
#include "net/multiplayer_session.h"
#include "platform/random.h"
#include "platform/ini.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/trace.h"

ScenarioManager* scnMngrPtr = nullptr;
// Not owned. It is set while a team or free-for-all game starts and is null again once that start
// returns.
const GameSettingsBlock* gameSettingsBlockPtr = nullptr;
CEntity* playerEntityPtr = nullptr;
CEntity* playerAircraftPtr = nullptr;

namespace {

// The number given to the last start; 666 marks a team game and 777 a free-for-all.
int missionGameKind = 0;
int teamA = 0;
int teamB = 0;
bool numberedMission = false;
bool teamScoreDecision = false;

// The readers' shares of the loading bar (percent); with the start at 20 they end at 97.
constexpr float kObjectsWeight = 5.0f;
constexpr float kWeaponsWeight = 2.5f;
constexpr float kGraphicRepsWeight = 45.0f;
constexpr float kPathsWeight = 2.5f;
constexpr float kAudioWeight = 5.0f;
constexpr float kActionsWeight = 2.5f;
constexpr float kBrainsWeight = 5.0f;
constexpr float kEntitiesWeight = 10.0f;
// The weights add up to 77.5, so when each list has records the bar runs from 20 to 97.5, drawn as
// 97. startMission draws the 100 itself.
constexpr int kLoadingStart = 20;

// A mission list holds at most this many files for one mission.
constexpr int kMaxListFiles = 64;

// Reads a list of n records through first/next, advancing the bar by weight / n before
// each call and handing each record read to take.
template <class Info, class First, class Next, class Take>
void readRecords(ScenarioManager& manager, int n, float weight, First first, Next next, Take take) {
  // A count of -1 (part not loaded) or 0 ends here, before the division by n, and the bar does not
  // move.
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) {
    // The bar advances for skipped records too: 10 objects move it by 0.5 each, however many of
    // them are read.
    manager.advanceLoadingProgress(weight / static_cast<float>(n));
    Info info{};
    if ((i == 0 ? first(info) : next(info)) != 0) take(info);
  }
}

// The points of one path as the document hands them.
class DocumentPathPoints final : public MotionPathPointSource {
 public:
  // One reader serves one path: its first call restarts the document's points, later calls
  // continue from there. Make a new reader for the next path.
  DocumentPathPoints(DbInterface& document, int pathId) : _document(document), _pathId(pathId) {}
  bool readPoint(Vector3& point) override {
    PathPointInfo p;
    const int got = _first ? _document.getFirstPathPoint(_pathId, p) : _document.getNextPathPoint(_pathId, p);
    _first = false;
    // A coordinate that is not finite ends the path like a missing point, and the caller's point
    // keeps its old value.
    if (got == 0 || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    point = Vector3(p.x, p.y, p.z);
    return true;
  }

 private:
  DbInterface& _document;
  int _pathId;
  bool _first = true;
};

}  // namespace

// Without a manager only the game kind is noted and no mission is loaded. If a block has both
// flags set, the team game wins.
MissionMode::MissionMode(ScenarioManager* manager, int missionId) {
  if (!manager) {
    setMissionGameKind(missionId);
    return;
  }
  // A team or free-for-all game's settings block is set by the front end while it loads
  // the mission.
  if (gameSettingsBlockPtr && gameSettingsBlockPtr->teamGame) result = manager->startTeamGame(*gameSettingsBlockPtr);
  else if (gameSettingsBlockPtr && gameSettingsBlockPtr->freeForAll)
    result = manager->startFreeForAllGame(*gameSettingsBlockPtr);
  else result = manager->startMission(missionId);
}

ScenarioManager::ScenarioManager() {
  if (MissionScene* scene = UpLink<MissionScene>::get()) scene->loadBuiltInObjects();
}

// endMission still reports through the debriefing unit, so the unit goes after it. The built-in
// objects go last, when the mission's own objects have left the scene. The global is cleared only
// if it points at this manager.
ScenarioManager::~ScenarioManager() {
  endMission();
  _debriefing.reset();
  if (MissionScene* scene = UpLink<MissionScene>::get()) scene->unloadBuiltInObjects();
  if (scnMngrPtr == this) scnMngrPtr = nullptr;
}

// The number passed in is the default, so it stays unless the settings name another mission.
int ScenarioManager::readMissionSettings(int& missionNumber) {
  missionNumber = getProfileInt("Scenario", "MISSION", missionNumber);
  return 1;
}

std::filesystem::path ScenarioManager::missionsFolder() {
  const std::string folder = getProfileStdString("Scenario", "MissionsDirectory", "missions");
  return kov::platform::PathService::instance().resolve(folder);
}

// The number given sets the game kind and is the one shown in messages, while the settings may
// choose another section of the mission list. With MISSION set to 12, a start of 5 reads section
// 12 but still counts as mission 5. On a refused start no entities exist, and the result carries
// the cause.
MissionStartResult ScenarioManager::startMission(int number) {
  _requested = number;
  noteMissionLoad(number);
  setMissionGameKind(number);
  teamA = teamB = 0;
  numberedMission = false;
  // A failure here is only announced; loading goes on.
  if (const AircraftDataResult prepared = prepareAircraftDatabase(); !prepared.ok)
    kov::platform::userNotice("Could not open flight model files" +
                              (prepared.file.empty() ? std::string() : ": " + prepared.file) + ": " + prepared.cause);
  // The old mission must end before the new formation manager is made, because endMission resets
  // _formations and its global pointer.
  if (_loaded) endMission();
  clearCockpitPlayerList();
  _formations = std::make_unique<FormationManager>();
  frmtnMngrPtr = _formations.get();
  MissionScene* scene = UpLink<MissionScene>::get();
  if (scene) scene->resetMissionState();
  // Destroying the old unit first keeps two units from existing at the same time.
  _debriefing.reset();
  _debriefing = std::make_unique<DebriefingUnit>();
  int listNumber = number;
  readMissionSettings(listNumber);
  _document = std::make_unique<ScenarioDocument>(DocumentSettings::fromSettingsFile(missionsFolder()));
  // Attached before loadMission, which reads the home-airfield files according to the block. A
  // null pointer gives an ordinary mission.
  _document->setGameSettings(gameSettingsBlockPtr);
  // The random percentages of this mission follow the program's seed.
  seedTriggerPercentages(static_cast<std::uint32_t>(kov::platform::randomNext()));

  MissionLoader* loader = UpLink<MissionLoader>::get();
  const std::string list = loader ? loader->missionListPath() : std::string();
  bool mainLoaded = false;
  std::string why = "mission " + std::to_string(listNumber) + ": not in the mission list";
  if (!list.empty()) {
    // Files are named MISSION0, MISSION1 and so on, and the first empty name ends the list: with
    // MISSION0 and MISSION2 only, the second file is not read.
    for (int i = 0; i < kMaxListFiles; ++i) {
      const std::string file =
          kov::platform::profileString(std::to_string(listNumber), "MISSION" + std::to_string(i), "", list);
      if (file.empty()) break;
      // File 0 is the mission itself and its failure refuses the start. Further files are merged
      // into it; one that fails is announced and left out.
      if (i == 0) {
        _document->loadMission(number, file);
        mainLoaded = _document->loadResult().ok;
        if (!mainLoaded) why = _document->loadResult().message();
      } else if (mainLoaded) {
        const MissionLoadResult merged = _document->loadFile(file);
        if (!merged.ok) kov::platform::userNotice(merged.message());
      }
    }
  }

  if (!mainLoaded) {
    // Nothing to fly: the menu stays, and the world holds nothing of this mission.
    kov::platform::userNotice("Mission " + std::to_string(number) + " cannot be loaded: " + why);
    _document.reset();
    _formations.reset();
    // The global points into _formations, so it must be cleared whenever that is reset.
    frmtnMngrPtr = nullptr;
    return {false, why};
  }

  beginLoadingProgress();
  // The order matters: brains use the actions, and entities look up objects, weapons, rule sets
  // and paths by what was loaded before them. Moving loadEntities up would skip entities whose
  // objects are not yet known. The debriefing takes the finished entity map.
  loadObjectRecords();
  loadWeaponRecords();
  loadGraphicReps();
  loadPaths();
  loadAudioItems();
  loadActionRecords();
  loadBrains();
  loadEntities();
  loadFormations();
  _events.load(*_document);
  _debriefing->loadRecords(*_document, _entities);
  applyMiscSettings();
  // Entity creation is done with these two maps, so they are emptied; a lookup after this point
  // finds no object or weapon.
  _objects = {};
  _weapons = {};
  // From here on endMission also unloads the entities and scene objects.
  _loaded = true;
  registerSessionPlayers();
  drawProgress(100);
  if (scene) scene->missionLoaded();
  return {true, {}};
}

void ScenarioManager::beginLoadingProgress() {
  if (_document) _document->setProgressRange(kLoadingStart, 100);
  _progress = static_cast<float>(kLoadingStart);
  _drawn.clear();
  drawProgress(kLoadingStart);
}

void ScenarioManager::advanceLoadingProgress(float percent) {
  const float old = _progress;
  _progress = old + percent;
  // Draws only when the whole percent changes: 20.0 to 20.5 draws nothing, 20.5 to 21.0 draws 21.
  if (static_cast<int>(_progress) > static_cast<int>(old)) drawProgress(static_cast<int>(_progress));
}

void ScenarioManager::drawProgress(int percent) {
  // The percentage is noted even when there is no bar to draw it.
  appendBounded(_drawn, percent);
  if (MissionLoadingBar* bar = UpLink<MissionLoadingBar>::get()) bar->draw(percent);
}

void ScenarioManager::loadObjectRecords() {
  DbInterface& d = *_document;
  readRecords<ObjectInfo>(
      *this, d.getNoOfObjects(), kObjectsWeight, [&](ObjectInfo& o) { return d.getFirstObject(o); },
      [&](ObjectInfo& o) { return d.getNextObject(o); },
      [&](ObjectInfo& o) {
        o.objectName.clear();
        _objects.setAt(static_cast<std::uint32_t>(o.id), o);
      });
}

void ScenarioManager::loadWeaponRecords() {
  DbInterface& d = *_document;
  readRecords<WeaponInfo>(
      *this, d.getNoOfWeapons(), kWeaponsWeight, [&](WeaponInfo& w) { return d.getFirstWeapon(w); },
      [&](WeaponInfo& w) { return d.getNextWeapon(w); },
      [&](WeaponInfo& w) { _weapons.setAt(static_cast<std::uint32_t>(w.id), w); });
}

void ScenarioManager::loadGraphicReps() {
  DbInterface& d = *_document;
  MissionLoader* loader = UpLink<MissionLoader>::get();
  readRecords<GraphicRepInfo>(
      *this, d.getNoOfGraphicRep(), kGraphicRepsWeight, [&](GraphicRepInfo& r) { return d.getFirstGraphicRep(r); },
      [&](GraphicRepInfo& r) { return d.getNextGraphicRep(r); },
      [&](GraphicRepInfo& r) {
        // Without a loader the records are still walked, so the bar keeps its pace.
        if (loader) loader->loadGraphicRep(r);
      });
}

void ScenarioManager::loadPaths() {
  DbInterface& d = *_document;
  readRecords<PathInfo>(
      *this, d.getNoOfPaths(), kPathsWeight, [&](PathInfo& p) { return d.getFirstPath(p); },
      [&](PathInfo& p) { return d.getNextPath(p); },
      [&](PathInfo& p) {
        DocumentPathPoints points(d, p.id);
        _paths.readPath(p.id, p.pointCount, points);
      });
}

void ScenarioManager::loadAudioItems() {
  DbInterface& d = *_document;
  readRecords<AudioInfo>(
      *this, d.getNoOfAudios(), kAudioWeight, [&](AudioInfo& a) { return d.getFirstAudio(a); },
      [&](AudioInfo& a) { return d.getNextAudio(a); },
      [&](AudioInfo& a) { _audio.setAt(static_cast<std::uint32_t>(a.id), a); });
}

void ScenarioManager::loadActionRecords() {
  DbInterface& d = *_document;
  readRecords<ActionInfo>(
      *this, d.getNoOfActions(), kActionsWeight, [&](ActionInfo& a) { return d.getFirstAction(a); },
      [&](ActionInfo& a) { return d.getNextAction(a); },
      [&](ActionInfo& a) { _actions.setAt(static_cast<std::uint32_t>(a.id), a); });
}

// The player's aircraft type goes along with each query, so it must be set before startMission is
// called. Each entity is stored under its packed identity, from which startTeamGame later recovers
// the identity words.
void ScenarioManager::loadEntities() {
  DbInterface& d = *_document;
  MissionLoader* loader = UpLink<MissionLoader>::get();
  readRecords<EntityInfo>(
      *this, d.getNoOfEntities(), kEntitiesWeight,
      [&](EntityInfo& e) { return d.getFirstEntity(e, playerAircraftType); },
      [&](EntityInfo& e) { return d.getNextEntity(e, playerAircraftType); },
      [&](EntityInfo& e) {
        const ObjectInfo* object = _objects.find(static_cast<std::uint32_t>(e.objectId));
        if (!object || !loader) return;  // an entity of no known object is skipped
        if (CEntity* entity = loader->createMissionEntity(e, *object, _weapons)) {
          _entities.setAt(e.entityId.packed(), entity);
          attachBrainAndScripts(e, *entity);
        }
      });
}

void ScenarioManager::loadBrains() {
  const float before = _progress;
  RuleSetMap sets =
      loadBrainRuleSets(*_document, _actions, [this](float percent) { advanceLoadingProgress(percent); });
  // A mission without brains still moves the bar by the brains' share.
  if (_progress == before) advanceLoadingProgress(kBrainsWeight);
  // A set with an id already present replaces the older one.
  for (auto& [id, set] : sets) _ruleSets[id] = std::move(set);
}

// The brain gets a plain pointer to a rule set that _ruleSets owns, so the sets must outlive the
// entities. A missing brain or rule set does not stop the scripts from being added, but a missing
// loader does.
void ScenarioManager::attachBrainAndScripts(const EntityInfo& info, CEntity& entity) {
  BrainWorld* brains = UpLink<BrainWorld>::get();
  if (MBrain* brain = brains ? brains->brainOf(entity) : nullptr)
    if (BrainRuleSet* set = ruleSet(info.brainId)) brain->setRuleList(set, 0);
  MissionLoader* loader = UpLink<MissionLoader>::get();
  if (!loader) return;
  for (int kind = 0; kind < 2; ++kind)
    for (auto& entry : buildScriptEntries(*_document, info, kind == 1, _paths))
      loader->addScriptEntry(entity, kind, std::move(entry));
}

void ScenarioManager::loadFormations() { _formations->fillFrom(*_document); }

// Only a time from 0 up to but not including 86400 seconds is taken; otherwise the previous start
// time stays. A document without this record also leaves the name and the wind unchanged.
void ScenarioManager::applyMiscSettings() {
  MiscInfo misc;
  if (_document->getMisc(misc) == 0) return;
  if (std::isfinite(misc.timeOfDay) && misc.timeOfDay >= 0.0f && misc.timeOfDay < 86400.0f)
    _missionStartTime = static_cast<SimTime>(misc.timeOfDay);
  _missionName = misc.missionName;
  if (MissionLoader* loader = UpLink<MissionLoader>::get()) loader->setTowersWind(misc.windCode());
}

void ScenarioManager::resetForFlight() {
  ++_resets;
  if (MissionLoader* loader = UpLink<MissionLoader>::get()) loader->startMission();
}

// The report reads the entities, so it comes before they are unloaded. The debriefing unit itself
// stays until the next start or the destructor. A call without a loaded mission skips the
// unloading but still clears the rest.
void ScenarioManager::endMission() {
  ++_ends;
  if (_debriefing) {
    _debriefing->report(_requested, _entities);
    // No notice of this mission may reach the next one.
    _debriefing->cancelNotices();
  }
  clearCockpitPlayerList();
  // Audio timers point at the rule sets' nodes and fire-target timers at the entities.
  cancelBrainEvents();
  _formations.reset();
  frmtnMngrPtr = nullptr;
  releaseDbInterface();
  if (_loaded) releaseMissionObjects();
  // These pointers refer to entities that are gone by now, as do the two player pointers below.
  _formationLeaders.fill(nullptr);
  _paths.deletePaths();
  // The brains that pointed at the rule sets went with the entities.
  _ruleSets.clear();
  _events.clear();
  playerEntityPtr = nullptr;
  playerAircraftPtr = nullptr;
}

void clearCockpitPlayerList() {
  if (CockpitPlayerList* list = UpLink<CockpitPlayerList>::get()) list->clearPlayers();
}

// Does nothing outside a networked session. Player numbers start at 1 and include playerCount.
void ScenarioManager::registerSessionPlayers() {
  CockpitPlayerList* list = UpLink<CockpitPlayerList>::get();
  if (!list || !multiplayerSessionPtr || !multiplayerSessionPtr->isNetworked()) return;
  for (int p = 1; p <= multiplayerSessionPtr->playerCount(); ++p)
    list->addPlayer(multiplayerSessionPtr->getPlayerName(p), p);
}

// The entity map holds plain pointers, so it is emptied once the loader has unloaded the entities.
// Clearing _loaded keeps a second endMission from unloading again.
void ScenarioManager::releaseMissionObjects() {
  // The entities go before the Scene's objects they show and the paths they follow.
  if (MissionLoader* loader = UpLink<MissionLoader>::get()) loader->unloadMission();
  playerEntityPtr = nullptr;
  playerAircraftPtr = nullptr;
  _audio = {};
  _actions = {};
  _entities = {};
  _paths.deletePaths();
  _loaded = false;
  if (MissionScene* scene = UpLink<MissionScene>::get()) scene->removeAllObjects();
}

void ScenarioManager::releaseDbInterface() { _document.reset(); }

namespace {

// Where a run of a scenario event reaches out: the audio, the debriefing and the scripts.
class ManagerEventSink final : public ScenarioEventSink {
 public:
  explicit ManagerEventSink(ScenarioManager& manager) : _manager(manager) {}
  void playAudio(std::int32_t audioId) override { _manager.playAudioItem(audioId); }
  void creditDebriefing(std::int32_t recordId) override { DebriefingUnit::instance().recordScenarioEvent(recordId); }
  // A jump for an entity the scripts do not know is dropped.
  void jump(const ScriptJump& jump) override {
    ScriptWorld* scripts = UpLink<ScriptWorld>::get();
    CEntity* entity = scripts ? scripts->findEntity(jump.target.packed()) : nullptr;
    if (entity) scripts->jumpScripts(*entity, jump.motionEntryId, jump.triggerEntryId);
  }

 private:
  ScenarioManager& _manager;
};

}  // namespace

// A single player or a host runs the jumps, a client does not. Only an event that started here
// (received is 0) is announced, so a received one is not sent round again. An id without an event
// is noted in _evoked but not announced.
void ScenarioManager::evokeScenarioEvent(const std::int32_t* eventId, int received) {
  if (!eventId || *eventId == 0) return;
  appendBounded(_evoked, *eventId);
  ScriptWorld* scripts = UpLink<ScriptWorld>::get();
  const bool networked = scripts && scripts->networkSession();
  ManagerEventSink sink(*this);
  // A client leaves the jumps to the host, whose scripts announce them.
  if (!_events.run(*eventId, !networked || scripts->sessionHost(), sink)) return;
  if (networked && received == 0) scripts->announceScenarioEvent(*eventId);
}

// The document keeps its own pointer to the block after the global is cleared, so the block must
// live until endMission releases the document. A refused start skips the target loop but still
// sets the clock.
MissionStartResult ScenarioManager::startTeamGame(const GameSettingsBlock& block) {
  gameSettingsBlockPtr = &block;
  teamScoreDecision = block.aiPlayers == 0;
  const MissionStartResult result = startMission(666);
  BrainWorld* brains = UpLink<BrainWorld>::get();
  for (int flight = 1; flight <= 4 && result.ok && frmtnMngrPtr; ++flight) {
    const int id = frmtnMngrPtr->getFormationIdByNumber(flight);
    Formation* formation = frmtnMngrPtr->hasFormation(id) ? frmtnMngrPtr->getFormation(id) : nullptr;
    if (!formation) continue;
    CEntity* leader = formation->leader();
    CEntity* target = nullptr;
    // Flights 1 to 4 take slots 0 to 3.
    const std::int32_t role = block.slots[static_cast<std::size_t>(flight - 1)].role;
    if (role == 2 || role == 3) {
      // Bombers and kamikaze flights attack the first hostile object named as a target.
      static constexpr int kTargetTypes[] = {5, 6, 8, 9, 10, 11, 12, 13, 15, 16};
      _entities.forEach([&](std::uint32_t, CEntity* candidate) {
        // The walk cannot stop early, so once a target is found the remaining candidates return
        // here and the first match stands.
        if (target || !candidate || !leader || !brains) return;
        if (!isFreeForAllGame() && !brains->isEnemy(*leader, *candidate)) return;
        const int type = brains->objectTypeOf(*candidate);
        if (std::find(std::begin(kTargetTypes), std::end(kTargetTypes), type) == std::end(kTargetTypes)) return;
        // The whole word must lie within the first 19 characters, so it may begin at index 13 at
        // the latest. The match is case-sensitive.
        if (brains->nameOf(*candidate).substr(0, 19).find("target") != std::string::npos) target = candidate;
      });
    } else {
      // Flights 1 and 2 oppose flight 3, or flight 4 if 3 is missing; flights 3 and 4 oppose
      // flight 1, or else 2.
      const int first = flight <= 2 ? 3 : 1;
      int opposing = frmtnMngrPtr->getFormationIdByNumber(first);
      if (!frmtnMngrPtr->hasFormation(opposing)) opposing = frmtnMngrPtr->getFormationIdByNumber(first + 1);
      if (const Formation* other = frmtnMngrPtr->hasFormation(opposing) ? frmtnMngrPtr->getFormation(opposing) : nullptr)
        target = other->leader();
    }
    // The identity is unpacked from the map key, the reverse of RecordEntityId::packed: key
    // 336003072 gives ObjTyp 5, SeqNm 7 and zero parent words. With no target found it stays all
    // zero, and the brains are given a null target.
    RecordEntityId targetId;
    if (target)
      _entities.forEach([&](std::uint32_t key, CEntity* entity) {
        if (entity != target) return;
        targetId.ObjTyp = key >> 26;
        targetId.SeqNm = (key >> 16) & 1023u;
        targetId.PrntTyp = (key >> 10) & 63u;
        targetId.PrntNum = key & 1023u;
        targetId.key = key;
      });
    formation->setTargetId(1, targetId);
    formation->setTargetId(0, targetId);
    for (CEntity* member : {leader, formation->wingman()})
      if (MBrain* brain = member && brains ? brains->brainOf(*member) : nullptr) brain->setAssignedTarget(target);
  }
  finishGameStart();
  gameSettingsBlockPtr = nullptr;
  return result;
}

// Unlike the team game it assigns no targets to the flights. The block must outlive the document
// here as well.
MissionStartResult ScenarioManager::startFreeForAllGame(const GameSettingsBlock& block) {
  gameSettingsBlockPtr = &block;
  const MissionStartResult result = startMission(777);
  finishGameStart();
  gameSettingsBlockPtr = nullptr;
  return result;
}

MissionStartResult ScenarioManager::startMissionByNumber(int number, int aircraftType) {
  // Set before the start because loadEntities reads it, and put back to 99 afterwards so that
  // later starts do not inherit the choice.
  playerAircraftType = aircraftType;
  const MissionStartResult result = startMission(number);
  // Must follow startMission, which resets the flag to false.
  numberedMission = true;
  finishGameStart();
  playerAircraftType = 99;
  return result;
}

// Also runs after a refused start, where _missionStartTime still has its earlier value.
void ScenarioManager::finishGameStart() {
  selectSimulationClock();
  setMissionStartTime(_missionStartTime);
}

// A camera with no viewed entity answers 1. A viewed entity answers 0 when it is inactive, a
// crater or a parachute, or when no player aircraft is bound.
int ScenarioManager::viewedEntityIsFlyable() const {
  MissionCameras* cameras = UpLink<MissionCameras>::get();
  if (!cameras || !cameras->exist()) return 0;
  CEntity* viewed = cameras->viewedEntity();
  if (!viewed) return 1;
  MissionEntityFacts* facts = UpLink<MissionEntityFacts>::get();
  if (!facts) return 0;
  constexpr std::uint32_t kParachute = 4;
  constexpr std::uint32_t kCrater = 31;
  const EntityFacts f = facts->factsOf(*viewed);
  if (!f.active() || f.objectClass == kCrater || f.objectClass == kParachute || !playerAircraftPtr) return 0;
  return 1;
}

void ScenarioManager::bindPlayerAircraft(CEntity* playerAircraft) {
  playerEntityPtr = playerAircraft;
  playerAircraftPtr = playerAircraft;
}

// The lowest formation number with a leader wins. A leader set on this manager has priority only
// within its own formation, so formation 1 of the formation manager comes before a leader set here
// for formation 2. On failure both player pointers become null.
bool ScenarioManager::bindPlayerAircraft() {
  CEntity* leader = nullptr;
  for (int formation = 1; formation <= 4 && !leader; ++formation) {
    // A leader set on the manager comes first; else the formation manager's.
    leader = formationLeader(formation);
    if (!leader && frmtnMngrPtr) leader = frmtnMngrPtr->getFormationLeader(formation);
  }
  bindPlayerAircraft(leader);
  if (!leader) {
    kov::platform::userNotice("Mission " + std::to_string(_requested) +
                              " has no player aircraft: no formation 1 to 4 has a leader");
    return false;
  }
  if (MissionLoader* loader = UpLink<MissionLoader>::get()) loader->playerBound(leader);
  return true;
}

// The text and the sound are independent, and an item may have either one alone. Ids 0 and -1 and
// unknown ids are ignored.
void ScenarioManager::playAudioItem(std::int32_t audioId) {
  if (audioId == 0 || audioId == -1) return;
  const AudioInfo* item = _audio.find(static_cast<std::uint32_t>(audioId));
  if (!item) return;
  MissionAudio* audio = UpLink<MissionAudio>::get();
  if (!audio) return;
  if (!item->text320.empty()) audio->showMessage(item->text320);
  if (!item->text310.empty()) audio->playSound(item->text310);
}

// The codes match exactly, not as ranges: 565 gives 23 and 570 gives 24, but 566 gives 0.
int ScenarioManager::weaponKindOfType(int code) {
  switch (code) {
    case 500:
    case 510: return 22;
    case 540:
    case 550:
    case 560:
    case 565: return 23;
    case 570:
    case 580:
    case 590:
    case 600:
    case 610:
    case 620:
    case 630:
    case 635: return 24;
    case 640:
    case 650: return 25;
    case 660: return 26;
    default: return 0;
  }
}

// Formations count from 1; a number outside the range is ignored. Passing null removes the leader,
// and bindPlayerAircraft then asks the formation manager.
void ScenarioManager::setFormationLeader(int formation, CEntity* leader) {
  if (formation >= 1 && formation <= kFormations) _formationLeaders[static_cast<std::size_t>(formation - 1)] = leader;
}

CEntity* ScenarioManager::formationLeader(int formation) const {
  return formation >= 1 && formation <= kFormations ? _formationLeaders[static_cast<std::size_t>(formation - 1)]
                                                    : nullptr;
}

// The set stays owned here, and the pointer is valid until the set is replaced or endMission
// clears the map.
BrainRuleSet* ScenarioManager::ruleSet(std::int32_t id) const {
  const auto it = _ruleSets.find(id);
  return it == _ruleSets.end() ? nullptr : it->second.get();
}

// Replacing an id destroys its old set, so no brain may still be using that one. A null set leaves
// the present one in place.
void ScenarioManager::addRuleSet(std::int32_t id, std::unique_ptr<BrainRuleSet> set) {
  if (set) _ruleSets[id] = std::move(set);
}

bool hasGameSettings() { return gameSettingsBlockPtr != nullptr; }
bool isNumberedMission() { return numberedMission; }
bool teamScoreDecides() { return teamScoreDecision; }
// Depends on the mission number and not on the block, so it stays true during play after the block
// pointer is cleared.
bool isTeamGame() { return missionGameKind == 666; }
bool isFreeForAllGame() { return missionGameKind == 777; }
void setMissionGameKind(int missionId) { missionGameKind = missionId; }
// Flights 3 and 4 are team B, as in the choice of opponents in startTeamGame. An entity in no
// formation answers false.
bool isTeamBEntity(const CEntity* entity) {
  const Formation* formation = frmtnMngrPtr && entity ? frmtnMngrPtr->getFormationOf(entity) : nullptr;
  return formation && (formation->getNumber() == 3 || formation->getNumber() == 4);
}
// startMission zeroes both scores and endMission leaves them, so they can be read after the
// mission. Decrementing may take them below zero.
void incTeamAScore() { ++teamA; }
void decTeamAScore() { --teamA; }
void incTeamBScore() { ++teamB; }
void decTeamBScore() { --teamB; }
int teamAScore() { return teamA; }
int teamBScore() { return teamB; }
