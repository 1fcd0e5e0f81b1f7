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

bool displayServerAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

bool Display::setMode(const DisplayMode& mode, bool fullScreen) {
  if (mode.width <= 0 || mode.height <= 0 || (mode.bitsPerPixel != 16 && mode.bitsPerPixel != 32)) return false;
  mode_ = mode;
  modeSet_ = true;
  fullScreen_ = fullScreen;
  return true;
}

void Display::restoreMode() {
  modeSet_ = false;
  fullScreen_ = false;
}

bool Display::present(const Surface& frame, int rows) {
  if (rows <= 0 || rows > frame.height()) rows = frame.height();
  if (!showFrame(frame, rows)) return false;
  if (!lastFrame_ || lastFrame_->width() != frame.width() || lastFrame_->height() != frame.height() ||
      lastFrame_->format() != frame.format()) {
    lastFrame_ = std::make_unique<Surface>(frame.width(), frame.height(), frame.format());
  }
  for (int y = 0; y < rows; ++y) std::memcpy(lastFrame_->row(y), frame.row(y), static_cast<std::size_t>(frame.pitch()));
  ++presentCount_;
  return true;
}

bool HeadlessDisplay::createWindow(const std::string& title, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  window_ = true;
  title_ = title;
  windowRect_ = {x, y, x + width, y + height};
  return true;
}

bool HeadlessDisplay::pollEvent(InputEvent* event) {
  if (events_.empty() || !event) return false;
  *event = events_.front();
  events_.pop_front();
  return true;
}

void HeadlessDisplay::waitForEvent(std::uint32_t timeoutMs) {
  if (events_.empty() && timeoutMs > 0) sleepMilliseconds(timeoutMs);
}

}  // namespace kov::platform
