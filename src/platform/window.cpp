/*
 * Models a tree of windows with messages, timers, focus and capture inside the process. A Window
 * registers itself with the one WindowSystem and is then known by its handle, which is looked up
 * again before each delivery, so a message to a destroyed window does nothing. Posted messages
 * wait in a queue until peekMessage hands them out and dispatchMessage passes them to windowProc,
 * while sent ones run at once. The order of _windows is both creation and stacking order, with
 * parents before their descendants. The mutex covers changes to the window list, the queue and the
 * quit state, but not timers, focus or capture.
 */
#include "platform/window.h"

#include <algorithm>

#include "platform/time.h"

namespace kov::platform {

// ---------------------------------------------------------------- Window

Window::Window() = default;

Window::~Window() {
  // A derived destructor that did not destroy its window leaves it to us: the window goes
  // away without messages (the derived part is already gone).
  if (_handle) {
    WindowSystem& ws = WindowSystem::instance();
    for (WindowHandle h : ws.windowAndDescendants(_handle)) {
      if (h == _handle) continue;
      // Looked up afresh because destroying one child also removes the windows below it, which are
      // still in this list.
      if (Window* w = ws.find(h)) w->destroy();
    }
    ws.unregisterWindow(_handle);
    _handle = 0;
  }
}

bool Window::create(const std::string& className, const std::string& title, unsigned style, const Rect& rect,
                    Window* parent, int controlId) {
  if (_handle) return false;
  if ((style & WS_CHILD) && (!parent || !parent->exists())) return false;
  _className = className;
  _title = title;
  _style = style;
  _rect = rect;
  _parent = parent && parent->exists() ? parent : nullptr;
  _controlId = controlId;
  WindowSystem& ws = WindowSystem::instance();
  // Registration comes before WM_CREATE so that the handler already has a valid handle, for
  // example to set timers or create children. A handler that returns -1 undoes it.
  _handle = ws.registerWindow(this);
  if (windowProc(WM_CREATE, 0, 0) == -1) {
    ws.unregisterWindow(_handle);
    _handle = 0;
    return false;
  }
  return true;
}

void Window::destroy() {
  if (!_handle) return;
  WindowSystem& ws = WindowSystem::instance();
  const WindowHandle self = _handle;
  const std::vector<WindowHandle> family = ws.windowAndDescendants(self);
  // WM_DESTROY reaches the window first, then its descendants, while all still exist.
  for (WindowHandle h : family) {
    // A handler may destroy other members of the family, so each handle is looked up again.
    if (Window* w = ws.find(h)) w->windowProc(WM_DESTROY, 0, 0);
  }
  // Going backwards removes descendants before their ancestors. The Window objects themselves live
  // on with handle 0 and can be created again.
  for (auto it = family.rbegin(); it != family.rend(); ++it) {
    if (Window* w = ws.find(*it)) {
      ws.unregisterWindow(*it);
      w->_handle = 0;
    }
  }
}

LRESULT Window::windowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  return defWindowProc(message, wParam, lParam);
}

LRESULT Window::defWindowProc(unsigned message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) destroy();
  return 0;
}

// Without a handle the lookup finds nothing and the result is 0.
LRESULT Window::sendMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
  return WindowSystem::instance().sendMessage(_handle, message, wParam, lParam);
}

bool Window::postMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
  // The handle is tested here because the system accepts 0 as a message for no window.
  return _handle && WindowSystem::instance().postMessage(_handle, message, wParam, lParam);
}

void Window::moveWindow(const Rect& rect) {
  _rect = rect;
  // WM_SIZE goes out on each call, even if the size is unchanged, whereas show and enable report
  // only a change.
  if (_handle) windowProc(WM_SIZE, 0, makeLParam(rect.width(), rect.height()));
}

void Window::show(bool visible) {
  const bool was = isVisible();
  _style = visible ? (_style | WS_VISIBLE) : (_style & ~WS_VISIBLE);
  if (_handle && was != visible) windowProc(WM_SHOWWINDOW, visible ? 1 : 0, 0);
}

