/*
 * Shows the weapons of one category as a scrolling column and lets the selected one be dragged
 * onto the arming screen. The frame cuts the backgrounds of its list and bar out of its own
 * picture, fills the list with pointers to the caller's records, and keeps the bar in step with
 * the list through the messages it receives. The list turns a press on the selected picture into a
 * drag and reports it in the screen's coordinates until the button is released.
 */
#include "menu/arm_weapons_frame.h"

#include <algorithm>

#include "menu/arming_screen.h"
#include "platform/gdi.h"

namespace pf = kov::platform;

namespace {

constexpr pf::Rgb kDarkGreen{0, 128, 0};

}  // namespace

// With 42-pixel rows and a 32-pixel picture, the second visible row's picture starts at 42 + 5 =
// 47. An index of -1 gives an empty rectangle, which no press can hit.
pf::Rect CArmWeaponsList::pictureRect(int index) const {
  if (index < _top || index >= _top + _visibleRows || index >= _count) return {};
  const int w = _row ? _row->width() : CArmWeaponsFrame::kItemWidth;
  const int h = _row ? _row->height() : CArmWeaponsFrame::kItemHeight;
  const int left = (_rowWidth - w) / 2, top = (index - _top) * _rowHeight + (_rowHeight - h) / 2;
  return {left, top, left + w, top + h};
}

// Centres the picture as pictureRect does, so that a press lands on what is drawn. pictureRect
// measures _row even for the selected row, so both row pictures need the same size.
void CArmWeaponsList::drawItem(Item item, pf::Surface& target, const pf::Rect& rect, bool selected) {
  const MissionWeaponRecord* r = record(item);
  if (!r) return;
  const Picture& back = selected ? _selectedRow : _row;
  const int w = back ? back->width() : CArmWeaponsFrame::kItemWidth;
  const int h = back ? back->height() : CArmWeaponsFrame::kItemHeight;
  const int left = rect.left + (rect.width() - w) / 2, top = rect.top + (rect.height() - h) / 2;
  if (back) copyPicture(target, left, top, *back);
  if (r->bitmap) copyPicture(target, left + 1, top + 1, *r->bitmap);
  if (!_font) return;
  pf::DeviceContext dc(target);
  dc.selectFont(_font);
  dc.setBkMode(pf::BackgroundMode::Transparent);
  dc.setTextColor(selected ? kMenuGreen : kDarkGreen);
  pf::Rect name{left + 2, top + 23, left + 51, top + 32};
  dc.drawText(r->name, &name, pf::DT_CENTER | pf::DT_VCENTER | pf::DT_SINGLELINE);
}

// Shifts the point by the distance between the two client origins: with the list at 60 and the
// screen at 200, x = 10 becomes -130.
void CArmWeaponsList::toScreen(int* x, int* y) const {
  pf::WindowSystem& ws = pf::windowSystem();
  int lx = 0, ly = 0, sx = 0, sy = 0;
  ws.clientOrigin(handle(), &lx, &ly);
  ws.clientOrigin(_frame.screen().handle(), &sx, &sy);
  *x += lx - sx;
  *y += ly - sy;
}

pf::LRESULT CArmWeaponsList::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  pf::WindowSystem& ws = pf::windowSystem();
  int x = mouseX(lParam), y = mouseY(lParam);
  switch (message) {
    case pf::WM_LBUTTONDOWN:
    case pf::WM_LBUTTONDBLCLK: {
      // A press on the selected row's picture picks its weapon up; elsewhere it selects.
      const pf::Rect picture = pictureRect(_selection);
      const MissionWeaponRecord* r = recordAt(_selection);
      if (_dragging || !r || ws.capture() == handle() || x < picture.left || x >= picture.right || y < picture.top ||
          y >= picture.bottom)
        return CSkinListBox::windowProc(message, wParam, lParam);
      setFocus();
      // The grab point is taken first, because toScreen overwrites x and y.
      const int grabX = x - picture.left, grabY = y - picture.top;
      toScreen(&x, &y);
      // When the screen refuses the drag, _dragging stays false and later moves go to the base
      // class.
      if (!_frame.screen().beginDrag(r, 0, grabX, grabY, x, y)) return 0;
      _dragging = true;
      // The capture keeps moves and the release coming here once the pointer has left the list.
      ws.setCapture(handle());
      return 0;
    }
    case pf::WM_MOUSEMOVE:
      if (!_dragging) return CSkinListBox::windowProc(message, wParam, lParam);
      toScreen(&x, &y);
      _frame.screen().dragTo(x, y);
      return 0;
    case pf::WM_LBUTTONUP:
      if (!_dragging) return CSkinListBox::windowProc(message, wParam, lParam);
      // Cleared before the capture is released and the drop handled, so a message arriving
      // meanwhile finds no drag running.
      _dragging = false;
      if (ws.capture() == handle()) ws.releaseCapture();
      toScreen(&x, &y);
      _frame.screen().endDrag(x, y);
      return 0;
    default: return CSkinListBox::windowProc(message, wParam, lParam);
  }
}

