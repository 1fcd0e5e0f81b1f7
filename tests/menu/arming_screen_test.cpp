#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "armwriters/arm_writers.h"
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
    ASSERT_TRUE(armwriters::writeArmFiles(folder / "Menu", ""));  // the screen's pictures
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
  // Adds n weapons "W0".. to Mk 82's category, each fitting station 5 with k + 1 units and
  // drawn in a picture of its own pixel value, and shows that category.
  int addWeapons(int n) {
    CMissionWeapons& w = missionWeapons();
    const int category = mk82().category;
    for (int k = 0; k < n; ++k) {
      MissionWeaponRecord r;
      r.weaponId = 100 + k;
      r.category = category;
      r.name = std::to_string(k).insert(0, 1, 'W');
      r.stationLimit[5] = k + 1;
      r.bitmap = makePicture(49, 30);
      r.bitmap->fill(nullptr, pixelOf(k));
      w.records().push_back(r);
    }
    arming->setCategory(category);
    return arming->weaponsFrame().list().getCount();
  }
  static std::uint32_t pixelOf(int k) { return 0x0801u * static_cast<std::uint32_t>(k + 1); }
  // The menu's picture as the player sees it.
  const kov::platform::Surface& shown() {
    menu.invalidate();
    menu.onIdle();
    return *display.backSurface();
  }
  // A point of the screen in the list's coordinates.
  kov::platform::LPARAM inList(int x, int y) {
    int sx = 0, sy = 0, lx = 0, ly = 0;
    kov::platform::windowSystem().clientOrigin(arming->handle(), &sx, &sy);
    kov::platform::windowSystem().clientOrigin(arming->weaponsFrame().list().handle(), &lx, &ly);
    return kov::platform::makeLParam(x + sx - lx, y + sy - ly);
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
  arming->drop(nullptr, 20, 20);       // no weapon: empties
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

namespace pf = kov::platform;

TEST_F(ArmingScreenTest, WeaponsFrameStandsInTheLeftColumnWithItsListAndBar) {
  CArmWeaponsFrame& frame = arming->weaponsFrame();
  ASSERT_TRUE(frame.exists());
  EXPECT_EQ(frame.parent(), &menu);
  const Picture lb = loadMenuPicture("Bmp\\Arm\\WeaponsLB.bmp"), item = loadMenuPicture("Bmp\\Arm\\Item.bmp");
  const Picture hiItem = loadMenuPicture("Bmp\\Arm\\hiItem.bmp");
  ASSERT_TRUE(lb && item && hiItem);
  EXPECT_EQ(frame.rect(), (pf::Rect{17, 168, 17 + lb->width(), 168 + lb->height()}));
  CArmWeaponsList& list = frame.list();
  EXPECT_EQ(list.rect(), (pf::Rect{30, 4, 102, 256}));
  EXPECT_EQ(list.getVisibleRows(), 6);
  EXPECT_EQ(list.rowHeight(), 42);
  CSkinScrollBar& bar = frame.scrollBar();
  EXPECT_EQ(bar.rect(), (pf::Rect{2, 2, 17, 261}));
  EXPECT_EQ(bar.startButton().rect().top, 0);
  EXPECT_EQ(bar.endButton().rect().bottom, 259);
  // Drawn: the frame's picture, the first row selected on hiItem, the next on Item, each
  // centred in its 72 x 42 cell and holding the weapon's picture one pixel in.
  addWeapons(1);
  ASSERT_EQ(list.getSelection(), 0);
  const pf::Surface& menuPicture = shown();
  EXPECT_EQ(menuPicture.pixel(17, 168), lb->pixel(0, 0));
  const int cellX = 17 + 30 + (72 - item->width()) / 2, cellY = 168 + 4 + (42 - item->height()) / 2;
  EXPECT_EQ(menuPicture.pixel(cellX, cellY), hiItem->pixel(0, 0));
  EXPECT_EQ(menuPicture.pixel(cellX, cellY + 42), item->pixel(0, 0));
  EXPECT_EQ(menuPicture.pixel(cellX + 1, cellY + 42 + 1), pixelOf(0));
}

TEST_F(ArmingScreenTest, TheBarScrollsTheListToLaterRows) {
  const int rows = addWeapons(10);
  CArmWeaponsList& list = arming->weaponsFrame().list();
  CSkinScrollBar& bar = arming->weaponsFrame().scrollBar();
  int low = -1, high = -1;
  bar.getRange(&low, &high);
  EXPECT_EQ(high, rows - 6);
  // A press on the track below the thumb pages down six rows, but not past the last page.
  bar.sendMessage(pf::WM_LBUTTONDOWN, 1, pf::makeLParam(7, 240));
  bar.sendMessage(pf::WM_LBUTTONUP, 0, pf::makeLParam(7, 240));
  EXPECT_EQ(list.getTopIndex(), rows - 6);
  EXPECT_EQ(bar.getPos(), rows - 6);
  // The up arrow steps one row back; the rows drawn follow.
  bar.sendMessage(pf::WM_COMMAND, static_cast<pf::WPARAM>(SkinNotify::kClicked << 16),
                  static_cast<pf::LPARAM>(bar.startButton().handle()));
  ASSERT_EQ(list.getTopIndex(), rows - 7);
  const int firstWeapon = rows - 7 - 1;  // row 0 is the Mk 82
  EXPECT_EQ(list.recordAt(list.getTopIndex())->name, std::to_string(firstWeapon).insert(0, 1, 'W'));
  const pf::Rect picture = list.pictureRect(list.getTopIndex());
  EXPECT_EQ(shown().pixel(17 + 30 + picture.left + 2, 168 + 4 + picture.top + 2), pixelOf(firstWeapon));
}

TEST_F(ArmingScreenTest, SelectingARowFramesTheStationsItsWeaponFits) {
  addWeapons(1);
  CArmWeaponsList& list = arming->weaponsFrame().list();
  ASSERT_EQ(list.recordAt(0), &mk82());
  EXPECT_EQ(arming->hoverRecord(), &mk82());
  EXPECT_TRUE(arming->stationFramed(0));
  EXPECT_TRUE(arming->stationFramed(5));
  EXPECT_FALSE(arming->stationFramed(3));
  // A click on the second row: W0 fits station 5 alone.
  list.sendMessage(pf::WM_LBUTTONDOWN, 1, pf::makeLParam(5, 42 + 5));
  list.sendMessage(pf::WM_LBUTTONUP, 0, pf::makeLParam(5, 42 + 5));
  ASSERT_EQ(list.getSelection(), 1);
  EXPECT_EQ(arming->hoverRecord(), list.recordAt(1));
  EXPECT_FALSE(arming->stationFramed(0));
  EXPECT_TRUE(arming->stationFramed(5));
  // The keys move the selection too; a category with nothing to show frames nothing.
  list.sendMessage(pf::WM_KEYDOWN, pf::kVkUp, 0);
  EXPECT_EQ(arming->hoverRecord(), &mk82());
  arming->setCategory(2);
  EXPECT_EQ(arming->hoverRecord(), nullptr);
  EXPECT_FALSE(arming->stationFramed(5));
}

TEST_F(ArmingScreenTest, ADragFromTheScrolledListDropsTheRecordUnderThePointer) {
  const int rows = addWeapons(10);
  CArmWeaponsList& list = arming->weaponsFrame().list();
  CSkinScrollBar& bar = arming->weaponsFrame().scrollBar();
  bar.sendMessage(pf::WM_LBUTTONDOWN, 1, pf::makeLParam(7, 240));
  bar.sendMessage(pf::WM_LBUTTONUP, 0, pf::makeLParam(7, 240));
  ASSERT_EQ(list.getTopIndex(), rows - 6);
  // The last row (W9, 10 units on station 5): the first press selects it, a press on its
  // picture picks it up.
  const pf::Rect picture = list.pictureRect(rows - 1);
  const pf::LPARAM on = pf::makeLParam(picture.left + 5, picture.top + 5);
  list.sendMessage(pf::WM_LBUTTONDOWN, 1, on);
  list.sendMessage(pf::WM_LBUTTONUP, 0, on);
  ASSERT_EQ(list.getSelection(), rows - 1);
  EXPECT_FALSE(arming->dragging());
  list.sendMessage(pf::WM_LBUTTONDOWN, 1, on);
  ASSERT_TRUE(arming->dragging());
  list.sendMessage(pf::WM_MOUSEMOVE, 0, inList(150, 120));
  if (const char* shots = std::getenv("KOV_MENU_SHOTS"))
    pf::writeBmp((std::filesystem::path(shots) / "arming-list-drag.bmp").string(), pf::surfaceToBmp(shown()));
  list.sendMessage(pf::WM_LBUTTONUP, 0, inList(210, 20));
  EXPECT_FALSE(arming->dragging());
  EXPECT_EQ(pf::windowSystem().capture(), 0u);
  EXPECT_EQ(cell(5), (LoadoutEntry{109, 10}));
  // Picked up again from the station with the list paged back to the top, its row (still
  // the selected one) comes back into view with the bar.
  bar.sendMessage(pf::WM_LBUTTONDOWN, 1, pf::makeLParam(7, 20));
  bar.sendMessage(pf::WM_LBUTTONUP, 0, pf::makeLParam(7, 20));
  ASSERT_EQ(list.getTopIndex(), 0);
  arming->mouseDown(210, 20);
  EXPECT_EQ(list.getSelection(), rows - 1);
  EXPECT_EQ(list.getTopIndex(), rows - 6);
  EXPECT_EQ(bar.getPos(), rows - 6);
  arming->mouseUp(210, 20);
  EXPECT_EQ(cell(5), (LoadoutEntry{109, 10}));
}

}  // namespace
