// The cockpit's demo armament, racked on a bare aircraft when its flight starts, is made of
// the demo missions' own weapons: the arming screen reads each station by its weapon's name,
// and arming the weapon again from the mission's record puts the same store on the station.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cockpit/store_stations.h"
#include "mission/scenario_document.h"
#include "missionwriters/demo_missions.h"
#include "test_folder.h"
#include "world/player_weapon_stations.h"

namespace {

namespace mw = missionwriters;

TEST(DemoArmament, EveryPylonStoreIsAMissionWeaponOfTheSameValues) {
  TestFolder folder("kov-demo-armament");
  // Every demo mission shares the one database: the first mission's weapons are all of them.
  const auto demo = mw::demoMission(1);
  ASSERT_TRUE(demo);
  ASSERT_TRUE(mw::writeMission(folder.path(), mw::demoMissionFile(1), demo->mission, demo->database));
  ScenarioDocument doc{DocumentSettings{folder.path()}};
  doc.loadMission(0, mw::demoMissionFile(1));
  ASSERT_TRUE(doc.loadResult().ok) << doc.loadResult().message();
  std::map<std::string, WeaponInfo> byName;
  WeaponInfo w;
  for (int more = doc.getFirstWeapon(w); more; more = doc.getNextWeapon(w)) byName.emplace(w.name, w);
  for (const PlayerWeaponStations::Load& load : PlayerWeaponStations::defaultLoad()) {
    if (load.station == StoreStations::kGunStation) continue;  // no pylon
    const StoresRecord& r = load.record;
    SCOPED_TRACE(r.name);
    const auto found = byName.find(r.name);
    ASSERT_NE(found, byName.end());
    const WeaponInfo& m = found->second;
    EXPECT_EQ(m.kind, r.kind);
    EXPECT_EQ(m.value1860, r.blastPower);
    EXPECT_EQ(m.value1870, r.blastRadius);
    EXPECT_EQ(m.value1880, r.weightLb);
    EXPECT_EQ(static_cast<float>(m.field1850), r.lateralLoad);
    EXPECT_EQ(m.field1890, r.spare);
  }
}

}  // namespace
