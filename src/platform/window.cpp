#include "platform/window.h"

#include <algorithm>

#include "platform/time.h"

namespace kov::platform {

// ---------------------------------------------------------------- Window

Window::Window() = default;

Window::~Window() {
  // A derived destructor that did not destroy its window leaves it to us: the window goes
  // away without messages (the derived part is already gone).
  if (handle_) {
    WindowSystem& ws = WindowSystem::instance();
    for (WindowHandle h : ws.windowAndDescendants(handle_)) {
      if (h == handle_) continue;
      if (Window* w = ws.find(h)) w->destroy();
    }
    ws.unregisterWindow(handle_);
    handle_ = 0;
  }
}

bool Window::create(const std::string& className, const std::string& title, unsigned style, const Rect& rect,
                    Window* parent, int controlId) {
  if (handle_) return false;
  if ((style & WS_CHILD) && (!parent || !parent->exists())) return false;
  className_ = className;
  title_ = title;
  style_ = style;
  rect_ = rect;
  parent_ = parent && parent->exists() ? parent : nullptr;
  controlId_ = controlId;
  WindowSystem& ws = WindowSystem::instance();
  handle_ = ws.registerWindow(this);
  if (windowProc(WM_CREATE, 0, 0) == -1) {
    ws.unregisterWindow(handle_);
    handle_ = 0;
    return false;
  }
  return true;
}

void Window::destroy() {
  if (!handle_) return;
  WindowSystem& ws = WindowSystem::instance();
  const WindowHandle self = handle_;
  const std::vector<WindowHandle> family = ws.windowAndDescendants(self);
  // WM_DESTROY reaches the window first, then its descendants, while all still exist.
  for (WindowHandle h : family) {
    if (Window* w = ws.find(h)) w->windowProc(WM_DESTROY, 0, 0);
  }
  for (auto it = family.rbegin(); it != family.rend(); ++it) {
    if (Window* w = ws.find(*it)) {
      ws.unregisterWindow(*it);
      w->handle_ = 0;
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

LRESULT Window::sendMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
  return WindowSystem::instance().sendMessage(handle_, message, wParam, lParam);
}

bool Window::postMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
  return handle_ && WindowSystem::instance().postMessage(handle_, message, wParam, lParam);
}

void Window::moveWindow(const Rect& rect) {
  rect_ = rect;
  if (handle_) windowProc(WM_SIZE, 0, makeLParam(rect.width(), rect.height()));
}

void Window::show(bool visible) {
  const bool was = isVisible();
  style_ = visible ? (style_ | WS_VISIBLE) : (style_ & ~WS_VISIBLE);
  if (handle_ && was != visible) windowProc(WM_SHOWWINDOW, visible ? 1 : 0, 0);
}

void Window::enable(bool enabled) {
  const bool was = isEnabled();
  style_ = enabled ? (style_ & ~WS_DISABLED) : (style_ | WS_DISABLED);
  if (handle_ && was != enabled) windowProc(WM_ENABLE, enabled ? 1 : 0, 0);
}

WindowHandle Window::setFocus() { return WindowSystem::instance().setFocus(handle_); }

// ---------------------------------------------------------------- WindowSystem

WindowSystem& WindowSystem::instance() {
  static WindowSystem system;
  return system;
}

WindowHandle WindowSystem::registerWindow(Window* window) {
  std::lock_guard<std::mutex> lock(mutex_);
  const WindowHandle h = nextHandle_++;
  if (nextHandle_ == 0) nextHandle_ = 1;
  windows_.push_back({h, window});
  return h;
}

void WindowSystem::unregisterWindow(WindowHandle handle) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [&](const Entry& e) { return e.handle == handle; }),
                   windows_.end());
  }
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == handle; }),
                timers_.end());
  if (focus_ == handle) focus_ = 0;
  if (active_ == handle) active_ = 0;
}

Window* WindowSystem::find(WindowHandle handle) const {
  if (handle == 0) return nullptr;
  for (const Entry& e : windows_)
    if (e.handle == handle) return e.window;
  return nullptr;
}

Window* WindowSystem::findWindow(const std::string& className, const std::string& title) const {
  for (const Entry& e : windows_) {
    const Window* w = e.window;
    if (w->style() & WS_CHILD) continue;
    if ((className.empty() || w->className() == className) && w->title() == title) return e.window;
  }
  return nullptr;
}

