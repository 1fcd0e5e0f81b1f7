// Writers of the shell's data files for the demo world and for tests: the menu background,
// the message-box background, the interface click sounds, and WAV files in general.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bmp.h"
#include "platform/wav.h"

namespace shellwriters {

// The menu background: a dusk sky over hills with a jet's contrail, width x height, 24-bit.
kov::platform::BmpImage menuBackground(int width, int height);
// The message-box background: a dark panel with a light frame, 24-bit.
kov::platform::BmpImage messageBoxBackground(int width, int height);
// A message-box button picture with its label: state 0 up, 1 half down, 2 down, 3 disabled.
// Wide enough for the label in our own font, at least minWidth.
kov::platform::BmpImage messageBoxButton(const std::string& label, int state, int minWidth = 84);
// The button sets of the message boxes: base name (e.g. "MBGOk") and label.
struct ButtonSet {
  const char* base;
  const char* label;
};
const std::vector<ButtonSet>& messageBoxButtonSets();

// A short click: a decaying tone of the given frequency, 16-bit mono.
kov::platform::WavSound clickSound(double frequencyHz, int milliseconds, int sampleRate = 22050);

std::vector<std::uint8_t> encodeWav(const kov::platform::WavSound& sound);
bool writeWav(const std::string& path, const kov::platform::WavSound& sound);

}  // namespace shellwriters
