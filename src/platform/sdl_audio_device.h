// Opening an SDL audio device the way every sound output of ours does: the audio
// subsystem started for it (and stopped again when no device opens), and the complaints
// the audio back ends print to standard error on a machine without a sound card kept out
// of sight (the caller says, in its own words, that sound is off).
#pragma once

#include <SDL.h>

namespace kov::platform {

// The device's id, or 0 (with a trace line) when none could be opened.
SDL_AudioDeviceID openSdlAudioDevice(const SDL_AudioSpec& want, SDL_AudioSpec& have);
// Closes a device of openSdlAudioDevice and stops the subsystem it started.
void closeSdlAudioDevice(SDL_AudioDeviceID device);

}  // namespace kov::platform
