/*
 * Turns presses, drags and arrow clicks into scroll messages for the buddy window, or for the
 * parent if there is no buddy. The position is held as _offset from the minimum; thumbFromPos
 * converts it to a thumb coordinate, and placeThumb clamps that and redraws the off-screen surface
 * that paint copies. A drag runs the other way, from coordinate to offset. Paging only sends a
 * request: the thumb moves when the receiver answers with setPos, as scrollListByBar does for a
 * list.
 */
#include "menu/skin_scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "menu/skin_list_box.h"

namespace ws = kov::platform;

CSkinScrollBar::CSkinScrollBar()
    : _endButton(std::make_unique<CSkinButton>()), _startButton(std::make_unique<CSkinButton>()) {}

CSkinScrollBar::~CSkinScrollBar() { destroy(); }

int CSkinScrollBar::create(ws::Window* parent, ws::Window* buddy, bool vertical, int left, int top, int right,
                           int bottom, Picture track, Picture thumb, const char* endButton, const char* startButton) {
  if (exists()) return 0;
  // Kept as a plain pointer and used at each report and focus change, so the buddy must outlive
  // the bar or the bar's use.
  _buddy = buddy;
  _vertical = vertical;
  _track = std::move(track);
  _thumb = std::move(thumb);
  if (!createChild(parent, {left, top, right, bottom}, 0, "KovSkinScrollBar")) return 0;
  _surface = makePicture(right - left, bottom - top);
  // A button that is not requested keeps length 0 and leaves its space to the track. The lengths
  // must be known before placeThumb, which clamps by them.
  _startLength = _endLength = 0;
  if (endButton) {
    _endButton->create(this, 0, 0, endButton);
    _endButton->setAutoRepeat(true);
    int w = 0, h = 0;
    _endButton->getSize(&w, &h);
    _endLength = vertical ? h : w;
  }
  if (startButton) {
    _startButton->create(this, 0, 0, startButton);
    _startButton->setAutoRepeat(true);
    int w = 0, h = 0;
    _startButton->getSize(&w, &h);
    _startLength = vertical ? h : w;
  }
  placeButtons();
  placeThumb(thumbFromPos());
  return 1;
}

int CSkinScrollBar::destroy() {
  if (!exists()) return 0;
  // The timers are stopped while the handle still names this window.
  ws::windowSystem().killTimer(handle(), kDelayTimer);
  ws::windowSystem().killTimer(handle(), kRepeatTimer);
  Window::destroy();
  return 1;
}

void CSkinScrollBar::placeButtons() {
  if (_endButton->exists()) {
    int w = 0, h = 0;
    _endButton->getSize(&w, &h);
    _endButton->moveWindow(_vertical ? ws::Rect{0, rect().height() - h, w, rect().height()}
                                     : ws::Rect{rect().width() - w, 0, rect().width(), h});
  }
  if (_startButton->exists()) {
    int w = 0, h = 0;
    _startButton->getSize(&w, &h);
    _startButton->moveWindow({0, 0, w, h});
  }
}

// With a bar of 200, two buttons of 16 and a thumb of 20 this is 148. It can be 0 or less on a
// short bar, so callers test it before dividing.
int CSkinScrollBar::freeTrack() const { return clientLength() - _endLength - thumbLength() - _startLength; }

void CSkinScrollBar::setRange(int minimum, int maximum, bool redraw) {
  _minimum = minimum;
  _maximum = maximum;
  _range = std::abs(maximum - minimum);
  // Without redraw the old offset and thumb stay until a later call places them; fitBarToList
  // relies on its setPos for that.
  if (redraw) {
    _offset = std::clamp(_offset, 0, _range);
    placeThumb(thumbFromPos());
  }
}

void CSkinScrollBar::getRange(int* minimum, int* maximum) const {
  if (minimum) *minimum = _minimum;
  if (maximum) *maximum = _maximum;
}

int CSkinScrollBar::setPos(int position, bool redraw) {
  const int previous = getPos();
  const int low = std::min(_minimum, _maximum), high = std::max(_minimum, _maximum);
  // A position outside the range is refused, not clamped. The result is the earlier position
  // either way, so it does not tell whether the move was accepted.
  if (position < low || position > high) return previous;
  _offset = std::abs(position - _minimum);
  if (redraw) {
    _offset = std::clamp(_offset, 0, _range);
    placeThumb(thumbFromPos());
  }
  return previous;
}

