// CFlightWnd, the in-flight window with its per-frame render. This build never opens it:
// flights arrive with the flight window's own build. The main window's calls are in place.
#pragma once

#include "platform/window.h"

class CFlightWnd : public kov::platform::Window {
 public:
  CFlightWnd() = default;
  ~CFlightWnd() override { destroy(); }

  void loadAircraft() {}
  // Opens the flight window over the main window (not in this build).
  bool create(kov::platform::Window*) { return false; }
  // Closes the window; with notify, MSG_FLIGHT_CLOSED carries the exit state to the main window.
  void destroy(int notify);
  using kov::platform::Window::destroy;
  void render(int) { ++_renders; }
  void onNetworkEvent(int, int) {}
  void checkSurfaces() {}

  bool isOpen() const { return exists(); }
  int exitState = 0;
  long renders() const { return _renders; }

 private:
  long _renders = 0;
};
