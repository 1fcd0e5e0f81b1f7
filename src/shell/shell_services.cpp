/*
 * Passes the simulation kernel's requests on to the main window, the flight window, the input
 * manager and the game settings. The windows and the input manager are reached through the shell's
 * global pointers, tested at each call, so a request that comes before they exist or after they
 * are gone does nothing.
 */
#include "shell/shell_services.h"

#include "kernel/game_events.h"
#include "menu/game_settings.h"
#include "menu/menu_utils.h"
#include "platform/window.h"
#include "shell/direct_input.h"
#include "shell/flight_wnd.h"
#include "shell/main_window.h"
#include "shell/shell_globals.h"
#include "shell/window_messages.h"

void KernelShellServices::sendGameEventToWindows(int code, std::int32_t value) {
  // Only the window codes go this way; the main window keeps each of them.
  if (!isWindowGameEventCode(code) || !mainWindowPtr || !mainWindowPtr->exists()) return;
  // The code travels as wParam; the value takes the low half of lParam and the high half is zero.
  kov::platform::windowSystem().broadcast(mainWindowPtr->handle(), MSG_GAME_EVENT,
                                          static_cast<kov::platform::WPARAM>(code),
                                          kov::platform::makeLParam(value, 0));
}

void KernelShellServices::setFlightWindowZoom(int view, float zoom) {
  if (renderWndPtr) renderWndPtr->setZoom(view, zoom);
}

void KernelShellServices::createAllForceEffects() {
  if (inputMngrPtr) inputMngrPtr->createAllEffects();
}

void KernelShellServices::stopAllForceEffects() {
  if (inputMngrPtr) inputMngrPtr->StopAllEffects();
}

// The menu owns the bar; the loaders stop drawing through the global pointer.
void KernelShellServices::deleteMissionProgressBar() { setMissionProgressBar(nullptr); }

int KernelShellServices::revivalLimit() const { return gameSettings().revivalLimit; }
int KernelShellServices::revivalDelay() const { return gameSettings().revivalDelay; }
// False without a main window.
bool KernelShellServices::inFlightMapShown() const { return mainWindowPtr && mainWindowPtr->isInFlightMapShown(); }
