// What the parts answer once read: lookups by id and name, the use marks that leave
// exactly the referenced records marked, missing armaments and loads read as empty, and
// the iteration order of the waypoint name map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/number_keyed_map.h"
#include "mission_fixtures.h"

namespace {

using namespace missiontest;
namespace cn = missionformat::classname;

// Sets the given fields at index 0 and starts the record as unreferenced, so a mark seen later
// must have come from the call under test.
mw::Object withInts(const char* className, std::int32_t id,
                    const std::vector<std::pair<std::uint32_t, std::int32_t>>& ints) {
  mw::Object o = mw::record(className, id);
  o.unreferenced = 1;
  for (const auto& [field, value] : ints) o.ints[{field, 0}] = value;
  return o;
}

// Lists the ids of the marked records in the part's order. A null slot is skipped, and a part that
// was not read gives an empty list.
std::vector<std::int32_t> referenced(const MissionParts& parts, MissionPart which) {
  std::vector<std::int32_t> ids;
  const CDMEDataPart* part = parts.part(which);
  for (std::size_t i = 0; part != nullptr && i < part->size(); ++i)
    if (const CDMEDataItem* r = part->recordAt(i); r != nullptr && r->unreferenced() == 0) ids.push_back(r->getId());
  return ids;
}

// The marks add up over the whole test, since nothing clears them, so the order of the calls
// matters and each expected list contains what earlier calls marked.
TEST(MissionParts, UseMarksFollowObjectsWeaponsAndAudio) {
  mw::MissionFile mission = mw::emptyMission(9, "m.odb");
  mw::ObjectDatabase database = mw::emptyDatabase();
  for (int id = 1; id <= 8; ++id)
    database.parts[mw::Part::kPresent].elements.push_back(mw::record(cn::kPresentItem, id));
  for (int id = 1; id <= 4; ++id) database.parts[mw::Part::kAudio].elements.push_back(withInts(cn::kAudioItem, id, {}));
  database.parts[mw::Part::kBrain].elements = {withInts(cn::kBrainItem, 1, {}), withInts(cn::kBrainItem, 2, {})};
  // Field 1840 is the weapon's representation: weapon 1 leads to 5, weapon 2 to 6 and weapon 3 to
  // 7.
  database.parts[mw::Part::kWeapons].elements = {withInts(cn::kWeaponsItem, 1, {{1840, 5}}),
                                                 withInts(cn::kWeaponsItem, 2, {{1840, 6}}),
                                                 withInts(cn::kWeaponsItem, 3, {{1840, 7}})};
  // Fields 1340, 1350 and 1360 name representations 1, 2 and 3, and field 1470 names brain 2.
  mw::Object object = withInts(cn::kObjectsItem, 1, {{1340, 1}, {1350, 2}, {1360, 3}, {1470, 2}});
  mw::Armament armament;
  armament.ids[0] = 3;  // a pylon: not marked by the object
  armament.ids[10] = 2;
  object.armament = armament;
  mw::Object load = mw::record(cn::kWeaponLoadItem, 1);
  load.ints[{2320, 0}] = 1;
  // The second load is a null slot, which following the object's loads must step over.
  object.lists = {mw::ObjectList{cn::kObArray, true, {load, mw::Object{}}}};
  // An object type without armament and loads.
  mw::Object bare = withInts(cn::kObjectsItem, 2, {{1340, 8}});
  // With the flag false the list is not written at all; it must read back as empty loads.
  bare.lists = {mw::ObjectList{cn::kObArray, false, {}}};
  database.parts[mw::Part::kObjects].elements = {object, bare};
  database.parts[mw::Part::kPresent].elements[3].texts[{1600, 0}] = "four";

  mw::Object misc = mw::record(cn::kMiscItem, 1);
  // A number of 0 stands for no audio, so only records 1 and 3 get marked.
  misc.ints = {{{1210, 0}, 1}, {{1220, 0}, 0}, {{1230, 0}, 3}};
  mission.parts[mw::Part::kMisc].elements = {misc};
  mission.parts[mw::Part::kEvent].elements = {withInts(cn::kEventItem, 1, {{940, 4}})};
  mission.parts[mw::Part::kEntities].elements = {withInts(cn::kEntitiesItem, 1, {{710, 2}})};

  const ReadBack back = roundTrip(mission, database);
  ASSERT_TRUE(back.ok) << back.cause;
  const MissionParts& parts = *back.parts;
  EXPECT_TRUE(referenced(parts, MissionPart::Present).empty());  // every representation starts unreferenced

  // Marks object 2, which the entity names in field 710, but does not follow it: representation 8
  // stays unmarked to the end.
  parts.markEntityReferences();
  EXPECT_EQ(referenced(parts, MissionPart::Objects), (std::vector<std::int32_t>{2}));
  const auto* bareRead = archiveCast<CDMEObjectsItem>(parts.part(MissionPart::Objects)->findById(2));
  ASSERT_NE(bareRead, nullptr);
  EXPECT_FALSE(bareRead->hasArmament());
  EXPECT_EQ(bareRead->armament().hasWeapons(), 0);
  EXPECT_TRUE(bareRead->weaponLoads().empty());

  // Object 1 marks its representations 1, 2 and 3, then weapon 1 through its load and weapon 2
  // through armament slot 10, and these add representations 5 and 6. Weapon 3 stands only in slot
  // 0, so it and representation 7 stay unmarked.
  ASSERT_NE(parts.useObject(1), nullptr);
  EXPECT_EQ(parts.useObject(9), nullptr);
  EXPECT_EQ(referenced(parts, MissionPart::Present), (std::vector<std::int32_t>{1, 2, 3, 5, 6}));
  EXPECT_EQ(referenced(parts, MissionPart::Weapons), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(referenced(parts, MissionPart::Brain), (std::vector<std::int32_t>{2}));

  parts.useMiscAudio();
  EXPECT_EQ(referenced(parts, MissionPart::Audio), (std::vector<std::int32_t>{1, 3}));
  // Adds audio 4, from field 940 of the event, to the two already marked.
  parts.useEventAudio();
  EXPECT_EQ(referenced(parts, MissionPart::Audio), (std::vector<std::int32_t>{1, 3, 4}));

  const CDMEDataPart* present = parts.part(MissionPart::Present);
  EXPECT_EQ(present->useById(0), nullptr);
  EXPECT_EQ(present->findById(4)->textField(1600), "four");
  const CDMEDataPart* weapons = parts.part(MissionPart::Weapons);
  EXPECT_EQ(weapons->findIdByName(""), 1);
  EXPECT_EQ(weapons->findIdByName("none"), -1);
  EXPECT_EQ(present->findIdByName(""), -1);  // representations have no name
}

TEST(MissionParts, NullSlotsAndPartsAreEmpty) {
  mw::MissionFile mission = mw::emptyMission(9, "m.odb");
  // Writes a null in place of the part. A part that is present but has no records reads as a part
  // of size 0, as Misc does at the end.
  mission.parts[mw::Part::kPaths].present = false;
  mission.parts[mw::Part::kDebrief].elements = {mw::Object{}, mw::record(cn::kDebriefItem, 5)};
  const ReadBack back = roundTrip(mission, mw::emptyDatabase());
  ASSERT_TRUE(back.ok) << back.cause;
  EXPECT_EQ(back.parts->part(MissionPart::Paths), nullptr);
  const CDMEDataPart* debrief = back.parts->part(MissionPart::Debrief);
  ASSERT_EQ(debrief->size(), 2u);
  // A null element keeps its slot and counts towards the size, so code that walks a part must
  // check each record for null.
  EXPECT_EQ(debrief->recordAt(0), nullptr);
  EXPECT_EQ(debrief->findById(5), debrief->recordAt(1));
  EXPECT_EQ(back.parts->part(MissionPart::Misc)->size(), 0u);
}

// The bucket is the key divided by 16, modulo 17: 5 and 0 give 0, 272 gives 17 and so 0 again, 16
// and 17 give 1. Within a bucket the newest key comes first, hence 5, 272, 0 and then 17, 16.
TEST(NumberKeyedMap, VisitsBucketsInOrderNewestFirst) {
  NumberKeyedMap<std::string> map;
  // 16 and 17 share bucket 1, 0 is in bucket 0, 272 (17 << 4) wraps to bucket 0.
  for (std::uint32_t key : {16u, 0u, 17u, 272u, 5u}) map.setAt(key, std::to_string(key));
  // Setting an existing key replaces the value only: 16 is still visited after 17, and the size
  // stays 5.
  map.setAt(16, "again");  // keeps its place
  std::vector<std::string> order;
  map.forEach([&](std::uint32_t key, const std::string& value) { order.push_back(std::to_string(key) + "=" + value); });
  EXPECT_EQ(order, (std::vector<std::string>{"5=5", "272=272", "0=0", "17=17", "16=again"}));
  EXPECT_EQ(map.size(), 5u);
  EXPECT_EQ(map.find(3), nullptr);
}

}  // namespace