int CSkinScrollBar::thumbFromPos() const {
  const int track = freeTrack();
  if (_offset == 0 || _range == 0 || track <= 0) return _startLength;
  // With a start button of 16, a free track of 148, offset 5 and range 10 the thumb goes to 16 +
  // 74 = 90. The product is taken in 64 bits so that a large range cannot overflow it.
  return _startLength + static_cast<int>(static_cast<long long>(track) * _offset / _range);
}

void CSkinScrollBar::placeThumb(int along) {
  // The inner maximum keeps the upper limit from falling below the lower one on a bar too short
  // for its parts, which std::clamp does not allow.
  along = std::clamp(along, _startLength, std::max(_startLength, clientLength() - _endLength - thumbLength()));
  if (_vertical) {
    _thumbY = along;
    _thumbX = _track && _thumb ? (_track->width() - _thumb->width()) / 2 : 0;
  } else {
    _thumbX = along;
    _thumbY = _track && _thumb ? (_track->height() - _thumb->height()) / 2 : 0;
  }
  if (_surface) {
    // The surface is rebuilt from nothing, as the thumb's old place must be covered before it is
    // drawn at the new one.
    _surface->fill(nullptr, 0);
    if (_track) copyPicture(*_surface, 0, 0, *_track);
    if (_thumb) copyPicture(*_surface, _thumbX, _thumbY, *_thumb);
  }
}

void CSkinScrollBar::report(int code) {
  ws::Window* target = _buddy ? _buddy : parent();
  if (!target || !target->exists()) return;
  const unsigned message = _vertical ? ws::WM_VSCROLL : ws::WM_HSCROLL;
  // An offset of 5 is sent as 0x00050004. The field has 16 bits, so an offset above 65535 does not
  // fit.
  const auto wParam = code == kThumb ? static_cast<ws::WPARAM>(static_cast<std::uint32_t>(_offset) << 16 | 4u)
                                     : static_cast<ws::WPARAM>(code);
  // The handle tells a receiver with several bars which one moved. The receiver may call setPos
  // before this returns, which places the thumb anew even during a drag.
  target->sendMessage(message, wParam, static_cast<ws::LPARAM>(handle()));
}

void CSkinScrollBar::pageStep() {
  // Only while the cursor is over the bar and still on the recorded side of the thumb.
  if (_cursorX < 0 || _cursorY < 0 || _cursorX >= rect().width() || _cursorY >= rect().height()) return;
  const int along = _vertical ? _cursorY : _cursorX;
  const int thumb = thumbPosition();
  // Paging stops once the thumb reaches the cursor: with a thumb of length 20 and the cursor at
  // 120, paging toward the end goes on until the thumb is past 100.
  if (_pagingDirection == 1 ? along < thumb + thumbLength() : along >= thumb) return;
  report(_pagingDirection == 1 ? kPageEnd : kPageStart);
}

void CSkinScrollBar::passFocus() {
  ws::WindowSystem& system = ws::windowSystem();
  if (_buddy && _buddy->exists())
    _buddy->setFocus();
  else if (parent() && system.focus() != parent()->handle())
    parent()->setFocus();
}

void CSkinScrollBar::paint(ws::Surface& target, int x, int y) {
  if (_surface) copyPicture(target, x, y, *_surface);
}