CArmWeaponsFrame::CArmWeaponsFrame(CArmingScreen& screen) : _screen(screen) {}

// Takes the windows down while _list and _scroll are still alive, since the WM_DESTROY case of
// windowProc uses both.
CArmWeaponsFrame::~CArmWeaponsFrame() {
  _scroll.destroy();
  _list.destroy();
  if (exists()) Window::destroy();
}

bool CArmWeaponsFrame::create(pf::Window* parent, std::shared_ptr<pf::Font> font, Picture item, Picture hiItem) {
  if (exists() || !parent) return false;
  _background = loadMenuPicture("Bmp\\Arm\\WeaponsLB.bmp");
  // Without its picture the frame stays usable: a blank one just holding the list and bar.
  if (!_background) _background = makePicture(kListRect.right + 4, kScrollRect.bottom + 3);
  // A blank background measures 102 + 4 = 106 by 261 + 3 = 264, so the frame then spans (17, 168)
  // to (123, 432).
  if (!_background ||
      !createChild(parent, {kX, kY, kX + _background->width(), kY + _background->height()}, 0, "KovArmWeapons"))
    return false;
  _slider = loadMenuPicture("Bmp\\Arm\\Slider.bmp");
  // Copies a piece of the frame's picture for a child to use as its own background. The list's
  // piece is 72 by 252, which is six rows of 42.
  const auto cut = [&](const pf::Rect& area) {
    Picture p = makePicture(area.width(), area.height());
    if (p) copyPicture(*p, 0, 0, *_background, &area);
    return p;
  };
  _listArea = cut(kListRect);
  _scrollArea = cut(kScrollRect);
  _list.create(this, this, kListRect.left, kListRect.top, kVisibleRows, _listArea, std::move(item), std::move(hiItem),
               std::move(font));
  _scroll.create(this, this, true, kScrollRect.left, kScrollRect.top, kScrollRect.right, kScrollRect.bottom,
                 _scrollArea, _slider, "Bmp\\Arm\\SlDownB", "Bmp\\Arm\\SlUpB");
  fitBarToList(_list, _scroll);
  return true;
}

// The items are addresses of the vector's own elements, so the loop must bind by reference, and
// the vector must not be resized or freed while the list holds them.
void CArmWeaponsFrame::fill(const std::vector<MissionWeaponRecord>& records, int category) {
  _list.clear();
  for (const MissionWeaponRecord& r : records)
    if (r.category == category && r.hasAnyStation()) _list.addItem(reinterpret_cast<CSkinListBox::Item>(&r));
  fitBarToList(_list, _scroll);
}

// The result is a row of the filtered list, not an index into the mission's records.
int CArmWeaponsFrame::selectByName(const std::string& name) {
  for (int i = 0; i < _list.getCount(); ++i) {
    if (_list.recordAt(i)->name != name) continue;
    // Selected already, the row still comes into view, and the bar follows it.
    _list.setSelection(i);
    _list.redraw();
    _scroll.setPos(_list.getTopIndex(), true);
    return i;
  }
  return -1;
}

void CArmWeaponsFrame::paint(pf::Surface& target, int x, int y) {
  if (_background) copyPicture(target, x, y, *_background);
}

pf::LRESULT CArmWeaponsFrame::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_VSCROLL:
      scrollListByBar(_list, _scroll, pf::loWord(static_cast<std::uintptr_t>(wParam)),
                      pf::hiWord(static_cast<std::uintptr_t>(wParam)));
      return 0;
    case pf::WM_COMMAND:
      if (pf::hiWord(static_cast<std::uintptr_t>(wParam)) == SkinNotify::kSelectionChanged &&
          static_cast<pf::WindowHandle>(lParam) == _list.handle()) {
        // A new selection may have scrolled the list, so the bar takes over its top row before the
        // screen learns which record is selected.
        _scroll.setPos(_list.getTopIndex(), true);
        _screen.setHoverRecord(_list.recordAt(_list.getSelection()));
      }
      return 0;
    // The frame hands the focus on, so that keys reach the list.
    case pf::WM_SETFOCUS: _list.setFocus(); return 0;
    case pf::WM_DESTROY:
      _scroll.destroy();
      _list.destroy();
      return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}
