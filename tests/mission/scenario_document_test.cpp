// The mission document over written mission files: loading, the generated records, the
// marking of used records, merging a further file, the query families and the refusal of
// damaged files with the document left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/formation_manager.h"
#include "mission/scenario_document.h"
#include "mission_fixtures.h"
#include "platform/file_io.h"
#include "test_folder.h"

namespace {

using namespace missiontest;
namespace cn = missionformat::classname;

// Builds a record with its name stored as text under the given field number, index 0. The field
// differs by record kind, for example 700 for entities and 1300 for objects, so the caller has to
// pass the right one for the class.
mw::Object named(const char* cls, std::int32_t id, std::uint32_t field, const std::string& name) {
  mw::Object o = mw::record(cls, id);
  o.texts[{field, 0}] = name;
  return o;
}

// Derives the position from the id so that a test can tell records apart: entity 5 gets 500 in
// field 740 and 1000 in field 750, and the query later reports x as 500. The 90 in field 770 comes
// back as the yaw.
mw::Object entity(std::int32_t id, const std::string& name, std::int32_t object) {
  mw::Object e = named(cn::kEntitiesItem, id, 700, name);
  e.ints[{710, 0}] = object;
  e.ints[{740, 0}] = 100 * id;
  e.ints[{750, 0}] = 200 * id;
  e.ints[{760, 0}] = 10;
  e.ints[{770, 0}] = 90;
  return e;
}

// A mission of three aircraft on two object types, with weapons on every kind of station,
// brains, a path, events, formations and debriefing texts.
struct Mission {
  mw::MissionFile mission = mw::emptyMission(9, "test.odb");
  mw::ObjectDatabase database = mw::emptyDatabase();

