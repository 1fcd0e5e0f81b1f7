// The writer of our AVI movies (MPEG-4 pictures, 16-bit PCM sound) through FFmpeg, and the
// generated start-up movies of the demo world: pictures drawn in code and a tone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace moviewriters {

struct MovieRecipe {
  int width = 320;
  int height = 240;
  int framesPerSecond = 15;
  int frames = 45;
  // Draws picture `frame` as 24-bit RGB rows (width * 3 bytes each, top row first) into rgb,
  // which is already width * height * 3 bytes. Without it the pictures are a grey ramp.
  std::function<void(int frame, std::vector<std::uint8_t>& rgb)> picture;
  double toneHz = 440.0;  // 0: no sound track
  int sampleRate = 22050;
  int channels = 2;
};

// The AVI file's bytes; empty (with the reason in *error when given) when FFmpeg cannot
// encode it.
std::vector<std::uint8_t> encodeMovie(const MovieRecipe& movie, std::string* error = nullptr);
bool writeMovie(const std::filesystem::path& path, const MovieRecipe& movie, std::string* error = nullptr);

// The two start-up movies: the maker's sea at sunrise (morsk.avi) and the title flight
// (intro.avi), three seconds each.
MovieRecipe seaMovie();
MovieRecipe titleMovie();

// A small movie for tests and fuzz seeds: solid red, green and blue pictures in turn at 10
// pictures a second, with a 440 Hz tone unless toneHz is 0.
MovieRecipe colourCycleMovie(int width, int height, int frames, double toneHz = 440.0);

}  // namespace moviewriters
