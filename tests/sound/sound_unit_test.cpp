#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../test_folder.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "shellwriters/shell_writers.h"
#include "sound/sound_unit.h"

namespace {

using kov::platform::PathService;

// A constant 16-bit signal: its level in the capture shows the volume it played at.
kov::platform::WavSound tone(int rate, int channels, std::size_t bytes, std::int16_t level = 12000) {
  kov::platform::WavSound s;
  s.sampleRate = rate;
  s.channels = channels;
  s.bitsPerSample = 16;
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    s.data.push_back(static_cast<std::uint8_t>(level & 0xFF));
    s.data.push_back(static_cast<std::uint8_t>((level >> 8) & 0xFF));
  }
  return s;
}

// A unit on the capture path in a folder of its own, which is also the program's root.
class SoundUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _savedRoot = PathService::instance().root();
    PathService::instance().setRoot(folder.path());
    ASSERT_TRUE(shellwriters::writeWav(file("short.wav"), tone(22050, 1, 2000)));
    ASSERT_TRUE(shellwriters::writeWav(file("long.wav"), tone(22050, 1, 44100)));
    ASSERT_TRUE(shellwriters::writeWav(file("other.wav"), tone(11025, 2, 4000)));
  }
  void TearDown() override { PathService::instance().setRoot(_savedRoot); }

  std::string file(const std::string& name) const { return (folder / name).string(); }
  double level(SoundUnit& unit, std::size_t frames) {
    unit.output()->clearCapture();
    unit.advance(frames);
    const auto& c = unit.output()->captured();
    double sum = 0;
    for (const std::int16_t s : c) sum += std::abs(s);
    return c.empty() ? 0.0 : sum / static_cast<double>(c.size());
  }

  TestFolder folder{"kov-sound"};
  std::filesystem::path _savedRoot;
};

TEST_F(SoundUnitTest, InitZeroKeepsTheUnitSilent) {
  std::ofstream(folder / "Sounds.ibx") << "[Primary]\nInit=0\n";
  SoundUnit unit(4);
  EXPECT_EQ(unit.init(8, nullptr), 0);
  EXPECT_FALSE(unit.initialised());
  EXPECT_EQ(unit.output(), nullptr);
  EXPECT_EQ(unit.loadSample(file("short.wav"), 0, 1), 0u);
  EXPECT_EQ(unit.play(1, nullptr), 0u);
  EXPECT_EQ(unit.stopAll(), 0);
  EXPECT_EQ(unit.muteAll(), 0);
  EXPECT_EQ(unit.setListener({}, {1, 0, 0}, {0, 0, 1}), 0);
}

TEST_F(SoundUnitTest, CachesSamplesByNameAndRefusesWhatItCannotLoad) {
  std::ofstream(folder / "broken.wav", std::ios::binary) << "RIFF\x10\0\0\0WAVE";
  SoundUnit unit(2);
  ASSERT_EQ(unit.init(4, nullptr), 1);  // headless: the capture path
  const std::uint32_t a = unit.loadSample(file("short.wav"), 0, 1);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(unit.loadSample(file("short.wav"), 0, 1), a);  // the same entry, one more reference
  std::vector<std::string> notices;
  kov::platform::setNoticeSink([&](std::string_view line) { notices.emplace_back(line); });
  EXPECT_EQ(unit.loadSample(file("broken.wav"), 0, 1), 0u);
  EXPECT_EQ(unit.loadSample(file("missing.wav"), 0, 1), 0u);
  kov::platform::setNoticeSink({});
  ASSERT_EQ(notices.size(), 1u);  // a refused file is named; a missing one is not
  EXPECT_EQ(unit.loadSample(file("long.wav"), 0, 1), 2u);
  EXPECT_EQ(unit.loadSample(file("other.wav"), 0, 1), 0u);  // the cache is full
  // The first unload only drops the extra reference; the second frees the entry.
  EXPECT_EQ(unit.unloadSample(a), 1);
  EXPECT_NE(unit.media(a), nullptr);
  EXPECT_EQ(unit.unloadSample(a), 1);
  EXPECT_EQ(unit.media(a), nullptr);
  EXPECT_EQ(unit.loadSample(file("other.wav"), 0, 1), 3u);
  // Lengths: 44,100 bytes of 22,050 Hz 16-bit mono is a second; unknown handles 0.2 s.
  EXPECT_DOUBLE_EQ(unit.getSampleLength(2), 1.0);
  EXPECT_NEAR(unit.getSampleLength(3), 4000.0 / 44100.0, 1e-9);
  EXPECT_DOUBLE_EQ(unit.getSampleLength(99), 0.2);
}

