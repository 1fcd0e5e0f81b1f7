/*
 * Runs a bitmap push button through its press, drag and release, and shows a picture panel whose
 * working copy can be drawn on. Mouse messages update the last pointer position and go through
 * animate(), which plays the sound, waits, flips the pressed flag and tells the parent. Clicks are
 * sent separately from pressed and released: on release, or from timer ticks while the button is
 * held with auto-repeat on. The button's pictures outlive its window, whereas the panel's working
 * copy goes with it.
 */
#include "menu/skin_button.h"

#include "kernel/uplink.h"
#include "platform/bmp.h"
#include "platform/time.h"

namespace ws = kov::platform;

CSkinButton::~CSkinButton() { destroy(); }

// The name is stored even when a picture failed to load, so create() and setBitmaps() do not try
// the same base again.
void CSkinButton::loadPictures(const std::string& base) {
  for (int i = 0; i < 4; ++i)
    _pictures[static_cast<std::size_t>(i)] = loadMenuPicture(base + "_" + std::to_string(i) + ".bmp");
  _baseName = base;
}

int CSkinButton::pictureWidth(const std::string& base) {
  const Picture p = loadMenuPicture(base + "_0.bmp");
  return p ? p->width() : 0;
}

int CSkinButton::create(ws::Window* parent, int x, int y, const char* base) {
  if (exists()) return 0;
  // A null base keeps the pictures already loaded, for instance by setBitmaps() before the window
  // existed.
  if (base && _baseName != base) loadPictures(base);
  const int w = _pictures[0] ? _pictures[0]->width() : 50;
  const int h = _pictures[0] ? _pictures[0]->height() : 50;
  if (!createChild(parent, {x, y, x + w, y + h}, _disabled ? ws::WS_DISABLED : 0, "KovSkinButton")) return 0;
  return 1;
}

void CSkinButton::destroy() {
  if (exists()) Window::destroy();
}

void CSkinButton::setBitmaps(const std::string& base) {
  // The window keeps its size when the new pictures differ from it; paint() cuts them to the
  // window.
  if (base != _baseName) loadPictures(base);
}

int CSkinButton::setDisabled(bool disabled) {
  // Without a change the flag itself comes back, so calling setDisabled(true) twice on an enabled
  // button gives 0, then 1. Before create() the flag is just stored, and create() turns it into
  // the window style.
  if (disabled == _disabled) return disabled ? 1 : 0;
  _disabled = disabled;
  if (exists()) enable(!disabled);
  return disabled ? 0 : 1;
}

void CSkinButton::getSize(int* width, int* height) const {
  int w = 0, h = 0;
  if (exists()) {
    w = rect().width();
    h = rect().height();
  } else {
    // Before the window exists the size is that of the first picture present among 0 to 2, or 0 x
    // 0 when there is none.
    for (int i = 0; i < 3; ++i) {
      if (const Picture& p = _pictures[static_cast<std::size_t>(i)]) {
        w = p->width();
        h = p->height();
        break;
      }
    }
  }
  if (width) *width = w;
  if (height) *height = h;
}

void CSkinButton::animate(bool down) {
  // Mouse moves call this over and over; without a change of state there is no second sound, wait
  // or notification.
  if (_pressed == down) return;
  SkinClickSounds* sounds = UpLink<SkinClickSounds>::get();
  float seconds = 0.0f;
  if (sounds) {
    sounds->playClick(down);
    seconds = sounds->clickSeconds(down);
  }
  // The frames 0, 1, 2 going down (2, 1, 0 going up), each shown for a quarter of the
  // click; the menu's picture follows at its next frame.
  const auto pause = static_cast<std::uint32_t>(seconds > 0.0f ? seconds * 250.0f : 0.0f);
  for (int step = 0; step < 3; ++step) {
    const int frame = down ? step : 2 - step;
    if (_pictures[static_cast<std::size_t>(frame)] && pause > 0) ws::sleepMilliseconds(pause);
  }
  _pressed = down;
  notify(down ? SkinNotify::kPressed : SkinNotify::kReleased);
}

bool CSkinButton::insideWindowRect() const {
  return _lastX >= 0 && _lastY >= 0 && _lastX < rect().width() && _lastY < rect().height();
}

