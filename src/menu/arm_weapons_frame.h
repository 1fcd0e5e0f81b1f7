// The arming screen's weapon list: CArmWeaponsFrame, a child window of the menu window (its
// left column, beside the screen) painted by "Bmp\Arm\WeaponsLB.bmp", holding
// CArmWeaponsList (six rows of 42 pixels, each a weapon record drawn as its picture on
// "Item.bmp", "hiItem.bmp" when selected, with its name) and the scroll bar that moves it.
// A press on the selected row's picture drags the weapon; the drag ends with a drop on the
// screen at the pointer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "menu/mission_weapons.h"
#include "menu/skin_list_box.h"
#include "menu/skin_scroll_bar.h"

class CArmingScreen;

class CArmWeaponsFrame;

// The rows: each item is a MissionWeaponRecord* into the mission's weapon records, which stay
// put while the screen shows; the screen refills the list whenever it shows a flight or a
// category.
class CArmWeaponsList : public CSkinListBox {
 public:
  explicit CArmWeaponsList(CArmWeaponsFrame& frame) : _frame(frame) {}

  static const MissionWeaponRecord* record(Item item) { return reinterpret_cast<const MissionWeaponRecord*>(item); }
  const MissionWeaponRecord* recordAt(int index) const { return record(getItem(index)); }
  // Where a visible row's item picture lies in the list (centred in its cell); empty for a
  // row out of view.
  kov::platform::Rect pictureRect(int index) const;
  bool draggingWeapon() const { return _dragging; }

  void drawItem(Item item, kov::platform::Surface& target, const kov::platform::Rect& rect, bool selected) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  // The point of the list in the arming screen's client coordinates.
  void toScreen(int* x, int* y) const;

  CArmWeaponsFrame& _frame;
  bool _dragging = false;
};

class CArmWeaponsFrame : public SkinWnd {
 public:
  static constexpr int kX = 17, kY = 168;
  static constexpr kov::platform::Rect kListRect{30, 4, 102, 256};
  static constexpr kov::platform::Rect kScrollRect{2, 2, 17, 261};
  static constexpr int kVisibleRows = 6;
  // An item picture's size when "Item.bmp" is missing.
  static constexpr int kItemWidth = 51, kItemHeight = 32;

  explicit CArmWeaponsFrame(CArmingScreen& screen);
  ~CArmWeaponsFrame() override;

  // The frame at (17, 168) of the parent (the menu window); the list draws in the font with
  // the item pictures. Without WeaponsLB.bmp a blank frame of its size holds list and bar.
  bool create(kov::platform::Window* parent, std::shared_ptr<kov::platform::Font> font, Picture item, Picture hiItem);
  // Refills the list with the records of a category that fit at least one station, in
  // record order, with no row selected and the bar at the top.
  void fill(const std::vector<MissionWeaponRecord>& records, int category);
  // Selects the first row holding a weapon of that name (scrolled into view); -1 when none.
  int selectByName(const std::string& name);

  CArmWeaponsList& list() { return _list; }
  CSkinScrollBar& scrollBar() { return _scroll; }
  CArmingScreen& screen() { return _screen; }
  const Picture& picture() const { return _background; }

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  CArmingScreen& _screen;
  Picture _background, _slider, _listArea, _scrollArea;
  CArmWeaponsList _list{*this};
  CSkinScrollBar _scroll;
};
