#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>

#include "cockpit/mcockpit.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/sim_fixture.h"
#include "flight/aircraft_services.h"
#include "kernel/uplink.h"
#include "motion/weapon_motion_table.h"
#include "platform/file_io.h"
#include "test_folder.h"
#include "weaponwriters/weapon_writers.h"
#include "world/player_weapon_stations.h"
#include "world/world_links.h"

namespace {

using CockpitAircraftLinkTest = SimFixture;

TEST_F(CockpitAircraftLinkTest, TheCockpitReadsItsAircraftsModelFuelAndStations) {
  auto links = std::make_unique<WorldLinks>();
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  AircraftServices* services = UpLink<AircraftServices>::get();
  ASSERT_NE(link, nullptr);
  ASSERT_NE(services, nullptr);
  CONTROLLEDAIRCRAFT aircraft(EntityId{});
  ASSERT_NE(aircraft.cockpit(), nullptr);
  ASSERT_NE(aircraft.entityName(), nullptr);
  aircraft.entityName()->setTypeCode(120);
  MCockpit& cockpit = *aircraft.cockpit();
  cockpit.selectType();
  EXPECT_EQ(cockpit.cockpitType(), 5);
  EXPECT_TRUE(cockpit.twinEngine());
  EXPECT_FALSE(link->flying(aircraft)) << "no flight model yet: the ground-contact value means nothing";

  // The flight model's fuel gauge reaches the cockpit's engine gauges.
  services->setFuelGauge(aircraft, 7000.0f);
  EXPECT_EQ(cockpit.engineGauges().fuelPounds(), 7000.0f);
  // The stage and flow handed to the gauges are what the flight model and the HUD read back.
  services->setEngineGauges(aircraft, 4.5f, 2);
  EXPECT_EQ(cockpit.engineGauges().fuelFlowLb(), 4.5f);
  EXPECT_EQ(services->afterburnerStage(aircraft), 2);
  services->setEngineGauges(aircraft, 1.0f, 0);
  EXPECT_EQ(services->afterburnerStage(aircraft), 0);

  // Without armed stations the stores show no weapon.
  EXPECT_EQ(cockpit.sms().currentWeaponModel(), 0);
  EXPECT_EQ(UpLink<StoreWeapons>::get(), playerWeaponStationsPtr) << "the world answers the stores";
}

TEST_F(CockpitAircraftLinkTest, TheDemoArmamentWeighsAndDragsEachWingAsItsStationsHoldIt) {
  // The stations rack only the types the weapon motion table knows.
  TestFolder folder{"kov-demo-armament"};
  const auto table = folder / "Weapons.ibx";
  ASSERT_TRUE(kov::platform::writeFileBytes(
      table, weaponwriters::iniText(weaponwriters::numberedSections(
                 {{{"type", "565"}, {"_maxNumInAir", "20"}}, {{"type", "560"}, {"_maxNumInAir", "8"}},
                  {{"type", "600"}, {"_maxNumInAir", "2"}}},
                 {}))));
  WeaponMotionTable::instance().loadFile(table.string());
  struct TableReset {
    std::filesystem::path none;
    ~TableReset() { WeaponMotionTable::instance().loadFile(none.string()); }
  } reset{folder / "none"};
  auto links = std::make_unique<WorldLinks>();
  AircraftServices* services = UpLink<AircraftServices>::get();
  ASSERT_NE(services, nullptr);
  CONTROLLEDAIRCRAFT aircraft(EntityId{});
  aircraft.cockpit()->selectType();
  EXPECT_EQ(services->stores(aircraft).leftDrag, 0.0f) << "unarmed: a clean aircraft";
  ASSERT_NE(playerWeaponStationsPtr, nullptr);
  playerWeaponStationsPtr->arm(aircraft);
  const StoresSummary stores = services->stores(aircraft);
  // Each wing tip holds a missile (4); the gun and the rocket pods count with the aircraft.
  EXPECT_FLOAT_EQ(stores.leftDrag, 4.0f);
  EXPECT_FLOAT_EQ(stores.rightDrag, 4.0f);
  EXPECT_NEAR(stores.weight, (2 * 19 * 24.0f + 2 * 500.0f) * 0.45359f, 0.1f);
  EXPECT_EQ(stores.externalFuel, 0.0f);
}

}  // namespace
