// What the SDL display hands the SDL input back end: the key changes and focus losses of
// its window (SDL delivers them in the one event queue the display drains).
#pragma once

#include <cstdint>

namespace kov::platform {

// The PC set-1 scan code (extended keys + 128) of an SDL scancode; 0 for keys without one.
int scanCodeOfSdl(int sdlScancode);

// Called by the SDL display for every key event and focus loss of its window; nothing
// happens while no SDL input system exists.
void sdlKeyChanged(int sdlScancode, bool pressed, bool repeat, std::uint32_t timeMs);
void sdlInputFocusLost();

}  // namespace kov::platform
