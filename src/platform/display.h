// The screen: one window that shows the program's 640 x 480 back surface, the display mode
// bookkeeping of an exclusive full-screen program, and the raw input events of that window.
// Two back ends: SDL2 (a real window, scaled presentation) and a headless memory display
// that keeps the last presented frame (tests, --headless, --capture).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace kov::platform {

struct DisplayMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  bool operator==(const DisplayMode&) const = default;
};

// One entry of the device enumeration; the first is the primary display driver (no GUID).
struct DisplayDevice {
  std::string description;
  bool primary = true;
};

// Virtual-key codes of the window messages (the Windows VK_* values).
enum VirtualKey : int {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,  // Alt
  kVkPause = 0x13,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  // '0'..'9' and 'A'..'Z' are their ASCII codes.
  kVkNumpad0 = 0x60,
  kVkMultiply = 0x6A,
  kVkAdd = 0x6B,
  kVkSubtract = 0x6D,
  kVkDecimal = 0x6E,
  kVkDivide = 0x6F,
  kVkF1 = 0x70,
  kVkF12 = 0x7B,
};

enum class InputEventType {
  CloseRequested,  // the window's close button, Alt+F4 or the desktop asked the program to end
  KeyDown,
  KeyUp,
  Text,
  MouseMove,
  MouseButtonDown,
  MouseButtonUp,
  FocusGained,
  FocusLost,
  Minimised,
  Restored,
  // The window's picture was lost or its size changed: what was shown last is shown again.
  Exposed,
};

struct InputEvent {
  InputEventType type = InputEventType::KeyDown;
  int virtualKey = 0;   // VK code (keys)
  int scancode = 0;     // the back end's physical key code (keys)
  bool repeat = false;  // key auto-repeat
  bool alt = false;     // Alt held (keys)
  int x = 0, y = 0;     // client coordinates of the 640 x 480 picture (mouse)
  int button = 0;       // 1 left, 2 middle, 3 right
  char text[32] = {};   // UTF-8 text (Text)
};

class Display {
 public:
  virtual ~Display() = default;

  virtual bool isHeadless() const = 0;
  virtual std::vector<DisplayDevice> devices() const { return {DisplayDevice{"Primary Display Driver", true}}; }
  // The desktop's mode (the screen size the window is centred on).
  virtual DisplayMode desktopMode() const = 0;
  // The mode the program switched to; the desktop mode before any switch.
  DisplayMode currentMode() const { return _modeSet ? _mode : desktopMode(); }
  bool fullScreen() const { return _fullScreen; }

  // The one program window, client area w x h at (x, y).
  virtual bool createWindow(const std::string& title, int x, int y, int width, int height) = 0;
  virtual void destroyWindow() = 0;
  virtual bool hasWindow() const = 0;
  virtual void raiseWindow() {}
  // A modal error box with a stop icon over the window (nothing on a display without a
  // window system).
  virtual void showErrorBox(const std::string& /*caption*/, const std::string& /*text*/) {}
  // A modal yes/no question; true for "Yes". Without a window system nobody answers: "No".
  virtual bool askYesNo(const std::string& /*caption*/, const std::string& /*text*/) { return false; }

  // Mode switch bookkeeping: full screen maps to a desktop-sized window, windowed to the
  // plain window; the picture is always width x height, scaled to what the window shows.
  virtual bool setMode(const DisplayMode& mode, bool fullScreen);
  virtual void restoreMode();

  // Shows the top `rows` rows of a 16-bit frame. Keeps a copy of what was shown.
  bool present(const Surface& frame, int rows);
  const Surface* lastFrame() const { return _lastFrame.get(); }
  long presentCount() const { return _presentCount; }

  // Raw events of the window, oldest first.
  virtual bool pollEvent(InputEvent* event) = 0;
  // Blocks up to timeoutMs for an event (returns at once when one waits).
  virtual void waitForEvent(std::uint32_t timeoutMs) = 0;

  // Mouse cursor shown over the window.
  virtual void showCursor(bool) {}

  // Presents wait for the display's vertical sync where the back end has one (set before
  // the window is created). On by default; a memory display never waits.
  void setVSync(bool on) { _vsync = on; }
  bool vsync() const { return _vsync; }

  // Shows the last presented frame again, as it is (after an expose or a resize, while
  // nothing else draws, for example under a modal box).
  void repaint();
  long repaintCount() const { return _repaintCount; }

 protected:
  virtual bool showFrame(const Surface& frame, int rows) = 0;

  DisplayMode _mode{};
  bool _modeSet = false;
  bool _fullScreen = false;
  bool _vsync = true;

 private:
  std::unique_ptr<Surface> _lastFrame;
  long _presentCount = 0;
  long _repaintCount = 0;
};

// The memory display: no window system, events only from injectEvent.
class HeadlessDisplay final : public Display {
 public:
  explicit HeadlessDisplay(DisplayMode desktop = {1024, 768, 32}) : _desktop(desktop) {}
  bool isHeadless() const override { return true; }
  DisplayMode desktopMode() const override { return _desktop; }
  bool createWindow(const std::string& title, int x, int y, int width, int height) override;
  void destroyWindow() override { _window = false; }
  bool hasWindow() const override { return _window; }
  bool pollEvent(InputEvent* event) override;
  void waitForEvent(std::uint32_t timeoutMs) override;
  void injectEvent(const InputEvent& event) { _events.push_back(event); }
  const std::string& title() const { return _title; }
  Rect windowRect() const { return _windowRect; }
  // Nobody sees an error box here: it is kept as "caption: text".
  void showErrorBox(const std::string& caption, const std::string& text) override {
    _lastErrorBox = caption + ": " + text;
  }
  const std::string& lastErrorBox() const { return _lastErrorBox; }

 protected:
  bool showFrame(const Surface&, int) override { return _window; }

 private:
  DisplayMode _desktop;
  bool _window = false;
  std::string _title;
  Rect _windowRect{};
  std::deque<InputEvent> _events;
  std::string _lastErrorBox;
};

// The SDL2 display; nullptr when SDL's video cannot start (no display server).
std::unique_ptr<Display> createSdlDisplay();

// True when a display server is reachable by the environment (DISPLAY or WAYLAND_DISPLAY).
bool displayServerAvailable();

// The display the program runs on (set by the program's start; tests install their own).
void setActiveDisplay(Display* display);
Display* activeDisplay();

}  // namespace kov::platform
