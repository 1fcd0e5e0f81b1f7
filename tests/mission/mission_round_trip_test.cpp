// Write, read, compare: every record kind of both files under every format version the
// layout changes at, with the parts of each record that lie outside its tagged fields.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "mission_fixtures.h"

namespace {

using namespace missiontest;
namespace mf = missionformat;
namespace cn = missionformat::classname;

// Builds a mission and an object database with the fixture writers, sends them through roundTrip
// and compares what the reader returns with what was written. The main test is driven by the table
// kKinds: a row puts a filled record into one of the two files, finds it again in the parts read
// back and checks what the field layout does not cover. The remaining tests build their own files
// for text lengths, tag numbering, event limits and version gates, some by looking at the written
// bytes or at the reader's refusal. Nothing changeable is shared between tests, so their order
// does not matter. The main record has id 17, and a record placed behind it has id 18.
constexpr std::int32_t kId = 17;

// Compares every plain and group field of the record with what was written.
void expectFields(const mw::Object& written, const CDMEDataItem& read) {
  // The id and the unreferenced mark are compared by hand because they are members of the written
  // object, outside its field maps.
  EXPECT_EQ(read.getId(), written.id);
  EXPECT_EQ(read.unreferenced(), written.unreferenced);
  const mf::RecordLayout layout = mf::layoutOf(written.className);
  // The expected value is taken with at(), which throws when the fixture holds no such field. A
  // field in the layout that was never filled therefore fails the test and is not compared with a
  // default. Types other than Text and Float are compared as integers.
  const auto check = [&](const mf::FieldDescriptor& s, int g) {
    SCOPED_TRACE("field " + std::to_string(s.id) + " group " + std::to_string(g));
    if (s.type == mf::FieldType::Text)
      EXPECT_EQ(read.textField(s.id, g), written.texts.at({s.id, g}));
    else if (s.type == mf::FieldType::Float)
      EXPECT_EQ(read.floatField(s.id, g), written.floats.at({s.id, g}));
    else
      EXPECT_EQ(read.intField(s.id, g), written.ints.at({s.id, g}));
  };
  // Plain fields are stored under group 0, the same key as the first repetition of a group field,
  // so the two kinds must not share an id.
  for (const auto& s : layout.plain) check(s, 0);
  for (int g = 0; g < layout.groups; ++g)
    for (const auto& s : layout.group) check(s, g);
}

// Gives null when the files have no such part, which lets the finders below pass the null on and
// the test stop at its own assertion.
const CDMEDataItem* first(const MissionParts& parts, MissionPart which) {
  const CDMEDataPart* part = parts.part(which);
  return part != nullptr ? part->recordAt(0) : nullptr;
}

// The seed goes into both the id and the step value, so two steps of one script can be told apart:
// step(2) has id 102 and value 0xA0000002.
mw::Object step(int seed) {
  mw::Object s = filled(cn::kScriptObj, 100 + seed, seed);
  s.stepValue = 0xA0000000u + static_cast<std::uint32_t>(seed);
  return s;
}

// Every station gets its own id and quantity, so a shifted or swapped entry shows: station 3 has
// id 10 and quantity 203, station 11 has id 34 and quantity 211.
mw::Armament armament() {
  mw::Armament a;
  for (std::size_t k = 0; k < a.ids.size(); ++k) {
    a.ids[k] = static_cast<std::uint32_t>(k * 3 + 1);
    a.quantities[k] = static_cast<std::uint8_t>(200 + k);
  }
  // Replaces the 13 set by the loop with the largest 32-bit value, which must come back unchanged.
  a.ids[4] = 0xFFFFFFFFu;
  return a;
}

// Builds the same armament again for the comparison, so armament() must keep returning equal
// values on each call. A failed ASSERT leaves only this helper; the calling check goes on.
void expectArmament(const CArmament& read) {
  const mw::Armament a = armament();
  for (std::size_t k = 0; k < a.ids.size(); ++k) {
    EXPECT_EQ(read.weaponId(k), a.ids[k]);
    EXPECT_EQ(read.quantity(k), a.quantities[k]);
  }
  // The stations are split into nine pylon entries followed by three special ones, so special
  // entry 2 is station 9 + 2 = 11 with quantity 200 + 11 = 211. The sizes are asserted first
  // because the lines after them index the list.
  ASSERT_EQ(read.getPylonEntries().size(), 9u);
  ASSERT_EQ(read.getSpecialEntries().size(), 3u);
  EXPECT_EQ(read.getSpecialEntries()[2].station, 11u);
  EXPECT_EQ(read.getSpecialEntries()[2].quantity, 211u);
}

// One row of the test table. The test calls place before writing, find after reading and extras
// last. The members are plain function pointers, so a lambda used here cannot capture anything.
// What place changes in the object also changes what the test expects, since the same object is
// compared afterwards.
struct KindCase {
  const char* className;
  // Puts the filled record, with what it carries besides its fields, into the files.
  void (*place)(mw::MissionFile&, mw::ObjectDatabase&, mw::Object&);
  // The record as read back.
  const CDMEDataItem* (*find)(const MissionParts&);
  // Checks what lies outside the plain and group fields.
  void (*extras)(const CDMEDataItem&, std::int32_t version);
};

void none(const CDMEDataItem&, std::int32_t) {}

template <std::size_t Part>
void inDatabase(mw::MissionFile&, mw::ObjectDatabase& d, mw::Object& o) {
  // The file gets a copy, so a row must finish changing the object before it calls this. A later
  // change would alter the expected values but not the file.
  d.parts[Part].elements.push_back(o);
}
template <std::size_t Part>
void inMission(mw::MissionFile& m, mw::ObjectDatabase&, mw::Object& o) {
  m.parts[Part].elements.push_back(o);
}
template <MissionPart Which>
const CDMEDataItem* firstOf(const MissionParts& p) {
  return first(p, Which);
}

// Rules are not records of a part but sit in a list of the brain, and getRuleAt looks in the list
// the brain has selected. The row that uses this finder must select the list holding its rule.
const CDMEDataItem* firstRule(const MissionParts& p) {
  const auto* brain = archiveCast<CDMEBrainItem>(first(p, MissionPart::Brain));
  return brain != nullptr ? brain->getRuleAt(0) : nullptr;
}
const CDMEDataItem* firstLoad(const MissionParts& p) {
  const auto* object = archiveCast<CDMEObjectsItem>(first(p, MissionPart::Objects));
  return object != nullptr && !object->weaponLoads().empty() ? object->weaponLoads()[0] : nullptr;
}
const CDMEDataItem* firstStep(const MissionParts& p) {
  const auto* entity = archiveCast<CDMEEntitiesItem>(first(p, MissionPart::Entities));
  // List 0 is where the row for the script step puts its single record; a missing entity or list
  // gives null.
  const CObArray* script = entity != nullptr ? entity->getScriptList(0) : nullptr;
  return script != nullptr ? archiveCast<CDMEDataItem>(script->at(0)) : nullptr;
}

// Records that live inside others (rule, weapon load, script step) are wrapped in a carrier by
// their row and reached through a finder of their own. The class name also becomes part of the
// test name, so each class may have only one row.
const KindCase kKinds[] = {
    {cn::kPresentItem,
     [](mw::MissionFile& m, mw::ObjectDatabase& d, mw::Object& o) {
       // A negative number shows that the sign survives, and a scale other than 10 tells a scale
       // that was read from the default.
       o.ints[{1620, 0}] = -7;
       o.floats[{1630, 0}] = 2.5f;
       inDatabase<mw::Part::kPresent>(m, d, o);
     },
     firstOf<MissionPart::Present>,
     [](const CDMEDataItem& r, std::int32_t version) {
       EXPECT_EQ(r.intField(1620), -7);
       // The scale is in the file from version 5 on. Versions 2 and 4 must give 10 although 2.5
       // was set in the written object.
       EXPECT_EQ(r.floatField(1630), version >= 5 ? 2.5f : 10.0f);
       EXPECT_EQ(r.getName(), nullptr);
     }},
    {cn::kWeaponsItem, inDatabase<mw::Part::kWeapons>, firstOf<MissionPart::Weapons>, none},
    {cn::kActionItem, inDatabase<mw::Part::kAction>, firstOf<MissionPart::Action>, none},
    {cn::kAudioItem, inDatabase<mw::Part::kAudio>, firstOf<MissionPart::Audio>, none},
    {cn::kBrainRule,
     [](mw::MissionFile& m, mw::ObjectDatabase& d, mw::Object& o) {
       // A condition has four words and an action five. The -5 is stored as 4294967291, so a
       // constant read as unsigned would come back as about 4.29e9.
       o.rows = {{1, 2, 3, static_cast<std::uint32_t>(-5)}, {5, 6, 7, 8}};
       o.rows2 = {{9, 10, 11, 12, 13}};
       mw::Object brain = filled(cn::kBrainItem, 3);
       // Selects the first list, the one with the rule under test. With 0 the empty second list
       // would be searched and firstRule would find nothing.
       brain.ints[{520, 0}] = 1;
       brain.lists = {mw::ObjectList{cn::kObList, true, {o}}, mw::ObjectList{cn::kObList, true, {}}};
       inDatabase<mw::Part::kBrain>(m, d, brain);
     },
     firstRule,
     [](const CDMEDataItem& r, std::int32_t) {
       const auto& rule = dynamic_cast<const CDMEBrainRule&>(r);
       ASSERT_EQ(rule.getConditionCount(), 2u);
       ASSERT_EQ(rule.getActionCount(), 1u);
       EXPECT_EQ(CDMEBrainRule::conditionConstant(rule.conditions()[0]), -5.0f);  // signed
       EXPECT_EQ(rule.conditions()[1][2], 7u);
       EXPECT_EQ(rule.actions()[0][4], 13u);
     }},
    {cn::kBrainItem,
     [](mw::MissionFile& m, mw::ObjectDatabase& d, mw::Object& o) {
       o.ints[{520, 0}] = 0;  // selects the second list
       // The lists differ in length and ids, so the checks can tell which one was selected. The
       // empty object is written as a null slot.
       o.lists = {mw::ObjectList{cn::kObList, true, {filled(cn::kBrainRule, 1)}},
                  mw::ObjectList{cn::kObList, true, {mw::Object{}, filled(cn::kBrainRule, 2)}}};
       inDatabase<mw::Part::kBrain>(m, d, o);
     },
     firstOf<MissionPart::Brain>,
     [](const CDMEDataItem& r, std::int32_t) {
       const auto& brain = dynamic_cast<const CDMEBrainItem&>(r);
       ASSERT_NE(brain.ruleList(0), nullptr);
       EXPECT_EQ(brain.ruleList(0)->size(), 1u);
       EXPECT_EQ(brain.getRuleList(), brain.ruleList(1));
       EXPECT_EQ(brain.getRuleAt(0), nullptr);  // the null slot
       // The null slot keeps its place: the rule with id 2 stays at index 1 and does not move up
       // to 0. Index 2 is past the end and gives null.
       ASSERT_NE(brain.getRuleAt(1), nullptr);
       EXPECT_EQ(brain.getRuleAt(1)->getId(), 2);
       EXPECT_EQ(brain.getRuleAt(2), nullptr);
     }},
    {cn::kObjectsItem,
     [](mw::MissionFile& m, mw::ObjectDatabase& d, mw::Object& o) {
       o.armament = armament();
       // A null slot behind the load must count as an element, so two loads are expected with the
       // second one null.
       o.lists = {mw::ObjectList{cn::kObArray, true, {filled(cn::kWeaponLoadItem, 4), mw::Object{}}}};
       inDatabase<mw::Part::kObjects>(m, d, o);
       d.parts[mw::Part::kObjects].elements.push_back(filled(cn::kObjectsItem, 18));  // one that follows
     },
     firstOf<MissionPart::Objects>,
     [](const CDMEDataItem& r, std::int32_t) {
       const auto& object = dynamic_cast<const CDMEObjectsItem&>(r);
       expectArmament(object.armament());
       EXPECT_EQ(object.armament().hasWeapons(), 1);
       ASSERT_EQ(object.weaponLoads().size(), 2u);
       EXPECT_EQ(object.weaponLoads()[1], nullptr);
     }},
    {cn::kWeaponLoadItem,
     [](mw::MissionFile& m, mw::ObjectDatabase& d, mw::Object& o) {
       // Nine words follow the fields; checking the first and the last shows that none was skipped
       // or left over.
       o.raw = {1, 2, 3, 4, 5, 6, 7, 8, 0xFFFFFFFFu};
       mw::Object object = filled(cn::kObjectsItem, 1);
       // The load is put first in the object's array because firstLoad returns element 0.
       object.lists = {mw::ObjectList{cn::kObArray, true, {o}}};
       inDatabase<mw::Part::kObjects>(m, d, object);
     },
     firstLoad,
     [](const CDMEDataItem& r, std::int32_t) {
       const auto& load = dynamic_cast<const CDMEWeaponLoadItem&>(r);
       EXPECT_EQ(load.rawWords()[0], 1u);
       EXPECT_EQ(load.rawWords()[8], 0xFFFFFFFFu);
     }},
    {cn::kMiscItem, inMission<mw::Part::kMisc>, firstOf<MissionPart::Misc>,
     [](const CDMEDataItem& r, std::int32_t) { EXPECT_EQ(r.getName(), nullptr); }},
    {cn::kTimeVarsItem, inMission<mw::Part::kTimeVars>, firstOf<MissionPart::TimeVars>, none},
    {cn::kPathsItem,
     [](mw::MissionFile& m, mw::ObjectDatabase& d, mw::Object& o) {
       // A point is six words. Its coordinates are kept as the bit patterns of floats, so the
       // check compares bits and needs no tolerance.
       o.rows = {{9, mw::floatBits(1.5f), mw::floatBits(-2.0f), mw::floatBits(3e4f), 4, 5}};
       inMission<mw::Part::kPaths>(m, d, o);
     },
     firstOf<MissionPart::Paths>,
     [](const CDMEDataItem& r, std::int32_t) {
       const auto& path = dynamic_cast<const CDMEPathsItem&>(r);
       ASSERT_EQ(path.getPointCount(), 1u);
       EXPECT_EQ(path.points()[0][2], mw::floatBits(-2.0f));
       EXPECT_EQ(path.points()[0][5], 5u);
     }},
    {cn::kScriptObj,
     [](mw::MissionFile& m, mw::ObjectDatabase& d, mw::Object& o) {
       o.stepValue = 0xDEADBEEFu;
       mw::Object entity = filled(cn::kEntitiesItem, 1);
       // The step goes into list 0, where firstStep looks; the second list is written empty.
       entity.lists = {mw::ObjectList{cn::kObArray, true, {o}}, mw::ObjectList{cn::kObArray, true, {}}};
       inMission<mw::Part::kEntities>(m, d, entity);
     },
     firstStep,
     [](const CDMEDataItem& r, std::int32_t) {
       EXPECT_EQ(dynamic_cast<const CDMEScriptObj&>(r).stepValue(), 0xDEADBEEFu);
     }},
    {cn::kEntitiesItem,
     [](mw::MissionFile& m, mw::ObjectDatabase& d, mw::Object& o) {
       // The null slot between two steps counts, which makes the script three long and matches the
       // count set in field 2230 below.
       o.lists = {mw::ObjectList{cn::kObArray, true, {step(1), mw::Object{}, step(2)}},
                  mw::ObjectList{cn::kObArray, true, {}}};
       o.ints[{2230, 0}] = 3;
       o.ints[{2230, 1}] = 99;  // not written: the trigger script is empty
       o.armament = armament();
       o.referencedEntity = 23;
       inMission<mw::Part::kEntities>(m, d, o);
       m.parts[mw::Part::kEntities].elements.push_back(filled(cn::kEntitiesItem, 18));
     },
     firstOf<MissionPart::Entities>,
     [](const CDMEDataItem& r, std::int32_t version) {
       const auto& entity = dynamic_cast<const CDMEEntitiesItem&>(r);
       EXPECT_EQ(entity.getScriptCount(0), 3u);
       EXPECT_EQ(entity.getScriptCount(1), 0u);
       EXPECT_EQ(entity.getScriptList(2), nullptr);
       // The count field is in the file from version 4 and the entity reference from version 8;
       // before that both read as 0. The trigger count must be 0 under every version, so a 99 here
       // would mean that it was written after all.
       EXPECT_EQ(entity.scriptCountField(0), version >= 4 ? 3 : 0);
       EXPECT_EQ(entity.scriptCountField(1), 0);
       EXPECT_EQ(entity.referencedEntity(), version >= 8 ? 23u : 0u);
       ASSERT_NE(entity.getArmament(), nullptr);
       expectArmament(*entity.getArmament());
     }},
    {cn::kFormationItem,
     [](mw::MissionFile& m, mw::ObjectDatabase& d, mw::Object& o) {
       o.rows = {{1, mw::floatBits(10.0f), mw::floatBits(20.0f), mw::floatBits(30.0f), mw::floatBits(40.0f), 7},
                 {2, 0, 0, 0, 0, 8}};
       // Id 1 occurs twice, so three written names become two entries and the later text replaces
       // "IP".
       o.waypointNames = {{1, "IP"}, {18, "Target"}, {1, "Initial"}};
       inMission<mw::Part::kFormation>(m, d, o);
       m.parts[mw::Part::kFormation].elements.push_back(filled(cn::kFormationItem, 18));
     },
     firstOf<MissionPart::Formation>,
     [](const CDMEDataItem& r, std::int32_t version) {
       const auto& formation = dynamic_cast<const CDMEFormationItem&>(r);
       ASSERT_EQ(formation.getWaypointCount(), 2u);
       // The fifth word of a waypoint row is its time, a float kept as bits, and the sixth is its
       // action: 40 in the first row, 8 in the second.
       EXPECT_EQ(formation.waypoints()[0].time, 40.0f);
       EXPECT_EQ(formation.waypoints()[1].action, 8u);
       if (version >= 9) {
         ASSERT_EQ(formation.waypointNames().size(), 2u);
         EXPECT_EQ(*formation.waypointNames().find(1), "Initial");  // the last text read
       } else {
         EXPECT_TRUE(formation.waypointNames().empty());
       }
     }},
    {cn::kDebriefItem, inMission<mw::Part::kDebrief>, firstOf<MissionPart::Debrief>, none},
    {cn::kEventItem,
     [](mw::MissionFile& m, mw::ObjectDatabase& d, mw::Object& o) {
       // The three event numbers are gated by version, so they are checked in the extras below.
       // Under versions 2, 4 and 5 the field must be unset and read as 0, not merely differ from
       // 7.
       o.ints[{990, 0}] = 3;
       o.ints[{990, 1}] = 7;
       o.ints[{990, 2}] = 0;
       o.rows = {{1, 2, 3}, {4, 5, 6}};
       inMission<mw::Part::kEvent>(m, d, o);
     },
     firstOf<MissionPart::Event>,
     [](const CDMEDataItem& r, std::int32_t version) {
       const auto& event = dynamic_cast<const CDMEEventItem&>(r);
       ASSERT_EQ(event.getListCount(), 2u);
       EXPECT_EQ(event.items()[1][2], 6u);
       EXPECT_EQ(event.intField(990, 1), version >= 6 ? 7 : 0);
       EXPECT_EQ(event.hasField(990, 0), version >= 6);
     }},
};

// The parameter is an index into kKinds together with the format version to write.
class RecordRoundTrip : public ::testing::TestWithParam<std::tuple<std::size_t, std::int32_t>> {};

TEST_P(RecordRoundTrip, EveryFieldComesBack) {
  const auto [kindIndex, version] = GetParam();
  const KindCase& kind = kKinds[kindIndex];
  mw::MissionFile mission = mw::emptyMission(version, "m.odb");
  mw::ObjectDatabase database = mw::emptyDatabase();
  // The object is filled before the row's place function runs, because place overwrites single
  // fields and adds lists. It is then the reference for every comparison below.
  mw::Object written = filled(kind.className, kId);
  written.unreferenced = 1;
  kind.place(mission, database, written);

  const ReadBack back = roundTrip(mission, database);
  ASSERT_TRUE(back.ok) << back.cause;
  const CDMEDataItem* read = kind.find(*back.parts);
  ASSERT_NE(read, nullptr);
  // Checked ahead of the extras, whose casts to a reference throw if the record is of another
  // class.
  EXPECT_STREQ(read->archiveClass().name, kind.className);
  expectFields(written, *read);
  kind.extras(*read, version);
  // Some kinds have no name and return null here. For the others the name is the first plain field
  // of the layout, which must then be a text.
  if (const std::string* name = read->getName()) {
    EXPECT_EQ(*name, written.texts.at({mf::layoutOf(kind.className).plain[0].id, 0}));
  }
  // A second record after this one is read from the right place.
  for (MissionPart which : {MissionPart::Objects, MissionPart::Entities, MissionPart::Formation})
    if (const CDMEDataPart* part = back.parts->part(which); part != nullptr && part->size() == 2) {
      // Only the rows for objects, entities and formations place a follower. If the first record
      // were read too short or too long, the reader would be out of step and id 18 would not come
      // back.
      ASSERT_NE(part->recordAt(1), nullptr);
      EXPECT_EQ(part->recordAt(1)->getId(), 18);
    }
}

// Runs each kind under six versions. A new version gate needs its first version added to the list,
// with a version below it, or this test will not see the change.
INSTANTIATE_TEST_SUITE_P(KindsAndVersions, RecordRoundTrip,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kKinds)),
                                            ::testing::Values(2, 4, 5, 6, 8, 9)),
                         [](const auto& info) {
                           // The test framework requires unique names, which the class name and
                           // the version give together, such as the class name followed by _v9.
                           return std::string(kKinds[std::get<0>(info.param)].className) + "_v" +
                                  std::to_string(std::get<1>(info.param));
                         });

