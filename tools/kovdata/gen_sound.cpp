// The sound files of the demo world: Sounds.ibx at the root, the sound property table
// under Sound\Data and every WAV it names under Sound\Wav (KOV.ibx [Sound] names both),
// the radio's phrase tables and spoken particles in Sound\Wav, and the airbase sections of
// KOV.ibx for the towers of the three demo airfields.
#include <cstdio>
#include <optional>

#include "kovdata/generator.h"
#include "platform/file_io.h"
#include "soundwriters/radio_writers.h"
#include "soundwriters/sound_writers.h"

namespace {

bool writeSounds(const kovdata::WorldContext& world) {
  if (!kovdata::writeFile(world.out / "Sounds.ibx", soundwriters::soundsIbxText()) ||
      !soundwriters::writeSoundFiles((world.out / "Sound" / "Data").string(), (world.out / "Sound" / "Wav").string()))
    return false;
  bool synthesised = false;
  if (!soundwriters::writeRadioFiles((world.out / "Sound" / "Wav").string(), true, synthesised)) return false;
  // The airbase sections join KOV.ibx when it has none: a settings file without them
  // gains them, one that has them (the player's own included) is left alone.
  const std::filesystem::path settings = world.out / "KOV.ibx";
  const std::optional<std::string> text = kov::platform::readFileText(settings);
  if (!text) return false;
  if (text->find("\n[Alder]") != std::string::npos) return true;
  return kov::platform::writeFileBytes(settings, *text + soundwriters::airbaseSectionsText());
}

}  // namespace

KOVDATA_GENERATOR("sound", 10, writeSounds);
