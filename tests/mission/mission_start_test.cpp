// The mission start from the files of a world: the aircraft data preparation, the mission
// list, the document's records in the scenario manager, the loading bar, a refused mission,
// the player binding, the debriefing unit's notices and report, and the roster's snapshot.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/sim_world.h"
#include "kernel/uplink.h"
#include "mission/aircraft_database.h"
#include "mission/aircraft_store.h"
#include "mission/mission_entity_facts.h"
#include "mission/mission_roster.h"
#include "mission/scenario_manager.h"
#include "missionwriters/demo_mission_extras.h"
#include "missionwriters/demo_missions.h"
#include "net/multiplayer_session.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/time.h"
#include "brain_world_double.h"
#include "script_world_double.h"
#include "test_folder.h"

namespace {

namespace mw = missionwriters;

std::string readText(const std::filesystem::path& path) { return kov::platform::readFileText(path).value_or("<none>"); }

void writeStored(const std::filesystem::path& folder, std::string_view working, std::string text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  aircraftstore::transform(bytes.data(), bytes.size());
  ASSERT_TRUE(kov::platform::writeFileBytes(folder / aircraftstore::storedName(working), bytes));
}

TEST(AircraftData, EveryWorkingFileIsRewrittenFromItsStoredForm) {
  TestFolder folder("kov-acdata");
  for (std::string_view working : aircraftstore::kWorkingFiles)
    writeStored(folder.path(), working, working == "t.dat" ? std::string() : "data of " + std::string(working));
  // The database exists in another letter case: that file is the one rewritten.
  ASSERT_TRUE(kov::platform::writeFileBytes(folder / "BD.IBX", std::string("old")));
  const AircraftDataResult result = prepareAircraftDatabase(folder.path());
  ASSERT_TRUE(result.ok) << result.file << ": " << result.cause;
  EXPECT_EQ(readText(folder / "BD.IBX"), "data of bd.ibx");
  EXPECT_FALSE(std::filesystem::exists(folder / "bd.ibx") && !std::filesystem::equivalent(folder / "bd.ibx", folder / "BD.IBX"));
  EXPECT_EQ(readText(folder / "130.dat"), "data of 130.dat");
  EXPECT_EQ(readText(folder / "t.dat"), "");  // an empty stored form gives an empty file
}

TEST(AircraftData, AMissingStoredFormLeavesEveryWorkingFileAsItWasAndNamesTheFile) {
  TestFolder folder("kov-acdata");
  for (std::string_view working : aircraftstore::kWorkingFiles)
    if (working != "15.dat") writeStored(folder.path(), working, "new");
  ASSERT_TRUE(kov::platform::writeFileBytes(folder / "bd.ibx", std::string("old")));
  const AircraftDataResult result = prepareAircraftDatabase(folder.path());
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.file.find("15gen.skp"), std::string::npos) << result.file;
  EXPECT_EQ(readText(folder / "bd.ibx"), "old");
  EXPECT_FALSE(std::filesystem::exists(folder / "130.dat"));
}

// The world side of a load: the entities are stand-ins that are only compared, their facts
// kept by the test.
class FakeWorld final : public MissionLoader, public MissionEntityFacts {
 public:
  void startMission() override { ++starts; }
  void unloadMission() override {
    ++unloads;
    facts.clear();
    if (brains) brains->brains.clear();
    _brains.clear();
    _storage.clear();
  }
  CEntity* createMissionEntity(const EntityInfo& info, const ObjectInfo& object,
                               const NumberKeyedMap<WeaponInfo>&) override {
    _storage.push_back(std::make_unique<int>(0));
    auto* entity = reinterpret_cast<CEntity*>(_storage.back().get());
    EntityFacts f;
    f.hasStatus = true;
    f.hasName = true;
    f.status = 1;
    f.controlMode = info.field800Flag ? 1 : 2;
    f.debriefRole = info.field810;
    f.objectClass = static_cast<std::uint32_t>(object.objectType);
    f.typeCode = static_cast<std::uint32_t>(object.model);
    f.side = info.field720;
    f.id = info.entityId;
    f.id.key = (f.id.ObjTyp << 26) | (f.id.SeqNm << 16);
    f.x = info.x;
    f.y = info.y;
    f.z = info.z;
    f.name = info.name;
    facts[entity] = f;
    byName[info.name] = entity;
    order.push_back(entity);
    if (brains) {
      // The brain world knows each entity's brain, side, name and type.
      _brains.push_back(std::make_unique<MBrain>(entity));
      brains->brains[entity] = _brains.back().get();
      brains->sides[entity] = info.field720;
      brains->objectTypes[entity] = object.objectType;
      brains->names[entity] = info.name;
    }
    return entity;
  }
  void addScriptEntry(CEntity& entity, int kind, std::unique_ptr<ScriptEntry> entry) override {
    scriptEntries[&entity].push_back(std::to_string(kind) + ":" + std::to_string(entry->entryId()));
  }
  std::string missionListPath() override { return list; }
  void playerBound(CEntity* aircraft) override { facts[aircraft].controlMode = 3; }
  void setTowersWind(std::int32_t code) override { windCode = code; }

  EntityFacts factsOf(const CEntity& entity) override {
    EntityFacts f = facts[&entity];
    f.x = f.y = f.z = 0.0f;  // the place comes from placeOf
    return f;
  }
  void placeOf(const CEntity& entity, EntityFacts& f) override {
    const EntityFacts& known = facts[&entity];
    f.x = known.x;
    f.y = known.y;
    f.z = known.z;
  }
  bool isFriend(std::int32_t a, std::int32_t b) override { return a == b; }
  std::vector<CEntity*> registeredEntities() override { return order; }
  void switchControl(CEntity& entity, int mode) override { facts[&entity].controlMode = mode; }