// Texts of every length form: one byte, a u16 and a u32 length. The byte count goes down
// by exactly the prefix and the characters: a count that ends with the text refuses the
// next field, one byte more lets it be read and refuses the one after.
TEST(MissionText, EveryLengthFormComesBackAndCountsItsPrefix) {
  // 254 and 255 lie at the top of the range of one byte, 300 no longer fits in a byte, and 70000
  // does not fit in sixteen bits.
  for (std::size_t length : {0u, 254u, 255u, 300u, 70000u}) {
    SCOPED_TRACE(length);
    // The database name gets the same length, so a text in the mission file outside the records is
    // covered too.
    mw::MissionFile mission = mw::emptyMission(9, std::string(length, 'd'));
    mw::ObjectDatabase database = mw::emptyDatabase();
    mw::Object audio = filled(cn::kAudioItem, 1);
    audio.texts[{300, 0}] = std::string(length, 'x');
    database.parts[mw::Part::kAudio].elements.push_back(audio);
    ReadBack back = roundTrip(mission, database);
    ASSERT_TRUE(back.ok) << back.cause;
    EXPECT_EQ(back.parts->databaseName.size(), length);
    EXPECT_EQ(back.parts->part(MissionPart::Audio)->recordAt(0)->textField(300), std::string(length, 'x'));

    // Fields 20, 30 and 300 only: field 310 lies beyond the count.
    const std::int32_t through300 = 9 + 9 + 5 + static_cast<std::int32_t>(mf::textPrefixSize(length) + length);
    database.parts[mw::Part::kAudio].elements[0].byteCount = through300;
    back = roundTrip(mission, database);
    EXPECT_FALSE(back.ok);
    EXPECT_NE(back.cause.find("field 310 beyond the record's byte count"), std::string::npos) << back.cause;
    // The reader asks whether any bytes are left before a field, not whether the whole field fits.
    // With the empty text, a count of 24 stops at field 310; with 25 one byte is left, field 310
    // is read and uses it up, and field 320 is refused.
    database.parts[mw::Part::kAudio].elements[0].byteCount = through300 + 1;
    back = roundTrip(mission, database);
    EXPECT_NE(back.cause.find("field 320 beyond the record's byte count"), std::string::npos) << back.cause;
  }
}