  // Records are built as locals and copied into their parts by the assignments, so a field set on
  // a local after its part has been assigned no longer reaches the mission. The tests below depend
  // on the exact ids, positions and values chosen here.
  Mission() {
    auto& d = database.parts;
    for (int i = 1; i <= 20; ++i) d[mw::Part::kPresent].elements.push_back(named(cn::kPresentItem, i, 1600, "rep"));
    for (int i = 1; i <= 12; ++i) {
      mw::Object w = named(cn::kWeaponsItem, i, 1800, "weapon " + std::to_string(i));
      w.ints[{1840, 0}] = 8 + i;  // each weapon its own representation, 9 to 20
      // Weapon 1 alone gets kind 570, the others 565, so the weapon filter test can see the first
      // weapon withheld while the second still comes through.
      w.ints[{1920, 0}] = i == 1 ? 570 : 565;
      d[mw::Part::kWeapons].elements.push_back(w);
    }
    d[mw::Part::kAudio].elements = {named(cn::kAudioItem, 1, 300, "a1"), named(cn::kAudioItem, 2, 300, "a2")};
    d[mw::Part::kAudio].elements[0].texts[{320, 0}] = "Audio text";
    mw::Object brain = named(cn::kBrainItem, 1, 500, "AA leader");
    // Field 520 picks which of the two rule lists is read. Brain 1 holds 1 and answers with the
    // two rules of its first list; brain 2 holds 0 and answers from its second list, which is
    // empty although its first one is not.
    brain.ints[{520, 0}] = 1;
    mw::Object rule = mw::record(cn::kBrainRule, 1);
    rule.ints[{430, 0}] = 77;
    // The first word of each row is a leading 0 that the tests do not check. Row {0, 5, 6, 7}
    // comes back as a condition with word1 5 and value 7, and the action row {0, 0, 1, 2, 3} as
    // the words 1, 2, 3.
    rule.rows = {{0, 5, 6, 7}, {0, 8, 9, 10}};
    rule.rows2 = {{0, 0, 1, 2, 3}};
    brain.lists = {mw::ObjectList{cn::kObList, true, {rule, rule}}, mw::ObjectList{cn::kObList, true, {}}};
    mw::Object empty = named(cn::kBrainItem, 2, 500, "empty");
    empty.ints[{520, 0}] = 0;
    empty.lists = {mw::ObjectList{cn::kObList, true, {rule}}, mw::ObjectList{cn::kObList, true, {}}};
    d[mw::Part::kBrain].elements = {brain, empty};

    mw::Object jet = named(cn::kObjectsItem, 1, 1300, "F16");
    jet.ints[{1340, 0}] = 1;
    jet.ints[{1450, 0}] = 3;
    mw::Armament a;
    // Station s carries weapon s + 1, so all twelve weapons are in use and station 10 must report
    // weapon 11. Dropping an entry here would also drop a representation from the used list that
    // the marking test expects.
    for (std::size_t s = 0; s < 12; ++s) {
      a.ids[s] = static_cast<std::uint32_t>(s + 1);
      a.quantities[s] = static_cast<std::uint8_t>(s + 1);
    }
    jet.armament = a;
    mw::Object load = mw::record(cn::kWeaponLoadItem, 1);
    load.raw = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    load.ints[{2320, 0}] = 1;
    jet.lists = {mw::ObjectList{cn::kObArray, true, {load}}};
    // No object is named "Crater", and this one takes that role during the load. Its type 12 is
    // then reported as 31, while its model value 240 is kept.
    mw::Object tent = named(cn::kObjectsItem, 2, 1300, "TENT10");
    tent.ints[{1450, 0}] = 12;
    tent.ints[{1460, 0}] = 240;
    mw::Object chute = named(cn::kObjectsItem, 3, 1300, "Parachute");
    // Same name as the record before it except for case, so both must come out with object type 4
    // and model 500.
    mw::Object shouted = named(cn::kObjectsItem, 4, 1300, "PARACHUTE");
    d[mw::Part::kObjects].elements = {jet, tent, chute, shouted};

    auto& m = mission.parts;
    mw::Object misc = named(cn::kMiscItem, 1, 1100, "Test mission");
    misc.floats[{1120, 0}] = 36000.0f;
    misc.ints[{1210, 0}] = 2;
    misc.ints[{1130, 0}] = 5;
    misc.ints[{1140, 0}] = 3;
    m[mw::Part::kMisc].elements = {misc};
    mw::Object delay = named(cn::kTimeVarsItem, 1, 1700, "zero");
    mw::Object delay2 = named(cn::kTimeVarsItem, 2, 1700, "delay");
    // The fraction shows that time values are cut, not rounded: 30.7 is read back as 30.
    delay2.floats[{1710, 0}] = 30.7f;
    m[mw::Part::kTimeVars].elements = {delay, delay2};
    mw::Object path = named(cn::kPathsItem, 1, 1500, "road");
    path.rows = {{0, mw::floatBits(1.0f), mw::floatBits(2.0f), mw::floatBits(3.0f), 0, 0}};
    m[mw::Part::kPaths].elements = {path};

    // The ids 5, 7, 9 and 11 leave gaps on purpose of the tests: 6 and 8 are free for a merged
    // file, and 11 as the highest makes 12 the first generated id. The order in the part matters
    // too, since sequence numbers 1 to 4 follow position, not id.
    mw::Object lead = entity(5, "Player1", 1);
    mw::Armament own;
    // Only station 2 is filled, so a test can tell this armament from the object's, where station
    // 0 is filled as well.
    own.ids[2] = 3;
    own.quantities[2] = 2;
    lead.armament = own;
    lead.referencedEntity = 9;  // a later entity
    lead.ints[{800, 0}] = 1;
    // Writes 10 to 16 into the seven groups of field 830. The distinct values let the entity test
    // see which group lands in which slot of the result.
    for (int g = 0; g < 7; ++g) lead.ints[{830, g}] = 10 + g;
    lead.ints[{840, 4}] = 44;
    mw::Object motion = named(cn::kScriptObj, 5, 2100, "move");
    motion.ints[{2110, 0}] = 16;
    motion.floats[{2130, 0}] = 2.7f;
    motion.floats[{2140, 0}] = 1.5f;
    // The start time is built from two fields: 10 here, plus the time value at the zero-based
    // position held in field 2180. Position 1 is the 30.7 record, giving 10 + 30 = 40.
    motion.ints[{2170, 0}] = 10;
    motion.ints[{2180, 0}] = 1;
    motion.ints[{2220, 0}] = 42;
    mw::Object trigger = named(cn::kScriptObj, 6, 2100, "say");
    trigger.ints[{2110, 0}] = 8;
    trigger.texts[{2120, 0}] = "Tally ho";
    mw::Object trigger2 = named(cn::kScriptObj, 7, 2100, "watch");
    trigger2.ints[{2110, 0}] = 3;
    // For this trigger type the text is the id of an entity record, so "9" must resolve to
    // Player1w instead of being returned as plain words.
    trigger2.texts[{2120, 0}] = "9";
    lead.lists = {mw::ObjectList{cn::kObArray, true, {motion}}, mw::ObjectList{cn::kObArray, true, {trigger, trigger2}}};
    // The step counts of the two lists, one motion step and two trigger steps. They have to agree
    // with the sizes of the lists set just above when steps are added or removed.
    lead.ints[{2230, 0}] = 1;
    lead.ints[{2230, 1}] = 2;
    mw::Object hidden = entity(7, "Hidden", 1);
    hidden.unreferenced = 1;
    mw::Object wing = entity(9, "Player1w", 1);  // no armament of its own
    mw::Object sam = entity(11, "Sam1", 2);
    m[mw::Part::kEntities].elements = {lead, hidden, wing, sam};

    // The unreferenced record comes first here and in the debriefing and event parts, so the first
    // query of each family fails and the walk has to go on from there to reach the good record.
    mw::Object hiddenFormation = named(cn::kFormationItem, 2, 1000, "hidden");
    hiddenFormation.unreferenced = 1;
    mw::Object flight = named(cn::kFormationItem, 3, 1000, "Alpha");
    flight.ints[{1010, 0}] = 1;
    // Field 1050 names the members, 5 as leader and 9 as wingman, and field 1060 the leader's
    // target, 11. By position in the entity part these become sequence numbers 1, 3 and 4.
    flight.ints[{1050, 0}] = 5;
    flight.ints[{1060, 0}] = 11;
    flight.ints[{1050, 1}] = 9;
    // The row's leading 4 is the waypoint number, and the name list uses the same number to attach
    // "IP" to it. The z value 30 and the time 60 are stored as float bits.
    flight.rows = {{4, mw::floatBits(10.0f), mw::floatBits(20.0f), mw::floatBits(30.0f), mw::floatBits(60.0f), 2}};
    flight.waypointNames = {{4, "IP"}};
    m[mw::Part::kFormation].elements = {hiddenFormation, flight};
    mw::Object hiddenDebrief = named(cn::kDebriefItem, 1, 600, "hidden");
    hiddenDebrief.unreferenced = 1;
    mw::Object debrief = named(cn::kDebriefItem, 2, 600, "passed");
    debrief.texts[{620, 0}] = "Well flown";
    m[mw::Part::kDebrief].elements = {hiddenDebrief, debrief};
    mw::Object hiddenEvent = named(cn::kEventItem, 1, 900, "hidden");
    hiddenEvent.unreferenced = 1;
    mw::Object event = named(cn::kEventItem, 2, 900, "said");
    // Names audio record 1, whose text becomes the text of the event and which is thereby marked
    // as used. The event "own" has -1 here and supplies its own text instead.
    event.ints[{940, 0}] = 1;
    // Numbers the nine values 1 to 9, three to a group, so a swapped field or group shows up:
    // group 1 holds 4, 5 and 6.
    for (int g = 0; g < 3; ++g) {
      event.ints[{990, g}] = 1 + 3 * g;
      event.ints[{980, g}] = 2 + 3 * g;
      event.ints[{970, g}] = 3 + 3 * g;
    }
    event.rows = {{9, 4, 5}};
    mw::Object ownText = named(cn::kEventItem, 3, 900, "own");
    ownText.ints[{940, 0}] = -1;
    ownText.texts[{930, 0}] = "Event text";
    m[mw::Part::kEvent].elements = {hiddenEvent, event, ownText};
  }
};

// Writes a mission to a temporary folder and loads it. The folder is declared before the document
// because the document's settings take its path, and members are initialised in that order. The
// checks are EXPECT ones since a fatal assertion cannot be used in a constructor; a failed load is
// therefore reported but the test body still runs.
struct Loaded {
  TestFolder folder{"kov-scenario"};
  ScenarioDocument doc{DocumentSettings{folder.path()}};

