#include "sound/sim_sound_manager.h"

#include "kernel/game_events.h"

SimSoundManager* simSoundManagerPtr = nullptr;

void SoundCommandQueue::flush(SoundCommandQueue& queue, const SimTime& now) {
  // Commands may queue further commands; those run at the next flush.
  std::vector<std::function<void(const SimTime&)>> commands;
  commands.swap(queue._commands);
  for (auto& command : commands) command(now);
  ++queue._flushes;
  queue._lastFlush = now;
}

SoundCommandQueue& soundCommandQueue() {
  static SoundCommandQueue queue;
  return queue;
}

SimSoundManager::SimSoundManager() = default;

SimSoundManager::~SimSoundManager() {
  if (simSoundManagerPtr == this) simSoundManagerPtr = nullptr;
}

void SimSoundManager::loadSpeechData() { _speechLoaded = true; }

// Nothing is mixed yet: the program's sounds play through the shell's SoundUnit.
void SimSoundManager::playSound(std::uint32_t, const SoundParams*) {}

void SimSoundManager::playSoundCode(int, const SoundParams*) {}

void SimSoundManager::playWavFile(const char* name, int, int) { _lastWavFile = name ? name : ""; }

void SimSoundManager::setCategoryVolume(int category, int volume) {
  if (category >= 1 && category <= 3) _volumes[category - 1] = volume;
}

int SimSoundManager::categoryVolume(int category) const {
  return category >= 1 && category <= 3 ? _volumes[category - 1] : 0;
}

void SimSoundManager::beginFlightSound() {
  _inFlight = true;
}

void SimSoundManager::endFlightSound() {
  _inFlight = false;
}

void SimSoundManager::pauseAll() {
  _paused = true;
}

void SimSoundManager::resumeAll() {
  _paused = false;
}

void SimSoundManager::handleGameEvent(int code, const std::int32_t* data) {
  if (code == GEV_SET_VIEW_MODE && data) _lastViewMode = data[0];
}
