// Sounds.ibx as the sound unit reads it when it starts: the unit comes up on the capture
// path or stays silent, and a sample plays either way without harm.
#include "fuzz_target.h"
#include "platform/paths.h"
#include "shellwriters/shell_writers.h"
#include "sound/sound_unit.h"
#include "soundwriters/sound_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("Sounds.ibx", data, size);
  static const std::string click = [] {
    const std::string file = (std::filesystem::path(fuzz::writeInput("click.wav", nullptr, 0))).string();
    shellwriters::writeWav(file, shellwriters::clickSound(1000.0, 5));
    return file;
  }();
  kov::platform::PathService::instance().setRoot(std::filesystem::path(path).parent_path());
  SoundUnit unit(2);
  if (unit.init(2, nullptr)) {
    unit.play(unit.loadSample(click, 0, 1), nullptr);
    unit.advance(64);
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("on.ibx", soundwriters::soundsIbxText());
  seeds.add("off.ibx", std::string_view("[Primary]\r\nInit=0\r\n"));
}