  explicit Loaded(const Mission& m = Mission()) {
    EXPECT_TRUE(mw::writeMission(folder.path(), "test.mis", m.mission, m.database));
    doc.loadMission(0, "test.mis");
    EXPECT_TRUE(doc.loadResult().ok) << doc.loadResult().message();
  }
};

// Makes as many calls as the part has records and keeps those that succeed. A 0 from a query means
// that one record was skipped, not that the list has ended, so the loop must not stop there. A
// count of 0 or -1 gives an empty result without a call.
template <class Info, class First, class Next>
std::vector<Info> walk(int count, First first, Next next) {
  std::vector<Info> out;
  Info info;
  if (count > 0 && first(info)) out.push_back(info);
  for (int i = 1; i < count; ++i) {
    // A fresh info for each record keeps values of the previous one from showing up where a query
    // leaves a field alone.
    info = Info{};
    if (next(info)) out.push_back(info);
  }
  return out;
}

// Walks the entities of the document. The default of 99 is for tests that do not pick a player
// aircraft; none of the object ids written here is that high.
std::vector<EntityInfo> entities(ScenarioDocument& doc, int playerType = 99) {
  return walk<EntityInfo>(
      doc.getNoOfEntities(), [&](EntityInfo& e) { return doc.getFirstEntity(e, playerType); },
      [&](EntityInfo& e) { return doc.getNextEntity(e, playerType); });
}

TEST(ScenarioDocument, LoadsTheMissionWithGeneratedRecordsAboveItsOwnIds) {
  Loaded l;
  ScenarioDocument& doc = l.doc;
  // 4 own records, 4 parachutes and 50 craters; the hidden one stays counted.
  EXPECT_EQ(doc.getNoOfEntities(), 58);
  // The generated ids start one above the highest id in the file: 11 gives 12 to 15 for the four
  // parachutes and 16 to 65 for the fifty craters.
  ASSERT_EQ(doc.parachuteRecordIds().size(), 4u);
  EXPECT_EQ(doc.parachuteRecordIds().front(), 12);
  EXPECT_EQ(doc.craterRecordIds().front(), 16);
  EXPECT_EQ(doc.craterRecordIds().back(), 65);
  const std::vector<EntityInfo> all = entities(doc);
  ASSERT_EQ(all.size(), 57u);  // the unreferenced one is skipped, the rest still come
  // With the hidden record gone, the result holds the three visible own records at 0 to 2, the
  // parachutes at 3 to 6 and the craters from 7 on.
  EXPECT_EQ(all[1].name, "Player1w");
  EXPECT_EQ(all[3].name, "Parachute0");
  EXPECT_EQ(all[3].objectId, 3);
  EXPECT_EQ(all[3].entityId.ObjTyp, 4u);
  // No "Crater" object: the tent became it, and the crater records use it.
  EXPECT_EQ(all[7].name, "Crater0");
  EXPECT_EQ(all[7].objectId, 2);
  EXPECT_EQ(all[7].entityId.ObjTyp, 28u);  // model value 240 wins over the crater kind
  // Every identity differs.
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_FALSE(all[i].entityId == all[j].entityId) << i << " " << j;
  ObjectInfo object;
  ASSERT_EQ(doc.getFirstObject(object), 1);
  ASSERT_EQ(doc.getNextObject(object), 1);
  EXPECT_EQ(object.objectType, 31);
  EXPECT_EQ(object.model, 240);
  ASSERT_EQ(doc.getNextObject(object), 1);
  EXPECT_EQ(object.objectType, 4);
  EXPECT_EQ(object.model, 500);
  ASSERT_EQ(doc.getNextObject(object), 1);  // the name in any case
  EXPECT_EQ(object.objectType, 4);
}

TEST(ScenarioDocument, GeneratedIdsNeverMeetTheMissionsOwn) {
  Mission m;
  // Own ids in the range the generated records would once have taken.
  m.mission.parts[mw::Part::kEntities].elements = {entity(1000, "a", 1), entity(2003, "b", 1)};
  Loaded l(m);
  // The highest own id is 2003, so the parachutes take 2004 to 2007 and the craters follow at
  // 2008. The count of own records, just two, plays no part.
  EXPECT_EQ(l.doc.parachuteRecordIds().front(), 2004);
  EXPECT_EQ(l.doc.craterRecordIds().front(), 2008);
}

// Tests the limit from both sides. The list is filled to 970 records, which with the 54 generated
// ones makes 1024 and is refused; one fewer makes 1023 and loads. The document is set up by hand
// because the Loaded helper expects its load to succeed.
TEST(ScenarioDocument, MoreEntitiesThanIdsCanNumberAreRefusedNamingTheFile) {
  TestFolder folder("kov-scenario");
  Mission big;
  auto& list = big.mission.parts[mw::Part::kEntities].elements;
  while (list.size() < 1023 - 54 + 1) list.push_back(entity(static_cast<std::int32_t>(list.size() + 20), "e", 1));
  ASSERT_TRUE(mw::writeMission(folder.path(), "big.mis", big.mission, big.database));
  ScenarioDocument doc{DocumentSettings{folder.path()}};
  doc.loadMission(0, "big.mis");
  EXPECT_FALSE(doc.loadResult().ok);
  EXPECT_NE(doc.loadResult().file.find("big.mis"), std::string::npos);
  EXPECT_NE(doc.loadResult().cause.find("1024 entity records"), std::string::npos) << doc.loadResult().cause;
  // A refused first load leaves the count at -1, the same answer as a document that has loaded
  // nothing.
  EXPECT_EQ(doc.getNoOfEntities(), -1);
  list.pop_back();  // exactly the id space
  ASSERT_TRUE(mw::writeMission(folder.path(), "big.mis", big.mission, big.database));
  // The same document is used again, so this also shows that a refused load does not stand in the
  // way of a later one.
  doc.loadMission(0, "big.mis");
  EXPECT_TRUE(doc.loadResult().ok) << doc.loadResult().message();
  EXPECT_EQ(doc.getNoOfEntities(), 1023);
}

TEST(ScenarioDocument, EntityQueryResolvesForwardReferencesArmamentsAndGroups) {
  Loaded l;
  const std::vector<EntityInfo> all = entities(l.doc);
  const EntityInfo& lead = all[0];
  EXPECT_EQ(lead.entityId.ObjTyp, 3u);
  EXPECT_EQ(lead.entityId.SeqNm, 1u);
  EXPECT_EQ(lead.x, 500.0f);
  EXPECT_EQ(lead.yaw, 90.0f);
  EXPECT_EQ(lead.field800Flag, 0);
  EXPECT_TRUE(lead.referencedEntity == all[1].entityId);  // the wingman, later in the part
  // The hidden record between the two is left out of the walk but keeps its sequence number 2, so
  // the wingman has 3.
  EXPECT_EQ(lead.entityId.SeqNm + 2, all[1].entityId.SeqNm);
  // Groups 0 to 5 of field 830 land in slots 0, 1, 5, 4, 6 and 7, with groups 2 and 3 changing
  // places. Slots 2 and 3 stay 0, and the value 16 of group 6 does not appear.
  EXPECT_EQ(lead.groupValues, (std::array<std::int32_t, 8>{10, 11, 0, 0, 13, 12, 14, 15}));
  EXPECT_EQ(lead.group5Field840, 44.0f);
  EXPECT_EQ(lead.motionStepCount, 1);
  EXPECT_EQ(lead.triggerStepCount, 2);
  // Its own armament on the pylons, the object's special stations.
  EXPECT_EQ(lead.armed, 1);
  EXPECT_EQ(lead.stations[2].weaponId, 3u);
  EXPECT_EQ(lead.stations[2].count, 2u);
  EXPECT_EQ(lead.stations[0].weaponId, 0u);
  EXPECT_EQ(lead.stations[10].weaponId, 11u);
  // A player entity without an armament: the first player entity of its type provides it.
  EXPECT_EQ(all[1].stations[2].weaponId, 3u);
  EXPECT_EQ(all[1].stations[0].weaponId, 0u);
  // The site's object has no armament at all: empty stations.
  EXPECT_EQ(all[2].armed, 0);
  EXPECT_EQ(all[2].stations[10].weaponId, 0u);
}

// The player type is matched with an object, and the player entities come back with that object's
// id. The name decides who is a player, and "Player1w" counts as number 1 just as "Player1" does.
TEST(ScenarioDocument, PlayerAircraftTypeChoosesThePlayersModel) {
  Loaded l;
  const std::vector<EntityInfo> all = entities(l.doc, 1);  // type 1: the object named "F16"
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].name, "Player1");
  EXPECT_EQ(all[0].objectId, 1);
  EXPECT_EQ(all[1].name, "Player1w");  // player number 1 as well
}