TEST_F(SoundUnitTest, VolumesAndFrequencies) {
  SoundUnit unit(4);
  ASSERT_EQ(unit.init(4, nullptr), 1);
  const std::uint32_t s = unit.loadSample(file("long.wav"), 0, 1);
  struct Case {
    float volume;
    int hundredthsDb;
  };
  for (const Case& k : {Case{1.0f, 0}, Case{0.5f, -2750}, Case{0.0f, -5500}, Case{2.0f, 0}}) {
    SCOPED_TRACE(k.volume);
    SoundPlayParams p;
    p.volume = k.volume;
    const std::uint32_t id = unit.play(s, &p);
    ASSERT_NE(id, 0u);
    int channel = 0;
    while (unit.channel(channel)->playId != id) ++channel;
    EXPECT_EQ(unit.channel(channel)->volume.load(), k.hundredthsDb);
    EXPECT_EQ(unit.output()->mixer().volume(unit.channel(channel)->voice), k.hundredthsDb);
    EXPECT_EQ(unit.setVolume(id, 0.5f), 1);
    EXPECT_EQ(unit.output()->mixer().volume(unit.channel(channel)->voice), -2750);
    unit.stop(id, 0);
  }
  const std::uint32_t id = unit.play(s, nullptr);
  const int voice = unit.channel(0)->voice;
  EXPECT_EQ(unit.setFrequencyFactor(id, 2.0f), 1);
  EXPECT_EQ(unit.output()->mixer().frequency(voice), 44100);
  EXPECT_EQ(unit.setFrequencyFactor(id, 10.0f), 1);  // 220,500 Hz plays at the highest rate
  EXPECT_EQ(unit.output()->mixer().frequency(voice), 100000);
  EXPECT_EQ(unit.setFrequencyFactor(id, NAN), 0);
}

TEST_F(SoundUnitTest, BusyChannelsReleasedIdsAndPlayLists) {
  SoundUnit unit(4);
  ASSERT_EQ(unit.init(2, nullptr), 1);
  const std::uint32_t s = unit.loadSample(file("short.wav"), 0, 1);
  const std::uint32_t l = unit.loadSample(file("long.wav"), 0, 1);
  SoundPlayParams loop;
  loop.once = 0;
  const std::uint32_t a = unit.play(l, &loop);
  const std::uint32_t b = unit.play(s, nullptr);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(unit.play(s, nullptr), 0u);  // every channel busy
  EXPECT_EQ(unit.isPlaying(a), 1);
  // The short sound (1,000 frames) ends; its id names nothing once the channel is updated.
  unit.advance(2000);
  EXPECT_EQ(unit.isPlaying(b), 0);
  unit.setListener({}, {1, 0, 0}, {0, 0, 1});
  EXPECT_EQ(unit.stop(b, 0), 0);
  EXPECT_EQ(unit.setVolume(b, 1.0f), 0);
  EXPECT_EQ(unit.isPlaying(a), 1);
  // A play list: three samples on channel 1 play one after the other under one id.
  const std::uint32_t first = unit.playOnChannel(1, s, nullptr);
  ASSERT_NE(first, 0u);
  EXPECT_NE(unit.playOnChannel(1, s, nullptr), 0u);
  EXPECT_NE(unit.playOnChannel(1, l, nullptr), 0u);
  EXPECT_EQ(unit.channel(1)->playList.size(), 3u);
  // Unloading a sample that waits in the list takes it out of the list.
  EXPECT_EQ(unit.unloadSample(l), 1);
  EXPECT_EQ(unit.media(l), nullptr);
  EXPECT_EQ(unit.channel(0)->playId, 0u);  // the looping playback of it stopped
  ASSERT_EQ(unit.channel(1)->playList.size(), 2u);
  for (SoundMedia* entry : unit.channel(1)->playList) EXPECT_EQ(entry, unit.media(s));
  for (int step = 0; step < 4; ++step) {
    unit.advance(1100);
    unit.setListener({}, {1, 0, 0}, {0, 0, 1});
  }
  EXPECT_EQ(unit.channel(1)->playId, 0u);
  EXPECT_TRUE(unit.channel(1)->playList.empty());
}

