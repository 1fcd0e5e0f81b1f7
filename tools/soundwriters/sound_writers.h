// Writers of the sound files of the demo world: the sound property table SoundProp.trx,
// the sound unit's Sounds.ibx, and synthesised WAV files for every sound the table names
// (engines with harmonics, noise for afterburners and explosions, tones for warnings).
#pragma once

#include <string>
#include <vector>

#include "platform/wav.h"

namespace soundwriters {

// What kind of sound a WAV of the table is made as.
enum class Voice { Engine, Afterburner, Explosion, Gun, Launch, Warning, Speech, Mechanism, Wind };

struct SoundLine {
  const char* category;  // the table's first column
  const char* index;     // the second
  char volumeClass;      // E, F or S
  bool preload;
  char playback;  // C loop, O once, T loop
  bool is3D;
  int group;
  int variants;
  float inside, outside, minimum, maximum;
  const char* file;  // without path and extension
  Voice voice;
  int milliseconds;
  double pitch;  // the tone or fundamental, Hz
};

// Every line of the demo world's SoundProp.trx.
const std::vector<SoundLine>& demoSoundLines();
// The text of SoundProp.trx for the lines, with a comment head.
std::string soundPropertyText(const std::vector<SoundLine>& lines);
// The text of Sounds.ibx.
std::string soundsIbxText();
// A synthesised sound, 22,050 Hz 16-bit mono.
kov::platform::WavSound synthesise(Voice voice, int milliseconds, double pitch, unsigned seed = 1);

// Writes SoundProp.trx into dataFolder and every WAV the lines name (variants as NAME01..)
// into wavFolder, plus EndWorld.wav; false on the first failure.
bool writeSoundFiles(const std::string& dataFolder, const std::string& wavFolder);

}  // namespace soundwriters