// The number is the digit directly after "player" in any case, and a letter behind it is ignored.
// A result of 0 means no player number, as for a missing digit or a space before it.
TEST(ScenarioDocument, PlayerNumbersOfLeaderAndWingmanNames) {
  struct Case {
    const char* name;
    int number;
  };
  for (const Case& c : {Case{"Player3", 3}, Case{"player3w", 3}, Case{"PLAYER8b", 8}, Case{"Player", 0},
                        Case{"Playerx", 0}, Case{"Sam1", 0}, Case{"Player 1", 0}})
    EXPECT_EQ(ScenarioDocument::getPlayerNumber(c.name), c.number) << c.name;
}

TEST(ScenarioDocument, ScriptStepsOfAnEntity) {
  Loaded l;
  const std::vector<EntityInfo> all = entities(l.doc);
  ScriptStepInfo step;
  ASSERT_EQ(l.doc.getFirstMotionScriptStep(all[0].entityId, step), 1);
  EXPECT_EQ(step.type, 16);
  // The float 2.7 of field 2130 arrives as the whole number 2, while 1.5 in field 2140 stays a
  // float.
  EXPECT_EQ(step.word6, 2);
  EXPECT_EQ(step.word5, 42);
  EXPECT_EQ(step.word15, 1.5f);
  EXPECT_EQ(step.startTime, 10 + 30);  // the time value at position 1, truncated
  EXPECT_EQ(l.doc.getNextMotionScriptStep(all[0].entityId, step), 0);
  ScriptStepInfo say;
  ASSERT_EQ(l.doc.getFirstTriggerScriptStep(all[0].entityId, say), 1);
  EXPECT_EQ(say.triggerType, 8);
  EXPECT_EQ(say.text, "Tally ho");
  ScriptStepInfo watch;
  ASSERT_EQ(l.doc.getNextTriggerScriptStep(all[0].entityId, watch), 1);
  EXPECT_TRUE(watch.target == all[1].entityId);  // record 9 through the map
  ScriptStepInfo none;
  // An identity that belongs to no entity gives 0, the same answer as an entity without steps.
  EXPECT_EQ(l.doc.getFirstMotionScriptStep(RecordEntityId::make(60, 999), none), 0);
}

