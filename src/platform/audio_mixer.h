// The program's audio mixer: a fixed set of voices, each playing one PCM buffer once or
// looping, at a volume in hundredths of a decibel, at any rate from 100 to 100,000 Hz
// (resampled), panned, and optionally placed in 3D around a listener. The mixer writes
// 16-bit interleaved frames at its output rate; who pulls them decides where they go: the
// SDL device's callback (AudioOutput with a device) or the program itself into a capture
// sink (AudioOutput without one, where a test calls advance(frames) and reads what would
// have been heard).
//
// 3D vectors are in the listener's own convention: x right, y up, z forward.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kov::platform {

struct PcmFormat {
  int samplesPerSecond = 22050;
  int channels = 1;       // 1 or 2
  int bitsPerSample = 16;  // 8 (unsigned) or 16 (signed)
  int blockAlign() const { return bitsPerSample / 8 * channels; }
  int bytesPerSecond() const { return blockAlign() * samplesPerSecond; }
  bool valid() const;
};

struct AudioVector {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

class AudioMixer {
 public:
  static constexpr int kSilence = -10000;  // hundredths of a decibel
  static constexpr int kLowestFrequency = 100;
  static constexpr int kHighestFrequency = 100000;
  static constexpr int kVoices = 128;

  AudioMixer(int outputRate, int outputChannels);
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  int outputRate() const { return _outputRate; }
  int outputChannels() const { return _outputChannels; }

  // A voice over a buffer in the given format (a partial last frame is never played); 0
  // when the format is refused, the buffer holds no whole frame or every voice is taken.
  // Voices may share one buffer (a sample played on several channels); a write gives the
  // writing voice its own copy first. The voice starts stopped, at full volume, at the
  // format's own rate, centred, not 3D.
  using Bytes = std::shared_ptr<std::vector<std::uint8_t>>;
  int createVoice(const PcmFormat& format, Bytes bytes);
  void releaseVoice(int voice);
  bool exists(int voice) const;

  bool play(int voice, bool looping);
  bool stop(int voice);
  bool isPlaying(int voice) const;
  // Play position in bytes of the voice's buffer.
  bool setPlayPosition(int voice, std::uint32_t byteOffset);
  std::uint32_t playPosition(int voice) const;
  std::uint32_t bufferBytes(int voice) const;
  // Adds frames at the end of a playing voice's buffer (same format), so it runs on into
  // them without a gap; false when the voice is gone or has stopped (checked under the
  // mixer's lock, so the frames are either heard or refused) or the bytes hold no frame.
  bool append(int voice, const std::vector<std::uint8_t>& bytes);
  // Writes into the voice's buffer (for buffers refilled while they play); false past the end.
  bool write(int voice, std::uint32_t byteOffset, const std::uint8_t* bytes, std::size_t count);

  bool setVolume(int voice, int hundredthsDb);  // clamped to -10000..0
  int volume(int voice) const;
  bool setFrequency(int voice, int hertz);  // clamped to 100..100,000
  int frequency(int voice) const;
  bool setPan(int voice, int pan);  // -10000 left .. 10000 right, clamped

  bool set3D(int voice, bool enabled, bool muteAtMaximum);
  bool setSourcePosition(int voice, AudioVector position);
  bool setDistances(int voice, float minimum, float maximum);
  AudioVector sourcePosition(int voice) const;
  void setListener(AudioVector position, AudioVector front, AudioVector top);

  // Callbacks run when playback passes a byte offset of the buffer; offset kStopOffset
  // runs when the voice stops (a stop call or a once sound reaching its end). They run on
  // the mixing thread after the mixer's lock is released, and must not block.
  static constexpr std::uint32_t kStopOffset = 0xFFFFFFFFu;
  struct Notification {
    std::uint32_t offset = 0;
    std::function<void()> signal;
  };
  bool setNotifications(int voice, std::vector<Notification> notifications);

  // Mixes frames of output (outputChannels samples each) into out.
  void mix(std::int16_t* out, std::size_t frames);

  // The master volume every mixed frame is scaled by, 0..1 (the speakers' level of the
  // sound preferences; nothing outside the program changes).
  void setMasterVolume(float volume);
  float masterVolume() const;

 private:
  struct Voice {
    bool used = false;
    bool playing = false;
    bool looping = false;
    PcmFormat format;
    Bytes bytes;
    std::size_t frames = 0;
    double position = 0.0;  // in source frames
    int volume = 0;
    int frequency = 22050;
    int pan = 0;
    bool is3D = false;
    bool muteAtMaximum = false;
    AudioVector source;
    float minimumDistance = 1.0f;
    float maximumDistance = 1e9f;
    std::vector<Notification> notifications;
  };
  Voice* find(int voice);
  const Voice* find(int voice) const;
  float sample(const Voice& v, std::size_t frame, int channel) const;
  void gains(const Voice& v, float& left, float& right) const;

  const int _outputRate;
  const int _outputChannels;
  mutable std::mutex _mutex;
  float _master = 1.0f;
  std::array<Voice, kVoices> _voices{};
  AudioVector _listener;
  AudioVector _front{0.0f, 0.0f, 1.0f};
  AudioVector _top{0.0f, 1.0f, 0.0f};
};

// Where the mixer's frames go. With a device the SDL callback pulls them at 22,050 Hz (or
// the rate asked for); without one nothing pulls on its own and advance(frames) mixes into
// the capture sink, which keeps at least the last captureCapacity frames (and at most twice
// as many).
class AudioOutput {
 public:
  // A device output when one can be opened and wantDevice is set; else the capture path.
  static std::unique_ptr<AudioOutput> open(int rate, int channels, bool wantDevice);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  AudioMixer& mixer() { return *_mixer; }
  bool hasDevice() const { return _device != 0; }

  // Capture path only (does nothing with a device).
  void advance(std::size_t frames);
  const std::vector<std::int16_t>& captured() const { return _captured; }
  void clearCapture() { _captured.clear(); }
  void setCaptureCapacity(std::size_t frames) { _captureCapacity = frames; }

 private:
  AudioOutput() = default;
  std::unique_ptr<AudioMixer> _mixer;
  std::uint32_t _device = 0;
  std::vector<std::int16_t> _captured;
  std::size_t _captureCapacity = 22050 * 30;
};

}  // namespace kov::platform
