// The key-assignment page of the preferences: every listed action of the key table with its
// key (and modifier) and its joystick button; pressing a key or a joystick button gives the
// selected action that key or button, asking first when another action has it.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "menu/key_table.h"
#include "menu/skin_button.h"
#include "menu/skin_list_box.h"
#include "menu/skin_scroll_bar.h"

// Key names by keyboard scan code ("" for codes without one), the key text with its first
// modifier, and the button text ("Button n", counted from 1).
const char* keyName(int scanCode);
std::string keyText(std::uint32_t keyWord);
std::string buttonText(std::int32_t button);
std::uint32_t keyWordOf(const KeyAssignment& entry);

class CKeyBindingList : public CSkinListBox {
 public:
  static constexpr unsigned kJoystickButtonMessage = 1365;

  explicit CKeyBindingList(KeyTable* table);
  // The rows: the entries listed in the default table, in table order.
  void fillRows();
  // The key of a keyboard state given to the selected row's action (the arrows are not
  // assigned); false when nothing was assigned.
  bool assignKey(const std::array<std::uint8_t, 256>& state);
  bool assignButton(bool pressed, int button);
  int selectedEntry() const;

  void drawItem(Item item, kov::platform::Surface& target, const kov::platform::Rect& rect, bool selected) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  KeyTable* _table;
};

class CKeyAssignPage : public SkinWnd {
 public:
  static constexpr int kVisibleRows = 9;

  explicit CKeyAssignPage(KeyTable* table);
  ~CKeyAssignPage() override;
  // The page window at (x, y) over its picture; 0 when it is shown already or cannot be.
  int show(kov::platform::Window* parent, const std::string& picturePath, int x, int y);
  int hide();
  void restoreDefaults();

  CKeyBindingList& list() { return _list; }
  CSkinScrollBar& scrollBar() { return _scroll; }
  CSkinButton& defaultsButton() { return _defaults; }

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  KeyTable* _table;
  Picture _background, _listArea, _scrollArea, _item, _hiItem, _thumb;
  CKeyBindingList _list;
  CSkinScrollBar _scroll;
  CSkinButton _defaults;
};
