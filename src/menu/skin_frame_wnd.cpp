/*
 * Runs a floating window inside a parent, together with a title bar and one content window, and a
 * modal text prompt. The title bar points back to its frame and turns drags and button clicks into
 * calls on it. Size changes made by the frame end in onResized, which refits the title bar and
 * then the content. Hover moves record which edges lie under the pointer, and a later press starts
 * sizing from that record. The prompt's message handler sets _result, which its modal loop waits
 * for.
 */
#include "menu/skin_frame_wnd.h"

#include <algorithm>

#include "menu/menu_utils.h"
#include "platform/app_loop.h"

namespace ws = kov::platform;

namespace {

// Within this distance of a corner an edge counts as the corner, giving a diagonal grip larger
// than the border is thick.
constexpr int kCornerZone = 20;

}  // namespace

// ---- title bar ----

CSkinTitleBar::~CSkinTitleBar() {
  // Destroying the window here, while the object is still a CSkinTitleBar, lets WM_DESTROY reach
  // its own windowProc.
  if (exists()) Window::destroy();
}

// The frame must already have its window and border sizes, as both are read here. On 0 the frame
// drops the bar and keeps a title height of 0.
int CSkinTitleBar::create(CSkinFrameWnd* frame) {
  _frame = frame;
  _active = loadMenuPicture("Bmp\\FrameWnd\\Title_A.bmp");
  _inactive = loadMenuPicture("Bmp\\FrameWnd\\Title_NA.bmp");
  if (!_active || !_inactive) return 0;
  _current = _inactive;
  const int bw = frame->getBorderSize(true), bh = frame->getBorderSize(false);
  const int width = frame->clientRect().width() - 2 * bw;
  setWantsDoubleClicks(true);
  if (!createChild(frame, {bw, bh, bw + width, bh + _active->height()}, 0, "KovSkinTitle")) return 0;
  // A button whose flag is not set stays null, so the other methods test each pointer before using
  // it.
  const auto make = [&](unsigned flag, const char* base) -> std::unique_ptr<CSkinButton> {
    if (!(frame->buttons() & flag)) return nullptr;
    auto button = std::make_unique<CSkinButton>();
    button->create(this, 0, 0, base);
    return button;
  };
  _close = make(CSkinFrameWnd::kCloseButton, "Bmp\\FrameWnd\\CloseBut");
  _maximise = make(CSkinFrameWnd::kMaximiseButton, "Bmp\\FrameWnd\\MaxBut");
  _minimise = make(CSkinFrameWnd::kMinimiseButton, "Bmp\\FrameWnd\\MinBut");
  placeButtons();
  return 1;
}

// Works from the right edge inwards, with one pixel after each button. In a bar 300 wide with
// pictures 16 wide, close starts at 283, maximise at 266 and minimise at 249; absent buttons take
// no room.
void CSkinTitleBar::placeButtons() {
  int left = rect().width();
  for (CSkinButton* b : {_close.get(), _maximise.get(), _minimise.get()}) {
    if (!b) continue;
    // The width of the button's first picture, 0 when it has none.
    const int w = CSkinButton::pictureWidth(b->baseName());
    int bw = 0, bh = 0;
    b->getSize(&bw, &bh);
    left -= w + 1;
    b->moveWindow({left, 0, left + bw, bh});
  }
}

void CSkinTitleBar::setCaption(const Picture& caption) {
  if (!caption) return;
  for (Picture* p : {&_active, &_inactive}) {
    if (!*p) continue;
    *p = copyPicture(*p);
    // Drawn into the copy just made, so other holders of the loaded picture do not get this
    // caption.
    copyPicture(**p, ((*p)->width() - caption->width()) / 2, 0, *caption);
  }
  // _current still refers to the picture without the caption, so it is chosen again.
  _current = _frame && _frame->active() ? _active : _inactive;
}

void CSkinTitleBar::setActive(bool active) { _current = active ? _active : _inactive; }

void CSkinTitleBar::resize(int frameClientWidth) {
  if (!exists() || !_frame) return;
  const int bw = _frame->getBorderSize(true), bh = _frame->getBorderSize(false);
  moveWindow({bw, bh, bw + frameClientWidth - 2 * bw, bh + rect().height()});
  // The buttons are placed from the right edge, which has just moved.
  placeButtons();
}