void Window::enable(bool enabled) {
  const bool was = isEnabled();
  _style = enabled ? (_style & ~WS_DISABLED) : (_style | WS_DISABLED);
  if (_handle && was != enabled) windowProc(WM_ENABLE, enabled ? 1 : 0, 0);
}

WindowHandle Window::setFocus() { return WindowSystem::instance().setFocus(_handle); }

// ---------------------------------------------------------------- WindowSystem

WindowSystem& WindowSystem::instance() {
  static WindowSystem system;
  return system;
}

WindowHandle WindowSystem::registerWindow(Window* window) {
  std::lock_guard<std::mutex> lock(_mutex);
  const WindowHandle h = _nextHandle++;
  // 0 means no window, so the counter skips it when it wraps.
  if (_nextHandle == 0) _nextHandle = 1;
  _windows.push_back({h, window});
  return h;
}

// Clears what refers to the handle except queued messages; those find no window when dispatched
// and are dropped.
void WindowSystem::unregisterWindow(WindowHandle handle) {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _windows.erase(std::remove_if(_windows.begin(), _windows.end(), [&](const Entry& e) { return e.handle == handle; }),
                   _windows.end());
  }
  _timers.erase(std::remove_if(_timers.begin(), _timers.end(), [&](const Timer& t) { return t.window == handle; }),
                _timers.end());
  if (_focus == handle) _focus = 0;
  if (_active == handle) _active = 0;
  if (_capture == handle) _capture = 0;
}

Window* WindowSystem::find(WindowHandle handle) const {
  if (handle == 0) return nullptr;
  for (const Entry& e : _windows)
    if (e.handle == handle) return e.window;
  return nullptr;
}

// An empty class name matches any class, but the title must match exactly. Child windows are
// passed over.
Window* WindowSystem::findWindow(const std::string& className, const std::string& title) const {
  for (const Entry& e : _windows) {
    const Window* w = e.window;
    if (w->style() & WS_CHILD) continue;
    if ((className.empty() || w->className() == className) && w->title() == title) return e.window;
  }
  return nullptr;
}

std::vector<WindowHandle> WindowSystem::windowsInCreationOrder() const {
  std::vector<WindowHandle> out;
  for (const Entry& e : _windows) out.push_back(e.handle);
  return out;
}

std::vector<WindowHandle> WindowSystem::windowAndDescendants(WindowHandle top) const {
  std::vector<WindowHandle> out;
  if (!find(top)) return out;
  out.push_back(top);
  // Creation order: a descendant is always created after its ancestor, so one pass that
  // accepts any window whose parent is already in the set keeps that order.
  for (const Entry& e : _windows) {
    if (e.handle == top) continue;
    const Window* parent = e.window->parent();
    if (parent && std::find(out.begin(), out.end(), parent->handle()) != out.end()) out.push_back(e.handle);
  }
  return out;
}

LRESULT WindowSystem::sendMessage(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam) {
  Window* w = find(window);
  return w ? w->windowProc(message, wParam, lParam) : 0;
}

void WindowSystem::broadcast(WindowHandle top, unsigned message, WPARAM wParam, LPARAM lParam) {
  // The list is taken beforehand, so handlers may destroy windows during the broadcast; the ones
  // gone are skipped.
  for (WindowHandle h : windowAndDescendants(top)) sendMessage(h, message, wParam, lParam);
}

bool WindowSystem::postMessage(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam) {
  // The check and the push share one lock, so the window cannot be unregistered between them.
  std::lock_guard<std::mutex> lock(_mutex);
  if (window != 0 &&
      std::none_of(_windows.begin(), _windows.end(), [&](const Entry& e) { return e.handle == window; }))
    return false;
  _queue.push_back({window, message, wParam, lParam});
  return true;
}