std::vector<WindowHandle> WindowSystem::windowsInCreationOrder() const {
  std::vector<WindowHandle> out;
  for (const Entry& e : windows_) out.push_back(e.handle);
  return out;
}

std::vector<WindowHandle> WindowSystem::windowAndDescendants(WindowHandle top) const {
  std::vector<WindowHandle> out;
  if (!find(top)) return out;
  out.push_back(top);
  // Creation order: a descendant is always created after its ancestor, so one pass that
  // accepts any window whose parent is already in the set keeps that order.
  for (const Entry& e : windows_) {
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
  for (WindowHandle h : windowAndDescendants(top)) sendMessage(h, message, wParam, lParam);
}

bool WindowSystem::postMessage(WindowHandle window, unsigned message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (window != 0 &&
      std::none_of(windows_.begin(), windows_.end(), [&](const Entry& e) { return e.handle == window; }))
    return false;
  queue_.push_back({window, message, wParam, lParam});
  return true;
}

void WindowSystem::postQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> lock(mutex_);
  quitPending_ = true;
  quitCode_ = exitCode;
}

bool WindowSystem::hasPendingMessage() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_.empty() || quitPending_) return true;
  }
  return millisecondsToNextTimer() == 0;
}

bool WindowSystem::peekMessage(Message* out, bool remove) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_.empty()) {
      if (out) *out = queue_.front();
      if (remove) queue_.pop_front();
      return true;
    }
    if (quitPending_) {
      if (out) *out = {0, WM_QUIT, static_cast<WPARAM>(quitCode_), 0};
      if (remove) quitPending_ = false;
      return true;
    }
  }
  const std::uint32_t now = timeGetTime();
  for (Timer& t : timers_) {
    if (static_cast<std::int32_t>(now - t.due) >= 0) {
      if (out) *out = {t.window, WM_TIMER, t.id, 0};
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
  const std::uint32_t period = std::max<std::uint32_t>(ms, 1);
  for (Timer& t : timers_) {
    if (t.window == window && t.id == id) {
      t.period = period;
      t.due = timeGetTime() + period;
      return true;
    }
  }
  timers_.push_back({window, id, period, timeGetTime() + period});
  return true;
}

bool WindowSystem::killTimer(WindowHandle window, unsigned id) {
  const auto before = timers_.size();
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.window == window && t.id == id; }),
                timers_.end());
  return timers_.size() != before;
}

std::uint32_t WindowSystem::millisecondsToNextTimer() const {
  std::uint32_t best = kNoTimer;
  const std::uint32_t now = timeGetTime();
  for (const Timer& t : timers_) {
    const std::int32_t left = static_cast<std::int32_t>(t.due - now);
    best = std::min(best, left <= 0 ? 0u : static_cast<std::uint32_t>(left));
  }
  return best;
}

WindowHandle WindowSystem::setFocus(WindowHandle window) {
  const WindowHandle previous = focus_;
  if (window != 0 && !find(window)) return previous;
  if (window == previous) return previous;
  focus_ = window;
  if (previous) sendMessage(previous, WM_KILLFOCUS, window, 0);
  if (window && focus_ == window) sendMessage(window, WM_SETFOCUS, previous, 0);
  return previous;
}

void WindowSystem::activate(WindowHandle window, unsigned state, bool minimised) {
  if (!find(window)) return;
  active_ = state == WA_INACTIVE ? 0 : window;
  sendMessage(window, WM_ACTIVATE, (minimised ? 1u << 16 : 0u) | state, 0);
}

WindowHandle WindowSystem::windowAt(WindowHandle top, int* x, int* y) const {
  Window* current = find(top);
  if (!current || !x || !y) return 0;
  bool descended = true;
  while (descended) {
    descended = false;
    // The most recently created child on top.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
      Window* w = it->window;
      if (w->parent() != current || !(w->style() & WS_CHILD) || !w->isVisible() || !w->isEnabled()) continue;
      const Rect r = w->rect();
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

void WindowSystem::reset() {
  std::vector<Window*> all;
  for (const Entry& e : windows_) all.push_back(e.window);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    windows_.clear();
    queue_.clear();
    quitPending_ = false;
  }
  for (Window* w : all) w->handle_ = 0;
  timers_.clear();
  focus_ = active_ = 0;
}

}  // namespace kov::platform
