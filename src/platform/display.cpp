/*
 * Keeps the mode bookkeeping and the last shown frame that both back ends share, and implements
 * the headless window and event queue. A present goes through the back end's showFrame first, and
 * repaint later sends the kept copy the same way.
 */
#include "platform/display.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/time.h"

namespace kov::platform {

namespace {
std::atomic<Display*> g_activeDisplay{nullptr};
}

void setActiveDisplay(Display* display) { g_activeDisplay.store(display); }
Display* activeDisplay() { return g_activeDisplay.load(); }

// A variable set to an empty string counts as unset.
bool displayServerAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

bool Display::setMode(const DisplayMode& mode, bool fullScreen) {
  if (mode.width <= 0 || mode.height <= 0 || (mode.bitsPerPixel != 16 && mode.bitsPerPixel != 32)) return false;
  _mode = mode;
  _modeSet = true;
  _fullScreen = fullScreen;
  return true;
}

void Display::restoreMode() {
  _modeSet = false;
  _fullScreen = false;
}

bool Display::present(const Surface& frame, int rows) {
  if (rows <= 0 || rows > frame.height()) rows = frame.height();
  // A refused frame changes neither the kept copy nor the count.
  if (!showFrame(frame, rows)) return false;
  if (!_lastFrame || _lastFrame->width() != frame.width() || _lastFrame->height() != frame.height() ||
      _lastFrame->format() != frame.format()) {
    _lastFrame = std::make_unique<Surface>(frame.width(), frame.height(), frame.format());
  }
  // Only the shown rows are copied, so after a partial present of the same size and format the
  // lower rows keep the earlier picture, and repaint shows both.
  for (int y = 0; y < rows; ++y) std::memcpy(_lastFrame->row(y), frame.row(y), static_cast<std::size_t>(frame.pitch()));
  ++_presentCount;
  return true;
}

void Display::repaint() {
  if (_lastFrame && showFrame(*_lastFrame, _lastFrame->height())) ++_repaintCount;
}

bool HeadlessDisplay::createWindow(const std::string& title, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  _window = true;
  _title = title;
  _windowRect = {x, y, x + width, y + height};
  return true;
}

bool HeadlessDisplay::pollEvent(InputEvent* event) {
  if (_events.empty() || !event) return false;
  *event = _events.front();
  _events.pop_front();
  return true;
}

void HeadlessDisplay::waitForEvent(std::uint32_t timeoutMs) {
  // Sleeps the full timeout; an event injected meanwhile does not end it early.
  if (_events.empty() && timeoutMs > 0) sleepMilliseconds(timeoutMs);
}

}  // namespace kov::platform
