// WAV (RIFF PCM) files as the sound unit loads them. The reader checks every chunk size
// against the bytes there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kov::platform {

struct WavSound {
  int channels = 1;
  int sampleRate = 22050;
  int bitsPerSample = 16;  // 8 or 16
  std::vector<std::uint8_t> data;
  double seconds() const {
    const int frame = channels * bitsPerSample / 8;
    return frame > 0 && sampleRate > 0 ? static_cast<double>(data.size()) / frame / sampleRate : 0.0;
  }
};

std::optional<WavSound> decodeWav(const std::uint8_t* bytes, std::size_t size);
std::optional<WavSound> readWav(const std::string& path);

}  // namespace kov::platform
