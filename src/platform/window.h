// Windows and window messages in the shape the shell was written against: a tree of
// top-level, child and owned popup windows kept in creation order; synchronous, re-entrant
// SendMessage; a FIFO of posted messages (the only call other threads may make); timers by
// id; focus, enable, show, activate, close and destroy. Windows are objects deriving from
// Window and overriding windowProc; they are named by handles, so a message posted to a
// window that is gone is dropped instead of reaching freed memory.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace kov::platform {

using WindowHandle = std::uint32_t;  // 0: no window
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// The standard message numbers.
inline constexpr unsigned WM_NULL = 0x0000;
inline constexpr unsigned WM_CREATE = 0x0001;
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_MOVE = 0x0003;
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_ACTIVATE = 0x0006;
inline constexpr unsigned WM_SETFOCUS = 0x0007;
inline constexpr unsigned WM_KILLFOCUS = 0x0008;
inline constexpr unsigned WM_ENABLE = 0x000A;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_QUIT = 0x0012;
inline constexpr unsigned WM_ERASEBKGND = 0x0014;
inline constexpr unsigned WM_SHOWWINDOW = 0x0018;
inline constexpr unsigned WM_ACTIVATEAPP = 0x001C;
inline constexpr unsigned WM_SETCURSOR = 0x0020;
inline constexpr unsigned WM_SETICON = 0x0080;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_KEYUP = 0x0101;
inline constexpr unsigned WM_CHAR = 0x0102;
inline constexpr unsigned WM_SYSKEYDOWN = 0x0104;
inline constexpr unsigned WM_SYSKEYUP = 0x0105;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_HSCROLL = 0x0114;
inline constexpr unsigned WM_VSCROLL = 0x0115;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_RBUTTONUP = 0x0205;
inline constexpr unsigned WM_USER = 0x0400;

// Two left presses at most this far apart in time and place make a double click.
inline constexpr std::uint32_t kDoubleClickMs = 500;
inline constexpr int kDoubleClickDistance = 4;

// WM_ACTIVATE states (low word of the first parameter; the high word is the minimised flag).
inline constexpr unsigned WA_INACTIVE = 0;
inline constexpr unsigned WA_ACTIVE = 1;
inline constexpr unsigned WA_CLICKACTIVE = 2;

// Window styles the program uses.
inline constexpr unsigned WS_POPUP = 0x80000000u;
inline constexpr unsigned WS_CHILD = 0x40000000u;
inline constexpr unsigned WS_VISIBLE = 0x10000000u;
inline constexpr unsigned WS_DISABLED = 0x08000000u;
inline constexpr unsigned WS_CAPTION = 0x00C00000u;
inline constexpr unsigned WS_MINIMIZEBOX = 0x00020000u;

constexpr LPARAM makeLParam(int low, int high) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>((static_cast<std::uint32_t>(high) & 0xFFFF) << 16 |
                                                        (static_cast<std::uint32_t>(low) & 0xFFFF)));
}
constexpr int loWord(std::uintptr_t value) { return static_cast<int>(value & 0xFFFF); }
constexpr int hiWord(std::uintptr_t value) { return static_cast<int>((value >> 16) & 0xFFFF); }
// The signed 16-bit halves, widened.
constexpr int signedLoWord(std::uintptr_t value) { return static_cast<std::int16_t>(value & 0xFFFF); }
constexpr int signedHiWord(std::uintptr_t value) { return static_cast<std::int16_t>((value >> 16) & 0xFFFF); }

struct Message {
  WindowHandle window = 0;  // 0: a thread message (WM_QUIT)
  unsigned message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Creates the window: a child (WS_CHILD) of parent, or a top-level window owned by parent
  // (null: unowned). rect is in the parent's client coordinates for a child, in screen
  // coordinates otherwise. Sends WM_CREATE; a result of -1 from it destroys the window
  // again and create fails.
  bool create(const std::string& className, const std::string& title, unsigned style, const Rect& rect,
              Window* parent, int controlId = 0);
  // Sends WM_DESTROY to this window and then to its descendants (and owned windows), then
  // removes them all. Harmless on a window that does not exist.
  void destroy();

  WindowHandle handle() const { return _handle; }
  bool exists() const { return _handle != 0; }

  // The message procedure; the default handles WM_CLOSE by destroying the window.
  virtual LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam);
  LRESULT defWindowProc(unsigned message, WPARAM wParam, LPARAM lParam);

  // Convenience forms of the free functions below.
  LRESULT sendMessage(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
  bool postMessage(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);

  const std::string& title() const { return _title; }
  const std::string& className() const { return _className; }
  unsigned style() const { return _style; }
  void setStyle(unsigned style) { _style = style; }
  int controlId() const { return _controlId; }
  Window* parent() const { return _parent; }
  Rect rect() const { return _rect; }
  Rect clientRect() const { return {0, 0, _rect.width(), _rect.height()}; }
  void moveWindow(const Rect& rect);

  // A window that asks for double clicks (the CS_DBLCLKS class style) gets a second left
  // press soon after the first at the same place as WM_LBUTTONDBLCLK.
  void setWantsDoubleClicks(bool wants) { _doubleClicks = wants; }
  bool wantsDoubleClicks() const { return _doubleClicks; }

  bool isVisible() const { return (_style & WS_VISIBLE) != 0; }
  bool isEnabled() const { return (_style & WS_DISABLED) == 0; }
  void show(bool visible);
  void enable(bool enabled);
  // Focus to this window; returns the window that had it.
  WindowHandle setFocus();

 private:
  friend class WindowSystem;
  WindowHandle _handle = 0;
  std::string _className;
  std::string _title;
  unsigned _style = 0;
  int _controlId = 0;
  bool _doubleClicks = false;
  Window* _parent = nullptr;
  Rect _rect{};
};