  std::string list;
  braintest::RecordingBrainWorld* brains = nullptr;
  std::map<const CEntity*, std::vector<std::string>> scriptEntries;
  std::map<const CEntity*, EntityFacts> facts;
  std::map<std::string, CEntity*> byName;
  std::vector<CEntity*> order;
  int starts = 0, unloads = 0;
  std::int32_t windCode = -99;

 private:
  std::vector<std::unique_ptr<MBrain>> _brains;
  std::vector<std::unique_ptr<int>> _storage;
};

class FakeFormationEntities final : public FormationEntities {
 public:
  explicit FakeFormationEntities(FakeWorld& world) : _world(world) {}
  CEntity* findEntity(const RecordEntityId& id) override {
    for (auto& [entity, f] : _world.facts)
      if (f.id == id) return const_cast<CEntity*>(entity);
    return nullptr;
  }

 private:
  FakeWorld& _world;
};

// The cockpit's score list as the mission side fills it.
class RecordingPlayerList final : public CockpitPlayerList {
 public:
  void clearPlayers() override { entries.clear(); }
  void addPlayer(const std::string& name, int playerNumber) override { entries.emplace_back(name, playerNumber); }
  std::vector<PlayerScoreRow> scoreRows() const override { return rows; }
  std::vector<std::pair<std::string, int>> entries;
  std::vector<PlayerScoreRow> rows;
};

class MissionStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kov::platform::PathService::instance().setRoot(folder.path());
    const std::filesystem::path missions = folder / "Missions";
    std::filesystem::create_directories(missions);
    std::string list;
    for (int number : mw::demoMissionNumbers()) {
      const auto demo = mw::demoMission(number);
      ASSERT_TRUE(demo);
      ASSERT_TRUE(mw::writeMission(missions, mw::demoMissionFile(number), demo->mission, demo->database));
      list += "[" + std::to_string(number) + "]\nMISSION0=" + mw::demoMissionFile(number) + "\n";
    }
    list += "[50]\nMISSION0=Gone.mis\n[666]\nMISSION0=Team.mis\n";
    ASSERT_TRUE(kov::platform::writeFileBytes(folder / "list.ini", list));
    ASSERT_TRUE(kov::platform::writeFileBytes(
        folder / "KOV.ibx", std::string("[Scenario]\nMissionsDirectory=Missions\nScoreFile=score.ini\n")));
    ASSERT_TRUE(kov::platform::writeFileBytes(folder / "score.ini", std::string("[MissBonus]\n311=25\n")));
    releaseProfileTable();
    world.list = (folder / "list.ini").string();
    scnMngrPtr = manager.get();
  }
  void TearDown() override {
    manager.reset();
    releaseProfileTable();
    kov::platform::PathService::instance().setRoot(".");
  }

  TestFolder folder{"kov-start"};
  FakeWorld world;
  FakeFormationEntities formationEntities{world};
  UpLink<MissionLoader>::Scope loaderLink{&world};
  UpLink<MissionEntityFacts>::Scope factsLink{&world};
  UpLink<FormationEntities>::Scope formationLink{&formationEntities};
  std::unique_ptr<ScenarioManager> manager = std::make_unique<ScenarioManager>();
};

TEST_F(MissionStartTest, TheTrainingMissionLoadsItsEntitiesFormationsAndTextsWithTheBarFrom20To100) {
  const MissionStartResult result = manager->startMission(mw::kTakeOffAndCircuit);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_TRUE(manager->loaded());
  // Three entities of the file and the parachutes and craters the document adds.
  EXPECT_EQ(manager->entities().size(), world.order.size());
  EXPECT_GE(world.order.size(), 3u);
  EXPECT_EQ(manager->missionName(), "Take-off and circuit");
  EXPECT_EQ(manager->_missionStartTime, 36000.0);
  EXPECT_EQ(world.windCode, 1);  // the towers hear the mission's wind
  ASSERT_NE(frmtnMngrPtr, nullptr);
  EXPECT_EQ(frmtnMngrPtr->getWaypointCount(1), 4u);
  const std::vector<int>& drawn = manager->progressDrawn();
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn.front(), 20);
  EXPECT_EQ(drawn.back(), 100);
  // The readers' weights add up to 97 when every record kind is there; the mission has no
  // paths, whose 2.5 are missing (the float sum of the shares may end just below 95).
  EXPECT_GE(drawn[drawn.size() - 2], 94);
  EXPECT_LE(drawn[drawn.size() - 2], 95);
  for (std::size_t i = 1; i < drawn.size(); ++i) EXPECT_GT(drawn[i], drawn[i - 1]);
  // The player is the leader of formation 1, where the file puts it.
  ASSERT_TRUE(manager->bindPlayerAircraft());
  EXPECT_EQ(playerAircraftPtr, world.byName["Player1"]);
  EXPECT_EQ(world.facts[playerAircraftPtr].controlMode, 3);
  EXPECT_FLOAT_EQ(world.facts[playerAircraftPtr].z, 59.0f);
  manager->resetForFlight();
  EXPECT_EQ(world.starts, 1);
}

