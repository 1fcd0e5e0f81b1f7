// The simulation side of sound: the sound manager with per-entity sounds and radio
// speech, the sound commands queued during a scheduler step, and sound parameters.
// For now the manager keeps the state it is told; the mixing and speech behind it come later.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

// Sound keys: category << 24 | index << 12.
constexpr std::uint32_t makeSoundKey(std::uint32_t category, std::uint32_t index) {
  return (category << 24) | (index << 12);
}

class SoundParams {
 public:
  SoundParams() = default;
  SoundParams(const Vector3& position, const Vector3& velocity) : _position(position), _velocity(velocity) {}
  void setPositionVelocity(float x, float y, float z, float vx, float vy, float vz) {
    _position = {x, y, z};
    _velocity = {vx, vy, vz};
  }
  void setPositionAndMode(const Vector3& position, float parameter) {
    _position = position;
    _parameter = parameter;
  }
  const Vector3& position() const { return _position; }
  const Vector3& velocity() const { return _velocity; }
  float parameter() const { return _parameter; }

 private:
  Vector3 _position;
  Vector3 _velocity;
  float _parameter = 0.0f;
};

// Sound commands queued while the scheduler runs; flushed once at the end of every
// running step.
class SoundCommandQueue {
 public:
  void add(std::function<void(const SimTime&)> command) { _commands.push_back(std::move(command)); }
  std::size_t size() const { return _commands.size(); }
  // Runs and frees the queued commands.
  static void flush(SoundCommandQueue& queue, const SimTime& now);

  std::uint32_t flushCount() const { return _flushes; }
  SimTime lastFlushTime() const { return _lastFlush; }

 private:
  std::vector<std::function<void(const SimTime&)>> _commands;
  std::uint32_t _flushes = 0;
  SimTime _lastFlush = 0.0;
};

// The program's sound command queue.
SoundCommandQueue& soundCommandQueue();

class SimSoundManager {
 public:
  SimSoundManager();
  virtual ~SimSoundManager();
  SimSoundManager(const SimSoundManager&) = delete;
  SimSoundManager& operator=(const SimSoundManager&) = delete;

  void loadSpeechData();
  virtual void playSound(std::uint32_t soundKey, const SoundParams* params);
  virtual void playSoundCode(int code, const SoundParams* params);
  // One WAV file by name (the sound folder and ".wav" are added when missing).
  virtual void playWavFile(const char* name, int flags, int volume);
  void setCategoryVolume(int category, int volume);
  void setMuted(bool muted) { _muted = muted; }
  virtual void beginFlightSound();
  virtual void endFlightSound();
  virtual void pauseAll();
  virtual void resumeAll();
  virtual void handleGameEvent(int code, const std::int32_t* data);

  bool speechLoaded() const { return _speechLoaded; }
  bool inFlight() const { return _inFlight; }
  bool paused() const { return _paused; }
  bool muted() const { return _muted; }
  int categoryVolume(int category) const;
  int lastViewMode() const { return _lastViewMode; }
  const std::string& lastWavFile() const { return _lastWavFile; }

 private:
  bool _speechLoaded = false;
  bool _inFlight = false;
  bool _paused = false;
  bool _muted = false;
  int _volumes[3] = {0, 0, 0};
  int _lastViewMode = -1;
  std::string _lastWavFile;
};

// The simulation's sound manager (created by ManageUnit); null when none exists.
extern SimSoundManager* simSoundManagerPtr;
