// The radio's phrase tables as the sound manager reads them: the first byte picks the
// templates (odd) or the particles (even); every template is then built with arguments.
#include "fuzz_target.h"
#include "sound/radio_phrase.h"
#include "soundwriters/radio_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::string particles = soundwriters::phraseParticlesText(soundwriters::radioParticles());
  static const std::string templates = soundwriters::phraseTemplatesText();
  clearPhraseTables();
  const bool templateFile = (data[0] & 1) != 0;
  const std::string path =
      fuzz::writeInput(templateFile ? "PhraseTemplates.trx" : "PhraseParticalsData.trx", data + 1, size - 1);
  if (templateFile) {
    readPhraseTemplates(path);
    parsePhraseParticles(particles);
  } else {
    readPhraseParticles(path);
    parsePhraseTemplates(templates);
  }
  PhraseArgs args;
  args.addString("Alpha_r").addString("BEARING090").addString("MILES20").addInt(12).addInt(-7).addFloat(1.5f);
  RadioPhrase phrase;
  for (const char* key : {"ACFT_FCTRL_LONG", "ACFT_TAXI_TO_RUNWAY", "ACFT_ROGER", "X"}) phrase.build(key, args);
  // Keys of the fuzzed file itself: its first word.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  phrase.build(text.substr(0, text.find_first_of(" \t\r\n")).c_str(), args);
  clearPhraseTables();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("templates.trx", 1, soundwriters::phraseTemplatesText());
  seeds.add("particles.trx", 0, soundwriters::phraseParticlesText(soundwriters::radioParticles()));
}