TEST_F(MissionStartTest, ANetworkGameListsEverySessionPlayerForTheCockpitAndTheMissionEndEmptiesTheList) {
  RecordingPlayerList list;
  UpLink<CockpitPlayerList>::Scope listLink{&list};
  MultiplayerSession session;
  MultiplayerSession* saved = multiplayerSessionPtr;
  multiplayerSessionPtr = &session;
  session.setHost(true);
  session.setLocalPlayer(1);
  session.addPlayer(2);
  session.addPlayer(3);
  // A single-player load lists nobody, and empties what an earlier mission left.
  list.entries = {{"stale", 7}};
  ASSERT_TRUE(manager->startMission(mw::kTakeOffAndCircuit).ok);
  EXPECT_TRUE(list.entries.empty());
  session._networked = 1;
  ASSERT_TRUE(manager->startMission(mw::kTakeOffAndCircuit).ok);
  ASSERT_EQ(list.entries.size(), 3u);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(list.entries[static_cast<std::size_t>(p - 1)].second, p);
    EXPECT_EQ(list.entries[static_cast<std::size_t>(p - 1)].first, session.getPlayerName(p));
  }
  manager->endMission();
  EXPECT_TRUE(list.entries.empty());
  session._networked = 0;
  session.setLocalPlayer(0);
  multiplayerSessionPtr = saved;
}

TEST_F(MissionStartTest, EveryDemoMissionBuildsTheEntitiesOfItsFileByKindAndBindsItsPlayer) {
  for (int number : mw::demoMissionNumbers()) {
    // The team game's flights come from the creator's start settings; the e2e test flies it.
    if (number == 666) continue;
    SCOPED_TRACE(number);
    ScenarioDocument doc{DocumentSettings::fromSettingsFile(folder / "Missions")};
    doc.loadMission(number, mw::demoMissionFile(number));
    ASSERT_TRUE(doc.loadResult().ok) << doc.loadResult().message();
    std::map<std::uint32_t, int> expected;
    EntityInfo info;
    for (int i = 0; i < doc.getNoOfEntities(); ++i)
      if ((i == 0 ? doc.getFirstEntity(info, 99) : doc.getNextEntity(info, 99)) != 0) ++expected[info.entityId.ObjTyp];
    ASSERT_TRUE(manager->startMission(number).ok);
    std::map<std::uint32_t, int> built;
    manager->entities().forEach([&](std::uint32_t, CEntity* e) { ++built[world.facts[e].id.ObjTyp]; });
    EXPECT_EQ(built, expected);
    ASSERT_TRUE(manager->bindPlayerAircraft());
    EXPECT_EQ(world.facts[playerAircraftPtr].name, "Player1");
  }
}

TEST_F(MissionStartTest, AMissionThatCannotBeLoadedIsRefusedAndLeavesNothingLoaded) {
  for (int number : {50, 999}) {
    SCOPED_TRACE(number);
    const MissionStartResult result = manager->startMission(number);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.message.empty());
    EXPECT_FALSE(manager->loaded());
    EXPECT_EQ(manager->getDbInterface(), nullptr);
    EXPECT_EQ(frmtnMngrPtr, nullptr);
    EXPECT_TRUE(world.order.empty());
    // Nothing to fly: the player binding refuses the start.
    EXPECT_FALSE(manager->bindPlayerAircraft());
    EXPECT_EQ(playerAircraftPtr, nullptr);
  }
}

TEST_F(MissionStartTest, EndingTwiceIsSafeAndTheNextMissionStartsFromNothing) {
  ASSERT_TRUE(manager->startMission(mw::kTakeOffAndCircuit).ok);
  manager->releaseDbInterface();  // the flight window opened
  manager->endMission();
  manager->endMission();
  EXPECT_EQ(world.unloads, 1);
  EXPECT_FALSE(manager->loaded());
  EXPECT_EQ(manager->entities().size(), 0u);
  EXPECT_EQ(frmtnMngrPtr, nullptr);
  EXPECT_EQ(manager->paths().size(), 0u);
  ASSERT_TRUE(manager->startMission(1).ok);
  ASSERT_TRUE(manager->startMission(mw::kTakeOffAndCircuit).ok);
  EXPECT_EQ(world.unloads, 2);  // the second start ended the first mission
  EXPECT_EQ(manager->missionName(), "Take-off and circuit");
}

// The Scene's side of a mission, with what the world had built when it heard of it.
class BuildWatchingScene final : public MissionScene {
 public:
  explicit BuildWatchingScene(const FakeWorld& world) : _world(world) {}
  void resetMissionState() override { note("reset"); }
  void loadBuiltInObjects() override {}
  void unloadBuiltInObjects() override {}
  void removeAllObjects() override { note("remove"); }
  void missionLoaded() override { note("loaded"); }
  std::vector<std::string> calls;

 private:
  void note(const char* call) {
    calls.push_back(std::string(call) + " built " + std::to_string(_world.facts.size()) + " started " +
                    std::to_string(_world.starts) + " unloaded " + std::to_string(_world.unloads));
  }
  const FakeWorld& _world;
};

TEST_F(MissionStartTest, TheSceneIsResetBeforeTheBuildHearsOfItAfterAndLosesItsObjectsAfterTheEntities) {
  BuildWatchingScene scene(world);
  UpLink<MissionScene>::Scope sceneLink(&scene);
  ASSERT_TRUE(manager->startMission(1).ok);
  const std::string built = std::to_string(world.facts.size());
  manager->resetForFlight();
  manager->endMission();
  EXPECT_EQ(scene.calls, (std::vector<std::string>{"reset built 0 started 0 unloaded 0",
                                                   "loaded built " + built + " started 0 unloaded 0",
                                                   "remove built 0 started 1 unloaded 1"}));
}

// A mission start with brains: every entity gets its brain, and the brain world knows it.
class BrainMissionStartTest : public MissionStartTest {
 protected:
  void SetUp() override {
    MissionStartTest::SetUp();
    world.brains = &brains;
  }
  braintest::RecordingBrainWorld brains;
  UpLink<BrainWorld>::Scope brainLink{&brains};
};

