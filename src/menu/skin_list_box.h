// CSkinListBox, the kit's owner-drawn list (at most 1022 items, each a value the list does
// not own; by default a text), with its variants CSkinGridList (a second font and a line
// under the ninth row) and CSkinTextList (centred rows, darker unselected text).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "menu/skin_wnd.h"

// Owns its pictures and window, but not what the items point to. A derived list changes one row
// through drawItem or the whole layout through drawAll; both draw into the surface passed in and
// leave the copying to the screen to paint.
class CSkinListBox : public SkinWnd {
 public:
  static constexpr int kSlots = 1024;
  // addItem refuses more than this, so valid indexes run from 0 to 1021 and stay inside the kSlots
  // array.
  static constexpr int kMaxItems = 1022;
  using Item = std::uintptr_t;  // by default a const char*

  CSkinListBox();
  ~CSkinListBox() override;

  virtual int create(kov::platform::Window* parent, kov::platform::Window* notifyWindow, int x, int y, int visibleRows,
                     Picture background, Picture row, Picture selectedRow, std::shared_ptr<kov::platform::Font> font);
  virtual int destroy();
  virtual void drawAll(kov::platform::Surface& target);
  // A list whose items are not text must override this, because the default casts the value to a
  // const char*.
  virtual void drawItem(Item item, kov::platform::Surface& target, const kov::platform::Rect& rect, bool selected);

  int addItem(Item value);
  // Stores the pointer, not a copy of the characters.
  int addItem(const char* text) { return addItem(reinterpret_cast<Item>(text)); }
  // Returns 0 for an index out of range, the same as for a stored 0.
  Item getItem(int index) const;
  int removeItem(int index);
  // An index out of range clears the selection; the result is the selection now in force, or -1.
  int setSelection(int index);
  void clear();
  // Returns -1 and changes nothing on an empty list, otherwise 0 even if the index had to be
  // limited.
  int setTopIndex(int index);
  int getTopIndex() const { return _top; }
  int getSelection() const { return _selection; }
  int getCount() const { return _count; }
  int getVisibleRows() const { return _visibleRows; }
  int rowHeight() const { return _rowHeight; }
  int rowWidth() const { return _rowWidth; }
  void redraw();
  const Picture& background() const { return _background; }
  void setButtonDown(bool down) { _buttonDown = down; }

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 protected:
  void drawText(const char* text, kov::platform::Surface& target, kov::platform::Rect rect, bool selected,
                kov::platform::Rgb unselected, unsigned format, const std::shared_ptr<kov::platform::Font>& font);
  std::shared_ptr<kov::platform::Font> _font;
  Picture _background, _row, _selectedRow, _surface;
  int _count = 0;
  // Either -1 for none or an index below _count.
  int _selection = -1;
  int _top = 0;
  // At least 1, because create divides the background's height by it.
  int _visibleRows = 1;
  int _rowWidth = 0;
  int _rowHeight = 0;

 private:
  bool _buttonDown = false;
  std::array<Item, kSlots> _items{};
};

// drawAll and drawItem work as a pair here: the first sets _rowFont for the row, the second uses
// it and falls back to _font when it is empty.
class CSkinGridList : public CSkinListBox {
 public:
  CSkinGridList();
  void drawAll(kov::platform::Surface& target) override;
  void drawItem(Item item, kov::platform::Surface& target, const kov::platform::Rect& rect, bool selected) override;

 private:
  std::shared_ptr<kov::platform::Font> _gridFont;
  std::shared_ptr<kov::platform::Font> _rowFont;  // the font of the row being drawn
};

// Passes the row rectangle on without the 3 pixel indent, so the centring uses the full width.
class CSkinTextList : public CSkinListBox {
 public:
  void drawItem(Item item, kov::platform::Surface& target, const kov::platform::Rect& rect, bool selected) override;
};
