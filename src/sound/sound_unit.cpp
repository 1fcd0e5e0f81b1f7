#include "sound/sound_unit.h"

#include <filesystem>
#include <system_error>

#include "platform/display.h"
#include "platform/notice.h"
#include "platform/trace.h"

SoundUnit::SoundUnit(int cacheEntries) : _capacity(cacheEntries > 0 ? static_cast<std::size_t>(cacheEntries) : 0) {}

SoundUnit::~SoundUnit() { shutdown(); }

bool SoundUnit::init(kov::platform::Window*, int) {
  _initialised = true;
  kov::platform::Display* display = kov::platform::activeDisplay();
  const bool wantsSound = display && !display->isHeadless();
  if (!_output && wantsSound) {
    _output = kov::platform::SdlAudioOutput::open();
    if (!_output) kov::platform::userNotice("no sound device could be opened: sound is off");
  }
  if (!_output) {
    kov::platform::traceMessage("SoundUnit: no audio device, sound stays silent");
    return false;
  }
  _prepared.clear();
  for (const auto& sample : _samples) _prepared.push_back(_output->prepare(sample));
  return true;
}

int SoundUnit::loadSample(const std::string& file, int, int, int) {
  if (_samples.size() >= _capacity) return 0;
  auto sound = kov::platform::readWav(file);
  if (!sound) {
    kov::platform::traceFormat("SoundUnit: cannot load %s", file.c_str());
    // A missing sample is simply not played; one that is there and refused is named.
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec))
      kov::platform::reportFileProblem(file, "not a sound this program plays (PCM WAV, 8 or 16 bits)");
    return 0;
  }
  if (_output) _prepared.push_back(_output->prepare(*sound));
  _samples.push_back(std::move(*sound));
  return static_cast<int>(_samples.size());
}

const kov::platform::WavSound* SoundUnit::sample(int handle) const {
  if (handle <= 0 || static_cast<std::size_t>(handle) > _samples.size()) return nullptr;
  return &_samples[static_cast<std::size_t>(handle) - 1];
}

int SoundUnit::play(int sampleHandle, const SoundPlayParams* params, int) {
  if (!sample(sampleHandle)) return 0;
  ++_plays;
  const std::size_t slot = static_cast<std::size_t>(sampleHandle) - 1;
  if (_output && slot < _prepared.size()) {
    // Volumes are 0..100.
    const float volume = params ? static_cast<float>(params->volume) / 100.0f : 1.0f;
    _output->play(_prepared[slot], volume);
  }
  return 1;
}

void SoundUnit::stopAll() {
  if (_output) _output->stopAll();
}

void SoundUnit::shutdown() {
  stopAll();
  _prepared.clear();
  _output.reset();
  _initialised = false;
}
