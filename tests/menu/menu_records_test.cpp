/*
 * Checks that ids 511 to 519 count as network missions, with 510, 520 and 0 outside, through both
 * the static call and the one reading missionId.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "menu/credits_wnd.h"
#include "menu/game_settings.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed at the end.
class MenuFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running at once out of each other's folders.
    _folder = fs::temp_directory_path() / ("kov-menu-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(_folder);
  }
  void TearDown() override {
    // With an error code a failed removal does not throw.
    std::error_code ec;
    fs::remove_all(_folder, ec);
  }
  fs::path _folder;
};

TEST(GameSettingsTest, NetworkMissionsAreTheIdsFrom511To519) {
  for (const auto& [id, net] : {std::pair{510, false}, {511, true}, {515, true}, {519, true}, {520, false}, {0, false}}) {
    EXPECT_EQ(CGameSettings::isNetMission(id), net) << id;
  }
  CGameSettings settings;
  settings.missionId = 512;
  EXPECT_TRUE(settings.isNetMission());
}

}  // namespace
