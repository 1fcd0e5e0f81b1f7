#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "menu/arming_screen.h"
#include "platform/bmp.h"
#include "box_answers.h"
#include "menu_window_fixture.h"
#include "weapon_document.h"

namespace {

class ArmingShell final : public MenuShell {
 public:
  int postGameEvent(int, std::int32_t, std::int32_t) override { return 1; }
  bool loadAircraft() override { return true; }
  void startFlight() override { ++flights; }
  bool bindPlayerAircraft() override { return true; }
  bool networked() const override { return false; }
  int askBox(int boxId, int type) override { return asked.answer(boxId, type); }
  BoxAnswers asked;
  int flights = 0;
};

// Flight 1's aircraft has stations 1 (at 10, 10), 4 (at 100, 10) and 6 (at 200, 10) of the
// file, that is stations 0, 3 and 5; the Mk 82 fits stations 0 (4 units) and 5 (2).
class ArmingScreenTest : public MenuWindowFixture<ArmingShell> {
 protected:
  ArmingScreenTest() : MenuWindowFixture("kov-arming") {}
  void SetUp() override {
    MenuWindowFixture::SetUp();
    CMissionWeapons& w = missionWeapons();
    menutest::WeaponDocument d = menutest::sampleDocument();
    w.load(&d);
    w.workingLoadout = w.committedLoadout = w.defaultLoadout = {};
    ASSERT_TRUE(menu.createWindow(31, &main));
    arming = dynamic_cast<CArmingScreen*>(menu.screen());
    ASSERT_NE(arming, nullptr);
    arming->setLayout(HardPointLayout::parse("20000 30000 3\n1 10 10\n4 100 10\n6 200 10\n"));
    for (MissionWeaponRecord& r : w.records()) r.stationLimit.fill(0);
    mk82().stationLimit[0] = 4;
    mk82().stationLimit[5] = 2;
  }
  void TearDown() override {
    missionWeapons().clear();
    missionWeapons().workingLoadout = missionWeapons().committedLoadout = {};
    MenuWindowFixture::TearDown();
  }
  static MissionWeaponRecord& mk82() { return missionWeapons().records()[static_cast<std::size_t>(missionWeapons().findRecordIndex(14))]; }
  static LoadoutEntry& cell(int station) { return missionWeapons().working(1, station); }
  CArmingScreen* arming = nullptr;
};

TEST_F(ArmingScreenTest, RightClicksEmptyAStationThatThenOffersNothing) {
  cell(0) = {14, 2};
  arming->rightClick(20, 20);
  arming->rightClick(20, 20);
  arming->rightClick(20, 20);
  EXPECT_EQ(cell(0), (LoadoutEntry{14, 0}));  // the weapon id stays
  arming->mouseDown(20, 20);
  EXPECT_FALSE(arming->dragging());
}

TEST_F(ArmingScreenTest, DraggedStationFillsTheNewStationToItsLimit) {
  cell(0) = {14, 1};
  arming->mouseDown(20, 20);
  ASSERT_TRUE(arming->dragging());
  EXPECT_EQ(cell(0), LoadoutEntry{});
  arming->mouseUp(210, 20);
  EXPECT_EQ(cell(5), (LoadoutEntry{14, 2}));
}

TEST_F(ArmingScreenTest, MidDragTheWeaponFollowsThePointerToBeLookedAt) {
  cell(0) = {14, 2};
  arming->mouseDown(20, 20);
  ASSERT_TRUE(arming->dragging());
  arming->mouseMove(150, 120);
  menu.invalidate();
  menu.onIdle();
  if (const char* shots = std::getenv("KOV_MENU_SHOTS"))
    kov::platform::writeBmp((std::filesystem::path(shots) / "arming-drag.bmp").string(),
                            kov::platform::surfaceToBmp(*display.backSurface()));
  arming->mouseUp(150, 120);  // over no station: the weapon is gone from the aircraft
  EXPECT_FALSE(arming->dragging());
  EXPECT_EQ(cell(0), LoadoutEntry{});
}

TEST_F(ArmingScreenTest, DropOnAnUnfitStationChangesNothing) {
  cell(0) = {14, 3};
  arming->mouseDown(20, 20);
  arming->mouseUp(110, 20);  // station 3: the Mk 82 does not fit
  EXPECT_EQ(cell(3), LoadoutEntry{});
  EXPECT_EQ(cell(0), LoadoutEntry{});  // the origin stays empty
  arming->drop(-1, 20, 20);            // no weapon: empties
  EXPECT_EQ(cell(0), LoadoutEntry{});
}

TEST_F(ArmingScreenTest, LeavingAsksOnlyAfterANetChange) {
  arming->leave(CArmingScreen::kBack);
  EXPECT_TRUE(shell.asked.boxes.empty());
  cell(0) = {14, 2};
  cell(0) = {};  // changed and restored by hand
  arming->leave(CArmingScreen::kBack);
  EXPECT_TRUE(shell.asked.boxes.empty());
  cell(5) = {14, 2};
  cell(0) = {14, 2};
  shell.asked.answers = {MenuShell::kYes};
  arming->leave(CArmingScreen::kToMap);
  EXPECT_EQ(shell.asked.boxes, (std::vector<int>{35}));
  EXPECT_EQ(missionWeapons().committedLoadout, missionWeapons().workingLoadout);
  EXPECT_EQ(menu.pendingState, 30);
}

TEST_F(ArmingScreenTest, DefaultButtonRestoresTheMissionsLoadout) {
  missionWeapons().defaultLoadout[static_cast<std::size_t>(CMissionWeapons::cell(1, 5))] = {14, 2};
  cell(0) = {16, 1};
  arming->sendMessage(kov::platform::WM_COMMAND, static_cast<kov::platform::WPARAM>(SkinNotify::kClicked << 16),
                      static_cast<kov::platform::LPARAM>(arming->defaultButton().handle()));
  EXPECT_EQ(cell(0), LoadoutEntry{});
  EXPECT_EQ(cell(5), (LoadoutEntry{14, 2}));
}

TEST_F(ArmingScreenTest, UnbalancedOrHeavyLoadKeepsThePlayer) {
  cell(0) = {16, 1};  // 2000 lb on the left only, beyond 5 % of 22000
  arming->leave(CArmingScreen::kBack);
  EXPECT_EQ(shell.asked.boxes, (std::vector<int>{52}));
  EXPECT_EQ(menu.pendingState, -1);
  shell.asked.boxes.clear();
  cell(0) = {};
  cell(5) = {16, 6};  // 12000 lb of Mk 84 on the right: over the limit
  arming->leave(CArmingScreen::kBack);
  EXPECT_EQ(shell.asked.boxes, (std::vector<int>{50}));
}

}  // namespace
