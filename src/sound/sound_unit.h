// SoundUnit, the program's sound device: a cache of loaded samples and the output that
// plays them. With a real display the samples play through SDL's audio device (queued one
// after the other); headless, and without a device, play requests are accepted and
// counted and nothing is heard.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl_audio.h"

#include "platform/wav.h"
#include "platform/window.h"

// The play parameters of a sample, as the shell fills them for interface sounds.
struct SoundPlayParams {
  std::int32_t flag = 1;
  std::int32_t volume = 0;
  float pitch = 1.0f;
  float minimumDistance = 50.0f;
  float maximumDistance = 500.0f;
  std::int32_t lastFlag = 1;
};

class SoundUnit {
 public:
  explicit SoundUnit(int cacheEntries);
  ~SoundUnit();
  SoundUnit(const SoundUnit&) = delete;
  SoundUnit& operator=(const SoundUnit&) = delete;

  // Creates the device and the channels; false without an audio device (the unit then
  // stays silent, and every other call still works).
  bool init(kov::platform::Window* mainWindow, int channels);
  // Loads a WAV file into the cache: a handle (1 + cache slot), 0 on failure or a full cache.
  int loadSample(const std::string& file, int a = 0, int b = 1, int c = 0);
  int play(int sample, const SoundPlayParams* params, int flags = 0);
  void stopAll();
  void shutdown();

  bool initialised() const { return _initialised; }
  bool hasDevice() const { return _output != nullptr; }
  int playCount() const { return _plays; }
  const kov::platform::WavSound* sample(int handle) const;

 private:
  std::size_t _capacity;
  std::vector<kov::platform::WavSound> _samples;
  std::vector<std::vector<std::int16_t>> _prepared;  // the samples in the device's format
  std::unique_ptr<kov::platform::SdlAudioOutput> _output;
  bool _initialised = false;
  int _plays = 0;
};
