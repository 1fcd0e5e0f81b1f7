// WAV sounds as the sound unit loads them (the interface clicks, later every sample).
#include "fuzz_target.h"
#include "platform/wav.h"
#include "shellwriters/shell_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("click.wav", data, size);
  if (auto sound = kov::platform::readWav(path)) (void)sound->seconds();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("click_mono16.wav", shellwriters::encodeWav(shellwriters::clickSound(880.0, 4, 8000)));
  kov::platform::WavSound stereo8;
  stereo8.channels = 2;
  stereo8.bitsPerSample = 8;
  stereo8.sampleRate = 11025;
  stereo8.data = {0x80, 0x90, 0x70, 0x60, 0xFF, 0x00};
  seeds.add("stereo8.wav", shellwriters::encodeWav(stereo8));
}
