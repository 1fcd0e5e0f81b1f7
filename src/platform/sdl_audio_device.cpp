/*
 * Opens and closes SDL audio devices, pairing each successful start of the audio subsystem with
 * one stop, and points standard error at /dev/null while a device is being opened.
 */
#include "platform/sdl_audio_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/trace.h"

namespace kov::platform {

namespace {

class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    _saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Redirects only when the old descriptor was saved, as it could not be restored otherwise. The
    // redirection holds for the whole process, other threads included.
    if (_saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    if (_saved < 0) return;
    // Text still buffered must go to /dev/null before the real descriptor returns.
    std::fflush(stderr);
    ::dup2(_saved, STDERR_FILENO);
    ::close(_saved);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int _saved = -1;
};

}  // namespace

SDL_AudioDeviceID openSdlAudioDevice(const SDL_AudioSpec& want, SDL_AudioSpec& have) {
  QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    traceFormat("SDL audio: %s", SDL_GetError());
    return 0;
  }
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    traceFormat("SDL audio device: %s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return device;
}

void closeSdlAudioDevice(SDL_AudioDeviceID device) {
  if (device == 0) return;
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace kov::platform
