#include "shell/flight_wnd.h"

#include "shell/window_messages.h"

void CFlightWnd::destroy(int notify) {
  if (!exists()) return;
  kov::platform::Window* owner = parent();
  Window::destroy();
  if (notify && owner) owner->postMessage(MSG_FLIGHT_CLOSED, 0, exitState);
}
