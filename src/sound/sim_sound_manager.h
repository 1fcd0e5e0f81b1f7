// The simulation's one door to sound: callers play a sound key with an optional parameter
// record and stop it by the play id they got back; the manager turns the key into a
// sample, a volume and 3D settings through the sound property table and hands the work to
// the sound unit. It owns the radio speech channel, the category volumes, mute, pause and
// the inside/outside state that picks which of a sound's two volumes applies, and the
// sound region that refreshes the entities' sounds after every simulation step.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"
#include "sound/sound_property.h"

class RadioPhrase;
class SoundRegion;
struct SoundPose;

// Sound keys: category << 24 | index << 12.
constexpr std::uint32_t makeSoundKey(std::uint32_t category, std::uint32_t index) {
  return (category << 24) | ((index & 0xFFFu) << 12);
}

// The caller's parameters for a sound; the flags say which fields are set.
class SoundParams {
 public:
  static constexpr std::uint32_t kTime = 1;
  static constexpr std::uint32_t kPosition = 4;
  static constexpr std::uint32_t kPose = 2 | 4 | 8;
  static constexpr std::uint32_t kKey = 16;
  static constexpr std::uint32_t kCallerValue = 128;
  static constexpr std::uint32_t kVelocity = 0x200000;
  static constexpr std::uint32_t kFrequencyFactor = 0x40000000;
  static constexpr std::uint32_t kVolumeFactor = 0x80000000;

  SoundParams() = default;
  // A position and a velocity (the launches of weapons).
  SoundParams(const Vector3& position, const Vector3& velocity) {
    _position = position;
    _velocity = velocity;
    _flags = kPosition | kVelocity;
  }
  void initWith(std::uint32_t key, const SimTime& time) {
    *this = SoundParams{};
    setKey(key);
    setTime(time);
  }
  void setPose(float x, float y, float z, float pitch, float roll, float yaw) {
    _position = {x, y, z};
    _pitch = pitch;
    _roll = roll;
    _yaw = yaw;
    _flags |= kPose;
  }
  // The value is the caller's own and is not read by the sound code.
  void setPositionAndMode(const Vector3& position, float value) {
    _callerValue = value;
    _position = position;
    _flags |= kCallerValue | kPosition;
  }
  void setVelocity(const Vector3& velocity) {
    _velocity = velocity;
    _flags |= kVelocity;
  }
  void setFrequencyFactor(float factor) {
    _frequencyFactor = factor;
    _flags |= kFrequencyFactor;
  }
  void setVolumeFactor(float factor) {
    _volumeFactor = factor;
    _flags |= kVolumeFactor;
  }
  void setKey(std::uint32_t key) {
    _key = key;
    _flags |= kKey;
  }
  void setTime(const SimTime& time) {
    _time = time;
    _flags |= kTime;
  }

  std::uint32_t flags() const { return _flags; }
  bool has(std::uint32_t flag) const { return (_flags & flag) == flag; }
  float frequencyFactor() const { return _frequencyFactor; }
  float volumeFactor() const { return _volumeFactor; }
  const Vector3& position() const { return _position; }
  const Vector3& velocity() const { return _velocity; }
  std::uint32_t key() const { return _key; }
  float callerValue() const { return _callerValue; }

 private:
  float _callerValue = 0.0f;
  float _frequencyFactor = -1.0f;
  float _volumeFactor = -1.0f;
  Vector3 _position;
  float _pitch = 0.0f, _roll = 0.0f, _yaw = 0.0f;
  Vector3 _velocity;
  SimTime _time = 0.0;
  std::uint32_t _key = 0;
  std::uint32_t _flags = 0;
};

class SimSoundManager {
 public:
  static constexpr std::int32_t kSpeechGroup = 101;

  SimSoundManager();
  virtual ~SimSoundManager();
  SimSoundManager(const SimSoundManager&) = delete;
  SimSoundManager& operator=(const SimSoundManager&) = delete;

  // The sound-files path, the sound property table and its samples.
  void loadSpeechData();
  // A play id, 0 when nothing was started.
  virtual std::uint32_t playSound(std::uint32_t soundKey, const SoundParams* params);
  virtual std::uint32_t playSoundCode(int category, const SoundParams* params);
  int updateSound(std::uint32_t playId, const SoundParams& params);
  int stopSound(std::uint32_t playId);
  // Whether the sound unit still plays (or holds paused) the play id.
  bool isPlaying(std::uint32_t playId) const;
  // One WAV file by name (the sound folder and ".wav" are added when missing), on any free
  // channel or queued on the speech channel.
  virtual std::uint32_t playWavFile(const char* name, int onSpeechChannel);
  // Queues the phrase's particles on the speech channel, one after another; returns 0.
  virtual int sayPhrase(const RadioPhrase& phrase);
  virtual void beginFlightSound();
  virtual void endFlightSound();
  virtual void pauseAll();
  virtual void resumeAll();
  int setCategoryVolume(int index, float volume);
  int setMuted(int muted);
  void setViewMode(int viewMode);
  virtual int handleGameEvent(int code, const std::int32_t* data);
  int setListenerPose(const SoundPose& pose);
  static bool isInsideViewMode(int mode);

  SoundRegion& region() { return *_region; }
  SoundPropertyTable& properties() { return _properties; }
  const std::string& soundFilesPath() const { return _soundFilesPath; }
  bool speechLoaded() const { return _speechLoaded; }
  bool speechChannelOpen() const { return _speechChannelOpen; }
  int speechChannel() const { return _speechChannel; }
  std::uint32_t speechPlayId() const { return _speechPlayId; }
  bool inFlight() const;
  bool paused() const { return _paused; }
  bool muted() const { return _muted != 0; }
  bool inside() const { return _inside != 0; }
  bool changed() const { return _changed != 0; }
  void clearChanged() { _changed = 0; }
  float categoryVolume(int index) const;

 private:
  float volumeOf(const SoundProperty& property) const;
  std::string wavPath(const std::string& name) const;

  std::string _soundFilesPath;
  SoundPropertyTable _properties;
  std::map<std::int32_t, int> _groupChannels;
  std::int32_t _changed = 0;
  std::int32_t _inside = 0;
  std::uint32_t _speechPlayId = 0;
  std::int32_t _muted = 0;
  std::array<float, 4> _categoryVolumes{1.0f, 1.0f, 1.0f, 1.0f};
  int _speechChannel = 0;
  bool _speechChannelOpen = false;
  bool _speechLoaded = false;
  bool _paused = false;
  std::unique_ptr<SoundRegion> _region;
};

// The simulation's sound manager (created by ManageUnit); null when none exists.
extern SimSoundManager* simSoundManagerPtr;
