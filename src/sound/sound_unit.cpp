#include "sound/sound_unit.h"

#include "platform/display.h"
#include "platform/trace.h"

SoundUnit::SoundUnit(int cacheEntries) : capacity_(cacheEntries > 0 ? static_cast<std::size_t>(cacheEntries) : 0) {}

SoundUnit::~SoundUnit() { shutdown(); }

bool SoundUnit::init(kov::platform::Window*, int) {
  initialised_ = true;
  kov::platform::Display* display = kov::platform::activeDisplay();
  if (!output_ && display && !display->isHeadless()) output_ = kov::platform::SdlAudioOutput::open();
  if (!output_) {
    kov::platform::traceMessage("SoundUnit: no audio device, sound stays silent");
    return false;
  }
  prepared_.clear();
  for (const auto& sample : samples_) prepared_.push_back(output_->prepare(sample));
  return true;
}

int SoundUnit::loadSample(const std::string& file, int, int, int) {
  if (samples_.size() >= capacity_) return 0;
  auto sound = kov::platform::readWav(file);
  if (!sound) {
    kov::platform::traceFormat("SoundUnit: cannot load %s", file.c_str());
    return 0;
  }
  if (output_) prepared_.push_back(output_->prepare(*sound));
  samples_.push_back(std::move(*sound));
  return static_cast<int>(samples_.size());
}

const kov::platform::WavSound* SoundUnit::sample(int handle) const {
  if (handle <= 0 || static_cast<std::size_t>(handle) > samples_.size()) return nullptr;
  return &samples_[static_cast<std::size_t>(handle) - 1];
}

int SoundUnit::play(int sampleHandle, const SoundPlayParams* params, int) {
  if (!sample(sampleHandle)) return 0;
  ++plays_;
  const std::size_t slot = static_cast<std::size_t>(sampleHandle) - 1;
  if (output_ && slot < prepared_.size()) {
    // Volumes are 0..100.
    const float volume = params ? static_cast<float>(params->volume) / 100.0f : 1.0f;
    output_->play(prepared_[slot], volume);
  }
  return 1;
}

void SoundUnit::stopAll() {
  if (output_) output_->stopAll();
}

void SoundUnit::shutdown() {
  stopAll();
  prepared_.clear();
  output_.reset();
  initialised_ = false;
}