// A maximised or minimised frame shows the restore picture on the button that would undo that
// state.
void CSkinTitleBar::updateButtonPictures() {
  if (!_frame) return;
  const char* maxBase = "Bmp\\FrameWnd\\MaxBut";
  const char* minBase = "Bmp\\FrameWnd\\MinBut";
  if (_frame->maximised()) maxBase = "Bmp\\FrameWnd\\NormBut";
  if (_frame->minimised()) minBase = "Bmp\\FrameWnd\\NormBut";
  if (_maximise) _maximise->setBitmaps(maxBase);
  if (_minimise) _minimise->setBitmaps(minBase);
}

void CSkinTitleBar::paint(ws::Surface& target, int x, int y) {
  if (!_current) return;
  int buttons = 0;
  for (CSkinButton* b : {_close.get(), _maximise.get(), _minimise.get()}) {
    if (!b || !b->exists()) continue;
    buttons += b->rect().width();
  }
  // Centres the picture in the space left of the buttons. With a 640 picture, a bar of 300 and
  // buttons totalling 48, the source starts at 194, so the picture's middle (320) lands at 126,
  // half of the remaining 252.
  const int sourceX = (buttons + _current->width() - rect().width()) / 2;
  const ws::Rect area{sourceX, 0, sourceX + rect().width(), std::min(_current->height(), rect().height())};
  copyPicture(target, x, y, *_current, &area);
}

