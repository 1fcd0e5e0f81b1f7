/*
 * Keeps a list of rows as an off-screen picture: redraw has the virtual drawAll rebuild _surface,
 * and paint merely copies that surface to the target. Mouse and key messages end in setSelection,
 * which also scrolls and tells the notify window, or in a notification alone. The derived lists
 * keep this flow and replace the drawing steps. Items are plain values that the drawing here reads
 * as text pointers, so a text must stay alive while its item is in the list.
 */
#include "menu/skin_list_box.h"

#include <algorithm>

#include "menu/menu_utils.h"
#include "platform/display.h"

namespace ws = kov::platform;

CSkinListBox::CSkinListBox() { clear(); }

CSkinListBox::~CSkinListBox() { destroy(); }

int CSkinListBox::create(ws::Window* parent, ws::Window* notifyWindow, int x, int y, int visibleRows,
                         Picture background, Picture row, Picture selectedRow, std::shared_ptr<ws::Font> font) {
  if (exists() || !background) return 0;
  setNotifyWindow(notifyWindow);
  _visibleRows = std::max(1, visibleRows);
  _background = std::move(background);
  _row = std::move(row);
  // Without a selected picture both states share the row picture, and the selected row differs by
  // its text colour alone. _row must be set first, as the fallback reads it.
  _selectedRow = selectedRow ? std::move(selectedRow) : _row;
  _font = std::move(font);
  _rowWidth = _background->width();
  // Integer division: a background 100 high with 6 rows gives rows of 16 and leaves 4 pixels
  // unused at the bottom.
  _rowHeight = _background->height() / _visibleRows;
  // Rows are drawn into this copy, so _background stays unmarked and can wipe the old rows at the
  // next drawAll.
  _surface = copyPicture(_background);
  setWantsDoubleClicks(true);
  return createChild(parent, {x, y, x + _background->width(), y + _background->height()}, 0, "KovSkinList") ? 1 : 0;
}

int CSkinListBox::destroy() {
  if (!exists()) return 0;
  Window::destroy();
  return 1;
}

int CSkinListBox::addItem(Item value) {
  if (_count >= kMaxItems) return -1;
  const int index = _count;
  _items[static_cast<std::size_t>(_count++)] = value;
  // A row added outside the visible window changes nothing on screen, so the redraw is skipped.
  if (index >= _top && index < _top + _visibleRows) redraw();
  return index;
}

CSkinListBox::Item CSkinListBox::getItem(int index) const {
  return index >= 0 && index < _count ? _items[static_cast<std::size_t>(index)] : 0;
}

int CSkinListBox::removeItem(int index) {
  if (index < 0 || index >= _count) return 0;
  // Closes the gap by moving the later items down one slot; a forward copy is valid here because
  // the destination starts before the source.
  std::copy(_items.begin() + index + 1, _items.begin() + _count, _items.begin() + index);
  --_count;
  _items[static_cast<std::size_t>(_count)] = 0;
  if (_selection >= _count) _selection = -1;
  // Removing a row above the window also shifts the visible rows, so only a removal below the
  // window needs no redraw.
  if (index < _top + _visibleRows) redraw();
  return 1;
}

int CSkinListBox::setSelection(int index) {
  const int previous = _selection;
  if (index < 0 || index >= _count) {
    _selection = -1;
  } else {
    _selection = index;
    // Scrolls just far enough to show the row: with 4 visible rows and _top 0, index 6 gives _top
    // 3, which makes it the bottom row.
    if (index < _top)
      _top = index;
    else if (index >= _top + _visibleRows)
      _top = index - _visibleRows + 1;
  }
  // The surface is rebuilt before the notification, so the receiver finds the new selection
  // already drawn. Choosing the same row again sends nothing.
  if (exists() && _selection != previous) {
    redraw();
    notify(SkinNotify::kSelectionChanged, _selection);
  }
  return _selection;
}

void CSkinListBox::clear() {
  _count = 0;
  _top = 0;
  _selection = -1;
  _items.fill(0);
  redraw();
}

int CSkinListBox::setTopIndex(int index) {
  if (_count == 0) return -1;
  index = std::clamp(index, 0, _count - 1);
  // Holds the last page full: with 10 items and 4 visible rows a request for 9 becomes 6. A list
  // shorter than the window stays at 0.
  index = std::min(index, std::max(0, _count - _visibleRows));
  _top = index;
  redraw();
  return 0;
}

void CSkinListBox::redraw() {
  // Calls made before create, such as the constructor's clear, stop here because there is no
  // window or surface yet.
  if (exists() && _surface) drawAll(*_surface);
}

void CSkinListBox::drawAll(ws::Surface& target) {
  if (_background) copyPicture(target, 0, 0, *_background);
  for (int r = _top; r < _count && r < _top + _visibleRows; ++r) {
    // Positions are relative to the first visible row: with _top 3 and a height of 16, row 5
    // covers y 32 to 48.
    const ws::Rect rect{0, (r - _top) * _rowHeight, _rowWidth, (r - _top + 1) * _rowHeight};
    drawItem(_items[static_cast<std::size_t>(r)], target, rect, r == _selection);
  }
}

void CSkinListBox::drawText(const char* text, ws::Surface& target, ws::Rect rect, bool selected, ws::Rgb unselected,
                            unsigned format, const std::shared_ptr<ws::Font>& font) {
  const Picture& picture = selected ? _selectedRow : _row;
  if (picture) {
    // Limits the picture to the row's rectangle so that a larger one does not spill over its
    // neighbours.
    const ws::Rect area{0, 0, std::min(picture->width(), rect.width()), std::min(picture->height(), rect.height())};
    copyPicture(target, rect.left, rect.top, *picture, &area);
  }
  // An item of 0 or a missing font still gets its row picture, but no text.
  if (!text || !font) return;
  ws::DeviceContext dc(target);
  dc.selectFont(font);
  dc.setBkMode(ws::BackgroundMode::Transparent);
  dc.setTextColor(selected ? kMenuGreen : unselected);
  dc.drawText(text, &rect, format);
}

