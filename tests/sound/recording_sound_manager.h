// A sound manager that records every call it is given ("pauseAll", "playSound 0x01002000"),
// for tests that check what the simulation asked to hear. It plays as the real manager does.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/bounded_log.h"
#include "sound/radio_phrase.h"
#include "sound/sim_sound_manager.h"

class RecordingSoundManager : public SimSoundManager {
 public:
  std::uint32_t playSound(std::uint32_t soundKey, const SoundParams* params) override {
    char text[32];
    std::snprintf(text, sizeof text, "playSound 0x%08X", soundKey);
    record(text);
    return SimSoundManager::playSound(soundKey, params);
  }
  std::uint32_t playSoundCode(int code, const SoundParams* params) override {
    record("playSoundCode " + std::to_string(code));
    return SimSoundManager::playSoundCode(code, params);
  }
  std::uint32_t playWavFile(const char* name, int onSpeechChannel) override {
    record(std::string("playWavFile ") + (name ? name : ""));
    return SimSoundManager::playWavFile(name, onSpeechChannel);
  }
  // Records the WAV names of the phrase in order ("sayPhrase a b c").
  int sayPhrase(const RadioPhrase& phrase) override {
    std::string call = "sayPhrase";
    for (int i = 0; i < phrase.particleCount(); ++i) call += " " + phrase.particle(i).wavName;
    record(call);
    return SimSoundManager::sayPhrase(phrase);
  }
  void beginFlightSound() override {
    record("beginFlightSound");
    SimSoundManager::beginFlightSound();
  }
  void endFlightSound() override {
    record("endFlightSound");
    SimSoundManager::endFlightSound();
  }
  void pauseAll() override {
    record("pauseAll");
    SimSoundManager::pauseAll();
  }
  void resumeAll() override {
    record("resumeAll");
    SimSoundManager::resumeAll();
  }
  int handleGameEvent(int code, const std::int32_t* data) override {
    record("handleGameEvent " + std::to_string(code));
    return SimSoundManager::handleGameEvent(code, data);
  }

  const std::vector<std::string>& calls() const { return _calls; }

 private:
  void record(std::string call) { appendBounded(_calls, std::move(call)); }

  std::vector<std::string> _calls;
};