ws::LRESULT CSkinTitleBar::windowProc(unsigned message, ws::WPARAM wParam, ws::LPARAM lParam) {
  ws::WindowSystem& system = ws::windowSystem();
  switch (message) {
    case ws::WM_LBUTTONDOWN:
      if (!_frame) return 0;
      // Sent before the maximised test, so a press activates a maximised frame although it cannot
      // be dragged.
      _frame->sendMessage(SkinMessage::kActivateFrame, 1);
      if (_frame->maximised()) return 0;
      // With the capture, moves keep arriving when the pointer leaves the bar.
      system.setCapture(handle());
      _dragging = true;
      _pressX = mouseX(lParam);
      _pressY = mouseY(lParam);
      return 0;
    case ws::WM_MOUSEMOVE: {
      if (!_dragging || !_frame) return 0;
      const ws::Rect r = _frame->rect();
      // Measured in the bar's own coordinates. Since the bar travels with the frame, the pointer
      // is back at the press point after each move, and the press point never needs updating.
      const int dx = mouseX(lParam) - _pressX, dy = mouseY(lParam) - _pressY;
      if (dx == 0 && dy == 0) return 0;
      // The cursor is kept inside the parent's client area while dragging.
      const ws::Rect area = _frame->limitArea();
      int nx = r.left + dx, ny = r.top + dy;
      // At least one pixel column stays in the area: a frame 200 wide in an area from 0 to 640 may
      // have its left edge from -199 to 639. The top edge never rises above the area.
      nx = std::clamp(nx, area.left - r.width() + 1, area.right - 1);
      ny = std::clamp(ny, area.top, area.bottom - 1);
      _frame->moveWindow({nx, ny, nx + r.width(), ny + r.height()});
      // Queued moves were measured against the frame's old position and would shift it again.
      system.removeMessages(handle(), ws::WM_MOUSEMOVE, ws::WM_MOUSEMOVE);
      return 0;
    }
    case ws::WM_LBUTTONUP:
      _dragging = false;
      if (system.capture() == handle()) system.releaseCapture();
      return 0;
    case ws::WM_LBUTTONDBLCLK:
      if (!_frame) return 0;
      _frame->sendMessage(SkinMessage::kActivateFrame, 1);
      // Without a maximise button a double click only activates the frame.
      if (_maximise) {
        _frame->toggleMaximise();
        updateButtonPictures();
      }
      return 0;
    case ws::WM_COMMAND: {
      if (ws::hiWord(wParam) != SkinNotify::kClicked || !_frame) return 0;
      const auto from = static_cast<ws::WindowHandle>(lParam);
      if (_maximise && from == _maximise->handle())
        _frame->toggleMaximise();
      else if (_minimise && from == _minimise->handle())
        _frame->toggleMinimise();
      else if (_close && from == _close->handle())
        _frame->requestClose();
      // The frame can still be read here after a close click, since requestClose only sets a flag.
      updateButtonPictures();
      return 0;
    }
    case ws::WM_DESTROY:
      for (CSkinButton* b : {_close.get(), _maximise.get(), _minimise.get()})
        if (b) b->destroy();
      return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}

// ---- frame ----

CSkinFrameWnd::CSkinFrameWnd(ws::Window* parent, int x, int y, int width, int height, unsigned buttons)
    : _parentWindow(parent), _buttons(buttons) {
  _vertBorder = loadMenuPicture("Bmp\\FrameWnd\\VertBorder.bmp");
  _horzBorder = loadMenuPicture("Bmp\\FrameWnd\\HorzBorder.bmp");
  _cornerUL = loadMenuPicture("Bmp\\FrameWnd\\crnr_ul.bmp");
  _cornerUR = loadMenuPicture("Bmp\\FrameWnd\\crnr_ur.bmp");
  _cornerBL = loadMenuPicture("Bmp\\FrameWnd\\crnr_bl.bmp");
  _cornerBR = loadMenuPicture("Bmp\\FrameWnd\\crnr_br.bmp");
  _borderWidth = _vertBorder ? _vertBorder->width() : 4;
  _borderHeight = _horzBorder ? _horzBorder->height() : 4;
  // The starting size is capped at the initial values of _maxWidth and _maxHeight.
  const int w = std::min(width, 640), h = std::min(height, 480);
  setWantsDoubleClicks(true);
  if (!createChild(parent, {x, y, x + w, y + h}, 0, "KovSkinFrame")) return;
  // Comes after createChild because the bar is a child of this window and takes its width from the
  // client area.
  _titleBar = std::make_unique<CSkinTitleBar>();
  if (_titleBar->create(this))
    _titleHeight = _titleBar->rect().height();
  else
    _titleBar.reset();
  // Gives the first restore a valid rectangle to return to.
  _saved = rect();
  layout();
}

CSkinFrameWnd::~CSkinFrameWnd() {
  // The content goes first, while its parent window still exists.
  _content.reset();
  if (exists()) Window::destroy();
}

// With both pictures loaded, true gives the width of the side borders and false the height of the
// top and bottom ones.
int CSkinFrameWnd::getBorderSize(bool vertical) const {
  if (vertical && _vertBorder) return _borderWidth;
  return _horzBorder ? _borderHeight : (vertical ? _borderWidth : _borderHeight);
}

void CSkinFrameWnd::setContent(std::unique_ptr<ws::Window> content) {
  // Replaces and deletes any earlier content. Content without a window is kept but not placed; a
  // later layout places it once the window exists.
  _content = std::move(content);
  if (_content && _content->exists())
    _content->moveWindow({_contentRect.left, _contentRect.top, _contentRect.right, _contentRect.bottom});
}

void CSkinFrameWnd::layout() {
  const ws::Rect c = clientRect();
  // With borders of 4 and a title height of 20, a 300 by 200 client area gives the content {4, 24,
  // 296, 196}.
  _contentRect = {_borderWidth, _titleHeight + _borderHeight, c.width() - _borderWidth, c.height() - _borderHeight};
  if (_content && _content->exists()) _content->moveWindow(_contentRect);
}

void CSkinFrameWnd::setActive(bool active) {
  if (active) {
    // A frame that is already active is neither raised again nor has its content told to take
    // focus. _active is set before that message goes out, so an activation arriving during it ends
    // here.
    if (_active) return;
    ws::windowSystem().bringToTop(handle());
    _active = true;
    if (_titleBar) _titleBar->setActive(true);
    if (_content && _content->exists()) _content->sendMessage(SkinMessage::kTakeFocus);
  } else {
    _active = false;
    if (_titleBar) _titleBar->setActive(false);
  }
}

// The overlap of the parent's client area and the bounds, if setBounds was called.
ws::Rect CSkinFrameWnd::limitArea() const {
  ws::Rect area = _parentWindow ? _parentWindow->clientRect() : ws::Rect{0, 0, 640, 480};
  if (_useBounds) {
    area.left = std::max(area.left, _bounds.left);
    area.top = std::max(area.top, _bounds.top);
    area.right = std::min(area.right, _bounds.right);
    area.bottom = std::min(area.bottom, _bounds.bottom);
  }
  return area;
}

void CSkinFrameWnd::toggleMaximise() {
  if (_maximised) {
    _maximised = false;
    moveWindow(_saved);
  } else {
    // Coming from the minimised state, _saved already holds the normal rectangle; saving now would
    // overwrite it with the small one.
    if (!_minimised) _saved = rect();
    _minimised = false;
    const ws::Rect area = limitArea();
    // The borders are pushed outside the area so that title and content fill it: 640 by 480 with
    // borders of 4 becomes {-4, -4, 644, 484}.
    moveWindow(
        {area.left - _borderWidth, area.top - _borderHeight, area.right + _borderWidth, area.bottom + _borderHeight});
    _maximised = true;
  }
  onResized();
}

void CSkinFrameWnd::toggleMinimise() {
  if (_minimised) {
    _minimised = false;
    moveWindow(_saved);
  } else {
    if (!_maximised) _saved = rect();
    _maximised = false;
    const ws::Rect r = rect();
    // Leaves the title bar 140 wide and no room for content; with borders of 4 and a title of 20
    // the frame is 148 by 28.
    moveWindow({r.left, r.top, r.left + 2 * _borderWidth + 140, r.top + 2 * _borderHeight + _titleHeight});
    _minimised = true;
  }
  onResized();
}

// The size given also becomes the upper limit for later edge drags.
void CSkinFrameWnd::setSize(int width, int height) {
  _maxWidth = width;
  _maxHeight = height;
  const ws::Rect area = _parentWindow ? _parentWindow->clientRect() : ws::Rect{0, 0, width, height};
  ws::Rect r = rect();
  // Shifts the frame back into the parent: at left 500 with width 300 in a parent 640 wide it
  // moves to 340. The inner max keeps the clamp range valid when the frame is wider than the
  // parent, which then puts it at the left edge.
  int x = std::clamp(r.left, area.left, std::max(area.left, area.right - width));
  int y = std::clamp(r.top, area.top, std::max(area.top, area.bottom - height));
  moveWindow({x, y, x + width, y + height});
  onResized();
}

void CSkinFrameWnd::setMinSize(int width, int height) {
  _minWidth = width;
  _minHeight = height;
  const ws::Rect r = rect();
  // Only a frame below the new minimum is resized; it grows to the right and down.
  if (r.width() < width || r.height() < height) {
    moveWindow({r.left, r.top, r.left + std::max(r.width(), width), r.top + std::max(r.height(), height)});
    onResized();
  }
}

void CSkinFrameWnd::onResized() {
  if (_titleBar) _titleBar->resize(clientRect().width());
  layout();
}

void CSkinFrameWnd::paint(ws::Surface& target, int x, int y) {
  const int w = rect().width(), h = rect().height();
  // Everything is put together off screen and copied once, so the target never shows a half-drawn
  // frame.
  Picture off = makePicture(w, h);
  if (!off) return;
  off->fill(nullptr, 0);
  if (_horzBorder) {
    // Takes the middle of the border picture: for a picture 640 wide and a frame of 300 the strip
    // starts at 170.
    const int sx = _horzBorder->width() / 2 - w / 2;
    const ws::Rect band{sx, 0, sx + w, _borderHeight};
    copyPicture(*off, 0, 0, *_horzBorder, &band);
    copyPicture(*off, 0, h - _borderHeight, *_horzBorder, &band);
  }
  if (_vertBorder) {
    const int sy = _vertBorder->height() / 2 - h / 2;
    const ws::Rect band{0, sy, _borderWidth, sy + h};
    copyPicture(*off, 0, 0, *_vertBorder, &band);
    copyPicture(*off, w - _borderWidth, 0, *_vertBorder, &band);
  }
  // The corners come last to cover the places where the border strips meet.
  if (_cornerUL) copyPicture(*off, 0, 0, *_cornerUL);
  if (_cornerUR) copyPicture(*off, w - _cornerUR->width(), 0, *_cornerUR);
  if (_cornerBL) copyPicture(*off, 0, h - _cornerBL->height(), *_cornerBL);
  if (_cornerBR) copyPicture(*off, w - _cornerBR->width(), h - _cornerBR->height(), *_cornerBR);
  copyPicture(target, x, y, *off);
}

ws::LRESULT CSkinFrameWnd::windowProc(unsigned message, ws::WPARAM wParam, ws::LPARAM lParam) {
  ws::WindowSystem& system = ws::windowSystem();
  using Cursor = ws::WindowSystem::Cursor;
  switch (message) {
    case SkinMessage::kActivateFrame: setActive(wParam == 1); return 0;
    case ws::WM_MOUSEMOVE: {
      const int x = mouseX(lParam), y = mouseY(lParam);
      if (_sizing) {
        // Converted to parent coordinates, because the frame's own origin moves when its left or
        // top edge is dragged.
        const int dx = x + rect().left - _anchorX, dy = y + rect().top - _anchorY;
        // Each step starts from the rectangle at the press, not the last one, so a pointer that
        // overshoots a limit and returns meets the edge where it left it.
        ws::Rect r = _pressRect;
        // The opposite edge stays fixed and sets the limit: from 100 to 300 with a minimum of 150,
        // dragging the left edge by 80 stops at 150 instead of 180.
        if (_left) r.left = std::min(_pressRect.left + dx, _pressRect.right - _minWidth);
        if (_right) r.right = std::max(_pressRect.right + dx, _pressRect.left + _minWidth);
        if (_top) r.top = std::min(_pressRect.top + dy, _pressRect.bottom - _minHeight);
        if (_bottom) r.bottom = std::max(_pressRect.bottom + dy, _pressRect.top + _minHeight);
        // Above the maximum the dragged edge gives way: with the right edge at 700 and a maximum
        // of 640, left becomes 60.
        if (r.width() > _maxWidth) (_left ? r.left : r.right) = _left ? r.right - _maxWidth : r.left + _maxWidth;
        if (r.height() > _maxHeight) (_top ? r.top : r.bottom) = _top ? r.bottom - _maxHeight : r.top + _maxHeight;
        if (r != rect()) {
          moveWindow(r);
          onResized();
        }
        return 0;
      }
      if (_maximised || _minimised) return 0;
      const int w = rect().width(), h = rect().height();
      _left = x < _borderWidth;
      _right = x >= w - _borderWidth;
      _top = y < _borderHeight;
      _bottom = y >= h - _borderHeight;
      // Near a corner one edge brings in its neighbour: with borders of 4, x = 1 and y = 12 is on
      // the left edge and within 20 of the top, so both flags are set.
      if (_left || _right) {
        if (y < kCornerZone) _top = true;
        if (y >= h - kCornerZone) _bottom = true;
      }
      if (_top || _bottom) {
        if (x < kCornerZone) _left = true;
        if (x >= w - kCornerZone) _right = true;
      }
      Cursor cursor = Cursor::Arrow;
      if ((_top && _left) || (_bottom && _right))
        cursor = Cursor::SizeNWSE;
      else if ((_top && _right) || (_bottom && _left))
        cursor = Cursor::SizeNESW;
      else if (_left || _right)
        cursor = Cursor::SizeWE;
      else if (_top || _bottom)
        cursor = Cursor::SizeNS;
      system.setCursor(cursor);
      system.removeMessages(handle(), ws::WM_MOUSEMOVE, ws::WM_MOUSEMOVE);
      return 0;
    }
    case ws::WM_LBUTTONDOWN:
      sendMessage(SkinMessage::kActivateFrame, 1);
      // Uses the edge flags left by the last hover move. They can be stale in a maximised or
      // minimised frame, where hovering returns early, hence the state tests.
      if (_maximised || _minimised || !(_left || _right || _top || _bottom)) return 0;
      system.setCapture(handle());
      _sizing = true;
      // The press point in parent coordinates; moves are measured from it.
      _anchorX = mouseX(lParam) + rect().left;
      _anchorY = mouseY(lParam) + rect().top;
      _pressRect = rect();
      return 0;
    case ws::WM_LBUTTONUP:
      _sizing = false;
      if (system.capture() == handle()) system.releaseCapture();
      return 0;
    case ws::WM_SIZE: onResized(); return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}

// ---- input dialog ----

CSkinInputDlg::CSkinInputDlg(ws::Window* owner, int bufferSize, const char* prompt, const char* initial)
    : _owner(owner), _bufferSize(std::max(1, bufferSize)) {
  _dialog = loadMenuPicture("Bmp\\Misc\\dlg.bmp");
  _editPicture = loadMenuPicture("Bmp\\Misc\\edit.bmp");
  _font = createFittedFont(11, 400);
  const int w = _dialog ? _dialog->width() : 232, h = _dialog ? _dialog->height() : 140;
  // The prompt is drawn into this picture, so a copy is taken and the loaded one stays unmarked.
  _dialog = _dialog ? copyPicture(_dialog) : makePicture(w, h);
  // Centred over the owner (the menu draws it as one of the owner's children).
  const ws::Rect area = owner ? owner->clientRect() : ws::Rect{0, 0, 640, 480};
  const int x = area.left + (area.width() - w) / 2, y = area.top + (area.height() - h) / 2;
  // Without an owner no window is made, and runModal then returns kCancelled at once.
  if (!owner || !createChild(owner, {x, y, x + w, y + h}, 0, "KovSkinInput")) return;
  if (prompt && _font) {
    ws::DeviceContext dc(*_dialog);
    dc.selectFont(_font);
    dc.setBkMode(ws::BackgroundMode::Transparent);
    dc.setTextColor(kMenuGreen);
    ws::Rect box{16, 29, 200, 50};
    dc.drawText(prompt, &box, ws::DT_WORDBREAK);
  }
  // One place of _bufferSize is held back: a size of 16 allows 15 characters, the same limit the
  // edit field gets.
  _buffer = initial ? std::string(initial).substr(0, static_cast<std::size_t>(_bufferSize - 1)) : std::string();
  if (_editPicture) _edit.create(this, 22, 59, _editPicture, _font, _bufferSize - 1, _buffer.c_str());
  _confirm.create(this, 17, 101, "Bmp\\Misc\\bCnfrm");
  _cancel.create(this, 114, 101, "Bmp\\Misc\\bCancl");
  // The modal loop keeps the rest of the menu from acting; the owner stays enabled because
  // the dialog is drawn and reached as one of its children.
  _edit.setFocus();
}

CSkinInputDlg::~CSkinInputDlg() {
  if (exists()) Window::destroy();
}

// The loop ends on an answer or when the window disappears; the latter counts as cancelled.
int CSkinInputDlg::runModal() {
  if (!exists()) return kCancelled;
  ws::runModalLoop([this] { return _result != 0 || !exists(); }, _owner ? _owner->handle() : 0);
  return _result != 0 ? _result : kCancelled;
}

void CSkinInputDlg::paint(ws::Surface& target, int x, int y) {
  if (_dialog) copyPicture(target, x, y, *_dialog);
}

ws::LRESULT CSkinInputDlg::windowProc(unsigned message, ws::WPARAM wParam, ws::LPARAM lParam) {
  switch (message) {
    case ws::WM_COMMAND: {
      const int code = ws::hiWord(wParam);
      const auto from = static_cast<ws::WindowHandle>(lParam);
      if ((from == _edit.handle() && code == SkinNotify::kEnter) ||
          (from == _confirm.handle() && code == SkinNotify::kClicked)) {
        // Copied at the moment of confirming, so text() does not depend on the field afterwards.
        _buffer = _edit.getText().substr(0, static_cast<std::size_t>(_bufferSize));
        _result = kConfirmed;
      } else if ((from == _edit.handle() && code == SkinNotify::kEscape) ||
                 (from == _cancel.handle() && code == SkinNotify::kClicked)) {
        // _buffer is left alone, so after cancelling text() still gives the initial text.
        _result = kCancelled;
      }
      return 0;
    }
    // Focus given to the dialog is passed on to the field, so typing goes there.
    case ws::WM_SETFOCUS: _edit.setFocus(); return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}