void CSkinListBox::drawItem(Item item, ws::Surface& target, const ws::Rect& rect, bool selected) {
  // The indent moves the row picture as well as the text, since drawText places both from this
  // rectangle.
  ws::Rect r = rect;
  r.left += 3;
  drawText(reinterpret_cast<const char*>(item), target, r, selected, kMenuDimGreen, ws::DT_SINGLELINE | ws::DT_VCENTER,
           _font);
}

void CSkinListBox::paint(ws::Surface& target, int x, int y) {
  if (_surface) copyPicture(target, x, y, *_surface);
}

ws::LRESULT CSkinListBox::windowProc(unsigned message, ws::WPARAM wParam, ws::LPARAM lParam) {
  ws::WindowSystem& system = ws::windowSystem();
  const int x = mouseX(lParam), y = mouseY(lParam);
  const bool inside = x >= 0 && y >= 0 && x < rect().width() && y < rect().height();
  // A row height of 0 yields -1, which passes the tests against _count below and makes
  // setSelection clear the selection instead of dividing by zero.
  const auto rowAt = [&](int py) { return _rowHeight > 0 ? py / _rowHeight + _top : -1; };
  switch (message) {
    case ws::WM_LBUTTONDOWN:
    case ws::WM_LBUTTONDBLCLK:
      _buttonDown = true;
      // While the list holds the capture, a press ends the tracking: inside it accepts the current
      // selection, outside it gives up. The capture is released before notifying, so the receiver
      // can take it itself.
      if (system.capture() == handle()) {
        system.releaseCapture();
        notify(inside ? SkinNotify::kEnter : SkinNotify::kFocusLost);
        return 0;
      }
      setFocus();
      if (inside && rowAt(y) < _count) setSelection(rowAt(y));
      return 0;
    case ws::WM_MOUSEMOVE:
      // Under capture the selection follows the pointer without a click; space below the last item
      // leaves it as it was.
      if (system.capture() == handle() && inside && rowAt(y) < _count) setSelection(rowAt(y));
      return 0;
    case ws::WM_LBUTTONUP:
      if (system.capture() != handle()) return 0;
      if (inside && _selection >= 0) {
        system.releaseCapture();
        notify(SkinNotify::kEnter);
      } else if (_buttonDown) {
        // A release that picks nothing ends the tracking only if _buttonDown is set, by a press
        // here or through setButtonDown; otherwise the capture stays.
        system.releaseCapture();
        notify(SkinNotify::kFocusLost);
      }
      return 0;
    case ws::WM_KILLFOCUS: notify(SkinNotify::kFocusLost); return 0;
    case ws::WM_KEYDOWN:
      switch (wParam) {
        case ws::kVkTab: notify(SkinNotify::kTab); break;
        case ws::kVkReturn: notify(SkinNotify::kEnter); break;
        // With no selection (-1) this goes to row 0; on an empty list setSelection turns 0 back
        // into -1.
        case ws::kVkPrior: setSelection(std::max(0, _selection - _visibleRows)); break;
        // From no selection with 4 visible rows this gives row 3, or the last row if there are
        // fewer.
        case ws::kVkNext: setSelection(std::min(_count - 1, _selection + _visibleRows)); break;
        case ws::kVkEnd: setSelection(_count - 1); break;
        case ws::kVkHome: setSelection(0); break;
        case ws::kVkUp:
          if (_selection > 0) setSelection(_selection - 1);
          break;
        case ws::kVkDown:
          if (_selection < _count - 1) setSelection(_selection + 1);
          break;
        default: break;
      }
      return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}

CSkinGridList::CSkinGridList() : _gridFont(createFittedFont(9, 400, true)) {}

void CSkinGridList::drawAll(ws::Surface& target) {
  if (_background) copyPicture(target, 0, 0, *_background);
  for (int r = _top; r < _count && r < _top + _visibleRows; ++r) {
    ws::Rect rect{0, (r - _top) * _rowHeight, _rowWidth, (r - _top + 1) * _rowHeight};
    // Rows from the tenth on are in the grid font, 2 pixels lower.
    const bool later = r + _top >= 9;
    // drawItem has no font parameter, so the choice reaches it through this member, which must be
    // set before the call.
    _rowFont = later ? _gridFont : _font;
    if (later) {
      rect.top += 2;
      rect.bottom += 2;
    }
    drawItem(getItem(r), target, rect, r == _selection);
  }
  // The line comes after the rows, whose pictures would otherwise cover it. With rows 16 high it
  // lies at y 144 of the surface.
  ws::DeviceContext dc(target);
  dc.selectPen(ws::Pen::solid({0, 210, 0}));
  dc.moveTo(0, 9 * _rowHeight);
  dc.lineTo(_rowWidth, 9 * _rowHeight);
}

void CSkinGridList::drawItem(Item item, ws::Surface& target, const ws::Rect& rect, bool selected) {
  ws::Rect r = rect;
  r.left += 3;
  drawText(reinterpret_cast<const char*>(item), target, r, selected, kMenuDimGreen, ws::DT_SINGLELINE | ws::DT_BOTTOM,
           _rowFont ? _rowFont : _font);
}

void CSkinTextList::drawItem(Item item, ws::Surface& target, const ws::Rect& rect, bool selected) {
  drawText(reinterpret_cast<const char*>(item), target, rect, selected, {0, 128, 0},
           ws::DT_SINGLELINE | ws::DT_CENTER | ws::DT_VCENTER, _font);
}
