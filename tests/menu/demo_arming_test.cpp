// The demo missions' weapons as the arming screen sees them: every mission's weapons that an
// aircraft can carry have their pictures among the arming files, an aircraft's weapon loads
// flag only stations its plan view has, and every aircraft starts with stores that fit its
// loads and pass the weight and balance check.
#include <gtest/gtest.h>

#include <string>

#include "armwriters/arm_writers.h"
#include "menu/arming_screen.h"
#include "menu/mission_weapons.h"
#include "menu/skin_wnd.h"
#include "mission/scenario_document.h"
#include "missionwriters/demo_missions.h"
#include "test_folder.h"

namespace {

namespace mw = missionwriters;

constexpr std::int32_t kAircraftType = 28;

ObjectInfo objectOf(DbInterface& doc, std::int32_t id) {
  ObjectInfo object;
  for (int more = doc.getFirstObject(object); more; more = doc.getNextObject(object))
    if (object.id == id) return object;
  return {};
}

TEST(DemoArming, EveryAircraftIsOfferedPicturedWeaponsAndStartsWithALoadThatPasses) {
  TestFolder folder("kov-demo-arming");
  const std::filesystem::path menu = folder.path() / "Menu";
  ASSERT_TRUE(armwriters::writeArmFiles(menu, ""));
  const std::string root = menuDataRoot();
  setMenuDataRoot(menu.string());
  for (int number : mw::demoMissionNumbers()) {
    SCOPED_TRACE(number);
    const auto demo = mw::demoMission(number);
    ASSERT_TRUE(demo);
    ASSERT_TRUE(mw::writeMission(folder.path(), mw::demoMissionFile(number), demo->mission, demo->database));
    ScenarioDocument doc{DocumentSettings{folder.path()}};
    doc.loadMission(0, mw::demoMissionFile(number));
    ASSERT_TRUE(doc.loadResult().ok) << doc.loadResult().message();
    CMissionWeapons weapons;
    weapons.load(&doc);
    ASSERT_FALSE(weapons.records().empty());
    for (const MissionWeaponRecord& r : weapons.records()) EXPECT_TRUE(r.bitmap) << r.name << ": " << r.bitmapFile;
    int aircraft = 0;
    EntityInfo entity;
    for (int more = doc.getFirstEntity(entity, 99); more; more = doc.getNextEntity(entity, 99)) {
      const ObjectInfo object = objectOf(doc, entity.objectId);
      const std::string file = armingFileOfModel(object.model);
      if (object.objectType != kAircraftType || file.empty()) continue;
      SCOPED_TRACE(entity.name);
      ++aircraft;
      const HardPointLayout layout = HardPointLayout::readFile(menuPath("Bmp\\Arm\\Jets\\" + file + ".trx"));
      for (MissionWeaponRecord& r : weapons.records()) r.stationLimit.fill(0);
      weapons.applyWeaponLoads(doc, entity.objectId);
      bool airToAir = false;
      for (const MissionWeaponRecord& r : weapons.records())
        for (std::size_t s = 0; s < r.stationLimit.size(); ++s)
          if (r.stationLimit[s] > 0) {
            EXPECT_TRUE(layout.stations[s].present) << r.name << " on station " << s;
            airToAir = airToAir || r.category == 0;
          }
      EXPECT_TRUE(airToAir);
      // The stores it starts with: each one a weapon it may carry there, as many as fit.
      for (int s = 0; s < CMissionWeapons::kStations; ++s) {
        const ArmamentStation& a = entity.stations[static_cast<std::size_t>(s)];
        const std::int32_t weaponId = static_cast<std::int32_t>(a.weaponId);
        weapons.working(1, s) = {weaponId, static_cast<std::int32_t>(a.count)};
        if (a.count == 0) continue;
        const MissionWeaponRecord* r = weapons.findRecord(weaponId);
        ASSERT_NE(r, nullptr) << "station " << s;
        EXPECT_GE(r->stationLimit[static_cast<std::size_t>(s)], static_cast<std::int32_t>(a.count)) << r->name;
      }
      EXPECT_EQ(weightAndBalanceBox(loadoutWeights(weapons, 1, layout.baseWeight), layout.weightLimit), 0);
    }
    EXPECT_GT(aircraft, 0);
  }
  setMenuDataRoot(root);
}

}  // namespace