TEST(ScenarioDocument, UnreferencedRecordsAreSkippedAloneInEveryList) {
  Loaded l;
  ScenarioDocument& doc = l.doc;
  // The result is dropped. The entity walk runs first because the formation and event queries
  // below return entity identities.
  entities(doc);
  EXPECT_EQ(doc.getNoOfFormations(), 2);
  const auto formations = walk<FormationInfo>(
      doc.getNoOfFormations(), [&](FormationInfo& f) { return doc.getFirstFormation(f); },
      [&](FormationInfo& f) { return doc.getNextFormation(f); });
  ASSERT_EQ(formations.size(), 1u);
  EXPECT_EQ(formations[0].id, 3);
  EXPECT_EQ(formations[0].leader.SeqNm, 1u);
  EXPECT_EQ(formations[0].wingman.SeqNm, 3u);
  EXPECT_EQ(formations[0].leaderTarget.SeqNm, 4u);
  const auto debriefs = walk<DebriefInfo>(
      doc.getNoOfDebriefs(), [&](DebriefInfo& d) { return doc.getFirstDebrief(d); },
      [&](DebriefInfo& d) { return doc.getNextDebrief(d); });
  ASSERT_EQ(debriefs.size(), 1u);
  EXPECT_EQ(debriefs[0].text, "Well flown");
  const auto events = walk<EventInfo>(
      doc.getNoOfEvents(), [&](EventInfo& e) { return doc.getFirstEvent(e); },
      [&](EventInfo& e) { return doc.getNextEvent(e); });
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].text, "Audio text");
  EXPECT_EQ(events[1].text, "Event text");
  for (int g = 0; g < 3; ++g) {
    EXPECT_EQ(events[0].conditions[static_cast<std::size_t>(g)].field990, 1 + 3 * g);
    EXPECT_EQ(events[0].conditions[static_cast<std::size_t>(g)].field970, 3 + 3 * g);
  }
  EventItemInfo item;
  ASSERT_EQ(doc.getFirstEventItem(2, item), 1);
  // The item row names entity record 9, which resolves to the third position in the entity part.
  EXPECT_EQ(item.entity.SeqNm, 3u);
  EXPECT_EQ(item.word2, 5u);
  WaypointInfo wp;
  ASSERT_EQ(doc.getFirstFormationWaypoint(3, wp), 1);
  EXPECT_EQ(wp.number, 4);
  EXPECT_EQ(wp.z, 30.0f);
  EXPECT_EQ(wp.time, 60.0f);
  EXPECT_EQ(wp.name, "IP");
  EXPECT_EQ(doc.getNextFormationWaypoint(3, wp), 0);
  EXPECT_EQ(doc.getFirstFormationWaypoint(99, wp), 0);
}