void WindowSystem::postQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> lock(_mutex);
  // Quit is a flag rather than a queue entry, so messages posted before or after it are still
  // delivered first.
  _quitPending = true;
  _quitCode = exitCode;
}

bool WindowSystem::hasPendingMessage() {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_queue.empty() || _quitPending) return true;
  }
  return millisecondsToNextTimer() == 0;
}

// Takes queued messages first, then quit, then due timers. With remove false nothing is used up,
// and the next call reports the same message if nothing else changes.
bool WindowSystem::peekMessage(Message* out, bool remove) {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_queue.empty()) {
      if (out) *out = _queue.front();
      if (remove) _queue.pop_front();
      return true;
    }
    if (_quitPending) {
      if (out) *out = {0, WM_QUIT, static_cast<WPARAM>(_quitCode), 0};
      if (remove) _quitPending = false;
      return true;
    }
  }
  const std::uint32_t now = timeGetTime();
  for (Timer& t : _timers) {
    // The signed difference keeps the order right when the 32-bit clock wraps, as long as the two
    // times lie less than 2^31 ms apart.
    if (static_cast<std::int32_t>(now - t.due) >= 0) {
      if (out) *out = {t.window, WM_TIMER, t.id, 0};
      // Counting from now merges missed ticks: with period 100, due 1000 and now 1350, one
      // WM_TIMER is given and the next is due at 1450.
      if (remove) t.due = now + t.period;
      return true;
    }
  }
  return false;
}

LRESULT WindowSystem::dispatchMessage(const Message& message) {
  if (message.message == WM_QUIT) return 0;
  return sendMessage(message.window, message.message, message.wParam, message.lParam);
}

bool WindowSystem::setTimer(WindowHandle window, unsigned id, std::uint32_t ms) {
  if (!find(window)) return false;
  // A period of 0 would leave the timer due at all times, so the message loop would never run dry.
  const std::uint32_t period = std::max<std::uint32_t>(ms, 1);
  for (Timer& t : _timers) {
    if (t.window == window && t.id == id) {
      t.period = period;
      // Setting an existing timer again restarts its wait instead of adding a second one.
      t.due = timeGetTime() + period;
      return true;
    }
  }
  _timers.push_back({window, id, period, timeGetTime() + period});
  return true;
}

bool WindowSystem::killTimer(WindowHandle window, unsigned id) {
  const auto before = _timers.size();
  _timers.erase(std::remove_if(_timers.begin(), _timers.end(),
                               [&](const Timer& t) { return t.window == window && t.id == id; }),
                _timers.end());
  return _timers.size() != before;
}

std::uint32_t WindowSystem::millisecondsToNextTimer() const {
  std::uint32_t best = kNoTimer;
  const std::uint32_t now = timeGetTime();
  for (const Timer& t : _timers) {
    // With due 5 and now 0xFFFFFFFB the difference is 10, although due is the smaller number. An
    // overdue timer counts as 0; with no timers the result stays kNoTimer.
    const std::int32_t left = static_cast<std::int32_t>(t.due - now);
    best = std::min(best, left <= 0 ? 0u : static_cast<std::uint32_t>(left));
  }
  return best;
}

// Handle 0 takes the focus away from all windows; an unknown handle changes nothing.
WindowHandle WindowSystem::setFocus(WindowHandle window) {
  const WindowHandle previous = _focus;
  if (window != 0 && !find(window)) return previous;
  if (window == previous) return previous;
  _focus = window;
  if (previous) sendMessage(previous, WM_KILLFOCUS, window, 0);
  // The WM_KILLFOCUS handler may have moved the focus or destroyed the window, so WM_SETFOCUS is
  // sent only if the focus is still here.
  if (window && _focus == window) sendMessage(window, WM_SETFOCUS, previous, 0);
  return previous;
}

void WindowSystem::activate(WindowHandle window, unsigned state, bool minimised) {
  if (!find(window)) return;
  _active = state == WA_INACTIVE ? 0 : window;
  // The low word carries the state and bit 16 the minimised flag: state 1 with minimised gives
  // 0x10001.
  sendMessage(window, WM_ACTIVATE, (minimised ? 1u << 16 : 0u) | state, 0);
}