TEST_F(BrainMissionStartTest, ADemoMissionsBrainsAndRuleSetsComeFromItsFile) {
  ASSERT_TRUE(manager->startMission(401).ok);  // patrol with a wingman against two bandits
  for (int id = 1; id <= 7; ++id) EXPECT_NE(manager->ruleSet(id), nullptr) << id;
  EXPECT_EQ(manager->ruleSet(8), nullptr);
  const auto rulesOf = [&](const std::string& name) { return brains.brains.at(world.byName.at(name))->defaultRules(); };
  EXPECT_EQ(rulesOf("Bandit 1"), manager->ruleSet(1));
  // The wingman on the runway starts on the rules that take it off (6), not the wingman's (4).
  EXPECT_EQ(rulesOf("Player2"), manager->ruleSet(6));
  EXPECT_EQ(rulesOf("Player1"), nullptr);
  // The fighter's rules in file order: find an aircraft (and go on), the gun, the missile,
  // the route.
  std::vector<std::int32_t> priorities;
  for (const BrainRule* r = manager->ruleSet(1)->first.get(); r; r = r->next.get()) {
    priorities.push_back(r->priority);
    EXPECT_NE(r->condition, nullptr);
    EXPECT_NE(r->actions, nullptr);
  }
  EXPECT_EQ(priorities, (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(manager->ruleSet(1)->first->fallThrough, 1);
}

TEST_F(BrainMissionStartTest, AScenarioEventOfANetworkGameIsAnnouncedOnceAndNotPassedOn) {
  braintest::RecordingScriptWorld scripts;
  scripts.networked = true;
  UpLink<ScriptWorld>::Scope scriptLink{&scripts};
  ASSERT_TRUE(manager->startMission(323).ok);  // its convoy moves on event 1
  const std::int32_t id = 1, unknown = 77;
  manager->evokeScenarioEvent(&id, 0);
  manager->evokeScenarioEvent(&id, 1);
  manager->evokeScenarioEvent(&unknown, 0);
  EXPECT_EQ(scripts.log, std::vector<std::string>{"announce 1"});
}

TEST_F(BrainMissionStartTest, NumberedAndFreeForAllStartsSetTheirFlags) {
  ASSERT_TRUE(manager->startMissionByNumber(401, 6).ok);
  EXPECT_TRUE(isNumberedMission());
  EXPECT_EQ(manager->playerAircraftType, 99);
  GameSettingsBlock block;
  block.freeForAll = true;
  for (auto& slot : block.slots) slot.state = 2;
  ASSERT_TRUE(manager->startFreeForAllGame(block).ok);
  EXPECT_FALSE(hasGameSettings());
  EXPECT_TRUE(isFreeForAllGame());
  EXPECT_FALSE(isNumberedMission());
}

mw::Object teamEntity(std::int32_t id, const std::string& name, std::int32_t object, std::int32_t side, float x) {
  mw::Object e = mw::record(missionformat::classname::kEntitiesItem, id);
  e.texts[{700, 0}] = name;
  e.ints[{710, 0}] = object;
  e.ints[{720, 0}] = side;
  e.ints[{740, 0}] = static_cast<std::int32_t>(x);
  e.ints[{750, 0}] = 500000;
  e.ints[{760, 0}] = 1000;
  return e;
}

// A team game of four one-ship flights, two a side (flights 1 and 2 blue, 3 and 4 red),
// and two objects of side 1 for the bombers.
class TeamGameStartTest : public BrainMissionStartTest {
 protected:
  void SetUp() override {
    BrainMissionStartTest::SetUp();
    writeTeamMission();
  }
  void writeTeamMission() {
    auto team = mw::demoMission(311);
    ASSERT_TRUE(team);
    // The flights the players lead; the game settings put each player at its flight's head.
    team->mission.parts[mw::Part::kFormation].elements.clear();
    for (std::int32_t flight = 1; flight <= 4; ++flight) {
      mw::Object f = mw::record(missionformat::classname::kFormationItem, flight);
      f.ints[{1010, 0}] = flight;
      team->mission.parts[mw::Part::kFormation].elements.push_back(f);
    }
    team->mission.parts[mw::Part::kEntities].elements = {
        teamEntity(1, "Player1", 1, 1, 300000), teamEntity(2, "Player2", 1, 1, 301000),
        teamEntity(3, "Player3", 1, 2, 302000), teamEntity(4, "Player4", 1, 2, 303000),
        teamEntity(5, "Target hangar", 6, 1, 304000), teamEntity(6, "a target truck", 2, 1, 305000)};
    // The slots' aircraft type 1 is the object named "F16": the demo's Viper.
    for (mw::Object& o : team->database.parts[mw::Part::kObjects].elements)
      if (o.id == 1) o.texts[{1300, 0}] = "F16";
    ASSERT_TRUE(mw::writeMission(folder / "Missions", "Team.mis", team->mission, team->database));
  }
  // aiPlayers 0: the team counters decide the game.
  static GameSettingsBlock teamBlock(std::int32_t aiPlayers) {
    GameSettingsBlock block;
    block.teamGame = true;
    block.aiPlayers = aiPlayers;
    for (int i = 0; i < 4; ++i) {
      block.slots[static_cast<std::size_t>(i)].state = 1;
      block.slots[static_cast<std::size_t>(i)].aircraftType = 1;
    }
    block.slots[3].role = 2;  // flight 4 bombs
    return block;
  }
};

TEST_F(TeamGameStartTest, ATeamGameGivesEachFlightItsTarget) {
  const GameSettingsBlock block = teamBlock(0);
  ASSERT_TRUE(manager->startTeamGame(block).ok);
  for (const char* name : {"Player1", "Player2", "Player3", "Player4", "a target truck"})
    ASSERT_TRUE(world.byName.count(name)) << name;
  EXPECT_FALSE(hasGameSettings());
  EXPECT_TRUE(teamScoreDecides());
  const auto assigned = [&](const std::string& name) { return brains.brains.at(world.byName.at(name))->assignedTarget(); };
  EXPECT_EQ(assigned("Player1"), world.byName.at("Player3"));
  EXPECT_EQ(assigned("Player2"), world.byName.at("Player3"));
  EXPECT_EQ(assigned("Player3"), world.byName.at("Player1"));
  EXPECT_EQ(assigned("Player4"), world.byName.at("a target truck"));
}

TEST_F(TeamGameStartTest, TheScoreBoardGreetsThePlayerByTheWinningTeamAndListsThePlayersScores) {
  struct Case {
    const char* what;
    std::int32_t aiPlayers;
    int teamA, teamB;
    const char* player;
    const char* text;
    std::uint32_t result;
  };
  const Case cases[] = {
      {"blue ahead, a blue player", 0, 2, 1, "Player1", "Congratulations, blue team won.\n\n\n\n", 1},
      {"blue ahead, a red player", 0, 2, 1, "Player3", "Too bad, blue team won.\n\n\n\n", 0},
      {"red ahead, a red player", 0, 0, 1, "Player4", "Congratulations, red team won.\n\n\n\n", 1},
      {"red ahead, a blue player", 0, 0, 1, "Player2", "Too bad, red team won.\n\n\n\n", 0},
      // With AI players the counters do not count: the mission's passed flag (not passed) does.
      {"AI players, blue ahead", 1, 2, 0, "Player1", "Too bad, red team won.\n\n\n\n", 0},
      {"AI players, blue ahead, a red player", 1, 2, 0, "Player3", "Congratulations, red team won.\n\n\n\n", 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(manager->startTeamGame(teamBlock(c.aiPlayers)).ok) << c.what;
    for (int i = 0; i < c.teamA; ++i) incTeamAScore();
    for (int i = 0; i < c.teamB; ++i) incTeamBScore();
    playerAircraftPtr = world.byName.at(c.player);
    DebriefingUnit& unit = DebriefingUnit::instance();
    unit.buildScoreBoard();
    EXPECT_EQ(std::string(unit.getResults().resultText.data()), c.text) << c.what;
    EXPECT_EQ(unit.getResults().result, c.result) << c.what;
    // Even counters draw the game, and the result stays as it was.
    if (c.aiPlayers == 0 && c.result == 1) {
      while (teamAScore() < teamBScore()) incTeamAScore();
      while (teamBScore() < teamAScore()) incTeamBScore();
      unit.buildScoreBoard();
      EXPECT_STREQ(unit.getResults().resultText.data(), "Red team/Blue team draw.\n\n\n\n") << c.what;
      EXPECT_EQ(unit.getResults().result, 1u) << c.what;
    }
  }
  // The players' rows follow, outside a network game too once the list has rows; a
  // free-for-all game shows the board alone.
  RecordingPlayerList list;
  list.rows = {{"Ace", 3, 1}, {"Bee", 0, 2}};
  UpLink<CockpitPlayerList>::Scope listLink{&list};
  DebriefingUnit& unit = DebriefingUnit::instance();
  unit.buildScoreBoard();
  EXPECT_STREQ(
      unit.getResults().resultText.data(),
      "Congratulations, red team won.\n\n\n\nScore board:\n\nAce Kills: 3 losses: 1\n\nBee Kills: 0 losses: 2\n\n");
  setMissionGameKind(777);
  unit.buildScoreBoard();
  EXPECT_STREQ(unit.getResults().resultText.data(),
               "Score board:\n\nAce Kills: 3 losses: 1\n\nBee Kills: 0 losses: 2\n\n");
  setMissionGameKind(0);
}

TEST(ScenarioManagerKinds, WeaponTypeCodesMapToTheirWeaponKinds) {
  const std::pair<int, int> cases[] = {{500, 22}, {565, 23}, {635, 24}, {650, 25}, {660, 26}, {520, 0}};
  for (const auto& [code, kind] : cases) EXPECT_EQ(ScenarioManager::weaponKindOfType(code), kind) << code;
}

// The debriefing of the training mission: the test plays the entities going out.
class DebriefingTest : public MissionStartTest {
 protected:
  void SetUp() override {
    MissionStartTest::SetUp();
    ASSERT_TRUE(manager->startMission(mw::kTakeOffAndCircuit).ok);
    ASSERT_TRUE(manager->bindPlayerAircraft());
  }
  void destroy(const std::string& name) {
    CEntity* entity = world.byName.at(name);
    world.facts[entity].status = 4;
    DebriefingUnit::instance().onEntityOut(entity);
  }
};

TEST_F(DebriefingTest, LosingAProtectedEntityFailsOnceAndTheReportCountsTheLossWithTheNegativeHalfBonus) {
  DebriefingUnit& unit = DebriefingUnit::instance();
  EXPECT_FALSE(unit.failed());
  destroy("Tower");
  EXPECT_TRUE(unit.failed());
  EXPECT_FALSE(unit.passed());
  // Out twice (an ejection, then the crash) counts once.
  destroy("Tower");
  destroy("Hangar");
  unit.recordScenarioEvent(1);
  unit.recordScenarioEvent(1);
  manager->endMission();
  const DebriefResults& r = unit.getResults();
  EXPECT_EQ(r.result, 0u);
  EXPECT_EQ(r.bonus, -12);
  EXPECT_STREQ(r.resultText.data(), "Training failed.");
  EXPECT_EQ(r.losses[0].objectClass, 12u);
  EXPECT_EQ(r.losses[1].objectClass, 12u);
  EXPECT_EQ(r.losses[2].objectClass, 0u);
  EXPECT_EQ(r.kills[0].objectClass, 0u);  // losses are not written over the kills
  EXPECT_STREQ(r.reportText.data(), "\n\nThe circuit is flown.");  // reported once
}

TEST_F(DebriefingTest, AnUnknownDebriefingIdAddsNothingAndThePassedMissionEarnsTheWholeBonus) {
  DebriefingUnit& unit = DebriefingUnit::instance();
  unit.recordScenarioEvent(77);
  unit.recordScenarioEvent(nullptr);
  EXPECT_TRUE(unit.passedReport().empty());
  EXPECT_EQ(DebriefingUnit::missionBonus(311), 25);
  EXPECT_EQ(DebriefingUnit::missionBonus(312), 0);
}

// Every demo mission with targets is won once they are all out and lost with its player;
// each report carries the file's own text. A mission without targets is only lost.
TEST_F(MissionStartTest, EveryDemoMissionIsWonByItsTargetsOutAndLostWithItsPlayer) {
  for (int number : mw::demoMissionNumbers()) {
    // The team game flies the creator's flights (e2e); the free-for-all ends with its score
    // board, neither won nor lost.
    if (number == 666 || number == mw::kFreeForAll) continue;
    SCOPED_TRACE(number);
    for (const bool win : {true, false}) {
      ASSERT_TRUE(manager->startMission(number).ok);
      ASSERT_TRUE(manager->bindPlayerAircraft());
      // Each start makes the mission's own unit.
      DebriefingUnit& unit = DebriefingUnit::instance();
      const auto out = [&](CEntity* entity) {
        world.facts[entity].status = 4;
        unit.onEntityOut(entity);
      };
      std::vector<CEntity*> targets;
      manager->entities().forEach([&](std::uint32_t, CEntity* entity) {
        if (world.facts[entity].debriefRole == 1) targets.push_back(entity);
      });
      EXPECT_EQ(unit.targetsRemaining(), static_cast<int>(targets.size()));
      if (win) {
        if (targets.empty()) continue;
        for (CEntity* target : targets) out(target);
        EXPECT_TRUE(unit.passedInFlight());
      } else {
        out(playerAircraftPtr);
        EXPECT_TRUE(unit.failed());
        // Targets lost after the loss do not turn it into a pass.
        for (CEntity* target : targets) out(target);
        EXPECT_FALSE(unit.passedInFlight());
      }
      const std::string expected = win ? unit.passText() : unit.failText();
      manager->endMission();
      const DebriefResults& r = unit.getResults();
      EXPECT_EQ(r.result, win ? 1u : 0u);
      EXPECT_EQ(std::string(r.resultText.data()), expected);
      EXPECT_FALSE(expected.empty());
    }
  }
}

// The game events the simulation posts, by code and the time they ran at.
class RecordingSimWorld final : public SimWorld {
 public:
  int handleGameEvent(SimUnit&, int code, const std::int32_t*) override {
    events.emplace_back(code, currentSimTime());
    return 0;
  }
  void createWorldManagers(SimUnit&) override {}
  void destroyWorldManagers(SimUnit&) override {}
  void afterStep(const SimTime&) override {}
  std::vector<std::pair<int, SimTime>> events;
};

class RecordingAudio final : public MissionAudio {
 public:
  void showMessage(const std::string& text) override { heard.push_back("text " + text); }
  void playSound(const std::string& file) override { heard.push_back("sound " + file); }
  std::vector<std::string> heard;
};

// The debriefing's notices on a running simulation.
class DebriefingNoticeTest : public MissionStartTest {
 protected:
  void SetUp() override {
    MissionStartTest::SetUp();
    realTime.start();
    realTimeSourcePtr = &realTime;
    sim = std::make_unique<SimUnit>();
    simUnitPtr = sim.get();
    sim->run();
    ASSERT_TRUE(manager->startMission(mw::kGunnery).ok);
    ASSERT_TRUE(manager->bindPlayerAircraft());
    targets = {};
    for (const auto& [entity, f] : world.facts)
      if (f.debriefRole == 1) targets.push_back(const_cast<CEntity*>(entity));
  }
  void TearDown() override {
    manager->endMission();
    sim.reset();
    simUnitPtr = nullptr;
    realTimeSourcePtr = nullptr;
    MissionStartTest::TearDown();
  }
  void run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10.0); ++i) {
      clock.advanceMicroseconds(100000);
      sim->step();
    }
  }
  void out(CEntity* entity) {
    world.facts[entity].status = 4;
    DebriefingUnit::instance().onEntityOut(entity);
  }
  std::vector<int> codes() const {
    std::vector<int> c;
    for (const auto& [code, time] : simWorld.events)
      if (code >= 128 && code <= 130) c.push_back(code);
    return c;
  }

  kov::platform::ManualTimeSource clock{1'000'000'000};
  kov::platform::ScopedTimeSource scopedClock{clock};
  RealTimeSource realTime;
  RecordingSimWorld simWorld;
  UpLink<SimWorld>::Scope simWorldLink{&simWorld};
  RecordingAudio audio;
  UpLink<MissionAudio>::Scope audioLink{&audio};
  std::unique_ptr<SimUnit> sim;
  std::vector<CEntity*> targets;
};

TEST_F(DebriefingNoticeTest, TheLastTargetPassesTheMissionAndPosts128TenSecondsLater) {
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(DebriefingUnit::instance().targetsRemaining(), 3);
  out(targets[0]);
  out(targets[1]);
  out(targets[1]);  // out twice counts once
  EXPECT_FALSE(DebriefingUnit::instance().passed());
  run(1.0);
  const SimTime passedAt = currentSimTime();
  out(targets[2]);
  EXPECT_TRUE(DebriefingUnit::instance().passedInFlight());
  // The in-flight pass call is heard.
  EXPECT_EQ(audio.heard, (std::vector<std::string>{"text All targets destroyed.", "sound Sound\\Passed.wav"}));
  run(9.5);
  EXPECT_TRUE(codes().empty());
  run(1.0);
  ASSERT_EQ(codes(), std::vector<int>{128});
  EXPECT_NEAR(simWorld.events.back().second - passedAt, 10.0, 0.15);
  manager->endMission();
  const DebriefResults& r = DebriefingUnit::instance().getResults();
  EXPECT_EQ(r.result, 1u);
  EXPECT_STREQ(r.resultText.data(), "All trucks destroyed.");
  EXPECT_EQ(r.kills[2].typeCode, 10u);  // three trucks killed
  EXPECT_EQ(r.losses[0].typeCode, 0u);
}

TEST_F(DebriefingNoticeTest, ThePlayerLostPosts129AndANoticeOfAnEndedMissionNeverRuns) {
  out(playerAircraftPtr);
  EXPECT_TRUE(DebriefingUnit::instance().failed());
  EXPECT_EQ(audio.heard.size(), 2u);  // the fail call
  // Ids 0, -1 and ids the mission has no item for play nothing.
  for (std::int32_t none : {0, -1, 77}) manager->playAudioItem(none);
  EXPECT_EQ(audio.heard.size(), 2u);
  run(3.0);
  // The next mission starts before the notice is due: it never reaches that mission.
  ASSERT_TRUE(manager->startMission(mw::kTakeOffAndCircuit).ok);
  run(15.0);
  EXPECT_TRUE(codes().empty());
  // In the new mission the loss of its player posts 129 and, no flight being left, 130.
  ASSERT_TRUE(manager->bindPlayerAircraft());
  out(playerAircraftPtr);
  run(11.0);
  EXPECT_EQ(codes(), (std::vector<int>{130, 129}));
}

TEST_F(DebriefingNoticeTest, InATeamGameWithoutARevivalLimitThePlayersLossIsNoGameOver) {
  setMissionGameKind(666);
  out(playerAircraftPtr);
  run(6.0);
  EXPECT_FALSE(DebriefingUnit::instance().gameOver());
  setMissionGameKind(0);
  for (int code : codes()) EXPECT_NE(code, 130);
}

TEST_F(MissionStartTest, TheRosterShowsTheFormationsWaypointsAndTheMapObjects) {
  ASSERT_TRUE(manager->startMission(mw::kTakeOffAndCircuit).ok);
  ASSERT_TRUE(manager->bindPlayerAircraft());
  MissionRoster& roster = MissionRoster::instance();
  roster.refresh();
  EXPECT_EQ(roster.playerFlightNumber(), 1);
  EXPECT_STREQ(roster.missionName(), "Take-off and circuit");
  const RosterFormation& flight = roster.formations()[1];
  EXPECT_TRUE(flight.used);
  EXPECT_EQ(flight.waypointCount, 4);
  EXPECT_STREQ(flight.waypoints[3].name.data(), "Final");
  // The player aircraft, the tower and the hangar are on the map (parachutes are not).
  const int player = roster.findMapObject(world.facts[playerAircraftPtr].id.key);
  ASSERT_GE(player, 0);
  const MapObject& m = roster.mapObjects()[static_cast<std::size_t>(player)];
  EXPECT_EQ(m.category, 1);
  EXPECT_TRUE(m.activeLeader);
  EXPECT_FLOAT_EQ(m.z, 59.0f);  // the height, not x again
  EXPECT_EQ(roster.findMapObject(0xDEADBEEF), -1);
  // Its leader destroyed, the flight leaves its slot free.
  world.facts[playerAircraftPtr].status = 5;
  roster.refresh();
  EXPECT_FALSE(roster.formations()[1].used);
}

// A mission whose only formation has the id 77: the player binding finds no leader among
// formations 1 to 4 and refuses the start, while the roster shows the formation by its
// flight number whatever its id.
TEST_F(MissionStartTest, AFormationOutsideIds1To4BindsNoPlayerButIsOnTheRoster) {
  auto mission = mw::demoMission(mw::kTakeOffAndCircuit);
  ASSERT_TRUE(mission);
  mission->mission.parts[mw::Part::kFormation].elements.front().id = 77;
  ASSERT_TRUE(mw::writeMission(folder / "Missions", "Custom.mis", mission->mission, mission->database));
  ASSERT_TRUE(kov::platform::writeFileBytes(folder / "list.ini", std::string("[60]\nMISSION0=Custom.mis\n")));
  ASSERT_TRUE(manager->startMission(60).ok);
  EXPECT_FALSE(manager->bindPlayerAircraft());
  EXPECT_EQ(playerAircraftPtr, nullptr);
  EXPECT_EQ(playerEntityPtr, nullptr);
  MissionRoster& roster = MissionRoster::instance();
  roster.refresh();
  EXPECT_TRUE(roster.formations()[1].used);
  EXPECT_EQ(roster.formations()[1].waypointCount, 4);
}

TEST(MissionRosterTables, ThreatRangesAndCategories) {
  EXPECT_EQ(MissionRoster::threatRangeOf(8, 320), 22248.0f);
  EXPECT_EQ(MissionRoster::threatRangeOf(8, 330), 0.0f);
  EXPECT_EQ(MissionRoster::threatRangeOf(9, 290), 0.0f);
  EXPECT_EQ(MissionRoster::categoryOf(28), 1);
  EXPECT_EQ(MissionRoster::categoryOf(10), 6);
  EXPECT_EQ(MissionRoster::categoryOf(31), 0);
}

}  // namespace

