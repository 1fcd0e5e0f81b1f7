/*
 * Feeds synthetic sounds to an output opened on SDL's dummy driver and checks two things for each:
 * whether prepare() returned samples, and whether it traced a diagnostic. The two are separate,
 * because a sound can be acceptable and still convert to nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl_audio.h"
#include "platform/trace.h"

namespace {

// The length is in bytes, not frames: 2000 bytes of 16-bit mono are 1000 frames.
kov::platform::WavSound sound(int rate, int channels, int bits, std::size_t bytes) {
  kov::platform::WavSound s;
  s.sampleRate = rate;
  s.channels = channels;
  s.bitsPerSample = bits;
  s.data.assign(bytes, 0x40);
  return s;
}

// Sounds are converted to the device's format when they are prepared; rates, layouts and
// sizes that the conversion cannot take give silence and a diagnostic instead.
TEST(SdlAudioOutput, SoundsOutsideTheConversionBoundsAreSilent) {
  // Must come before open(), which picks the driver; the dummy one needs no sound hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto output = kov::platform::SdlAudioOutput::open();
  ASSERT_NE(output, nullptr);
  struct Case {
    const char* name;
    kov::platform::WavSound input;
    bool played;
    bool diagnosed;
  };
  // Rates from 1000 to 192000 Hz and one or two channels are accepted. The last row passes both
  // checks but is refused for its length: 8 MiB of 8-bit mono at 1000 Hz are 8388608 frames, more
  // than two hours.
  const Case cases[] = {
      {"a click at 22050 Hz", sound(22050, 1, 16, 2000), true, false},
      {"8-bit stereo at 11025 Hz", sound(11025, 2, 8, 2000), true, false},
      {"40 KB at 1 Hz", sound(1, 1, 16, 40000), false, true},
      {"below 1 kHz", sound(999, 1, 16, 2000), false, true},
      {"above 192 kHz", sound(192001, 1, 16, 2000), false, true},
      {"three channels", sound(22050, 3, 16, 2000), false, true},
      {"no channel", sound(22050, 0, 16, 2000), false, true},
      {"one frame at 192 kHz converts to nothing", sound(192000, 1, 16, 2), false, false},
      {"too long once converted", sound(1000, 1, 8, 8u << 20), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> traced;
    kov::platform::setTraceSink([&](std::string_view text) { traced.emplace_back(text); });
    const std::vector<std::int16_t> samples = output->prepare(c.input);
    // The sink refers to this pass's vector, so it is removed before the vector is destroyed.
    kov::platform::setTraceSink({});
    EXPECT_EQ(!samples.empty(), c.played);
    EXPECT_EQ(!traced.empty(), c.diagnosed);
  }
}

}  // namespace