TEST(ScenarioDocument, BrainRulesConditionsAndActions) {
  Loaded l;
  ScenarioDocument& doc = l.doc;
  BrainInfo brain;
  ASSERT_EQ(doc.getFirstBrain(brain), 1);
  EXPECT_EQ(brain.ruleCount, 2);
  BrainRuleInfo rule;
  ASSERT_EQ(doc.getFirstBrainRule(1, rule), 1);
  EXPECT_EQ(rule.ordinal, 1);
  EXPECT_EQ(rule.conditionCount, 2);
  EXPECT_EQ(rule.field430, 77);
  ASSERT_EQ(doc.getNextBrainRule(1, rule), 1);
  EXPECT_EQ(rule.ordinal, 2);
  EXPECT_EQ(doc.getNextBrainRule(1, rule), 0);
  // Brain 2 selects its empty second list: no first rule, whatever the first list holds.
  BrainRuleInfo none;
  EXPECT_EQ(doc.getFirstBrainRule(2, none), 0);
  EXPECT_EQ(doc.getFirstBrainRule(3, none), 0);
  RuleConditionInfo c;
  // The arguments are the brain id and the rule's ordinal, which counts from 1. Brain 1 has two
  // rules, so ordinal 3 below finds nothing.
  ASSERT_EQ(doc.getFirstRuleCondition(1, 2, c), 1);
  EXPECT_EQ(c.word1, 5u);
  EXPECT_EQ(c.value, 7.0f);
  ASSERT_EQ(doc.getNextRuleCondition(1, 2, c), 1);
  EXPECT_EQ(c.word2, 9u);
  EXPECT_EQ(doc.getNextRuleCondition(1, 2, c), 0);
  EXPECT_EQ(doc.getFirstRuleCondition(1, 3, c), 0);
  RuleActionInfo a;
  ASSERT_EQ(doc.getFirstRuleAction(1, 1, a), 1);
  EXPECT_EQ(a.words, (std::array<std::uint32_t, 3>{1, 2, 3}));
}