// A class met again is written as its index with the top bit set; classes and objects
// share one numbering, so the audio record class (after three parts, each a class and an
// object, and the audio part's own two) has index 9.
TEST(MissionTags, ClassesAndObjectsShareOneNumbering) {
  mw::ObjectDatabase database = mw::emptyDatabase();
  // Two records are needed: the first introduces the class by name, the second refers back to it.
  // The class has index 9 because three parts use 1 to 6 and the audio part 7 and 8.
  database.parts[mw::Part::kAudio].elements = {mw::record(cn::kAudioItem, 1), mw::record(cn::kAudioItem, 2)};
  const auto bytes = mw::writeObjectDatabase(database, 9);
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t name = text.find(cn::kAudioItem);
  ASSERT_NE(name, std::string::npos);
  // Steps from the class name over the rest of the first record to the tag of the second. The sum
  // holds only for a record as mw::record makes it, so a longer text or a changed audio layout
  // needs a new sum.
  const std::size_t second = name + std::string(cn::kAudioItem).size() + 4 + 18 + 512 + 3 * 6 + 512;
  ASSERT_LT(second + 1, bytes.size());
  // The tag is 0x8000 | 9 = 0x8009, stored low byte first.
  EXPECT_EQ(bytes[second], 0x09);
  EXPECT_EQ(bytes[second + 1], 0x80);
}

