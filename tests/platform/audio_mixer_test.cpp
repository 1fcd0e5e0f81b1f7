/*
 * Tests the mixer on an output opened without a sound device, which keeps the mixed samples for
 * inspection. Each test makes voices from generated 16-bit data, sets them up and plays them, then
 * calls advance to mix a given number of frames. What follows is judged by the mean level of each
 * channel or by the state of the voice. Captured samples pile up until clearCapture, so a test
 * that looks at a later stretch clears them first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio_mixer.h"

namespace {

using kov::platform::AudioMixer;
using kov::platform::AudioOutput;
using kov::platform::PcmFormat;

// A constant 16-bit mono signal of the given level.
AudioMixer::Bytes constant(std::size_t frames, std::int16_t level) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  for (std::size_t i = 0; i < frames; ++i) {
    // Samples are stored low byte first: 10000 is 0x2710 and becomes 0x10, 0x27.
    bytes->push_back(static_cast<std::uint8_t>(level & 0xFF));
    bytes->push_back(static_cast<std::uint8_t>((level >> 8) & 0xFF));
  }
  return bytes;
}

// A 16-bit mono ramp 0, 1, 2, ... so the play rate shows in the output.
AudioMixer::Bytes ramp(std::size_t frames) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  for (std::size_t i = 0; i < frames; ++i) {
    // In steps of 8 a ramp of 4,000 frames ends at 3,999 x 8 = 31,992, still within 16 bits; from
    // frame 4,096 on the values would wrap.
    const auto v = static_cast<std::int16_t>(i * 8);
    bytes->push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes->push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return bytes;
}

struct Capture {
  std::unique_ptr<AudioOutput> out = AudioOutput::open(22050, 2, false);
  AudioMixer& mixer() { return out->mixer(); }
  // Mean absolute level of the left and right channels over the captured frames.
  std::pair<double, double> levels() const {
    double l = 0, r = 0;
    const auto& c = out->captured();
    // Left and right samples alternate, so each step takes one pair.
    for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
      l += std::abs(c[i]);
      r += std::abs(c[i + 1]);
    }
    // The number of frames. With nothing captured it is 0, and the levels are reported as 0
    // instead of dividing by it.
    const double n = static_cast<double>(c.size() / 2);
    return {n > 0 ? l / n : 0, n > 0 ? r / n : 0};
  }
};

TEST(AudioMixer, OnceAndLoopingPlayAndStopNotifications) {
  Capture c;
  EXPECT_FALSE(c.out->hasDevice());
  const PcmFormat mono{22050, 1, 16};
  const int once = c.mixer().createVoice(mono, constant(100, 10000));
  const int loop = c.mixer().createVoice(mono, constant(100, 10000));
  ASSERT_NE(once, 0);
  ASSERT_NE(loop, 0);
  int stops = 0;
  int passes = 0;
  c.mixer().setNotifications(once, {{AudioMixer::kStopOffset, [&] { ++stops; }}, {100, [&] { ++passes; }}});
  c.mixer().play(once, false);
  c.mixer().play(loop, true);
  // 150 frames go past the end of both 100-frame buffers: the once voice stops there, the looping
  // one starts again.
  c.out->advance(150);
  EXPECT_FALSE(c.mixer().isPlaying(once));
  EXPECT_TRUE(c.mixer().isPlaying(loop));
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(passes, 1);
  // The looping voice still sounds after its buffer's length; the once voice went silent.
  c.out->clearCapture();
  // Five whole passes of the looping buffer.
  c.out->advance(500);
  const auto [left, right] = c.levels();
  EXPECT_GT(left, 5000);
  EXPECT_NEAR(left, right, 1.0);
  c.mixer().stop(loop);
  c.out->clearCapture();
  c.out->advance(100);
  EXPECT_EQ(c.levels().first, 0.0);
}

// The factor is 10 to the power of hundredths / 2000: -600 gives 0.501 and -2000 gives 0.1. At
// -10000 it is 0.00001, silence within the tolerance, and values above 0 are held at full level.
TEST(AudioMixer, VolumeInHundredthsOfADecibel) {
  struct Case {
    int hundredthsDb;
    double ratio;
  };
  for (const Case& k : {Case{0, 1.0}, Case{-600, 0.501}, Case{-2000, 0.1}, Case{-10000, 0.0}, Case{5000, 1.0}}) {
    SCOPED_TRACE(k.hundredthsDb);
    Capture c;
    const int v = c.mixer().createVoice({22050, 1, 16}, constant(1000, 16000));
    c.mixer().setVolume(v, k.hundredthsDb);
    c.mixer().play(v, true);
    c.out->advance(500);
    EXPECT_NEAR(c.levels().first / 16000.0, k.ratio, 0.01);
  }
}

TEST(AudioMixer, ResamplesAndClampsTheFrequency) {
  Capture c;
  const int v = c.mixer().createVoice({22050, 1, 16}, ramp(4000));
  EXPECT_TRUE(c.mixer().setFrequency(v, 44100));
  c.mixer().play(v, false);
  c.out->advance(1000);
  // Twice the rate: the position moved 2,000 frames.
  EXPECT_EQ(c.mixer().playPosition(v), 4000u);
  // Rates outside 100 to 100,000 are moved to the nearer limit, not refused.
  c.mixer().setFrequency(v, 1000000);
  EXPECT_EQ(c.mixer().frequency(v), 100000);
  c.mixer().setFrequency(v, 3);
  EXPECT_EQ(c.mixer().frequency(v), 100);
}

TEST(AudioMixer, PlacesSoundsAroundTheListener) {
  // Listener at the origin looking along +z with y up: +x is to the right.
  struct Case {
    const char* name;
    kov::platform::AudioVector at;
    bool muteAtMaximum;
    double left, right;  // expected levels relative to full
  };
  // The level is full up to the minimum distance of 10 and then falls as minimum / distance: 10 /
  // 20 = 0.5. Past the maximum of 100 it stays at 10 / 100 = 0.1 unless the voice is muted there.
  const Case cases[] = {
      {"ahead, within the minimum distance", {0, 0, 5}, true, 1.0, 1.0},
      {"to the left", {-5, 0, 0}, true, 1.0, 0.0},
      {"to the right", {5, 0, 0}, true, 0.0, 1.0},
      {"ahead at twice the minimum distance", {0, 0, 20}, true, 0.5, 0.5},
      {"past the maximum, muted", {0, 0, 200}, true, 0.0, 0.0},
      {"past the maximum, held at the maximum's level", {0, 0, 200}, false, 0.1, 0.1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Capture c;
    const int v = c.mixer().createVoice({22050, 1, 16}, constant(1000, 16000));
    c.mixer().set3D(v, true, k.muteAtMaximum);
    c.mixer().setDistances(v, 10.0f, 100.0f);
    c.mixer().setSourcePosition(v, k.at);
    c.mixer().play(v, true);
    c.out->advance(300);
    const auto [l, r] = c.levels();
    EXPECT_NEAR(l / 16000.0, k.left, 0.02);
    EXPECT_NEAR(r / 16000.0, k.right, 0.02);
  }
}

TEST(AudioMixer, RefusesWhatItCannotPlay) {
  Capture c;
  EXPECT_EQ(c.mixer().createVoice({22050, 3, 16}, constant(10, 1)), 0);
  EXPECT_EQ(c.mixer().createVoice({22050, 1, 12}, constant(10, 1)), 0);
  EXPECT_EQ(c.mixer().createVoice({22050, 2, 16}, constant(1, 1)), 0);  // 2 bytes: no whole stereo frame
  EXPECT_EQ(c.mixer().createVoice({22050, 1, 16}, nullptr), 0);
  const int v = c.mixer().createVoice({22050, 1, 16}, constant(10, 1));
  const std::uint8_t bytes[4] = {};
  // The buffer holds 10 frames, 20 bytes. Four bytes at 18 would end at 22 and are refused whole;
  // at 16 they just fit.
  EXPECT_FALSE(c.mixer().write(v, 18, bytes, 4));
  EXPECT_TRUE(c.mixer().write(v, 16, bytes, 4));
  EXPECT_FALSE(c.mixer().setSourcePosition(v, {NAN, 0, 0}));
  EXPECT_FALSE(c.mixer().setDistances(v, 0.0f, 10.0f));
  // After its release the number no longer names a voice, so later calls with it fail.
  c.mixer().releaseVoice(v);
  EXPECT_FALSE(c.mixer().play(v, true));
  EXPECT_FALSE(c.mixer().exists(v));
}

}  // namespace
