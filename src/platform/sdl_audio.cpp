/*
 * Plays sounds on one SDL device by queueing samples instead of filling a callback's buffer. open
 * records the rate and channel count of the device, prepare converts a sound to them, and play
 * queues a scaled copy of the result. Prepared samples carry no format of their own, so they fit
 * only the output that prepared them.
 */
#include "platform/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/sdl_audio_device.h"
#include "platform/trace.h"

namespace kov::platform {

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::open() {
  // The zeroed spec leaves the callback null, which SDL_QueueAudio in play depends on.
  SDL_AudioSpec want{};
  want.freq = 22050;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = openSdlAudioDevice(want, have);
  if (device == 0) return nullptr;
  std::unique_ptr<SdlAudioOutput> out(new SdlAudioOutput());
  out->_device = device;
  out->_rate = have.freq;
  out->_channels = have.channels;
  // SDL opens devices paused; without this call queued sounds would never be heard.
  SDL_PauseAudioDevice(device, 0);
  return out;
}

SdlAudioOutput::~SdlAudioOutput() { closeSdlAudioDevice(_device); }

std::vector<std::int16_t> SdlAudioOutput::prepare(const WavSound& sound) const {
  // A sound file may carry any rate and length; SDL's conversion grows the data by a
  // factor of up to the rate ratio and counts its lengths in int. Sounds outside these
  // bounds stay silent instead of asking for gigabytes or overflowing those lengths.
  constexpr int kLowestRate = 1000;
  constexpr int kHighestRate = 192000;
  constexpr std::size_t kMaxConvertedBytes = std::size_t{64} << 20;
  if (sound.sampleRate < kLowestRate || sound.sampleRate > kHighestRate || sound.channels < 1 ||
      sound.channels > 2 || (sound.bitsPerSample != 8 && sound.bitsPerSample != 16)) {
    traceFormat("SDL audio: a sound of %d Hz, %d channels, %d bits is refused", sound.sampleRate, sound.channels,
                sound.bitsPerSample);
    return {};
  }
  const SDL_AudioFormat from = sound.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, from, static_cast<Uint8>(sound.channels), sound.sampleRate, AUDIO_S16SYS,
                        static_cast<Uint8>(_channels), _rate) < 0)
    return {};
  const int frame = sound.channels * sound.bitsPerSample / 8;
  // Drops an incomplete frame at the end: 16-bit stereo has 4 bytes a frame, so 4099 bytes become
  // 4096.
  const std::size_t usable = sound.data.size() / static_cast<std::size_t>(frame) * frame;
  if (usable == 0) return {};
  const std::size_t growth = cvt.len_mult > 0 ? static_cast<std::size_t>(cvt.len_mult) : 1;
  // Dividing the limit avoids overflow in usable * growth. With a growth of 8, at most 8388608
  // bytes pass, which also keeps the cast to int below in range.
  if (usable > kMaxConvertedBytes / growth || cvt.len_ratio * static_cast<double>(usable) > kMaxConvertedBytes) {
    traceFormat("SDL audio: a sound of %zu bytes at %d Hz is too long to convert", usable, sound.sampleRate);
    return {};
  }
  cvt.len = static_cast<int>(usable);
  // SDL converts in place, so the buffer needs room for the largest intermediate stage, not just
  // the input.
  std::vector<Uint8> buffer(usable * growth);
  std::memcpy(buffer.data(), sound.data.data(), usable);
  cvt.buf = buffer.data();
  if (SDL_ConvertAudio(&cvt) != 0) return {};
  // A short sound at a high rate may convert to nothing at all.
  if (cvt.len_cvt <= 0 || static_cast<std::size_t>(cvt.len_cvt) > buffer.size()) return {};
  std::vector<std::int16_t> samples(static_cast<std::size_t>(cvt.len_cvt) / sizeof(std::int16_t));
  if (samples.empty()) return {};
  std::memcpy(samples.data(), buffer.data(), samples.size() * sizeof(std::int16_t));
  return samples;
}

bool SdlAudioOutput::play(const std::vector<std::int16_t>& samples, float volume) {
  if (!_device || samples.empty()) return false;
  const float v = std::clamp(volume, 0.0f, 1.0f);
  std::vector<std::int16_t> scaled(samples.size());
  std::transform(samples.begin(), samples.end(), scaled.begin(),
                 [v](std::int16_t s) { return static_cast<std::int16_t>(s * v); });
  return SDL_QueueAudio(_device, scaled.data(), static_cast<Uint32>(scaled.size() * sizeof(std::int16_t))) == 0;
}

void SdlAudioOutput::stopAll() {
  if (_device) SDL_ClearQueuedAudio(_device);
}

}  // namespace kov::platform
