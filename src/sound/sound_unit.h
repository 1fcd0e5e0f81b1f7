// SoundUnit, the program's one layer over the audio output: a cache of loaded WAV samples
// (SoundMedia) and a fixed array of channels (SoundChannel), each playing one sample at a
// time on its own mixer voice, optionally placed in 3D. Callers hold a sample handle and a
// play id; 0 names nothing, and every call with 0 does nothing.
//
// With a display the mixer plays through SDL's device; headless (and in tests) it is pulled
// by the program into a capture sink (advance), so what would be heard can be checked.
// Sounds.ibx [Primary] Init = 0 keeps the unit uninitialised and silent.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/window.h"
#include "sound/sound_stream.h"
#include "sound/value_ramp.h"

// The play parameters the sound unit reads. Positions are in the simulation's axes (z up).
struct SoundPlayParams {
  std::int32_t once = 1;  // 1 plays once, 0 loops
  std::int32_t reserved1 = 0;
  std::int32_t reserved2 = 0;
  float volume = 1.0f;  // 0.0 .. 1.0
  float frequencyFactor = 1.0f;
  std::int32_t is3D = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  std::int32_t reserved3[3] = {0, 0, 0};
  float minimumDistance = 100.0f;
  float maximumDistance = 300.0f;
  std::int32_t kind = 1;  // 0 streamed, 1 static
};

struct SoundVector {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// One cache entry.
struct SoundMedia {
  int useCount = 0;
  int referenceCount = 0;
  bool loaded = false;
  std::uint32_t handle = 0;
  int mode = 1;  // 0 streamed, 1 static buffer, 2 memory
  std::uint32_t byteLength = 0;
  kov::platform::PcmFormat format;
  kov::platform::AudioMixer::Bytes bytes;
  std::string fileName;
};

class SoundUnit;

class SoundChannel {
 public:
  std::uint32_t playId = 0;
  std::vector<SoundMedia*> playList;  // the current entry is playList[current]
  std::size_t current = 0;
  int state = 0;  // 0 idle, 1 playing, 2 paused
  std::unique_ptr<ValueRamp> fade;
  std::atomic<bool> fadeFinished{false};
  int reservation = 0;  // 0 free, 1 reserved, 2 streaming channel
  bool is3D = false;
  bool once = true;
  std::atomic<int> savedVolume{0};
  std::atomic<bool> muted{false};
  int voice = 0;  // the mixer voice while a playback is prepared
  std::atomic<int> volume{0};  // hundredths of a decibel
  float frequencyFactor = 1.0f;
  int kind = 1;
  bool autoRelease = false;
  bool pausing = false;
  SoundVector position;  // in the listener's axis order (x, z, y of the simulation)
  float maximumDistance = 300.0f;
  float minimumDistance = 100.0f;

  // A streaming channel's stream (its voice is the channel's for as long as it is open).
  std::unique_ptr<SoundStream> stream;

  SoundMedia* currentEntry() const { return current < playList.size() ? playList[current] : nullptr; }
};

class SoundUnit {
 public:
  static constexpr int kMaxChannels = 100;

  explicit SoundUnit(int cacheEntries);
  ~SoundUnit();
  SoundUnit(const SoundUnit&) = delete;
  SoundUnit& operator=(const SoundUnit&) = delete;

  // 1 with the unit ready (a device, or the capture path when headless or without one); 0
  // when Sounds.ibx [Primary] Init is 0.
  int init(int channelCount, kov::platform::Window* window);
  void shutdown();