TEST_F(SoundUnitTest, MutePauseAndStopWithFade) {
  SoundUnit unit(4);
  ASSERT_EQ(unit.init(4, nullptr), 1);
  unit.setFadeSleep([](int) {});
  const std::uint32_t l = unit.loadSample(file("long.wav"), 0, 1);
  SoundPlayParams loop;
  loop.once = 0;
  const std::uint32_t a = unit.play(l, &loop);
  EXPECT_GT(level(unit, 500), 5000);
  EXPECT_EQ(unit.muteAll(), 1);
  EXPECT_EQ(unit.muteAll(), 0);
  EXPECT_EQ(level(unit, 500), 0.0);
  EXPECT_EQ(unit.setVolume(a, 0.5f), 1);  // only remembered while muted
  EXPECT_EQ(level(unit, 500), 0.0);
  EXPECT_EQ(unit.unmuteAll(), 1);
  EXPECT_EQ(unit.output()->mixer().volume(unit.channel(0)->voice), -2750);
  EXPECT_GT(level(unit, 500), 300);  // -27.5 dB of 12,000
  // Paused sounds are silent and go on where they stood.
  unit.pauseAll();
  EXPECT_EQ(unit.channel(0)->state, 2);
  EXPECT_EQ(level(unit, 500), 0.0);
  unit.resumeAll();
  EXPECT_GT(level(unit, 500), 300);  // -27.5 dB of 12,000
  // A once sound stops at once even with a fade.
  const std::uint32_t s = unit.play(unit.loadSample(file("long.wav"), 0, 1), nullptr);
  EXPECT_EQ(unit.stop(s, 1000), 1);
  EXPECT_EQ(unit.isPlaying(s), 0);
  // A looping one fades, and the update after the fade frees its channel.
  EXPECT_EQ(unit.stop(a, 1000), 1);
  EXPECT_EQ(unit.channel(0)->playId, a);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (unit.channel(0)->playId != 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    unit.setListener({}, {1, 0, 0}, {0, 0, 1});
  }
  EXPECT_EQ(unit.channel(0)->playId, 0u);
  EXPECT_EQ(unit.isPlaying(a), 0);
}