// The cameras as the mission side sees them: what the current camera follows, and every
// request made of them.
class FakeCameras final : public MissionCameras {
 public:
  bool exist() override { return true; }
  CEntity* viewedEntity() override { return viewed; }
  void viewFromCockpit() override { ++cockpitViews; }
  void flyByView(CEntity& entity) override { flownBy = &entity; }
  void showExterior(CEntity& entity) override { exteriors.push_back(&entity); }

  CEntity* viewed = nullptr;
  int cockpitViews = 0;
  CEntity* flownBy = nullptr;
  std::vector<CEntity*> exteriors;
};

class RosterSeatTest : public MissionStartTest {
 protected:
  void SetUp() override {
    MissionStartTest::SetUp();
    ASSERT_TRUE(manager->startMission(mw::kTakeOffAndCircuit).ok);
    ASSERT_TRUE(manager->bindPlayerAircraft());
    player = playerAircraftPtr;
    // Another entity of the mission, flown by its brain.
    for (CEntity* e : world.order)
      if (e != player) other = e;
    ASSERT_NE(other, nullptr);
    world.facts[other].controlMode = 1;
    MissionRoster::instance().reset();
  }
  FakeCameras cameras;
  UpLink<MissionCameras>::Scope camerasLink{&cameras};
  CEntity* player = nullptr;
  CEntity* other = nullptr;
};

