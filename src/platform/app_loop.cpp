/*
 * Connects the display's input to the window system's message queue and runs the loops that empty
 * it. Display events are translated into window messages, which the main or a modal loop then
 * takes out and dispatches; when nothing is waiting, the loops sleep briefly on the display.
 * Termination signals only set a flag, which the modal loop checks and other code can look at or
 * take.
 */
#include "platform/app_loop.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/time.h"

namespace kov::platform {

namespace {
Application* g_application = nullptr;
constexpr std::uint32_t kIdleWaitMs = 10;
// Lock-free, so the signal handler may set it.
std::atomic<bool> g_terminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onTerminationSignal(int) { g_terminationRequested.store(true); }
}  // namespace

void installTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: a second Ctrl+C ends a program that is stuck in its shutdown.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void requestTermination() { g_terminationRequested.store(true); }
bool terminationPending() { return g_terminationRequested.load(); }
// Reads and clears in one atomic step, so a request arriving between the two cannot be lost.
bool takeTerminationRequest() { return g_terminationRequested.exchange(false); }

Application::Application() { g_application = this; }

Application::~Application() {
  // Clears the pointer only if it still refers to this object, so destroying an older application
  // leaves a newer one current.
  if (g_application == this) g_application = nullptr;
}

Application* Application::current() { return g_application; }

bool Application::OnIdle(long) { return false; }

int Application::Run() {
  auto mainHandle = [this] { return _mainWindow ? _mainWindow->handle() : 0; };
  // The window handle is fetched once, before the loop starts, so the main window must be set
  // before Run is called.
  const int code = runMessageLoop([this](long count) { return OnIdle(count); }, mainHandle());
  _exitCode = code;
  return ExitInstance();
}

void translateInputEvent(const InputEvent& event, WindowHandle mainWindow) {
  WindowSystem& ws = WindowSystem::instance();
  if (!ws.find(mainWindow)) return;
  const WindowHandle keyTarget = ws.focus() ? ws.focus() : mainWindow;
  switch (event.type) {
    case InputEventType::CloseRequested: ws.postMessage(mainWindow, WM_CLOSE, 0, 0); break;
    case InputEventType::KeyDown:
    case InputEventType::KeyUp: {
      const bool down = event.type == InputEventType::KeyDown;
      const unsigned msg = event.alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
      // Follows the Windows key layout: repeat count 1 in the low word, scan code in bits 16 to
      // 23, bit 30 for a key that was already down and bit 31 for a release. Releasing scan code
      // 0x1E gives 0xC01E0001.
      LPARAM lp = static_cast<LPARAM>((event.scancode & 0xFF) << 16 | 1);
      if (event.repeat) lp |= static_cast<LPARAM>(1) << 30;
      if (!down) lp |= static_cast<LPARAM>(3) << 30;
      if (event.virtualKey) ws.postMessage(keyTarget, msg, static_cast<WPARAM>(event.virtualKey), lp);
      break;
    }
    case InputEventType::Text:
      // One message per byte of the text; the unsigned cast keeps bytes above 127 from being
      // sign-extended.
      for (const char* c = event.text; *c; ++c)
        ws.postMessage(keyTarget, WM_CHAR, static_cast<unsigned char>(*c), 1);
      break;
    case InputEventType::MouseMove:
    case InputEventType::MouseButtonDown:
    case InputEventType::MouseButtonUp: {
      int x = event.x, y = event.y;
      WindowHandle target = ws.capture();
      int ox = 0, oy = 0;
      // A window holding the capture gets the mouse wherever it is, in its own client coordinates,
      // which may be negative or beyond its size. Otherwise the window under the pointer is looked
      // up.
      if (target && ws.clientOrigin(target, &ox, &oy)) {
        x -= ox;
        y -= oy;
      } else {
        target = ws.windowAt(mainWindow, &x, &y);
      }
      unsigned msg = WM_MOUSEMOVE;
      if (event.type == InputEventType::MouseButtonDown) msg = event.button == 3 ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
      if (msg == WM_LBUTTONDOWN) {
        // The second press of a double click, for the windows that ask for it.
        static WindowHandle lastTarget = 0;
        static std::uint32_t lastTime = 0;
        static int lastX = 0, lastY = 0;
        const std::uint32_t now = timeGetTime();
        const Window* w = ws.find(target);
        // Distance is measured in the event's own coordinates, not the target's, and the unsigned
        // time difference stays right when the millisecond clock wraps around.
        const bool doubleClick =
            w && w->wantsDoubleClicks() && target == lastTarget && now - lastTime <= kDoubleClickMs &&
            std::abs(event.x - lastX) <= kDoubleClickDistance && std::abs(event.y - lastY) <= kDoubleClickDistance;
        if (doubleClick) msg = WM_LBUTTONDBLCLK;
        // Forgetting the target after a double click makes a third quick press an ordinary one
        // instead of a second double click.
        lastTarget = doubleClick ? 0 : target;
        lastTime = now;
        lastX = event.x;
        lastY = event.y;
      }
      if (event.type == InputEventType::MouseButtonUp) msg = event.button == 3 ? WM_RBUTTONUP : WM_LBUTTONUP;
      ws.postMessage(target, msg, 0, makeLParam(x, y));
      break;
    }
    case InputEventType::FocusGained: ws.postMessage(mainWindow, WM_ACTIVATE, WA_ACTIVE, 0); break;
    case InputEventType::FocusLost: ws.postMessage(mainWindow, WM_ACTIVATE, WA_INACTIVE, 0); break;
    // The high word of WPARAM set to 1 marks the window as minimised.
    case InputEventType::Minimised: ws.postMessage(mainWindow, WM_ACTIVATE, (1u << 16) | WA_INACTIVE, 0); break;
    case InputEventType::Restored: ws.postMessage(mainWindow, WM_ACTIVATE, WA_ACTIVE, 0); break;
    case InputEventType::Exposed: break;  // the display repaints itself (translateDisplayEvents)
  }
}

void translateDisplayEvents(Display* display, WindowHandle mainWindow) {
  if (!display) return;
  InputEvent event;
  // Several exposures in one batch lead to a single repaint after the queue is empty.
  bool exposed = false;
  while (display->pollEvent(&event)) {
    if (event.type == InputEventType::Exposed) exposed = true;
    else translateInputEvent(event, mainWindow);
  }
  // Repainted here rather than by a window message, so it also happens under a modal box
  // and between idle passes that draw nothing.
  if (exposed) display->repaint();
}

void waitForMessage(Display* display, WindowHandle mainWindow, std::uint32_t timeoutMs) {
  WindowSystem& ws = WindowSystem::instance();
  translateDisplayEvents(display, mainWindow);
  // Translating may have posted messages; sleeping now would delay them.
  if (ws.hasPendingMessage()) return;
  // A timer due sooner shortens the sleep: with a timeout of 10 ms and a timer due in 4, it waits
  // 4.
  const std::uint32_t wait = std::min(timeoutMs, ws.millisecondsToNextTimer());
  if (display) {
    display->waitForEvent(wait);
    translateDisplayEvents(display, mainWindow);
  }
}

bool runModalLoop(const std::function<bool()>& done, WindowHandle mainWindow) {
  WindowSystem& ws = WindowSystem::instance();
  while (!done()) {
    // Only looks at the request without taking it, so nested modal loops all end and outer code
    // still finds it. The result is true here as well, so true alone does not prove that done()
    // was met.
    if (terminationPending()) return true;
    Message m;
    translateDisplayEvents(activeDisplay(), mainWindow);
    if (!ws.peekMessage(&m)) {
      waitForMessage(activeDisplay(), mainWindow, kIdleWaitMs);
      continue;
    }
    if (m.message == WM_QUIT) {
      // The quit message has been taken from the queue, so it is posted again with its code for
      // the enclosing loop to end too.
      ws.postQuitMessage(static_cast<int>(m.wParam));
      return false;
    }
    ws.dispatchMessage(m);
  }
  return true;
}

int runMessageLoop(const std::function<bool(long)>& onIdle, WindowHandle mainWindow) {
  WindowSystem& ws = WindowSystem::instance();
  bool idle = true;
  long idleCount = 0;
  for (;;) {
    translateDisplayEvents(activeDisplay(), mainWindow);
    while (idle && !ws.hasPendingMessage()) {
      // Idle work repeats with a rising count while onIdle returns true. Once it returns false, or
      // when no handler is given, it rests until a message has been dispatched.
      if (!onIdle || !onIdle(idleCount++)) idle = false;
      // Input must be translated between idle passes too: a handler that keeps returning true
      // would otherwise never let a key or mouse message interrupt this inner loop.
      translateDisplayEvents(activeDisplay(), mainWindow);
    }
    Message m;
    if (!ws.peekMessage(&m)) {
      waitForMessage(activeDisplay(), mainWindow, kIdleWaitMs);
      continue;
    }
    // The quit message is not dispatched; its WPARAM is the exit code.
    if (m.message == WM_QUIT) return static_cast<int>(m.wParam);
    ws.dispatchMessage(m);
    idle = true;
    idleCount = 0;
  }
}

}  // namespace kov::platform