// The long tag form, for class references and objects past 0x7FFF, read as the short one.
TEST(MissionTags, LongTagsReadLikeShortOnes) {
  mw::MissionFile mission = mw::emptyMission(9, "m.odb");
  mw::ObjectDatabase database = mw::emptyDatabase();
  // Three records per class give one that introduces the class and two that refer to it. The seed
  // differs for each, so a mix-up of records shows in the values.
  for (int i = 1; i <= 3; ++i) {
    database.parts[mw::Part::kWeapons].elements.push_back(filled(cn::kWeaponsItem, i, i));
    mission.parts[mw::Part::kEntities].elements.push_back(filled(cn::kEntitiesItem, i, i));
  }
  const auto longForm = mw::writeMissionFile(mission, mw::WriteOptions{1});
  // Makes sure the option really changes the bytes; otherwise the round trip below would pass on
  // short tags alone.
  EXPECT_NE(longForm, mw::writeMissionFile(mission));
  const ReadBack back = roundTrip(mission, database, mw::WriteOptions{1});
  ASSERT_TRUE(back.ok) << back.cause;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(back.parts->part(MissionPart::Weapons)->recordAt(i - 1)->intField(1850), intOf(1850, 0, i));
    EXPECT_EQ(back.parts->part(MissionPart::Entities)->recordAt(i - 1)->textField(820, 6), textOf(820, 6, i));
  }
}

