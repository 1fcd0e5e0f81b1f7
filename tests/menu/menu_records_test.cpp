#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "menu/credits_wnd.h"
#include "menu/game_settings.h"
#include "menu/mission_weapons.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed at the end.
class MenuFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _folder = fs::temp_directory_path() / ("kov-menu-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(_folder);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(_folder, ec);
  }
  fs::path _folder;
};

TEST(MissionWeaponsTest, StoresLoadoutsOfExistingMembersAndStationsOnly) {
  CMissionWeapons weapons;
  struct Case {
    int member, station, weaponId, count;
    bool stored;
  };
  const Case cases[] = {
      {0, 0, 565, 500, true},
      {31, 8, 601, 2, true},    // the last member and station
      {32, 0, 601, 2, false},   // no such member
      {0, 9, 601, 2, false},    // no such station
      {-1, 0, 601, 2, false},
      {0, -1, 601, 2, false},
      {1, 1, 601, -1, false},   // a negative count
      {2, 2, 0, 0, true},       // an emptied station
  };
  for (const Case& c : cases) {
    EXPECT_EQ(weapons.setAircraftWeapon(c.member, c.station, c.weaponId, c.count), c.stored) << c.member;
    if (c.stored) {
      EXPECT_EQ(weapons.loadout(c.member, c.station).weaponId, c.weaponId);
      EXPECT_EQ(weapons.loadout(c.member, c.station).count, c.count);
    }
  }
  EXPECT_EQ(weapons.loadout(1, 1).count, 0);     // the refused change left nothing
  EXPECT_EQ(weapons.loadout(99, 99).weaponId, 0);  // outside the table: an empty loadout
  weapons.clear();
  EXPECT_EQ(weapons.loadout(0, 0).weaponId, 0);
  EXPECT_EQ(weapons.loadout(31, 8).count, 0);
}

TEST(GameSettingsTest, NetworkMissionsAreTheIdsFrom511To519) {
  for (const auto& [id, net] : {std::pair{510, false}, {511, true}, {515, true}, {519, true}, {520, false}, {0, false}}) {
    EXPECT_EQ(CGameSettings::isNetMission(id), net) << id;
  }
  CGameSettings settings;
  settings.missionId = 512;
  EXPECT_TRUE(settings.isNetMission());
}

}  // namespace
