// The application object and its message loop: raw display events become window messages,
// queued messages are dispatched, and the idle routine runs only while the queue is empty,
// again and again as long as it asks to be called. Modal loops (message boxes, credits)
// pump messages without the idle routine.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/display.h"
#include "platform/window.h"

namespace kov::platform {

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // True when the program is to run its message loop.
  virtual bool InitInstance() = 0;
  // One idle pass; true asks to be called again while no message waits.
  virtual bool OnIdle(long count);
  // The exit code of the program (the WM_QUIT code by default).
  virtual int ExitInstance() { return _exitCode; }

  // The message loop: returns the exit code once WM_QUIT arrives.
  int Run();

  Window* mainWindow() const { return _mainWindow; }
  void setMainWindow(Window* window) { _mainWindow = window; }

  static Application* current();

 protected:
  int _exitCode = 0;

 private:
  Window* _mainWindow = nullptr;
};

// Moves the display's pending raw events into the message queue: the close request becomes
// WM_CLOSE to the main window, keys go to the focus window (the main window when none),
// mouse input to the window under the pointer, focus changes to WM_ACTIVATE.
void translateDisplayEvents(Display* display, WindowHandle mainWindow);
void translateInputEvent(const InputEvent& event, WindowHandle mainWindow);

// Waits (up to timeoutMs, bounded by the next timer) until a message may be waiting.
void waitForMessage(Display* display, WindowHandle mainWindow, std::uint32_t timeoutMs);

// A modal loop: dispatches messages, without the idle routine, until done() is true or
// WM_QUIT arrives (which is put back for the outer loop). Returns false on WM_QUIT.
bool runModalLoop(const std::function<bool()>& done, WindowHandle mainWindow);

// The outer loop with idle, usable without an Application (tests): returns the WM_QUIT code.
int runMessageLoop(const std::function<bool(long)>& onIdle, WindowHandle mainWindow);

// SIGINT and SIGTERM ask the program to end instead of killing it: the handler only notes
// the request (a second signal of either kind ends the process as usual). While a request
// is pending, modal loops end as if dismissed; the application's idle routine takes it and
// starts the program's own orderly shutdown.
void installTerminationSignals();
// Notes a request as the handler does.
void requestTermination();
bool terminationPending();
// True once per request; clears it.
bool takeTerminationRequest();

}  // namespace kov::platform