TEST_F(RosterSeatTest, TheFlightGoesOnOnlyFromAFlyableViewedEntity) {
  EXPECT_EQ(manager->viewedEntityIsFlyable(), 1);  // the camera follows nothing
  cameras.viewed = player;
  EXPECT_EQ(manager->viewedEntityIsFlyable(), 1);
  struct Case {
    std::uint32_t objectClass;
    int status, controlMode, flyable;
  };
  const Case cases[] = {{4, 1, 1, 0}, {31, 1, 1, 0}, {2, 4, 1, 0}, {2, 5, 1, 0}, {2, 1, 0, 0}, {2, 1, 1, 1}};
  cameras.viewed = other;
  for (const Case& c : cases) {
    world.facts[other].objectClass = c.objectClass;
    world.facts[other].status = c.status;
    world.facts[other].controlMode = c.controlMode;
    EXPECT_EQ(manager->viewedEntityIsFlyable(), c.flyable) << c.objectClass << " " << c.status << " " << c.controlMode;
  }
  playerAircraftPtr = nullptr;
  EXPECT_EQ(manager->viewedEntityIsFlyable(), 0);
  playerAircraftPtr = player;
  UpLink<MissionCameras>::Scope none{nullptr};
  EXPECT_EQ(manager->viewedEntityIsFlyable(), 0);
}

