#include "shell/flight_wnd.h"

void CFlightWnd::destroy(int notify) {
  if (!exists()) return;
  kov::platform::Window* owner = parent();
  Window::destroy();
  if (notify && owner) owner->postMessage(1665, 0, exitState);
}