// Goes down from top to the deepest visible, enabled child under the point, turning x and y into
// that child's coordinates. With a child at left 10, top 20, the point (50, 40) becomes (40, 20).
// If no child is hit, top itself is the answer, even for a point outside it.
WindowHandle WindowSystem::windowAt(WindowHandle top, int* x, int* y) const {
  Window* current = find(top);
  if (!current || !x || !y) return 0;
  bool descended = true;
  while (descended) {
    descended = false;
    // The most recently created child on top.
    for (auto it = _windows.rbegin(); it != _windows.rend(); ++it) {
      Window* w = it->window;
      if (w->parent() != current || !(w->style() & WS_CHILD) || !w->isVisible() || !w->isEnabled()) continue;
      const Rect r = w->rect();
      // Right and bottom edges are outside, so children that touch do not both claim a point.
      if (*x >= r.left && *x < r.right && *y >= r.top && *y < r.bottom) {
        *x -= r.left;
        *y -= r.top;
        current = w;
        descended = true;
        break;
      }
    }
  }
  return current->handle();
}

WindowHandle WindowSystem::setCapture(WindowHandle window) {
  const WindowHandle previous = _capture;
  // An unknown handle, 0 included, leaves the capture where it was.
  if (find(window)) _capture = window;
  return previous;
}

// Adds up the child offsets, leaving out the top-level window's own position: a child at (5, 5)
// inside a child at (10, 20) gives (15, 25).
bool WindowSystem::clientOrigin(WindowHandle window, int* x, int* y) const {
  const Window* w = find(window);
  if (!w || !x || !y) return false;
  int ox = 0, oy = 0;
  while (w && (w->style() & WS_CHILD) && w->parent()) {
    ox += w->rect().left;
    oy += w->rect().top;
    w = w->parent();
  }
  *x = ox;
  *y = oy;
  return true;
}

// Moves the whole family to the end of the list in its old relative order. This puts it on top for
// windowAt and keeps parents before descendants, as windowAndDescendants needs.
void WindowSystem::bringToTop(WindowHandle window) {
  const std::vector<WindowHandle> moving = windowAndDescendants(window);
  if (moving.empty()) return;
  std::lock_guard<std::mutex> lock(_mutex);
  std::vector<Entry> kept, moved;
  for (const Entry& e : _windows)
    (std::find(moving.begin(), moving.end(), e.handle) != moving.end() ? moved : kept).push_back(e);
  kept.insert(kept.end(), moved.begin(), moved.end());
  _windows = std::move(kept);
}

void WindowSystem::removeMessages(WindowHandle window, unsigned first, unsigned last) {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _queue.erase(
        std::remove_if(_queue.begin(), _queue.end(),
                       [&](const Message& m) { return m.window == window && m.message >= first && m.message <= last; }),
        _queue.end());
  }
  // Timer messages are not queued but made from due times, so a tick is removed by moving an
  // overdue timer one period on from now.
  if (WM_TIMER >= first && WM_TIMER <= last) {
    const std::uint32_t now = timeGetTime();
    for (Timer& t : _timers)
      if (t.window == window && static_cast<std::int32_t>(now - t.due) >= 0) t.due = now + t.period;
  }
}

// Forgets all windows without sending messages. Their handles are zeroed so that later destructors
// do not try to unregister them; the handle counter runs on, so old handles are not given out
// again at once.
void WindowSystem::reset() {
  std::vector<Window*> all;
  for (const Entry& e : _windows) all.push_back(e.window);
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _windows.clear();
    _queue.clear();
    _quitPending = false;
  }
  for (Window* w : all) w->_handle = 0;
  _timers.clear();
  _focus = _active = _capture = 0;
  _cursor = Cursor::Arrow;
}

}  // namespace kov::platform