// The process-wide window registry and message queue. Everything but postMessage runs on
// the game thread.
class WindowSystem {
 public:
  static WindowSystem& instance();

  Window* find(WindowHandle handle) const;
  // The top-level window of that class (empty: any) and title.
  Window* findWindow(const std::string& className, const std::string& title) const;
  // Every window in creation order.
  std::vector<WindowHandle> windowsInCreationOrder() const;
  // The window and then all its descendants (children and owned windows), in creation order.
  std::vector<WindowHandle> windowAndDescendants(WindowHandle top) const;

  LRESULT sendMessage(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam);
  // Sends to the window and then to each of its descendants in creation order.
  void broadcast(WindowHandle top, unsigned message, WPARAM wParam, LPARAM lParam);
  // Thread-safe; false when the window does not exist (0 is allowed: a thread message).
  bool postMessage(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam);
  void postQuitMessage(int exitCode);

  // Takes the oldest posted message, else a due timer message. False when none waits.
  bool peekMessage(Message* out, bool remove = true);
  bool hasPendingMessage();
  // Delivers a message to its window (dropped when the window is gone); WM_QUIT is not
  // delivered. Returns the window procedure's result.
  LRESULT dispatchMessage(const Message& message);

  // Timers: every `ms` milliseconds (of the platform clock) a WM_TIMER with the id is
  // produced for the window when no posted message waits.
  bool setTimer(WindowHandle window, unsigned id, std::uint32_t ms);
  bool killTimer(WindowHandle window, unsigned id);
  // Milliseconds to the next timer (kNoTimer when none).
  static constexpr std::uint32_t kNoTimer = 0xFFFFFFFFu;
  std::uint32_t millisecondsToNextTimer() const;

  // Mouse capture: while a window holds it, mouse input goes to it wherever the pointer is
  // (in its client coordinates, which may be negative).
  WindowHandle capture() const { return _capture; }
  WindowHandle setCapture(WindowHandle window);
  void releaseCapture() { _capture = 0; }
  // The window's client origin in the top-level window's client coordinates.
  bool clientOrigin(WindowHandle window, int* x, int* y) const;
  // Puts the window (with its descendants) on top of its siblings.
  void bringToTop(WindowHandle window);
  // Drops the posted messages of a window in first..last, and for WM_TIMER restarts its
  // timers' periods so that no tick is pending.
  void removeMessages(WindowHandle window, unsigned first, unsigned last);
  // The mouse cursor the windows ask for (the display shows the system arrow for all but
  // kHidden).
  enum class Cursor { Arrow, Wait, SizeNWSE, SizeNESW, SizeWE, SizeNS, Hidden, File };
  void setCursor(Cursor cursor) { _cursor = cursor; }
  Cursor cursor() const { return _cursor; }

  WindowHandle focus() const { return _focus; }
  WindowHandle setFocus(WindowHandle window);
  WindowHandle active() const { return _active; }
  // Sends WM_ACTIVATE (state | minimised << 16) to a top-level window and records it.
  void activate(WindowHandle window, unsigned state, bool minimised = false);

  // The window mouse input at a point of the top window's client area goes to: the deepest
  // visible, enabled child containing it. The point is turned into that window's client
  // coordinates.
  WindowHandle windowAt(WindowHandle top, int* x, int* y) const;

  // Forgets every window, message and timer (tests start from nothing).
  void reset();

  // Ordering keys and bookkeeping used by Window.
  WindowHandle registerWindow(Window* window);
  void unregisterWindow(WindowHandle handle);

 private:
  WindowSystem() = default;
  struct Timer {
    WindowHandle window;
    unsigned id;
    std::uint32_t period;
    std::uint32_t due;
  };
  struct Entry {
    WindowHandle handle;
    Window* window;
  };

  // Written only by the game thread, under the mutex so that posting threads can look up
  // handles; the game thread reads without it.
  mutable std::mutex _mutex;
  std::deque<Message> _queue;
  bool _quitPending = false;
  int _quitCode = 0;
  std::vector<Entry> _windows;  // creation order
  WindowHandle _nextHandle = 1;
  WindowHandle _focus = 0;
  WindowHandle _active = 0;
  WindowHandle _capture = 0;
  Cursor _cursor = Cursor::Arrow;
  std::vector<Timer> _timers;
};

inline WindowSystem& windowSystem() { return WindowSystem::instance(); }
inline LRESULT sendMessage(WindowHandle window, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return WindowSystem::instance().sendMessage(window, message, wParam, lParam);
}
inline bool postMessage(WindowHandle window, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return WindowSystem::instance().postMessage(window, message, wParam, lParam);
}
inline void postQuitMessage(int exitCode) { WindowSystem::instance().postQuitMessage(exitCode); }

}  // namespace kov::platform
