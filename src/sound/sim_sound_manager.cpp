#include "sound/sim_sound_manager.h"

#include <cstdio>

#include "kernel/bounded_log.h"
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

void SimSoundManager::playSound(std::uint32_t soundKey, const SoundParams*) {
  char text[32];
  std::snprintf(text, sizeof text, "playSound 0x%08X", soundKey);
  appendBounded(_calls, std::string(text));
}

void SimSoundManager::playSoundCode(int code, const SoundParams*) {
  appendBounded(_calls, std::string("playSoundCode " + std::to_string(code)));
}

void SimSoundManager::setCategoryVolume(int category, int volume) {
  if (category >= 1 && category <= 3) _volumes[category - 1] = volume;
}

int SimSoundManager::categoryVolume(int category) const {
  return category >= 1 && category <= 3 ? _volumes[category - 1] : 0;
}

void SimSoundManager::beginFlightSound() {
  _inFlight = true;
  appendBounded(_calls, std::string("beginFlightSound"));
}

void SimSoundManager::endFlightSound() {
  _inFlight = false;
  appendBounded(_calls, std::string("endFlightSound"));
}

void SimSoundManager::pauseAll() {
  _paused = true;
  appendBounded(_calls, std::string("pauseAll"));
}

void SimSoundManager::resumeAll() {
  _paused = false;
  appendBounded(_calls, std::string("resumeAll"));
}

void SimSoundManager::handleGameEvent(int code, const std::int32_t* data) {
  if (code == GEV_SET_VIEW_MODE && data) _lastViewMode = data[0];
  appendBounded(_calls, std::string("handleGameEvent " + std::to_string(code)));
}
