/*
 * Mixes up to 128 PCM voices into 16-bit frames and hands them to an SDL device or a capture
 * buffer. Callers get a voice number from createVoice, set the voice up and start it with play;
 * mix() then resamples the playing voices, applies their gains and adds them up before master
 * volume and clipping. One mutex guards the voices, the listener and the master volume, since a
 * device pulls frames on its own thread. Signals are gathered under that lock and run after it.
 * AudioOutput owns a mixer and drives it from the device callback or from advance().
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sdl_audio_device.h"

namespace kov::platform {

// A format that passes has a blockAlign of 1, 2 or 4, so the divisions by it elsewhere never meet
// zero.
bool PcmFormat::valid() const {
  return (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16) && samplesPerSecond >= 1 &&
         samplesPerSecond <= 1000000;
}

namespace {

float dot(AudioVector a, AudioVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
AudioVector cross(AudioVector a, AudioVector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
AudioVector minus(AudioVector a, AudioVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
bool finite(AudioVector v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Hundredths of a decibel to a linear factor: 0 gives 1.0, -2000 gives 10^-1 = 0.1. At kSilence
// the result is exactly 0, where the formula alone would leave 0.00001.
float amplitude(int hundredthsDb) {
  if (hundredthsDb <= AudioMixer::kSilence) return 0.0f;
  return std::pow(10.0f, static_cast<float>(hundredthsDb) / 2000.0f);
}

}  // namespace

// The clamped rate is the divisor of the resampling step in mix(), so it must stay above zero. Any
// channel count other than 1 becomes stereo.
AudioMixer::AudioMixer(int outputRate, int outputChannels)
    : _outputRate(std::clamp(outputRate, 8000, 192000)), _outputChannels(outputChannels == 1 ? 1 : 2) {}

// Voice numbers start at 1, so 0 can mean "no voice"; number n lives in slot n - 1. Callers must
// hold _mutex for as long as they use the pointer, since a release on another thread resets the
// slot in place.
AudioMixer::Voice* AudioMixer::find(int voice) {
  if (voice < 1 || voice > kVoices) return nullptr;
  Voice& v = _voices[static_cast<std::size_t>(voice - 1)];
  return v.used ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::find(int voice) const {
  // Shares the lookup above, which changes nothing; the pointer becomes const again on return.
  return const_cast<AudioMixer*>(this)->find(voice);
}

int AudioMixer::createVoice(const PcmFormat& format, Bytes bytes) {
  if (!format.valid() || !bytes) return 0;
  // Rounded down to whole frames: 10 bytes of 16-bit stereo make 2 frames, and the last 2 bytes
  // stay outside v.frames.
  const std::size_t frames = bytes->size() / static_cast<std::size_t>(format.blockAlign());
  if (frames == 0) return 0;
  std::lock_guard lock(_mutex);
  for (std::size_t i = 0; i < _voices.size(); ++i) {
    Voice& v = _voices[i];
    if (v.used) continue;
    // Resets the slot first, so nothing of an earlier voice, such as its notifications or 3D
    // settings, carries over.
    v = Voice{};
    v.used = true;
    v.format = format;
    v.bytes = std::move(bytes);
    v.frames = frames;
    // A valid format may have a rate of 1 to 1,000,000 Hz, wider than the playback range, so the
    // starting rate is clamped as in setFrequency.
    v.frequency = std::clamp(format.samplesPerSecond, kLowestFrequency, kHighestFrequency);
    return static_cast<int>(i) + 1;
  }
  return 0;
}

// Frees the slot without running stop signals, even for a playing voice. The number may be handed
// out again by the next createVoice, so callers must forget it.
void AudioMixer::releaseVoice(int voice) {
  std::lock_guard lock(_mutex);
  if (Voice* v = find(voice)) *v = Voice{};
}

bool AudioMixer::exists(int voice) const {
  std::lock_guard lock(_mutex);
  return find(voice) != nullptr;
}

// Leaves the position alone: a stopped voice resumes where it was, while one that ran to its end
// starts over because mix() has put it back to 0.
bool AudioMixer::play(int voice, bool looping) {
  std::lock_guard lock(_mutex);
  Voice* v = find(voice);
  if (!v) return false;
  v->playing = true;
  v->looping = looping;
  return true;
}

bool AudioMixer::stop(int voice) {
  std::vector<std::function<void()>> signals;
  {
    std::lock_guard lock(_mutex);
    Voice* v = find(voice);
    if (!v) return false;
    // Only a voice that is really playing signals its stop, so a second stop() is silent. The
    // functions are copied because the voice may be changed or released once the lock is gone.
    if (v->playing)
      for (const Notification& n : v->notifications)
        if (n.offset == kStopOffset && n.signal) signals.push_back(n.signal);
    v->playing = false;
  }
  // Run without the lock because std::mutex is not recursive: a signal that calls back into the
  // mixer would otherwise deadlock. Here they run on the thread that called stop().
  for (auto& s : signals) s();
  return true;
}

bool AudioMixer::isPlaying(int voice) const {
  std::lock_guard lock(_mutex);
  const Voice* v = find(voice);
  return v && v->playing;
}

bool AudioMixer::setPlayPosition(int voice, std::uint32_t byteOffset) {
  std::lock_guard lock(_mutex);
  Voice* v = find(voice);
  if (!v) return false;
  // An offset inside a frame goes back to that frame's start: byte 7 with 4-byte frames gives
  // frame 1. Offsets past the end stop at v.frames, where the next mix() ends a once voice or
  // wraps a looping one.
  const std::size_t frame = byteOffset / static_cast<std::uint32_t>(v->format.blockAlign());
  v->position = static_cast<double>(std::min(frame, v->frames));
  return true;
}

std::uint32_t AudioMixer::playPosition(int voice) const {
  std::lock_guard lock(_mutex);
  const Voice* v = find(voice);
  if (!v) return 0;
  // The fraction of the position is dropped before scaling, so the result is a multiple of
  // blockAlign.
  return static_cast<std::uint32_t>(static_cast<std::size_t>(v->position) * static_cast<std::size_t>(v->format.blockAlign()));
}

std::uint32_t AudioMixer::bufferBytes(int voice) const {
  std::lock_guard lock(_mutex);
  const Voice* v = find(voice);
  return v ? static_cast<std::uint32_t>(v->bytes->size()) : 0;
}

bool AudioMixer::write(int voice, std::uint32_t byteOffset, const std::uint8_t* bytes, std::size_t count) {
  std::lock_guard lock(_mutex);
  Voice* v = find(voice);
  // The offset is compared first so that the subtraction cannot wrap below zero. A refused write
  // changes nothing; there are no partial writes.
  if (!v || byteOffset > v->bytes->size() || count > v->bytes->size() - byteOffset) return false;
  // Duplicates share the bytes; a write gives this voice its own copy first.
  if (v->bytes.use_count() > 1) v->bytes = std::make_shared<std::vector<std::uint8_t>>(*v->bytes);
  if (count > 0) std::memcpy(v->bytes->data() + byteOffset, bytes, count);
  return true;
}

// Builds a new buffer from the whole frames of the old one plus the whole frames of the new bytes.
// Dropping the old partial frame keeps the join aligned: with 4-byte frames, a 10-byte buffer is
// continued at byte 8. The position is untouched, so playback carries on across the join, and a
// looping voice gets a longer loop.
bool AudioMixer::append(int voice, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard lock(_mutex);
  Voice* v = find(voice);
  if (!v || !v->playing) return false;
  const std::size_t blockAlign = static_cast<std::size_t>(v->format.blockAlign());
  const std::size_t frames = bytes.size() / blockAlign;
  if (frames == 0) return false;
  // Our own copy first: the bytes may be a cached sample's.
  auto grown = std::make_shared<std::vector<std::uint8_t>>(v->bytes->begin(),
                                                           v->bytes->begin() + static_cast<std::ptrdiff_t>(v->frames * blockAlign));
  grown->insert(grown->end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(frames * blockAlign));
  v->bytes = std::move(grown);
  v->frames += frames;
  return true;
}

bool AudioMixer::setVolume(int voice, int hundredthsDb) {
  std::lock_guard lock(_mutex);
  Voice* v = find(voice);
  if (!v) return false;
  // 0 is full volume, so a voice can be turned down but not amplified.
  v->volume = std::clamp(hundredthsDb, kSilence, 0);
  return true;
}

int AudioMixer::volume(int voice) const {
  std::lock_guard lock(_mutex);
  const Voice* v = find(voice);
  return v ? v->volume : kSilence;
}

bool AudioMixer::setFrequency(int voice, int hertz) {
  std::lock_guard lock(_mutex);
  Voice* v = find(voice);
  if (!v) return false;
  v->frequency = std::clamp(hertz, kLowestFrequency, kHighestFrequency);
  return true;
}

int AudioMixer::frequency(int voice) const {
  std::lock_guard lock(_mutex);
  const Voice* v = find(voice);
  return v ? v->frequency : 0;
}

bool AudioMixer::setPan(int voice, int pan) {
  std::lock_guard lock(_mutex);
  Voice* v = find(voice);
  if (!v) return false;
  v->pan = std::clamp(pan, -10000, 10000);
  return true;
}

bool AudioMixer::set3D(int voice, bool enabled, bool muteAtMaximum) {
  std::lock_guard lock(_mutex);
  Voice* v = find(voice);
  if (!v) return false;
  v->is3D = enabled;
  v->muteAtMaximum = muteAtMaximum;
  return true;
}

bool AudioMixer::setSourcePosition(int voice, AudioVector position) {
  // A NaN or infinity here would spread through the distance into the gains and from there into
  // the sum of all voices, so it is refused.
  if (!finite(position)) return false;
  std::lock_guard lock(_mutex);
  Voice* v = find(voice);
  if (!v) return false;
  v->source = position;
  return true;
}

AudioVector AudioMixer::sourcePosition(int voice) const {
  std::lock_guard lock(_mutex);
  const Voice* v = find(voice);
  return v ? v->source : AudioVector{};
}

bool AudioMixer::setDistances(int voice, float minimum, float maximum) {
  // The minimum must be above zero because gains() fades by minimum / distance. Equal distances
  // are allowed.
  if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum <= 0.0f || maximum < minimum) return false;
  std::lock_guard lock(_mutex);
  Voice* v = find(voice);
  if (!v) return false;
  v->minimumDistance = minimum;
  v->maximumDistance = maximum;
  return true;
}

void AudioMixer::setListener(AudioVector position, AudioVector front, AudioVector top) {
  if (!finite(position) || !finite(front) || !finite(top)) return;
  std::lock_guard lock(_mutex);
  _listener = position;
  // A zero vector has no direction, so the former axis is kept. The lengths need not be 1, since
  // gains() divides by the length of the axis it derives.
  if (dot(front, front) > 0.0f) _front = front;
  if (dot(top, top) > 0.0f) _top = top;
}

bool AudioMixer::setNotifications(int voice, std::vector<Notification> notifications) {
  std::lock_guard lock(_mutex);
  Voice* v = find(voice);
  if (!v) return false;
  // Replaces the whole list; an empty one removes the notifications.
  v->notifications = std::move(notifications);
  return true;
}

// One source sample as a float in -1 to just under 1. The frame must be below v.frames. A mono
// voice gives its single channel for both sides.
float AudioMixer::sample(const Voice& v, std::size_t frame, int channel) const {
  const int ch = v.format.channels == 2 ? channel : 0;
  const std::size_t at = frame * static_cast<std::size_t>(v.format.blockAlign());
  const std::uint8_t* p = v.bytes->data() + at;
  // Unsigned 8-bit sound rests at 128: 0 becomes -1.0, 128 becomes 0 and 255 about 0.99.
  if (v.format.bitsPerSample == 8) return (static_cast<float>(p[ch]) - 128.0f) / 128.0f;
  // Built from the low byte then the high byte, so the result is the same on a machine of either
  // byte order; the cast to int16_t brings back the sign.
  const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2 * ch] | p[2 * ch + 1] << 8));
  return static_cast<float>(s) / 32768.0f;
}

// Turns volume, pan and 3D placement into one factor per side. The caller must hold _mutex, as the
// listener is read too.
void AudioMixer::gains(const Voice& v, float& left, float& right) const {
  float gain = amplitude(v.volume);
  float pan = static_cast<float>(v.pan) / 10000.0f;
  if (v.is3D) {
    const AudioVector rel = minus(v.source, _listener);
    const float distance = std::sqrt(dot(rel, rel));
    if (distance > v.maximumDistance && v.muteAtMaximum) {
      gain = 0.0f;
    } else {
      // Full volume up to the minimum distance, then falling as minimum / distance: with a minimum
      // of 1, a source at 4 plays at 0.25. Past the maximum the fade stops, so with a maximum of 2
      // the same source stays at 0.5.
      const float d = std::min(distance, v.maximumDistance);
      if (d > v.minimumDistance) gain *= v.minimumDistance / d;
    }
    // The order of the operands matters: top (0,1,0) cross front (0,0,1) gives (1,0,0), the
    // listener's right. Swapped, left and right would trade places.
    AudioVector rightAxis = cross(_top, _front);
    const float length = std::sqrt(dot(rightAxis, rightAxis));
    // No direction can be derived for a source at the listener's own place or when front and top
    // are parallel; the voice's own pan is then used alone and a division by zero is avoided.
    if (distance > 1e-3f && length > 1e-6f) {
      // The cosine of the angle to the right axis: 1 for a source directly to the right, 0
      // straight ahead, -1 to the left. It is added to the voice's own pan.
      const float lateral = dot(rel, rightAxis) / (length * distance);
      pan = std::clamp(pan + lateral, -1.0f, 1.0f);
    }
  }
  // Equal power: a centred sound is as loud as one wholly on one side.
  const float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
  // The factor of root two lifts a centred sound to the full gain on both sides, and the caps
  // below hold it there. At pan 0.5 the left side gets about 0.54 of the gain and the right, 1.31
  // before the cap, gets 1.
  left = gain * std::cos(angle) * 1.41421356f;
  right = gain * std::sin(angle) * 1.41421356f;
  left = std::min(left, gain);
  right = std::min(right, gain);
}

void AudioMixer::mix(std::int16_t* out, std::size_t frames) {
  // The sum is stereo floats whatever the output, so loud voices can add up past 1.0 without
  // wrapping and are clipped only once at the end.
  std::vector<float> sum(frames * 2, 0.0f);
  std::vector<std::function<void()>> signals;
  {
    std::lock_guard lock(_mutex);
    for (Voice& v : _voices) {
      if (!v.used || !v.playing) continue;
      float left = 0.0f, right = 0.0f;
      gains(v, left, right);
      // Source frames per output frame: a 22050 Hz voice at a 44100 Hz output moves by 0.5, so
      // each source frame spans two output frames. The position is a double to carry the fraction
      // from block to block.
      const double step = static_cast<double>(v.frequency) / _outputRate;
      const std::size_t blockAlign = static_cast<std::size_t>(v.format.blockAlign());
      const std::size_t startByte = static_cast<std::size_t>(v.position) * blockAlign;
      bool wrapped = false, ended = false;
      for (std::size_t f = 0; f < frames; ++f) {
        auto whole = static_cast<std::size_t>(v.position);
        if (whole >= v.frames) {
          if (!v.looping) {
            ended = true;
            break;
          }
          // fmod rather than 0 keeps the overshoot, so the loop does not drift: position 100.5 in
          // a 100-frame buffer goes on at 0.5.
          v.position = std::fmod(v.position, static_cast<double>(v.frames));
          wrapped = true;
          whole = static_cast<std::size_t>(v.position);
        }
        const float t = static_cast<float>(v.position - static_cast<double>(whole));
        std::size_t next = whole + 1;
        // The last frame blends into the first when looping, so the seam is smooth; a once voice
        // holds its last frame instead of reading past the buffer.
        if (next >= v.frames) next = v.looping ? 0 : whole;
        const float l0 = sample(v, whole, 0), l1 = sample(v, next, 0);
        const float r0 = sample(v, whole, 1), r1 = sample(v, next, 1);
        sum[2 * f] += (l0 + (l1 - l0) * t) * left;
        sum[2 * f + 1] += (r0 + (r1 - r0) * t) * right;
        v.position += step;
      }
      // The last step may land on the end with no further pass of the loop to notice it. Settling
      // it now fires the stop signal in this block and leaves the position inside the buffer.
      if (!ended && static_cast<std::size_t>(v.position) >= v.frames) {
        if (v.looping) {
          v.position = std::fmod(v.position, static_cast<double>(v.frames));
          wrapped = true;
        } else {
          ended = true;
        }
      }
      const std::size_t endByte = ended ? v.frames * blockAlign : static_cast<std::size_t>(v.position) * blockAlign;
      for (const Notification& n : v.notifications) {
        if (!n.signal) continue;
        if (n.offset == kStopOffset) {
          if (ended) signals.push_back(n.signal);
          continue;
        }
        const std::size_t o = n.offset;
        // The range is half open, so an offset on the border of two blocks fires once. After a
        // wrap it is two pieces: from byte 900 round to byte 100, offsets 950 and 50 fire and 500
        // does not.
        const bool passed = wrapped ? (o >= startByte || o < endByte) : (o >= startByte && o < endByte);
        if (passed) signals.push_back(n.signal);
      }
      if (ended) {
        v.playing = false;
        v.position = 0.0;
      }
    }
  }
  // Takes the mutex itself, so it must stay outside the locked block above.
  const float master = masterVolume();
  for (std::size_t i = 0; i < frames; ++i) {
    // Clipped before the conversion, because a value beyond the int16_t range cannot be cast to it
    // meaningfully.
    const float l = std::clamp(sum[2 * i] * master, -1.0f, 1.0f);
    const float r = std::clamp(sum[2 * i + 1] * master, -1.0f, 1.0f);
    if (_outputChannels == 2) {
      out[2 * i] = static_cast<std::int16_t>(l * 32767.0f);
      out[2 * i + 1] = static_cast<std::int16_t>(r * 32767.0f);
    } else {
      // Mono output is the average of both sides, which cannot exceed the range either.
      out[i] = static_cast<std::int16_t>((l + r) * 0.5f * 32767.0f);
    }
  }
  for (auto& s : signals) s();
}

void AudioMixer::setMasterVolume(float volume) {
  std::lock_guard lock(_mutex);
  _master = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

float AudioMixer::masterVolume() const {
  std::lock_guard lock(_mutex);
  return _master;
}

namespace {
void pullFromMixer(void* user, Uint8* stream, int length) {
  auto* mixer = static_cast<AudioMixer*>(user);
  const std::size_t frames =
      static_cast<std::size_t>(length) / sizeof(std::int16_t) / static_cast<std::size_t>(mixer->outputChannels());
  // Bytes at the end that make no whole frame are not written by mix(), so the stream is cleared
  // first.
  std::memset(stream, 0, static_cast<std::size_t>(length));
  mixer->mix(reinterpret_cast<std::int16_t*>(stream), frames);
}
}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::open(int rate, int channels, bool wantDevice) {
  std::unique_ptr<AudioOutput> out(new AudioOutput());
  // The mixer the callback pulls from exists before the device runs.
  out->_mixer = std::make_unique<AudioMixer>(rate, channels);
  if (wantDevice) {
    SDL_AudioSpec want{};
    want.freq = out->_mixer->outputRate();
    // Signed 16-bit in the machine's own byte order, matching the int16_t values mix() stores.
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(out->_mixer->outputChannels());
    want.samples = 512;
    want.callback = pullFromMixer;
    want.userdata = out->_mixer.get();
    SDL_AudioSpec have{};
    out->_device = openSdlAudioDevice(want, have);
    // SDL opens a device paused; this starts the callbacks, so everything they use must be ready
    // by now.
    if (out->_device) SDL_PauseAudioDevice(out->_device, 0);
  }
  return out;
}

// The body runs before the members are destroyed, so the device is closed while the mixer its
// callback uses still exists.
AudioOutput::~AudioOutput() { closeSdlAudioDevice(_device); }

void AudioOutput::advance(std::size_t frames) {
  // With a device the callback already moves the voices on; mixing here as well would take frames
  // away from it.
  if (_device || frames == 0) return;
  const std::size_t channels = static_cast<std::size_t>(_mixer->outputChannels());
  std::vector<std::int16_t> block(frames * channels);
  _mixer->mix(block.data(), frames);
  _captured.insert(_captured.end(), block.begin(), block.end());
  // Trimmed only once twice the capacity has gathered, so a long run pulled pass by pass
  // does not move the whole capture at every pass.
  const std::size_t keep = _captureCapacity * channels;
  if (_captured.size() > 2 * keep)
    _captured.erase(_captured.begin(), _captured.begin() + static_cast<std::ptrdiff_t>(_captured.size() - keep));
}

}  // namespace kov::platform
