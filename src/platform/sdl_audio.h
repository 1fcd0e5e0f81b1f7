// Sound output through SDL2: one device, samples converted to its format when they are
// prepared, and played by queueing them (one after the other). Opened only where a real
// display runs; the headless back end has no audio device.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/wav.h"

namespace kov::platform {

class SdlAudioOutput {
 public:
  // nullptr when no audio device can be opened.
  static std::unique_ptr<SdlAudioOutput> open();
  ~SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  // The sound in the device's format (16-bit, the device's rate and channels); empty when
  // it cannot be converted.
  std::vector<std::int16_t> prepare(const WavSound& sound) const;
  // Queues prepared samples at a volume of 0..1.
  bool play(const std::vector<std::int16_t>& samples, float volume);
  void stopAll();

 private:
  SdlAudioOutput() = default;
  std::uint32_t _device = 0;
  int _rate = 22050;
  int _channels = 2;
};

}  // namespace kov::platform
