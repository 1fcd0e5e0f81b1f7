#include "sound/sound_unit.h"

#include "platform/trace.h"

SoundUnit::SoundUnit(int cacheEntries) : capacity_(cacheEntries > 0 ? static_cast<std::size_t>(cacheEntries) : 0) {}

SoundUnit::~SoundUnit() { shutdown(); }

bool SoundUnit::init(kov::platform::Window*, int) {
  initialised_ = true;
  kov::platform::traceMessage("SoundUnit: no audio device, sound stays silent");
  return false;
}

int SoundUnit::loadSample(const std::string& file, int, int, int) {
  if (samples_.size() >= capacity_) return 0;
  auto sound = kov::platform::readWav(file);
  if (!sound) {
    kov::platform::traceFormat("SoundUnit: cannot load %s", file.c_str());
    return 0;
  }
  samples_.push_back(std::move(*sound));
  return static_cast<int>(samples_.size());
}

const kov::platform::WavSound* SoundUnit::sample(int handle) const {
  if (handle <= 0 || static_cast<std::size_t>(handle) > samples_.size()) return nullptr;
  return &samples_[static_cast<std::size_t>(handle) - 1];
}

int SoundUnit::play(int sampleHandle, const SoundPlayParams*, int) {
  if (!sample(sampleHandle)) return 0;
  ++plays_;
  return 1;
}

void SoundUnit::stopAll() {}

void SoundUnit::shutdown() { initialised_ = false; }