// Event numbers raise the document's limit to one more than the largest referenced one.
TEST(MissionEvents, NumberLimitFollowsReferencedEvents) {
  // An event whose second number is not 0 is unreferenced and must not raise the limit: 7 with an
  // unreferenced 20 gives 8, and an unreferenced 5000 alone gives 0. The first two cases show that
  // the order of the events has no effect.
  struct Case {
    std::vector<std::pair<std::int32_t, std::int32_t>> numbersAndUnreferenced;
    std::int32_t limit;
  };
  const Case cases[] = {
      {{{3, 0}, {7, 0}}, 8},  {{{7, 0}, {3, 0}}, 8}, {{{7, 0}, {8, 0}}, 9},
      {{{7, 0}, {20, 1}}, 8}, {{{-4, 0}}, 1},  // the other two groups hold 0
      {{{1023, 0}}, 1024},    {{{5000, 1}}, 0},
  };
  for (const Case& c : cases) {
    mw::MissionFile mission = mw::emptyMission(6, "m.odb");
    for (const auto& [number, unreferenced] : c.numbersAndUnreferenced) {
      mw::Object event = mw::record(cn::kEventItem, 1);
      event.unreferenced = unreferenced;
      // Only the middle one of three numbers is set. The other two stay 0, so any referenced event
      // gives a limit of at least 0 + 1 = 1, even with -4 in the middle.
      event.ints[{990, 1}] = number;
      mission.parts[mw::Part::kEvent].elements.push_back(event);
    }
    const ReadBack back = roundTrip(mission, mw::emptyDatabase());
    ASSERT_TRUE(back.ok) << back.cause;
    EXPECT_EQ(back.parts->eventNumberLimit, c.limit);
  }
  // Below version 6 there are no event numbers.
  mw::MissionFile old = mw::emptyMission(5, "m.odb");
  mw::Object event = mw::record(cn::kEventItem, 1);
  // If this number were taken up under version 5, the limit would be 41 and not 0.
  event.ints[{990, 0}] = 40;
  old.parts[mw::Part::kEvent].elements.push_back(event);
  const ReadBack back = roundTrip(old, mw::emptyDatabase());
  ASSERT_TRUE(back.ok) << back.cause;
  EXPECT_EQ(back.parts->eventNumberLimit, 0);
}

}  // namespace