void CSkinButton::paint(ws::Surface& target, int x, int y) {
  int index = _disabled ? 3 : 0;
  // Picture 1 is never painted; it counts just as a step of the wait in animate(). A pressed
  // button without picture 2 shows picture 0.
  if (!_disabled && _pressed) index = _pictures[2] ? 2 : 0;
  const Picture& p = _pictures[static_cast<std::size_t>(index)];
  if (!p) return;
  const ws::Rect area{0, 0, std::min(p->width(), rect().width()), std::min(p->height(), rect().height())};
  copyPicture(target, x, y, *p, &area);
}

ws::LRESULT CSkinButton::windowProc(unsigned message, ws::WPARAM wParam, ws::LPARAM lParam) {
  ws::WindowSystem& system = ws::windowSystem();
  switch (message) {
    case ws::WM_LBUTTONDOWN:
      _lastX = mouseX(lParam);
      _lastY = mouseY(lParam);
      animate(true);
      system.setCapture(handle());
      _captured = true;
      if (_autoRepeat) {
        // The first tick comes after 200 ms and sends no click; it starts the 50 ms timer, so the
        // first repeated click comes about 250 ms after the press.
        system.setTimer(handle(), kDelayTimer, kDelayMs);
        _repeatClickPending = true;
      }
      return 0;
    case ws::WM_TIMER:
      if (!_captured || system.capture() != handle()) return 0;
      if (wParam == kDelayTimer) {
        system.killTimer(handle(), kDelayTimer);
        system.setTimer(handle(), kRepeatTimer, kRepeatMs);
      } else if (wParam == kRepeatTimer && insideWindowRect()) {
        notify(SkinNotify::kClicked);
        // A repeated click has gone out, so the release must not add another one.
        _repeatClickPending = false;
      }
      return 0;
    case ws::WM_MOUSEMOVE:
      if (!_captured) return 0;
      _lastX = mouseX(lParam);
      _lastY = mouseY(lParam);
      // The client rectangle with its edges.
      animate(_lastX >= 0 && _lastY >= 0 && _lastX <= rect().width() && _lastY <= rect().height());
      return 0;
    case ws::WM_LBUTTONUP: {
      if (!_captured) return 0;
      _captured = false;
      // The capture is given up before animate() notifies the parent, because a handler may pass
      // it on at once, as CSkinComboBox does to its list.
      if (system.capture() == handle()) system.releaseCapture();
      _lastX = mouseX(lParam);
      _lastY = mouseY(lParam);
      const bool inside = _lastX >= 0 && _lastY >= 0 && _lastX <= rect().width() && _lastY <= rect().height();
      animate(false);
      if (_autoRepeat) {
        system.killTimer(handle(), kDelayTimer);
        system.killTimer(handle(), kRepeatTimer);
        system.removeMessages(handle(), ws::WM_TIMER, ws::WM_TIMER);
        // A press let go before the first repeat still gives one click.
        if (_repeatClickPending) notify(SkinNotify::kClicked);
        _repeatClickPending = false;
      } else if (inside) {
        notify(SkinNotify::kClicked);
      }
      return 0;
    }
    case ws::WM_DESTROY:
      // A window created again from this object starts up and without capture.
      _captured = false;
      _pressed = false;
      return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}

CBitmapPanel::CBitmapPanel(const std::string& picturePath) : _source(loadPictureFile(picturePath)) {}

CBitmapPanel::~CBitmapPanel() { destroy(); }

int CBitmapPanel::create(ws::Window* parent, int x, int y) {
  if (!_source || exists()) return 0;
  // Subclasses draw on the copy, so the source stays unchanged and the next create() starts from
  // the plain picture.
  _surface = copyPicture(_source);
  return createChild(parent, {x, y, x + _source->width(), y + _source->height()}, 0, "KovBitmapPanel") ? 1 : 0;
}

int CBitmapPanel::destroy() {
  if (!exists()) return 0;
  Window::destroy();
  return 1;
}

void CBitmapPanel::paint(ws::Surface& target, int x, int y) {
  if (_surface) copyPicture(target, x, y, *_surface);
}

ws::LRESULT CBitmapPanel::windowProc(unsigned message, ws::WPARAM wParam, ws::LPARAM lParam) {
  switch (message) {
    case ws::WM_DESTROY: _surface.reset(); return 0;
    case ws::WM_LBUTTONDOWN: return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}
