// Writers of the radio's speech: the phrase templates PhraseTemplates.trx, the particle
// table PhraseParticalsData.trx, the radio click KCH2.WAV and one WAV for every particle,
// spoken by espeak-ng when it is installed and made as short tones when it is not.
#pragma once

#include <string>
#include <vector>

namespace soundwriters {

struct RadioParticleLine {
  std::string word;  // upper case
  std::string wav;   // file name without extension
  std::string text;  // what it says
};

// Every template the flight controller and the towers speak, as "KEY template" lines.
std::string phraseTemplatesText();
// Every particle the templates and their arguments can name.
const std::vector<RadioParticleLine>& radioParticles();
std::string phraseParticlesText(const std::vector<RadioParticleLine>& lines);

// The airbase sections of KOV.ibx for the towers of the demo airfields.
std::string airbaseSectionsText();

// Writes both tables, KCH2.WAV and the particles' WAVs into wavFolder. useSynthesiser
// false makes tones without trying espeak-ng; synthesised tells whether it was used.
bool writeRadioFiles(const std::string& wavFolder, bool useSynthesiser, bool& synthesised);

}  // namespace soundwriters
