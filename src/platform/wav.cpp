/*
 * Walks the chunks of a WAV image in memory, keeping the format fields and a copy of the samples,
 * and gives nothing unless both were found and valid.
 */
#include "platform/wav.h"

#include <cstring>

#include "platform/file_io.h"

namespace kov::platform {

namespace {
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
}  // namespace

std::optional<WavSound> decodeWav(const std::uint8_t* bytes, std::size_t size) {
  if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return std::nullopt;
  WavSound sound;
  bool haveFormat = false, haveData = false;
  std::size_t at = 12;
  while (at + 8 <= size) {
    const std::uint8_t* chunk = bytes + at;
    const std::uint32_t length = u32(chunk + 4);
    // The loop condition guarantees at + 8 <= size, so the subtraction cannot wrap below zero.
    if (length > size - at - 8) return std::nullopt;
    const std::uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || u16(body) != 1) return std::nullopt;  // PCM only
      sound.channels = u16(body + 2);
      // A rate above the int range turns negative here and is refused by the check below.
      sound.sampleRate = static_cast<int>(u32(body + 4));
      sound.bitsPerSample = u16(body + 14);
      if (sound.channels < 1 || sound.channels > 2 || (sound.bitsPerSample != 8 && sound.bitsPerSample != 16) ||
          sound.sampleRate <= 0)
        return std::nullopt;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      sound.data.assign(body, body + length);
      haveData = true;
    }
    // Chunks start at even offsets: a body of 5 bytes is followed by one pad byte, so the step is
    // 8 + 5 + 1 = 14. Chunks of other kinds are skipped the same way.
    at += 8 + length + (length & 1);
  }
  if (!haveFormat || !haveData) return std::nullopt;
  return sound;
}

std::optional<WavSound> readWav(const std::string& path) {
  const auto bytes = readFileBytes(path);
  if (!bytes) return std::nullopt;
  return decodeWav(bytes->data(), bytes->size());
}

}  // namespace kov::platform
