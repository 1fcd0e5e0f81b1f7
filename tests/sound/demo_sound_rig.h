// The demo sound files under a test's own root, with KOV.ibx's [Sound] paths to them, and
// a sound unit on the capture path installed as the program's sound output: for tests that
// hear what the simulation plays. The destructor shuts the unit down and puts the root back.
#pragma once

#include <filesystem>
#include <fstream>

#include "kernel/settings.h"
#include "platform/paths.h"
#include "sound/entity_sound.h"
#include "sound/sound_unit.h"
#include "soundwriters/sound_writers.h"

class DemoSoundRig {
 public:
  DemoSoundRig(const std::filesystem::path& root, SoundUnit& unit)
      : _unit(unit), _savedRoot(kov::platform::PathService::instance().root()) {
    kov::platform::PathService::instance().setRoot(root);
    std::ofstream(root / "KOV.ibx") << "[Sound]\nDataFilePath=Data\nSoundFilesPath=Wav\n";
    _ready = soundwriters::writeSoundFiles((root / "Data").string(), (root / "Wav").string());
    releaseProfileTable();
    EntitySound::forgetTuning();
    _ready = _ready && _unit.init(100, nullptr) == 1;
    soundMngrPtr = &_unit;
  }
  ~DemoSoundRig() {
    soundMngrPtr = nullptr;
    _unit.shutdown();
    releaseProfileTable();
    kov::platform::PathService::instance().setRoot(_savedRoot);
  }
  DemoSoundRig(const DemoSoundRig&) = delete;
  DemoSoundRig& operator=(const DemoSoundRig&) = delete;

  // The files were written and the unit opened.
  bool ready() const { return _ready; }

 private:
  SoundUnit& _unit;
  std::filesystem::path _savedRoot;
  bool _ready = false;
};
