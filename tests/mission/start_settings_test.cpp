// A mission started with a game-settings block: the SAM and AAA filters, the player slots
// (model, brain, formation place, start pose), the formations per slot state, the team
// waypoints and the home-airfield files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mission/scenario_document.h"
#include "missionwriters/mission_writer.h"
#include "test_folder.h"

namespace {

namespace mw = missionwriters;
namespace cn = missionformat::classname;

// The name goes to index 0 of the text field given. The caller passes the field number because it
// differs by class: 700 for entities, 1300 for objects, 500 for brains.
mw::Object named(const char* cls, std::int32_t id, std::uint32_t field, const std::string& name) {
  mw::Object o = mw::record(cls, id);
  o.texts[{field, 0}] = name;
  return o;
}

// Sites Sam1..Sam3 and Aaa1..Aaa3, the players 1 to 4 with a wingman each, and a flight
// per player.
struct SlotMission {
  mw::MissionFile mission = mw::emptyMission(9, "slots.odb");
  mw::ObjectDatabase database = mw::emptyDatabase();
  SlotMission() {
    // The slot test expects these ids back: 2 for "F15" and 3 for "mig29". The spelling here
    // differs in case from the names in the block, so a lookup that minds case would fail.
    database.parts[mw::Part::kObjects].elements = {named(cn::kObjectsItem, 1, 1300, "site"),
                                                   named(cn::kObjectsItem, 2, 1300, "f15"),
                                                   named(cn::kObjectsItem, 3, 1300, "MIG29")};
    database.parts[mw::Part::kBrain].elements = {named(cn::kBrainItem, 1, 500, "aa leader"),
                                                 named(cn::kBrainItem, 2, 500, "AA wing")};
    mission.parts[mw::Part::kMisc].elements = {named(cn::kMiscItem, 1, 1100, "slots")};
    auto& entities = mission.parts[mw::Part::kEntities].elements;
    std::int32_t id = 1;
    for (const char* site : {"Sam", "Aaa"})
      for (int n = 1; n <= 3; ++n) {
        // Ids run on over both loops: 1 to 3 are the Sam sites, 4 to 6 the Aaa sites, then 7 and 8
        // Player1 and Player1w, up to 14 for Player4w. The order matters, as the slot test skips
        // the first six names.
        mw::Object e = named(cn::kEntitiesItem, id++, 700, site + std::to_string(n));
        e.ints[{710, 0}] = 1;
        entities.push_back(e);
      }
    for (int p = 1; p <= 4; ++p)
      for (const char* suffix : {"", "w"}) {
        mw::Object e = named(cn::kEntitiesItem, id++, 700, "Player" + std::to_string(p) + suffix);
        e.ints[{710, 0}] = 1;
        // Under a block this height gives way to the start pose. It shows again with freeForAll,
        // where the altitude test expects 100 + 3333.
        e.ints[{760, 0}] = 100;
        entities.push_back(e);
      }
    for (int f = 1; f <= 4; ++f) {
      // Flight f has the id 10 + f, so the waypoint test asks for the formations 11, 12 and 13.
      mw::Object formation = named(cn::kFormationItem, 10 + f, 1000, "flight");
      formation.ints[{1010, 0}] = f;
      formation.ints[{1050, 0}] = 5 + 2 * f;  // cleared by the load under a block
      formation.rows = {{1, 0, 0, 0, 0, 0}};
      mission.parts[mw::Part::kFormation].elements.push_back(formation);
    }
  }
};

// Loads the slot mission under a block. The document keeps the pointer to the block, so a test can
// change a setting after the load and the next walk over the entities follows it. The block is
// declared before the document and so outlives it.
struct Slots {
  TestFolder folder{"kov-slots"};
  GameSettingsBlock block;
  ScenarioDocument doc{DocumentSettings{folder.path()}};
  Slots() {
    // A local is enough: the mission is written to the folder and the document reads it from
    // there.
    SlotMission m;
    EXPECT_TRUE(mw::writeMission(folder.path(), "slots.mis", m.mission, m.database));
    for (auto& s : block.slots) {
      // State 2 is a player with a wingman, 1 a player alone and 0 an empty slot.
      s.state = 2;
      s.aircraftType = 0;  // "F15"
      s.role = 4;          // aces
      s.homeAirfield = 1;
    }
    block.level = 9;
    // The block has to be set before the load, which already acts on it: it clears formation
    // fields and looks for the home-airfield files.
    doc.setGameSettings(&block);
    doc.loadMission(0, "slots.mis");
    EXPECT_TRUE(doc.loadResult().ok) << doc.loadResult().message();
    // Every slot names airfield 1, yet there is one refusal: a missing file is counted by
    // airfield, not by slot.
    EXPECT_EQ(doc.homeFileRefusals().size(), 1u);  // no Birch base file here
  }
  std::vector<EntityInfo> entities() {
    std::vector<EntityInfo> out;
    EntityInfo e;
    const int n = doc.getNoOfEntities();
    for (int i = 0; i < n; ++i) {
      // Cleared before each step, so a field the document leaves unset cannot show the previous
      // entity's value.
      e = EntityInfo{};
      // A zero return means this entity is left out under the current settings. The walk goes on,
      // because later ones may still be present, so the count is only an upper limit for the
      // result.
      if ((i == 0 ? doc.getFirstEntity(e, 99) : doc.getNextEntity(e, 99)) != 0) out.push_back(e);
    }
    return out;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    // The mission file holds no such names; these entities are added by the document. rfind with
    // position 0 tests for a prefix only.
    for (const EntityInfo& e : entities())
      if (e.name.rfind("Parachute", 0) != 0 && e.name.rfind("Crater", 0) != 0) out.push_back(e.name);
    return out;
  }
  const EntityInfo* find(const std::string& name) {
    // The returned pointer leads into this shared list, which the next call refills, even a call
    // on another Slots. Callers that need two entities at a time copy the first one.
    static std::vector<EntityInfo> all;
    all = entities();
    for (const EntityInfo& e : all)
      if (e.name == name) return &e;
    return nullptr;
  }
};

TEST(StartSettings, SamAndAaaSitesByLevel) {
  Slots s;
  struct Case {
    int level;
    std::vector<std::string> sites;
  };
  // The index of a row equals its level, which lets the AAA check look up its own row as 3 -
  // level. For level 2 that means Sam1 and Sam3 beside Aaa1 alone.
  const Case cases[] = {{0, {}}, {1, {"1"}}, {2, {"1", "3"}}, {3, {"1", "2", "3"}}};
  for (const Case& c : cases) {
    s.block.samLevel = c.level;
    // The two levels differ in each case (0 and 3, 1 and 2), so a filter that read the wrong one
    // of them would fail.
    s.block.aaaLevel = 3 - c.level;
    std::vector<std::string> sams, aaas;
    for (const std::string& n : s.names()) {
      if (n.rfind("Sam", 0) == 0) sams.push_back(n.substr(3));
      if (n.rfind("Aaa", 0) == 0) aaas.push_back(n.substr(3));
    }
    EXPECT_EQ(sams, c.sites) << "SAM level " << c.level;
    EXPECT_EQ(aaas, cases[3 - c.level].sites) << "AAA level " << 3 - c.level;
  }
}

TEST(StartSettings, PlayerSlotsChooseModelBrainPlaceAndFormation) {
  Slots s;
  s.block.slots[1].state = 1;  // player 2 flies alone
  s.block.slots[3].state = 0;  // player 4 is not in the game
  s.block.slots[2].aircraftType = 8;  // "mig29", found whatever its case
  const std::vector<std::string> names = s.names();
  // Drops the six sites that come first in the file. This relies on the block's default levels
  // letting all six through.
  const std::vector<std::string> players(names.begin() + 6, names.end());
  EXPECT_EQ(players, (std::vector<std::string>{"Player1", "Player1w", "Player2", "Player3", "Player3w"}));

  const EntityInfo lead = *s.find("Player1");
  EXPECT_EQ(lead.objectId, 2);
  EXPECT_EQ(lead.brainId, 1);
  EXPECT_FLOAT_EQ(lead.x, 356404.0f);  // Birch, on the airfield
  EXPECT_FLOAT_EQ(lead.y, 602402.0f);
  EXPECT_FLOAT_EQ(lead.z, 28.0f);
  EXPECT_FLOAT_EQ(lead.yaw, 270.0f);
  const EntityInfo wing = *s.find("Player1w");
  EXPECT_EQ(wing.brainId, 2);
  // Only the distance is checked, so the test does not depend on which side the wingman stands.
  EXPECT_NEAR(std::hypot(wing.x - lead.x, wing.y - lead.y), 50.0f, 0.05f);
  const EntityInfo two = *s.find("Player2");
  EXPECT_NEAR(std::hypot(two.x - lead.x, two.y - lead.y), 50.0f, 0.05f);  // behind the leader
  const EntityInfo three = *s.find("Player3");
  EXPECT_EQ(three.objectId, 3);
  EXPECT_FLOAT_EQ(three.z, 4000.0f);  // airborne
  // 356404 + 1000 - 20000 = 337404, far from the airfield where player 1 stands.
  EXPECT_FLOAT_EQ(three.x, 356404.0f + 1000.0f - 20000.0f);
  // 270 + 180 = 450: the yaw is not brought back into one full circle.
  EXPECT_FLOAT_EQ(three.yaw, 450.0f);

  // The players took their flights' places; player 2's wingman seat stays empty.
  FormationInfo f;
  std::vector<FormationInfo> flights;
  for (int i = 0; i < s.doc.getNoOfFormations(); ++i) {
    f = FormationInfo{};
    if ((i == 0 ? s.doc.getFirstFormation(f) : s.doc.getNextFormation(f)) != 0) flights.push_back(f);
  }
  ASSERT_EQ(flights.size(), 3u);  // flight 4's slot is empty
  EXPECT_TRUE(flights[0].leader == lead.entityId);
  EXPECT_TRUE(flights[0].wingman == wing.entityId);
  // A default id marks an empty seat.
  EXPECT_TRUE(flights[1].wingman == RecordEntityId{});
  EXPECT_EQ(flights[0].waypointCount, 1);
}

TEST(StartSettings, AltitudeStepsAndAiPlayers) {
  Slots s;
  s.block.altitudeStep = 2;
  s.block.aiPlayers = 0;
  const EntityInfo one = *s.find("Player1");
  // 28 m of the airfield plus 3333 m gives 3361 m; the step also moves the start by 1000 m in y.
  EXPECT_FLOAT_EQ(one.z, 28.0f + 3333.0f);
  EXPECT_FLOAT_EQ(one.y, 602402.0f + 1000.0f);
  EXPECT_EQ(one.field810, 2);
  EXPECT_EQ(s.find("Player3")->field810, 1);
  EXPECT_EQ(s.find("Sam1")->field810, 2);
  s.block.freeForAll = true;  // positions stay the file's
  EXPECT_FLOAT_EQ(s.find("Player1")->z, 100.0f + 3333.0f);
}

TEST(StartSettings, TeamGameWaypointsComeFromTheTimetable) {
  Slots s;
  s.block.teamGame = true;
  s.find("Player1");  // fills the map and the flights
  struct Expect {
    int formation;
    float times[4];
    int actions[4];
  };
  // Flights 11 and 12 differ only in the time of their first waypoint, 0 against 40. Flight 13
  // also starts with another action and has later times at its end.
  for (const Expect& e : {Expect{11, {0.0f, 120.0f, 200.0f, 400.0f}, {2, 8, 3, 7}},
                          Expect{12, {40.0f, 120.0f, 200.0f, 400.0f}, {2, 8, 3, 7}},
                          Expect{13, {40.0f, 120.0f, 900.0f, 1000.0f}, {3, 8, 3, 7}}}) {
    WaypointInfo w;
    for (int n = 0; n < 4; ++n) {
      // The calls form a cursor: the first one starts the list of that formation and each further
      // one moves on, so their order cannot change.
      ASSERT_EQ(n == 0 ? s.doc.getFirstFormationWaypoint(e.formation, w)
                       : s.doc.getNextFormationWaypoint(e.formation, w),
                1);
      EXPECT_EQ(w.number, n);
      EXPECT_EQ(w.time, e.times[n]) << e.formation << " " << n;
      EXPECT_EQ(w.action, e.actions[n]) << e.formation << " " << n;
      EXPECT_EQ(w.name, "Waypoint");
    }
  }
  FormationInfo f;
  ASSERT_EQ(s.doc.getFirstFormation(f), 1);
  EXPECT_EQ(f.waypointCount, 4);
  // The block is read at the time of the query: with another airfield set after the fill, flight
  // 11 has no waypoint to give.
  s.block.slots[0].homeAirfield = 7;
  WaypointInfo none;
  EXPECT_EQ(s.doc.getFirstFormationWaypoint(11, none), 0);
}

TEST(StartSettings, HomeAirfieldFilesLoadOncePerAirfield) {
  TestFolder folder("kov-slots");
  SlotMission m;
  ASSERT_TRUE(mw::writeMission(folder.path(), "slots.mis", m.mission, m.database));
  mw::MissionFile base = mw::emptyMission(9, "slots.odb");
  // Its id 1 is also that of Sam1 in the main mission, and the entity still counts: ids may repeat
  // between the files.
  mw::Object extra = named(cn::kEntitiesItem, 1, 700, "base entity");
  base.parts[mw::Part::kEntities].elements = {extra};
  ASSERT_TRUE(mw::writeMission(folder.path(), "BMisBRCH.MIS", base, m.database));
  // This is the file that level 0 picks, beside the base file that is read at either level.
  ASSERT_TRUE(mw::writeMission(folder.path(), "birch1.mis", base, m.database));
  GameSettingsBlock block;
  for (auto& slot : block.slots) slot.homeAirfield = 1;
  block.level = 0;
  ScenarioDocument doc{DocumentSettings{folder.path()}};
  doc.setGameSettings(&block);
  doc.loadMission(0, "slots.mis");
  // 14 entities of the mission, 54 added by the document and one from each of the two home files
  // make 70. All slots share the airfield, so a load per slot would give more.
  EXPECT_EQ(doc.getNoOfEntities(), 14 + 54 + 2);
  EXPECT_TRUE(doc.homeFileRefusals().empty());
  block.level = 5;  // no level file
  doc.loadMission(0, "slots.mis");
  // The second load starts afresh: 69 entities, not 69 on top of the earlier 70.
  EXPECT_EQ(doc.getNoOfEntities(), 14 + 54 + 1);
}

}  // namespace
