// SoundProp.trx as the sound property table reads it: every line parsed into a record,
// every record looked up again.
#include "fuzz_target.h"
#include "sound/sound_property.h"
#include "soundwriters/sound_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("SoundProp.trx", data, size);
  SoundPropertyTable table;
  table.load(path);
  std::size_t names = 0;
  table.forEach([&](SoundProperty& p) {
    if (!table.find(p.key)) __builtin_trap();
    names += p.fileName.size();
  });
  (void)names;
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("demo.trx", soundwriters::soundPropertyText(soundwriters::demoSoundLines()));
  seeds.add("short_lines.trx", std::string_view("; c\n\nSFX_FLAPS x x E Y O N 0 0 1 1 10 100\nSFX_WIND\n"));
}