ws::LRESULT CSkinScrollBar::windowProc(unsigned message, ws::WPARAM wParam, ws::LPARAM lParam) {
  ws::WindowSystem& system = ws::windowSystem();
  switch (message) {
    case ws::WM_LBUTTONDOWN: {
      passFocus();
      const int x = mouseX(lParam), y = mouseY(lParam);
      _cursorX = x;
      _cursorY = y;
      const int tw = _thumb ? _thumb->width() : 0, th = _thumb ? _thumb->height() : 0;
      if (_thumb && x >= _thumbX && x <= _thumbX + tw && y >= _thumbY && y <= _thumbY + th) {
        system.setCapture(handle());
        _dragging = true;
        // The grab point within the thumb is kept, so the thumb does not jump to the cursor at the
        // first move.
        _dragX = x - _thumbX;
        _dragY = y - _thumbY;
        return 0;
      }
      const int along = _vertical ? y : x;
      // A press beside the thumb but level with it counts as direction 0, and pageStep then sends
      // nothing.
      _pagingDirection = along >= thumbPosition() + thumbLength() ? 1 : 0;
      _paging = true;
      system.setCapture(handle());
      // The first page is sent at once; holding the button repeats it after the delay.
      pageStep();
      system.setTimer(handle(), kDelayTimer, CSkinButton::kDelayMs);
      return 0;
    }
    case ws::WM_TIMER:
      if (wParam == kDelayTimer) {
        // The delay timer serves once and hands over to the repeat timer.
        system.killTimer(handle(), kDelayTimer);
        system.setTimer(handle(), kRepeatTimer, CSkinButton::kRepeatMs);
      } else if (wParam == kRepeatTimer && _paging) {
        pageStep();
        // Drops ticks that queued up while the receiver handled the page, so a slow redraw does
        // not cause a burst of further pages.
        system.removeMessages(handle(), ws::WM_TIMER, ws::WM_TIMER);
      }
      return 0;
    case ws::WM_MOUSEMOVE: {
      // Recorded even without a drag, because pageStep compares the thumb with this point at each
      // tick.
      _cursorX = mouseX(lParam);
      _cursorY = mouseY(lParam);
      if (!_dragging) return 0;
      placeThumb(_vertical ? _cursorY - _dragY : _cursorX - _dragX);
      const int track = freeTrack();
      if (track <= 0 || _range == 0) return 0;
      // Nearest whole offset; an exact half rounds down.
      const long long numerator = static_cast<long long>(thumbPosition() - _startLength) * _range;
      long long value = numerator / track;
      // With track 148 and range 10, a thumb 70 past the start gives 700 / 148 = 4, remainder 108,
      // and so 5; at 50 the remainder of 56 leaves 3.
      if ((numerator % track) * 2 > track) ++value;
      const int offset = static_cast<int>(std::clamp<long long>(value, 0, _range));
      if (offset != _offset) {
        _offset = offset;
        report(kThumb);
      }
      return 0;
    }
    case ws::WM_LBUTTONUP:
      if (_dragging) {
        // During the drag the thumb follows the mouse by pixels; on release it snaps to the exact
        // place of its offset.
        placeThumb(thumbFromPos());
        _dragging = false;
      }
      _paging = false;
      if (system.capture() == handle()) system.releaseCapture();
      system.killTimer(handle(), kDelayTimer);
      system.killTimer(handle(), kRepeatTimer);
      return 0;
    case ws::WM_COMMAND: {
      // The arrow buttons send their clicks here as their parent; the high word is the code and
      // lParam the sender's handle.
      if (ws::hiWord(wParam) != SkinNotify::kClicked) return 0;
      const auto from = static_cast<ws::WindowHandle>(lParam);
      if (from == _endButton->handle())
        setPos(getPos() + _lineStep, true);
      else if (from == _startButton->handle())
        setPos(getPos() - _lineStep, true);
      else
        return 0;
      // Sent even when setPos refused a step beyond either end, in which case the unchanged offset
      // is reported.
      report(kThumb);
      return 0;
    }
    case ws::WM_SIZE:
      // The surface must match the new size before placeThumb draws on it; a size below 1 gives
      // none, and drawing is then skipped.
      _surface = makePicture(rect().width(), rect().height());
      placeButtons();
      placeThumb(thumbFromPos());
      return 0;
    case ws::WM_SETFOCUS: passFocus(); return 0;
    case ws::WM_DESTROY:
      _surface.reset();
      _endButton->destroy();
      _startButton->destroy();
      return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}

void scrollListByBar(CSkinListBox& list, CSkinScrollBar& bar, int code, int position) {
  // With 10 items and 4 visible rows the last first row is 6, so a page from 4 goes to 5 and 6 and
  // stops there.
  const int last = std::max(list.getCount() - list.getVisibleRows(), 0);
  int top = list.getTopIndex();
  if (code == CSkinScrollBar::kPageStart || code == CSkinScrollBar::kPageEnd) {
    const int step = code == CSkinScrollBar::kPageStart ? -1 : 1;
    for (int k = 0; k < list.getVisibleRows(); ++k) {
      const int next = top + step;
      if (next < 0 || next > last) break;
      top = next;
      list.setTopIndex(top);
      bar.setPos(top, true);
    }
  } else if (code == CSkinScrollBar::kThumb) {
    list.setTopIndex(std::clamp(position, 0, last));
    bar.setPos(list.getTopIndex(), true);
  }
}

void fitBarToList(const CSkinListBox& list, CSkinScrollBar& bar) {
  // No redraw here, since setPos places the thumb for the new range directly afterwards.
  bar.setRange(0, std::max(list.getCount() - list.getVisibleRows(), 0), false);
  bar.setPos(list.getTopIndex(), true);
}