namespace {

// The bytes a version adds to or leaves out of a record: the gates change what a record
// holds, and every reserved block keeps its size.
TEST(MissionVersions, GatesChangeTheLayoutByTheirOwnBytes) {
  // The record is written under two neighbouring versions, and added is the expected growth in
  // bytes. It is 0 where the new value uses room inside a reserved block.
  struct Case {
    const char* what;
    mw::Object record;
    std::size_t part;
    bool inDatabase;
    std::int32_t before, after;
    long added;
  };
  mw::Object entity = filled(cn::kEntitiesItem, 1);
  // A single null slot is enough to make the first script non-empty. This matters because the
  // count of an empty script is not written, and the case would then test nothing.
  entity.lists = {mw::ObjectList{cn::kObArray, true, {mw::Object{}}}, mw::ObjectList{cn::kObArray, true, {}}};
  mw::Object formation = filled(cn::kFormationItem, 1);
  // One name of three characters accounts for the last 1 + 3 of the ten bytes expected below: its
  // length byte and its characters.
  formation.waypointNames = {{3, "abc"}};
  const Case cases[] = {
      {"object ids and block", filled(cn::kObjectsItem, 1), mw::Part::kObjects, true, 2, 3, 4 + 4 + 512},
      {"representation scale in the block", filled(cn::kPresentItem, 1), mw::Part::kPresent, true, 4, 5, 0},
      {"script count in the tail", entity, mw::Part::kEntities, false, 3, 4, 0},
      {"entity reference in the tail", entity, mw::Part::kEntities, false, 7, 8, 0},
      {"event numbers in the blocks", filled(cn::kEventItem, 1), mw::Part::kEvent, false, 5, 6, 0},
      {"waypoint names", formation, mw::Part::kFormation, false, 8, 9, 2 + 4 + 1 + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Measures the whole file, so the rest of it must keep its size between the two versions. The
    // sizes are made signed before they are subtracted, so a file that shrinks gives a negative
    // difference and not a huge one.
    const auto size = [&c](std::int32_t version) {
      if (c.inDatabase) {
        mw::ObjectDatabase d = mw::emptyDatabase();
        d.parts[c.part].elements = {c.record};
        return static_cast<long>(mw::writeObjectDatabase(d, version).size());
      }
      mw::MissionFile m = mw::emptyMission(version, "m.odb");
      m.parts[c.part].elements = {c.record};
      return static_cast<long>(mw::writeMissionFile(m).size());
    };
    EXPECT_EQ(size(c.after) - size(c.before), c.added);
  }
}

// An inline representation field of another id leaves the value unset; the scale after it
// is still read.
TEST(MissionVersions, InlineFieldOfAnotherIdIsDropped) {
  mw::ObjectDatabase database = mw::emptyDatabase();
  mw::Object present = filled(cn::kPresentItem, 1);
  // The value 5 is written under id 1621 where the reader expects 1620, so it must not turn up as
  // field 1620. The scale of 4 differs from the default of 10, which proves that it was read.
  present.inlineId = 1621;
  present.ints[{1620, 0}] = 5;
  present.floats[{1630, 0}] = 4.0f;
  database.parts[mw::Part::kPresent].elements = {present, filled(cn::kPresentItem, 2)};
  const ReadBack back = roundTrip(mw::emptyMission(5, "m.odb"), database);
  ASSERT_TRUE(back.ok) << back.cause;
  const CDMEDataItem* read = back.parts->part(MissionPart::Present)->recordAt(0);
  EXPECT_FALSE(read->hasField(1620));
  EXPECT_EQ(read->floatField(1630), 4.0f);
  // The second record shows that the dropped field was still read over in full, leaving the reader
  // at the right place.
  EXPECT_EQ(back.parts->part(MissionPart::Present)->recordAt(1)->getId(), 2);
}

}  // namespace