TEST_F(RosterSeatTest, TakingASeatHandsThePreviousAircraftToItsBrain) {
  MissionRoster& roster = MissionRoster::instance();
  // The player's own seat changes no control mode but still sets the view.
  roster.takeSeat(world.facts[player].id);
  EXPECT_EQ(world.facts[player].controlMode, 3);
  EXPECT_EQ(cameras.cockpitViews, 1);
  roster.takeSeat(world.facts[other].id);
  EXPECT_EQ(world.facts[other].controlMode, 3);
  EXPECT_EQ(world.facts[player].controlMode, 1);
  EXPECT_EQ(roster.previousPlayerAircraft(), player);
  EXPECT_EQ(cameras.cockpitViews, 2);
  // An identity that names nothing does nothing.
  RecordEntityId nobody;
  nobody.SeqNm = 999;
  roster.takeSeat(nobody);
  EXPECT_EQ(cameras.cockpitViews, 2);
}

TEST_F(RosterSeatTest, FocusingAMapObjectFliesByItAndShowsItAndThePlayerFromOutside) {
  MissionRoster& roster = MissionRoster::instance();
  roster.focusMapObject(world.facts[other].id);
  EXPECT_EQ(cameras.flownBy, other);
  EXPECT_EQ(cameras.exteriors, (std::vector<CEntity*>{other, player}));
  // The player's flight focuses its active member: the leader, here the player.
  cameras.exteriors.clear();
  roster.focusFlight(1);
  EXPECT_EQ(cameras.flownBy, player);
  EXPECT_EQ(cameras.exteriors, (std::vector<CEntity*>{player}));
  roster.focusFlight(42);  // no such flight
  EXPECT_EQ(cameras.flownBy, player);
}

// In a network game the used formation slots hand their leader and wingman to the
// session's seats, slot 1's leader to seat 0; outside one nothing is bound.
TEST_F(RosterSeatTest, ANetworkGameSeatsTheFormationsLeaders) {
  MultiplayerSession session;
  multiplayerSessionPtr = &session;
  MissionRoster& roster = MissionRoster::instance();
  roster.refresh();
  roster.sendSeatAssignments();
  EXPECT_EQ(session.seat(0).aircraftKey, 0u);
  session.setNetworked(true);
  roster.sendSeatAssignments();
  const RecordEntityId& id = world.facts[player].id;
  EXPECT_EQ(session.seat(0).aircraftKey, (id.ObjTyp << 26) | (id.SeqNm << 16) | (id.PrntTyp << 10) | id.PrntNum);
  EXPECT_EQ(session.seat(1).aircraftKey, 0u);  // the flight has no wingman
  session.setNetworked(false);
  multiplayerSessionPtr = nullptr;
}