TEST_F(SoundUnitTest, A3DSoundIsHeardOnItsSide) {
  SoundUnit unit(4);
  ASSERT_EQ(unit.init(4, nullptr), 1);
  const std::uint32_t l = unit.loadSample(file("long.wav"), 1, 1);
  // The listener looks north (+y) with z up; a source to the west (-x) is on the left.
  unit.setListener({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
  SoundPlayParams p;
  p.once = 0;
  p.is3D = 1;
  p.x = -50.0f;
  p.minimumDistance = 100.0f;
  p.maximumDistance = 300.0f;
  ASSERT_NE(unit.play(l, &p), 0u);
  unit.advance(500);
  const auto& c = unit.output()->captured();
  double left = 0, right = 0;
  for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
    left += std::abs(c[i]);
    right += std::abs(c[i + 1]);
  }
  EXPECT_GT(left, 10 * (right + 1));
}

TEST_F(SoundUnitTest, FilesPlayedByNameLeaveTheCacheWhenTheyEnd) {
  SoundUnit unit(4);
  ASSERT_EQ(unit.init(2, nullptr), 1);
  EXPECT_EQ(unit.playByName(file("missing.wav"), nullptr), 0u);
  ASSERT_NE(unit.playByName(file("short.wav"), nullptr), 0u);
  EXPECT_NE(unit.media(1), nullptr);
  unit.advance(2000);
  unit.setListener({}, {1, 0, 0}, {0, 0, 1});
  EXPECT_EQ(unit.media(1), nullptr);
  // A name already in the cache stays there, and the play takes no reference on it.
  const std::uint32_t kept = unit.loadSample(file("long.wav"), 0, 1);
  const std::uint32_t id = unit.playByName(file("long.wav"), nullptr);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(unit.stop(id, 0), 1);
  ASSERT_NE(unit.media(kept), nullptr);
  EXPECT_EQ(unit.unloadSample(kept), 1);
  EXPECT_EQ(unit.media(kept), nullptr);
}

TEST_F(SoundUnitTest, StreamingChannelsChainTheirFiles) {
  SoundUnit unit(4);
  ASSERT_EQ(unit.init(3, nullptr), 1);
  int index = -1;
  ASSERT_EQ(unit.openStreamChannel(index, 1), 1);
  EXPECT_EQ(index, 0);  // channel 0 is a valid index
  EXPECT_EQ(unit.closeStreamChannel(index), 1);
  ASSERT_EQ(unit.openStreamChannel(index, 1), 1);
  EXPECT_EQ(index, 0);  // the same channel again
  int reserved = -1;
  ASSERT_EQ(unit.openStreamChannel(reserved, 0), 1);
  EXPECT_EQ(reserved, 1);
  EXPECT_EQ(unit.channel(1)->reservation, 1);
  // A plain play keeps off both reserved channels.
  const std::uint32_t plain = unit.play(unit.loadSample(file("short.wav"), 0, 1), nullptr);
  ASSERT_NE(plain, 0u);
  EXPECT_EQ(unit.channel(2)->playId, plain);
  // A file that cannot be opened plays nothing and names no playback.
  EXPECT_EQ(unit.playFile(index, file("missing.wav"), nullptr), 0u);
  EXPECT_EQ(unit.playFile(reserved, file("long.wav"), nullptr), 0u);  // not a streaming channel
  EXPECT_EQ(unit.playFile(7, file("long.wav"), nullptr), 0u);
  // The speech format's stream: segments of a second, 44,100 bytes, in a buffer of three.
  EXPECT_EQ(SoundStream::segmentBytesOf({22050, 1, 16}), 44100u);
  ASSERT_NE(unit.channel(index)->stream, nullptr);
  EXPECT_EQ(unit.channel(index)->stream->bufferBytes(), 132300u);

  auto sounding = [&](std::size_t frames) {
    unit.output()->clearCapture();
    unit.advance(frames);
    std::size_t n = 0;
    const auto& c = unit.output()->captured();
    for (std::size_t i = 0; i < c.size(); i += 2) n += c[i] != 0 ? 1 : 0;
    return n;
  };
  // Names given within the first second join the playback without a gap: one second of
  // long.wav and two of short.wav (1,000 frames each) sound without a silent frame.
  const std::uint32_t id = unit.playFile(index, file("long.wav"), nullptr);
  ASSERT_NE(id, 0u);
  unit.advance(11025);
  EXPECT_NE(unit.playFile(index, file("short.wav"), nullptr), 0u);
  EXPECT_NE(unit.playFile(index, file("short.wav"), nullptr), 0u);
  EXPECT_EQ(unit.playFile(index, file("missing.wav"), nullptr), 0u);
  EXPECT_EQ(sounding(11025 + 2000), 11025u + 2000u);
  // Then silence; the stream sees its end at the next segment notices and stops.
  EXPECT_EQ(sounding(3 * 22050), 0u);
  unit.setListener({}, {1, 0, 0}, {0, 0, 1});
  EXPECT_EQ(unit.channel(0)->state, 0);
  EXPECT_EQ(unit.channel(0)->playId, 0u);

  // A file shorter than a segment plays once and the stream waits again for the next.
  ASSERT_NE(unit.playFile(index, file("short.wav"), nullptr), 0u);
  EXPECT_EQ(sounding(3 * 22050 + 100), 1000u);
  unit.setListener({}, {1, 0, 0}, {0, 0, 1});
  EXPECT_EQ(unit.channel(0)->state, 0);

  // A name given after the first second plays as a new list once the first has run out.
  ASSERT_NE(unit.playFile(index, file("long.wav"), nullptr), 0u);
  EXPECT_EQ(sounding(33075), 22050u);
  EXPECT_NE(unit.playFile(index, file("short.wav"), nullptr), 0u);
  EXPECT_EQ(sounding(4 * 22050), 1000u);

  // Queued while paused, a name resumes the stream.
  unit.advance(3 * 22050);
  ASSERT_NE(unit.playFile(index, file("long.wav"), nullptr), 0u);
  unit.advance(2205);
  unit.pauseAll();
  EXPECT_EQ(unit.channel(0)->state, 2);
  EXPECT_EQ(level(unit, 200), 0.0);
  EXPECT_NE(unit.playFile(index, file("short.wav"), nullptr), 0u);
  EXPECT_EQ(unit.channel(0)->state, 1);
  EXPECT_GT(level(unit, 200), 5000);
  EXPECT_EQ(unit.closeStreamChannel(index), 1);
  EXPECT_EQ(unit.channel(0)->reservation, 0);
  EXPECT_EQ(unit.channel(0)->playId, 0u);
  EXPECT_EQ(unit.channel(0)->stream, nullptr);
}

// Ending a stream is a request and a join, whatever its thread is doing.
TEST_F(SoundUnitTest, AStreamEndsItsThreadWhilePlayingPausedOrIdle) {
  kov::platform::AudioMixer mixer(22050, 2);
  for (int state = 0; state < 3; ++state) {
    SCOPED_TRACE(state);
    auto stream = std::make_unique<SoundStream>(mixer, kov::platform::PcmFormat{22050, 1, 16});
    ASSERT_TRUE(stream->usable());
    EXPECT_FALSE(stream->start(file("other.wav"), true)) << "another format";
    EXPECT_FALSE(stream->start(file("missing.wav"), true));
    if (state < 2) {
      ASSERT_TRUE(stream->start(file("long.wav"), true));
      ASSERT_TRUE(stream->settle(2000));
      EXPECT_TRUE(stream->active());
      EXPECT_TRUE(mixer.isPlaying(stream->voice()));
    }
    if (state == 1) {
      stream->pause();
      EXPECT_TRUE(stream->paused());
      EXPECT_FALSE(mixer.isPlaying(stream->voice()));
    }
    stream.reset();
  }
}

TEST(ValueRampTest, FadesInWholeStepsAndCancelsByJoining) {
  struct Case {
    float duration;
    int steps, step, end;
  };
  for (const Case& k : {Case{1000.0f, 50, -190, -10000}, Case{6000.0f, 300, -31, -9800}}) {
    SCOPED_TRACE(k.duration);
    std::vector<int> values;
    bool done = false;
    ValueRamp ramp(-500, -10000, k.duration, 20.0f, [&](int v) { values.push_back(v); }, [&] { done = true; },
                   [](int) {});
    ramp.start();
    while (ramp.state() != 3) std::this_thread::yield();
    ramp.cancel();  // after the thread has run to its end, cancelling only joins it
    EXPECT_TRUE(done);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(k.steps));
    EXPECT_EQ(values.front(), -500 + k.step);
    EXPECT_EQ(values.back(), k.end);
    EXPECT_EQ(ramp.state(), 3);
  }
  // A cancelled ramp stops between steps and never reports its end.
  std::atomic<int> applied{0};
  std::atomic<bool> done{false};
  ValueRamp slow(0, -10000, 100000.0f, 20.0f, [&](int) { ++applied; }, [&] { done = true; },
                 [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
  slow.start();
  while (applied.load() < 3) std::this_thread::yield();
  slow.cancel();
  EXPECT_EQ(slow.state(), 3);
  EXPECT_FALSE(done.load());
  EXPECT_LT(applied.load(), 5000);
}

}  // namespace
