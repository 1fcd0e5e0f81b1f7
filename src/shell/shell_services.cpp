#include "shell/shell_services.h"

#include "menu/game_settings.h"
#include "platform/window.h"
#include "shell/direct_input.h"
#include "shell/main_window.h"
#include "shell/shell_globals.h"
#include "shell/window_messages.h"

namespace {
int g_fromSimulation = 0;
}

bool gameEventFromSimulation() { return g_fromSimulation > 0; }

void KernelShellServices::sendGameEventToWindows(int code, std::int32_t value) {
  if (!mainWindowPtr || !mainWindowPtr->exists()) return;
  ++g_fromSimulation;
  kov::platform::windowSystem().broadcast(mainWindowPtr->handle(), shellmsg::kGameEvent,
                                          static_cast<kov::platform::WPARAM>(code),
                                          kov::platform::makeLParam(value, 0));
  --g_fromSimulation;
}

void KernelShellServices::setFlightWindowZoom(int, float) {}

void KernelShellServices::createAllForceEffects() {}

void KernelShellServices::stopAllForceEffects() {
  if (inputMngrPtr) inputMngrPtr->StopAllEffects();
}

void KernelShellServices::deleteMissionProgressBar() {}

int KernelShellServices::revivalLimit() const { return gameSettings().revivalLimit; }
int KernelShellServices::revivalDelay() const { return gameSettings().revivalDelay; }
