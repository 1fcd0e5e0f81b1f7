// The entities the mission start builds from the entity records of a mission file.
#include "world/mission_entities.h"

#include <gtest/gtest.h>

#include "cockpit/mcockpit.h"
#include "entity/crater_pool.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/sim_fixture.h"
#include "entity/status.h"
#include "entity/weapon_handler.h"
#include "motion/weapon_motion_table.h"
#include "platform/file_io.h"
#include "test_folder.h"
#include "weaponwriters/weapon_writers.h"
#include "world/world_links.h"
#include "world/world_scripts.h"
#include "mission/scenario_manager.h"

namespace {

using MissionEntitiesTest = SimFixture;

// Builds a record with a valid position, so a test spoils only the field it is about. The identity
// is made of the object type and seq together, while the name comes from seq alone: types 5 and 6
// with seq 1 are two entities, both named "E1".
EntityInfo record(std::uint32_t objectType, std::uint32_t seq, std::int32_t objectId, std::int32_t armed = 0) {
  EntityInfo info;
  info.entityId = RecordEntityId::make(objectType, seq);
  info.name = "E" + std::to_string(seq);
  info.objectId = objectId;
  info.x = 1000.0f;
  info.y = 2000.0f;
  info.z = 50.0f;
  info.yaw = 90.0f;
  info.armed = armed;
  return info;
}

// The object a record refers to by objectId. Its model value turns up again as the type code of
// the built entity.
ObjectInfo object(std::int32_t id, std::int32_t type, std::int32_t model) {
  ObjectInfo o;
  o.id = id;
  o.objectType = type;
  o.model = model;
  o.field1420 = 1;
  o.field1430 = 1;
  return o;
}

// Type 28 makes a controlled aircraft, and so does type 5 with model 240. Type 6 with model 10 and
// no armed flag makes an unarmed object, and type 9 with model 12 and armed set to 1 an armed one.
TEST_F(MissionEntitiesTest, TheKindFollowsTheObjectTypeTheModelValueAndTheArmedFlag) {
  MissionEntityBuilder builder;
  const NumberKeyedMap<WeaponInfo> none;
  CEntity* aircraft = builder.create(record(28, 1, 1), object(1, 28, 100), none);
  CEntity* byModel = builder.create(record(5, 1, 2), object(2, 5, 240), none);
  CEntity* unarmed = builder.create(record(6, 1, 3), object(3, 6, 10), none);
  CEntity* armed = builder.create(record(9, 1, 4, 1), object(4, 9, 12), none);
  EXPECT_NE(dynamic_cast<CONTROLLEDAIRCRAFT*>(aircraft), nullptr);
  EXPECT_NE(dynamic_cast<CONTROLLEDAIRCRAFT*>(byModel), nullptr);
  EXPECT_NE(dynamic_cast<UnarmedObject*>(unarmed), nullptr);
  EXPECT_NE(dynamic_cast<ArmedObject*>(armed), nullptr);
  ASSERT_NE(unarmed->entityName(), nullptr);
  EXPECT_EQ(unarmed->entityName()->typeCode(), 10);
  EXPECT_STREQ(unarmed->entityName()->name(), "E1");
  EXPECT_EQ(builder.size(), 4u);
  // The entity pointers from create() are not used beyond this point, as the builder lets go of
  // its entities here.
  builder.clear();
  EXPECT_EQ(builder.size(), 0u);
}

TEST_F(MissionEntitiesTest, ControlModeAndDebriefingRoleComeFromTheRecord) {
  MissionEntityBuilder builder;
  const NumberKeyedMap<WeaponInfo> none;
  EntityInfo brain = record(3, 1, 1);
  // This flag alone decides the control mode in this test: set, the entity is brain controlled;
  // left at its default, as in the second record, it is mission controlled.
  brain.field800Flag = 1;
  brain.field810 = 1;
  EntityInfo scripted = record(3, 2, 1);
  // Both records share object 1, but their seq differs, so the second is not refused as a repeated
  // identity.
  scripted.field810 = 0;
  CEntity* a = builder.create(brain, object(1, 3, 110), none);
  CEntity* b = builder.create(scripted, object(1, 3, 110), none);
  ASSERT_TRUE(a && b && a->status() && b->status());
  EXPECT_EQ(a->status()->controlMode(), BRAIN_CONTROLLED);
  EXPECT_EQ(b->status()->controlMode(), MISSION_CONTROLLED);
  EXPECT_EQ(a->status()->missionWord(0), 1);
  EXPECT_EQ(b->status()->missionWord(0), 0);
  // The facts are read back from the built entity, not the record: field810 arrives as status word
  // 0 and then as the debriefing role, the model as the type code and the object type as the
  // class.
  WorldMissionEntityFacts facts;
  EXPECT_EQ(facts.factsOf(*a).debriefRole, 1);
  EXPECT_EQ(facts.factsOf(*a).typeCode, 110u);
  EXPECT_EQ(facts.factsOf(*a).objectClass, 3u);
}

TEST_F(MissionEntitiesTest, ARecordThatCannotBePlacedOrRepeatsAnIdentityMakesNoEntity) {
  MissionEntityBuilder builder;
  const NumberKeyedMap<WeaponInfo> none;
  ASSERT_NE(builder.create(record(6, 1, 1), object(1, 6, 10), none), nullptr);
  // The same type and seq again: create() returns null and the first entity stays.
  EXPECT_EQ(builder.create(record(6, 1, 1), object(1, 6, 10), none), nullptr);
  // The lost and far records carry fresh seq numbers, so only their positions can be the cause of
  // the refusal: one is not a number, the other is finite but far too large.
  EntityInfo lost = record(6, 2, 1);
  lost.x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(builder.create(lost, object(1, 6, 10), none), nullptr);
  EntityInfo far = record(6, 3, 1);
  far.y = 1.0e12f;
  EXPECT_EQ(builder.create(far, object(1, 6, 10), none), nullptr);
  // Three refused records leave no trace in the builder's count.
  EXPECT_EQ(builder.size(), 1u);
}

TEST_F(MissionEntitiesTest, AnArmedObjectGetsRacksForItsFirstTwoKnownWeaponsOnly) {
  WorldLinks links;  // the racks' weapons are made through the world
  TestFolder folder("kov-arming");
  // Only weapon types the weapon motion table knows get a rack.
  const auto table = folder / "Weapons.ibx";
  ASSERT_TRUE(kov::platform::writeFileBytes(
      table, weaponwriters::iniText(weaponwriters::numberedSections({{{"type", "570"}, {"_maxNumInAir", "2"}}}, {}))));
  WeaponMotionTable::instance().loadFile(table.string());
  MissionEntityBuilder builder;
  NumberKeyedMap<WeaponInfo> weapons;
  // All three weapons have the known kind 570, so the third can only be left out by the limit of
  // two racks.
  for (std::int32_t id : {1, 2, 3}) {
    WeaponInfo w;
    w.id = id;
    w.name = "W" + std::to_string(id);
    w.kind = 570;
    w.representation = 1;
    weapons.setAt(static_cast<std::uint32_t>(id), w);
  }
  EntityInfo site = record(9, 1, 1, 1);
  // Stations 0, 1 and 2 carry weapons 1, 2 and 3 with four rounds each; two racks result.
  for (std::size_t i = 0; i < 3; ++i) {
    site.stations[i].weaponId = static_cast<std::uint32_t>(i + 1);
    site.stations[i].count = 4;
  }
  CEntity* entity = builder.create(site, object(1, 9, 12), weapons);
  ASSERT_TRUE(entity && entity->weaponHandler());
  EXPECT_EQ(entity->weaponHandler()->rackCount(), 2u);
  // A weapon no record carries ends the arming there.
  EntityInfo unknown = record(9, 2, 1, 1);
  // Weapon 9 is not in the map. Station 1 holds the known weapon 1, yet the count stays 0 and not
  // 1, because arming stops at the first unknown weapon instead of skipping it.
  unknown.stations[0].weaponId = 9;
  unknown.stations[1].weaponId = 1;
  CEntity* other = builder.create(unknown, object(1, 9, 12), weapons);
  ASSERT_TRUE(other && other->weaponHandler());
  EXPECT_EQ(other->weaponHandler()->rackCount(), 0u);
  builder.clear();
  // The motion table is a shared instance that outlives the test, so it should not keep this
  // test's entries; the reload names a file the test never wrote.
  WeaponMotionTable::instance().loadFile((folder / "none").string());
}

// An aircraft's armament goes to its cockpit's stores, each station with its own count.
TEST_F(MissionEntitiesTest, AnAircraftArmsItsCockpitStationsWithTheirCounts) {
  WorldLinks links;
  TestFolder folder("kov-aircraft-arming");
  const auto table = folder / "Weapons.ibx";
  ASSERT_TRUE(kov::platform::writeFileBytes(
      table, weaponwriters::iniText(weaponwriters::numberedSections(
                 {{{"type", "570"}, {"_maxNumInAir", "2"}}, {{"type", "500"}, {"_maxNumInAir", "2"}}}, {}))));
  WeaponMotionTable::instance().loadFile(table.string());
  MissionEntityBuilder builder;
  NumberKeyedMap<WeaponInfo> weapons;
  WeaponInfo missile;
  missile.id = 2;
  missile.name = "IR missile";
  missile.kind = 570;
  missile.value1880 = 190.0f;
  weapons.setAt(2, missile);
  // Copied from the missile, so only the id, name and kind differ; the kind must match a type
  // written to the table above.
  WeaponInfo bomb = missile;
  bomb.id = 3;
  bomb.name = "Bomb";
  bomb.kind = 500;
  weapons.setAt(3, bomb);
  EntityInfo info = record(28, 1, 1, 1);
  // Station number, weapon id and count: one round of weapon 2 on station 0.
  info.stations[0] = {0, 2, 1};
  // The station number is stored in the entry and is independent of its index: entry 1 arms
  // station 5 with two rounds of weapon 3, and station 1 stays empty.
  info.stations[1] = {5, 3, 2};
  CEntity* aircraft = builder.create(info, object(1, 28, 100), weapons);
  ASSERT_TRUE(aircraft && aircraft->cockpit());
  const StoreStations& stations = aircraft->cockpit()->sms().stations();
  ASSERT_NE(stations.station(0), nullptr);
  ASSERT_NE(stations.station(5), nullptr);
  EXPECT_EQ(stations.station(0)->recordKind(), 570);
  EXPECT_EQ(stations.station(0)->record().name, "IR missile");
  EXPECT_EQ(stations.station(0)->rounds(), 1);
  EXPECT_EQ(stations.station(5)->recordKind(), 500);
  EXPECT_EQ(stations.station(5)->rounds(), 2);
  EXPECT_EQ(stations.station(1), nullptr);
  builder.clear();
  WeaponMotionTable::instance().loadFile((folder / "none").string());
}

// A trigger script's failure deed fails the player's aircraft through its cockpit; a code
// outside the failure table fails nothing.
TEST_F(MissionEntitiesTest, AScriptedFailureReachesThePlayersCockpit) {
  WorldLinks links;
  MissionEntityBuilder builder;
  const NumberKeyedMap<WeaponInfo> none;
  CEntity* aircraft = builder.create(record(28, 1, 1), object(1, 28, 100), none);
  ASSERT_TRUE(aircraft && aircraft->cockpit());
  // applyPlayerFailure() takes only a code and finds the aircraft through this global, which the
  // test sets by hand as no mission is started.
  playerAircraftPtr = aircraft;
  WorldScriptLink scripts;
  scripts.applyPlayerFailure(99);
  scripts.applyPlayerFailure(-1);
  // Both ends of the code range are included, so the loop proves that 99 and -1 set no flag at
  // all.
  for (int code = FailureFlags::kFirstCode; code <= FailureFlags::kLastCode; ++code)
    EXPECT_FALSE(aircraft->cockpit()->failures().isSet(code)) << code;
  scripts.applyPlayerFailure(FailureFlags::kRadar);
  EXPECT_TRUE(aircraft->cockpit()->failures().isSet(FailureFlags::kRadar));
  // Cleared before the builder drops the aircraft, so the global never points to a deleted entity.
  playerAircraftPtr = nullptr;
  builder.clear();
}

TEST_F(MissionEntitiesTest, ACraterJoinsTheCraterPool) {
  MissionEntityBuilder builder;
  const NumberKeyedMap<WeaponInfo> none;
  // The pool is shared, so the test compares with the size it finds instead of assuming an empty
  // pool.
  const std::size_t before = CraterPool::instance().reserveSize();
  ASSERT_NE(builder.create(record(31, 1, 1), object(1, 31, 17), none), nullptr);
  EXPECT_EQ(CraterPool::instance().reserveSize(), before + 1);
  builder.clear();
  // Ends the shared pool after the entities are gone, so this crater is not counted in a later
  // test.
  CraterPool::destroyInstance();
}

}  // namespace
