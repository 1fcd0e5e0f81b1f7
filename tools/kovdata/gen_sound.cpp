// The sound files of the demo world: Sounds.ibx at the root, the sound property table
// under Sound\Data and every WAV it names under Sound\Wav (KOV.ibx [Sound] names both).
#include "kovdata/generator.h"
#include "soundwriters/sound_writers.h"

namespace {

bool writeSounds(const kovdata::WorldContext& world) {
  return kovdata::writeFile(world.out / "Sounds.ibx", soundwriters::soundsIbxText()) &&
         soundwriters::writeSoundFiles((world.out / "Sound" / "Data").string(), (world.out / "Sound" / "Wav").string());
}

}  // namespace

KOVDATA_GENERATOR("sound", 10, writeSounds);
