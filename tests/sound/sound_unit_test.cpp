#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/notice.h"
#include "shellwriters/shell_writers.h"
#include "sound/sound_unit.h"

namespace {

TEST(SoundUnitTest, CachesSamplesAndRefusesWhatItCannotLoad) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kov-sound-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string click = (dir / "click.wav").string();
  ASSERT_TRUE(shellwriters::writeWav(click, shellwriters::clickSound(1000.0, 10)));
  std::ofstream(dir / "broken.wav", std::ios::binary) << "RIFF\x10\0\0\0WAVE";

  SoundUnit unit(2);
  EXPECT_FALSE(unit.init(nullptr, 100));  // headless: no device, still usable
  EXPECT_TRUE(unit.initialised());
  EXPECT_EQ(unit.loadSample(click), 1);
  // A refused file is named for the user; a missing one is not (it is simply not played).
  std::vector<std::string> notices;
  kov::platform::setNoticeSink([&](std::string_view line) { notices.emplace_back(line); });
  EXPECT_EQ(unit.loadSample((dir / "broken.wav").string()), 0);
  EXPECT_EQ(unit.loadSample((dir / "missing.wav").string()), 0);
  kov::platform::setNoticeSink({});
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("broken.wav: not a sound this program plays"), std::string::npos) << notices[0];
  EXPECT_EQ(unit.loadSample(click), 2);
  EXPECT_EQ(unit.loadSample(click), 0);  // the cache is full
  ASSERT_NE(unit.sample(1), nullptr);
  EXPECT_NEAR(unit.sample(1)->seconds(), 0.01, 0.001);

  SoundPlayParams params;
  params.volume = 50;
  EXPECT_EQ(unit.play(1, &params), 1);
  EXPECT_EQ(unit.play(3, &params), 0);
  EXPECT_EQ(unit.play(0, nullptr), 0);
  EXPECT_EQ(unit.playCount(), 1);
  unit.shutdown();
  EXPECT_FALSE(unit.initialised());
  fs::remove_all(dir);
}

}  // namespace