  std::uint32_t loadSample(const std::string& fileName, int is3D, int mode);
  int unloadSample(std::uint32_t handle);
  std::uint32_t play(std::uint32_t handle, const SoundPlayParams* params);
  std::uint32_t playByName(const std::string& fileName, const SoundPlayParams* params);
  std::uint32_t playOnChannel(int channelIndex, std::uint32_t handle, const SoundPlayParams* params);
  // Streaming channels (22,050 Hz 16-bit mono, refilled a second at a time by the stream's
  // thread). A name given to a busy streaming channel is queued (100 names): within the
  // playback's first second it joins it without a gap, later it plays after it; a paused
  // channel resumes. 0 when the file cannot be opened or the channel is not a streaming one.
  std::uint32_t playFile(int channelIndex, const std::string& fileName, const SoundPlayParams* params);
  int openStreamChannel(int& index, int withStream);
  int closeStreamChannel(int index);
  int setListener(SoundVector position, SoundVector front, SoundVector top);
  int stop(std::uint32_t playId, int fadeMs);
  int setVolume(std::uint32_t playId, float volume);
  int setFrequencyFactor(std::uint32_t playId, float factor);
  int setPosition(std::uint32_t playId, SoundVector position, const SoundVector* coneOrientation);
  int setVelocity(std::uint32_t playId, SoundVector velocity);
  int isPlaying(std::uint32_t playId) const;
  // Whether the play id still sounds or waits paused (a finished once sound does not).
  bool isActive(std::uint32_t playId) const;
  double getSampleLength(std::uint32_t handle) const;
  int stopAll();
  int pauseAll();
  int resumeAll();
  int muteAll();
  int unmuteAll();

  bool initialised() const { return _initialised; }
  bool muted() const { return _muted; }
  int channelCount() const { return static_cast<int>(_channels.size()); }
  const SoundChannel* channel(int index) const;
  // The channel that holds the play id (null for none).
  const SoundChannel* channelOf(std::uint32_t playId) const { return findChannel(playId); }
  const SoundMedia* media(std::uint32_t handle) const;
  // The output the mixer plays into (none while uninitialised).
  kov::platform::AudioOutput* output() { return _output.get(); }
  // Capture path: mixes frames of sound as if that much time had passed, half a second at a
  // time, letting the streams refill between.
  void advance(std::size_t frames);
  // Capture path: mixes as much sound as the program's clock has moved on since the last
  // call (at most a second at a time); nothing with a device, whose callback pulls.
  void followProgramClock();
  // How fade threads wait between their steps (tests replace the sleep).
  void setFadeSleep(ValueRamp::Sleep sleep) { _fadeSleep = std::move(sleep); }

 private:
  SoundChannel* findChannel(std::uint32_t playId);
  const SoundChannel* findChannel(std::uint32_t playId) const;
  SoundMedia* findMedia(std::uint32_t handle);
  void freeMedia(SoundMedia& entry);
  std::uint32_t startPlayback(SoundChannel& channel, SoundMedia& entry, const SoundPlayParams& params,
                              bool autoRelease);
  void applyParams(SoundChannel& channel, const SoundPlayParams& params, bool autoRelease);
  bool prepare(SoundChannel& channel);
  void playChannel(SoundChannel& channel);
  void updateChannel(SoundChannel& channel);
  void releasePlayback(SoundChannel& channel);
  void stopChannel(SoundChannel& channel, int fadeMs);
  void setChannelVolume(SoundChannel& channel, int hundredthsDb);
  void mixAndSettle(std::size_t frames);
  std::uint32_t playOnFreeChannel(SoundMedia& entry, const SoundPlayParams& params, bool autoRelease);

  bool _initialised = false;
  kov::platform::Window* _window = nullptr;
  std::unique_ptr<kov::platform::AudioOutput> _output;
  std::vector<SoundMedia> _cache;
  std::vector<std::unique_ptr<SoundChannel>> _channels;
  std::uint32_t _nextHandle = 0;
  std::uint32_t _nextPlayId = 0;
  std::uint64_t _totalLoadedBytes = 0;
  bool _muted = false;
  ValueRamp::Sleep _fadeSleep;
  std::uint64_t _lastClockMicroseconds = 0;
  bool _clockStarted = false;
  std::uint64_t _frameRemainder = 0;
};

// The program's sound unit (created by the main window); null when none exists.
extern SoundUnit* soundMngrPtr;
