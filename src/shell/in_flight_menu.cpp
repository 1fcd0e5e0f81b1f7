/*
 * Lays out a column of text buttons, draws them with a frame around them, and tells which one a
 * point falls on. Opening measures every label first, since all buttons take the size of the
 * widest and tallest text, and stores the rectangles that drawing and hit testing then share.
 * While the flight is paused the buttons are still drawn, but none is highlighted or hit. Closing
 * drops the font, and the next opening measures anew.
 */
#include "shell/in_flight_menu.h"

#include <algorithm>

#include "shell/flight_wnd.h"
#include "shell/overlay_style.h"
#include "shell/shell_globals.h"
#include "shell/text_table.h"

namespace {

constexpr int kMargin = 10;
constexpr int kInnerMargin = 8;
constexpr int kItemGap = 7;

bool contains(const kov::platform::Rect& r, int x, int y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

}  // namespace

CInFlightMenu& inFlightMenu() {
  static CInFlightMenu menu;
  return menu;
}

bool CInFlightMenu::open(int x, int y) {
  if (_open) return false;
  _font = overlay::fittedFont("Arial", 10, 400);
  int widest = 0, tallest = 0;
  for (int i = 0; i < kItems; ++i) {
    _labels[static_cast<std::size_t>(i)] = messageTable().line(static_cast<std::size_t>(kLabelLines[static_cast<std::size_t>(i)]));
    const kov::platform::Size size = overlay::upperExtent(_font.get(), _labels[static_cast<std::size_t>(i)]);
    widest = std::max(widest, size.cx);
    tallest = std::max(tallest, size.cy);
  }
  _x = x;
  _y = y;
  for (int i = 0; i < kItems; ++i) {
    kov::platform::Rect& r = _items[static_cast<std::size_t>(i)];
    r.left = x + kMargin;
    r.right = r.left + widest + 2 * kInnerMargin;
    // With a tallest label of 16 a button is 16 + 2 * 8 = 32 high and the tops lie 32 + 7 = 39
    // apart: opened at y = 10, the first spans 20 to 52 and the second starts at 59.
    r.top = y + kMargin + i * (tallest + 2 * kInnerMargin + kItemGap);
    r.bottom = r.top + tallest + 2 * kInnerMargin;
  }
  _frameRight = _items[kItems - 1].right + kMargin;
  _frameBottom = _items[kItems - 1].bottom + kMargin;
  _open = 1;
  return true;
}

bool CInFlightMenu::close() {
  if (!_open) return false;
  _font.reset();
  _open = 0;
  return true;
}

void CInFlightMenu::draw(kov::platform::DeviceContext& dc, int cursorX, int cursorY) const {
  if (!_open) return;
  const bool paused = isFlightPaused();
  for (int i = 0; i < kItems; ++i) {
    const kov::platform::Rect& r = _items[static_cast<std::size_t>(i)];
    overlay::drawButton(dc, r, _labels[static_cast<std::size_t>(i)], !paused && contains(r, cursorX, cursorY), _font);
  }
  overlay::drawFrame(dc, frame());
}

int CInFlightMenu::hitTest(int x, int y) const {
  if (!_open || isFlightPaused()) return -1;
  for (int i = 0; i < kItems; ++i)
    if (contains(_items[static_cast<std::size_t>(i)], x, y)) return i;
  return -1;
}
