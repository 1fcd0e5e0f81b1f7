/*
 * Encodes small movies whose pictures cycle through red, green and blue, then plays them back
 * through MovieFile from disk and from memory. A movie is opened, optionally given an output size
 * and format, and stepped with nextFrame(); after a step the test looks at picture() and collects
 * the sound with takeSound(). The remaining tests feed in bytes that are no movie, output sizes
 * that are refused, and movies with damaged bytes.
 */
#include "platform/movie.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "moviewriters/movie_writer.h"
#include "platform/file_io.h"
#include "test_folder.h"

namespace {
using kov::platform::MovieFile;
using kov::platform::MovieStep;
using kov::platform::PixelFormat;

moviewriters::MovieRecipe colourMovie(int frames, double toneHz = 440.0) {
  return moviewriters::colourCycleMovie(32, 24, frames, toneHz);
}

std::vector<std::uint8_t> encoded(const moviewriters::MovieRecipe& movie) {
  std::string error;
  std::vector<std::uint8_t> bytes = moviewriters::encodeMovie(movie, &error);
  // An ASSERT cannot be used in a function that returns a value, so a failed encoding is reported
  // here and the caller goes on with empty bytes.
  EXPECT_FALSE(bytes.empty()) << error;
  return bytes;
}

// The strongest channel of the centre pixel: 0 red, 1 green, 2 blue.
int dominantChannel(const kov::platform::Surface& s) {
  // Comparing channels instead of exact values leaves room for what the encoding, the scaling and
  // the five-bit channels of RGB555 do to a colour.
  const kov::platform::Rgba8 c = kov::platform::unpackColor(s.format(), s.pixel(s.width() / 2, s.height() / 2));
  if (c.r > c.g && c.r > c.b) return 0;
  return c.g > c.b ? 1 : 2;
}

TEST(MovieFileTest, DecodesEveryPictureAndTheSoundOfOurMoviesAndPlaysAgainAfterRewind) {
  TestFolder folder("movie-decode");
  const auto path = folder.path() / "colours.avi";
  ASSERT_TRUE(kov::platform::writeFileBytes(path, encoded(colourMovie(6))));
  std::string error;
  auto movie = MovieFile::open(path.string(), kov::platform::MovieOptions{true}, &error);
  ASSERT_NE(movie, nullptr) << error;
  EXPECT_EQ(movie->width(), 32);
  EXPECT_EQ(movie->height(), 24);
  EXPECT_DOUBLE_EQ(movie->framesPerSecond(), 10.0);
  EXPECT_TRUE(movie->hasSound());
  // Scaled into a surface of another size and format.
  ASSERT_TRUE(movie->setOutput(64, 48, PixelFormat::RGB555));
  // The second pass must give the same pictures and sound after rewind(). The decoded count is not
  // reset by it, so it ends at 2 * 6 = 12.
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t soundBytes = 0;
    for (int f = 0; f < 6; ++f) {
      ASSERT_EQ(movie->nextFrame(), MovieStep::Frame) << "picture " << f;
      EXPECT_EQ(movie->picture().width(), 64);
      EXPECT_EQ(movie->picture().format(), PixelFormat::RGB555);
      EXPECT_EQ(dominantChannel(movie->picture()), f % 3) << "picture " << f;
      const kov::platform::WavSound sound = movie->takeSound();
      // A step may yield a picture and no sound, so the format is checked only when bytes came.
      if (!sound.data.empty()) {
        EXPECT_EQ(sound.sampleRate, 22050);
        EXPECT_EQ(sound.channels, 2);
      }
      soundBytes += sound.data.size();
    }
    EXPECT_EQ(movie->nextFrame(), MovieStep::End);
    // Sound still waiting behind the last picture is collected after End, or the sum would come
    // out short.
    soundBytes += movie->takeSound().data.size();
    // 0.6 s of 16-bit stereo at 22050 Hz, give or take the last sound packet.
    EXPECT_NEAR(static_cast<double>(soundBytes), 0.6 * 22050 * 4, 22050 * 4 * 0.11) << "pass " << pass;
    ASSERT_TRUE(movie->rewind());
  }
  EXPECT_EQ(movie->framesDecoded(), 12);
  // Without the sound option nothing is kept.
  auto silent = MovieFile::open(path.string());
  ASSERT_NE(silent, nullptr);
  EXPECT_FALSE(silent->hasSound());
  EXPECT_EQ(silent->nextFrame(), MovieStep::Frame);
  EXPECT_TRUE(silent->takeSound().data.empty());
}

TEST(MovieFileTest, RefusesWhatIsNoMovieAndSizesItCannotShow) {
  const std::vector<std::uint8_t> good = encoded(colourMovie(3, 0.0));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // The last entry has a proper RIFF header but the WAVE type, so the container's mark alone must
  // not be enough to open it.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
      {"RIFF of a sound", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(MovieFile::openMemory(c.bytes, {}, &error), nullptr) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::string error;
  EXPECT_EQ(MovieFile::open("/nonexistent/kov/movie.avi", {}, &error), nullptr);
  EXPECT_EQ(error, "cannot be opened");

  auto movie = MovieFile::openMemory(good);
  ASSERT_NE(movie, nullptr);
  EXPECT_FALSE(movie->setOutput(0, 10, PixelFormat::RGB565));
  EXPECT_FALSE(movie->setOutput(10, MovieFile::kMaxSide + 1, PixelFormat::RGB565));
  EXPECT_FALSE(movie->setOutput(10, 10, PixelFormat::XRGB8888));
  EXPECT_EQ(movie->picture().width(), 32);  // the earlier output stays
}

// Damaged bytes anywhere after the header: every step ends in a picture, the end or an
// error, and the movie ends in a bounded number of steps.
TEST(MovieFileTest, DamagedMoviesEndWithoutHarm) {
  const std::vector<std::uint8_t> good = encoded(colourMovie(8));
  // A fixed seed makes a failing trial number repeatable with the same C library.
  std::srand(7);
  int opened = 0;
  for (int trial = 0; trial < 24; ++trial) {
    std::vector<std::uint8_t> bytes = good;
    // The first twelve trials spare only the first 64 bytes; the later ones damage just the second
    // half, so the movie can open and fail while playing.
    const std::size_t from = trial < 12 ? 64 : bytes.size() / 2;
    for (int n = 0; n < 40; ++n) bytes[from + static_cast<std::size_t>(std::rand()) % (bytes.size() - from)] ^= 0xA5;
    if (trial % 4 == 3) bytes.resize(bytes.size() * 2 / 3);  // and cut short
    auto movie = MovieFile::openMemory(bytes, kov::platform::MovieOptions{true});
    // Refusing the damaged bytes outright is a good result too; only the movies that open are
    // stepped.
    if (!movie) continue;
    ++opened;
    int steps = 0;
    MovieStep step = MovieStep::Frame;
    // Eight pictures need far fewer than 100 steps. A movie that never ends leaves the loop with
    // step still at Frame, and the check below fails instead of the test hanging.
    while (step == MovieStep::Frame && steps < 100) {
      step = movie->nextFrame();
      movie->takeSound();
      ++steps;
    }
    EXPECT_NE(step, MovieStep::Frame) << "trial " << trial;
  }
  EXPECT_GT(opened, 0);  // the damage reached the decoders, not only the header reader
}

}  // namespace