TEST(ScenarioDocument, UsedRecordsAreMarkedThroughEveryArmamentEntry) {
  Loaded l;
  ScenarioDocument& doc = l.doc;
  // Representations 1 (the jet's model) and 9 to 20 (its twelve stores) are used; the rest are not.
  EXPECT_EQ(doc.getNoOfGraphicRep(), 20);
  const auto reps = walk<GraphicRepInfo>(
      doc.getNoOfGraphicRep(), [&](GraphicRepInfo& g) { return doc.getFirstGraphicRep(g); },
      [&](GraphicRepInfo& g) { return doc.getNextGraphicRep(g); });
  std::vector<int> numbers;
  // The reported number is one above the record id, so 1 is taken off to compare with the ids
  // written into the mission.
  for (const auto& r : reps) numbers.push_back(r.number - 1);
  EXPECT_EQ(numbers, (std::vector<int>{1, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
  AudioInfo audio;
  ASSERT_EQ(doc.getFirstAudio(audio), 1);  // named by the event
  EXPECT_EQ(audio.id, 1);
  ASSERT_EQ(doc.getNextAudio(audio), 1);  // named by the misc record
  EXPECT_EQ(audio.id, 2);
}

TEST(ScenarioDocument, SingleRecordQueriesAndTheWeaponFilter) {
  Loaded l;
  ScenarioDocument& doc = l.doc;
  MiscInfo misc;
  ASSERT_EQ(doc.getMisc(misc), 1);
  EXPECT_EQ(misc.missionName, "Test mission");
  EXPECT_EQ(misc.timeOfDay, 36000.0f);
  EXPECT_EQ(misc.field1210, 2);
  EXPECT_EQ(misc.field1130, 5);
  EXPECT_EQ(misc.windCode(), 3);
  PathPointInfo point;
  ASSERT_EQ(doc.getFirstPathPoint(1, point), 1);
  EXPECT_EQ(point.z, 3.0f);
  // The argument is a zero-based position, not a record id: 1 is the record "delay" with 30.7.
  // Position 2 is past the end and gives 0.
  EXPECT_EQ(doc.getTimeVariableValue(1), 30);
  EXPECT_EQ(doc.getTimeVariableValue(2), 0);
  EXPECT_EQ(doc.getNoOfWeaponLoads(1), 1);
  WeaponLoadInfo load;
  ASSERT_EQ(doc.getFirstWeaponLoad(1, load), 1);
  EXPECT_EQ(load.words[8], 9u);
  EXPECT_EQ(doc.getNextWeaponLoad(1, load), 0);

  WeaponInfo weapon;
  ASSERT_EQ(doc.getFirstWeapon(weapon), 1);  // kind 570 with no block
  // Weapon 1 stores representation 9 and the query reports it one higher, as with the numbers of
  // the graphic records.
  EXPECT_EQ(weapon.representation, 10);
  GameSettingsBlock block;
  block.weaponChoice = 0;
  block.timeOfDay = 2;
  block.missionName = "Team game";
  // The document keeps the pointer. Changing the choice to 2 below takes effect without another
  // call, so the block has to stay alive as long as queries may read it.
  doc.setGameSettings(&block);
  EXPECT_EQ(doc.getFirstWeapon(weapon), 0);
  EXPECT_EQ(doc.getNextWeapon(weapon), 1);
  block.weaponChoice = 2;
  EXPECT_EQ(doc.getFirstWeapon(weapon), 1);
  ASSERT_EQ(doc.getMisc(misc), 1);
  // The block overrides the mission's own record: its time of day 2 becomes 68400 in place of
  // 36000, and its mission name replaces "Test mission".
  EXPECT_EQ(misc.timeOfDay, 68400.0f);
  EXPECT_EQ(misc.missionName, "Team game");
}

TEST(ScenarioDocument, AFurtherFileMergesItsEntitiesRenumbered) {
  Loaded l;
  Mission second;
  second.mission.parts[mw::Part::kEntities].elements = {entity(5, "extra5", 1), entity(6, "extra6", 1)};
  // Points at a record of the same further file. After the merge this link is gone, and the entity
  // reports sequence number 0 for it.
  second.mission.parts[mw::Part::kEntities].elements[0].referencedEntity = 6;
  ASSERT_TRUE(mw::writeMission(l.folder.path(), "second.mis", second.mission, second.database));
  const MissionLoadResult r = l.doc.loadFile("second.mis");
  ASSERT_TRUE(r.ok) << r.message();
  EXPECT_EQ(l.doc.getNoOfEntities(), 60);
  const std::vector<EntityInfo> all = entities(l.doc);
  ASSERT_EQ(all.size(), 59u);
  EXPECT_EQ(all[57].name, "extra6");  // last first
  EXPECT_EQ(all[58].name, "extra5");
  EXPECT_EQ(all[58].referencedEntity.SeqNm, 0u);
  EXPECT_EQ(all[58].motionStepCount, 0);
  const CDMEDataPart* part = l.doc.parts()->part(MissionPart::Entities);
  EXPECT_EQ(part->recordAt(58)->getId(), 6);   // 6 was free
  // A taken id is raised to the next free one, and extra6 was placed first. So extra6 keeps 6, and
  // extra5 goes past 5, 6 and 7 to 8; the free ids below 5 are not considered.
  EXPECT_EQ(part->recordAt(59)->getId(), 8);  // 5, 6 and 7 were taken
  ScriptStepInfo step;
  EXPECT_EQ(l.doc.getFirstMotionScriptStep(all[58].entityId, step), 0);
}

// Each damaged file is tried as a first file and, where that applies, as a further one. After
// every attempt the entity names and the mission name must equal those of the good mission loaded
// at the start, so a refusal may not leave part of a file behind.
TEST(ScenarioDocument, DamagedFilesAreRefusedAndTheDocumentStaysAsItWas) {
  Loaded l;
  const std::filesystem::path dir = l.folder.path();
  Mission good;
  const std::vector<std::uint8_t> bytes = mw::writeMissionFile(good.mission);
  const std::vector<std::uint8_t> database = mw::writeObjectDatabase(good.database, 9);
  const auto write = [&](const std::string& name, std::span<const std::uint8_t> b) {
    ASSERT_TRUE(kov::platform::writeFileBytes(dir / name, b.data(), b.size()));
  };
  std::vector<std::uint8_t> magic = bytes;
  magic[0] ^= 1;
  write("magic.mis", magic);
  for (std::size_t cut : {std::size_t{3}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 1})
    write("cut" + std::to_string(cut) + ".mis", std::span(bytes).first(cut));
  std::vector<std::uint8_t> badDatabase = database;
  badDatabase.resize(database.size() / 2);
  mw::MissionFile other = good.mission;
  other.databaseName = "other.odb";
  // The mission file itself is intact; the damage is in the database it names, cut to half. The
  // error must therefore name other.odb and not the mission.
  write("otherdb.mis", mw::writeMissionFile(other));
  write("other.odb", badDatabase);
  mw::MissionFile outside = good.mission;
  outside.databaseName = "../x.odb";
  write("outside.mis", mw::writeMissionFile(outside));

  struct Case {
    std::string name;
    std::string file;
    std::string cause;
    // Must be false where only the database is at fault. Such a file would merge without an error
    // and change the document that the later cases compare against.
    bool merged = true;  // also refused as a further file (which reads no database)
  };
  // An empty cause means the exact wording is not checked, though some cause must still be given.
  std::vector<Case> cases = {{"magic.mis", "magic.mis", "Wrong file format."},
                             {"otherdb.mis", "other.odb", "", false},
                             {"outside.mis", "outside.mis", "outside the missions folder", false},
                             {"absent.mis", "absent.mis", "cannot be opened"},
                             {"../up.mis", "../up.mis", "outside the missions folder"}};
  // These lengths have to match the ones used when the cut files were written, since the length is
  // part of the file name.
  for (std::size_t cut : {std::size_t{3}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 1})
    cases.push_back({"cut" + std::to_string(cut) + ".mis", "cut" + std::to_string(cut) + ".mis", ""});

  const auto snapshot = [&] {
    std::vector<std::string> names;
    for (const EntityInfo& e : entities(l.doc)) names.push_back(e.name);
    return names;
  };
  const std::vector<std::string> before = snapshot();
  MiscInfo misc;
  for (const Case& c : cases)
    for (bool first : {true, false}) {
      if (!first && !c.merged) continue;
      SCOPED_TRACE(c.name + (first ? " as the first file" : " merged"));
      if (first)
        l.doc.loadMission(0, c.name);
      else
        l.doc.loadFile(c.name);
      const MissionLoadResult& r = l.doc.loadResult();
      EXPECT_FALSE(r.ok);
      EXPECT_FALSE(r.cause.empty());
      // Searches within the reported name instead of comparing it whole, so a leading folder path
      // is accepted.
      EXPECT_NE(r.file.find(c.file), std::string::npos) << r.file;
      if (!c.cause.empty()) {
        EXPECT_NE(r.cause.find(c.cause), std::string::npos) << r.cause;
      }
      EXPECT_EQ(snapshot(), before);
      ASSERT_EQ(l.doc.getMisc(misc), 1);
      EXPECT_EQ(misc.missionName, "Test mission");
    }
}

TEST(ScenarioDocument, FillsTheFormationManager) {
  Loaded l;
  // Walks the entities before the manager reads the formations, which refer to entities as leader,
  // wingman and target.
  entities(l.doc);
  FormationManager manager;
  manager.fillFrom(l.doc);
  // Two formations are in the file, but the unreferenced one does not reach the manager. The
  // remaining one is looked up by its record id 3, while its number 1 comes from field 1010.
  ASSERT_EQ(manager.count(), 1u);
  ASSERT_TRUE(manager.hasFormation(3));
  EXPECT_EQ(manager.getFormation(3)->getNumber(), 1);
  ASSERT_EQ(manager.getWaypointCount(3), 1u);
  EXPECT_STREQ(manager.getWaypoint(3, 0).name, "IP");
  EXPECT_EQ(manager.getWaypoint(3, 0).time, 60.0);
}

// Queries on an empty document answer instead of failing. The entity count is -1, which sets it
// apart from the path count of 0, and the record queries return 0.
TEST(ScenarioDocument, QueriesBeforeALoadAnswerMissing) {
  ScenarioDocument doc{DocumentSettings{}};
  EntityInfo e;
  MiscInfo misc;
  EXPECT_EQ(doc.getNoOfEntities(), -1);
  EXPECT_EQ(doc.getNoOfPaths(), 0);
  EXPECT_EQ(doc.getFirstEntity(e, 99), 0);
  EXPECT_EQ(doc.getMisc(misc), 0);
  BrainRuleInfo rule;
  EXPECT_EQ(doc.getFirstBrainRule(1, rule), 0);
}

}  // namespace
